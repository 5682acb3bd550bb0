// The web server over real sockets, in a private network namespace whose
// loopback carries the devices' addresses: authentication as the wizard's
// HTTP client does it, the misbehaving devices byte by byte, and a device
// that moves to the address it was given over HTTP.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimResponder.h"
#include "sim/SimWebServer.h"
#include "tests/sim/Base64.h"
#include "tests/sim/PrivateNetwork.h"

using namespace zvsim;
using namespace zvsimtest;
using nlohmann::json;

namespace {

// The colon is deliberate. Basic credentials are joined as root:s3cret:pw and have to be split at
// the first colon; a split at the last would give the password "pw", and a cut at the second would
// give "s3cret", which the test tries as a wrong password.
const char* PASSWORD = "s3cret:pw";
const char* MAC_A = "02:00:00:00:00:01";

std::string TempFile(const char* kind) {
    std::string path = std::string("/tmp/zvsim-") + kind + "-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    return path;
}

// Gives the lines both parsed and as raw text appended to `all`, the latter for searches that must
// cover every field. A line that is not JSON makes parse() throw.
std::vector<json> ReadJournal(const std::string& path, std::string& all) {
    std::ifstream in(path);
    std::vector<json> lines;
    std::string line;
    while (std::getline(in, line)) {
        all += line + "\n";
        lines.push_back(json::parse(line));
    }
    return lines;
}

// The simulator's pieces as main() wires them, on the namespace's loopback.
struct CSim {
    // Order matters: the responder and the web server are built from the members above them, and
    // members are destroyed in reverse, so what they refer to outlives them.
    CSimNetwork network;
    CSimJournal journal;
    CSimAddressManager addresses{"lo", true};
    CSimResponder responder;
    CSimWebServer web;
    // -1 marks an end that was never opened, so the destructor closes only what pipe() made.
    int stop[2] = {-1, -1};
    std::thread loop;
    // The constructor reports failure here instead of throwing, so look at it before using the
    // object. The loop thread is also handed this string.
    std::string error;

    CSim(const CSimConfig& config, const std::string& journalPath)
        : network(config),
          responder(network, addresses, journal, CSimResponderOptions{"lo", SIM_NVDX_PORT, false}),
          web(network, journal) {
        // The two halves call each other: events from HTTP requests go to the responder's loop,
        // and the responder's observer makes the web server bring its listeners up to date. Both
        // links are in place before Start() and Boot(), so nothing those set off is lost.
        web.SetPoster([this](std::vector<CSimEvent> events) { responder.Post(std::move(events)); });
        responder.SetObserver([this] { web.Sync(); });
        // Each step runs only if the one before it succeeded. pipe() comes last and sets no text,
        // so an empty error after a failure is filled in here.
        if (!journal.Open(journalPath, error) || !responder.Open(error) ||
            !addresses.Start(*ParseIp("169.254.7.7"), error) || pipe(stop) != 0) {
            if (error.empty())
                error = "pipe failed";
            return;
        }
        web.Start();
        responder.Boot();
        loop = std::thread([this] { responder.Run(stop[0], error); });
    }
    ~CSim() {
        // There is no thread when the constructor gave up early, and the destructor runs in that
        // case too.
        if (loop.joinable()) {
            [[maybe_unused]] const ssize_t n = write(stop[1], "x", 1);
            loop.join();
        }
        // Stopped only after the join, when the loop can no longer call web.Sync() through the
        // observer.
        web.Stop();
        for (int fd : stop)
            if (fd >= 0)
                close(fd);
    }
};

// The parser's return value is dropped; callers have to look at the error text.
CSimConfig Config(const std::string& text, std::string& error) {
    CSimConfig config;
    ParseConfigText(text, "test", config, error);
    return config;
}

// Gathers every failure, one to a line. The text becomes the child's result, so empty means
// passed.
struct CFailures {
    std::string text;
    void Check(bool ok, const std::string& what) {
        if (!ok)
            text += what + "\n";
    }
};

// Short timeouts turn a server that is absent or mute into a failed check instead of a hanging
// test.
httplib::Client Client(const std::string& ip) {
    httplib::Client c(ip, 80);
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(3, 0);
    return c;
}

// The wizard's HTTP client set-up: HTTP/1.0, Basic or Digest as the device offers.
struct CCurlResult {
    long status = 0;
    std::string body;
    CURLcode code = CURLE_OK;
};

// A fresh handle for each call carries no connection or Digest state over. With two schemes
// allowed, libcurl first learns from a 401 what the device offers and then repeats the request, so
// one call can leave two journal entries; the status returned is that of the last response.
CCurlResult CurlPost(const std::string& url, const std::string& body, const std::string& password) {
    CCurlResult r;
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Ignores proxy settings from the environment, which would lead the request away from the
    // simulated device.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    curl_easy_setopt(h, CURLOPT_USERNAME, "root");
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
    // libcurl keeps only the pointer, so the body has to live until curl_easy_perform() is done;
    // the caller's string does.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 5L);
    // The unary plus turns the lambda into a plain function pointer, which a variadic function
    // such as curl_easy_setopt() needs. Returning less than s * n would make libcurl abort the
    // transfer.
    curl_easy_setopt(
        h, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(p, s * n);
            return s * n;
        });
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
    r.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(h);
    return r;
}

// One request on a raw connection; what came back until the server closed,
// or until `ms` passed without a byte.
struct CRaw {
    // The flags tell three outcomes apart: no connection at all, a connection held open without an
    // answer (connected, not closed, no data), and one dropped without an answer (connected,
    // closed, no data).
    bool connected = false;
    bool closed = false;
    std::string data;
};

// The limit `ms` starts anew with each read, so it bounds the silence between bytes and not the
// whole exchange.
CRaw RawExchange(const std::string& ip, const std::string& request, int ms = 2000) {
    CRaw r;
    // Non-blocking connect: an address nobody holds any more swallows the SYN.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(80);
    to.sin_addr.s_addr = htonl(*ParseIp(ip));
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        pollfd p{fd, POLLOUT, 0};
        int err = 1;
        socklen_t len = sizeof err;
        // A socket becomes writable when the connect fails as well, so SO_ERROR decides. `err`
        // starts at 1 so that only a value of 0 read from the socket counts as success.
        if (errno != EINPROGRESS || poll(&p, 1, 500) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            close(fd);
            return r;
        }
    }
    r.connected = true;
    // The server may already have closed the connection; without MSG_NOSIGNAL the write could then
    // kill the process with SIGPIPE.
    [[maybe_unused]] const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            break;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // An orderly end and a reset both count as closed. The timeout above leaves `closed`
        // false.
        if (n <= 0) {
            r.closed = true;
            break;
        }
        r.data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return r;
}

std::string Basic(const std::string& userColonPassword) { return Base64(userColonPassword); }

// The default password is the one that devices without a configured password accept.
std::string RawPost(const std::string& body, const std::string& password = "qxwn") {
    return "POST /UE/ExecCmd HTTP/1.0\r\nHost: device\r\nAuthorization: Basic " +
           Basic("root:" + password) + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The line break after the last header is cut off too, so a search for "\r\nName: value\r\n" finds
// a header only if another follows it. Without an empty line the whole response is returned.
std::string HeadersOf(const std::string& response) {
    return response.substr(0, response.find("\r\n\r\n"));
}

// The 4 skips the two line breaks that end the headers.
std::string BodyOf(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// The IP field of a discovery reply, or "" when there is none.
std::string ReplyIp(const Bytes& b) {
    // Fields start after the 8 header bytes, each an id, a length and that many bytes of data. A
    // MAC field at 8 with length 6 puts the next field at 8 + 2 + 6 = 16. The condition makes sure
    // that id and length can be read.
    for (size_t i = 8; i + 2 <= b.size(); i += 2 + b[i + 1]) {
        // The four address bytes follow id and length, hence i + 6. They come high byte first: 10,
        // 1, 0, 50 is 10.1.0.50.
        if (b[i] == SIM_FIELD_IP && b[i + 1] == 4 && i + 6 <= b.size())
            return FormatIp(
                static_cast<uint32_t>(b[i + 2] << 24 | b[i + 3] << 16 | b[i + 4] << 8 | b[i + 5]));
    }
    return "";
}

// MAC_A as it goes into a datagram.
const Bytes MAC_A_BYTES = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

}  // namespace

TEST(SimWebServer, AuthenticatesAndFollowsTheDeviceToItsNewAddress) {
    const std::string journalPath = TempFile("web-journal");
    const std::string result = InPrivateNetwork([&]() -> std::string {
        if (!LoopbackUp())
            return "cannot bring lo up";
        std::string error;
        // The first device has a password of its own and reboots in half a second, long enough for
        // the probes below to catch it away. The fourth has its web server off and the fifth has
        // no address, so only three endpoints are expected.
        const CSimConfig config = Config(R"({"devices": [
              {"mac": "02:00:00:00:00:01", "ip": "10.1.0.20", "password": "s3cret:pw",
               "rebootSeconds": 0.5},
              {"mac": "02:00:00:00:00:02", "ip": "10.1.0.21", "misbehave": {"http401": true}},
              {"mac": "02:00:00:00:00:03", "ip": "10.1.0.22", "misbehave": {"http500": true}},
              {"mac": "02:00:00:00:00:04", "ip": "10.1.0.23", "http": false},
              {"mac": "02:00:00:00:00:05"} ]})",
                                         error);
        if (!error.empty())
            return error;
        CSim sim(config, journalPath);
        if (!sim.error.empty())
            return sim.error;
        CFailures f;

        // Every device with an address and a web server, nobody else.
        std::vector<std::string> served;
        for (const auto& e : sim.web.Endpoints()) served.push_back(FormatIp(e.ip));
        f.Check(served == std::vector<std::string>{"10.1.0.20", "10.1.0.21", "10.1.0.22"},
                "endpoints at start");

        auto basic = Client("10.1.0.20");
        basic.set_basic_auth("root", PASSWORD);
        auto r = basic.Post("/UE/ExecCmd", "set port range=1 dev=prn\n", "text/plain");
        // A client result is false when no response came, so `r` is tested before it is
        // dereferenced, here and below.
        f.Check(r && r->status == 200 && r->body == "OK", "Basic POST");

        auto digest = Client("10.1.0.20");
        // The Digest client needs the challenge of a first 401 before it can answer, so this one
        // call also adds a refusal to the journal.
        digest.set_digest_auth("root", PASSWORD);
        r = digest.Post("/UE/rci",
                        "<rci_request version=\"1.1\"><set_setting><serial index=\"1\"><baud>9600"
                        "</baud></serial></set_setting></rci_request>\n",
                        "text/xml");
        f.Check(r && r->status == 200 &&
                    r->body ==
                        "<rci_reply version=\"1.1\"><set_setting><serial index=\"1\"/>"
                        "</set_setting></rci_reply>",
                "Digest POST: " + (r ? r->body : httplib::to_string(r.error())));

        auto anonymous = Client("10.1.0.20");
        r = anonymous.Post("/UE/ExecCmd", "set port range=1 dev=prn", "text/plain");
        f.Check(r && r->status == 401 && r->get_header_value_count("WWW-Authenticate") == 2 &&
                    r->get_header_value("WWW-Authenticate", 0).rfind("Digest ", 0) == 0 &&
                    r->get_header_value("WWW-Authenticate", 1).rfind("Basic ", 0) == 0,
                "401 with Digest, then Basic");
        auto wrong = Client("10.1.0.20");
        wrong.set_basic_auth("root", "s3cret");
        r = wrong.Post("/UE/ExecCmd", "set port range=1 dev=prn", "text/plain");
        f.Check(r && r->status == 401, "wrong password");
        wrong.set_digest_auth("root", "s3cret");
        r = wrong.Post("/UE/ExecCmd", "set port range=1 dev=prn", "text/plain");
        f.Check(r && r->status == 401, "wrong password, Digest");

        // The misbehaving ones, with the right (default) credentials.
        auto refusing = Client("10.1.0.21");
        refusing.set_basic_auth("root", "qxwn");
        r = refusing.Post("/UE/ExecCmd", "revert all=factory", "text/plain");
        f.Check(r && r->status == 401, "http401");
        auto failing = Client("10.1.0.22");
        failing.set_digest_auth("root", "qxwn");
        r = failing.Post("/UE/ExecCmd", "revert all=factory", "text/plain");
        f.Check(r && r->status == 500, "http500");
        auto off = Client("10.1.0.23");
        off.set_basic_auth("root", "qxwn");
        // Nothing listens at this address, so the call has to end without any response.
        f.Check(!off.Post("/UE/ExecCmd", "revert all=factory", "text/plain"), "http false");

        // The wizard's way: reset, the new address, then a reboot over NVDX.
        const std::string url = "http://10.1.0.20/UE/ExecCmd";
        // All three lines go to the old address with the old password and have to succeed: neither
        // the reset nor the new address may take effect before the reboot. The first has no line
        // end and the others do, so both forms are covered.
        const std::vector<std::string> script = {"revert all=factory", "set config ip=10.1.0.50\n",
                                                 "set config submask=255.255.255.0\n"};
        for (const auto& line : script) {
            const CCurlResult c = CurlPost(url, line, PASSWORD);
            f.Check(c.code == CURLE_OK && c.status == 200 && c.body == "OK",
                    "curl " + line + ": " + curl_easy_strerror(c.code) + " " +
                        std::to_string(c.status) + " " + c.body);
        }
        f.Check(CurlPost(url, "set config ip=10.1.0.50", "wrong").status == 401, "curl 401");
        // The quote is never closed. Only the start of the body is checked, not the status.
        f.Check(CurlPost(url, "set port id=\"x", PASSWORD).body.rfind("Error", 0) == 0,
                "malformed command");

        CClient nvdx;
        nvdx.SendToGroup(Request(SIM_TYPE_REBOOT, WithPassword(MAC_A_BYTES, PASSWORD)));
        f.Check(nvdx.Receive(1).size() == 1, "reboot reply");
        bool refused = false;
        // The probes have to fall within the half second of reboot, so they follow each other
        // closely: 20 ms between tries, 100 tries at most.
        for (int i = 0; i < 100 && !refused; ++i) {
            refused = !RawExchange("10.1.0.20", RawPost("x", PASSWORD), 200).connected;
            if (!refused)
                usleep(20000);
        }
        f.Check(refused, "no web server while rebooting");

        // The moment discovery shows the new address, HTTP answers there.
        std::string ip;
        // Up to 60 rounds with a wait of 100 ms each, about six seconds. The device is silent
        // while it reboots, so the first address it reports should be the new one.
        for (int i = 0; i < 60 && ip.empty(); ++i) {
            nvdx.SendToGroup(Request(SIM_TYPE_DISCOVERY, MAC_A_BYTES));
            const auto replies = nvdx.Receive(1, 100);
            if (!replies.empty())
                ip = ReplyIp(replies[0]);
        }
        f.Check(ip == "10.1.0.50", "address after the reboot: " + ip);
        auto moved = Client("10.1.0.50");
        // The old password still has to work: the factory reset does not touch it.
        moved.set_digest_auth("root", PASSWORD);
        r = moved.Post("/UE/ExecCmd", "set port range=1 dev=prn\n", "text/plain");
        f.Check(r && r->status == 200, "at the new address");
        f.Check(!RawExchange("10.1.0.20", RawPost("x", PASSWORD), 200).connected,
                "nothing left at the old address");
        return f.text;
    });
    if (result.rfind(SKIP, 0) == 0)
        GTEST_SKIP() << result;
    ASSERT_EQ("", result);

    std::string all;
    const std::vector<json> lines = ReadJournal(journalPath, all);
    std::remove(journalPath.c_str());
    std::vector<json> http;
    // Entries without an "http" key, such as datagrams and events, fall back to false and are left
    // out.
    for (const auto& j : lines)
        if (j.value("http", false))
            http.push_back(j);
    // A lower bound, because the number of reboot probes depends on timing and Digest clients send
    // an extra request for the challenge.
    ASSERT_GE(http.size(), 10u) << all;

    const json& first = http[0];
    EXPECT_EQ(MAC_A, first["device"]);
    EXPECT_EQ("POST", first["method"]);
    EXPECT_EQ("/UE/ExecCmd", first["path"]);
    EXPECT_EQ("10.1.0.20:80", first["to"]);
    EXPECT_EQ("set port range=1 dev=prn\n", first["body"]);
    EXPECT_EQ("root", first["user"]);
    EXPECT_EQ("basic", first["auth"]);
    EXPECT_EQ(200, first["status"]);
    EXPECT_EQ("OK", first["reply"]);

    size_t digests = 0, refusals = 0, curl = 0;
    for (const auto& j : http) {
        if (j["auth"] == "digest")
            ++digests;
        if (j["status"] == 401) {
            ++refusals;
            // A refused request is logged without user or scheme, even when the credentials were
            // right, as with the http401 device.
            EXPECT_TRUE(j["user"].is_null()) << j.dump();
            EXPECT_TRUE(j["auth"].is_null()) << j.dump();
        }
        // HTTP/1.0 singles out curl's request from the other clients' identical command. Its first
        // round without credentials ended in 401, so exactly one entry is left.
        if (j["version"] == "HTTP/1.0" && j["status"] == 200 && j["body"] == "revert all=factory") {
            ++curl;
            EXPECT_EQ("digest", j["auth"]) << "curl picks Digest when it is offered";
        }
    }
    EXPECT_GE(digests, 5u);
    EXPECT_GE(refusals, 4u);
    EXPECT_EQ(1u, curl);

    EXPECT_NE(std::string::npos, all.find(R"("event":"factory-reset")"));
    // These searches run on raw text, so they also fix the order of the keys and the absence of
    // spaces. Together they show the listener closing at the old address and opening at the new
    // one.
    EXPECT_NE(
        std::string::npos,
        all.find(R"("event":"http-close","device":"02:00:00:00:00:01","detail":"10.1.0.20:80")"));
    EXPECT_NE(
        std::string::npos,
        all.find(R"("event":"http-listen","device":"02:00:00:00:00:01","detail":"10.1.0.50:80")"));
    // No password or credential in any form.
    EXPECT_EQ(std::string::npos, all.find("s3cret")) << all;
    // The Base64 form would appear if the Basic header were logged; "response=" further down would
    // give away a logged Digest header.
    EXPECT_EQ(std::string::npos, all.find(Basic(std::string("root:") + PASSWORD)));
    EXPECT_EQ(std::string::npos, all.find("Authorization"));
    EXPECT_EQ(std::string::npos, all.find("response="));
}

TEST(SimWebServer, MisbehavingRepliesByteByByte) {
    const std::string journalPath = TempFile("web-journal");
    const std::string result = InPrivateNetwork([&]() -> std::string {
        if (!LoopbackUp())
            return "cannot bring lo up";
        std::string error;
        // One fault to a device. 4294967296 is 2^32, one more than an unsigned 32-bit number
        // holds, so a length kept in 32 bits would turn into 0.
        const CSimConfig config = Config(R"({"devices": [
              {"mac": "02:00:00:00:00:11", "ip": "10.1.0.31", "misbehave": {"httpCloseMidReply": true}},
              {"mac": "02:00:00:00:00:12", "ip": "10.1.0.32", "misbehave": {"httpContentLength": 4294967296}},
              {"mac": "02:00:00:00:00:13", "ip": "10.1.0.33", "misbehave": {"httpNoContentLength": 100000}},
              {"mac": "02:00:00:00:00:14", "ip": "10.1.0.34", "misbehave": {"httpSilent": true}},
              {"mac": "02:00:00:00:00:15", "ip": "10.1.0.35", "misbehave": {"dropHttp": 1}} ]})",
                                         error);
        if (!error.empty())
            return error;
        CSim sim(config, journalPath);
        if (!sim.error.empty())
            return sim.error;
        CFailures f;
        const std::string body = "set port range=1 id=\"Scale\"";

        CRaw r = RawExchange("10.1.0.31", RawPost(body));
        // The whole reply is "OK", announced as 2 bytes; the connection has to end after the
        // first.
        f.Check(r.closed &&
                    HeadersOf(r.data).find("\r\nContent-Length: 2\r\n") != std::string::npos &&
                    BodyOf(r.data) == "O",
                "close mid reply: " + r.data);

        r = RawExchange("10.1.0.32", RawPost(body));
        // The body is still the two bytes of "OK"; only the announced length is false.
        f.Check(
            r.closed &&
                HeadersOf(r.data).find("\r\nContent-Length: 4294967296\r\n") != std::string::npos &&
                BodyOf(r.data) == "OK",
            "announced length: " + r.data);

        r = RawExchange("10.1.0.33", RawPost(body));
        const std::string sent = BodyOf(r.data);
        // With neither a length nor chunks, the close alone marks the end. 100000 bytes are more
        // than one 65536-byte read can take, so the body arrives in at least two.
        f.Check(r.closed && HeadersOf(r.data).find("Content-Length") == std::string::npos &&
                    HeadersOf(r.data).find("Transfer-Encoding") == std::string::npos &&
                    sent.size() == 100000 && sent.rfind("OK", 0) == 0,
                "close-delimited: " + std::to_string(sent.size()) + " bytes");

        // Wrong credentials get the plain 401 first: the faults are for replies.
        r = RawExchange("10.1.0.33", RawPost(body, "guess"));
        f.Check(r.data.rfind("HTTP/1.1 401", 0) == 0, "401 before the fault");

        // A silent device uses up the whole wait, so it is cut to 500 ms. The connection has to be
        // still open at the end.
        r = RawExchange("10.1.0.34", RawPost(body), 500);
        f.Check(r.connected && !r.closed && r.data.empty(), "silent: " + r.data);

        // The first connection ends without a byte of answer; the next is served.
        r = RawExchange("10.1.0.35", RawPost(body));
        f.Check(r.connected && r.closed && r.data.empty(), "dropped: " + r.data);
        // The count of 1 was used up by the connection before, so this one gets the normal reply.
        r = RawExchange("10.1.0.35", RawPost(body));
        f.Check(r.data.rfind("HTTP/1.1 200", 0) == 0 && BodyOf(r.data) == "OK",
                "after the drop: " + r.data);
        return f.text;
    });
    if (result.rfind(SKIP, 0) == 0)
        GTEST_SKIP() << result;
    ASSERT_EQ("", result);

    std::string all;
    // The parsed lines are not used, but reading them still proves that each one is valid JSON.
    ReadJournal(journalPath, all);
    std::remove(journalPath.c_str());
    EXPECT_NE(std::string::npos, all.find(R"("misbehave":"httpCloseMidReply")"));
    // A fault that has a value is logged with it. Silence has no reply to attach a fault to and is
    // looked for as an event.
    EXPECT_NE(std::string::npos, all.find(R"("misbehave":"httpContentLength 4294967296")"));
    EXPECT_NE(std::string::npos, all.find(R"("event":"http-silent","device":"02:00:00:00:00:14")"));
    EXPECT_NE(std::string::npos, all.find(R"("misbehave":"dropHttp")"));
}
