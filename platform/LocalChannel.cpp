/*
 * Carries short text lines between processes of one user over a Unix stream socket. The receiving
 * side calls ListenLocal once, then AcceptLocal and ReadLocal as connections arrive, and
 * CloseLocal at the end; the sending side needs just SendLocalLine. Both ends check the peer's
 * user id through FromThisUser before any text passes. The functions share no state beyond the
 * descriptors and the path their callers hold.
 */
#include "platform/LocalChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

bool Address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // An empty path would leave a leading zero byte, which Linux takes as an abstract name without
    // a file. The longest path accepted is one byte short of sun_path, so the zeroed buffer still
    // ends the string.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Whether the process at the other end of a connection runs as this user.
bool FromThisUser(int connection) {
    ucred peer{};
    socklen_t length = sizeof peer;
    // A failed lookup counts as another user.
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == getuid();
}

}  // namespace

int ListenLocal(const std::string& path, std::string* why) {
    sockaddr_un address;
    if (!Address(path, address)) {
        if (why) {
            *why = "socket path too long: " + path;
        }
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (why) {
            *why = std::string("socket: ") + std::strerror(errno);
        }
        return -1;
    }
    // bind fails with EADDRINUSE while a file exists at the path, even one left by a process that
    // has ended.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, 8) != 0) {
        // The error text is built before close, which may change errno.
        if (why) {
            *why = path + ": " + std::strerror(errno);
        }
        close(fd);
        return -1;
    }
    return fd;
}

int AcceptLocal(int listener) {
    for (;;) {
        // On Linux an accepted socket doesn't inherit the listener's non-blocking flag, so it is
        // asked for here.
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        if (FromThisUser(fd)) {
            return fd;
        }
        close(fd);
    }
}

int ReadLocal(int connection, char* buffer, int size) {
    const ssize_t got = read(connection, buffer, static_cast<size_t>(size));
    if (got < 0) {
        // Errors other than "nothing yet" or an interrupted call give 0, so the caller ends the
        // connection as if the peer had closed it.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : 0;
    }
    return static_cast<int>(got);
}

void CloseLocal(int descriptor, const std::string& path) {
    if (descriptor >= 0) {
        close(descriptor);
    }
    // Leave path empty when closing an accepted connection, or the listener's socket file goes
    // with it.
    if (!path.empty()) {
        unlink(path.c_str());
    }
}

bool SendLocalLine(const std::string& path, const std::string& line,
                   std::chrono::milliseconds timeout) {
    sockaddr_un address;
    if (!Address(path, address)) {
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The body runs before the clock is checked, so a timeout of 0 still makes one attempt. Each
    // attempt takes a new socket.
    do {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        // A listener that has stopped taking connections must not hold this
        // end for ever: connect and send give up after a while.
        const timeval wait{0, 200 * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // Only this user's own copy hears the line: a socket another
            // user put at the path gets nothing.
            if (!FromThisUser(fd)) {
                close(fd);
                return false;
            }
            size_t sent = 0;
            while (sent < line.size()) {
                // send may take part of the line, hence the loop; MSG_NOSIGNAL turns a closed peer
                // into an error instead of a SIGPIPE.
                const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<size_t>(n);
            }
            close(fd);
            // Once connected there is no further attempt: a line cut short returns false and isn't
            // sent again.
            return sent == line.size();
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
