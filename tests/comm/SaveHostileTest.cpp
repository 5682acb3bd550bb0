// The save run against device web servers that misbehave on purpose: the
// run must end soon, with the failure texts of the HTTP step, and with the
// memory it holds bounded by the client's reply limit.
//
// A device's web server is on port 80, so the test lives in a private
// network of its own, where each case's server takes port 80 of another
// address of a lab segment.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "comm/HttpClient.h"
#include "comm/SaveWorkflow.h"
#include "tests/comm/HostileServer.h"
#include "tests/comm/LabAddresses.h"
#include "tests/lab/Lab.h"
#include "util/StringTable.h"

namespace {

using namespace std::chrono_literals;

enum : int {
    TEXT_SAVING_DEVICE = 28,
    TEXT_FAILED = 35,
    TEXT_SUCCESS = 34,
    TEXT_RESET_FAILED = 48,
    TEXT_ACCESS_DENIED = 5053,
};

std::string Line(int id) {
    return LoadString(id) + "\r\n";
}

// Answers the login dialog from a list; cancels once the list is empty.
class CScriptedPrompt : public ICredentialsPrompt {
public:
    bool AskCredentials(const std::string&, const std::string&, std::string& userName,
                        std::string& password) override {
        ++asked;
        if (answers.empty()) {
            return false;
        }
        userName = answers.front().first;
        password = answers.front().second;
        answers.pop_front();
        return true;
    }
    std::deque<std::pair<std::string, std::string>> answers;
    int asked = 0;
};

class SaveHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CHttpTiming timing;
        timing.connect = 2000ms;
        timing.total = 20000ms;
        timing.stall = 1000ms;
        CHttpClient::SetDefaultTiming(timing);
    }
    static void TearDownTestSuite() {
        CHttpClient::SetDefaultTiming(CHttpTiming());
        delete s_addresses;
        s_addresses = nullptr;
    }

    // A configurable device, already at its chosen static address, so that
    // the run goes straight to the HTTP step.
    static CDeviceData Device(const std::string& address) {
        CDiscoveredDevice r;
        r.m_productName = "Termora KX 8";
        r.m_firmwareVersion = "Version 47132193_K";
        r.m_mac = CMacAddress("02:00:00:11:22:33");
        r.m_ipAddress.SetFromText(address);
        r.m_subnetMask = CIpAddress(255, 255, 255, 0);
        r.m_replyLevel = 1;
        r.ComputeSupportState();
        CDeviceData d(2);
        d.m_strProductName = r.m_productName;
        d.m_network.LoadFromDiscovery(r);
        return d;
    }

    static CSaveTiming Timing() {
        CSaveTiming timing;
        timing.pauseNoChangeMs = 10;
        timing.pauseAfterStepMs = 10;
        return timing;
    }

    // Each case gets an address of its own, so no server of one case can
    // answer for the next.
    static std::string NextAddress() {
        if (s_addresses == nullptr) {
            s_addresses = new CLabAddresses;
        }
        return s_addresses->Next();
    }

    static inline CLabAddresses* s_addresses = nullptr;
};

TEST_F(SaveHostile, RunEndsWithTheResetFailureTexts) {
    using Answers = std::deque<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        CHostileServer::Behaviour behaviour;
        Answers answers;
        std::string error;  // the line after text 48
        int asked;          // login dialogs
        int requests;
        bool postedTwice = false;  // no answer of any kind: the reset went once more
    };
    const Answers keepFailing = {{"root", "wrong"}, {"admin", "nope"}, {"root", "unused"}};
    const Case cases[] = {
        {"stalls after the headers",
         hostile::StallAfterHeaders,
         {},
         "Timeout was reached (Operation too slow: nothing received for 1000 milliseconds)",
         0,
         1},
        {"never answers",
         [](CHostileConnection& c) { c.Stall(); },
         {},
         "Timeout was reached (Operation too slow: nothing received for 1000 milliseconds)",
         0,
         2,
         true},
        {"resets mid-reply",
         hostile::ResetMidReply,
         {},
         "Failure when receiving data from the peer (Recv failure: Connection reset by peer)",
         0,
         1},
        {"never ends its headers",
         hostile::EndlessHeaders,
         {},
         "Weird server reply (reply headers longer than 262144 bytes)",
         0,
         1},
        // The user cancels the login dialog: the run ends there.
        {"challenges for ever, login cancelled",
         hostile::BasicChallengeForever,
         {},
         LoadString(TEXT_ACCESS_DENIED),
         1,
         2},
        // Credentials that keep failing: three resets (two dialogs between
        // them), each a request and its answer to the challenge, then the
        // run ends.
        {"challenges for ever, logins keep failing", hostile::BasicChallengeForever, keepFailing,
         LoadString(TEXT_ACCESS_DENIED), 2, 3 * 2},
        // Each of the three resets answers four challenges, and gives up.
        {"stale Digest nonce for ever, logins keep failing", hostile::StaleDigestForever,
         keepFailing, LoadString(TEXT_ACCESS_DENIED), 2, 3 * (4 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = NextAddress();
        CHostileServer server(c.behaviour, address.c_str(), 80);
        ASSERT_TRUE(server.IsListening());
        CDeviceData d = Device(address);
        CScriptedPrompt prompt;
        prompt.answers = c.answers;
        CSaveWorkflow workflow({&d}, SCENARIO_TCP_SERVER, 0, nullptr, &prompt, Timing());

        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(workflow.SaveAllDevices());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);

        const std::string summary = Line(TEXT_RESET_FAILED) + c.error + "\r\n";
        EXPECT_EQ(workflow.Summary(), summary);
        // The reset is the first of the step's two requests (one line follows).
        const std::string again =
            c.postedTwice
                ? "The device did not answer request 1 of 2, so it was sent once more.\r\n"
                : "";
        EXPECT_EQ(workflow.Log(),
                  LoadString(TEXT_SAVING_DEVICE) + Line(TEXT_FAILED) + again + summary);
        EXPECT_EQ(prompt.asked, c.asked);
        EXPECT_EQ(server.Connections(), c.requests);
    }
}

// Endless replies are cut at the client's limits: the step goes on with what
// it kept, and the run holds no more than that.
TEST_F(SaveHostile, EndlessRepliesAreCutAtTheReplyLimit) {
    struct Case {
        const char* name;
        CHostileServer::Behaviour behaviour;
        size_t kept;
    } cases[] = {
        {"endless body without a length", hostile::EndlessBody, 5120},
        {"endless body with a length of 1 TiB", hostile::EndlessBodyHugeLength, 4 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = NextAddress();
        CHostileServer server(c.behaviour, address.c_str(), 80);
        ASSERT_TRUE(server.IsListening());
        CDeviceData d = Device(address);
        CScriptedPrompt prompt;
        CSaveWorkflow workflow({&d}, SCENARIO_TCP_SERVER, 0, nullptr, &prompt, Timing());

        const long before = ResidentKiB();
        ResetPeakResident();
        EXPECT_TRUE(workflow.SaveConfigurationStep(d)) << workflow.Summary();
        const long grown = ResidentKiB("VmHWM:") - before;

        const std::string reply(c.kept, 'x');
        EXPECT_EQ(workflow.Log(), LoadString(TEXT_SAVING_DEVICE) +
                                      "Reset factory defaults successfully.\r\n" + reply + "\r\n" +
                                      Line(TEXT_SUCCESS) + reply + "\r\n");
        EXPECT_EQ(workflow.Summary(), "");
        // The reset and every configuration line, each on its own connection.
        EXPECT_GE(server.Connections(), 2);
        // The log's two replies, the client's buffer and slack enough for a
        // sanitizer's quarantine of freed buffers; an endless reply read on
        // until the time-out would be gigabytes.
        EXPECT_LT(grown, static_cast<long>(3 * c.kept / 1024 + 128 * 1024)) << "KiB at the peak";
        EXPECT_LT(server.BytesSent(),
                  static_cast<uint64_t>(server.Connections()) * (c.kept + (8u << 20)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    return zvlab::RunLabTests(argc, argv);
}
