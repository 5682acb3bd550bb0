#include "comm/DeviceConnection.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/comm/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/DeviceData.h"

namespace {


struct CPost {
    std::string path, body, authorization;
};

// The device's web server on loopback: answers each post with the status
// the test picks for it (by its position, counted from 1).
class CDeviceServer {
public:
    using Answer = std::function<void(int index, const httplib::Request&, httplib::Response&)>;

    explicit CDeviceServer(Answer answer = {})
        : m_server([this, answer](const httplib::Request& request, httplib::Response& response) {
              response.set_content("done", "text/plain");
              if (answer) {
                  answer(static_cast<int>(m_server.Seen().size()), request, response);
              }
          }) {}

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

// A device of a model the catalogue does not know, at 127.0.0.1, whose
// network settings change in three values: a script of three lines.
CDeviceData MakeDevice(const std::string& product = "Zuvo Unheard Of 3000") {
    CDeviceData device(1);
    device.m_strProductName = product;
    CDiscoveredDevice found;
    found.m_productName = product;
    found.m_ipAddress = CIpAddress(127, 0, 0, 1);
    found.m_subnetMask = CIpAddress(255, 0, 0, 0);
    found.m_hostName = "old";
    found.m_domain = "lab";
    found.m_password = "qxwn";
    device.m_network.LoadFromDiscovery(found);
    device.m_network.m_strHostName = "scale";
    device.m_network.m_strDomain = "works";
    device.m_network.m_ipAddress = CIpAddress(127, 0, 0, 9);
    return device;
}

int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(DeviceConnectionTest, ProtocolByProductName) {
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

TEST(DeviceConnectionTest, AttachGivesAnEmptyUserNameRoot) {
    CDeviceData device = MakeDevice();
    CDeviceConnection connection;
    connection.Attach(&device);
    EXPECT_EQ(device.m_network.m_discovered.m_userName, "root");

    device.m_network.m_discovered.m_userName = "admin";
    connection.Attach(&device);
    EXPECT_EQ(device.m_network.m_discovered.m_userName, "admin");
}

TEST(DeviceConnectionTest, FactoryResetBodiesCarryNoLineFeed) {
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
        CDeviceServer server([](int, const httplib::Request&, httplib::Response& response) {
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
        EXPECT_EQ(posts[0].body, c.body);
        // The reply as text ends at its first zero byte.
        EXPECT_EQ(connection.GetReplyText(), "reset");
        EXPECT_EQ(connection.GetErrorText(), "Unknown error.");
    }
}

TEST(DeviceConnectionTest, ConfigurationGoesOneLinePerPost) {
    for (const char* product : {"Zuvo Unheard Of 3000", "Zuvo Linkra RL"}) {
        SCOPED_TRACE(product);
        CDeviceServer server;
        CDeviceData device = MakeDevice(product);
        CDeviceConnection connection;
        connection.Attach(&device);
        connection.SetPort(server.Port());
        std::vector<std::string> lines{"left over"};
        connection.GetConfigurationLines(lines);
        ASSERT_FALSE(lines.empty());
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

TEST(DeviceConnectionTest, NothingToConfigureSendsNothing) {
    CDeviceServer server;
    CDeviceData device = MakeDevice();
    device.m_network.LoadFromDiscovery(device.m_network.m_discovered);
    CDeviceConnection connection;
    connection.Attach(&device);
    connection.SetPort(server.Port());
    std::vector<std::string> lines;
    connection.GetConfigurationLines(lines);
    ASSERT_TRUE(lines.empty());
    EXPECT_EQ(connection.SendConfiguration(), SEND_OK);
    EXPECT_TRUE(server.Posts().empty());
}

// The second line fails: the third is not sent, and the second's result
// and words are what the caller gets.
TEST(DeviceConnectionTest, FailedLineStopsTheRest) {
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
        CDeviceServer server([&](int index, const httplib::Request&, httplib::Response& response) {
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
        EXPECT_EQ(server.Posts().size(), 2u);
        EXPECT_EQ(connection.GetErrorText(), c.text);
        EXPECT_EQ(connection.GetReplyText(), "refused");
    }
}

// A device that refuses the password on every try, whatever the scheme.
TEST(DeviceConnectionTest, RefusedCredentialsAreAccessDenied) {
    CDeviceServer server([](int, const httplib::Request&, httplib::Response& response) {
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
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].authorization, "");
    EXPECT_EQ(posts[1].authorization.rfind("Basic ", 0), 0u);
}

TEST(DeviceConnectionTest, UnreachableDeviceGivesTheNetworkText) {
    CDeviceData device = MakeDevice();
    CDeviceConnection connection;
    connection.Attach(&device);
    connection.SetPort(ClosedPort());
    EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_FAILED);
    EXPECT_EQ(connection.GetErrorText().rfind("Couldn't connect to server", 0), 0u)
        << connection.GetErrorText();
    EXPECT_EQ(connection.GetReplyText(), "");
}

TEST(DeviceConnectionTest, NothingAttachedSendsNothing) {
    CDeviceConnection connection;
    EXPECT_EQ(connection.ResetToFactoryDefaults(), SEND_FAILED);
    EXPECT_EQ(connection.SendConfiguration(), SEND_OK);
    std::vector<std::string> lines{"left over"};
    connection.GetConfigurationLines(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(connection.GetReportText(), "");
    EXPECT_EQ(connection.GetReplyText(), "");
}

}  // namespace
