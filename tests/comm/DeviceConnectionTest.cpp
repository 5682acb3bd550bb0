// The device connection against web servers of this computer. They stand
// for devices at addresses of a private network of the test's own: an
// address that cannot be a device (loopback among them) gets nothing.
#include "comm/DeviceConnection.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/comm/HostileServer.h"
#include "tests/comm/LabAddresses.h"
#include "tests/comm/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/DeviceData.h"

namespace {

// One received request cut down to what the tests compare. `authorization` is empty if the header
// was absent.
struct CPost {
    std::string path, body, authorization;
};

// A device's web server: answers each post with the status the test picks
// for it (by its position, counted from 1).
class CDeviceServer {
public:
    using Answer = std::function<void(int index, const httplib::Request&, httplib::Response&)>;

    explicit CDeviceServer(const std::string& address, Answer answer = {}, int port = 0)
        : m_server(
              [this, answer](const httplib::Request& request, httplib::Response& response) {
                  // The default reply is set first, so `answer` may replace all of it, change just
                  // the status or leave it alone.
                  response.set_content("done", "text/plain");
                  if (answer) {
                      // The position is the number of requests recorded so far, the current one
                      // included, so the first post is 1. A login retry counts as a post of its
                      // own.
                      answer(static_cast<int>(m_server.Seen().size()), request, response);
                  }
              },
              address.c_str(), port) {}

    bool IsListening() const { return m_server.IsListening(); }
    int Port() const { return m_server.Port(); }
    std::vector<CPost> Posts() {
        std::vector<CPost> posts;
        for (const CSeenRequest& seen : m_server.Seen()) {
            auto authorization = seen.headers.find("Authorization");
            posts.push_back({seen.path, seen.body,
                             authorization == seen.headers.end() ? "" : authorization->second});
        }
        return posts;
    }

private:
    CWebServer m_server;
};

class DeviceConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first test creates the addresses and the rest of the suite shares them. Without an
        // address the assertion ends the test before a server or device is set up.
        if (s_addresses == nullptr) {
            s_addresses = new CLabAddresses;
            s_address = s_addresses->Next();
        }
        ASSERT_FALSE(s_address.empty());
    }
    static void TearDownTestSuite() {
        delete s_addresses;
        // Back to null, so that a repeated run of the suite creates fresh addresses instead of
        // using the deleted object.
        s_addresses = nullptr;
    }

    // The device's address: one of this computer's in the private network.
    static const std::string& Address() { return s_address; }

    // A device of a model the catalogue does not know, at Address(), whose
    // network settings change in three values: a script of three lines.
    static CDeviceData MakeDevice(const std::string& product = "Zuvo Unheard Of 3000") {
        CDeviceData device(1);
        device.m_strProductName = product;
        CDiscoveredDevice found;
        found.m_productName = product;
        found.m_ipAddress.SetFromText(Address());
        found.m_subnetMask = CIpAddress(255, 255, 255, 0);
        found.m_hostName = "old";
        found.m_domain = "lab";
        found.m_password = "qxwn";
        // Loading sets the baseline that the script is compared with. The host name, domain and
        // address changed after it are the three differences that make three lines; another change
        // here would upset the tests that count lines or connections.
        device.m_network.LoadFromDiscovery(found);
        device.m_network.m_strHostName = "scale";
        device.m_network.m_strDomain = "works";
        // This address is only a value for the script to send. Posts go to
        // m_discovered.m_ipAddress, which stays at Address().
        device.m_network.m_ipAddress = CIpAddress(10, 1, 0, 9);
        return device;
    }

    // Finds a port on which nothing listens: binding with port 0 lets the kernel choose one, and
    // closing the socket gives it up again, so a connection to it is refused.
    static int ClosedPort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, Address().c_str(), &address.sin_addr);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Overwrites `address` with the chosen port, in network byte order, hence the ntohs below.
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

private:
    static inline CLabAddresses* s_addresses = nullptr;
    static inline std::string s_address;
};

TEST_F(DeviceConnectionTest, ProtocolByProductName) {
    // The name must begin with "Zuvo Linkra", in that exact case, to give RCI. What follows does
    // not matter, so "Zuvo LinkraX 4" matches, while a leading space or the shorter "Zuvo Link"
    // falls back to CLI.
    const std::pair<const char*, int> cases[] = {
        {"Zuvo Linkra RL", PROTOCOL_RCI},
        {"Zuvo Linkra", PROTOCOL_RCI},
        {"Zuvo LinkraX 4", PROTOCOL_RCI},
        {"Zuvo Solo", PROTOCOL_CLI},
        {"My Zuvo Linkra", PROTOCOL_CLI},
        {" Zuvo Linkra", PROTOCOL_CLI},
        {"zuvo linkra", PROTOCOL_CLI},
        {"Zuvo Link", PROTOCOL_CLI},
        {"", PROTOCOL_CLI},
    };
    for (const auto& [product, protocol] : cases) {
        SCOPED_TRACE(product);
        CDeviceData device = MakeDevice(product);
        CDeviceConnection connection;
        connection.Attach(&device);
        EXPECT_EQ(connection.GetProtocol(), protocol);
    }
}

TEST_F(DeviceConnectionTest, AttachGivesAnEmptyUserNameRoot) {
    CDeviceData device = MakeDevice();
    CDeviceConnection connection;
    connection.Attach(&device);
    // Attach writes into the device's own record, not into a copy, and only if the name is empty:
    // the second Attach leaves "admin" alone.
    EXPECT_EQ(device.m_network.m_discovered.m_userName, "root");

    device.m_network.m_discovered.m_userName = "admin";
    connection.Attach(&device);
    EXPECT_EQ(device.m_network.m_discovered.m_userName, "admin");
}

TEST_F(DeviceConnectionTest, FactoryResetBodiesCarryNoLineFeed) {
    const struct {
        const char* product;
        const char* path;
        const char* body;
    } cases[] = {
        {"Zuvo Solo", "/UE/ExecCmd", "revert all=factory"},
        {"Zuvo Linkra RL", "/UE/rci",
         "<rci_request version=\"1.1\"><set_factory_default action=\"revert\"/></rci_request>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        CDeviceServer server(Address(), [](int, const httplib::Request&, httplib::Response& response) {
            // The length is given because construction from a plain literal would stop at the zero
            // byte: 5 letters, the zero and 8 more letters make 14.
            response.set_content(std::string("reset\0trailing", 14), "text/plain");
        });
        CDeviceData device = MakeDevice(c.product);
        CDeviceConnection connection;
        connection.Attach(&device);
        connection.SetPort(server.Port());
        EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_OK);

        const auto posts = server.Posts();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].path, c.path);
        // An exact comparison, so a line feed at the end would fail it. Script lines, by contrast,
        // are sent with one.
        EXPECT_EQ(posts[0].body, c.body);
        // The reply as text ends at its first zero byte.
        EXPECT_EQ(connection.GetReplyText(), "reset");
        // A text comes back even after success, so callers must go by the result and not by
        // whether there is an error text.
        EXPECT_EQ(connection.GetErrorText(), "Unknown error.");
    }
}

TEST_F(DeviceConnectionTest, ConfigurationGoesOneLinePerPost) {
    // One product for each protocol: the first name gives CLI, the second RCI.
    for (const char* product : {"Zuvo Unheard Of 3000", "Zuvo Linkra RL"}) {
        SCOPED_TRACE(product);
        CDeviceServer server(Address());
        CDeviceData device = MakeDevice(product);
        CDeviceConnection connection;
        connection.Attach(&device);
        connection.SetPort(server.Port());
        // Filled beforehand to show that GetConfigurationLines replaces the contents rather than
        // appending to them.
        std::vector<std::string> lines{"left over"};
        connection.GetConfigurationLines(lines);
        ASSERT_FALSE(lines.empty());
        // Only the CLI script has its length pinned, at one line for each changed setting. For RCI
        // it is enough that there are lines and that each becomes one post.
        if (connection.GetProtocol() == PROTOCOL_CLI) {
            ASSERT_EQ(lines.size(), 3u);
        }

        EXPECT_EQ(connection.SendConfiguration(), SEND_OK);
        const auto posts = server.Posts();
        ASSERT_EQ(posts.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(posts[i].path,
                      connection.GetProtocol() == PROTOCOL_RCI ? "/UE/rci" : "/UE/ExecCmd");
            EXPECT_EQ(posts[i].body, lines[i] + "\n");
        }
    }
}

TEST_F(DeviceConnectionTest, NothingToConfigureSendsNothing) {
    CDeviceServer server(Address());
    CDeviceData device = MakeDevice();
    // Loading the record's own discovered values back undoes the three changes of MakeDevice, so
    // nothing differs from the baseline.
    device.m_network.LoadFromDiscovery(device.m_network.m_discovered);
    CDeviceConnection connection;
    connection.Attach(&device);
    connection.SetPort(server.Port());
    std::vector<std::string> lines;
    connection.GetConfigurationLines(lines);
    ASSERT_TRUE(lines.empty());
    // An empty script is a success, reached without a single post.
    EXPECT_EQ(connection.SendConfiguration(), SEND_OK);
    EXPECT_TRUE(server.Posts().empty());
}

// The second line fails: the third is not sent, and the second's result
// and words are what the caller gets.
TEST_F(DeviceConnectionTest, FailedLineStopsTheRest) {
    const struct {
        int status;
        int result;
        const char* text;
    } cases[] = {
        {500, SEND_FAILED,
         "Error 500: The server encountered an unexpected condition that prevented it from "
         "fulfilling the request."},
        {404, SEND_FAILED,
         "Error 404: The server has not found anything matching the requested URI (Uniform "
         "Resource Identifier)."},
        {401, SEND_ACCESS_DENIED, "Access denied."},
        {416, SEND_FAILED, "Error 416: Unknown error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        CDeviceServer server(Address(), [&](int index, const httplib::Request&, httplib::Response& response) {
            // The first line gets the default 200, so the failure falls in the middle of the
            // script, with one line still to come.
            if (index == 2) {
                response.status = c.status;
                response.set_content("refused", "text/plain");
            }
        });
        CDeviceData device = MakeDevice();
        CDeviceConnection connection;
        connection.Attach(&device);
        connection.SetPort(server.Port());
        EXPECT_EQ(connection.SendConfiguration(), c.result);
        // Of three lines, the first and the failed one were posted. This holds for 401 too: the
        // reply has no WWW-Authenticate header, so there is no challenge to answer and no further
        // post.
        EXPECT_EQ(server.Posts().size(), 2u);
        // The wording follows the status code; 416 shows the fallback for a code without a text of
        // its own.
        EXPECT_EQ(connection.GetErrorText(), c.text);
        // The device's own words stay available after a failure, apart from the error text.
        EXPECT_EQ(connection.GetReplyText(), "refused");
    }
}

// A post whose connection ends before the device answered goes once more; a
// post the device answered, with any status, or even half answered, never.
TEST_F(DeviceConnectionTest, OnlyAPostThatGotNoAnswerIsPostedOnceMore) {
    const std::string ok = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK";
    const std::string challenge =
        "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"device\"\r\n"
        "Content-Length: 0\r\n\r\n";
    // Returning without a Send leaves the client with a closed connection and not one byte of
    // reply.
    auto unanswered = [](CHostileConnection&) {};  // read, then closed
    using Answer = std::function<void(CHostileConnection&)>;
    const struct {
        const char* name;
        std::vector<Answer> answers;  // connection by connection; the last one repeats
        int result;
        int connections;
        bool twice;
    } cases[] = {
        {"closed unanswered, then answered",
         {unanswered, [&](CHostileConnection& c) { c.Send(ok); }},
         SEND_OK,
         2,
         true},
        {"closed unanswered every time", {unanswered}, SEND_FAILED, 2, true},
        {"reset unanswered, then answered",
         {[](CHostileConnection& c) { c.Reset(); }, [&](CHostileConnection& c) { c.Send(ok); }},
         SEND_OK,
         2,
         true},
        // A login challenge is no answer to the post: the device did not carry it out.
        {"challenged, closed unanswered, then answered",
         {[&](CHostileConnection& c) { c.Send(challenge); }, unanswered,
          [&](CHostileConnection& c) {
              // Connection 1 is challenged and connection 2, the login, is closed unanswered. The
              // repeat starts over without credentials, so connection 3 is challenged again and
              // connection 4 carries the header and gets the 200: four connections for a post
              // repeated once.
              c.Send(c.Request().find("Authorization:") == std::string::npos ? challenge : ok);
          }},
         SEND_OK,
         4,
         true},
        {"answered 500",
         {[](CHostileConnection& c) {
             // An error status is still an answer: the device had the request and may have acted
             // on it, so sending it again could carry it out twice.
             c.Send("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
         }},
         SEND_FAILED,
         1,
         false},
        {"status and part of the body, then reset",
         {hostile::ResetMidReply},
         SEND_FAILED,
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Atomic because the handler may run on a thread other than the test's.
        std::atomic<size_t> next{0};
        CHostileServer server(
            [&](CHostileConnection& connection) {
                // The index stops at the last answer. A list of one gives 0, 0, so the case that
                // is closed every time would stay so for any number of tries, and the expected 2
                // shows that the client gives up after one repeat.
                const size_t i = std::min(next++, c.answers.size() - 1);
                c.answers[i](connection);
            },
            Address().c_str());
        ASSERT_TRUE(server.IsListening());
        CDeviceData device = MakeDevice();
        CDeviceConnection connection;
        connection.Attach(&device);
        connection.SetPort(server.Port());
        // A factory reset is a single post, so every connection beyond the first comes from a
        // repeat or a login.
        EXPECT_EQ(connection.ResetToFactoryDefaults(), c.result);
        EXPECT_EQ(server.Connections(), c.connections);
        EXPECT_EQ(connection.WasPostedTwice(), c.twice);
    }
}

// Which lines went twice, for the log.
TEST_F(DeviceConnectionTest, LinesPostedTwiceAreNamed) {
    std::atomic<int> connections{0};
    CHostileServer server(
        [&](CHostileConnection& c) {
            // The second line's first post (connection 2) is lost on the way back.
            if (++connections != 2) {
                c.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK");
            }
        },
        Address().c_str());
    CDeviceData device = MakeDevice();
    CDeviceConnection connection;
    connection.Attach(&device);
    connection.SetPort(server.Port());
    EXPECT_EQ(connection.SendConfiguration(), SEND_OK);
    // Positions count from 0, so the second line is 1.
    EXPECT_EQ(connection.LinesPostedTwice(), std::vector<size_t>{1});
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);  // three lines, the second twice
    const auto body = [](const std::string& request) {
        // Skips the four characters of the blank line that ends the headers, so only the bodies
        // are compared.
        return request.substr(request.find("\r\n\r\n") + 4);
    };
    // The repeat must have the same body as the lost post, while the first line's differs, which
    // shows that the script did move on.
    EXPECT_EQ(body(requests[1]), body(requests[2]));
    EXPECT_NE(body(requests[0]), body(requests[1]));
    // WasPostedTwice speaks of the latest post alone; LinesPostedTwice is what keeps the record
    // for the whole script.
    EXPECT_FALSE(connection.WasPostedTwice()) << "the last line went once";
}

// A device that refuses the password on every try, whatever the scheme.
TEST_F(DeviceConnectionTest, RefusedCredentialsAreAccessDenied) {
    CDeviceServer server(Address(), [](int, const httplib::Request&, httplib::Response& response) {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"device\"");
    });
    CDeviceData device = MakeDevice();
    CDeviceConnection connection;
    connection.Attach(&device);
    connection.SetPort(server.Port());
    EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_ACCESS_DENIED);
    EXPECT_EQ(connection.GetErrorText(), "Access denied.");
    // The challenge was answered with the record's credentials.
    const auto posts = server.Posts();
    // The first post goes out without credentials and the second answers the challenge. The second
    // 401 ends it, with no endless round of logins.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].authorization, "");
    // rfind from position 0 tests for a prefix. Only the scheme is checked, not the encoded
    // credentials.
    EXPECT_EQ(posts[1].authorization.rfind("Basic ", 0), 0u);
}

TEST_F(DeviceConnectionTest, UnreachableDeviceGivesTheNetworkText) {
    CDeviceData device = MakeDevice();
    CDeviceConnection connection;
    connection.Attach(&device);
    connection.SetPort(ClosedPort());
    EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_FAILED);
    // Only the start of the text is pinned; the full text is printed if the test fails.
    EXPECT_EQ(connection.GetErrorText().rfind("Couldn't connect to server", 0), 0u)
        << connection.GetErrorText();
    EXPECT_EQ(connection.GetReplyText(), "");
}

// An address that cannot be the device reaches this computer itself (0.0.0.0
// and loopback do on Linux) or no one: the factory reset, the script and
// the login must go nowhere, and the words say why.
TEST_F(DeviceConnectionTest, AddressThatCannotBeTheDeviceGetsNothing) {
    // This computer's own web server, on every local address.
    CDeviceServer local("0.0.0.0", {}, 80);
    ASSERT_TRUE(local.IsListening());
    // Two addresses that begin with 0, two from the loopback block, two multicast groups and the
    // broadcast address.
    const char* const refused[] = {
        "0.0.0.0",         "0.1.2.3",         "127.0.0.1",       "127.255.255.254",
        "224.0.5.128",     "239.255.255.250", "255.255.255.255",
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        CDeviceData device = MakeDevice();
        CDeviceConnection connection;
        connection.Attach(&device);
        // A post that went through first, so that nothing of it is left over.
        EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_OK);
        EXPECT_EQ(connection.GetReplyText(), "done");
        // Changed after Attach, so the connection has to read the address from the device at each
        // send and not remember the earlier one.
        ASSERT_TRUE(device.m_network.m_discovered.m_ipAddress.SetFromText(address));
        const std::string words =
            std::string("Nothing was sent to ") + address + ": it cannot be the address of a device.";

        EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_FAILED);
        EXPECT_EQ(connection.GetErrorText(), words);
        // The "done" of the successful post must be gone, or a caller could take it for the reply
        // to this one.
        EXPECT_EQ(connection.GetReplyText(), "");
        // The script has three lines here, so success for want of anything to send is ruled out.
        EXPECT_EQ(connection.SendConfiguration(), SEND_FAILED);
        EXPECT_EQ(connection.GetErrorText(), words);
    }
    // Only the posts to the device's own address arrived.
    EXPECT_EQ(local.Posts().size(), std::size(refused));
    for (const CPost& post : local.Posts()) {
        EXPECT_EQ(post.body, "revert all=factory");
    }
}

TEST_F(DeviceConnectionTest, NothingAttachedSendsNothing) {
    CDeviceConnection connection;
    // A reset always has something to send, so without a device it fails. A script without a
    // device has no lines, and an empty script counts as sent.
    EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_FAILED);
    EXPECT_EQ(connection.SendConfiguration(), SEND_OK);
    std::vector<std::string> lines{"left over"};
    connection.GetConfigurationLines(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(connection.GetReportText(), "");
    EXPECT_EQ(connection.GetReplyText(), "");
}

}  // namespace

// Takes the place of gtest's stock main, so that the tests are started through RunLabTests.
int main(int argc, char** argv) {
    return zvlab::RunLabTests(argc, argv);
}
