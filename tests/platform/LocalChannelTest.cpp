// The request channel of a running copy: a later copy's line reaches this
// user's own listener, and nobody else's.
#include "platform/LocalChannel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A folder for the socket, removed with the test; mode as given.
class CSocketDir {
public:
    explicit CSocketDir(mode_t mode) {
        char name[] = "/tmp/zv-local-channel.XXXXXX";
        if (mkdtemp(name) != nullptr) {
            m_path = name;
            chmod(name, mode);
        }
    }
    ~CSocketDir() {
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path);
        }
    }
    std::string Socket() const { return m_path + "/copy"; }
    bool Made() const { return !m_path.empty(); }

private:
    std::string m_path;
};

// Bytes that arrive on listener within wait, each connection read to its end.
std::string Receive(int listener, std::chrono::milliseconds wait,
                    int (*accept)(int) = AcceptLocal) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int connection = accept(listener);
        if (connection < 0) {
            continue;
        }
        for (;;) {
            char buffer[256];
            const int n = ReadLocal(connection, buffer, sizeof buffer);
            if (n == 0) {
                break;
            }
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
            } else {
                poll(nullptr, 0, 5);
            }
        }
        CloseLocal(connection);
        return got;
    }
    return got;
}

}  // namespace

TEST(LocalChannel, ALineReachesThisUsersListener) {
    CSocketDir dir(0700);
    ASSERT_TRUE(dir.Made());
    const int listener = ListenLocal(dir.Socket());
    ASSERT_GE(listener, 0);
    bool sent = false;
    std::thread sender([&] { sent = SendLocalLine(dir.Socket(), "report.txt\n", 2000ms); });
    const std::string got = Receive(listener, 3000ms);
    sender.join();
    CloseLocal(listener, dir.Socket());
    EXPECT_TRUE(sent);
    EXPECT_EQ(got, "report.txt\n");
}

// Someone else took the name in a folder open to all (a shared temp folder):
// the line, which may name a file of this user, is not handed to them.
TEST(LocalChannel, AListenerOfAnotherUserIsSentNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "listening as another user needs root";
    }
    CSocketDir dir(0777);
    ASSERT_TRUE(dir.Made());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        close(report[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        const int listener = ListenLocal(dir.Socket());
        if (listener < 0) {
            _exit(3);
        }
        const char ready = 'r';
        (void)!write(report[1], &ready, 1);
        // Whatever connects is read, whoever it is.
        auto anyone = [](int l) { return accept4(l, nullptr, nullptr, SOCK_NONBLOCK); };
        const std::string got = Receive(listener, 3000ms, +anyone);
        const char heard = got.empty() ? 'n' : 'y';
        (void)!write(report[1], &heard, 1);
        _exit(0);
    }
    close(report[1]);
    char ready = 0;
    ASSERT_EQ(read(report[0], &ready, 1), 1);
    EXPECT_FALSE(SendLocalLine(dir.Socket(), "secret-report.txt\n", 1000ms));
    char heard = 0;
    EXPECT_EQ(read(report[0], &heard, 1), 1);
    EXPECT_EQ(heard, 'n') << "the other user's listener received the line";
    close(report[0]);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
