// A burst of discovery answers: 1000 (and 5000) simulated devices on one
// shared interface answer one request at once. The asynchronous search must
// queue every record, not much slower than a bare non-blocking socket that
// only drains the same burst in a loop. ZV_BENCH_VERBOSE=1 shows the sim's
// stderr.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "discovery/NvdxClient.h"
#include "discovery/NvdxWire.h"
#include "discovery/nvdx.h"
#include "discovery/nvdx_internal.h"
#include "bench/BenchLab.h"
#include "tests/lab/Lab.h"

namespace {

using json = nlohmann::json;
using zvbench::Clock;
using zvbench::Seconds;

constexpr int RUNS = 5;
constexpr auto GIVE_UP = std::chrono::seconds(3);

uint32_t Addr(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// count devices that report addresses of 10.2/16 the sim never puts on its
// interface: one process, one shared address, no address setup per device
// and no web servers.
std::string Devices(int count) {
    json devices = json::array();
    for (int i = 0; i < count; ++i) {
        char mac[18];
        char ip[32];
        std::snprintf(mac, sizeof mac, "02:00:00:%02X:%02X:%02X", (i >> 16) & 0xFF,
                      (i >> 8) & 0xFF, i & 0xFF);
        std::snprintf(ip, sizeof ip, "10.2.%d.%d", i / 250, 1 + i % 250);
        devices.push_back(
            {{"mac", mac}, {"product", "Termora KX 8"}, {"ip", ip}, {"mask", "255.255.0.0"}});
    }
    return json{{"devices", devices}}.dump();
}

struct Burst {
    int received = 0;
    double toLast = 0;    // request to the last datagram, seconds
    double spread = 0;    // first to last datagram
};

// The baseline: one socket on the host's address, the request sent, then
// drained without waiting until all answers are in (or it gives up).
Burst BareReceiver(int expected) {
    Burst b;
    const auto start = Clock::now();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = Addr("10.1.0.1");
    in_addr interface{local.sin_addr};
    const int receiveBuffer = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) != 0) {
        std::perror("bare receiver");
        close(fd);
        return b;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(nvdx::DEFAULT_GROUP);
    to.sin_port = htons(nvdx::DEFAULT_PORT);
    const auto request = nvdx::EncodeDiscoveryRequest(NVDX_MAGIC_ZUVO, nvdx::BROADCAST_MAC);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t buffer[nvdx::MAX_DATAGRAM];
    Clock::time_point first{};
    Clock::time_point last{};
    const auto end = start + GIVE_UP;
    while (b.received < expected && Clock::now() < end) {
        if (recv(fd, buffer, sizeof buffer, 0) > 0) {
            last = Clock::now();
            if (b.received++ == 0) {
                first = last;
            }
        }
    }
    close(fd);
    if (b.received > 0) {
        b.toLast = Seconds(last - start);
        b.spread = Seconds(last - first);
    }
    return b;
}

struct SearchState {
    NVDX_HANDLE handle = nullptr;
    int expected = 0;
    std::atomic<int> queued{0};
    std::atomic<int64_t> doneAt{0};  // steady clock ticks when the last record was queued
};

void NVDX_CALL OnAnswers(NVDX_HANDLE handle, uintptr_t user) {
    auto* s = reinterpret_cast<SearchState*>(user);
    const int n = NVDXGetSearchResultCount(handle);
    s->queued = n;
    if (n >= s->expected && s->doneAt == 0) {
        s->doneAt = Clock::now().time_since_epoch().count();
    }
}

// The library's asynchronous search: from the start call (which sends the
// request) to the callback that sees every record queued.
Burst AsyncSearch(int expected) {
    Burst b;
    SearchState s;
    s.expected = expected;
    s.handle = NVDXOpen(NVDX_MAGIC_ZUVO);
    const auto start = Clock::now();
    if (NVDXStartAsyncSearchCallback(s.handle, OnAnswers, reinterpret_cast<uintptr_t>(&s)) != 0) {
        std::fprintf(stderr, "the asynchronous search did not start\n");
        NVDXClose(s.handle);
        return b;
    }
    const auto end = start + GIVE_UP;
    while (s.doneAt == 0 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    NVDXStopSearch(s.handle);
    b.received = NVDXGetSearchResultCount(s.handle);
    if (s.doneAt != 0) {
        b.toLast = Seconds(Clock::time_point(Clock::duration(s.doneAt.load())) - start);
    }
    NVDXClose(s.handle);
    return b;
}

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One burst size: RUNS rounds of baseline and search, alternating. Every
// record of every round must be found, in at most goal times the bare
// receiver's time.
bool Measure(zvlab::CLab& lab, int count, double goal) {
    const auto starting = Clock::now();
    // The one address every reply leaves from; the devices report their own.
    const int sim = lab.StartSim("lan", Devices(count), {"--shared-address", "10.1.0.250/24"});
    if (sim < 0) {
        std::fprintf(stderr, "simulator: %s\n", lab.LastError().c_str());
        return false;
    }
    zvbench::Figure(std::to_string(count) + " devices: simulator start",
                    Seconds(Clock::now() - starting), "s");
    if (std::getenv("ZV_BENCH_VERBOSE")) {
        std::fprintf(stderr, "%s", lab.SimStderr(sim).c_str());
    }
    std::vector<double> bare;
    std::vector<double> spread;
    std::vector<double> search;
    int bareWorst = count;
    int searchWorst = count;
    int searchComplete = 0;
    for (int run = 0; run < RUNS; ++run) {
        const Burst b = BareReceiver(count);
        bareWorst = std::min(bareWorst, b.received);
        if (b.received > 0) {
            bare.push_back(b.toLast);
            spread.push_back(b.spread);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Burst a = AsyncSearch(count);
        searchWorst = std::min(searchWorst, a.received);
        if (a.received >= count) {
            search.push_back(a.toLast);
            ++searchComplete;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (std::getenv("ZV_BENCH_VERBOSE")) {
        std::fprintf(stderr, "%s", lab.SimStderr(sim).c_str());
    }
    lab.StopSim(sim);

    const std::string tag = std::to_string(count) + " devices";
    zvbench::Figure(tag + ": burst spread (bare, median)", MedianOf(spread) * 1000, "ms");
    zvbench::Figure(tag + ": bare receiver, fewest of " + std::to_string(count), bareWorst,
                    "records");
    zvbench::Figure(tag + ": search, share found (worst run)", 100.0 * searchWorst / count, "%");
    bool ok = searchWorst == count;
    if (searchComplete > 0 && !bare.empty()) {
        ok = zvbench::Report(tag + ": request to last record", MedianOf(search), MedianOf(bare),
                             goal) &&
             ok;
    } else {
        std::printf("%s: no complete search to time MISSED\n", tag.c_str());
        ok = false;
    }
    if (searchWorst != count) {
        std::printf("%s: search lost %d records (goal: none) MISSED\n", tag.c_str(),
                    count - searchWorst);
    }
    return ok;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures in order with the sim's stderr
    int exitCode = 0;
    const std::unique_ptr<zvlab::CLab> opened = OpenBenchLab("bench_burst_lab", exitCode);
    if (!opened) {
        return exitCode;
    }
    zvlab::CLab& lab = *opened;
    const bool thousand = Measure(lab, 1000, 1.5);
    const bool fiveThousand = Measure(lab, 5000, 1.3);
    return thousand && fiveThousand ? 0 : 1;
}
