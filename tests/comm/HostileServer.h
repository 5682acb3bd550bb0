// A web server on a loopback socket that misbehaves on purpose: it reads
// each request like a real one and then answers through a behaviour of the
// test's choosing (an endless body, a stall, a reset, a challenge for ever).
// It counts what it sends, so a test can tell that the client stopped
// reading rather than that it merely survived.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class CHostileServer;

// One accepted connection, as a behaviour sees it.
class CHostileConnection {
public:
    CHostileConnection(CHostileServer& server, int fd, std::string request)
        : m_server(server), m_fd(fd), m_request(std::move(request)) {}

    const std::string& Request() const { return m_request; }

    // False once the peer is gone or the server stops.
    inline bool Send(const std::string& bytes);
    // chunk after chunk until the peer gives up (or the server stops).
    void SendForever(const std::string& chunk) {
        while (Send(chunk)) {
        }
    }
    // One chunk, then a pause, for ever.
    void Trickle(const std::string& chunk, std::chrono::milliseconds pause) {
        while (Send(chunk) && !WaitForPeerToClose(pause)) {
        }
    }
    // Says nothing more and waits for the peer to hang up.
    void Stall() {
        while (!WaitForPeerToClose(std::chrono::milliseconds(20))) {
        }
    }
    // Drops the connection with a reset instead of an orderly close.
    void Reset() {
        const linger abort{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        m_reset = true;
    }
    bool WasReset() const { return m_reset; }

private:
    // True when the peer closed within the time (or the server is stopping).
    inline bool WaitForPeerToClose(std::chrono::milliseconds time);

    CHostileServer& m_server;
    int m_fd;
    std::string m_request;
    bool m_reset = false;
};

class CHostileServer {
public:
    using Behaviour = std::function<void(CHostileConnection&)>;

    // address "127.0.0.1" and port 0 (any) unless the test needs a fixed one.
    explicit CHostileServer(Behaviour behaviour, const char* address = "127.0.0.1", int port = 0)
        : m_behaviour(std::move(behaviour)) {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &at.sin_addr);
        socklen_t length = sizeof at;
        m_ok = bind(m_listen, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
               listen(m_listen, 8) == 0 &&
               getsockname(m_listen, reinterpret_cast<sockaddr*>(&at), &length) == 0;
        m_port = ntohs(at.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CHostileServer() {
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }

    bool IsListening() const { return m_ok; }
    int Port() const { return m_port; }
    bool Stopping() const { return m_stop; }
    int Connections() const { return m_connections; }
    uint64_t BytesSent() const { return m_bytesSent; }
    void CountSent(size_t n) { m_bytesSent += n; }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    bool WaitReadable(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                return true;
            }
        }
        return false;
    }

    void Run() {
        while (m_ok && WaitReadable(m_listen)) {
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            ++m_connections;
            std::string request = ReadRequest(fd);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            CHostileConnection connection(*this, fd, std::move(request));
            m_behaviour(connection);
            if (!connection.WasReset()) {
                shutdown(fd, SHUT_WR);
            }
            close(fd);
        }
    }

    // The head, then as many body bytes as its Content-Length names.
    std::string ReadRequest(int fd) {
        std::string request;
        size_t wanted = std::string::npos;
        while (request.size() < wanted && WaitReadable(fd)) {
            char chunk[4096];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                break;
            }
            request.append(chunk, static_cast<size_t>(n));
            const size_t headEnd = request.find("\r\n\r\n");
            if (wanted == std::string::npos && headEnd != std::string::npos) {
                std::string head = request.substr(0, headEnd);
                for (char& c : head) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const size_t field = head.find("\r\ncontent-length:");
                wanted = headEnd + 4 +
                         (field == std::string::npos ? 0 : std::stoul(head.substr(field + 17)));
            }
        }
        return request;
    }

    Behaviour m_behaviour;
    int m_listen = -1;
    int m_port = 0;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<uint64_t> m_bytesSent{0};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

bool CHostileConnection::Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (m_server.Stopping()) {
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        if (poll(&p, 1, 20) <= 0) {
            continue;
        }
        const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
        m_server.CountSent(static_cast<size_t>(n));
    }
    return true;
}

bool CHostileConnection::WaitForPeerToClose(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    do {
        if (m_server.Stopping()) {
            return true;
        }
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char sink[256];
            if (recv(m_fd, sink, sizeof sink, 0) <= 0) {
                return true;
            }
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// What the process holds in memory, in KiB: now ("VmRSS:"), or at its peak
// since the last ResetPeakResident ("VmHWM:").
[[maybe_unused]] long ResidentKiB(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::strlen(field)));
        }
    }
    return -1;
}

[[maybe_unused]] void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The behaviours the hostile tests share.
namespace hostile {

[[maybe_unused]] const std::string CHUNK(64 * 1024, 'x');

[[maybe_unused]] void EndlessBody(CHostileConnection& c) {
    if (c.Send("HTTP/1.0 200 OK\r\n\r\n")) {
        c.SendForever(CHUNK);
    }
}

[[maybe_unused]] void EndlessBodyHugeLength(CHostileConnection& c) {
    if (c.Send("HTTP/1.0 200 OK\r\nContent-Length: 1099511627776\r\n\r\n")) {
        c.SendForever(CHUNK);
    }
}

[[maybe_unused]] void StallAfterHeaders(CHostileConnection& c) {
    if (c.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n")) {
        c.Stall();
    }
}

[[maybe_unused]] void ResetMidReply(CHostileConnection& c) {
    c.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    // Let the bytes leave before the reset overtakes them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c.Reset();
}

[[maybe_unused]] void EndlessHeaders(CHostileConnection& c) {
    if (c.Send("HTTP/1.0 200 OK\r\n")) {
        c.SendForever("X-Filler: " + std::string(1000, 'h') + "\r\n");
    }
}

[[maybe_unused]] void BasicChallengeForever(CHostileConnection& c) {
    c.Send(
        "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"device\"\r\n"
        "Content-Length: 6\r\n\r\ndenied");
}

// A fresh nonce each time, marked stale: a client that believes it only
// needs a new nonce tries again and again.
[[maybe_unused]] void StaleDigestForever(CHostileConnection& c) {
    static std::atomic<int> counter{0};
    c.Send(
        "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"device\", "
        "qop=\"auth\", algorithm=MD5, nonce=\"n" +
        std::to_string(++counter) + "\", stale=true\r\nContent-Length: 6\r\n\r\ndenied");
}

}  // namespace hostile

}  // namespace
