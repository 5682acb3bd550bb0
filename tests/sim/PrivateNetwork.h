// Socket tests of the simulator run in a forked child inside a network
// namespace of its own, so nothing they send can leave the machine; their
// NVDX client talks to the group on that namespace's loopback.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim/SimWire.h"
#include "tests/lab/CiRun.h"

namespace zvsimtest {

// A result starting with this means the test cannot run here.
inline const char* SKIP = "skip:";

// Runs `body` in a child inside a fresh network namespace; its result text
// (empty for success) comes back through a pipe. Without a namespace the
// result starts with SKIP, except in a CI run, where it is a failure.
inline std::string InPrivateNetwork(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            const std::string why = std::string("no private network namespace: ") +
                                    std::strerror(errno);
            result = zvlab::IsCiRun() ? why + " (under CI this test must run)"
                                      : std::string(SKIP) + " " + why;
        } else {
            result = body();
        }
        [[maybe_unused]] const ssize_t n = write(fds[1], result.data(), result.size());
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string result;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child died";
    return result;
}

inline bool LoopbackUp() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_MULTICAST);
    ok = ok && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return ok;
}

using Bytes = std::vector<uint8_t>;

// NVDX requests, and a client that sends them to the group on loopback.
inline Bytes Request(uint16_t type, const Bytes& payload) {
    Bytes b(8 + payload.size());
    const uint8_t header[8] = {
        'Z', 'U', 'V', 'O', 0, static_cast<uint8_t>(type), 0, static_cast<uint8_t>(payload.size())};
    std::copy(header, header + 8, b.begin());
    std::copy(payload.begin(), payload.end(), b.begin() + 8);
    return b;
}

inline Bytes WithPassword(Bytes mac, const std::string& pw) {
    mac.push_back(static_cast<uint8_t>(pw.size()));
    mac.insert(mac.end(), pw.begin(), pw.end());
    return mac;
}

struct CClient {
    int fd = -1;
    CClient() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        in_addr iface{};
        iface.s_addr = htonl(INADDR_LOOPBACK);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
    }
    ~CClient() { close(fd); }
    void SendToGroup(const Bytes& b) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(zvsim::SIM_NVDX_PORT);
        to.sin_addr.s_addr = htonl(zvsim::SIM_NVDX_GROUP);
        sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Up to `count` datagrams, giving up after `ms` of quiet.
    std::vector<Bytes> Receive(size_t count, int ms = 3000) const {
        std::vector<Bytes> out;
        while (out.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                break;
            Bytes b(2048);
            const ssize_t n = recv(fd, b.data(), b.size(), 0);
            if (n < 0)
                break;
            b.resize(static_cast<size_t>(n));
            out.push_back(b);
        }
        return out;
    }
};

}  // namespace zvsimtest
