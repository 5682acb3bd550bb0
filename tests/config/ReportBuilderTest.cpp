/*
 * Fills a CDeviceData by hand, lets CReportBuilder turn it into a text report, and compares the
 * result line by line with the wording users should see. Most tests take one path: KnownDevice
 * makes a minimal device, the test sets the fields it cares about, Report builds the text, and
 * Split, Section or AfterNetwork cuts out the part to compare. Table-driven tests make a new
 * device for each row, so no setting carries over to the next. Expected texts are written out
 * here, so a change of wording, order or blank lines in the builder has to be repeated in this
 * code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/DeviceData.h"
#include "config/ReportBuilder.h"
#include "platform/SystemInfo.h"

namespace {

using Lines = std::vector<std::string>;

// A device the catalogue knows, on DHCP, with plain Ethernet only.
CDeviceData KnownDevice(int ports, const char* product = "Zuvo Solo RL") {
    // The count may be 0, which suits tests that look at network sections only, since no serial
    // port section follows. Ports are indexed from 0 but numbered from 1 in the report, so
    // GetPort(0) appears as "Serial Port 1".
    CDeviceData device(ports);
    device.m_strProductName = product;
    device.m_network.m_discovered.m_productName = product;
    device.m_network.m_discovered.m_mac = CMacAddress("02:00:00:12:34:56");
    // DHCP keeps the network section down to a heading and one line. AfterNetwork counts on that,
    // so a test that turns DHCP off has to use Section or compare the whole report.
    device.m_network.m_bDhcp = 1;
    return device;
}

// The fixed computer name keeps the COM port mapping line the same on whatever machine runs the
// tests. The text is returned by value, so it outlives the temporary builder.
std::string Report(CDeviceData& device, const std::string& computer = "WORKBENCH") {
    return CReportBuilder(computer).Build(device);
}

// The report's lines; fails when a CR or LF stands outside a CR LF ending.
Lines Split(const std::string& report) {
    // Works from one CR LF to the next: "a\r\n\r\nb\r\n" gives "a", "" and "b", so blank lines are
    // kept as empty strings. An empty report gives no lines and no failure.
    Lines lines;
    size_t start = 0;
    while (start < report.size()) {
        const size_t end = report.find("\r\n", start);
        if (end == std::string::npos) {
            // A non-fatal failure is used because the function returns a value, which the ASSERT
            // macros do not allow. The unfinished tail is dropped and the lines collected so far
            // are still returned.
            ADD_FAILURE() << "last line not ended by CR LF: " << report.substr(start);
            break;
        }
        std::string line = report.substr(start, end - start);
        // The search above stops at the first CR LF pair, so a CR or LF still found in the piece
        // stands alone. For "a\nb\r\n" the piece is "a\nb" and the check fails.
        EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << "stray line break in: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// The lines from heading up to the next empty line; empty when there is no such heading.
Lines Section(const std::string& report, const std::string& heading) {
    // The first line equal to the heading starts the section, and the heading itself becomes
    // element 0. Later sections with the same heading are not reached, so for "Serial Settings:"
    // the result belongs to the first port that prints one. A missing heading and a section left
    // out on purpose both give an empty result.
    const Lines lines = Split(report);
    Lines section;
    bool inside = false;
    for (const std::string& line : lines) {
        if (!inside && line == heading) {
            inside = true;
        } else if (inside && line.empty()) {
            break;
        }
        if (inside) {
            section.push_back(line);
        }
    }
    return section;
}

// The lines after header and DHCP network section of a plain Ethernet device.
Lines AfterNetwork(CDeviceData& device) {
    Lines lines = Split(Report(device));
    // The four lines removed are the header sentence, a blank line, "Network Settings:" and the
    // DHCP sentence. The blank line that separates the first port section stays, which is why
    // expected lists begin with "". Since this expectation does not stop the function, the erase
    // is limited to the lines that exist.
    EXPECT_GE(lines.size(), 4u);
    lines.erase(lines.begin(), lines.begin() + std::min<size_t>(4, lines.size()));
    return lines;
}

// The two scenario texts needed by several tests are kept here, so their wording is spelled out
// once on the test side.
const char* const kTcpServerText =
    "Incoming TCP Connection. Other systems/devices establish a Raw TCP connection to the device "
    "attached to this serial port. Data can be sent and received. Used for Device Management. "
    "Also known as TCP Server.";
const char* const kComviaText =
    "Comvia (COM Port Redirection). Enables applications that require a COM Port to communicate to "
    "the device attached to this serial port.";

}  // namespace

// Compares the complete report, so it also pins what the narrower tests skip: the order of
// sections, the blank lines between them and the CR LF after the last line. Port index 0 gives
// serial port 1 and so TCP port 2101.
TEST(ReportBuilder, WorkedExampleSoloOnDhcpWithTcpServerPort) {
    CDeviceData device = KnownDevice(1);
    CPortData& port = device.GetPort(0);
    port.m_nScenario = SCENARIO_TCP_SERVER;
    port.m_strDescription = "Scale";
    port.m_nBaudRate = 9600;
    port.m_nDataBits = 8;
    port.m_nParity = 1;
    port.m_nStopBits = 1;
    port.m_nFlowControl = 2;

    // The first group of literals is made a std::string because two char pointers cannot be added.
    // The literals after kTcpServerText are joined by the compiler before the addition takes
    // place.
    const std::string expected = std::string(
        "The Zuvo Solo RL with MAC address 02:00:00:12:34:56 will be configured with the following settings:\r\n"
        "\r\n"
        "Network Settings:\r\n"
        "    Obtain an IP address automatically using DHCP.\r\n"
        "\r\n"
        "Serial Port 1 (Scale):\r\n") +
        kTcpServerText + "\r\n"
        "\r\n"
        "Serial Settings:\r\n"
        "    Baud Rate: 9600\r\n"
        "    Data Bits: 8\r\n"
        "    Parity: None\r\n"
        "    Stop Bits: 1\r\n"
        "    Flow Control: Hardware\r\n"
        "    Connect to TCP port 2101 to access the device attached to this serial port.\r\n";

    CReportBuilder builder("WORKBENCH");
    EXPECT_EQ(expected, builder.Build(device));
    // A second build starts from an empty text.
    EXPECT_EQ(expected, builder.Build(device));
}

// Turns on every optional section at once to pin their order: network, wireless, mobile,
// management server, then the serial port. Because the whole text is compared, a line too many
// fails just like a missing one, and that is how the PPP account is shown to stay out.
TEST(ReportBuilder, StaticWirelessCellularManagedDeviceWithComviaPort) {
    CDeviceData device = KnownDevice(1);
    CNetworkData& n = device.m_network;
    CDiscoveredDevice& r = n.m_discovered;
    n.m_bDhcp = 0;
    n.m_ipAddress = CIpAddress(10, 1, 0, 50);
    n.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
    n.m_ipGateway = CIpAddress(10, 1, 0, 1);
    n.m_ipDnsServer = CIpAddress(10, 1, 0, 2);
    n.m_strDomain = "plant.example";
    n.m_strHostName = "";
    r.m_isWirelessModel = r.m_isMobileModel = r.m_isManagedModel = true;
    n.m_bAutoSsid = 0;
    n.m_strSsid = "Plant-Floor";
    n.m_nAuthentication = 2;
    n.m_nEncryption = 2;
    // The key has 26 characters and is expected as 26 asterisks, so the report gives away the
    // length but not the content. The proxy password below, with 7 characters, becomes 7 asterisks
    // in the same way.
    n.m_strNetworkKey = "0123456789ABCDEF0123456789";
    n.m_nCountry = 81;
    r.m_mobileProvider = "Acme Mobile";
    r.m_mobileApn = "internet.acme";
    r.m_useManagementServer = true;
    r.m_managementServer = CIpAddress(10, 9, 8, 7);
    r.m_useCustomDeviceId = true;
    r.m_customDeviceId = "line-4";
    r.m_useProxy = true;
    r.m_proxyAddress = CIpAddress(192, 168, 1, 5);
    r.m_proxyPort = 8080;
    r.m_proxyUserName = "proxyuser";
    r.m_proxyPassword = "s3cr3t!";
    r.m_persistentConnection = true;
    // Modem/PPP accounts stay out of the report.
    CPPPConnectionData account;
    account.m_strUsername = "dialin";
    account.m_strPassword = "pppsecret";
    device.m_ppp.AddConnection(account);
    CPortData& port = device.GetPort(0);
    // For this scenario one sentence takes the place of the baud rate, data bits, parity, stop
    // bits and flow control lines, so the values held in those fields do not show.
    port.m_nScenario = SCENARIO_COMVIA;
    port.m_bMapComPort = 1;
    port.m_strComPort = "COM7";

    const std::string expected = std::string(
        "The Zuvo Solo RL with MAC address 02:00:00:12:34:56 will be configured with the following settings:\r\n"
        "\r\n"
        "Network Settings:\r\n"
        "    IP Address: 10.1.0.50\r\n"
        "    Subnet Mask: 255.255.255.0\r\n"
        "    Default Gateway: 10.1.0.1\r\n"
        "    DNS Server: 10.1.0.2\r\n"
        "    Domain: plant.example\r\n"
        "    Host Name: <none>\r\n"
        "\r\n"
        "Wireless Settings:\r\n"
        "    Network Name (SSID): Plant-Floor\r\n"
        "    Network Authentication: Shared\r\n"
        "    Data Encryption: WEP\r\n"
        "    Network Key: **************************\r\n"
        "    Country/Region: Germany\r\n"
        "\r\n"
        "Mobile Settings:\r\n"
        "    Mobile Provider: Acme Mobile\r\n"
        "    Mobile Service: internet.acme\r\n"
        "\r\n"
        "Velmara Settings:\r\n"
        "    IP Address: 10.9.8.7\r\n"
        "    Using a Custom Device ID of: line-4\r\n"
        "    Proxy Server Settings:\r\n"
        "        IP Address: 192.168.1.5\r\n"
        "        Port: 8080\r\n"
        "        Login: proxyuser\r\n"
        "        Password: *******\r\n"
        "        Using persistent connection.\r\n"
        "\r\n"
        "Serial Port 1:\r\n") +
        kComviaText + "\r\n"
        "\r\n"
        "Serial Settings:\r\n"
        "    All settings are controlled by the application through Comvia.\r\n"
        "    Map Serial Port 1 to COM7 on computer WORKBENCH.\r\n";
    EXPECT_EQ(expected, Report(device));
}

TEST(ReportBuilder, DomainAndHostNameShowNoneWhenEmpty) {
    struct Case { const char* domain; const char* host; const char* domainLine; const char* hostLine; };
    const Case cases[] = {
        {"", "", "    Domain: <none>", "    Host Name: <none>"},
        {"plant.example", "", "    Domain: plant.example", "    Host Name: <none>"},
        {"", "scale-01", "    Domain: <none>", "    Host Name: scale-01"},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(0);
        device.m_network.m_bDhcp = 0;
        device.m_network.m_strDomain = c.domain;
        device.m_network.m_strHostName = c.host;
        const Lines section = Section(Report(device), "Network Settings:");
        // A static configuration gives exactly seven lines: the heading, IP address, subnet mask,
        // gateway, DNS server, domain and host name. The count is asserted first because the
        // checks below index up to element 6, and a shorter section would be read past its end.
        ASSERT_EQ(7u, section.size()) << c.domain << "/" << c.host;
        EXPECT_EQ("    IP Address: 0.0.0.0", section[1]);
        EXPECT_EQ(c.domainLine, section[5]);
        EXPECT_EQ(c.hostLine, section[6]);
    }
}

// Both ports have scenarios that print a section on a known product, so their absence here comes
// from the product name alone. The report still ends with a CR LF after the network section, with
// no blank line behind it.
TEST(ReportBuilder, DeviceOutsideTheCatalogueShowsHeaderAndNetworkOnly) {
    CDeviceData device = KnownDevice(2, "Acme Widget 9");
    device.GetPort(0).m_nScenario = SCENARIO_TCP_SERVER;
    device.GetPort(1).m_nScenario = SCENARIO_TCP_CLIENT;
    EXPECT_EQ(
        "The Acme Widget 9 with MAC address 02:00:00:12:34:56 will be configured with the following settings:\r\n"
        "\r\n"
        "Network Settings:\r\n"
        "    Obtain an IP address automatically using DHCP.\r\n",
        Report(device));
}

// Walks the scenario numbers 0 to 21 and one value beyond each end, 22 and -1. Numbers without a
// text still print an empty line in its place, so the layout of the section does not shift. Plain
// numbers are used in the table, which ties each text to the numeric value and not just to the
// constant's name.
TEST(ReportBuilder, EveryScenarioShowsItsText) {
    struct Case { int scenario; std::string text; };
    const Case cases[] = {
        {0, "This port is not configured. It will be reset to device defaults."},
        {1, kComviaText},
        {2, "Console Management. Access the console port of your router, switch or server over a network connection."},
        {3, "Printer. Other UNIX systems use the LPD protocol to print to the printer connected to the serial port."},
        {4, "Terminal. A terminal is connected to the serial port."},
        {5, ""},
        {6, "Modem Emulation. The Zuvo device acts like a modem and seamlessly sends and receives data over an "
            "Ethernet network instead of a PSTN (Public Switched Telephone Network)."},
        {7, ""},
        {8, "Incoming Modem Connection. The modem attached to this serial port accepts incoming calls from other "
            "systems/devices that are sending or receiving clear text data."},
        {9, "Incoming Modem/PPP Connection. The modem attached to this serial port accepts incoming calls from "
            "other systems/devices that are using the PPP protocol. "},
        {10, "Outgoing Modem Connection. The modem attached to this serial port dials out to another "
             "system/device that is sending or receiving clear text data."},
        {11, "Outgoing Modem/PPP Connection. The modem attached to this serial port dials out to the Internet or "
             "other networks using the PPP protocol."},
        {12, ""},
        {13, ""},
        {14, kTcpServerText},
        {15, "Outgoing TCP Connection. Enables the device attached to this serial port to automatically establish "
             "TCP connections to another system/device on the network when serial port activity is detected. "
             "Data can be sent and received. Also known as TCP Client."},
        {16, "Incoming Telnet Connection. Other systems/devices establish a Telnet connection to the device "
             "attached to this serial port. Used for Console Management. Also known as Reverse Telnet or RFC 2217."},
        {17, "Incoming SSH Connection. Other systems/devices establish a SSH connection to the device attached to "
             "this serial port. Used for Console Management. Also known as Reverse SSH."},
        {18, "Serial Bridge. Connects two serial devices to each other using Zuvo devices to bridge serial data "
             "over the network. Data can be sent and received. Also known as Serial Tunneling."},
        {19, "Incoming UDP Connection. The device attached to this serial port receives data from one or multiple "
             "systems/devices on the network. Used for Data Collection. Also known as UDP Server."},
        {20, "Outgoing UDP Connection. Enables the device attached to this serial port to simultaneously send "
             "data to one or multiple systems/devices on the network. Used for Data Distribution. Also known as "
             "UDP Client."},
        {21, "Custom configuration. This port is currently configured with device defaults."},
        {22, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(1);
        device.GetPort(0).m_nScenario = c.scenario;
        const Lines lines = AfterNetwork(device);
        // The indexes used below are the separating blank line, the port heading, the scenario
        // text and the blank line after it. Four is also the full length for an unconfigured port,
        // so the check cannot ask for more.
        ASSERT_GE(lines.size(), 4u) << c.scenario;
        EXPECT_EQ("", lines[0]) << c.scenario;
        EXPECT_EQ("Serial Port 1:", lines[1]) << c.scenario;
        EXPECT_EQ(c.text, lines[2]) << c.scenario;
        EXPECT_EQ("", lines[3]) << c.scenario;
    }
}

// Each port gives four lines: blank, heading, text, blank. With two such ports, two blank lines
// meet in the middle, one closing port 1 and one opening port 2. The description appears in
// brackets after the port number, and the brackets vanish when it is empty, as on port 2.
TEST(ReportBuilder, UnconfiguredAndCustomPortsStopAfterTheirText) {
    struct Case { int scenario; const char* text; };
    const Case cases[] = {
        {SCENARIO_NONE, "This port is not configured. It will be reset to device defaults."},
        {SCENARIO_CUSTOM, "Custom configuration. This port is currently configured with device defaults."},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(2);
        device.GetPort(0).m_nScenario = c.scenario;
        device.GetPort(0).m_strDescription = "Console";
        device.GetPort(1).m_nScenario = c.scenario;
        // The extra parentheses around Lines{...} are needed because the preprocessor would
        // otherwise take the commas inside the braces as separators between macro arguments.
        EXPECT_EQ((Lines{"", "Serial Port 1 (Console):", c.text, "", "", "Serial Port 2:", c.text, ""}),
                  AfterNetwork(device))
            << c.scenario;
    }
}

// The two empty strings after the heading are different things: the first is the empty scenario
// text, the second the blank line that comes before the serial settings. The values are those of a
// port nobody has changed, so this test also pins the defaults of 9600 baud, 8 data bits, no
// parity, 1 stop bit and software flow control.
TEST(ReportBuilder, ScenarioWithoutTextStillShowsSerialSettings) {
    CDeviceData device = KnownDevice(1);
    device.GetPort(0).m_nScenario = SCENARIO_MODEM;
    EXPECT_EQ((Lines{"", "Serial Port 1:", "", "", "Serial Settings:", "    Baud Rate: 9600", "    Data Bits: 8",
                     "    Parity: None", "    Stop Bits: 1", "    Flow Control: Software"}),
              AfterNetwork(device));
}

// Parity values 1 to 5 read None, Even, Odd, Mark and Space, and flow control values 1 to 3 read
// None, Hardware and Software. The rows with 0, 4, 6 and -1 check that a value outside those
// ranges falls back to "None". Baud rate, data bits and stop bits are printed as plain numbers.
TEST(ReportBuilder, SerialLineSettingsTexts) {
    struct Case { int baud, dataBits, parity, stopBits, flow; const char* parityText; const char* flowText; };
    const Case cases[] = {
        {9600, 8, 1, 1, 1, "None", "None"},
        {115200, 7, 2, 2, 2, "Even", "Hardware"},
        {300, 5, 3, 1, 3, "Odd", "Software"},
        {1200, 6, 4, 1, 0, "Mark", "None"},
        {2400, 8, 5, 1, 4, "Space", "None"},
        {4800, 8, 0, 1, -1, "None", "None"},
        {19200, 8, 6, 1, 3, "None", "Software"},
        {38400, 8, -1, 1, 2, "None", "Hardware"},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(1);
        CPortData& port = device.GetPort(0);
        // This scenario adds no connection line after the flow control, so the section can be
        // compared in full with the six expected lines.
        port.m_nScenario = SCENARIO_CONSOLE_MANAGEMENT;
        port.m_nBaudRate = c.baud;
        port.m_nDataBits = c.dataBits;
        port.m_nParity = c.parity;
        port.m_nStopBits = c.stopBits;
        port.m_nFlowControl = c.flow;
        EXPECT_EQ((Lines{"Serial Settings:", "    Baud Rate: " + std::to_string(c.baud),
                         "    Data Bits: " + std::to_string(c.dataBits), std::string("    Parity: ") + c.parityText,
                         "    Stop Bits: " + std::to_string(c.stopBits),
                         std::string("    Flow Control: ") + c.flowText}),
                  Section(Report(device), "Serial Settings:"))
            << c.parity << "/" << c.flow;
    }
}

// Index 2 is serial port 3, and the printed number is a base plus that port number: 2000 for
// Telnet gives 2003, 2600 for SSH gives 2603, and 2100 for both TCP and UDP gives 2103. The last
// two rows are scenarios without such a line, where the section ends with the flow control.
TEST(ReportBuilder, ServerScenariosNameTheirPortNumber) {
    struct Case { int scenario; const char* line; };
    const Case cases[] = {
        {SCENARIO_TELNET_SERVER, "    Telnet to TCP port 2003 to access the device attached to this serial port."},
        {SCENARIO_SSH_SERVER, "    SSH to TCP port 2603 to securely access the device attached to this serial port."},
        {SCENARIO_TCP_SERVER, "    Connect to TCP port 2103 to access the device attached to this serial port."},
        {SCENARIO_UDP_SERVER, "    Connect to UDP port 2103 to send data to the device attached to this serial port."},
        {SCENARIO_CONSOLE_MANAGEMENT, "    Flow Control: Software"},
        {SCENARIO_MODEM_EMULATION, "    Flow Control: Software"},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(4);
        // The other three ports keep their initial scenario, which must print no serial settings,
        // because Section returns the first block it finds under that heading.
        device.GetPort(2).m_nScenario = c.scenario;
        const Lines section = Section(Report(device), "Serial Settings:");
        // Calling back() on an empty vector is undefined behaviour, so a missing section has to
        // end the test here.
        ASSERT_FALSE(section.empty()) << c.scenario;
        EXPECT_EQ(c.line, section.back()) << c.scenario;
    }
}

// The COM port name is filled in both rows, so only the map flag decides whether the mapping line
// appears. Index 1 is used to show that the line carries the serial port number 2 and not the
// index.
TEST(ReportBuilder, ComviaPortMapsToThisComputerOnlyWhenAsked) {
    struct Case { int map; Lines serial; };
    const Case cases[] = {
        {1, {"Serial Settings:", "    All settings are controlled by the application through Comvia.",
             "    Map Serial Port 2 to COM12 on computer WORKBENCH."}},
        {0, {"Serial Settings:", "    All settings are controlled by the application through Comvia."}},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(2);
        CPortData& port = device.GetPort(1);
        port.m_nScenario = SCENARIO_COMVIA;
        port.m_bMapComPort = c.map;
        port.m_strComPort = "COM12";
        EXPECT_EQ(c.serial, Section(Report(device), "Serial Settings:")) << c.map;
    }
    // Without a name given, the builder names the computer it runs on.
    CDeviceData device = KnownDevice(1);
    device.GetPort(0).m_nScenario = SCENARIO_COMVIA;
    device.GetPort(0).m_bMapComPort = 1;
    device.GetPort(0).m_strComPort = "COM3";
    // The expected name comes from ComputerName() at run time, so the test does not depend on the
    // machine it runs on.
    const Lines section = Section(CReportBuilder().Build(device), "Serial Settings:");
    ASSERT_EQ(3u, section.size());
    EXPECT_EQ("    Map Serial Port 1 to COM3 on computer " + ComputerName() + ".", section[2]);
}

// Checks the lines that follow the five serial settings when a port opens connections itself. Each
// row holds a function that fills the port, because a tunnel is made through SetupTunnel while the
// other rows set single fields. Connect mode 2 is the DCD line and 3 is arriving data; services 3
// and 4 read Telnet and SSL.
TEST(ReportBuilder, OutgoingTcpLines) {
    struct Case {
        const char* name;
        std::function<void(CPortData&)> setup;
        Lines lines;
    };
    // A tunnel prints one line, naming a serial port on the remote device, with no connect mode or
    // service. With a description the address moves into brackets; without one the address stands
    // alone. The last row pins what out-of-range values give: mode 9 leaves "Connect " with its
    // trailing space, and service 0 reads "Default".
    const Case cases[] = {
        {"tunnel to port 3", [](CPortData& p) { p.SetupTunnel("10.0.0.9", 3); },
         {"    Connect to serial port 3 on remote device 10.0.0.9"}},
        {"with description",
         [](CPortData& p) {
             p.m_tcpClient.m_destination.m_strDescription = "Scale server";
             p.m_tcpClient.m_destination.m_strAddress = "scales.example";
             p.m_tcpClient.m_destination.m_nPort = 4000;
             p.m_tcpClient.m_nConnectMode = 2;
             p.m_tcpClient.m_nService = 3;
         },
         {"    Connect to remote device Scale server (scales.example, TCP port 4000)",
          "    Connect when DCD on the serial port goes high.", "    Service: Telnet"}},
        {"without description",
         [](CPortData& p) {
             p.m_tcpClient.m_destination.m_strAddress = "10.0.0.20";
             p.m_tcpClient.m_destination.m_nPort = 23;
             p.m_tcpClient.m_nConnectMode = 3;
             p.m_tcpClient.m_nService = 4;
         },
         {"    Connect to 10.0.0.20, TCP port 23", "    Connect when data arrives at the serial port.",
          "    Service: SSL"}},
        {"empty data, values out of range",
         [](CPortData& p) {
             p.m_tcpClient.m_nConnectMode = 9;
             p.m_tcpClient.m_nService = 0;
         },
         {"    Connect to , TCP port 0", "    Connect ", "    Service: Default"}},
    };
    // Both scenarios must print the same lines for the same data, so the tunnel wording follows
    // from how the port was set up and not from the scenario.
    for (const int scenario : {SCENARIO_TCP_CLIENT, SCENARIO_SERIAL_BRIDGE}) {
        for (const Case& c : cases) {
            CDeviceData device = KnownDevice(1);
            device.GetPort(0).m_nScenario = scenario;
            c.setup(device.GetPort(0));
            Lines section = Section(Report(device), "Serial Settings:");
            // Six lines are the heading and the five serial settings. They must be there before
            // element 5 is read and the first six are erased. Finding the flow control at index 5
            // confirms that the cut leaves just the connection lines.
            ASSERT_GE(section.size(), 6u) << c.name;
            EXPECT_EQ("    Flow Control: Software", section[5]) << c.name;
            section.erase(section.begin(), section.begin() + 6);
            EXPECT_EQ(c.lines, section) << scenario << " " << c.name;
        }
    }
}

// Uses four ports with different scenarios to show that each port's client lines stand directly
// under its own serial settings. Port 1 has a TCP target, port 2 two UDP targets in the order they
// were added, port 3 none, and port 4 is a server that also holds client data.
TEST(ReportBuilder, ClientLinesFollowTheirPortInOrder) {
    CDeviceData device = KnownDevice(4);
    device.GetPort(0).m_nScenario = SCENARIO_TCP_CLIENT;
    device.GetPort(0).m_tcpClient.m_destination.m_strAddress = "10.0.0.20";
    device.GetPort(0).m_tcpClient.m_destination.m_nPort = 5000;
    device.GetPort(1).m_nScenario = SCENARIO_UDP_CLIENT;
    CDestinationData first;
    first.m_strDescription = "Historian";
    first.m_strAddress = "10.0.0.30";
    first.m_nPort = 6000;
    CDestinationData second;
    second.m_strAddress = "239.1.1.1";
    second.m_nPort = 6001;
    device.GetPort(1).m_udpClient.AddDestination(first);
    device.GetPort(1).m_udpClient.AddDestination(second);
    device.GetPort(2).m_nScenario = SCENARIO_UDP_CLIENT;  // no destinations
    // Client data of a scenario that does not use it stays out.
    device.GetPort(3).m_nScenario = SCENARIO_TCP_SERVER;
    device.GetPort(3).m_tcpClient.m_destination.m_strAddress = "10.0.0.99";
    device.GetPort(3).m_udpClient.AddDestination(first);

    const std::string tcpText =
        "Outgoing TCP Connection. Enables the device attached to this serial port to automatically establish "
        "TCP connections to another system/device on the network when serial port activity is detected. "
        "Data can be sent and received. Also known as TCP Client.";
    const std::string udpText =
        "Outgoing UDP Connection. Enables the device attached to this serial port to simultaneously send "
        "data to one or multiple systems/devices on the network. Used for Data Distribution. Also known as "
        "UDP Client.";
    const Lines serial = {"Serial Settings:", "    Baud Rate: 9600", "    Data Bits: 8", "    Parity: None",
                          "    Stop Bits: 1", "    Flow Control: Software"};
    Lines expected;
    // Appends to the expected list by reference, so the calls below read in the same order as the
    // report. Each port's block begins with an empty string, the blank line that separates it from
    // what stands before.
    auto add = [&expected](const Lines& more) { expected.insert(expected.end(), more.begin(), more.end()); };
    add({"", "Serial Port 1:", tcpText, ""});
    add(serial);
    // Connect mode and service were not set on this port, so these two lines also pin their
    // defaults: a permanent connection and raw TCP.
    add({"    Connect to 10.0.0.20, TCP port 5000", "    Connect always (permanent connection).",
         "    Service: Raw TCP"});
    add({"", "Serial Port 2:", udpText, ""});
    add(serial);
    add({"    Send data to remote device Historian (10.0.0.30, UDP port 6000)",
         "    Send data to 239.1.1.1, UDP port 6001"});
    // With no destinations the section simply ends after the flow control, with no placeholder
    // line.
    add({"", "Serial Port 3:", udpText, ""});
    add(serial);
    add({"", "Serial Port 4:", kTcpServerText, ""});
    add(serial);
    add({"    Connect to TCP port 2104 to access the device attached to this serial port."});
    EXPECT_EQ(expected, AfterNetwork(device));
}

// Authentication 1 and 2 read Open and Shared, encryption 1 and 2 read Disabled and WEP; the
// values 0 and 3 leave the line out altogether. The key line appears only when a key is stored,
// with one asterisk per character. With automatic SSID on, the stored name "ignored" is not shown.
TEST(ReportBuilder, WirelessSettings) {
    struct Case {
        int autoSsid; const char* ssid; uint16_t auth; uint16_t encryption; std::string key; uint16_t country;
        Lines lines;
    };
    const Case cases[] = {
        {1, "ignored", 1, 1, "", 0,
         {"Wireless Settings:", "    Automatically connect to any available wireless network.",
          "    Network Authentication: Open", "    Data Encryption: Disabled", "    Country/Region: United States"}},
        {0, "Plant-Floor", 2, 2, "0123456789", 38,
         {"Wireless Settings:", "    Network Name (SSID): Plant-Floor", "    Network Authentication: Shared",
          "    Data Encryption: WEP", "    Network Key: **********", "    Country/Region: Canada"}},
        {0, "Plant-Floor", 0, 0, std::string(26, 'A'), 81,
         {"Wireless Settings:", "    Network Name (SSID): Plant-Floor", "    Network Key: " + std::string(26, '*'),
          "    Country/Region: Germany"}},
        {1, "", 3, 3, "", 237,
         {"Wireless Settings:", "    Automatically connect to any available wireless network.",
          "    Country/Region: Zimbabwe"}},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(0);
        CNetworkData& n = device.m_network;
        n.m_discovered.m_isWirelessModel = true;
        n.m_bAutoSsid = c.autoSsid;
        n.m_strSsid = c.ssid;
        n.m_nAuthentication = c.auth;
        n.m_nEncryption = c.encryption;
        n.m_strNetworkKey = c.key;
        n.m_nCountry = c.country;
        const std::string report = Report(device);
        EXPECT_EQ(c.lines, Section(report, "Wireless Settings:")) << c.auth << "/" << c.encryption;
        // Searching for an empty string succeeds at position 0, so rows without a key have to skip
        // this check or it would fail each time.
        if (!c.key.empty()) {
            EXPECT_EQ(std::string::npos, report.find(c.key));
        }
    }
    // Not a wireless model: no section, whatever the settings hold.
    CDeviceData wired = KnownDevice(0);
    wired.m_network.m_strNetworkKey = "0123456789";
    EXPECT_TRUE(Section(Report(wired), "Wireless Settings:").empty());
}

// The custom APN is added in brackets behind the regular one and does not replace it. In the last
// row both lines end in a space after the colon, because the builder prints the empty texts as
// they are.
TEST(ReportBuilder, MobileSettingsWithAndWithoutCustomApn) {
    struct Case { const char* provider; const char* apn; const char* customApn; Lines lines; };
    const Case cases[] = {
        {"Acme Mobile", "internet.acme", "",
         {"Mobile Settings:", "    Mobile Provider: Acme Mobile", "    Mobile Service: internet.acme"}},
        {"Acme Mobile", "internet.acme", "plant.apn",
         {"Mobile Settings:", "    Mobile Provider: Acme Mobile",
          "    Mobile Service: internet.acme (plant.apn)"}},
        // No provider stored (the carrier offered none): the text as stored, not "<none>".
        {"", "", "", {"Mobile Settings:", "    Mobile Provider: ", "    Mobile Service: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider);
        CDeviceData device = KnownDevice(0);
        CDiscoveredDevice& r = device.m_network.m_discovered;
        r.m_isMobileModel = true;
        r.m_mobileProvider = c.provider;
        r.m_mobileApn = c.apn;
        r.m_mobileCustomApn = c.customApn;
        // Only the row without a provider also gets the provider id -1, so that the name and the
        // id both say that none was chosen.
        if (c.provider[0] == '\0') {
            r.SetMobileProviderId(-1);
        }
        EXPECT_EQ(c.lines, Section(Report(device), "Mobile Settings:"));
    }
    CDeviceData wired = KnownDevice(0);
    wired.m_network.m_discovered.m_mobileApn = "internet.acme";
    EXPECT_TRUE(Section(Report(wired), "Mobile Settings:").empty());
}

// The section needs both a managed model and the use flag; the first two rows each lack one and
// expect no lines, which is what Section returns for an absent heading. Within the section, the
// proxy block depends on the proxy flag alone: the third row stores credentials and a persistent
// connection, and none of it is printed. Login and password lines appear independently, each only
// when its text is not empty.
TEST(ReportBuilder, ManagementServerAndProxy) {
    struct Case {
        const char* name;
        bool managed, use, customId, proxy, persistent;
        const char* login;
        const char* password;
        Lines lines;
    };
    // The password in the last row is 6 bytes long in UTF-8, but two of its characters take 2
    // bytes each, so 4 asterisks are expected. The literal is split before the 1 because a hex
    // escape takes in as many hex digits as follow it.
    const Case cases[] = {
        {"not a managed model", false, true, false, false, false, "", "", {}},
        {"server not used", true, false, false, true, false, "", "", {}},
        {"default id, no proxy", true, true, false, false, true, "proxyuser", "secret", {
             "Velmara Settings:", "    IP Address: 10.9.8.7", "    Using default Device ID."}},
        {"proxy without credentials", true, true, true, true, false, "", "", {
             "Velmara Settings:", "    IP Address: 10.9.8.7", "    Using a Custom Device ID of: line-4",
             "    Proxy Server Settings:", "        IP Address: 192.168.1.5", "        Port: 8080",
             "        Not using persistent connection."}},
        {"proxy with credentials", true, true, false, true, true, "proxyuser", "s3cr3t!", {
             "Velmara Settings:", "    IP Address: 10.9.8.7", "    Using default Device ID.",
             "    Proxy Server Settings:", "        IP Address: 192.168.1.5", "        Port: 8080",
             "        Login: proxyuser", "        Password: *******", "        Using persistent connection."}},
        {"password only, counted in characters", true, true, false, true, false, "", "p\xC3\xA4\xC3\x9F" "1", {
             "Velmara Settings:", "    IP Address: 10.9.8.7", "    Using default Device ID.",
             "    Proxy Server Settings:", "        IP Address: 192.168.1.5", "        Port: 8080",
             "        Password: ****", "        Not using persistent connection."}},
    };
    for (const Case& c : cases) {
        CDeviceData device = KnownDevice(0);
        CDiscoveredDevice& r = device.m_network.m_discovered;
        r.m_isManagedModel = c.managed;
        r.m_useManagementServer = c.use;
        r.m_managementServer = CIpAddress(10, 9, 8, 7);
        r.m_useCustomDeviceId = c.customId;
        r.m_customDeviceId = "line-4";
        r.m_useProxy = c.proxy;
        r.m_proxyAddress = CIpAddress(192, 168, 1, 5);
        r.m_proxyPort = 8080;
        r.m_proxyUserName = c.login;
        r.m_proxyPassword = c.password;
        r.m_persistentConnection = c.persistent;
        const std::string report = Report(device);
        EXPECT_EQ(c.lines, Section(report, "Velmara Settings:")) << c.name;
        // An empty password would be found at position 0, so the search is made only when there is
        // something to hide.
        if (*c.password) {
            EXPECT_EQ(std::string::npos, report.find(c.password)) << c.name;
        }
    }
}

// Puts a text full of line breaks into one field at a time and checks that it stays on its own
// line. A field that is newly printed in the report needs a row in this table, and the build
// function below has to make that field visible.
TEST(ReportBuilder, TypedTextsCannotForgeReportLines) {
    // Line breaks, other control characters, NEL and the Unicode line separator.
    const std::string payload = "a\r\nb\nc\rd\te\x01" "f\x7Fg\xC2\x85h\xE2\x80\xA8i\xE2\x80\xA9j";
    // Each control character becomes one space, so the CR LF after "a" gives two. NEL takes 2
    // bytes and the line and paragraph separators 3 bytes each, yet each gives a single space,
    // since whole characters are replaced and not bytes.
    const std::string shown = "a  b c d e f g h i j";
    using Setter = std::function<void(CDeviceData&, std::string& computer, const std::string& text)>;
    // A setter can reach both the device and the computer name, because that name goes to the
    // builder's constructor and is not part of the device.
    struct Case { const char* field; Setter set; };
    const Case cases[] = {
        {"product name", [](CDeviceData& d, std::string&, const std::string& t) { d.m_strProductName = t; }},
        {"host name", [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_strHostName = t; }},
        {"domain", [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_strDomain = t; }},
        {"SSID", [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_strSsid = t; }},
        {"mobile provider",
         [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_discovered.m_mobileProvider = t; }},
        {"APN", [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_discovered.m_mobileApn = t; }},
        {"custom APN",
         [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_discovered.m_mobileCustomApn = t; }},
        {"device id",
         [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_discovered.m_customDeviceId = t; }},
        {"proxy login",
         [](CDeviceData& d, std::string&, const std::string& t) { d.m_network.m_discovered.m_proxyUserName = t; }},
        {"port description", [](CDeviceData& d, std::string&, const std::string& t) { d.GetPort(1).m_strDescription = t; }},
        {"COM port name", [](CDeviceData& d, std::string&, const std::string& t) { d.GetPort(0).m_strComPort = t; }},
        {"computer name", [](CDeviceData&, std::string& computer, const std::string& t) { computer = t; }},
        {"TCP description",
         [](CDeviceData& d, std::string&, const std::string& t) { d.GetPort(1).m_tcpClient.m_destination.m_strDescription = t; }},
        {"TCP destination",
         [](CDeviceData& d, std::string&, const std::string& t) { d.GetPort(1).m_tcpClient.m_destination.m_strAddress = t; }},
        {"tunnel destination",
         [](CDeviceData& d, std::string&, const std::string& t) { d.GetPort(3).SetupTunnel(t, 1); }},
        {"UDP description",
         [](CDeviceData& d, std::string&, const std::string& t) { d.GetPort(2).m_udpClient.m_destinations[0]->m_strDescription = t; }},
        {"UDP address",
         [](CDeviceData& d, std::string&, const std::string& t) { d.GetPort(2).m_udpClient.m_destinations[0]->m_strAddress = t; }},
    };
    // Turns on every condition that a field in the table depends on: DHCP off for domain and host
    // name, automatic SSID off for the SSID, the model flags for their sections, and a fitting
    // scenario on each port. The setter runs last so that its text replaces the filler value, and
    // the UDP setters rely on the destination added before them.
    auto build = [](const Setter& set, const std::string& text) {
        CDeviceData device = KnownDevice(4);
        CNetworkData& n = device.m_network;
        CDiscoveredDevice& r = n.m_discovered;
        n.m_bDhcp = 0;
        r.m_isWirelessModel = r.m_isMobileModel = r.m_isManagedModel = true;
        n.m_bAutoSsid = 0;
        n.m_strSsid = "ssid";
        r.m_mobileCustomApn = "custom";
        r.m_useManagementServer = r.m_useCustomDeviceId = r.m_useProxy = true;
        r.m_proxyUserName = "login";
        device.GetPort(0).m_nScenario = SCENARIO_COMVIA;
        device.GetPort(0).m_bMapComPort = 1;
        device.GetPort(1).m_nScenario = SCENARIO_TCP_CLIENT;
        device.GetPort(1).m_tcpClient.m_destination.m_strDescription = "described";
        device.GetPort(2).m_nScenario = SCENARIO_UDP_CLIENT;
        CDestinationData destination;
        destination.m_strDescription = "described";
        device.GetPort(2).m_udpClient.AddDestination(destination);
        device.GetPort(3).m_nScenario = SCENARIO_SERIAL_BRIDGE;
        device.GetPort(3).SetupTunnel("peer", 1);
        std::string computer = "WORKBENCH";
        set(device, computer, text);
        return CReportBuilder(computer).Build(device);
    };
    for (const Case& c : cases) {
        // The comparison is with a build that holds "x" in the same field, not with an untouched
        // device. Some lines exist only when a field is filled, so both builds need a non-empty
        // text for their line counts to be comparable.
        const std::string plain = build(c.set, "x");
        const std::string forged = build(c.set, payload);
        // Proves that the field really reached the report. Without this, a field that is never
        // printed would pass the line count below for the wrong reason.
        EXPECT_NE(std::string::npos, forged.find(shown)) << c.field;
        // Split also reports stray CR or LF characters, while the equal count catches a complete
        // CR LF that would have started a new line.
        EXPECT_EQ(Split(plain).size(), Split(forged).size()) << c.field;
    }
    // Ordinary non-ASCII text passes unchanged.
    const Setter description = [](CDeviceData& d, std::string&, const std::string& t) {
        d.GetPort(1).m_strDescription = t;
    };
    // The two bytes of the umlaut must come through unchanged, although NEL above, also a two-byte
    // sequence, is replaced. The literals are split before the "d" because it is a hex digit and
    // would be read as part of the escape.
    EXPECT_NE(std::string::npos, build(description, "Waage S\xC3\xBC" "d").find("Serial Port 2 (Waage S\xC3\xBC" "d):"));
}
