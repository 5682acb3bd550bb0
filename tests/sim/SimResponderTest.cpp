// The responder over real sockets, on the loopback interface of a private
// network namespace that the test makes for itself in a forked child.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimResponder.h"
#include "tests/sim/PrivateNetwork.h"

using namespace zvsim;
using namespace zvsimtest;

namespace {

// MAC of a reply whose field list starts with field 1, as every reply here does.
std::string ReplyMac(const Bytes& b) {
    // Eight header bytes, two for the field's id and length and six of MAC make 16, so the size
    // test has to come first for the reads below to stay in range.
    if (b.size() < 16 || b[8] != SIM_FIELD_MAC || b[9] != 6)
        return "?";
    CSimMac mac{};
    std::copy(b.begin() + 10, b.begin() + 16, mac.begin());
    return FormatMac(mac);
}

}  // namespace

// The child sends six datagrams to three devices and returns a failure text, empty when all went
// well. The parent then reads the journal from disk, since memory written in a forked child does
// not reach it; that is why the path is made before the fork.
TEST(SimResponder, AnswersOverTheGroupAndJournalsEveryDatagram) {
    char journalPath[] = "/tmp/zvsim-journal-XXXXXX";
    const int jfd = mkstemp(journalPath);
    ASSERT_GE(jfd, 0);
    close(jfd);

    const std::string result = InPrivateNetwork([&]() -> std::string {
        if (!LoopbackUp())
            return "cannot bring lo up";
        CSimConfig config;
        std::string error;
        // One prompt device, one 300 ms late, one that never answers. The 60 seconds of reboot
        // outlast the test, so the first device stays away once its reboot is accepted.
        if (!ParseConfigText(R"({"devices": [
              {"mac": "02:00:00:00:00:01", "password": "secret", "rebootSeconds": 60},
              {"mac": "02:00:00:00:00:02", "misbehave": {"replyDelayMs": 300}},
              {"mac": "02:00:00:00:00:03", "misbehave": {"silent": true}} ]})",
                             "test", config, error)) {
            return error;
        }
        CSimNetwork network(config);
        CSimJournal journal;
        if (!journal.Open(journalPath, error))
            return error;
        CSimAddressManager addresses("lo", false);
        CSimResponderOptions options;
        options.interfaceName = "lo";
        CSimResponder responder(network, addresses, journal, options);
        if (!responder.Open(error))
            return error;
        responder.Boot();
        // Run() gets the read end. The byte written to the other end below makes it return, so
        // that join() can.
        int stop[2];
        if (pipe(stop) != 0)
            return "pipe failed";
        std::thread loop([&] { responder.Run(stop[0], error); });

        std::string failure;
        // Keeps the first failure and carries on, so a check that indexes into the replies has to
        // test their number itself.
        auto check = [&failure](bool ok, const std::string& what) {
            if (!ok && failure.empty())
                failure = what;
        };
        const Bytes macA = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
        CClient client;

        // The late device does not hold up the prompt one.
        client.SendToGroup(Request(1, Bytes(6, 0xFF)));
        auto replies = client.Receive(2);
        check(replies.size() == 2, "discovery: " + std::to_string(replies.size()) + " replies");
        if (replies.size() == 2) {
            check(ReplyMac(replies[0]) == "02:00:00:00:00:01", "first: " + ReplyMac(replies[0]));
            check(ReplyMac(replies[1]) == "02:00:00:00:00:02", "second: " + ReplyMac(replies[1]));
            // A reply's type is the request's plus one, high byte first: 1 gives 2 here, and 5
            // gives 6 for the reboots below.
            check(replies[0][4] == 0 && replies[0][5] == 2, "reply type");
        }

        // The wrong password goes first because the accepted one takes the device down. Both get a
        // reply of type 6; the journal entries checked at the end tell them apart.
        client.SendToGroup(Request(5, WithPassword(macA, "guess")));
        replies = client.Receive(1);
        check(replies.size() == 1 && replies[0][5] == 6, "rejected reboot has a reply");

        client.SendToGroup(Request(5, WithPassword(macA, "secret")));
        replies = client.Receive(1);
        check(replies.size() == 1 && replies[0][5] == 6, "accepted reboot has a reply");

        // Rebooting: only the late device answers now.
        client.SendToGroup(Request(1, Bytes(6, 0xFF)));
        replies = client.Receive(1);
        check(replies.size() == 1 && ReplyMac(replies[0]) == "02:00:00:00:00:02",
              "discovery during the reboot");

        client.SendToGroup({'n', 'o', 'i', 's', 'e'});
        client.SendToGroup(Request(1, Bytes(6, 0xFF)));
        // The late device's answer shows that the loop has got past the noise and the last
        // discovery before it is told to stop.
        client.Receive(1);

        [[maybe_unused]] const ssize_t n = write(stop[1], "x", 1);
        // Join before the pipe is closed and the locals go out of scope, as the loop uses both
        // until it returns.
        loop.join();
        close(stop[0]);
        close(stop[1]);
        return failure;
    });
    // rfind() from position 0 is a prefix test. A skip has to be caught before the comparison with
    // the empty string, which would report it as a failure.
    if (result.rfind(SKIP, 0) == 0)
        GTEST_SKIP() << result;
    ASSERT_EQ("", result);

    std::ifstream in(journalPath);
    std::vector<nlohmann::json> requests;
    std::string line, all;
    while (std::getline(in, line)) {
        all += line + "\n";
        // parse() throws on a broken line, so each line has to be a whole JSON document. Events
        // such as reboot-start have no "from" and stay out of the count.
        const auto j = nlohmann::json::parse(line);
        if (j.contains("from"))
            requests.push_back(j);
    }
    std::remove(journalPath);
    // Discovery, two reboots, discovery, noise, discovery: six entries in the order sent, which
    // the indexes below rely on.
    ASSERT_EQ(6u, requests.size()) << all;

    const auto& first = requests[0];
    EXPECT_EQ(1, first["type"]);
    EXPECT_EQ("lo", first["interface"]);
    EXPECT_EQ("127.0.0.1", first["from"]);
    // Eight header bytes and the six of the broadcast MAC.
    EXPECT_EQ(14, first["length"]);
    EXPECT_EQ("ZUVO", first["magic"]);
    EXPECT_EQ("FF:FF:FF:FF:FF:FF", first["target"]);
    EXPECT_TRUE(first["valid"].get<bool>());
    EXPECT_TRUE(first["device"].is_null());  // two devices answered
    // The late reply is counted here as well: two answers, one of them delayed.
    EXPECT_EQ(2, first["replies"]);
    EXPECT_EQ(1, first["delayed"]);
    EXPECT_EQ("silent", first["skipped"]["02:00:00:00:00:03"]);
    EXPECT_TRUE(first["password"].is_null());

    EXPECT_EQ("rejected", requests[1]["password"]);
    EXPECT_EQ("02:00:00:00:00:01", requests[1]["device"]);
    EXPECT_EQ(1, requests[1]["replies"]);
    EXPECT_EQ("accepted", requests[2]["password"]);
    EXPECT_EQ("rebooting", requests[3]["skipped"]["02:00:00:00:00:01"]);
    EXPECT_EQ(1, requests[3]["replies"]);

    EXPECT_FALSE(requests[4]["valid"].get<bool>());
    EXPECT_TRUE(requests[4]["type"].is_null());
    EXPECT_EQ(5, requests[4]["length"]);
    EXPECT_EQ(0, requests[4]["replies"]);

    EXPECT_EQ(std::string::npos, all.find("secret"));
    EXPECT_EQ(std::string::npos, all.find("guess"));
    EXPECT_NE(std::string::npos, all.find("\"event\":\"reboot-start\""));
}

TEST(SimAddresses, InterfaceFollowsTheDevicesAndIsLeftAsFound) {
    const std::string result = InPrivateNetwork([]() -> std::string {
        std::string out;
        // The chain stops at the first command that fails, so the text returned is that command's
        // output.
        if (RunProgram({"ip", "link", "add", "zv0", "type", "veth", "peer", "name", "zv1"}, out) ||
            RunProgram({"ip", "link", "set", "zv0", "up"}, out) ||
            RunProgram({"ip", "addr", "add", "192.0.2.9/24", "dev", "zv0"}, out)) {
            return "lab interface: " + out;
        }
        const uint32_t helper = *ParseIp("169.254.1.2");
        const uint32_t a = *ParseIp("10.1.0.20");
        const uint32_t b = *ParseIp("10.1.0.21");
        const uint32_t foreign = *ParseIp("192.0.2.9");
        std::string failure;
        auto check = [&failure](bool ok, const std::string& what) {
            if (!ok && failure.empty())
                failure = what;
        };
        auto has = [](uint32_t ip) { return InterfaceAddresses("zv0").count(ip) != 0; };
        auto routes = [&out] {
            RunProgram({"ip", "-4", "route", "show", "dev", "zv0"}, out);
            return out;
        };
        {
            // The block ends the manager's life before the two checks that follow it: its
            // destructor has to take back the addresses and the route.
            CSimAddressManager m("zv0", true);
            std::string error;
            if (!m.Start(helper, error))
                return error;
            check(has(helper) && m.Helper() == helper, "helper address");
            check(routes().find("default scope link src 169.254.1.2 metric 1000") !=
                      std::string::npos,
                  "helper route: " + out);

            std::vector<std::string> log;
            // The foreign address is wanted too but was already there, so the manager owns two of
            // the three and must not remove the third later.
            m.Sync({{a, 24}, {b, 24}, {foreign, 24}}, log);
            check(has(a) && has(b) && m.Owned().size() == 2, "both device addresses");

            // A kernel that drops secondaries with their primary: what is still
            // wanted comes back.
            std::ofstream("/proc/sys/net/ipv4/conf/zv0/promote_secondaries") << "0\n";
            m.Sync({{b, 24}}, log);
            check(!has(a) && has(b), "after the first device moved away");
            check(has(foreign), "an address it did not add stays");

            // Many at once go through one batch, both ways.
            std::vector<CSimIfAddress> many;
            for (uint32_t i = 0; i < 20; ++i) many.push_back({*ParseIp("10.2.0.1") + i, 16});
            m.Sync(many, log);
            check(has(*ParseIp("10.2.0.1")) && has(*ParseIp("10.2.0.20")) && !has(b) &&
                      m.Owned().size() == 20,
                  "a batch of twenty");
        }
        check(InterfaceAddresses("zv0") == std::set<uint32_t>{foreign}, "left as found");
        check(routes().find("default") == std::string::npos, "route left behind: " + out);

        // Static devices are on the interface by the time the responder is up.
        CSimConfig config;
        CSimDeviceConfig d;
        d.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
        d.ip = *ParseIp("10.1.0.30");
        d.mask = 0xFFFFFF00;
        CSimDeviceConfig blank;
        blank.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
        blank.password = "pw";
        config.devices = {d, blank};
        CSimNetwork network(config);
        CSimJournal journal;
        const uint32_t moved = *ParseIp("10.1.0.31");
        {
            CSimAddressManager m("zv0", true);
            CSimResponderOptions options;
            options.interfaceName = "zv0";
            CSimResponder responder(network, m, journal, options);
            std::string error;
            if (!responder.Open(error) || !m.Start(helper, error))
                return error;
            responder.Boot();
            // Checked without waiting: Boot() has to have put the address on the interface by the
            // time it returns.
            check(has(d.ip), "static device address at start");

            // Another front end changes a device and posts what happened.
            int stop[2];
            if (pipe(stop) != 0)
                return "pipe failed";
            std::thread loop([&] { responder.Run(stop[0], error); });
            CSimRequest set;
            set.valid = true;
            set.type = SIM_TYPE_SET_NETWORK;
            set.target = blank.mac;
            set.password = "pw";
            set.ip = moved;
            set.mask = 0xFFFFFF00;
            std::vector<CSimEvent> events;
            {
                // The loop thread works on the same network object, so the request is handled
                // under its mutex. The lock is released before the events are posted.
                std::lock_guard<std::mutex> lock(network.Mutex());
                network.HandleRequest(set, CSimClock::now(), events);
            }
            responder.Post(std::move(events));
            // The loop thread adds the address in its own time, so look every 10 ms, 200 times at
            // most, which is about two seconds.
            for (int i = 0; i < 200 && !has(moved); ++i) usleep(10000);
            check(has(moved), "address of a posted change");
            [[maybe_unused]] const ssize_t n = write(stop[1], "x", 1);
            loop.join();
            close(stop[0]);
            close(stop[1]);
        }
        check(!has(d.ip) && !has(moved), "device addresses after stop");
        return failure;
    });
    if (result.rfind(SKIP, 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ("", result);
}
