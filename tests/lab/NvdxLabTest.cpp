// The NVDX library against simulated devices in a private lab network:
// searches, lookups and commands, checked on both ends of the wire.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "discovery/nvdx.h"
#include "discovery/nvdx_internal.h"
#include "platform/MessageTarget.h"
#include "tests/lab/LabTestSupport.h"

namespace {

using json = nlohmann::json;
using zvlab::Requests;
using zvlab::WaitFor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// MAC_A and MAC_B are the binary forms of the addresses that TwoDevices and other simulator files
// write as text, so both forms must change together. MAC_ABSENT must stay out of the simulator
// files, because the time-out tests count on silence from it.
const unsigned char MAC_A[6] = {0x02, 0x00, 0x00, 0x11, 0x22, 0x33};
const unsigned char MAC_B[6] = {0x02, 0x00, 0x00, 0x11, 0x22, 0x44};
const unsigned char MAC_ABSENT[6] = {0x02, 0x00, 0x00, 0x99, 0x99, 0x99};

// The merge runs in two layers: SimDevice adds the password to its defaults, then extra is laid
// over the result. A key in extra therefore replaces the default, the password included. Tests
// that send a command with "secret" depend on that default.
json Device(const char* mac, const char* product, const char* ip, json extra = json::object()) {
    json device = zvlab::SimDevice(mac, product, ip, {{"password", "secret"}});
    device.update(extra);
    return device;
}

// Returns a whole simulator file, not a bare list, because the fixture's Sim expects a "devices"
// key. The MACs match MAC_A and MAC_B, and the differing port counts, 8 and 1, let a test tell
// whose record it holds.
json TwoDevices() {
    return {{"devices",
             {Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20", {{"ports", 8}}),
              Device("02:00:00:11:22:44", "Zuvo Solo KX", "10.1.0.21", {{"ports", 1}})}}};
}

// The result is in network byte order, the form in which the library takes and reports addresses.
// It can go straight into NVDXSetNetwork, but a numeric comparison needs ntohl on both sides
// first.
uint32_t Addr(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// Inverse of Addr. INET_ADDRSTRLEN leaves room for the longest dotted address and its terminating
// zero.
std::string Text(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN];
    in_addr a{networkOrder};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string LastMessage(NVDX_HANDLE h) {
    char text[256];
    NVDXGetLastErrorMessage(h, text, sizeof text);
    return text;
}

// A handle with waits short enough for tests, copies of lookups and
// commands included; the real values have their own tests below.
NVDX_HANDLE OpenFast(unsigned int commandTimeoutMs = 3000, unsigned int lookupTimeoutMs = 1500) {
    NVDX_HANDLE h = NVDXOpen(NVDX_MAGIC_ZUVO);
    NVDX_TIMING timing{};
    timing.pollIntervalMs = 50;
    timing.workerPollIntervalMs = 50;
    timing.commandTimeoutMs = commandTimeoutMs;
    timing.lookupTimeoutMs = lookupTimeoutMs;
    // Tests assert on these two intervals: ALostRequestIsSentAgainAndItsCopyAnswered expects at
    // least 300 ms for a lookup whose first copy is lost and 400 ms for such a command. Change the
    // values and those bounds together.
    timing.lookupResendMs = 300;
    timing.commandResendMs = 400;
    // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and can't be used in
    // a function that returns a handle.
    EXPECT_EQ(0, NVDXSetTiming(h, &timing));
    return h;
}

// Takes the records out of the handle's queue, so a second call does not give the same ones again;
// the first search test checks that the count is 0 afterwards. An error or an empty queue both
// give an empty vector, so a loop over the result then checks nothing, and callers assert the
// number of records separately.
std::vector<NVDX_DEVICE_INFO> Fetch(NVDX_HANDLE h) {
    std::vector<NVDX_DEVICE_INFO> records(64);
    const int n = NVDXGetSearchResults(h, records.data(), static_cast<unsigned>(records.size()));
    records.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return records;
}

std::string MacText(const unsigned char* mac) {
    // Seventeen characters and the terminating zero. The hex digits are upper case because the
    // result is compared with the "target" values and "skipped" keys of the simulator's journal.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// Sim here hides the base class's Sim, so tests pass one complete configuration, while the base
// version has to be called by its qualified name.
class NvdxLab : public zvlab::CLabTest {
protected:
    // A whole simulator file: devices and, where a test needs one, a pool.
    int Sim(const json& config) {
        // Works on a copy because the device list is cut out of it: the base Sim takes the devices
        // as a vector and puts them back under "devices". What remains, such as a pool, goes along
        // as top-level options.
        json options = config;
        const json devices = options["devices"];
        options.erase("devices");
        return CLabTest::Sim(devices.get<std::vector<json>>(), options);
    }
};

TEST_F(NvdxLab, SyncSearchFindsBothDevicesAndEndsAfterTheQuietTime) {
    Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    const auto start = Clock::now();
    // The arguments after the handle are the quiet time and the total limit in milliseconds. With
    // answers coming in, the search should end about 700 ms after the last one, and the 5 s bound
    // below can only hold if the quiet time, not the 20 s limit, ended it.
    EXPECT_EQ(2, NVDXStartSyncSearchEx(h, 700, 20000));
    EXPECT_LT(Clock::now() - start, 5s);  // far from the 20 s limit
    EXPECT_EQ(0, NVDXGetLastError(h));

    auto records = Fetch(h);
    ASSERT_EQ(2u, records.size());
    std::set<std::string> products;
    for (const auto& r : records) {
        products.insert(r.productName);
        EXPECT_EQ(NVDX_DEVICE_INFO_SIZE, r.size);
        // localAddress is the host's own address on the interface that heard the answer, not the
        // device's address.
        EXPECT_EQ("10.1.0.1", Text(r.localAddress));
        EXPECT_TRUE(r.flags & NVDX_HAS_MAC);
        // The order of the records is not fixed, so the details are checked on the record picked
        // by its MAC, and the product names are compared as a set.
        if (std::memcmp(r.mac, MAC_A, 6) == 0) {
            EXPECT_EQ("10.1.0.20", Text(r.ipAddress));
            EXPECT_EQ("255.255.255.0", Text(r.subnetMask));
            EXPECT_EQ(8, r.portCount);
            EXPECT_STREQ("Version 47132193_K 05/2006", r.firmwareVersion);
        }
    }
    EXPECT_EQ((std::set<std::string>{"Termora KX 8", "Zuvo Solo KX"}), products);
    EXPECT_EQ(0, NVDXGetSearchResultCount(h));
    NVDXClose(h);
}

TEST_F(NvdxLab, SyncSearchWithoutDevicesLastsItsTotalTime) {
    NVDX_HANDLE h = OpenFast();
    const auto start = Clock::now();
    // The quiet time of 300 ms must not end a search that has heard nothing. It counts only once a
    // device has answered, so a slow first answer still has the full 1200 ms.
    EXPECT_EQ(0, NVDXStartSyncSearchEx(h, 300, 1200));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 1200ms);
    EXPECT_LT(took, 3s);
    NVDXClose(h);
}

TEST_F(NvdxLab, DevicesWithoutUsableAddressesStillAnswer) {
    Sim({{"devices",
          {Device("02:00:00:11:22:33", "Termora KX 8", "0.0.0.0", {{"mask", "0.0.0.0"}}),
           Device("02:00:00:11:22:44", "Zuvo Solo KX", "192.168.77.5"),
           Device("02:00:00:11:22:55", "Termora KX 4", "10.1.0.22", {{"configError", 1}})}}});
    NVDX_HANDLE h = OpenFast();
    EXPECT_EQ(3, NVDXStartSyncSearchEx(h, 700, 10000));
    for (const auto& r : Fetch(h)) {
        if (std::memcmp(r.mac, MAC_A, 6) == 0) {
            EXPECT_EQ(0u, r.ipAddress);
        } else if (std::memcmp(r.mac, MAC_B, 6) == 0) {
            EXPECT_EQ("192.168.77.5", Text(r.ipAddress));
        } else {
            EXPECT_EQ(1, r.configError);
            EXPECT_TRUE(r.flags & NVDX_HAS_CONFIG_ERROR);
        }
    }
    NVDXClose(h);
}

TEST_F(NvdxLab, BrokenRepliesAmongGoodOnesAreDroppedAndHideNothing) {
    json devices = json::array();
    devices.push_back(Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20"));
    devices.push_back(Device("02:00:00:11:22:44", "Zuvo Solo KX", "10.1.0.21"));
    // One device sends a malformed field and the next a reply cut short. Both must be dropped
    // without ending the search or costing a good record.
    devices.push_back(Device("02:00:00:00:00:01", "Termora KX 2", "10.1.0.30",
                             {{"misbehave", {{"invalidField", true}}}}));
    devices.push_back(Device("02:00:00:00:00:02", "Termora KX 2", "10.1.0.31",
                             {{"misbehave", {{"truncateBytes", 4}}}}));
    // A crowd of foreign-magic replies arriving together with the good ones.
    for (int i = 0; i < 200; ++i) {
        char mac[18];
        // The loop index fills the last two bytes, so each of the 200 devices has its own MAC,
        // from 02:00:00:01:00:00 to 02:00:00:01:00:C7 for index 199.
        std::snprintf(mac, sizeof mac, "02:00:00:01:%02X:%02X", i / 256, i % 256);
        devices.push_back(Device(mac, "Termora KX 4", "0.0.0.0",
                                 {{"misbehave", {{"magic", "XXXX"}}}}));
    }
    Sim({{"devices", devices}});
    NVDX_HANDLE h = OpenFast();
    // Of 204 simulated devices only the two good ones count. The set of MACs below also catches a
    // run where the number is right but a bad record took a good one's place.
    EXPECT_EQ(2, NVDXStartSyncSearchEx(h, 700, 10000));
    std::set<std::string> macs;
    for (const auto& r : Fetch(h)) {
        macs.insert(MacText(r.mac));
    }
    EXPECT_EQ((std::set<std::string>{MacText(MAC_A), MacText(MAC_B)}), macs);
    NVDXClose(h);
}

TEST_F(NvdxLab, AsyncSearchByCallbackRunsOnTheWorkerUntilStopped) {
    Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<uintptr_t> user{0};
        std::atomic<bool> onOtherThread{false};
        std::thread::id caller;
    } seen;
    // Written before the search starts, because the worker thread reads it without a lock.
    seen.caller = std::this_thread::get_id();
    // The callback is passed as a plain function pointer, so the lambda cannot capture anything. A
    // static pointer is reachable without a capture and leads it to the local record.
    static Seen* current;
    current = &seen;
    auto callback = [](NVDX_HANDLE handle, uintptr_t user) {
        current->user = user;
        current->onOtherThread = std::this_thread::get_id() != current->caller;
        // Fetching from the callback is allowed.
        EXPECT_GE(NVDXGetSearchResultCount(handle), 1);
        // Counted last: whoever sees calls at 1 or more also sees the user value and the thread
        // flag stored before it.
        ++current->calls;
    };
    ASSERT_EQ(0, NVDXStartAsyncSearchCallback(h, callback, 0xABCDEF));
    // The refused start passes a different user value, 1. The later check for 0xABCDEF shows that
    // it did not disturb the running search.
    EXPECT_EQ(-1, NVDXStartAsyncSearchCallback(h, callback, 1));  // one search at a time
    EXPECT_TRUE(WaitFor([&] { return NVDXGetSearchResultCount(h) >= 2; }, 5s));
    // The search must be stopped before the test returns, since the callback writes to the local
    // seen through the static pointer.
    NVDXStopSearch(h);
    EXPECT_GE(seen.calls.load(), 1);
    EXPECT_EQ(0xABCDEFu, seen.user.load());
    EXPECT_TRUE(seen.onOtherThread);
    EXPECT_EQ(2u, Fetch(h).size());
    NVDXClose(h);
}

TEST_F(NvdxLab, AsyncSearchByMessagePostsToTheTarget) {
    Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    zv::CQueueMessageTarget window;
    const zv::MessageId message = zv::RegisterMessage("NvdxNewDiscovery");
    int posts = 0;
    window.SetHandler([&](const zv::Message& m) {
        // The handler filters by the registered number because other messages may come through the
        // same target. wParam is expected to be 0, and lParam carries back the 77 given at the
        // start.
        if (m.id == message) {
            EXPECT_EQ(0u, m.wParam);
            EXPECT_EQ(77u, m.lParam);
            ++posts;
        }
    });
    ASSERT_EQ(0, NVDXStartAsyncSearchMessage(h, &window, message, 77));
    // Both conditions are needed: records alone would not show that a message was delivered, and a
    // first post may arrive before the second device has answered.
    EXPECT_TRUE(window.PumpUntil([&] { return posts > 0 && NVDXGetSearchResultCount(h) >= 2; },
                                 5s));
    NVDXStopSearch(h);
    EXPECT_EQ(2u, Fetch(h).size());
    NVDXClose(h);
}

TEST_F(NvdxLab, AsyncSearchByEventSignalsTheEventfd) {
    Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    const int event = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(event, 0);
    ASSERT_EQ(0, NVDXStartAsyncSearchEvent(h, event));
    pollfd p{event, POLLIN, 0};
    // The descriptor is a blocking one, so poll bounds the wait to 5 s; without it the read below
    // would hang when no signal comes.
    ASSERT_EQ(1, poll(&p, 1, 5000));
    uint64_t count = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof count), read(event, &count, sizeof count));
    // An eventfd adds up its signals until it is read, so two quick answers can show as one read
    // of 2. Only a lower bound holds.
    EXPECT_GE(count, 1u);
    EXPECT_TRUE(WaitFor([&] { return NVDXGetSearchResultCount(h) >= 2; }, 5s));
    // Stop comes before close, as the running search signals this descriptor and its number could
    // be reused once closed.
    NVDXStopSearch(h);
    close(event);
    NVDXClose(h);
}

TEST_F(NvdxLab, OneDeviceOnTwoInterfacesIsTwoRecordsAsyncAndOneSync) {
    SecondHostInterface();
    Sim({{"devices", {Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20")}}});
    NVDX_HANDLE h = OpenFast();
    const int event = eventfd(0, EFD_CLOEXEC);
    ASSERT_EQ(0, NVDXStartAsyncSearchEvent(h, event));
    EXPECT_TRUE(WaitFor([&] { return NVDXGetSearchResultCount(h) >= 2; }, 5s));
    // Leaves time for an unwanted third record to turn up; without the pause the exact count of
    // two would prove little.
    std::this_thread::sleep_for(300ms);
    NVDXStopSearch(h);
    close(event);
    auto records = Fetch(h);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(0, std::memcmp(records[0].mac, records[1].mac, 6));
    EXPECT_EQ((std::set<std::string>{"10.1.0.1", "10.1.0.2"}),
              (std::set<std::string>{Text(records[0].localAddress),
                                     Text(records[1].localAddress)}));

    // The synchronous search merges answers by device, so the same device heard on both interfaces
    // counts once. This also shows that the handle can be used again after an asynchronous search.
    EXPECT_EQ(1, NVDXStartSyncSearchEx(h, 700, 10000));
    NVDXClose(h);
}

TEST_F(NvdxLab, StartingASearchDiscardsUnreadRecordsOfTheLastOne) {
    const int sim = Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    ASSERT_EQ(2, NVDXStartSyncSearchEx(h, 500, 10000));
    // With the simulator gone the second search can find nothing new, so a record still in the
    // queue could only be a leftover of the first search.
    lab.StopSim(sim);
    EXPECT_EQ(0, NVDXStartSyncSearchEx(h, 300, 800));
    EXPECT_EQ(0, NVDXGetSearchResultCount(h));
    NVDXClose(h);
}

TEST_F(NvdxLab, CloseDuringACallbackSearchStopsItWithoutHanging) {
    Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    auto callback = [](NVDX_HANDLE, uintptr_t) {};
    ASSERT_EQ(0, NVDXStartAsyncSearchCallback(h, callback, 0));
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    EXPECT_EQ(0, NVDXClose(h));
    EXPECT_LT(Clock::now() - start, 2s);
    // A closed handle is no longer known to the library, and asking for its error gives -1 rather
    // than an old code.
    EXPECT_EQ(-1, NVDXGetLastError(h));
}

TEST_F(NvdxLab, LookupFindsOneDeviceByMacAndTimesOutOnAnAbsentOne) {
    Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    NVDX_DEVICE_INFO info{};
    ASSERT_EQ(0, NVDXGetDeviceInfo(h, MAC_B, &info));
    EXPECT_EQ(0, std::memcmp(info.mac, MAC_B, 6));
    EXPECT_STREQ("Zuvo Solo KX", info.productName);
    EXPECT_EQ("10.1.0.1", Text(info.localAddress));

    // The two devices present must stay silent, as the request names another MAC. The result -2 is
    // the time-out, here after the 1500 ms set in OpenFast.
    EXPECT_EQ(-2, NVDXGetDeviceInfo(h, MAC_ABSENT, &info));
    EXPECT_EQ(-2, NVDXGetLastError(h));
    EXPECT_EQ("Operation timed out", LastMessage(h));
    NVDXClose(h);
}

// Milliseconds of the day of a journal time ("2025-01-01T12:00:00.123Z").
long DayMs(const json& line) {
    int hours = 0;
    int minutes = 0;
    double seconds = 0;
    // The date fields are read but not stored, so the result counts from midnight.
    std::sscanf(line.value("time", "").c_str(), "%*d-%*d-%*dT%d:%d:%lfZ", &hours, &minutes,
                &seconds);
    // Rounded, not cut, because the seconds are a binary fraction. For 12:00:00.123: (12 * 60 + 0)
    // * 60 + 0.123 = 43200.123 s, which gives 43200123.
    return std::lround(((hours * 60.0 + minutes) * 60.0 + seconds) * 1000);
}

// With the real waits: three copies of the request, 1.5 s apart, and the
// time-out 5 s after the first.
TEST_F(NvdxLab, LookupKeepsItsRealFiveSecondTimeout) {
    const int sim = Sim(TwoDevices());
    // Opened directly, not through OpenFast, so that the library's own waits are in force.
    NVDX_HANDLE h = NVDXOpen(NVDX_MAGIC_ZUVO);
    NVDX_DEVICE_INFO info{};
    const auto start = Clock::now();
    EXPECT_EQ(-2, NVDXGetDeviceInfo(h, MAC_ABSENT, &info));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 5s);
    EXPECT_LT(took, 6500ms);
    const auto copies = Requests(lab, sim, 1);
    // Copies go out at about 0, 1.5 and 3 s. A fourth at 4.5 s would still fit before the
    // time-out, so exactly three shows that the number of copies is limited as well as the time.
    ASSERT_EQ(3u, copies.size());
    for (size_t i = 1; i < copies.size(); ++i) {
        EXPECT_EQ(MacText(MAC_ABSENT), copies[i].value("target", ""));
        EXPECT_NEAR(1500, DayMs(copies[i]) - DayMs(copies[i - 1]), 250) << i;
    }
    NVDXClose(h);
}

TEST_F(NvdxLab, CommandOnAOneAddressHostNeedsNoLookup) {
    const int sim = Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    EXPECT_EQ(0, NVDXRebootDevice(h, MAC_A, "secret"));
    EXPECT_EQ(0, NVDXGetLastError(h));
    const auto reboots = Requests(lab, sim, 5);
    ASSERT_EQ(1u, reboots.size());
    EXPECT_EQ(15 + 6, reboots[0].value("length", 0));  // 15 bytes and the password "secret"
    EXPECT_EQ("accepted", reboots[0].value("password", ""));
    EXPECT_EQ(MacText(MAC_A), reboots[0].value("target", ""));
    // Journal type 1 is a lookup and type 5 a reboot. With a single host address there is no
    // interface to choose, so the command goes out straight away.
    EXPECT_TRUE(Requests(lab, sim, 1).empty());
    NVDXClose(h);
}

TEST_F(NvdxLab, CommandOnATwoAddressHostLooksUpFirstAndSendsOnOneInterface) {
    SecondHostInterface();
    const int sim = Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    EXPECT_EQ(0, NVDXSetNetwork(h, MAC_A, Addr("10.1.0.20"), Addr("255.255.255.0"),
                                Addr("10.1.0.1"), "secret"));
    const auto lookups = Requests(lab, sim, 1);
    // A set, because a lookup may be sent more than once from the same address; what matters is
    // that both interfaces asked.
    std::set<std::string> lookupSources;
    for (const json& line : lookups) {
        EXPECT_EQ(MacText(MAC_A), line.value("target", ""));
        lookupSources.insert(line.value("from", ""));
    }
    EXPECT_EQ((std::set<std::string>{"10.1.0.1", "10.1.0.2"}), lookupSources);
    const auto commands = Requests(lab, sim, 3);
    // The lookup goes out on both interfaces, but the command on just one of them, or the device
    // would carry it out twice.
    ASSERT_EQ(1u, commands.size());
    EXPECT_TRUE(lookupSources.count(commands[0].value("from", "")));
    NVDXClose(h);
}

TEST_F(NvdxLab, WrongPasswordGivesTheDeviceResultAndErrorCodeOne) {
    const int sim = Sim(TwoDevices());
    NVDX_HANDLE h = OpenFast();
    const int result = NVDXSetDHCP(h, MAC_A, 1, "wrong");
    // Results above 0 come from the device itself, while negative ones come from the library. The
    // handle's error code is then 1, whatever the device's own number.
    EXPECT_GT(result, 0);
    EXPECT_EQ(1, NVDXGetLastError(h));
    EXPECT_FALSE(LastMessage(h).empty());
    const auto commands = Requests(lab, sim, 7);
    // A refusal is an answer too, so it ends the resending: one request in the journal, not
    // several.
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ("rejected", commands[0].value("password", ""));
    // The journal never holds the password itself.
    EXPECT_EQ(std::string::npos, commands[0].dump().find("wrong"));
    NVDXClose(h);
}

TEST_F(NvdxLab, RebootOfADeviceThatRestartsAtOnceTimesOut) {
    Sim({{"devices",
          {Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20", {{"rebootReply", false}})}}});
    NVDX_HANDLE h = OpenFast(1500);
    // The device restarts without replying, and the library cannot tell that from a lost command,
    // so it reports the time-out. OpenFast(1500) only shortens the wait.
    EXPECT_EQ(-2, NVDXRebootDevice(h, MAC_A, "secret"));
    EXPECT_EQ(-2, NVDXGetLastError(h));
    EXPECT_EQ("Operation timed out", LastMessage(h));
    NVDXClose(h);
}

// Lost datagrams, played by the simulator: the request goes again, byte for
// byte from the same socket, until a copy is answered.
TEST_F(NvdxLab, ALostRequestIsSentAgainAndItsCopyAnswered) {
    const int sim = Sim({{"devices",
                          {Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20",
                                  {{"misbehave", {{"dropRequests", 1}}}})}}});
    NVDX_HANDLE h = OpenFast();
    NVDX_DEVICE_INFO info{};
    auto start = Clock::now();
    ASSERT_EQ(0, NVDXGetDeviceInfo(h, MAC_A, &info));
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(0, std::memcmp(info.mac, MAC_A, 6));
    start = Clock::now();
    EXPECT_EQ(0, NVDXSetNetwork(h, MAC_A, Addr("10.1.0.40"), Addr("255.255.255.0"),
                                Addr("10.1.0.1"), "secret"));
    EXPECT_GE(Clock::now() - start, 400ms);
    // Well under the 3 s command time-out, so it was the answer to the second copy that ended the
    // call.
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(0, NVDXGetLastError(h));
    for (int type : {1, 3}) {
        SCOPED_TRACE(type);
        const auto copies = Requests(lab, sim, type);
        // The simulator drops the first request of each type separately, hence two copies of both
        // the lookup (1) and the set network command (3). The count for type 1 also shows that the
        // command made no lookup of its own.
        ASSERT_EQ(2u, copies.size());
        EXPECT_EQ("dropped", copies[0]["skipped"].value(MacText(MAC_A), ""));
        EXPECT_EQ(1, copies[1].value("replies", 0));
        // The same source port means the same socket, so a late answer to the first copy would
        // still be received.
        for (const char* key : {"length", "fromPort", "target", "from"}) {
            EXPECT_EQ(copies[0][key], copies[1][key]) << key;
        }
    }
    NVDXClose(h);
}

// The device acts on every copy, but no reply comes back: the time-out as
// ever, after the copies the policy allows and no more.
TEST_F(NvdxLab, ACommandWhoseRepliesAreLostEndsByTimeOutAfterItsCopies) {
    const int sim = Sim({{"devices",
                          {Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20",
                                  {{"misbehave", {{"dropReplies", 100}, {"dropTypes", {7}}}}})}}});
    NVDX_HANDLE h = OpenFast(2500);
    // Only the field to change is set. The test relies on zero fields leaving the handle's values
    // alone: the 2500 ms given to OpenFast must still apply below.
    NVDX_TIMING timing{};
    timing.commandResendMs = 200;  // room for 12 copies; 5 are allowed
    ASSERT_EQ(0, NVDXSetTiming(h, &timing));
    const auto start = Clock::now();
    EXPECT_EQ(-2, NVDXSetDHCP(h, MAC_A, 1, "secret"));
    // At 200 ms apart the fifth and last copy leaves at about 800 ms. The call must still wait out
    // the full 2500 ms, as an answer may come late.
    EXPECT_GE(Clock::now() - start, 2500ms);
    EXPECT_EQ(-2, NVDXGetLastError(h));
    EXPECT_EQ("Operation timed out", LastMessage(h));
    const auto copies = Requests(lab, sim, 7);
    ASSERT_EQ(5u, copies.size());
    for (const json& copy : copies) {
        EXPECT_EQ("accepted", copy.value("password", ""));
        EXPECT_EQ(1, copy.value("droppedReplies", 0));
    }
    NVDXClose(h);
}

TEST_F(NvdxLab, UnconfiguredDeviceTakesNewSettingsAtOnceAndMovesThere) {
    const int sim = Sim({{"devices", {Device("02:00:00:11:22:33", "Termora KX 8", "0.0.0.0",
                                             {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}})}}});
    NVDX_HANDLE h = OpenFast();
    ASSERT_EQ(0, NVDXSetNetwork(h, MAC_A, Addr("10.1.0.50"), Addr("255.255.255.0"),
                                Addr("10.1.0.1"), "secret"));
    NVDX_DEVICE_INFO info{};
    // No reboot in between: a device without an address takes the new one at once, unlike the DHCP
    // change in the next test. The address is checked in the device's answer and on the
    // simulator's real network interface.
    ASSERT_EQ(0, NVDXGetDeviceInfo(h, MAC_A, &info));
    EXPECT_EQ("10.1.0.50", Text(info.ipAddress));
    EXPECT_NE(std::string::npos, lab.RunInSim(sim, {"ip", "-4", "addr"}).find("10.1.0.50/24"));
    NVDXClose(h);
}

TEST_F(NvdxLab, DhcpTakesEffectAtTheRebootWithAnAddressFromThePool) {
    Sim({{"pool", {{"first", "10.1.0.100"}, {"last", "10.1.0.110"}, {"mask", "255.255.255.0"},
                   {"gateway", "10.1.0.1"}}},
         {"devices", {Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20")}}});
    NVDX_HANDLE h = OpenFast();
    ASSERT_EQ(0, NVDXSetDHCP(h, MAC_A, 1, "secret"));
    NVDX_DEVICE_INFO info{};
    ASSERT_EQ(0, NVDXGetDeviceInfo(h, MAC_A, &info));
    EXPECT_EQ("10.1.0.20", Text(info.ipAddress));  // pending until the reboot
    ASSERT_EQ(0, NVDXRebootDevice(h, MAC_A, "secret"));
    EXPECT_TRUE(WaitFor(
        [&] {
            return NVDXGetDeviceInfo(h, MAC_A, &info) == 0 && info.dhcpEnabled &&
                   Text(info.ipAddress).rfind("10.1.0.1", 0) == 0 &&
                   ntohl(info.ipAddress) >= ntohl(Addr("10.1.0.100"));
        },
        15s));
    NVDXClose(h);
}

TEST_F(NvdxLab, CountryListIsReadAndCutToTheCapacity) {
    json wireless = {{"ssid", "lab"}, {"authentication", 1}, {"encryption", 1}, {"country", 840}};
    std::vector<int> countries;
    for (int i = 1; i <= 120; ++i) {
        countries.push_back(i);
    }
    Sim({{"devices", {Device("02:00:00:11:22:33", "Zuvo Linkra Wi-NQ", "10.1.0.20",
                             {{"wireless", wireless}, {"countries", countries}})}}});
    NVDX_HANDLE h = OpenFast();
    std::vector<uint16_t> codes(100);
    // The device offers 120 codes but the buffer holds 100. The call returns the number stored,
    // not the number offered, and keeps the first ones in order: codes[99] is 100.
    ASSERT_EQ(100, NVDXGetCountryList(h, MAC_A, codes.data(), 100));
    EXPECT_EQ(1, codes[0]);
    EXPECT_EQ(100, codes[99]);
    NVDX_DEVICE_INFO info{};
    ASSERT_EQ(0, NVDXGetDeviceInfo(h, MAC_A, &info));
    EXPECT_TRUE(info.flags & NVDX_HAS_WIRELESS);
    EXPECT_EQ(3u, info.wireless.ssidLength);
    EXPECT_EQ(840, info.wireless.country);
    NVDXClose(h);
}

// A program that is not the wizard loads libnvdx.so and searches through it.
TEST_F(NvdxLab, TheSharedLibraryWorksWhenLoadedByAnotherProgram) {
    Sim(TwoDevices());
    // RTLD_NOW resolves the library's symbols at load time, so a missing one fails here and not in
    // a later call. RTLD_LOCAL keeps its symbols apart from the copy of the NVDX functions this
    // test program uses itself.
    void* lib = dlopen(NVDX_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << dlerror();
    // Taking the types from the header's declarations keeps these pointers in step with it when a
    // signature changes.
    auto open = reinterpret_cast<decltype(&NVDXOpen)>(dlsym(lib, "NVDXOpen"));
    auto sync = reinterpret_cast<decltype(&NVDXStartSyncSearchEx)>(dlsym(lib, "NVDXStartSyncSearchEx"));
    auto results = reinterpret_cast<decltype(&NVDXGetSearchResults)>(dlsym(lib, "NVDXGetSearchResults"));
    auto message = reinterpret_cast<decltype(&NVDXStartAsyncSearchMessage)>(
        dlsym(lib, "NVDXStartAsyncSearchMessage"));
    auto closeHandle = reinterpret_cast<decltype(&NVDXClose)>(dlsym(lib, "NVDXClose"));
    ASSERT_TRUE(open && sync && results && message && closeHandle);
    // These two are left out of the library's exported functions. The search below therefore runs
    // without OpenFast's timing and relies on the times passed to it.
    EXPECT_EQ(nullptr, dlsym(lib, "NVDXGetCountryList"));
    EXPECT_EQ(nullptr, dlsym(lib, "NVDXSetTiming"));

    NVDX_HANDLE h = open(NVDX_MAGIC_ZUVO);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(2, sync(h, 700, 10000));
    NVDX_DEVICE_INFO records[4];
    EXPECT_EQ(2, results(h, records, 4));
    // This program's message targets are not the library's: no window is valid.
    zv::CQueueMessageTarget window;
    EXPECT_EQ(-1, message(h, &window, zv::RegisterMessage("NvdxNewDiscovery"), 0));
    EXPECT_EQ(0, closeHandle(h));
    // Not unloaded: the library keeps its registries for the life of the
    // process, as programs that load it expect.
}

}  // namespace

int main(int argc, char** argv) { return zvlab::RunLabTests(argc, argv); }
