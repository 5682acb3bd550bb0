/*
 * Checks the exact XML documents that CRciDocumentBuilder renders from a device, together with the
 * two escaping functions for element text and attribute values. A test fills a CDeviceData through
 * KnownDevice and SetPort, hands it to Render, and compares the returned list with hand-written
 * bodies wrapped by Doc or Docs, so number, order and text of the documents all count. Table tests
 * cover how stored numbers turn into keywords. The last part puts random texts into a device and
 * compares its parsed documents, element by element, with those of a twin device holding
 * placeholders. Ports are counted from 0 in the device and from 1 in the documents.
 */
#include "config/RciDocumentBuilder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/DeviceData.h"

namespace {

// Every expected document has exactly one set_setting element. The body is inserted as it stands,
// so callers must pass text that is already escaped.
std::string Doc(const std::string& body) {
    return "<rci_request version=\"1.1\"><set_setting>" + body + "</set_setting></rci_request>";
}

// Gives one document per body in the same order. An empty body still yields a document with an
// empty set_setting, which the cases for ports without a service entry rely on.
std::vector<std::string> Docs(const std::vector<std::string>& bodies) {
    std::vector<std::string> docs;
    for (const std::string& body : bodies) {
        docs.push_back(Doc(body));
    }
    return docs;
}

// A catalogue model, so that its ports are visited; DHCP unless changed.
CDeviceData KnownDevice(int ports) {
    // The product name decides whether ports are visited at all; a test that overwrites it with an
    // unknown one gets no port documents. DHCP keeps the first document down to kDhcpBoot, so
    // cases need to spell out only what they change.
    CDeviceData device(ports);
    device.m_network.m_discovered.m_productName = "Termora KX 8";
    device.m_network.m_bDhcp = 1;
    return device;
}

std::vector<std::string> Render(CDeviceData& device) {
    // A new builder per call keeps the current port number of one rendering from reaching the
    // next.
    CRciDocumentBuilder builder;
    // The list starts with a stale entry, so each comparison also proves that Build replaces the
    // contents instead of appending to them.
    std::vector<std::string> lines{"left over from an earlier run"};
    builder.Build(device, lines);
    return lines;
}

// Leaves speed, data bits, stop bits and parity at the defaults of CPortData. Serial() expects
// those to be 9600, 8, 1 and none, so a changed default shows up in many tests at once.
void SetPort(CPortData& port, int scenario, const std::string& description = "") {
    port.m_nScenario = scenario;
    port.m_nState = PORT_CONFIGURED;
    port.m_strDescription = description;
    // Set explicitly because Serial() expects "none" unless a test passes another keyword.
    port.m_nFlowControl = CPortData::FLOW_NONE;
}

// The port is a full unsigned 32-bit number, which lets a test pass values far above the TCP and
// UDP range.
CDestinationData Destination(const std::string& description, const std::string& address,
                             uint32_t port) {
    CDestinationData destination;
    destination.m_strDescription = description;
    destination.m_strAddress = address;
    destination.m_nPort = port;
    return destination;
}

// The first document of a device on DHCP. The ip, subnet and gateway elements are missing here and
// appear only with a static address, even when that address is all zeros.
const std::string kDhcpBoot = "<boot><dhcp>on</dhcp><static>off</static></boot>";

// Here n is the number used in the document, so GetPort(0) goes with 1. The description is pasted
// in unescaped; a test with markup in it has to pass the escaped form.
std::string Serial(int n, const std::string& desc, const std::string& parity = "none",
                   const std::string& flow = "none") {
    return "<serial index=\"" + std::to_string(n) +
           "\"><baud>9600</baud><databits>8</databits><stopbits>1</stopbits><parity>" + parity +
           "</parity><flowcontrol>" + flow + "</flowcontrol><desc>" + desc + "</desc></serial>";
}

// Builds the single body that holds all three connection blocks. They share the same server and
// timeout and differ in index, type and state: the first has no index and is on, while 2 and 3 are
// off.
std::string Connections(const std::string& server) {
    // The tail closes the mgmtconnection element, so each block below only opens it and adds its
    // own type and state.
    const std::string tail =
        "<lastKnownAddressUpdateEnabled>on</lastKnownAddressUpdateEnabled>"
        "<serverArray index=\"1\"><serverAddress>en://" +
        server +
        "</serverAddress><clientConnectionReconnectTimeout>10"
        "</clientConnectionReconnectTimeout></serverArray></mgmtconnection>";
    // Adjacent string literals are joined before the + operators apply, so the closing tag split
    // over two lines comes out whole.
    return "<mgmtconnection><connectionType>client</connectionType><connectionEnabled>on</"
           "connectionEnabled>" +
           tail +
           "<mgmtconnection index=\"2\"><connectionType>timed</connectionType>"
           "<connectionEnabled>off</connectionEnabled>" +
           tail +
           "<mgmtconnection index=\"3\"><connectionType>serverInitiated</connectionType>"
           "<connectionEnabled>off</connectionEnabled>" +
           tail;
}

// The closing part of a mgmtnetwork block when no proxy is set; the caller supplies the opening
// tag and the network type. An unset proxy address is sent as an empty element, unlike an unset
// management server, which is sent as 0.0.0.0.
const std::string kNoProxy =
    "<connectMethod>auto</connectMethod><proxyAddress></proxyAddress><proxyPort>0</proxyPort>"
    "<proxyLogin></proxyLogin><proxyPassword></proxyPassword>"
    "<proxyPersistentConnection>off</proxyPersistentConnection></mgmtnetwork>";

// The PPP entry of a mobile model with no init string, dial string, user name or password. The
// elements for those four are left out altogether rather than sent empty.
const std::string kBarePpp =
    "<ppp index=\"130\"><enabled>enabled</enabled><default_gateway>yes</default_gateway>"
    "<idle_timer_rx>7200</idle_timer_rx></ppp>";

// The expected documents are written out in full, without Doc or Serial, so that a mistake shared
// by the helpers and the builder can't go unnoticed. It also shows the order for a port: profile,
// service, then serial settings.
TEST(RciDocumentBuilderTest, ScaleOnIncomingTcpGivesFourDocuments) {
    CDeviceData device = KnownDevice(1);
    CPortData& port = device.GetPort(0);
    SetPort(port, SCENARIO_TCP_SERVER, "Scale");
    port.m_nBaudRate = 9600;
    port.m_nDataBits = 8;
    port.m_nStopBits = 1;
    port.m_nParity = CPortData::PARITY_NONE;

    const std::vector<std::string> expected = {
        "<rci_request version=\"1.1\"><set_setting><boot><dhcp>on</dhcp><static>off</static></boot>"
        "</set_setting></rci_request>",
        "<rci_request version=\"1.1\"><set_setting><profile index=\"1\"><profile_type>tcp_sockets"
        "</profile_type></profile></set_setting></rci_request>",
        "<rci_request version=\"1.1\"><set_setting><tcp_server index=\"1\"><state>on</state>"
        "</tcp_server></set_setting></rci_request>",
        "<rci_request version=\"1.1\"><set_setting><serial index=\"1\"><baud>9600</baud><databits>8"
        "</databits><stopbits>1</stopbits><parity>none</parity><flowcontrol>none</flowcontrol>"
        "<desc>Scale</desc></serial></set_setting></rci_request>",
    };
    EXPECT_EQ(Render(device), expected);
}

// Covers the device-wide documents in their order: boot, mobile provider, PPP, management
// connections, management networks and device id. The one port has no scenario, so nothing follows
// them.
TEST(RciDocumentBuilderTest, CellularGatewayWithManagementServer) {
    CDeviceData device = KnownDevice(1);
    device.m_network.m_bDhcp = 0;
    device.m_network.m_ipAddress = CIpAddress(192, 168, 1, 20);
    device.m_network.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
    device.m_network.m_ipGateway = CIpAddress(192, 168, 1, 1);
    // Neither the DNS server nor the host name occurs in the expected documents; both are set so
    // that a builder that began to send them would fail here.
    device.m_network.m_ipDnsServer = CIpAddress(192, 168, 1, 2);
    device.m_network.m_strHostName = "never-sent";
    CDiscoveredDevice& r = device.m_network.m_discovered;
    r.m_isMobileModel = true;
    r.m_mobileProviderId = 4;
    r.m_mobileInitString = "AT+CGDCONT=1,\"IP\",\"internet\" OK";
    r.m_mobileDialString = "*99#";
    // One login serves both authentication methods: the user name is expected in pap_id and
    // chap_id, the password in pap_password and chap_key.
    r.m_mobileUserName = "user";
    r.m_mobilePassword = "secret";
    r.m_useManagementServer = true;
    r.m_managementServer = CIpAddress(192, 168, 1, 50);
    r.m_useProxy = false;  // the proxy is sent all the same
    r.m_proxyAddress = CIpAddress(10, 1, 2, 3);
    r.m_proxyPort = 8080;
    r.m_proxyUserName = "proxyuser";
    r.m_proxyPassword = "proxypass";
    r.m_persistentConnection = true;
    r.m_useCustomDeviceId = true;
    // The id is stored as bare hex digits; the expected document has it with 0x in front.
    r.m_customDeviceId = "0123456789ABCDEF0123456789ABCDEF";

    // Both network blocks, modemPPP and ethernet, must carry the same proxy settings, so the
    // shared part is written once.
    const std::string proxy =
        "<connectMethod>auto</connectMethod><proxyAddress>10.1.2.3</proxyAddress><proxyPort>8080</"
        "proxyPort>"
        "<proxyLogin>proxyuser</proxyLogin><proxyPassword>proxypass</proxyPassword>"
        "<proxyPersistentConnection>on</proxyPersistentConnection></mgmtnetwork>";
    const std::string block =
        "<lastKnownAddressUpdateEnabled>on</lastKnownAddressUpdateEnabled><serverArray index=\"1\">"
        "<serverAddress>en://192.168.1.50</serverAddress><clientConnectionReconnectTimeout>10"
        "</clientConnectionReconnectTimeout></serverArray></mgmtconnection>";
    EXPECT_EQ(
        Render(device),
        Docs({
            "<boot><dhcp>off</dhcp><static>on</static><ip>192.168.1.20</ip><subnet>255.255.255.0</"
            "subnet>"
            "<gateway>192.168.1.1</gateway></boot>",
            "<mobile><mobile_provider>sprint_pcs</mobile_provider></mobile>",
            "<ppp index=\"130\"><enabled>enabled</enabled>"
            "<init_script>AT+CGDCONT=1,\"IP\",\"internet\" OK</init_script><n1>*99#</n1>"
            "<pap_id>user</pap_id><chap_id>user</chap_id><pap_password>secret</pap_password>"
            "<chap_key>secret</chap_key><default_gateway>yes</default_gateway>"
            "<idle_timer_rx>7200</idle_timer_rx></ppp>",
            "<mgmtconnection><connectionType>client</connectionType><connectionEnabled>on"
            "</connectionEnabled>" +
                block +
                "<mgmtconnection "
                "index=\"2\"><connectionType>timed</connectionType><connectionEnabled>off"
                "</connectionEnabled>" +
                block +
                "<mgmtconnection index=\"3\"><connectionType>serverInitiated</connectionType>"
                "<connectionEnabled>off</connectionEnabled>" +
                block,
            "<mgmtnetwork><networkType>modemPPP</networkType>" + proxy +
                "<mgmtnetwork index=\"2\"><networkType>ethernet</networkType>" + proxy,
            "<mgmtglobal><deviceId>0x0123456789ABCDEF0123456789ABCDEF</deviceId></mgmtglobal>",
        }));
}

// The bodies come without the wrapper, in the order expected from Build; the test passes them
// through Docs.
struct SDeviceCase {
    const char* name;
    std::function<void(CDeviceData&)> setup;  // on a two-port catalogue model on DHCP
    std::vector<std::string> bodies;
};

// Compares whole lists, so a case fails on an extra, missing or misplaced document as well as on a
// wrong one. Several cases set something up only to show that it leaves no trace.
TEST(RciDocumentBuilderTest, DeviceCases) {
    const std::vector<SDeviceCase> cases = {
        {"nothing configured", [](CDeviceData&) {}, {kDhcpBoot}},
        {"unknown model: network entries by its marks, ports and PPP skipped",
         [](CDeviceData& d) {
             // Replaces the catalogue name set by KnownDevice. The configured port and the PPP
             // account then yield nothing, while the mobile and management flags still bring their
             // documents, including the PPP entry with index 130.
             d.m_network.m_discovered.m_productName = "Unknown Box";
             d.m_network.m_discovered.m_isMobileModel = true;
             // 0 is not one of the provider ids with a keyword of its own, so the fallback
             // cingular_blue is expected.
             d.m_network.m_discovered.m_mobileProviderId = 0;
             d.m_network.m_discovered.m_useManagementServer = true;
             d.m_network.m_discovered.m_managementServer = CIpAddress(10, 0, 0, 9);
             SetPort(d.GetPort(0), SCENARIO_TCP_SERVER, "ignored");
             d.m_ppp.AddConnection(CPPPConnectionData());
         },
         {kDhcpBoot, "<mobile><mobile_provider>cingular_blue</mobile_provider></mobile>", kBarePpp,
          Connections("10.0.0.9"),
          "<mgmtnetwork><networkType>modemPPP</networkType>" + kNoProxy +
              "<mgmtnetwork index=\"2\"><networkType>ethernet</networkType>" + kNoProxy}},
        {"wireless management model: ethernet and 802.11 blocks without proxy; empty id not sent",
         [](CDeviceData& d) {
             // The block index belongs to the network type and is not a running count: ethernet
             // stays 2 and 802.11 stays 3 although the mobile block, the one without an index, is
             // absent.
             d.m_network.m_discovered.m_isWirelessModel = true;
             d.m_network.m_discovered.m_useManagementServer = true;
             d.m_network.m_discovered.m_useCustomDeviceId = true;
         },
         {kDhcpBoot, Connections("0.0.0.0"),
          "<mgmtnetwork index=\"2\"><networkType>ethernet</networkType>" + kNoProxy +
              "<mgmtnetwork index=\"3\"><networkType>802.11</networkType>" + kNoProxy}},
        {"device id without its flag is not sent",
         [](CDeviceData& d) {
             // The counterpart of the case above: the id is there but its flag is not. A
             // mgmtglobal document needs both the flag and a text that is not empty.
             d.m_network.m_discovered.m_useManagementServer = true;
             d.m_network.m_discovered.m_customDeviceId = "0123456789ABCDEF0123456789ABCDEF";
         },
         {kDhcpBoot, Connections("0.0.0.0"),
          "<mgmtnetwork index=\"2\"><networkType>ethernet</networkType>" + kNoProxy}},
        {"management settings without the flag are not sent",
         [](CDeviceData& d) {
             // The management server flag governs the connection, network and device id documents
             // together, so a complete id with its own flag set still yields nothing.
             d.m_network.m_discovered.m_managementServer = CIpAddress(10, 0, 0, 9);
             d.m_network.m_discovered.m_useCustomDeviceId = true;
             d.m_network.m_discovered.m_customDeviceId = "0123456789ABCDEF0123456789ABCDEF";
         },
         {kDhcpBoot}},
        {"static with zero addresses still sends them",
         [](CDeviceData& d) { d.m_network.m_bDhcp = 0; },
         {"<boot><dhcp>off</dhcp><static>on</static><ip>0.0.0.0</ip><subnet>0.0.0.0</subnet>"
          "<gateway>0.0.0.0</gateway></boot>"}},
        {"custom port: profile, empty service entry, no serial",
         [](CDeviceData& d) { SetPort(d.GetPort(1), SCENARIO_CUSTOM, "x"); },
         {kDhcpBoot, "<profile index=\"2\"><profile_type>custom</profile_type></profile>", ""}},
        {"comvia port: unindexed service, no serial",
         [](CDeviceData& d) { SetPort(d.GetPort(1), SCENARIO_COMVIA, "x"); },
         {kDhcpBoot, "<profile index=\"2\"><profile_type>comvia</profile_type></profile>",
          "<comvia><state>on</state></comvia>"}},
        {"serial bridge: profile, two services, serial, autoconnect of its own port",
         [](CDeviceData& d) {
             // With two ports in use, all documents of the first must come before those of the
             // second; they are not grouped by kind.
             SetPort(d.GetPort(0), SCENARIO_TCP_SERVER, "first");
             SetPort(d.GetPort(1), SCENARIO_SERIAL_BRIDGE, "bridge");
             // The tunnel target comes back in the last document: port argument 2 is expected as
             // TCP port 2102, and the description is made from the address. The bridge is also
             // listed as a TCP server, for the incoming side.
             d.GetPort(1).SetupTunnel("192.168.7.7", 2);
         },
         {kDhcpBoot, "<profile index=\"1\"><profile_type>tcp_sockets</profile_type></profile>",
          "<tcp_server index=\"1\"><state>on</state></tcp_server>", Serial(1, "first"),
          "<profile index=\"2\"><profile_type>tunneling</profile_type></profile>",
          "<autoconnect index=\"2\"><state>on</state></autoconnect><tcp_server "
          "index=\"2\"><state>on</state>"
          "</tcp_server>",
          Serial(2, "bridge"),
          "<autoconnect "
          "index=\"2\"><state>on</state><trigger>always</trigger><service>raw</service>"
          "<desc>tunnel to "
          "192.168.7.7</desc><address>192.168.7.7</address><port>2102</port></autoconnect>"}},
        {"outgoing TCP with an empty destination",
         [](CDeviceData& d) { SetPort(d.GetPort(0), SCENARIO_TCP_CLIENT); },
         {kDhcpBoot, "<profile index=\"1\"><profile_type>tcp_sockets</profile_type></profile>",
          "<autoconnect index=\"1\"><state>on</state></autoconnect>", Serial(1, ""),
          "<autoconnect "
          "index=\"1\"><state>on</state><trigger>always</trigger><service>raw</service>"
          "<desc></desc><address></address><port>0</port></autoconnect>"}},
        {"outgoing UDP without destinations: state only",
         [](CDeviceData& d) { SetPort(d.GetPort(1), SCENARIO_UDP_CLIENT, "u"); },
         {kDhcpBoot, "<profile index=\"2\"><profile_type>udp_sockets</profile_type></profile>",
          "<udp_serial index=\"2\"><state>on</state></udp_serial>", Serial(2, "u"),
          "<udp_serial index=\"2\"><state>on</state></udp_serial>"}},
        {"outgoing UDP destinations numbered in list order",
         [](CDeviceData& d) {
             // Destinations are numbered from 1 within the port. An empty description still gives
             // an empty desc element.
             SetPort(d.GetPort(0), SCENARIO_UDP_CLIENT, "u");
             d.GetPort(0).m_udpClient.AddDestination(Destination("logger", "10.0.0.1", 514));
             // 4000000000 is above the largest signed 32-bit value, 2147483647, so formatting the
             // port as a signed int would give a negative number and fail the case.
             d.GetPort(0).m_udpClient.AddDestination(Destination("", "host.example", 4000000000u));
         },
         {kDhcpBoot, "<profile index=\"1\"><profile_type>udp_sockets</profile_type></profile>",
          "<udp_serial index=\"1\"><state>on</state></udp_serial>", Serial(1, "u"),
          "<udp_serial index=\"1\"><state>on</state><dest index=\"1\"><desc>logger</desc>"
          "<address>10.0.0.1</address><port>514</port><state>on</state></dest><dest "
          "index=\"2\"><desc></desc>"
          "<address>host.example</address><port>4000000000</port><state>on</state></dest></"
          "udp_serial>"}},
        {"ports without a scenario are skipped",
         [](CDeviceData& d) {
             // A description alone does not bring a port into the documents. The second port keeps
             // index 2 although nothing is sent for the first.
             d.GetPort(0).m_strDescription = "unused";
             SetPort(d.GetPort(1), SCENARIO_PRINTER, "lp");
         },
         {kDhcpBoot, "<profile index=\"2\"><profile_type>printer</profile_type></profile>",
          "<lpd index=\"2\"><state>on</state></lpd>", Serial(2, "lp")}},
        {"PPP accounts are not part of the documents",
         [](CDeviceData& d) {
             // Unlike the case with the unknown model, this one runs on a catalogue model, which
             // shows that the accounts and the pool flag are left out whatever the model.
             CPPPConnectionData account;
             account.m_strUsername = "dialin";
             d.m_ppp.AddConnection(account);
             d.m_ppp.m_bPoolEnabled = 1;
         },
         {kDhcpBoot}},
    };
    for (const SDeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceData device = KnownDevice(2);
        c.setup(device);
        EXPECT_EQ(Render(device), Docs(c.bodies));
    }
}

// The profile is a bare keyword and the services are a whole body, so the test adds the profile
// markup itself.
struct SScenarioCase {
    int scenario;
    const char* profile;
    const char* services;  // with port 3
    bool serial;
};

// Scenarios appear as plain numbers, so the table ties the stored values to the documents and
// would notice a renumbered constant. Numbers without a profile of their own, -1 included, give
// "unassigned" and still get serial settings. Scenarios that add a further document after the
// serial one have no row here; DeviceCases covers them.
TEST(RciDocumentBuilderTest, ScenarioProfilesServicesAndSerial) {
    const SScenarioCase cases[] = {
        {1, "comvia", "<comvia><state>on</state></comvia>", false},
        {2, "console_management", "", true},
        {3, "printer", "<lpd index=\"3\"><state>on</state></lpd>", true},
        {4, "terminal", "", true},
        {5, "unassigned", "", true},
        {6, "modem_emulation", "<pmodem index=\"3\"><state>on</state></pmodem>", true},
        {7, "unassigned", "", true},
        {8, "unassigned", "", true},
        {9, "unassigned", "", true},
        {10, "unassigned", "", true},
        {11, "unassigned", "", true},
        {12, "unassigned", "", true},
        {13, "unassigned", "", true},
        {14, "tcp_sockets", "<tcp_server index=\"3\"><state>on</state></tcp_server>", true},
        {16, "tcp_sockets", "<telnet_server index=\"3\"><state>on</state></telnet_server>", true},
        {17, "tcp_sockets", "<rsh index=\"3\"><state>on</state></rsh>", true},
        {19, "udp_sockets", "<udp_server index=\"3\"><state>on</state></udp_server>", true},
        {21, "custom", "", false},
        {22, "unassigned", "", true},
        {-1, "unassigned", "", true},
    };
    for (const SScenarioCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        CDeviceData device = KnownDevice(3);
        // The last of three ports is used, so that an index taken from the wrong counter would not
        // pass as 1.
        SetPort(device.GetPort(2), c.scenario, "d");
        // The service body goes in even when it is empty. Scenario 2, for example, gives four
        // documents: boot, profile, an empty set_setting and serial.
        std::vector<std::string> bodies = {kDhcpBoot,
                                           std::string("<profile index=\"3\"><profile_type>") +
                                               c.profile + "</profile_type></profile>",
                                           c.services};
        if (c.serial) {
            bodies.push_back(Serial(3, "d"));
        }
        EXPECT_EQ(Render(device), Docs(bodies));
    }
}

// Parity and flow control are looked up separately, so each row tests one value of both. Values
// outside the known ones, such as parity 0 and 6 or flow control -1, 0, 4 and 99, must fall back
// to "none".
TEST(RciDocumentBuilderTest, SerialKeywords) {
    struct SCase {
        int parity, flow;
        const char* parityText;
        const char* flowText;
    };
    const SCase cases[] = {
        {1, 1, "none", "none"},  {2, 2, "even", "hardware"}, {3, 3, "odd", "software"},
        {4, 0, "mark", "none"},  {5, 4, "space", "none"},    {0, -1, "none", "none"},
        {6, 99, "none", "none"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.parity);
        CDeviceData device = KnownDevice(1);
        // This scenario has no document after the serial one, so back() below is the serial
        // document.
        SetPort(device.GetPort(0), SCENARIO_CONSOLE_MANAGEMENT, "c");
        device.GetPort(0).m_nParity = c.parity;
        device.GetPort(0).m_nFlowControl = c.flow;
        EXPECT_EQ(Render(device).back(), Doc(Serial(1, "c", c.parityText, c.flowText)));
    }

    // Checks speed and both bit counts with values other than the defaults, which the fixed text
    // in Serial() could not express.
    CDeviceData device = KnownDevice(1);
    SetPort(device.GetPort(0), SCENARIO_TERMINAL, "t");
    device.GetPort(0).m_nBaudRate = 115200;
    device.GetPort(0).m_nDataBits = 7;
    device.GetPort(0).m_nStopBits = 2;
    EXPECT_EQ(
        Render(device).back(),
        Doc("<serial index=\"1\"><baud>115200</baud><databits>7</databits><stopbits>2</stopbits>"
            "<parity>none</parity><flowcontrol>none</flowcontrol><desc>t</desc></serial>"));
}

// Mode 1 gives "always" and 2 gives "dcd"; anything else, known or not, gives "data". Service 3
// gives "telnet" and 4 gives "ssl"; anything else gives "raw".
TEST(RciDocumentBuilderTest, OutgoingTcpKeywords) {
    struct SCase {
        int connectMode, service;
        const char* trigger;
        const char* serviceText;
    };
    const SCase cases[] = {
        {1, 1, "always", "raw"}, {2, 2, "dcd", "raw"},  {3, 3, "data", "telnet"},
        {0, 4, "data", "ssl"},   {4, 0, "data", "raw"}, {-1, 5, "data", "raw"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.connectMode);
        CDeviceData device = KnownDevice(2);
        SetPort(device.GetPort(1), SCENARIO_TCP_CLIENT, "out");
        // A reference is needed here: changes to a copy would not reach the device that is
        // rendered.
        CTcpClientData& tcp = device.GetPort(1).m_tcpClient;
        tcp.m_nConnectMode = c.connectMode;
        tcp.m_nService = c.service;
        tcp.m_destination = Destination("server", "host.example", 23);
        // An outgoing TCP port produces two autoconnect documents. The earlier one, among the
        // services, holds only the state; the last one carries trigger, service and destination.
        EXPECT_EQ(Render(device).back(),
                  Doc(std::string("<autoconnect index=\"2\"><state>on</state><trigger>") +
                      c.trigger + "</trigger><service>" + c.serviceText +
                      "</service><desc>server</desc><address>host.example</address><port>23</"
                      "port></autoconnect>"));
    }
}

// Only the single values 1, 2, 4, 8 and 16 have a row of their own meaning. 3 is not read as 1 and
// 2 combined but takes the same fallback as 0 and 32. With -1 the document is still sent, with an
// empty mobile element, and the PPP entry follows as usual.
TEST(RciDocumentBuilderTest, MobileProviderKeywords) {
    const std::pair<int, const char*> cases[] = {
        {1, "<mobile><mobile_provider>cingular_blue</mobile_provider></mobile>"},
        {2, "<mobile><mobile_provider>cingular_orange</mobile_provider></mobile>"},
        {4, "<mobile><mobile_provider>sprint_pcs</mobile_provider></mobile>"},
        {8, "<mobile><mobile_provider>verizon</mobile_provider></mobile>"},
        {16, "<mobile><mobile_provider>custom</mobile_provider></mobile>"},
        {0, "<mobile><mobile_provider>cingular_blue</mobile_provider></mobile>"},
        {3, "<mobile><mobile_provider>cingular_blue</mobile_provider></mobile>"},
        {32, "<mobile><mobile_provider>cingular_blue</mobile_provider></mobile>"},
        // The carrier offered no provider to choose: none is sent in its place.
        {-1, "<mobile></mobile>"},
    };
    for (const auto& [id, mobile] : cases) {
        SCOPED_TRACE(id);
        CDeviceData device = KnownDevice(1);
        device.m_network.m_discovered.m_isMobileModel = true;
        device.m_network.m_discovered.m_mobileProviderId = id;
        EXPECT_EQ(Render(device), Docs({kDhcpBoot, mobile, kBarePpp}));
    }
}

// The TCP and UDP visits read the port visited last; custom ports and
// ports without a scenario leave it alone.
class CExposedBuilder : public CRciDocumentBuilder {
public:
    // Opens the inherited counter to the test. It is the number used in the documents, starting at
    // 1, and reads 0 when no port has set it.
    int CurrentPort() const { return m_nCurrentPort; }
};

// Traced for {14, 21, 0}: the first port sets 1, the custom port and the one without a scenario
// leave it, so 1 remains. In {14, 1, 0} the comvia port does move it to 2, although it sends no
// serial settings.
TEST(RciDocumentBuilderTest, CurrentPortFollowsTheVisitedPorts) {
    const struct {
        std::vector<int> scenarios;
        int current;
    } cases[] = {
        {{0, 0, 0}, 0},  {{14, 0, 0}, 1}, {{14, 21, 0}, 1},
        {{14, 1, 0}, 2}, {{0, 5, 21}, 2}, {{2, 3, 4}, 3},
    };
    for (const auto& c : cases) {
        CDeviceData device = KnownDevice(3);
        for (int i = 0; i < 3; ++i) {
            SetPort(device.GetPort(i), c.scenarios[static_cast<size_t>(i)]);
        }
        // Render can't be used, since its builder is gone when it returns and the counter has to
        // be read after Build.
        CExposedBuilder builder;
        std::vector<std::string> lines;
        builder.Build(device, lines);
        EXPECT_EQ(builder.CurrentPort(), c.current)
            << c.scenarios[0] << c.scenarios[1] << c.scenarios[2];
    }
}

// Both functions escape &, < and >, and turn a carriage return into a reference because a parser
// would otherwise read it as a line feed. Only the attribute form also replaces double quotes,
// tabs and line feeds: the quote would end the value, and parsers turn the other two into blanks.
// Apostrophes stay, as attributes are written in double quotes.
TEST(RciDocumentBuilderTest, Escaping) {
    // The later rows hold bytes that XML or UTF-8 forbids: control characters, stray or truncated
    // sequences, surrogates, overlong forms, U+FFFE, U+FFFF and values above U+10FFFF. They are
    // dropped without a substitute and must not take the next character along, so "trunc", E2 82
    // and "<" keep the "<". The row with a NUL gives its length, 9, since the text would otherwise
    // end at that byte.
    const struct {
        std::string input, text, attribute;
    } cases[] = {
        {"", "", ""},
        {"plain text 123", "plain text 123", "plain text 123"},
        {"a&b", "a&amp;b", "a&amp;b"},
        {"<desc>", "&lt;desc&gt;", "&lt;desc&gt;"},
        {"]]>", "]]&gt;", "]]&gt;"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"say \"hi\" it's", "say \"hi\" it's", "say &quot;hi&quot; it's"},
        {"a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"del\x7F", "del\x7F", "del\x7F"},
        {std::string("n\0ul\x01\x08\x0B\x0C\x1F", 9), "nul", "nul"},
        {"bad\xFF\xFE\x80\xC0\xAF!", "bad!", "bad!"},
        {"trunc\xE2\x82<", "trunc&lt;", "trunc&lt;"},
        {"end\xC3", "end", "end"},
        {"sur\xED\xA0\x80rogate", "surrogate", "surrogate"},
        {"non\xEF\xBF\xBE\xEF\xBF\xBF"
         "char\xEF\xBF\xBD",
         "nonchar\xEF\xBF\xBD", "nonchar\xEF\xBF\xBD"},
        {"big\xF4\x90\x80\x80\xF4\x8F\xBF\xBF", "big\xF4\x8F\xBF\xBF", "big\xF4\x8F\xBF\xBF"},
        {"over\xE0\x80\xAFlong\xF0\x80\x80\xAF", "overlong", "overlong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(XmlEscapeText(c.input), c.text);
        EXPECT_EQ(XmlEscapeAttribute(c.input), c.attribute);
    }
}

// Feeds complete closing and opening tags through a description and an address. They must come out
// as text, leaving the number of documents and elements as it was.
TEST(RciDocumentBuilderTest, UserTextsCannotChangeTheDocument) {
    CDeviceData device = KnownDevice(1);
    SetPort(device.GetPort(0), SCENARIO_TCP_CLIENT, "</desc></serial><serial index=\"9\"><desc>");
    device.GetPort(0).m_tcpClient.m_destination =
        Destination("a & b", "host</address><port>1</port><address>", 80);
    const std::vector<std::string> lines = Render(device);
    // Stops the test before the indexing below if a document is missing. The five are boot,
    // profile, service, serial and autoconnect.
    ASSERT_EQ(lines.size(), 5u);
    // The quotes around 9 stay as they are, because the description is element text and not an
    // attribute.
    EXPECT_EQ(lines[3],
              Doc(Serial(1, "&lt;/desc&gt;&lt;/serial&gt;&lt;serial index=\"9\"&gt;&lt;desc&gt;")));
    EXPECT_EQ(
        lines[4],
        Doc("<autoconnect index=\"1\"><state>on</state><trigger>always</trigger><service>raw"
            "</service><desc>a &amp; b</desc><address>host&lt;/address&gt;&lt;port&gt;1&lt;/port"
            "&gt;&lt;address&gt;</address><port>80</port></autoconnect>"));
}

// Carrier and proxy logins reach the device only as element text: quotes and
// backslashes pass as they are, markup characters become references, and a
// parser reads back exactly what was entered.
TEST(RciDocumentBuilderTest, LoginsWithQuotesBackslashesAndMarkup) {
    CDeviceData device = KnownDevice(1);
    CDiscoveredDevice& r = device.m_network.m_discovered;
    // Init string and dial string are left empty, so the expected PPP entry has no init_script and
    // no n1.
    r.m_isMobileModel = true;
    r.m_mobileProviderId = 2;
    r.m_mobileUserName = "fl\"eet\\<ops>&co";
    r.m_mobilePassword = "p<a&s\"s\\";
    r.m_useManagementServer = true;
    r.m_managementServer = CIpAddress(192, 168, 1, 50);
    r.m_proxyAddress = CIpAddress(10, 1, 2, 3);
    r.m_proxyPort = 3128;
    r.m_proxyUserName = "do\\main\"<user>";
    // The text already looks like a reference. Its ampersand must be escaped again, to &amp;amp;,
    // or the device would read a lone & instead of the five characters entered.
    r.m_proxyPassword = "&amp;\"'\\<";

    const std::vector<std::string> lines = Render(device);
    // Without configured ports the five documents are boot, mobile, PPP, connections and networks,
    // which puts PPP at 2 and networks at 4.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(
        lines[2],
        Doc("<ppp index=\"130\"><enabled>enabled</enabled>"
            "<pap_id>fl\"eet\\&lt;ops&gt;&amp;co</pap_id>"
            "<chap_id>fl\"eet\\&lt;ops&gt;&amp;co</chap_id>"
            "<pap_password>p&lt;a&amp;s\"s\\</pap_password>"
            "<chap_key>p&lt;a&amp;s\"s\\</chap_key>"
            "<default_gateway>yes</default_gateway><idle_timer_rx>7200</idle_timer_rx></ppp>"));
    const std::string proxy =
        "<connectMethod>auto</connectMethod><proxyAddress>10.1.2.3</proxyAddress>"
        "<proxyPort>3128</proxyPort><proxyLogin>do\\main\"&lt;user&gt;</proxyLogin>"
        "<proxyPassword>&amp;amp;\"'\\&lt;</proxyPassword>"
        "<proxyPersistentConnection>off</proxyPersistentConnection></mgmtnetwork>";
    EXPECT_EQ(lines[4],
              Doc("<mgmtnetwork><networkType>modemPPP</networkType>" + proxy +
                  "<mgmtnetwork index=\"2\"><networkType>ethernet</networkType>" + proxy));

    // The comparisons above fix the spelling; parsing shows that the spelling also means the right
    // thing to a separate XML reader.
    pugi::xml_document ppp, network;
    ASSERT_TRUE(ppp.load_string(lines[2].c_str()));
    ASSERT_TRUE(network.load_string(lines[4].c_str()));
    const pugi::xml_node account = ppp.child("rci_request").child("set_setting").child("ppp");
    EXPECT_EQ(std::string(account.child_value("chap_id")), r.m_mobileUserName);
    EXPECT_EQ(std::string(account.child_value("chap_key")), r.m_mobilePassword);
    // The proxy login is repeated in both network blocks, so each one is read back.
    for (pugi::xml_node block : network.child("rci_request").child("set_setting").children()) {
        EXPECT_EQ(std::string(block.child_value("proxyLogin")), r.m_proxyUserName);
        EXPECT_EQ(std::string(block.child_value("proxyPassword")), r.m_proxyPassword);
    }
}

// ---- Random texts in every text field ----

// The text fields the documents carry, in a fixed order.
constexpr int kTextFields = 18;

// Expects kTextFields entries, t[0] to t[17], and uses each in one field. All model and management
// flags are on, so every kind of text has a document to appear in. A new text field needs a new
// index here and a higher kTextFields.
CDeviceData DeviceWithTexts(const std::vector<std::string>& t) {
    CDeviceData device = KnownDevice(4);
    CDiscoveredDevice& r = device.m_network.m_discovered;
    r.m_isMobileModel = true;
    r.m_isWirelessModel = true;
    r.m_useManagementServer = true;
    r.m_useCustomDeviceId = true;
    r.m_mobileInitString = t[0];
    r.m_mobileDialString = t[1];
    r.m_mobileUserName = t[2];
    r.m_mobilePassword = t[3];
    r.m_proxyUserName = t[4];
    r.m_proxyPassword = t[5];
    r.m_customDeviceId = t[6];

    // The scenarios are chosen for the texts they carry: outgoing TCP has a description and one
    // destination, outgoing UDP shows two numbered destinations, the bridge reaches the
    // autoconnect document by another way, and the server has just a description.
    SetPort(device.GetPort(0), SCENARIO_TCP_CLIENT, t[7]);
    device.GetPort(0).m_tcpClient.m_destination = Destination(t[8], t[9], 1);
    SetPort(device.GetPort(1), SCENARIO_UDP_CLIENT, t[10]);
    device.GetPort(1).m_udpClient.AddDestination(Destination(t[11], t[12], 2));
    device.GetPort(1).m_udpClient.AddDestination(Destination(t[13], t[14], 3));
    SetPort(device.GetPort(2), SCENARIO_SERIAL_BRIDGE, t[15]);
    device.GetPort(2).m_tcpClient.m_destination = Destination(t[16], "10.0.0.3", 4);
    SetPort(device.GetPort(3), SCENARIO_TCP_SERVER, t[17]);
    return device;
}

// A piece of random text and what of it a document can carry.
struct SPiece {
    // The first is what goes into the device, the second what a parser must give back. Both are
    // appended in step, so the expected result of a long text is the sum of its pieces.
    std::string bytes, kept;
};

// A piece must mean the same whatever follows it. The truncated sequence E2 82 therefore brings
// its own "z": on its own, a following 80 piece would complete it to a valid character and the
// kept text would be wrong.
const std::vector<SPiece>& Pieces() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<SPiece> pieces = {
        {"a", "a"},
        {"Z", "Z"},
        {" ", " "},
        {"\"", "\""},
        {"'", "'"},
        {"<", "<"},
        {">", ">"},
        {"&", "&"},
        {"]]>", "]]>"},
        {"&amp;", "&amp;"},
        {"&#13;", "&#13;"},
        {"<![CDATA[x]]>", "<![CDATA[x]]>"},
        {"<!--", "<!--"},
        {"\r\n", "\r\n"},
        {"\r", "\r"},
        {"\n", "\n"},
        {"\t", "\t"},
        {"\x7F", "\x7F"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"\xC2\x85", "\xC2\x85"},
        // Bytes no XML document can carry: dropped.
        {std::string(1, '\0'), ""},
        {"\x01", ""},
        {"\x08", ""},
        {"\x0B", ""},
        {"\x1F", ""},
        {"\xFF", ""},
        {"\x80", ""},
        {"\xC0\xAF", ""},
        {"\xED\xA0\x80", ""},
        {"\xEF\xBF\xBE", ""},
        {"\xF4\x90\x80\x80", ""},
        {"\xE2\x82z", "z"},
    };
    return pieces;
}

// Random text of up to maxLength bytes (exactly that many when exact).
SPiece RandomText(std::mt19937& random, size_t maxLength, bool exact) {
    // The upper bound is included in the distribution, hence the size minus one.
    std::uniform_int_distribution<size_t> pick(0, Pieces().size() - 1);
    std::uniform_int_distribution<size_t> count(0, 24);
    // In exact mode the number of pieces is left open and the length check ends the loop.
    // Otherwise up to 24 pieces are drawn, which can still pass 255 bytes, since the longest piece
    // has 13.
    const size_t pieces = exact ? SIZE_MAX : count(random);
    SPiece text;
    for (size_t i = 0; i < pieces; ++i) {
        const SPiece& piece = Pieces()[pick(random)];
        // A piece that does not fit ends the text instead of being cut, because half a UTF-8
        // sequence would no longer match its kept form.
        if (text.bytes.size() + piece.bytes.size() > maxLength) {
            break;
        }
        text.bytes += piece.bytes;
        text.kept += piece.kept;
    }
    // Fills the gap left by the piece that did not fit. If the text stopped at 253 of 255 bytes,
    // two letters are added to both strings.
    while (exact && text.bytes.size() < maxLength) {
        text.bytes += 'a';
        text.kept += 'a';
    }
    return text;
}

// Leaves out text nodes, so children can be paired by position even where a text is empty in one
// document and not in the other.
std::vector<pugi::xml_node> Elements(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) {
            elements.push_back(child);
        }
    }
    return elements;
}

// Joins only the text directly inside the node; nested elements are compared in their own call. A
// parser may split text over several nodes, so all of them are put together.
std::string Text(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

// Walks the document from plain texts and the one from random texts side
// by side: same elements, attributes and nesting; where the plain document
// has a placeholder, the random one has the text that went in.
void ExpectSameTree(const pugi::xml_node& plain, const pugi::xml_node& actual,
                    const std::vector<std::string>& placeholders,
                    const std::vector<std::string>& kept) {
    // A failed ASSERT leaves only this call; the callers go on with the siblings.
    ASSERT_STREQ(plain.name(), actual.name());
    // Collected as ordered pairs, so a changed attribute order counts as a difference too.
    std::vector<std::pair<std::string, std::string>> plainAttributes, actualAttributes;
    for (pugi::xml_attribute a : plain.attributes())
        plainAttributes.emplace_back(a.name(), a.value());
    for (pugi::xml_attribute a : actual.attributes())
        actualAttributes.emplace_back(a.name(), a.value());
    EXPECT_EQ(plainAttributes, actualAttributes) << plain.name();

    // Placeholders are searched for inside the text because the builder adds to some fields. The
    // device id, for instance, reads 0xplain06x and becomes 0x followed by kept[6]. No piece
    // contains a "p", so inserted text can't be mistaken for a later placeholder.
    std::string expected = Text(plain);
    for (size_t k = 0; k < placeholders.size(); ++k) {
        if (const size_t at = expected.find(placeholders[k]); at != std::string::npos) {
            expected.replace(at, placeholders[k].size(), kept[k]);
        }
    }
    EXPECT_EQ(Text(actual), expected) << plain.name();

    const std::vector<pugi::xml_node> plainChildren = Elements(plain),
                                      actualChildren = Elements(actual);
    // Has to stop on unequal counts, since the loop below uses one index for both lists.
    ASSERT_EQ(plainChildren.size(), actualChildren.size()) << plain.name();
    for (size_t i = 0; i < plainChildren.size(); ++i) {
        ExpectSameTree(plainChildren[i], actualChildren[i], placeholders, kept);
    }
}

// Texts made only of blanks are data here, so the parser has to keep them.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

TEST(RciDocumentBuilderTest, RandomTextsKeepTheDocumentsIntact) {
    // The fixed seed repeats the same texts on each run with the same standard library, so the
    // trial number in a failure message is enough to find the case again.
    std::mt19937 random(20240611);
    std::bernoulli_distribution empty(0.2);
    // Trial 0 leaves all fields empty, trial 1 fills each with exactly 255 bytes, and the others
    // mix random lengths with about one empty field in five.
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<std::string> inputs, kept, plainTexts, placeholders;
        for (int k = 0; k < kTextFields; ++k) {
            SPiece text;
            if (trial == 1) {
                text = RandomText(random, 255, true);
            } else if (trial != 0 && !empty(random)) {
                text = RandomText(random, 255, false);
            }
            inputs.push_back(text.bytes);
            kept.push_back(text.kept);
            char placeholder[16];
            // Two digits and a closing x keep the names equally long and distinct, so none is the
            // beginning of another. They take eight characters plus the terminator.
            snprintf(placeholder, sizeof placeholder, "plain%02dx", k);
            placeholders.push_back(placeholder);
            // Empty texts leave elements out, so the plain twin is empty too.
            plainTexts.push_back(text.bytes.empty() ? "" : placeholder);
        }
        // Which elements are left out depends on the input bytes, not on what survives escaping. A
        // device id made only of the byte 01 must still produce its element, now reading just 0x,
        // and its twin has a placeholder there.
        CDeviceData plainDevice = DeviceWithTexts(plainTexts);
        CDeviceData randomDevice = DeviceWithTexts(inputs);
        const std::vector<std::string> plainDocs = Render(plainDevice);
        const std::vector<std::string> randomDocs = Render(randomDevice);
        ASSERT_EQ(plainDocs.size(), randomDocs.size());
        for (size_t i = 0; i < plainDocs.size(); ++i) {
            SCOPED_TRACE(randomDocs[i]);
            pugi::xml_document plain, actual;
            // The parser reads up to the first NUL, so one that slipped through would cut the
            // document short and make the parse fail.
            ASSERT_TRUE(plain.load_string(plainDocs[i].c_str(), kParseOptions));
            const pugi::xml_parse_result parsed =
                actual.load_string(randomDocs[i].c_str(), kParseOptions);
            ASSERT_TRUE(parsed) << parsed.description();
            // XML does not allow this sequence in element text, and many parsers accept it
            // silently, so the raw document is searched as well.
            EXPECT_EQ(randomDocs[i].find("]]>"), std::string::npos);
            // A raw carriage return would reach the parser as a line feed; it may appear only as a
            // reference.
            EXPECT_EQ(randomDocs[i].find('\r'), std::string::npos);
            ExpectSameTree(plain, actual, placeholders, kept);
        }
        // Attribute values come back unchanged as well.
        for (int k = 0; k < kTextFields; ++k) {
            // Tested on a made-up element, as the user texts go into element text in the
            // documents. The parser turns raw tabs and line feeds in attributes into blanks, so an
            // equal value shows that they were written as references.
            const std::string element = "<e a=\"" + XmlEscapeAttribute(inputs[k]) + "\"/>";
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_string(element.c_str(), kParseOptions)) << element;
            EXPECT_EQ(doc.child("e").attribute("a").value(), kept[k]) << element;
        }
    }
}

}  // namespace
