/*
 * Checks the settings model of a device: what new ports start with, which data objects a visitor
 * reaches, and how network settings compare with what discovery reported. The network tests share
 * one path: Record builds a discovery record, LoadFromDiscovery takes it into the settings, the
 * test edits fields, and the Is...Changed methods compare them with that record. Small lookups
 * follow, such as report texts, country names and the string table. The COM port name service is
 * set process-wide, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ComPortNames.h"
#include "config/Countries.h"
#include "config/DeviceData.h"
#include "util/StringTable.h"

namespace {

// Records the order of the walk.
class CTraceVisitor : public CDataVisitor {
public:
    void VisitDevice(CDeviceData&) override { trace.push_back("device"); }
    void VisitNetwork(CNetworkData&) override { trace.push_back("network"); }
    void VisitPort(CPortData& p) override { trace.push_back("port" + std::to_string(p.m_nPort)); }
    void VisitTcpClient(CTcpClientData&) override { trace.push_back("tcp"); }
    void VisitUdpClient(CUdpClientData&) override { trace.push_back("udp"); }
    void VisitPPP(CPPPData&) override { trace.push_back("ppp"); }
    std::vector<std::string> trace;
};

// Takes the place of the COM port name service and keeps the released names in call order.
// ReleasePort reports success, and a name given back twice would show as two entries.
class CRecordingNames : public IComPortNames {
public:
    bool ReleasePort(const std::string& name) override {
        released.push_back(name);
        return true;
    }
    std::vector<std::string> released;
};

// Fills in the same static addresses whether dhcp is set or not, so a test can tell a reported
// address from one taken over into the settings. ComputeSupportState runs last, once the fields
// are filled.
CDiscoveredDevice Record(const char* product, bool dhcp) {
    CDiscoveredDevice r;
    r.m_productName = product;
    r.m_mac = CMacAddress("02:00:00:12:34:56");
    r.m_dhcpEnabled = dhcp;
    r.m_ipAddress = CIpAddress(10, 1, 0, 20);
    r.m_subnetMask = CIpAddress(255, 255, 255, 0);
    r.m_gateway = CIpAddress(10, 1, 0, 1);
    r.m_anyNetwork = 1;
    r.m_encryption = 1;
    r.m_authentication = 1;
    r.ComputeSupportState();
    return r;
}

}  // namespace

// Port numbers start at 1 while GetPort takes an index from 0, so index 3 is port 4.
TEST(DeviceData, NewPortsAreNumberedAndReset) {
    CDeviceData device(4);
    ASSERT_EQ(4, device.GetPortCount());
    for (int i = 0; i < 4; ++i) {
        const CPortData& p = device.GetPort(i);
        EXPECT_EQ(i + 1, p.m_nPort);
        EXPECT_EQ(PORT_NOT_CONFIGURED, p.m_nState);
        EXPECT_EQ(9600, p.m_nBaudRate);
        EXPECT_EQ(8, p.m_nDataBits);
        EXPECT_EQ(1, p.m_nStopBits);
        EXPECT_EQ(CPortData::PARITY_NONE, p.m_nParity);
        EXPECT_EQ(CPortData::FLOW_SOFTWARE, p.m_nFlowControl);
        EXPECT_EQ(SCENARIO_NONE, p.m_nScenario);
        EXPECT_EQ("vt100", p.m_strTerminalType);
        EXPECT_EQ(CTcpClientData::SERVICE_RAW, p.m_tcpClient.m_nService);
    }
    EXPECT_EQ(4, device.CountPortsNotConfigured());
    EXPECT_TRUE(device.HasSeveralPorts());
    EXPECT_EQ(0, CDeviceData().GetPortCount());
}

// The record goes straight into m_discovered because the walk depends on the discovered model as
// well as on the scenarios of the ports. A port's client data comes directly after the port
// itself.
TEST(DeviceData, WalkOrderAndWhatIsVisited) {
    CDeviceData device(3);
    device.m_network.m_discovered = Record("Termora KX 8", false);
    device.GetPort(0).m_nScenario = SCENARIO_TCP_CLIENT;  // empty TCP data is still visited
    device.GetPort(1).m_nScenario = SCENARIO_UDP_CLIENT;  // so is an empty list
    // The serial bridge walks the TCP client data too, hence the second tcp in the expected trace.
    device.GetPort(2).m_nScenario = SCENARIO_SERIAL_BRIDGE;
    CTraceVisitor v;
    device.Accept(v);
    EXPECT_EQ((std::vector<std::string>{"device", "network", "ppp", "port1", "tcp", "port2", "udp",
                                        "port3", "tcp"}),
              v.trace);

    device.GetPort(0).m_nScenario = SCENARIO_TCP_SERVER;
    device.GetPort(1).m_nScenario = SCENARIO_CUSTOM;
    device.GetPort(2).m_nScenario = SCENARIO_NONE;
    CTraceVisitor plain;
    device.Accept(plain);
    EXPECT_EQ((std::vector<std::string>{"device", "network", "ppp", "port1", "port2", "port3"}),
              plain.trace);

    // Not a model the catalogue knows: network only.
    device.m_network.m_discovered = Record("Someone Else's Box", false);
    CTraceVisitor unknown;
    device.Accept(unknown);
    EXPECT_EQ((std::vector<std::string>{"device", "network"}), unknown.trace);
}

TEST(NetworkData, LoadingDhcpRecordChangesNothing) {
    CNetworkData n;
    n.LoadFromDiscovery(Record("Termora KX 8", true));
    EXPECT_TRUE(n.m_ipAddress.IsZero());  // static fields are not taken from a DHCP device
    EXPECT_EQ(1, n.m_bDhcp);
    EXPECT_EQ("02:00:00:12:34:56", n.m_mac.ToString());
    EXPECT_FALSE(n.IsIpConfigChanged());
    EXPECT_FALSE(n.IsWirelessChanged());

    CNetworkData fixed;
    fixed.LoadFromDiscovery(Record("Termora KX 8", false));
    EXPECT_EQ("10.1.0.20", fixed.m_ipAddress.ToString());
    EXPECT_FALSE(fixed.IsIpConfigChanged());
}

TEST(NetworkData, LeavingDhcpSendsNamesAndNonZeroValues) {
    CNetworkData n;
    n.LoadFromDiscovery(Record("Termora KX 8", true));
    // The record still says that DHCP is on, so this one switch counts as leaving DHCP, and the
    // names are reported as changed although nothing edited them.
    n.m_bDhcp = 0;
    EXPECT_TRUE(n.IsDhcpChanged());
    EXPECT_TRUE(n.IsHostNameChanged());
    EXPECT_TRUE(n.IsDomainChanged());
    // Still 0.0.0.0 here, which differs from the reported 10.1.0.20.
    EXPECT_TRUE(n.IsIpAddressChanged());
    n.m_ipAddress = CIpAddress(10, 1, 0, 20);  // same as reported, but leaving DHCP
    EXPECT_TRUE(n.IsIpAddressChanged());
    n.m_ipDnsServer = CIpAddress();
    EXPECT_FALSE(n.IsDnsServerChanged());  // zero, and the record had no DNS server either
}

TEST(NetworkData, EnteringDhcpChangesOnlyTheDhcpTest) {
    CNetworkData n;
    n.LoadFromDiscovery(Record("Termora KX 8", false));
    n.m_bDhcp = 1;
    n.m_ipAddress = CIpAddress(10, 9, 9, 9);
    EXPECT_TRUE(n.IsDhcpChanged());
    EXPECT_FALSE(n.IsIpAddressChanged());
    EXPECT_FALSE(n.IsSubnetMaskChanged());
    EXPECT_FALSE(n.IsGatewayChanged());
    EXPECT_FALSE(n.IsDnsServerChanged());
    EXPECT_FALSE(n.IsHostNameChanged());
    EXPECT_FALSE(n.IsDomainChanged());
}

TEST(NetworkData, WirelessChanges) {
    CNetworkData n;
    n.LoadFromDiscovery(Record("Zuvo Linkra Wi-NQ", false));
    EXPECT_FALSE(n.IsWirelessChanged());
    n.m_strNetworkKey = "0123456789";  // a key alone is a change
    EXPECT_TRUE(n.IsWirelessChanged());
    n.m_strNetworkKey.clear();
    n.m_nCountry = 5;
    EXPECT_TRUE(n.IsCountryChanged());
    EXPECT_TRUE(n.IsWirelessChanged());
    n.m_nCountry = 0;
    n.m_strSsid = "Lab";
    EXPECT_TRUE(n.IsSsidChanged());
    n.m_strSsid = "lab";  // case matters
    EXPECT_TRUE(n.IsSsidChanged());
}

// Plays a device that comes back on DHCP with a new address after it was configured. The refresh
// takes the address and the DHCP flag and replaces the stored record, while the host name and DNS
// server entered by the user stay.
TEST(NetworkData, RefreshTakesAddressesButKeepsNames) {
    CNetworkData n;
    n.LoadFromDiscovery(Record("Termora KX 8", false));
    n.m_strHostName = "scale";
    n.m_ipDnsServer = CIpAddress(10, 1, 0, 53);
    CDiscoveredDevice back = Record("Termora KX 8", true);
    back.m_ipAddress = CIpAddress(10, 1, 0, 120);
    n.RefreshFromDiscovery(back);
    EXPECT_EQ("10.1.0.120", n.m_ipAddress.ToString());
    EXPECT_EQ(1, n.m_bDhcp);
    EXPECT_EQ("scale", n.m_strHostName);
    EXPECT_EQ("10.1.0.53", n.m_ipDnsServer.ToString());
    EXPECT_TRUE(n.m_discovered.m_dhcpEnabled);
}

TEST(PortData, ResetGivesTheComNameBackOnce) {
    CRecordingNames names;
    SetComPortNames(&names);
    CDeviceData device(2);
    CPortData& p = device.GetPort(1);
    p.m_strComPort = "COM7";
    p.m_nScenario = SCENARIO_COMVIA;
    p.m_nState = PORT_CONFIGURED;
    p.m_udpClient.AddDestination(CDestinationData{});
    p.Reset();
    // The first Reset empties m_strComPort, so the second has no name left to release.
    p.Reset();
    // names is a local object, so the pointer is withdrawn before the test ends; a later release
    // would otherwise go through a dangling pointer.
    SetComPortNames(nullptr);
    EXPECT_EQ(std::vector<std::string>{"COM7"}, names.released);
    EXPECT_TRUE(p.m_strComPort.empty());
    EXPECT_EQ(2, p.m_nPort);
    EXPECT_EQ(PORT_NOT_CONFIGURED, p.m_nState);
    EXPECT_TRUE(p.m_udpClient.m_destinations.empty());
}

// Destinations and connections are held through pointers. If a copy shared them, the change to b
// would show in a, and the first check would read 6000 instead of 5000.
TEST(PortData, CopiesAreDeep) {
    CPortData a(1);
    CDestinationData d;
    d.m_strAddress = "10.1.0.9";
    d.m_nPort = 5000;
    a.m_udpClient.AddDestination(d);
    CPortData b = a;
    b.m_udpClient.m_destinations[0]->m_nPort = 6000;
    EXPECT_EQ(5000u, a.m_udpClient.m_destinations[0]->m_nPort);

    CPPPData ppp;
    CPPPConnectionData account;
    account.m_strUsername = "dial";
    ppp.AddConnection(account);
    CPPPData copy = ppp;
    copy.m_connections[0]->m_strUsername = "other";
    EXPECT_EQ("dial", ppp.m_connections[0]->m_strUsername);
}

TEST(PortData, TunnelToThePeer) {
    CPortData p(3);
    // The peer's address becomes both the destination and part of its description. Port 3 with a
    // second argument of 3 leads to TCP port 2103.
    p.SetupTunnel("10.1.0.21", 3);
    EXPECT_EQ("tunnel to 10.1.0.21", p.m_tcpClient.m_destination.m_strDescription);
    EXPECT_EQ("10.1.0.21", p.m_tcpClient.m_destination.m_strAddress);
    EXPECT_EQ(2103u, p.m_tcpClient.m_destination.m_nPort);
    EXPECT_EQ(1, p.m_tcpClient.m_bTunnel);
    EXPECT_EQ(CTcpClientData::CONNECT_ALWAYS, p.m_tcpClient.m_nConnectMode);
}

// A COM name counts as taken once its port is selected, and the comparison is exact, so com3 stays
// free beside COM3. NeedsComviaInstall turns true at the last step, when a configured Comvia port
// also maps a COM port; the scenario without the mapping is not enough.
TEST(DeviceData, ComNamesAndRedirectorNeed) {
    CDeviceData device(3);
    device.GetPort(0).m_strComPort = "COM3";
    EXPECT_TRUE(device.IsComPortNameFree("COM3"));  // port 1 is not selected
    device.GetPort(0).m_nState = PORT_SELECTED;
    EXPECT_FALSE(device.IsComPortNameFree("COM3"));
    EXPECT_TRUE(device.IsComPortNameFree("com3"));
    EXPECT_FALSE(device.NeedsComviaInstall());
    device.GetPort(0).m_nState = PORT_CONFIGURED;
    device.GetPort(0).m_nScenario = SCENARIO_COMVIA;
    EXPECT_FALSE(device.NeedsComviaInstall());
    device.GetPort(0).m_bMapComPort = 1;
    EXPECT_TRUE(device.NeedsComviaInstall());
}

// A mode outside 1 to 3 gives an empty text, while service 0 gives the word Default.
TEST(TcpClientData, ReportTexts) {
    CTcpClientData t;
    const struct {
        int mode;
        const char* text;
    } modes[] = {{1, "always (permanent connection)."},
                 {2, "when DCD on the serial port goes high."},
                 {3, "when data arrives at the serial port."},
                 {0, ""},
                 {9, ""}};
    for (const auto& m : modes) {
        t.m_nConnectMode = m.mode;
        EXPECT_EQ(m.text, t.GetConnectModeText()) << m.mode;
    }
    const struct {
        int service;
        const char* text;
    } services[] = {{1, "Raw TCP"}, {2, "Rlogin"}, {3, "Telnet"}, {4, "SSL"}, {0, "Default"}};
    for (const auto& s : services) {
        t.m_nService = s.service;
        EXPECT_EQ(s.text, t.GetServiceText()) << s.service;
    }
}

// A country is chosen by its index, so inserting a name would shift the meaning of the indexes
// after it. With 238 names the valid range is 0 to 237, and an index on either side gives an empty
// string rather than an error.
TEST(Countries, FixedOrder) {
    ASSERT_EQ(238u, CountryNames().size());
    EXPECT_EQ("United States", CountryName(0));
    EXPECT_EQ("Zimbabwe", CountryName(237));
    EXPECT_EQ("", CountryName(238));
    EXPECT_EQ("", CountryName(-1));
}

TEST(StringTable, EveryLineParsesAndFormatsFill) {
    // The problems come back as text, so an empty result means that none were found. An id without
    // an entry also reads as an empty string.
    EXPECT_EQ("", StringTableProblems());
    EXPECT_EQ("Network Settings:", LoadString(37));
    EXPECT_EQ("", LoadString(999999));
    EXPECT_EQ("Serial Port 3 (Scale):", FormatString(5128, 3u, "Scale"));
    // The trailing blank of a text survives.
    EXPECT_EQ(' ', LoadString(5155).back());
}
