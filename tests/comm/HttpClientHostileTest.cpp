// The HTTP client against web servers that misbehave on purpose: each must
// end the request with a clear outcome, soon, and without the client
// holding more than its reply limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "comm/HttpClient.h"
#include "tests/comm/HostileServer.h"
#include "tests/comm/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t CURL_WEIRD_SERVER_REPLY = HTTP_ERROR_CURL_BASE + 8;
constexpr uint32_t CURL_TIMED_OUT = HTTP_ERROR_CURL_BASE + 28;
constexpr uint32_t CURL_RECV_ERROR = HTTP_ERROR_CURL_BASE + 56;
constexpr long NO_REPLY = -1;

// Short enough for a test, far longer than any of these exchanges needs
// when the client does its job.
CHttpTiming TestTiming() {
    CHttpTiming timing;
    timing.connect = 2000ms;
    timing.total = 20000ms;
    timing.stall = 1s;
    return timing;
}

TEST(HttpClientHostileTest, EveryServerIsCutOffWithAClearOutcome) {
    struct Case {
        const char* name;
        CHostileServer::Behaviour behaviour;
        std::chrono::milliseconds total;  // 0: the test timing's
        uint32_t error;
        uint32_t status;
        long kept;         // body bytes kept, NO_REPLY when the request left none
        const char* text;  // the start of the error's words
        int requests;      // 0: not checked
    };
    // Kept of a body: 5120 bytes without a length, never more than 4 MiB.
    const long withoutLength = 5120;
    const long atMost = 4 * 1024 * 1024;
    const Case cases[] = {
        {"endless body without a length", hostile::EndlessBody, 0ms, 0, 200, withoutLength, "",
         1},
        {"endless body with a length of 1 TiB", hostile::EndlessBodyHugeLength, 0ms, 0, 200,
         atMost, "", 1},
        {"endless body with a length past 64 bits",
         [](CHostileConnection& c) {
             if (c.Send("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n")) {
                 c.SendForever(hostile::CHUNK);
             }
         },
         0ms, 0, 200, withoutLength, "", 1},
        {"stalls after the headers", hostile::StallAfterHeaders, 0ms, CURL_TIMED_OUT, 200, NO_REPLY,
         "Timeout was reached (Operation too slow: nothing received", 1},
        {"never answers", [](CHostileConnection& c) { c.Stall(); }, 0ms, CURL_TIMED_OUT, 200,
         NO_REPLY, "Timeout was reached (Operation too slow: nothing received", 1},
        {"trickles a byte at a time",
         [](CHostileConnection& c) {
             if (c.Send("HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n")) {
                 c.Trickle("y", 20ms);
             }
         },
         1500ms, CURL_TIMED_OUT, 200, NO_REPLY, "Timeout was reached (Operation timed out", 1},
        {"resets mid-reply", hostile::ResetMidReply, 0ms, CURL_RECV_ERROR, 200, NO_REPLY,
         "Failure when receiving data from the peer", 1},
        {"resets instead of answering", [](CHostileConnection& c) { c.Reset(); }, 0ms,
         CURL_RECV_ERROR, 200, NO_REPLY, "Failure when receiving data from the peer", 1},
        {"never ends its headers", hostile::EndlessHeaders, 0ms, CURL_WEIRD_SERVER_REPLY, 200,
         NO_REPLY, "Weird server reply (reply headers longer than 262144 bytes)", 1},
        {"says 100 Continue for ever",
         [](CHostileConnection& c) { c.SendForever("HTTP/1.1 100 Continue\r\n\r\n"); }, 0ms,
         CURL_WEIRD_SERVER_REPLY, 200, NO_REPLY,
         "Weird server reply (reply headers longer than 262144 bytes)", 1},
        // The client answers the challenge once; refused again, it reports it.
        {"challenges for Basic for ever", hostile::BasicChallengeForever, 0ms, 0, 401, 6, "", 2},
        // Cut off after four challenges: a refused login like the above.
        {"challenges with a stale Digest nonce for ever", hostile::StaleDigestForever, 0ms, 0, 401,
         0, "", 4 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHostileServer server(c.behaviour);
        ASSERT_TRUE(server.IsListening());
        CHttpClient http;
        CHttpTiming timing = TestTiming();
        if (c.total.count() != 0) {
            timing.total = c.total;
        }
        http.SetTiming(timing);

        const long before = ResidentKiB();
        ResetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        const bool ok =
            http.Request("http://127.0.0.1:" + std::to_string(server.Port()) + "/UE/ExecCmd",
                         CHttpClient::VERB_POST, "revert all=factory", 18, "root", "qxwn");
        const auto took = std::chrono::steady_clock::now() - start;
        const long grown = ResidentKiB("VmHWM:") - before;

        EXPECT_EQ(ok, c.error == 0 && c.status == 200);
        EXPECT_EQ(http.GetLastError(), c.error) << http.GetNetworkErrorText(http.GetLastError());
        EXPECT_EQ(http.GetStatusCode(), c.status);
        if (c.kept == NO_REPLY) {
            EXPECT_EQ(http.GetReply(), nullptr);
            EXPECT_EQ(http.GetReplySize(), 0u);
        } else {
            ASSERT_NE(http.GetReply(), nullptr);
            EXPECT_EQ(http.GetReplySize(), static_cast<uint32_t>(c.kept) + 1);
            EXPECT_EQ(http.GetReply()[c.kept], '\0');
        }
        const std::string text = http.GetNetworkErrorText(http.GetLastError());
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        if (c.requests != 0) {
            EXPECT_EQ(server.Connections(), c.requests);
        }
        // It ended because the client stopped it, not because a test limit
        // did: far inside the total time-out, with the server unable to push
        // more than a few socket buffers past the reply limit, and with a
        // peak in memory that is the reply limit and change (a client that
        // read on until the time-out would hold gigabytes).
        EXPECT_LT(took, 10s);
        EXPECT_LT(server.BytesSent(), uint64_t{4u << 20} + (32u << 20));
        EXPECT_LT(grown, 64 * 1024) << "KiB at the peak";
    }
}

// A client that is cut off by one server starts clean with the next, and a
// hostile reply leaves nothing that spoils the next request to the same one.
TEST(HttpClientHostileTest, NextRequestAfterACutOffIsNormal) {
    int calls = 0;
    CWebServer fine([&](const httplib::Request&, httplib::Response& response) {
        ++calls;
        response.set_content("ok", "text/plain");
    });
    CHttpClient http;
    http.SetTiming(TestTiming());
    for (const auto& behaviour :
         {hostile::EndlessHeaders, hostile::StaleDigestForever, hostile::EndlessBodyHugeLength}) {
        CHostileServer server(behaviour);
        http.Request("http://127.0.0.1:" + std::to_string(server.Port()) + "/UE/ExecCmd",
                     CHttpClient::VERB_POST, "x", 1, "root", "qxwn");
        EXPECT_TRUE(http.HasFailed() || http.IsReplyCut());
        EXPECT_TRUE(http.Request("http://127.0.0.1:" + std::to_string(fine.Port()) + "/UE/rci",
                                 CHttpClient::VERB_POST, "y", 1, "root", "qxwn"))
            << http.GetLastError() << " " << http.GetStatusCode();
        EXPECT_EQ(std::string(http.GetReply()), "ok");
        EXPECT_FALSE(http.IsReplyCut() || http.IsHeaderCut() || http.IsChallengeCut());
    }
    EXPECT_EQ(calls, 3);
}

}  // namespace
