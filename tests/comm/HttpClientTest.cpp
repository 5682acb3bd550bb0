/*
 * Runs CHttpClient against servers on loopback and checks both ends of the exchange: what arrived
 * at the server, and the result, error, status and reply the client reports. CRawServer answers
 * with fixed bytes, so a reply may contradict its own headers; CWebServer hands parsed requests to
 * a handler and lists them through Seen(). Post() sends a body to the path that Url() adds by
 * default, and Text() reads the reply back with its closing zero byte. Tests that reuse one client
 * do so to see what it carries from one request to the next: the open handle and the login, but
 * not an old reply or error.
 */
#include "comm/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/comm/HostileServer.h"
#include "tests/comm/LoopbackServer.h"
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {


// Port and address go in network byte order. Port 0 is valid here: it makes bind() pick a free
// port, as ClosedPort() needs.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A loopback port that nobody listens on: bound once, then given back.
int ClosedPort() {
    // The socket is bound but never listens, so a connection to the port is refused at once
    // instead of waiting for a time-out.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Overwrites the 0 in address with the port that bind() picked. This has to happen before
    // close(), while the socket still has its address.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Nothing is put between port and path, so path must bring its own slash. DigestDevice() accepts
// only the default path as the signed uri.
std::string Url(int port, const std::string& path = "/UE/ExecCmd") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// A TCP server on loopback that logs every byte it receives and answers
// each request with the same bytes, or never answers at all.
class CRawServer {
public:
    // A null pointer rather than an empty text, because an empty reply means something else: the
    // server then sends nothing but closes the connection, while a silent one keeps it open until
    // the client hangs up.
    static constexpr const char* SILENT = nullptr;

    // Without a length the reply is read as a C string. Pass the length when the bytes may contain
    // zeros.
    explicit CRawServer(const char* reply, size_t replyLength = std::string::npos)
        : m_server(Answer(reply, replyLength)) {}
    // Hands over the size, so zero bytes inside the text survive. The text may be a temporary,
    // since Answer() copies it before the constructor returns.
    explicit CRawServer(const std::string& reply) : CRawServer(reply.data(), reply.size()) {}

    int Port() const { return m_server.Port(); }
    // Joins the requests in the order they were accepted. CHostileServer stores a request before
    // it runs the behaviour, so once the client has a reply, the request that drew it is in here.
    std::string Received() {
        std::string all;
        for (const std::string& request : m_server.Requests()) {
            all += request;
        }
        return all;
    }
    // Equals the number of requests read as well, because CHostileServer reads one request per
    // connection and then closes it.
    int Connections() const { return m_server.Connections(); }

private:
    // Static because it runs while m_server is still being constructed, so it must not touch any
    // member.
    static CHostileServer::Behaviour Answer(const char* reply, size_t length) {
        // Compares the pointer, not the text, and must come before strlen(), which cannot take
        // null.
        if (reply == SILENT) {
            return [](CHostileConnection& c) { c.Stall(); };
        }
        std::string bytes(reply, length == std::string::npos ? strlen(reply) : length);
        // Captures its own copy: the behaviour runs later, on the server's thread and once per
        // connection, when the caller's buffer may be gone.
        return [bytes](CHostileConnection& c) { c.Send(bytes); };
    }

    CHostileServer m_server;
};


// The head is the rest of the status line plus any header fields, without a final line break: "200
// OK\r\nContent-Length: 2" and "ok" give a complete reply. No length is added or corrected, so a
// test can leave it out or announce a wrong one.
std::string Reply(const std::string& head, const std::string& body) {
    return "HTTP/1.0 " + head + "\r\n\r\n" + body;
}

std::string Text(const CHttpClient& http) {
    return http.GetReply() != nullptr ? std::string(http.GetReply(), http.GetReplySize())
                                      : std::string("<none>");
}

// An MD5 digest has 16 bytes, so the result is 32 digits. They must be lower case with leading
// zeros (byte 10 is "0a"), because Digest hashes this text again and any other spelling would
// change the outcome.
std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string Base64(const std::string& text) {
    // Four characters for each started group of three bytes, plus one for the zero that
    // EVP_EncodeBlock() appends. The 15 bytes of user name, colon and password need 4 * 5 + 1 =
    // 21; the returned count is 20 and leaves the zero out of the string.
    std::vector<unsigned char> out(4 * ((text.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

// The fields of a Digest authorization header.
std::map<std::string, std::string> DigestFields(const std::string& header) {
    std::map<std::string, std::string> fields;
    // Starts at the blank behind the scheme word. From 'Digest username="admin", nc=00000001' the
    // loop takes username as admin and then nc as 00000001. A header without a blank gives an
    // empty map.
    size_t pos = header.find(' ');
    while (pos != std::string::npos && pos < header.size()) {
        pos = header.find_first_not_of(", ", pos);
        const size_t equals = header.find('=', pos);
        // With only separators left, pos is npos and the search for '=' fails too, so this check
        // has to come before either is used in substr().
        if (pos == std::string::npos || equals == std::string::npos) {
            break;
        }
        const std::string key = header.substr(pos, equals - pos);
        size_t end;
        std::string value;
        // A quoted value runs to its closing quote, so a comma inside it does not split the field.
        // The quotes are left out of the value, and end moves past the closing one.
        if (header[equals + 1] == '"') {
            end = header.find('"', equals + 2);
            value = header.substr(equals + 2, end - equals - 2);
            ++end;
        } else {
            // An unquoted value ends at the next comma. For the last field there is none: end is
            // npos, substr() takes the rest and the loop stops.
            end = header.find(',', equals + 1);
            value = header.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
        }
        fields[key] = value;
        pos = end;
    }
    return fields;
}

constexpr const char* USER = "admin";
// The password has a colon of its own, so in the user:password text of Basic only the first colon
// separates the two.
constexpr const char* PASSWORD = "s3cret:pw";

// The body goes as pointer and size, so its content needs no escaping or terminator. The default
// empty user name means that no credentials are sent.
bool Post(CHttpClient& http, int port, const std::string& body, const std::string& user = "",
          const std::string& password = "") {
    return http.Request(Url(port), CHttpClient::VERB_POST, body.data(), body.size(), user,
                        password);
}

// The status reads 200 before any request was made, so it is no proof of success by itself.
TEST(HttpClientTest, StartsWithNoHandleNoReplyAndStatus200) {
    CHttpClient http;
    EXPECT_EQ(http.GetInternetHandle(), nullptr);
    EXPECT_EQ(http.GetReply(), nullptr);
    EXPECT_EQ(http.GetReplySize(), 0u);
    EXPECT_FALSE(http.HasFailed());
    EXPECT_EQ(http.GetStatusText(), "200: The request completed successfully.");
}

// What goes over the wire for a POST: HTTP/1.0, our agent, the body as it
// is and no content type that would make a server parse it as a form.
TEST(HttpClientTest, PostSendsTheBodyAsItIs) {
    CRawServer server(Reply("200 OK\r\nContent-Length: 2", "ok"));
    CHttpClient http;
    // Quotes, '&', '=' and the line break would all change if the body were encoded as a form.
    const std::string body = "set config myname=\"a&b=c\"\n";
    ASSERT_TRUE(Post(http, server.Port(), body));

    const std::string wire = server.Received();
    EXPECT_EQ(wire.rfind("POST /UE/ExecCmd HTTP/1.0\r\n", 0), 0u) << wire;
    EXPECT_NE(wire.find("\r\nUser-Agent: Zuvo Internet Access\r\n"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(wire.find("Content-Type"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("Authorization"), std::string::npos) << wire;
    // The body starts four bytes on, behind the blank line that ends the head. Comparing all the
    // rest also shows that nothing follows the body.
    EXPECT_EQ(wire.substr(wire.find("\r\n\r\n") + 4), body);
    // The explicit length 3 keeps the zero byte in the expected string; built from the literal
    // alone it would end after "ok".
    EXPECT_EQ(Text(http), std::string("ok\0", 3));
    EXPECT_EQ(http.GetReplySize(), 3u);
}

// How much of a body is kept: Content-Length when given, 5120 bytes when not.
TEST(HttpClientTest, KeepsTheBodyUpToItsAnnouncedLength) {
    // Longer than the 5120 bytes kept of a body without a length, so 880 bytes are dropped and the
    // reply counts as cut.
    const std::string big(6000, 'x');
    struct Case {
        const char* name;
        std::string reply;
        std::string kept;
        bool cut;
    } cases[] = {
        {"no length", Reply("200 OK", big), big.substr(0, 5120), true},
        {"no length, short", Reply("200 OK", "short"), "short", false},
        {"length 0", Reply("200 OK\r\nContent-Length: 0", ""), "", false},
        {"length smaller than the body", Reply("200 OK\r\nContent-Length: 4", "abcdefgh"), "abcd",
         false},
        {"length larger than the body", Reply("200 OK\r\nContent-Length: 100", "short"), "short",
         false},
    };
    // Only the drop at the 5120 byte limit sets the cut flag. Bytes beyond an announced length
    // ("efgh" after a length of 4) do not, and a body that ends before its announced length is
    // still a success.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawServer server(c.reply);
        CHttpClient http;
        EXPECT_TRUE(Post(http, server.Port(), "x"));
        EXPECT_FALSE(http.HasFailed());
        EXPECT_EQ(http.GetReplySize(), c.kept.size() + 1);
        EXPECT_EQ(Text(http), c.kept + '\0');
        EXPECT_EQ(http.IsReplyCut(), c.cut);
    }
}

// A Content-Length of 4 GB must not turn into a 4 GB buffer. The request
// runs in a child whose address space has little room to spare, so such an
// allocation would fail there.
TEST(HttpClientTest, HugeContentLengthDoesNotAllocateIt) {
    const size_t atMost = 4 * 1024 * 1024;  // kept of a body, whatever its length says
    // 4.5 MiB, half a MiB more than is kept, so the limit and not the end of the body decides the
    // size.
    const std::string mib(atMost + 512 * 1024, 'y');
    struct Case {
        const char* name;
        std::string body;
        size_t kept;
        bool cut;
    } cases[] = {
        {"short body", "short", 5, false},
        {"body above the limit", mib, atMost, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 4294967296 is 2^32, which reads as 0 when reduced to 32 bits. The server has to run
        // before the fork: its thread stays in the parent and answers the child from there.
        CRawServer server(Reply("200 OK\r\nContent-Length: 4294967296", c.body));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            // The first number in statm is the size of the address space in pages. The limit is
            // that size plus 256 MiB: ample for the 4 MiB kept, but far too little for a 4 GiB
            // buffer, even one that is reserved and never touched.
            const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256u << 20);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_AS, &limit);
            CHttpClient http;
            // A failed expectation in the child would not reach the parent's test result, so the
            // first check that fails becomes the exit code. The size is compared first, because
            // the later checks read the reply up to c.kept.
            int code = 0;
            if (!Post(http, server.Port(), "x")) {
                code = 1;
            } else if (http.GetReplySize() != c.kept + 1 || http.GetReply()[c.kept] != '\0') {
                code = 2;
            } else if (std::string(http.GetReply(), c.kept) != c.body.substr(0, c.kept)) {
                code = 3;
            } else if (http.IsReplyCut() != c.cut) {
                code = 4;
            }
            // Leaves without unwinding. Returning would run the server's destructor, which joins a
            // thread that the fork did not copy, and would then go on with the remaining tests in
            // the child.
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An uncaught allocation failure aborts the child, so it shows up here as a signal and not
        // as one of the codes.
        ASSERT_TRUE(WIFEXITED(status)) << "child died with signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 failed, 2 size, 3 contents, 4 cut flag";
    }
}

TEST(HttpClientTest, ErrorStatusKeepsItsBody) {
    CWebServer server([](const httplib::Request&, httplib::Response& response) {
        response.status = 401;
        response.set_content("Who are you?", "text/plain");
    });
    CHttpClient http;
    // A refused request returns false although a whole reply arrived: the network error stays 0,
    // and the status and body tell what the server said.
    EXPECT_FALSE(Post(http, server.Port(), "x"));
    EXPECT_TRUE(http.HasFailed());
    EXPECT_TRUE(http.IsHttpError());
    EXPECT_FALSE(http.IsNetworkError());
    EXPECT_EQ(http.GetLastError(), 0u);
    EXPECT_EQ(http.GetStatusCode(), 401u);
    EXPECT_EQ(http.GetStatusText(), "401: The requested resource requires user authentication.");
    EXPECT_EQ(Text(http), std::string("Who are you?") + '\0');

    // The next request starts afresh.
    CWebServer fine([](const httplib::Request&, httplib::Response&) {});
    EXPECT_TRUE(Post(http, fine.Port(), "x"));
    EXPECT_EQ(http.GetStatusCode(), 200u);
    // The handler sets no body, so the reply is the lone zero byte. Nothing of the earlier 401
    // text is left.
    EXPECT_EQ(Text(http), std::string(1, '\0'));
}

TEST(HttpClientTest, StatusTexts) {
    // Covers both sides of the edges: 415 and 505 have a text, while 416 and 506 right behind them
    // and 306 in the gap do not. An unknown code still keeps its number in front.
    const std::pair<uint32_t, const char*> cases[] = {
        {100, "100: The request can be continued."},
        {200, "200: The request completed successfully."},
        {305,
         "305: The requested resource must be accessed through the proxy given by the "
         "location field."},
        {307, "307: The redirected request keeps the same HTTP verb. HTTP/1.1 behavior."},
        {415, "415: The request should be retried after doing the appropriate action."},
        {500,
         "500: The server encountered an unexpected condition that prevented it from "
         "fulfilling the request."},
        {505,
         "505: The server does not support, or refuses to support, the HTTP protocol version "
         "that was used in the request message."},
        {306, "306: Unknown error."},
        {416, "416: Unknown error."},
        {506, "506: Unknown error."},
        {0, "0: Unknown error."},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(CHttpClient::StatusText(code), text);
    }
}

TEST(HttpClientTest, StatusWithoutTextFromAServer) {
    // The server's own words, "Switch Proxy", do not appear in the status text; it depends on the
    // number alone. A 306 also makes the request fail without being a network error.
    CRawServer server(Reply("306 Switch Proxy\r\nContent-Length: 0", ""));
    CHttpClient http;
    EXPECT_FALSE(Post(http, server.Port(), "x"));
    EXPECT_FALSE(http.IsNetworkError());
    EXPECT_EQ(http.GetStatusText(), "306: Unknown error.");
}

// A text that is not an absolute URL is refused before anything is sent,
// and leaves the Internet handle of an earlier request open.
TEST(HttpClientTest, UrlWithoutSchemeSendsNothing) {
    CWebServer server([](const httplib::Request&, httplib::Response&) {});
    CHttpClient http;
    ASSERT_TRUE(Post(http, server.Port(), "first"));
    // Kept only to compare addresses: the same pointer later means that the handle was neither
    // closed nor replaced.
    const void* handle = http.GetInternetHandle();
    ASSERT_NE(handle, nullptr);

    const std::string body = "second";
    for (const std::string& url : {"127.0.0.1:" + std::to_string(server.Port()) + "/UE/ExecCmd",
                                   std::string("/UE/ExecCmd"), std::string()}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(
            http.Request(url, CHttpClient::VERB_POST, body.data(), body.size(), USER, PASSWORD));
        EXPECT_EQ(http.GetLastError(), HTTP_ERROR_INVALID_URL);
        EXPECT_TRUE(http.IsNetworkError());
        EXPECT_FALSE(http.IsHttpError());
        // The reply to "first" is gone although nothing was sent, so a refused URL cannot be
        // mistaken for a repeated success.
        EXPECT_EQ(http.GetReply(), nullptr);
        EXPECT_EQ(http.GetInternetHandle(), handle);
    }
    EXPECT_EQ(server.Seen().size(), 1u);
    EXPECT_TRUE(Post(http, server.Port(), "third"));
    EXPECT_EQ(http.GetInternetHandle(), handle);
}

TEST(HttpClientTest, RefusedConnectionIsANetworkErrorWithText) {
    CHttpClient http;
    EXPECT_FALSE(Post(http, ClosedPort(), "x"));
    EXPECT_TRUE(http.IsNetworkError());
    EXPECT_FALSE(http.IsHttpError());
    // Still 200, as no server answered. Callers have to look at the network error before they
    // trust the status.
    EXPECT_EQ(http.GetStatusCode(), 200u);
    // Errors from curl are its own code added to a base, here 7.
    EXPECT_EQ(http.GetLastError(), HTTP_ERROR_CURL_BASE + 7);  // CURLE_COULDNT_CONNECT
    EXPECT_EQ(http.GetReply(), nullptr);
    EXPECT_EQ(http.GetReplySize(), 0u);
    const std::string text = http.GetNetworkErrorText(http.GetLastError());
    EXPECT_EQ(text.rfind("Couldn't connect to server (", 0), 0u) << text;
    // The detail belongs to the last request only.
    EXPECT_EQ(http.GetNetworkErrorText(HTTP_ERROR_CURL_BASE + 28), "Timeout was reached");
}

TEST(HttpClientTest, NetworkErrorTexts) {
    CHttpClient http;
    EXPECT_EQ(http.GetNetworkErrorText(0), "");
    // The base alone stands for curl's code 0, which is success and has no error text. A number
    // beyond curl's codes gives an empty text too.
    EXPECT_EQ(http.GetNetworkErrorText(HTTP_ERROR_CURL_BASE), "");
    EXPECT_EQ(http.GetNetworkErrorText(HTTP_ERROR_CURL_BASE + 7), "Couldn't connect to server");
    EXPECT_EQ(http.GetNetworkErrorText(HTTP_ERROR_CURL_BASE + 5000), "");
    EXPECT_EQ(http.GetNetworkErrorText(12001), "");
    // Without a failed request behind it there is no detail to give.
    EXPECT_EQ(http.GetNetworkErrorText(HTTP_ERROR_INVALID_URL), "");

    http.Request("no scheme", CHttpClient::VERB_GET, nullptr, 0, "", "");
    EXPECT_FALSE(http.GetNetworkErrorText(HTTP_ERROR_INVALID_URL).empty());
}

TEST(HttpClientTest, SilentServerEndsByTimeOut) {
    CRawServer server(CRawServer::SILENT);
    CHttpClient http;
    // The server accepts the connection and reads the request, so it is the wait for the reply
    // that runs out.
    http.SetTimeouts(std::chrono::milliseconds(200), std::chrono::milliseconds(300));
    EXPECT_FALSE(Post(http, server.Port(), "x"));
    EXPECT_EQ(http.GetLastError(), HTTP_ERROR_CURL_BASE + 28);  // CURLE_OPERATION_TIMEDOUT
    // A single connection shows that the client does not repeat a request that timed out.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(http.GetNetworkErrorText(http.GetLastError()).rfind("Timeout was reached (", 0), 0u);
}

// A server that asks for a password on every request without one.
void Challenge(const httplib::Request& request, httplib::Response& response, const char* scheme,
               const std::function<bool(const std::string&)>& accept) {
    const std::string authorization = request.get_header_value("Authorization");
    // accept is called only with a header that is present, so it need not deal with an empty one.
    // A wrong answer gets the same 401 as a missing one.
    if (authorization.empty() || !accept(authorization)) {
        response.status = 401;
        response.set_header("WWW-Authenticate", scheme);
        response.set_content("denied", "text/plain");
        return;
    }
    // Echoes the body, so a test can see that the request repeated with credentials carried its
    // body again.
    response.set_content("welcome " + request.body, "text/plain");
}

TEST(HttpClientTest, EmptyUserNameSendsNoCredentials) {
    // The device would take any Authorization at all, so a 401 can only mean that the client sent
    // none.
    CWebServer server([](const httplib::Request& request, httplib::Response& response) {
        Challenge(request, response, "Basic realm=\"zuvo\"",
                  [](const std::string&) { return true; });
    });
    CHttpClient http;
    EXPECT_FALSE(Post(http, server.Port(), "x", "", PASSWORD));
    EXPECT_EQ(http.GetStatusCode(), 401u);
    // Nor from user information inside the URL.
    const std::string url = "http://" + std::string(USER) + ":" + PASSWORD +
                            "@127.0.0.1:" + std::to_string(server.Port()) + "/UE/ExecCmd";
    EXPECT_FALSE(http.Request(url, CHttpClient::VERB_POST, "x", 1, "", PASSWORD));
    EXPECT_EQ(http.GetStatusCode(), 401u);

    const auto seen = server.Seen();
    // One request per call: without a user name the client does not try again after the challenge.
    ASSERT_EQ(seen.size(), 2u);
    for (const CSeenRequest& request : seen) {
        EXPECT_EQ(request.headers.count("Authorization"), 0u);
    }
}

// A device that wants Digest with the given nonce and checks the answer.
CWebServer::Handler DigestDevice(const std::string& nonce) {
    // The nonce is copied because the handler outlives the argument. The inner lambda may use
    // references, as Challenge() calls it before returning.
    return [nonce](const httplib::Request& request, httplib::Response& response) {
        const std::string challenge =
            "Digest realm=\"zuvo\", nonce=\"" + nonce + "\", qop=\"auth\", algorithm=MD5";
        Challenge(request, response, challenge.c_str(), [&](const std::string& value) {
            auto f = DigestFields(value);
            // Recomputes the client's answer from the known password. The realm has to be the one
            // in the challenge above, since both sides hash it. A field missing from the header
            // reads as an empty string and fails the comparison.
            const std::string ha1 = Md5Hex(std::string(USER) + ":zuvo:" + PASSWORD);
            const std::string ha2 = Md5Hex(request.method + ":" + f["uri"]);
            return value.rfind("Digest ", 0) == 0 && f["username"] == USER && f["nonce"] == nonce &&
                   f["uri"] == "/UE/ExecCmd" &&
                   f["response"] == Md5Hex(ha1 + ":" + nonce + ":" + f["nc"] + ":" + f["cnonce"] +
                                           ":" + f["qop"] + ":" + ha2);
        });
    };
}

TEST(HttpClientTest, AnswersBasicAndDigestChallenges) {
    const std::string basic = "Basic " + Base64(std::string(USER) + ":" + PASSWORD);
    CWebServer basicServer([&](const httplib::Request& request, httplib::Response& response) {
        Challenge(request, response, "Basic realm=\"zuvo\"",
                  [&](const std::string& value) { return value == basic; });
    });
    CWebServer digestServer(DigestDevice("5e1c0ffee"));

    // A new client for each server, so neither login can help the other.
    for (CWebServer* server : {&basicServer, &digestServer}) {
        CHttpClient http;
        EXPECT_TRUE(Post(http, server->Port(), "set x=1\n", USER, PASSWORD))
            << http.GetStatusText();
        EXPECT_EQ(Text(http), std::string("welcome set x=1\n") + '\0');

        // A wrong password is refused, and the refusal is what we get.
        EXPECT_FALSE(Post(http, server->Port(), "x", USER, "wrong"));
        EXPECT_EQ(http.GetStatusCode(), 401u);
        // The second refusal ends the request, and its body is kept like that of any other reply.
        EXPECT_EQ(Text(http), std::string("denied") + '\0');
    }
}

// The login learned from a device's challenge serves the next posts to it,
// so a script does not draw a 401 per line. Another device, other
// credentials or none start with a clean handle: nothing computed for one
// login is offered to another.
TEST(HttpClientTest, LoginStateServesTheSameDeviceAndCredentialsOnly) {
    CWebServer a(DigestDevice("a-nonce"));
    CWebServer b(DigestDevice("b-nonce"));
    struct Step {
        CWebServer* server;
        const char* user;
        const char* password;
        bool ok;
        size_t requests;    // that the step makes
        bool answersFirst;  // its first request carries an Authorization
    } steps[] = {
        {&a, USER, PASSWORD, true, 2, false},
        {&a, USER, PASSWORD, true, 1, true},
        {&a, USER, PASSWORD, true, 1, true},
        {&b, USER, PASSWORD, true, 2, false},
        {&a, USER, PASSWORD, true, 2, false},
        {&a, USER, "wrong", false, 2, false},
        {&a, USER, PASSWORD, true, 2, false},
        {&a, "", "", false, 1, false},
        {&a, USER, PASSWORD, true, 2, false},
        {&a, "other", PASSWORD, false, 2, false},
    };
    // One client for all steps, because what it remembers between them is under test. Two requests
    // mean a challenge and an answer, one that answers first means that the login was reused, and
    // one without an answer means that there were no credentials. Going back to the first device
    // costs two again: only the latest login is kept.
    CHttpClient http;
    size_t seenA = 0, seenB = 0;
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++index));
        EXPECT_EQ(Post(http, step.server->Port(), "set x=1\n", step.user, step.password), step.ok)
            << http.GetStatusCode();
        // A reference, so that the update at the end of the step reaches the right counter. Seen()
        // grows over the whole test: before the fifth step server a has 2 + 1 + 1 = 4 entries, so
        // that step looks at entries 4 and 5.
        size_t& seenBefore = step.server == &a ? seenA : seenB;
        const auto seen = step.server->Seen();
        // Has to stop the test on a mismatch, since the next line reads the first new entry and
        // there might be none.
        ASSERT_EQ(seen.size() - seenBefore, step.requests);
        EXPECT_EQ(seen[seenBefore].headers.count("Authorization") != 0, step.answersFirst);
        for (size_t i = seenBefore; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].version, "HTTP/1.0");
            // Holds for the challenged request as well: the full body goes out even when the
            // answer is a 401.
            EXPECT_EQ(seen[i].body, "set x=1\n");
        }
        seenBefore = seen.size();
    }
}

// The system's proxy is the one named in the environment, and it gets the
// same credentials when it asks for them.
TEST(HttpClientTest, ProxyFromTheEnvironmentGetsTheCredentials) {
    const std::string expected = "Basic " + Base64(std::string(USER) + ":" + PASSWORD);
    CWebServer proxy([&](const httplib::Request& request, httplib::Response& response) {
        // Looks at the header meant for proxies, so credentials sent as a plain Authorization
        // would not be accepted.
        if (request.get_header_value("Proxy-Authorization") != expected) {
            response.status = 407;
            response.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
            return;
        }
        response.set_content("via proxy", "text/plain");
    });
    // The device address is on loopback too: should the proxy be bypassed,
    // the request goes nowhere but to a closed local port.
    const std::string target = "http://127.0.0.2:" + std::to_string(ClosedPort()) + "/UE/rci";
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    CHttpClient http;
    const bool ok = http.Request(target, CHttpClient::VERB_POST, "x", 1, USER, PASSWORD);
    // Comes before the checks so that the variable is gone whatever they find; left set, it would
    // send later tests in this process through a proxy that no longer runs.
    unsetenv("http_proxy");

    EXPECT_TRUE(ok) << http.GetLastError() << " " << http.GetStatusCode();
    EXPECT_EQ(Text(http), std::string("via proxy") + '\0');
    const auto seen = proxy.Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, "POST");
}

TEST(HttpClientTest, BuildUrl) {
    // Port 0 leaves the port out, while 80 and 443 are written even where they are the scheme's
    // default. An empty path becomes "/", and a blank or '<' is escaped with lower-case digits.
    // Ports outside 0 to 65535 and an empty or malformed host are refused.
    struct Case {
        int scheme;
        const char* host;
        int port;
        const char* path;
        bool ok;
        const char* url;
    } cases[] = {
        {3, "10.0.0.5", 80, "/UE/ExecCmd", true, "http://10.0.0.5:80/UE/ExecCmd"},
        {0, "10.0.0.5", 0, "/UE/rci", true, "http://10.0.0.5/UE/rci"},
        {4, "device.lab", 443, "/a b/<c>", true, "https://device.lab:443/a%20b/%3cc%3e"},
        {1, "10.0.0.5", 8080, "", true, "http://10.0.0.5:8080/"},
        {3, "", 80, "/x", false, ""},
        {3, "bad host", 80, "/x", false, ""},
        {3, "10.0.0.5", 70000, "/x", false, ""},
        {3, "10.0.0.5", -1, "/x", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.port) + " " + c.path);
        // Starts with text in it to show that a refused address empties the output instead of
        // leaving the old value.
        std::string url = "left over";
        EXPECT_EQ(CHttpClient::BuildUrl(c.scheme, c.host, c.port, c.path, url), c.ok);
        EXPECT_EQ(url, c.url);
    }
}

TEST(HttpClientTest, VerbsOnTheWire) {
    // A number that is none of the verbs is sent as GET. The blank at the end of each expected
    // word makes sure that the whole verb is compared.
    const std::pair<int, const char*> cases[] = {
        {CHttpClient::VERB_GET, "GET "},
        {CHttpClient::VERB_POST, "POST "},
        {CHttpClient::VERB_HEAD, "HEAD "},
        {7, "GET "},
    };
    for (const auto& [verb, line] : cases) {
        SCOPED_TRACE(line);
        CRawServer server(Reply("200 OK\r\nContent-Length: 0", ""));
        CHttpClient http;
        EXPECT_TRUE(http.Request(Url(server.Port()), verb, nullptr, 0, "", ""));
        EXPECT_EQ(server.Received().rfind(line, 0), 0u) << server.Received();
        // A reply without a body still counts its closing zero byte, for HEAD as for the others.
        EXPECT_EQ(http.GetReplySize(), 1u);
    }
}

}  // namespace
