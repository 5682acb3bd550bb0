// The NVDX library under floods of junk in the lab: a search buried in
// junk datagrams still finds every device and keeps nothing else, and a
// device that answers commands with junk only costs those commands their
// time-out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "discovery/nvdx.h"
#include "discovery/nvdx_internal.h"
#include "tests/lab/LabTestSupport.h"

namespace {

using json = nlohmann::json;
using zvlab::WaitFor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int GOOD = 100;
constexpr int JUNK_PER_SENDER = 1000;  // 100 senders: 100 000 junk datagrams per search
// 50 000 junk datagrams a second: a flood, yet one that a receiver slowed
// down by a sanitizer or a busy machine still drains before its buffer is full.
constexpr int JUNK_PER_MS = 50;
constexpr const char* SHARED = "10.1.0.250/24";

std::string Mac(int group, int i) {
    char text[18];
    std::snprintf(text, sizeof text, "02:00:00:%02X:%02X:%02X", group, i >> 8, i & 0xFF);
    return text;
}

std::string MacText(const unsigned char* mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

uint32_t Addr(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

std::string LastMessage(NVDX_HANDLE h) {
    char text[256] = {};
    NVDXGetLastErrorMessage(h, text, sizeof text);
    return text;
}

NVDX_HANDLE OpenFast(unsigned int commandTimeoutMs = 3000) {
    NVDX_HANDLE h = NVDXOpen(NVDX_MAGIC_ZUVO);
    NVDX_TIMING timing{};
    timing.pollIntervalMs = 50;
    timing.workerPollIntervalMs = 50;
    timing.commandTimeoutMs = commandTimeoutMs;
    timing.lookupTimeoutMs = 1500;
    EXPECT_EQ(0, NVDXSetTiming(h, &timing));
    return h;
}

// Room for a few more than are queued, to see any extra; no more, since a
// large buffer would show up in the memory figures.
std::vector<NVDX_DEVICE_INFO> FetchAll(NVDX_HANDLE h) {
    std::vector<NVDX_DEVICE_INFO> records(static_cast<size_t>(NVDXGetSearchResultCount(h)) + 16);
    const int n = NVDXGetSearchResults(h, records.data(), static_cast<unsigned>(records.size()));
    records.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return records;
}

// Resident memory of this process.
long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The UDP counters of this process's network namespace, which only this
// test uses: what reached our sockets and what the kernel had to drop.
struct UdpCounters {
    long long in = 0;
    long long noPort = 0;  // arrived for a port no socket holds (any more)
    long long bufferErrors = 0;
};

UdpCounters ReadUdpCounters() {
    std::ifstream snmp("/proc/net/snmp");
    std::string names;
    std::string values;
    std::string line;
    while (std::getline(snmp, line)) {
        if (line.rfind("Udp:", 0) == 0) {
            if (names.empty()) {
                names = line;
            } else {
                values = line;
                break;
            }
        }
    }
    std::istringstream n(names);
    std::istringstream v(values);
    std::string name;
    std::string value;
    UdpCounters c;
    while (n >> name && v >> value) {
        if (name == "InDatagrams") {
            c.in = std::stoll(value);
        } else if (name == "NoPorts") {
            c.noPort = std::stoll(value);
        } else if (name == "RcvbufErrors") {
            c.bufferErrors = std::stoll(value);
        }
    }
    return c;
}

class FloodLab : public zvlab::CLabTest {
protected:
    // GOOD devices that report addresses of 10.2/16 they do not hold, each
    // followed by a device that answers a search with JUNK_PER_SENDER junk
    // datagrams, so that junk comes before, between and after the answers.
    // All reply from one shared address.
    int StartCrowd() {
        json devices = json::array();
        for (int i = 0; i < GOOD; ++i) {
            char ip[32];
            std::snprintf(ip, sizeof ip, "10.2.%d.%d", i / 200, 1 + i % 200);
            devices.push_back({{"mac", Mac(0x10, i)},
                               {"product", "Termora KX 8"},
                               {"ip", ip},
                               {"mask", "255.255.0.0"}});
            devices.push_back({{"mac", Mac(0x20, i)},
                               {"misbehave", {{"junk", JUNK_PER_SENDER}, {"junkPerMs", JUNK_PER_MS}}}});
            good.insert(Mac(0x10, i));
        }
        const int sim =
            lab.StartSim("lan", json{{"devices", devices}}.dump(), {"--shared-address", SHARED});
        EXPECT_GE(sim, 0) << lab.LastError();
        return sim;
    }

    // The flood of one search has reached this namespace's sockets.
    void WaitForTheFlood(const UdpCounters& before) {
        const long long expected = GOOD + GOOD * JUNK_PER_SENDER;
        EXPECT_TRUE(WaitFor([&] { return ReadUdpCounters().in - before.in >= expected; }, 30s))
            << "datagrams in: " << ReadUdpCounters().in - before.in << " of " << expected;
        const UdpCounters after = ReadUdpCounters();
        // A full buffer would drop answers as well as junk, and prove nothing.
        ASSERT_EQ(0, after.bufferErrors - before.bufferErrors)
            << "the kernel dropped datagrams at the client's socket";
    }

    std::set<std::string> good;
};

TEST_F(FloodLab, SearchesBuriedInJunkFindEveryDeviceAndKeepNothingElse) {
    const int sim = StartCrowd();
    ASSERT_GE(sim, 0);
    // One address for the whole crowd: none of the devices' own, no helper.
    const std::string addresses = lab.RunInSim(sim, {"ip", "-4", "-o", "addr", "show", "eth0"});
    EXPECT_NE(std::string::npos, addresses.find(std::string("inet ") + SHARED)) << addresses;
    EXPECT_EQ(std::string::npos, addresses.find("inet 10.2.")) << addresses;
    EXPECT_EQ(std::string::npos, addresses.find("inet 169.254.")) << addresses;
    NVDX_HANDLE h = OpenFast();

    // Synchronous: it has to end, though its quiet time counts from the last
    // wake-up with datagrams, and it keeps one record per MAC.
    UdpCounters before = ReadUdpCounters();
    const auto start = Clock::now();
    EXPECT_EQ(GOOD, NVDXStartSyncSearchEx(h, 700, 30000));
    EXPECT_LT(Clock::now() - start, 20s);
    std::set<std::string> found;
    for (const auto& r : FetchAll(h)) {
        found.insert(MacText(r.mac));
    }
    EXPECT_EQ(good, found);
    WaitForTheFlood(before);
    // Memory from here on is growth under the flood, not the first use of the library.
    const long rssBefore = RssKiB();

    // Asynchronous: every datagram the client took for an answer would be
    // queued, so the queue shows exactly what got through.
    const int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(event, 0);
    before = ReadUdpCounters();
    ASSERT_EQ(0, NVDXStartAsyncSearchEvent(h, event));
    WaitForTheFlood(before);
    std::this_thread::sleep_for(300ms);  // the worker drains what is still queued
    NVDXStopSearch(h);
    uint64_t notifications = 0;  // each one adds 1 to the eventfd
    EXPECT_EQ(static_cast<ssize_t>(sizeof notifications),
              read(event, &notifications, sizeof notifications));
    close(event);
    std::printf("flood: %llu notifications for one search\n",
                static_cast<unsigned long long>(notifications));
    // Only wake-ups that brought answers notify; junk alone does not.
    EXPECT_GE(notifications, 1u);
    EXPECT_LE(notifications, static_cast<uint64_t>(GOOD));
    EXPECT_EQ(GOOD, NVDXGetSearchResultCount(h));
    const long rssAfterAsync = RssKiB();
    found.clear();
    for (const auto& r : FetchAll(h)) {
        found.insert(MacText(r.mac));
        EXPECT_STREQ("Termora KX 8", r.productName);
        EXPECT_EQ(Addr("10.1.0.1"), r.localAddress);
    }
    EXPECT_EQ(good, found);

    // Once more, to see whether memory grows with each flood.
    before = ReadUdpCounters();
    EXPECT_EQ(GOOD, NVDXStartSyncSearchEx(h, 700, 30000));
    WaitForTheFlood(before);

    const long rssAfter = RssKiB();
    std::printf(
        "flood: resident memory %ld KiB before, %ld KiB after the asynchronous search, "
        "%ld KiB after both (+%ld KiB)\n",
        rssBefore, rssAfterAsync, rssAfter, rssAfter - rssBefore);
    RecordProperty("rss_growth_kib", std::to_string(rssAfter - rssBefore));
    // Two floods of 100 100 datagrams; the queue holds 100 records of about
    // 2 KiB. The sanitizers keep freed blocks aside for a while and add
    // shadow memory, so there the bound only tells a kept record per junk
    // datagram (about 200 MiB) from none.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const long boundKiB = 32 * 1024;
#else
    const long boundKiB = 2 * 1024;
#endif
    EXPECT_LT(rssAfter - rssBefore, boundKiB);

    // The simulator really sent the floods: one line per discovery request.
    int floods = 0;
    for (const json& line : lab.Journal(sim)) {
        if (line.value("type", 0) == 1 && line.value("junk", 0) == GOOD * JUNK_PER_SENDER) {
            EXPECT_EQ(GOOD, line.value("replies", 0));
            ++floods;
        }
    }
    EXPECT_EQ(3, floods);
    NVDXClose(h);
}

// The quiet time of a synchronous search counts from the last answer, not
// from the last junk: a stream of junk must not hold it to its total time.
TEST_F(FloodLab, SyncSearchEndsItsQuietTimeAfterTheLastAnswerWhileJunkGoesOn) {
    json devices = json::array();
    devices.push_back(
        zvlab::SimDevice("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20", {{"http", false}}));
    devices.push_back(
        zvlab::SimDevice("02:00:00:11:22:77", "Termora KX 4", "10.1.0.27",
                         {{"http", false}, {"misbehave", {{"junk", 300000}, {"junkTypes", {1}}}}}));
    ASSERT_GE(lab.StartSim("lan", json{{"devices", devices}}.dump()), 0) << lab.LastError();
    NVDX_HANDLE h = OpenFast();
    const auto start = Clock::now();
    EXPECT_EQ(1, NVDXStartSyncSearchEx(h, 700, 30000));
    const auto took = Clock::now() - start;
    // Still coming after the search closed its socket: the search did not wait for it.
    const UdpCounters ended = ReadUdpCounters();
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(ReadUdpCounters().noPort - ended.noPort, 0) << "the junk was over first";
    EXPECT_LT(took, 10s);
    std::printf("flood: the synchronous search took %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    NVDXClose(h);
}

// A device found by the search whose every command reply is junk.
TEST_F(FloodLab, GarbledCommandRepliesEndInTheTimeOutAndBreakNothing) {
    json wireless = {{"ssid", "lab"}, {"country", 840}};
    json devices = json::array();
    devices.push_back(zvlab::SimDevice("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20",
                                       {{"password", "secret"}, {"http", false}}));
    devices.push_back(
        zvlab::SimDevice("02:00:00:11:22:66", "Zuvo Linkra Wi-NQ", "10.1.0.26",
                         {{"password", "secret"},
                          {"http", false},
                          {"wireless", wireless},
                          {"misbehave", {{"junk", 200}, {"junkTypes", {3, 5, 7, 9, 11}}}}}));
    const int sim = lab.StartSim("lan", json{{"devices", devices}}.dump());
    ASSERT_GE(sim, 0) << lab.LastError();

    const unsigned char good[6] = {0x02, 0x00, 0x00, 0x11, 0x22, 0x33};
    const unsigned char garbled[6] = {0x02, 0x00, 0x00, 0x11, 0x22, 0x66};
    constexpr unsigned int TIMEOUT_MS = 800;
    NVDX_HANDLE h = OpenFast(TIMEOUT_MS);

    // Its discovery replies are sound: the wizard would find it and go on.
    NVDX_DEVICE_INFO info{};
    ASSERT_EQ(0, NVDXGetDeviceInfo(h, garbled, &info));

    NVDX_WIRELESS_INFO settings{};
    settings.size = sizeof settings;
    settings.flags = NVDX_WL_COUNTRY;
    settings.country = 124;
    uint16_t codes[16] = {};
    struct Case {
        const char* name;
        int type;
        std::function<int()> run;
    };
    // The reboot goes last: the device obeys it and is silent afterwards.
    const std::vector<Case> cases = {
        {"set network", 3,
         [&] {
             return NVDXSetNetwork(h, garbled, Addr("10.1.0.27"), Addr("255.255.255.0"),
                                   Addr("10.1.0.1"), "secret");
         }},
        {"DHCP", 7, [&] { return NVDXSetDHCP(h, garbled, 1, "secret"); }},
        {"wireless", 9, [&] { return NVDXSetWireless(h, garbled, &settings, "secret"); }},
        {"country list", 11, [&] { return NVDXGetCountryList(h, garbled, codes, 16); }},
        {"reboot", 5, [&] { return NVDXRebootDevice(h, garbled, "secret"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        EXPECT_EQ(-2, c.run());
        const auto took = Clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(TIMEOUT_MS));
        EXPECT_LT(took, std::chrono::milliseconds(TIMEOUT_MS + 1500));
        EXPECT_EQ(-2, NVDXGetLastError(h));
        EXPECT_EQ("Operation timed out", LastMessage(h));
    }
    EXPECT_EQ(0, codes[0]);  // nothing of the junk reached the caller's buffer

    // Every command was answered, with junk only.
    for (const Case& c : cases) {
        int answered = 0;
        for (const json& line : lab.Journal(sim)) {
            if (line.value("type", 0) == c.type) {
                EXPECT_EQ(200, line.value("junk", 0)) << c.name;
                EXPECT_EQ(0, line.value("replies", -1)) << c.name;
                ++answered;
            }
        }
        EXPECT_EQ(1, answered) << c.name;
    }

    // The same handle searches and commands as before.
    EXPECT_GE(NVDXStartSyncSearchEx(h, 500, 5000), 1);
    std::set<std::string> found;
    for (const auto& r : FetchAll(h)) {
        found.insert(MacText(r.mac));
    }
    EXPECT_TRUE(found.count(MacText(good)));
    EXPECT_EQ(0, NVDXSetDHCP(h, good, 0, "secret"));
    EXPECT_EQ(0, NVDXGetLastError(h));
    EXPECT_EQ(0, NVDXGetDeviceInfo(h, good, &info));
    EXPECT_STREQ("Termora KX 8", info.productName);
    NVDXClose(h);
}

// Junk that keeps coming for longer than the command waits: the time-out
// still ends the command on time, and the handle works once it is over.
TEST_F(FloodLab, ACommandEndsOnTimeWhileJunkKeepsComing) {
    json devices = json::array();
    devices.push_back(zvlab::SimDevice("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20",
                                       {{"password", "secret"}, {"http", false}}));
    devices.push_back(zvlab::SimDevice("02:00:00:11:22:77", "Termora KX 4", "10.1.0.27",
                                       {{"password", "secret"},
                                        {"http", false},
                                        {"misbehave", {{"junk", 300000}, {"junkTypes", {7}}}}}));
    ASSERT_GE(lab.StartSim("lan", json{{"devices", devices}}.dump()), 0) << lab.LastError();
    const unsigned char good[6] = {0x02, 0x00, 0x00, 0x11, 0x22, 0x33};
    const unsigned char flooder[6] = {0x02, 0x00, 0x00, 0x11, 0x22, 0x77};
    constexpr unsigned int TIMEOUT_MS = 500;
    NVDX_HANDLE h = OpenFast(TIMEOUT_MS);

    const UdpCounters before = ReadUdpCounters();
    const auto start = Clock::now();
    EXPECT_EQ(-2, NVDXSetDHCP(h, flooder, 1, "secret"));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(TIMEOUT_MS));
    EXPECT_LT(took, std::chrono::milliseconds(TIMEOUT_MS + 1000));
    EXPECT_EQ(-2, NVDXGetLastError(h));
    // The flood was still arriving when the command gave up.
    std::this_thread::sleep_for(200ms);
    const UdpCounters meanwhile = ReadUdpCounters();
    EXPECT_GT(meanwhile.in - before.in, 1000);
    std::printf("flood: %lld junk datagrams reached the command's socket in %lld ms\n",
                meanwhile.in - before.in,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    // The simulator answers again once its flood is out.
    NVDX_DEVICE_INFO info{};
    EXPECT_TRUE(WaitFor([&] { return NVDXGetDeviceInfo(h, good, &info) == 0; }, 60s));
    EXPECT_EQ(0, NVDXSetDHCP(h, good, 0, "secret"));
    EXPECT_EQ(0, NVDXGetLastError(h));
    NVDXClose(h);
}

}  // namespace

int main(int argc, char** argv) {
    return zvlab::RunLabTests(argc, argv);
}
