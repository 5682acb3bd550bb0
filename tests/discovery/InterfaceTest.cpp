// The NVDX functions' argument checks and error state. Every call here is
// one that must be refused before anything is sent; as a guard the handles
// aim their requests at a loopback socket that must stay empty.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "discovery/nvdx.h"
#include "discovery/nvdx_internal.h"
#include "platform/MessageTarget.h"

namespace {

const unsigned char MAC[6] = {0x02, 0x00, 0x00, 0x12, 0x34, 0x56};
const unsigned char BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Long enough to be refused by the four commands that take a password.
const std::string LONG_PASSWORD(256, 'p');

// A non-null callback, so a search refused with it can only have been refused for its handle.
void NVDX_CALL IgnoreResults(NVDX_HANDLE, uintptr_t) {}

std::string LastMessage(NVDX_HANDLE handle) {
    char text[256] = {};
    EXPECT_EQ(NVDXGetLastErrorMessage(handle, text, sizeof text), 0);
    return text;
}

// Size, flag and length agree with each other, so that a refusal points to the other arguments.
// The SSID is copied without its terminator; ssidLength marks its end.
NVDX_WIRELESS_INFO SomeWireless() {
    NVDX_WIRELESS_INFO info{};
    info.size = NVDX_WIRELESS_INFO_SIZE;
    info.flags = NVDX_WL_SSID;
    info.ssidLength = 3;
    std::memcpy(info.ssid, "net", 3);
    return info;
}

// Output buffers of the calls under test, filled with a pattern that a
// refused call must leave as it is.
struct COutputs {
    NVDX_DEVICE_INFO records[2];
    uint16_t countries[4];
    unsigned int countryCount;
    char text[16];
    NVDX_TIMING timing;

    // Writes over the whole object, padding included, which works only while the members stay
    // plain C data; a std::string in here would be destroyed by it. The non-zero pattern also
    // exposes a call that clears its output before refusing.
    void Fill() { std::memset(this, 0xAB, sizeof *this); }
    bool Untouched() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(this);
        for (size_t i = 0; i < sizeof *this; ++i) {
            if (bytes[i] != 0xAB) {
                return false;
            }
        }
        return true;
    }
};

struct CCall {
    const char* name;
    // Takes the handle as an argument so that one table can be run against several handles.
    // Lambdas that capture the local output buffers hold references, so a table must not outlive
    // them.
    std::function<int(NVDX_HANDLE)> call;
};

TEST(NvdxOpen, FreshHandle) {
    EXPECT_EQ(NVDXOpen(0), nullptr);

    NVDX_HANDLE handle = NVDXOpen(NVDX_MAGIC_ZUVO);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(NVDXGetLastError(handle), 0);
    EXPECT_EQ(LastMessage(handle), "Operation succeeded");
    EXPECT_EQ(NVDXGetSearchResultCount(handle), 0);
    COutputs out;
    // With no results the call succeeds with 0 and must leave the caller's array alone, even
    // though room for two is offered.
    out.Fill();
    EXPECT_EQ(NVDXGetSearchResults(handle, out.records, 2), 0);
    EXPECT_TRUE(out.Untouched());
    NVDXStopSearch(handle);  // not searching: nothing to do

    NVDX_TIMING timing{};
    ASSERT_EQ(NVDXGetTiming(handle, &timing), 0);
    EXPECT_EQ(timing.pollIntervalMs, 200u);
    EXPECT_EQ(timing.workerPollIntervalMs, 200u);
    EXPECT_EQ(timing.commandTimeoutMs, 30000u);
    EXPECT_EQ(timing.lookupTimeoutMs, 5000u);
    // The group is held in network byte order, as inet_addr returns it, while the port is in host
    // order.
    EXPECT_EQ(timing.group, inet_addr("224.0.5.128"));
    EXPECT_EQ(timing.port, 2362);
    EXPECT_EQ(timing.ttl, 64);
    // Retransmission: a lookup's request up to 3 times 1.5 s apart, a
    // command's up to 5 times 3 s apart.
    EXPECT_EQ(timing.lookupResendMs, 1500u);
    EXPECT_EQ(timing.lookupCopies, 3u);
    EXPECT_EQ(timing.commandResendMs, 3000u);
    EXPECT_EQ(timing.commandCopies, 5u);
    NVDXClose(handle);

    NVDX_HANDLE other = NVDXOpen(1);
    EXPECT_NE(other, nullptr) << "any magic but 0 opens";
    NVDXClose(other);
}

TEST(NvdxOpen, CloseIsHarmlessTwiceAndLeavesOtherHandlesOpen) {
    NVDX_HANDLE one = NVDXOpen(NVDX_MAGIC_ZUVO);
    NVDX_HANDLE two = NVDXOpen(NVDX_MAGIC_ZUVO);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(NVDXClose(one), 0);
    // A second close, and one on null, still answer 0, while asking the closed handle for its last
    // error gives -1. Closing one must not disturb two.
    EXPECT_EQ(NVDXClose(one), 0);
    EXPECT_EQ(NVDXClose(nullptr), 0);
    EXPECT_EQ(NVDXGetLastError(one), -1);
    EXPECT_EQ(NVDXGetLastError(two), 0);
    EXPECT_EQ(NVDXGetSearchResultCount(two), 0);
    NVDXClose(two);
}

class NvdxInterface : public ::testing::Test {
protected:
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back into
    // address. The port has to be known before OpenGuarded runs, since the handle is pointed at
    // it.
    void SetUp() override {
        // Non-blocking, because the drain loop in ExpectNothingSent ends on a failed recv; on a
        // blocking socket it would hang once the queue is empty.
        m_sink = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(m_sink, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(m_sink, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(getsockname(m_sink, reinterpret_cast<sockaddr*>(&address), &size), 0);
        m_sinkPort = ntohs(address.sin_port);
        m_handle = OpenGuarded();
        ASSERT_NE(m_handle, nullptr);
    }

    // googletest runs this even after a failed ASSERT in SetUp. The defaults of the members allow
    // for that: NVDXClose takes null and poll skips a negative descriptor. The handle is closed
    // before the sink is checked, so whatever was sent up to then is still caught.
    void TearDown() override {
        NVDXClose(m_handle);
        ExpectNothingSent("after the test");
        close(m_sink);
    }

    // A handle whose requests, should any slip through, reach only our sink.
    NVDX_HANDLE OpenGuarded() {
        NVDX_HANDLE handle = NVDXOpen(NVDX_MAGIC_ZUVO);
        NVDX_TIMING timing{};
        timing.pollIntervalMs = 20;
        timing.workerPollIntervalMs = 20;
        // A command that gets through by mistake gives up after 300 ms and not after the default
        // 30 seconds.
        timing.commandTimeoutMs = 300;
        timing.lookupTimeoutMs = 300;
        timing.group = htonl(INADDR_LOOPBACK);
        timing.port = m_sinkPort;
        EXPECT_EQ(NVDXSetTiming(handle, &timing), 0);
        return handle;
    }

    void ExpectNothingSent(const char* when) {
        pollfd ready{m_sink, POLLIN, 0};
        // A wrongly started search sends from its worker, shortly after the call.
        EXPECT_EQ(poll(&ready, 1, 50), 0) << "a datagram was sent " << when;
        // Emptied so that a stray datagram is blamed on one call and not on the ones after it.
        unsigned char drain[1500];
        while (recv(m_sink, drain, sizeof drain, 0) > 0) {
        }
    }

    // A refused call reports through its return value alone: the handle's last error stays 0 and
    // its message stays that of success.
    void ExpectCleanErrorState(NVDX_HANDLE handle) {
        EXPECT_EQ(NVDXGetLastError(handle), 0);
        EXPECT_EQ(LastMessage(handle), "Operation succeeded");
    }

    int m_sink = -1;
    uint16_t m_sinkPort = 0;
    NVDX_HANDLE m_handle = nullptr;
};

TEST_F(NvdxInterface, LastErrorMessageIsCutToTheBufferAndAlwaysTerminated) {
    // "Operation succeeded" has 19 characters and needs 20 bytes with its terminator. Size 19
    // therefore loses the last d, and size 10 leaves room for just the nine letters of
    // "Operation".
    const struct {
        unsigned int size;
        const char* expected;
    } cases[] = {
        {1, ""},
        {2, "O"},
        {10, "Operation"},
        {19, "Operation succeede"},
        {20, "Operation succeeded"},
        {256, "Operation succeeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Eight bytes beyond the size passed, preset to 0x7F, catch a write past the end without
        // touching foreign memory.
        std::vector<char> buffer(c.size + 8, '\x7F');
        ASSERT_EQ(NVDXGetLastErrorMessage(m_handle, buffer.data(), c.size), 0);
        EXPECT_STREQ(buffer.data(), c.expected);
        for (size_t i = c.size; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], '\x7F') << "written past the size at " << i;
        }
    }
}

TEST_F(NvdxInterface, TimingRoundTripAndZeroFieldsKeepTheirValue) {
    // The fields get differing non-zero values, so swapped ones show up. A field left at 0 would
    // come back with its default and fail the memcmp below, which compares the whole record.
    NVDX_TIMING set{};
    set.pollIntervalMs = 11;
    set.workerPollIntervalMs = 12;
    set.commandTimeoutMs = 1300;
    set.lookupTimeoutMs = 1400;
    set.group = inet_addr("127.0.0.1");
    set.port = m_sinkPort;
    set.ttl = 3;
    set.lookupResendMs = 101;
    set.lookupCopies = 1;
    set.commandResendMs = 102;
    set.commandCopies = 7;
    ASSERT_EQ(NVDXSetTiming(m_handle, &set), 0);
    NVDX_TIMING got{};
    ASSERT_EQ(NVDXGetTiming(m_handle, &got), 0);
    EXPECT_EQ(std::memcmp(&got, &set, sizeof got), 0);

    // Only the command timeout is given: it goes from 1300 to 2500, and the zeros elsewhere must
    // not reset anything, so the lookup timeout is still 1400.
    NVDX_TIMING one{};
    one.commandTimeoutMs = 2500;
    ASSERT_EQ(NVDXSetTiming(m_handle, &one), 0);
    ASSERT_EQ(NVDXGetTiming(m_handle, &got), 0);
    set.commandTimeoutMs = 2500;
    EXPECT_EQ(std::memcmp(&got, &set, sizeof got), 0);
    ExpectCleanErrorState(m_handle);
}

TEST_F(NvdxInterface, BadArgumentsAreRefusedWithoutSideEffects) {
    const NVDX_WIRELESS_INFO wireless = SomeWireless();
    const char* longPassword = LONG_PASSWORD.c_str();
    const zv::MessageId message = zv::RegisterMessage("NvdxNewDiscovery");
    zv::CQueueMessageTarget window;
    // Neither this pointer nor the address of notAWindow is null: one names a target whose scope
    // has ended, the other an int. A null check cannot refuse them, and the library must do so
    // without calling into them.
    void* goneWindow = nullptr;
    {
        zv::CQueueMessageTarget gone;
        goneWindow = &gone;
    }
    int notAWindow = 0;
    COutputs out;

    // Where a row names one bad argument the others are usable, as in "reboot, null password" with
    // its good MAC, so the -1 points to that argument. The sync search rows show times refused
    // when either is 0 and when both are infinite.
    const CCall calls[] = {
        {"message, null buffer",
         [&](NVDX_HANDLE h) { return NVDXGetLastErrorMessage(h, nullptr, 16); }},
        {"message, size 0", [&](NVDX_HANDLE h) { return NVDXGetLastErrorMessage(h, out.text, 0); }},
        {"sync search (0, 60000)",
         [](NVDX_HANDLE h) { return NVDXStartSyncSearchEx(h, 0, 60000); }},
        {"sync search (5000, 0)", [](NVDX_HANDLE h) { return NVDXStartSyncSearchEx(h, 5000, 0); }},
        {"sync search (0, 0)", [](NVDX_HANDLE h) { return NVDXStartSyncSearchEx(h, 0, 0); }},
        {"sync search (inf, inf)",
         [](NVDX_HANDLE h) { return NVDXStartSyncSearchEx(h, NVDX_INFINITE, NVDX_INFINITE); }},
        {"callback search, null callback",
         [](NVDX_HANDLE h) { return NVDXStartAsyncSearchCallback(h, nullptr, 7); }},
        {"message search, null window",
         [&](NVDX_HANDLE h) { return NVDXStartAsyncSearchMessage(h, nullptr, message, 0); }},
        {"message search, made-up window",
         [&](NVDX_HANDLE h) { return NVDXStartAsyncSearchMessage(h, &notAWindow, message, 0); }},
        {"message search, destroyed window",
         [&](NVDX_HANDLE h) { return NVDXStartAsyncSearchMessage(h, goneWindow, message, 0); }},
        {"message search, message id 0",
         [&](NVDX_HANDLE h) { return NVDXStartAsyncSearchMessage(h, &window, 0, 0); }},
        {"event search, -1", [](NVDX_HANDLE h) { return NVDXStartAsyncSearchEvent(h, -1); }},
        {"event search, -100", [](NVDX_HANDLE h) { return NVDXStartAsyncSearchEvent(h, -100); }},
        {"results, null array", [](NVDX_HANDLE h) { return NVDXGetSearchResults(h, nullptr, 1); }},
        {"results, count 0",
         [&](NVDX_HANDLE h) { return NVDXGetSearchResults(h, out.records, 0); }},
        {"device info, null mac",
         [&](NVDX_HANDLE h) { return NVDXGetDeviceInfo(h, nullptr, out.records); }},
        {"device info, null record",
         [](NVDX_HANDLE h) { return NVDXGetDeviceInfo(h, MAC, nullptr); }},
        {"device info, broadcast",
         [&](NVDX_HANDLE h) { return NVDXGetDeviceInfo(h, BROADCAST, out.records); }},
        {"reboot, null mac", [](NVDX_HANDLE h) { return NVDXRebootDevice(h, nullptr, "pw"); }},
        {"reboot, null password", [](NVDX_HANDLE h) { return NVDXRebootDevice(h, MAC, nullptr); }},
        {"reboot, broadcast", [](NVDX_HANDLE h) { return NVDXRebootDevice(h, BROADCAST, "pw"); }},
        {"reboot, 256-byte password",
         [&](NVDX_HANDLE h) { return NVDXRebootDevice(h, MAC, longPassword); }},
        {"network, null mac",
         [](NVDX_HANDLE h) { return NVDXSetNetwork(h, nullptr, 1, 2, 3, "pw"); }},
        {"network, null password",
         [](NVDX_HANDLE h) { return NVDXSetNetwork(h, MAC, 1, 2, 3, nullptr); }},
        {"network, broadcast",
         [](NVDX_HANDLE h) { return NVDXSetNetwork(h, BROADCAST, 1, 2, 3, "pw"); }},
        {"network, 256-byte password",
         [&](NVDX_HANDLE h) { return NVDXSetNetwork(h, MAC, 1, 2, 3, longPassword); }},
        {"dhcp, null mac", [](NVDX_HANDLE h) { return NVDXSetDHCP(h, nullptr, 1, "pw"); }},
        {"dhcp, null password", [](NVDX_HANDLE h) { return NVDXSetDHCP(h, MAC, 1, nullptr); }},
        {"dhcp, broadcast", [](NVDX_HANDLE h) { return NVDXSetDHCP(h, BROADCAST, 0, "pw"); }},
        {"dhcp, 256-byte password",
         [&](NVDX_HANDLE h) { return NVDXSetDHCP(h, MAC, 1, longPassword); }},
        {"countries, null mac",
         [&](NVDX_HANDLE h) { return NVDXGetCountryList(h, nullptr, out.countries, 4); }},
        {"countries, null buffer",
         [](NVDX_HANDLE h) { return NVDXGetCountryList(h, MAC, nullptr, 4); }},
        {"countries, capacity 0",
         [&](NVDX_HANDLE h) { return NVDXGetCountryList(h, MAC, out.countries, 0); }},
        {"countries, broadcast",
         [&](NVDX_HANDLE h) { return NVDXGetCountryList(h, BROADCAST, out.countries, 4); }},
        {"countries ex, null mac",
         [&](NVDX_HANDLE h) {
             return NVDXGetCountryListEx(h, nullptr, out.countries, 4, &out.countryCount);
         }},
        {"countries ex, null buffer",
         [&](NVDX_HANDLE h) { return NVDXGetCountryListEx(h, MAC, nullptr, 4, &out.countryCount); }},
        {"countries ex, capacity 0",
         [&](NVDX_HANDLE h) {
             return NVDXGetCountryListEx(h, MAC, out.countries, 0, &out.countryCount);
         }},
        {"countries ex, null count",
         [&](NVDX_HANDLE h) { return NVDXGetCountryListEx(h, MAC, out.countries, 4, nullptr); }},
        {"countries ex, broadcast",
         [&](NVDX_HANDLE h) {
             // Past the argument checks: the count is written, 0.
             unsigned int count = 7;
             // A local count is used because this refusal does write: 7 must turn to 0, and
             // writing to out.countryCount would fail the Untouched check. The -100 tells a wrong
             // count apart from the expected -1.
             const int result = NVDXGetCountryListEx(h, BROADCAST, out.countries, 4, &count);
             return count == 0 ? result : -100;
         }},
        {"wireless, null mac",
         [&](NVDX_HANDLE h) { return NVDXSetWireless(h, nullptr, &wireless, "pw"); }},
        {"wireless, null info",
         [](NVDX_HANDLE h) { return NVDXSetWireless(h, MAC, nullptr, "pw"); }},
        {"wireless, null password",
         [&](NVDX_HANDLE h) { return NVDXSetWireless(h, MAC, &wireless, nullptr); }},
        {"wireless, broadcast",
         [&](NVDX_HANDLE h) { return NVDXSetWireless(h, BROADCAST, &wireless, "pw"); }},
        {"wireless, 256-byte password",
         [&](NVDX_HANDLE h) { return NVDXSetWireless(h, MAC, &wireless, longPassword); }},
        {"set timing, null", [](NVDX_HANDLE h) { return NVDXSetTiming(h, nullptr); }},
        {"get timing, null", [](NVDX_HANDLE h) { return NVDXGetTiming(h, nullptr); }},
    };
    // The pattern is laid afresh for each row so that a write is blamed on the right call. The
    // sink is checked before NVDXStopSearch, which gives a search started by mistake time to send
    // its request and be noticed.
    for (const CCall& c : calls) {
        SCOPED_TRACE(c.name);
        out.Fill();
        EXPECT_EQ(c.call(m_handle), -1);
        EXPECT_TRUE(out.Untouched());
        ExpectNothingSent("by a refused call");
        NVDXStopSearch(m_handle);  // in case a refusal failed and started one
        ExpectCleanErrorState(m_handle);
        EXPECT_EQ(NVDXGetSearchResultCount(m_handle), 0);
    }
}

TEST_F(NvdxInterface, HandlesThatAreNotOpenAreRefusedEverywhere) {
    const NVDX_WIRELESS_INFO wireless = SomeWireless();
    const zv::MessageId message = zv::RegisterMessage("NvdxNewDiscovery");
    zv::CQueueMessageTarget window;
    const int event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(event, 0);
    COutputs out;

    // The arguments here are usable ones, so the handle alone accounts for each -1. Getters are
    // covered too: even the last error cannot be asked of a handle that is not open.
    const CCall calls[] = {
        {"last error", [](NVDX_HANDLE h) { return NVDXGetLastError(h); }},
        {"message", [&](NVDX_HANDLE h) { return NVDXGetLastErrorMessage(h, out.text, 16); }},
        {"sync search", [](NVDX_HANDLE h) { return NVDXStartSyncSearch(h); }},
        {"sync search ex", [](NVDX_HANDLE h) { return NVDXStartSyncSearchEx(h, 100, 200); }},
        {"callback search",
         [](NVDX_HANDLE h) { return NVDXStartAsyncSearchCallback(h, IgnoreResults, 7); }},
        {"message search",
         [&](NVDX_HANDLE h) { return NVDXStartAsyncSearchMessage(h, &window, message, 7); }},
        {"event search", [&](NVDX_HANDLE h) { return NVDXStartAsyncSearchEvent(h, event); }},
        {"result count", [](NVDX_HANDLE h) { return NVDXGetSearchResultCount(h); }},
        {"results", [&](NVDX_HANDLE h) { return NVDXGetSearchResults(h, out.records, 2); }},
        {"device info", [&](NVDX_HANDLE h) { return NVDXGetDeviceInfo(h, MAC, out.records); }},
        {"reboot", [](NVDX_HANDLE h) { return NVDXRebootDevice(h, MAC, "pw"); }},
        {"network", [](NVDX_HANDLE h) { return NVDXSetNetwork(h, MAC, 1, 2, 3, "pw"); }},
        {"dhcp", [](NVDX_HANDLE h) { return NVDXSetDHCP(h, MAC, 1, "pw"); }},
        {"countries", [&](NVDX_HANDLE h) { return NVDXGetCountryList(h, MAC, out.countries, 4); }},
        {"countries ex",
         [&](NVDX_HANDLE h) {
             return NVDXGetCountryListEx(h, MAC, out.countries, 4, &out.countryCount);
         }},
        {"wireless", [&](NVDX_HANDLE h) { return NVDXSetWireless(h, MAC, &wireless, "pw"); }},
        {"get timing", [&](NVDX_HANDLE h) { return NVDXGetTiming(h, &out.timing); }},
        {"set timing",
         [](NVDX_HANDLE h) {
             NVDX_TIMING timing{};
             timing.ttl = 1;
             return NVDXSetTiming(h, &timing);
         }},
    };

    // Opened with the guarded timing, so a request sent through it after closing would still land
    // in the sink.
    NVDX_HANDLE closed = OpenGuarded();
    ASSERT_NE(closed, nullptr);
    NVDXClose(closed);
    // Real, writable storage behind the made-up handle: a careless read within it does not crash
    // the test, and a write is found by the check at the end that all four words are still 0.
    uint64_t madeUp[4] = {};
    const std::pair<const char*, NVDX_HANDLE> handles[] = {
        {"null", nullptr},
        {"closed", closed},
        {"made up", reinterpret_cast<NVDX_HANDLE>(madeUp)},
    };
    for (const auto& [kind, handle] : handles) {
        SCOPED_TRACE(kind);
        for (const CCall& c : calls) {
            SCOPED_TRACE(c.name);
            out.Fill();
            EXPECT_EQ(c.call(handle), -1);
            EXPECT_TRUE(out.Untouched());
        }
        NVDXStopSearch(handle);
        // Closing answers 0 for null, closed and made-up handles alike, unlike the -1 of the calls
        // above.
        EXPECT_EQ(NVDXClose(handle), 0);
        ExpectNothingSent("for a handle that is not open");
    }
    uint64_t signalled = 0;
    // Reading an eventfd yields eight bytes once it is signalled. While its counter is 0 the
    // non-blocking read fails at once, and that failure is what is wanted here.
    EXPECT_EQ(read(event, &signalled, sizeof signalled), -1) << "the event was set";
    close(event);
    EXPECT_EQ(madeUp[0] | madeUp[1] | madeUp[2] | madeUp[3], 0u);
    // Refusals for other handles must leave no trace in the error state of the one that is open.
    ExpectCleanErrorState(m_handle);
}

}  // namespace
