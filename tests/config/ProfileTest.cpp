/*
 * Checks that a device configuration survives the way into JSON text and back onto a device, and
 * that bad profiles, plan values and files are refused with problems that name the field. Record
 * makes a discovery record, Picked turns it into a device, and a configuration's pages function
 * fills that in as a user would. CProfile then carries it through FromDevice, ToJson, Parse and
 * Apply. Render closes the circle: two devices count as equal when they give the same script,
 * documents and report. The configurations sit in one table that the tests address by index, and
 * the file tests run in a directory and under a umask of their own.
 */
#include "config/Profile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config/CommandScriptBuilder.h"
#include "config/DeviceData.h"
#include "config/MobileProviders.h"
#include "config/RciDocumentBuilder.h"
#include "config/ReportBuilder.h"

namespace {

using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;
using Problems = std::vector<CProfileProblem>;

// Record gives this firmware to its devices by default. A case that needs another one overwrites
// it in its callback.
const char* const CLI_FIRMWARE = "Version 47132193_K";

// A device as discovery reports it: static settings, a DNS server.
CDiscoveredDevice Record(const std::string& product, uint8_t ports, uint8_t last,
                         const std::function<void(CDiscoveredDevice&)>& more = {}) {
    CDiscoveredDevice r;
    r.m_replyLevel = 2;
    r.m_productName = product;
    r.m_firmwareVersion = CLI_FIRMWARE;
    r.m_portCount = ports;
    r.m_mac = CMacAddress(0x02, 0x00, 0x00, 0x00, 0x00, last);
    r.m_ipAddress = CIpAddress(192, 0, 2, last);
    r.m_subnetMask = CIpAddress(255, 255, 255, 0);
    r.m_gateway = CIpAddress(192, 0, 2, 1);
    r.m_dnsServer = CIpAddress(192, 0, 2, 53);
    r.m_dnsReported = true;
    r.m_hostName = "zv" + std::to_string(last);
    r.m_domain = "example.com";
    // The callback has to run before ComputeSupportState, which takes no arguments and so can go
    // only by what the record holds at that moment. A firmware or model flag changed after it
    // would leave the support state of the default device.
    if (more) {
        more(r);
    }
    r.ComputeSupportState();
    return r;
}

CDiscoveredDevice Wireless(uint8_t last) {
    return Record("Termora KX 2 W", 2, last, [](CDiscoveredDevice& r) {
        r.m_isWirelessModel = true;
        r.m_anyNetwork = 1;
        r.m_authentication = 1;
        r.m_encryption = 1;
        r.m_ssid = "old";
        // The country count must match the number of codes filled in. Code 13 has to be among them
        // because the wireless configuration picks it; the case with a count of 1 and just code 0
        // shows Apply refusing that country.
        r.m_countryCodes[0] = 0;
        r.m_countryCodes[1] = 13;
        r.m_countryCodes[2] = 204;
        r.m_countryCount = 3;
    });
}

CDiscoveredDevice Cellular(uint8_t last) {
    return Record("Zuvo Linkra TRX GSM", 1, last, [](CDiscoveredDevice& r) {
        r.m_firmwareVersion = "Version 47132871_A";
        // Without a reported DNS server, Static leaves the names alone and the device cannot
        // resolve host names, so the cellular configurations give their destinations as IPv4
        // addresses.
        r.m_dnsReported = false;
        r.m_isMobileModel = true;
        r.m_isManagedModel = true;
        r.m_carrierKind = CARRIER_GSM;
    });
}

// As the discovery page makes it when the user picks the device.
CDeviceData Picked(const CDiscoveredDevice& found) {
    CDiscoveredDevice record(found);
    // The number of ports comes from the record, while the pages functions index ports directly. A
    // pages function therefore needs a record with enough ports: configuration 0 touches
    // GetPort(0) to GetPort(3) and is run on four- and eight-port devices.
    CDeviceData device(record.GetPortCount());
    device.m_strProductName = record.m_productName;
    device.m_network.LoadFromDiscovery(record);
    return device;
}

void Configure(CPortData& port, int scenario, const std::string& description = "") {
    // A scenario alone does not make a port configured, so number and state are set together. The
    // description is overwritten too, with an empty one when the caller gives none.
    port.m_nScenario = scenario;
    port.m_nState = PORT_CONFIGURED;
    port.m_strDescription = description;
}

CDestinationData Destination(const std::string& description, const std::string& address,
                             uint32_t port) {
    CDestinationData d;
    d.m_strDescription = description;
    d.m_strAddress = address;
    d.m_nPort = port;
    return d;
}

// The network settings page in static mode; the names only where it lets
// the user change them.
void Static(CDeviceData& device, CIpAddress ip) {
    CNetworkData& n = device.m_network;
    n.m_bDhcp = 0;
    n.m_ipAddress = ip;
    n.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
    n.m_ipGateway = CIpAddress(192, 0, 2, 1);
    // The test is on the record kept inside the device, not on the settings. For a cellular record
    // the function ends here, and DNS server, host name and domain stay as LoadFromDiscovery left
    // them.
    if (!device.Discovered().m_dnsReported) {
        return;
    }
    n.m_ipDnsServer = CIpAddress(192, 0, 2, 54);
    n.m_strHostName = "plc-line1";
    n.m_strDomain = "plant.example";
}

void Dhcp(CDeviceData& device) {
    CNetworkData& n = device.m_network;
    n.m_bDhcp = 1;
    // DHCP settings must carry no addresses: a profile that has both is refused with "is not used
    // while DHCP is on." The chain of assignments clears all four, which LoadFromDiscovery may
    // have filled from the record.
    n.m_ipAddress = n.m_ipSubnetMask = n.m_ipGateway = n.m_ipDnsServer = CIpAddress();
    n.m_strHostName.clear();
    n.m_strDomain.clear();
}

CPPPConnectionData Account(int outgoing, const std::string& name, const std::string& password) {
    // What is not passed in keeps the default of CPPPConnectionData, so callers set just the
    // fields their account is about.
    CPPPConnectionData a;
    a.m_bOutgoing = outgoing;
    a.m_strUsername = name;
    a.m_strPassword = password;
    return a;
}

// What the device is sent and shown, by all three renderings.
struct SRendering {
    Lines script, rci;
    std::string report;
    // The defaulted comparison covers each member, so a rendering added to the struct later joins
    // the tests that compare whole renderings without a change to them.
    bool operator==(const SRendering&) const = default;
};

// The device is taken by value, so whatever the builders do to it, the caller's device stays as it
// was and can be rendered again for a before and after comparison.
SRendering Render(CDeviceData device) {
    SRendering r;
    CCommandScriptBuilder().Build(device, r.script);
    CRciDocumentBuilder().Build(device, r.rci);
    r.report = CReportBuilder("WORKBENCH").Build(device);
    return r;
}

// Gives one line per problem in list order, and an empty text for an empty list. Comparing this
// text with an expected one checks the number, the order and the wording of the problems at once.
std::string Texts(const Problems& problems) {
    std::string text;
    for (const CProfileProblem& problem : problems) {
        text += problem.Text() + "\n";
    }
    return text;
}

// A profile text read back; every problem fails the test.
CProfile Reread(const std::string& text) {
    // GoogleTest's ASSERT macros need a function that returns void, so a failure is recorded with
    // EXPECT and the test goes on with whatever Parse left in the profile. The name plant.json
    // given here is the prefix that later Apply problems about the profile carry.
    CProfile profile;
    Problems problems;
    EXPECT_TRUE(CProfile::Parse(text, "plant.json", profile, problems)) << Texts(problems) << text;
    return profile;
}

// The record and the page input are kept apart so that a test can make the profile from one device
// and apply it to another. Both are functions, so each use starts from a fresh record and device.
struct SConfiguration {
    const char* name;
    std::function<CDiscoveredDevice()> record;
    std::function<void(CDeviceData&)> pages;  // what the pages collected
};

// The order of this table matters: Broken uses entry 0, WithPpp entry 1, the secrets test entries
// 1 to 3, and others pick 0, 2 or 3 directly. Add new configurations at the end, where the round
// trip test finds them without further change.
const SConfiguration CONFIGURATIONS[] = {
    {"static, TCP server, outgoing TCP and UDP, terminal",
     [] { return Record("Termora KX 4", 4, 10); },
     [](CDeviceData& d) {
         Static(d, CIpAddress(192, 0, 2, 110));
         Configure(d.GetPort(0), SCENARIO_TCP_SERVER, "Scale");
         d.GetPort(0).m_nFlowControl = CPortData::FLOW_HARDWARE;
         Configure(d.GetPort(1), SCENARIO_TCP_CLIENT, "Line 2");
         CTcpClientData& tcp = d.GetPort(1).m_tcpClient;
         // The destination is a host name on purpose. A device that reported no DNS server must be
         // refused this profile, which the CheckDevice test relies on; the UDP destinations below
         // are addresses and raise no such problem.
         tcp.m_destination = Destination("historian", "hist-01.example", 2101);
         tcp.m_nService = CTcpClientData::SERVICE_TELNET;
         tcp.m_nConnectMode = CTcpClientData::CONNECT_ON_DCD;
         d.GetPort(1).m_nBaudRate = 115200;
         d.GetPort(1).m_nParity = CPortData::PARITY_EVEN;
         d.GetPort(1).m_nDataBits = 7;
         d.GetPort(1).m_nStopBits = 2;
         Configure(d.GetPort(2), SCENARIO_UDP_CLIENT);
         d.GetPort(2).m_udpClient.AddDestination(Destination("scada", "192.0.2.30", 5000));
         d.GetPort(2).m_udpClient.AddDestination(Destination("", "198.51.100.7", 5001));
         Configure(d.GetPort(3), SCENARIO_TERMINAL, "Operator");
     }},
    {"DHCP, PPP accounts both ways, Comvia, custom", [] { return Record("Termora KX 4", 4, 11); },
     [](CDeviceData& d) {
         Dhcp(d);
         Configure(d.GetPort(0), SCENARIO_MODEM_IN_PPP);
         Configure(d.GetPort(1), SCENARIO_MODEM_OUT_PPP);
         // The order of the accounts counts: dialin is 0, fixed is 1 and dialout is 2. The broken
         // cases address them by these indexes, and the required secrets are expected in the same
         // order.
         CPPPConnectionData in = Account(0, "dialin", "s3cret-in");
         in.m_nAuthentication = CPPPConnectionData::AUTH_CHAP;
         in.m_bLocalAccess = 1;
         in.m_ipLocal = CIpAddress(192, 0, 2, 2);
         in.m_bIdleTimeout = 1;
         in.m_nIdleTimeout = 600;
         in.m_bSessionTimeout = 1;
         // The upper end of the accepted range 1-65535, so a limit set one too low would show up
         // in the round trip.
         in.m_nSessionTimeout = 65535;
         d.m_ppp.AddConnection(in);
         CPPPConnectionData fixed = Account(0, "fixed", "pw2");
         fixed.m_nRemoteAddressMode = 1;
         fixed.m_ipRemote = CIpAddress(192, 0, 2, 77);
         d.m_ppp.AddConnection(fixed);
         CPPPConnectionData out = Account(1, "dialout", "s3cret-out");
         out.m_strPhoneNumber = "5550100";
         out.m_nRemoteAddressMode = 1;
         out.m_ipRemote = CIpAddress(203, 0, 113, 9);
         out.m_nAuthentication = CPPPConnectionData::AUTH_NONE;
         d.m_ppp.AddConnection(out);
         d.m_ppp.m_bPoolEnabled = 1;
         d.m_ppp.m_ipPoolStart = CIpAddress(192, 0, 2, 100);
         // Within the 1 to 4 that the profile check accepts for this four-port device; the "pool
         // too large" case raises it to 5.
         d.m_ppp.m_nPoolSize = 3;
         Configure(d.GetPort(2), SCENARIO_COMVIA);
         d.GetPort(2).m_bMapComPort = 1;
         d.GetPort(2).m_strComPort = "COM3";
         Configure(d.GetPort(3), SCENARIO_CUSTOM, "web only");
     }},
    {"named wireless network with a WEP key, Telnet and SSH", [] { return Wireless(12); },
     [](CDeviceData& d) {
         Static(d, CIpAddress(192, 0, 2, 112));
         CNetworkData& n = d.m_network;
         n.m_bAutoSsid = 0;
         n.m_strSsid = "plant-floor_2";
         n.m_nAuthentication = 2;
         n.m_nEncryption = 2;
         // 26 digits, one of the two accepted lengths (10 or 26), with letters in both cases, so a
         // change of case on the way through the JSON would alter the renderings' input.
         n.m_strNetworkKey = "fedcba9876543210FEDCBA9876";
         n.m_nCountry = 13;
         Configure(d.GetPort(0), SCENARIO_TELNET_SERVER);
         Configure(d.GetPort(1), SCENARIO_SSH_SERVER, "console");
         d.GetPort(1).m_nFlowControl = CPortData::FLOW_NONE;
     }},
    {"cellular with Orange login, management server with custom ID and proxy",
     [] { return Cellular(13); },
     [](CDeviceData& d) {
         Static(d, CIpAddress(192, 0, 2, 113));
         // The cellular and management settings live in the discovery record inside the network
         // data, not beside the port data, so this page input is written through a reference to
         // that record.
         CDiscoveredDevice& r = d.m_network.m_discovered;
         // The quotes in the password force JSON escaping. The round trip shows that they come
         // back unchanged, and the secrets test has to look for the escaped spelling.
         StoreMobileChoice(r, MOBILE_PROVIDER_CINGULAR_ORANGE, 0, "plant.apn", "carrier-user",
                           "carrier \"pass\"");
         r.m_useManagementServer = true;
         r.m_managementServer = CIpAddress(198, 51, 100, 20);
         // The server address is held twice, in the record and in the device itself, as is the
         // choice to finish on the server. Both copies must agree, or code reading one would see
         // other settings than code reading the other.
         d.m_ipServer = r.m_managementServer;
         r.m_useCustomDeviceId = true;
         r.m_customDeviceId = "0123456789abcdef0123456789ABCDEF";
         r.m_finishWithServer = true;
         d.m_bFinishOnServer = true;
         r.m_useProxy = true;
         r.m_proxyAddress = CIpAddress(203, 0, 113, 8);
         r.m_proxyPort = 3128;
         r.m_proxyUserName = "proxy-user";
         r.m_proxyPassword = "proxy<pw>";
         r.m_persistentConnection = true;
         Configure(d.GetPort(0), SCENARIO_TCP_CLIENT, "meter");
         CTcpClientData& tcp = d.GetPort(0).m_tcpClient;
         tcp.m_destination = Destination("collector", "203.0.113.50", 443);
         tcp.m_nService = CTcpClientData::SERVICE_SSL;
         tcp.m_nConnectMode = CTcpClientData::CONNECT_ON_DATA;
     }},
    {"cellular with a Cingular Blue plan, server without proxy", [] { return Cellular(14); },
     [](CDeviceData& d) {
         Dhcp(d);
         CDiscoveredDevice& r = d.m_network.m_discovered;
         StoreMobileChoice(r, MOBILE_PROVIDER_CINGULAR_BLUE, 2, "", "", "");
         r.m_useManagementServer = true;
         r.m_managementServer = CIpAddress(198, 51, 100, 21);
         d.m_ipServer = r.m_managementServer;
         Configure(d.GetPort(0), SCENARIO_UDP_SERVER);
     }},
    {"modem line with an incoming modem connection",
     [] {
         return Record("Termora KX 1 + Modem", 1, 15,
                       [](CDiscoveredDevice& r) { r.m_firmwareVersion = "Version 47132193_L"; });
     },
     [](CDeviceData& d) {
         Configure(d.GetPort(0), SCENARIO_MODEM_IN, "modem");
         d.GetPort(0).m_nBaudRate = 57600;
     }},
};

// Secrets are written out in full here, so Apply gets everything from the text and the record and
// needs no plan values. The record is the same one the original came from, which is why the
// renderings must match exactly.
TEST(ProfileTest, RoundTripGivesTheSameScriptDocumentsAndReport) {
    for (const SConfiguration& c : CONFIGURATIONS) {
        SCOPED_TRACE(c.name);
        const CDiscoveredDevice record = c.record();
        CDeviceData original = Picked(record);
        c.pages(original);

        const std::string text = CProfile::FromDevice(original).ToJson(true);
        const CProfile profile = Reread(text);
        CDeviceData applied;
        Problems problems;
        // A failed ASSERT leaves the whole test, not just this pass of the loop, so the
        // configurations after a failing one are not tried.
        ASSERT_TRUE(profile.Apply(record, {}, applied, problems)) << Texts(problems) << text;

        const SRendering expected = Render(original);
        // Two empty renderings would also be equal. More than four lines in script and documents
        // together show that the comparisons below have something to compare.
        EXPECT_GT(expected.script.size() + expected.rci.size(), 4u);
        const SRendering got = Render(applied);
        // The three parts are compared one by one rather than as a whole SRendering, so a failure
        // tells which rendering differs.
        EXPECT_EQ(got.script, expected.script);
        EXPECT_EQ(got.rci, expected.rci);
        EXPECT_EQ(got.report, expected.report);
        // The same text again: nothing is lost or added by a second pass.
        EXPECT_EQ(CProfile::FromDevice(applied).ToJson(true), text);
    }
}

TEST(ProfileTest, AppliedToASecondDeviceItTakesThatDevicesIdentity) {
    CDeviceData first = Picked(Record("Termora KX 4", 4, 20));
    CONFIGURATIONS[0].pages(first);
    // Configuration 0 holds no secrets, so leaving them out of the text creates none to supply and
    // Apply succeeds with the values below.
    const CProfile profile = Reread(CProfile::FromDevice(first).ToJson(false));

    CDeviceValues values;
    values.ip = CIpAddress(192, 0, 2, 121);
    values.hostName = "plc-line2";
    // The key is the port number counted from 1, not an index: key 1 changes GetPort(0), which the
    // script calls range=1. Port 2 is not mentioned and must keep the profile's settings.
    values.portDescriptions[1] = "Scale 2";
    const CDiscoveredDevice second = Record("Termora KX 4", 4, 21);
    CDeviceData applied;
    Problems problems;
    ASSERT_TRUE(profile.Apply(second, values, applied, problems)) << Texts(problems);

    // The MAC has to come from the second device's record; taken from the first device, it would
    // end in 14 instead of 15. The mask below is not among the plan values.
    EXPECT_EQ(applied.m_network.m_mac, second.m_mac);
    EXPECT_EQ(applied.m_network.m_ipAddress, CIpAddress(192, 0, 2, 121));
    EXPECT_EQ(applied.m_network.m_ipSubnetMask, CIpAddress(255, 255, 255, 0));
    Lines script;
    CCommandScriptBuilder().Build(applied, script);
    // The search wants a whole line to match but leaves its position in the script open.
    EXPECT_NE(std::find(script.begin(), script.end(), "set config myname=\"plc-line2\""),
              script.end());
    EXPECT_NE(std::find(script.begin(), script.end(), "set config ip=192.0.2.121"), script.end());
    EXPECT_NE(std::find(script.begin(), script.end(), "set port range=1 id=\"Scale 2\""),
              script.end());
    EXPECT_NE(std::find(script.begin(), script.end(),
                        "set port range=2 auto=on uid=1 group=none dport=2101 "
                        "dest=hist-01.example autoservice=telnet"),
              script.end());
}

// The profile of a configuration with one change made to its JSON.
std::string Changed(size_t configuration, const std::function<void(Json&)>& change) {
    // Starts from a complete and valid profile, so the one change is the sole cause of the
    // problems that follow. The ordered JSON type keeps the fields in the order they were written,
    // and secrets are included so that no placeholder gets in the way.
    CDeviceData device = Picked(CONFIGURATIONS[configuration].record());
    CONFIGURATIONS[configuration].pages(device);
    Json json = Json::parse(CProfile::FromDevice(device).ToJson(true));
    change(json);
    return json.dump(2);
}
std::string Broken(const std::function<void(Json&)>& change) {
    return Changed(0, change);
}
std::string WithPpp(const std::function<void(Json&)>& change) {
    return Changed(1, change);
}

struct SBroken {
    const char* name;
    std::string text;
    // The field must match in full, indexes included, while the message is searched for as a part,
    // so long texts can be given by their telling words.
    std::string field;    // the problem's exact path
    std::string message;  // a part of its message
};

TEST(ProfileTest, BrokenProfilesNameTheFieldAndChangeNothing) {
    const SBroken cases[] = {
        {"bad JSON", "{\"version\": 1,\n  \"network\": {", "",
         "not valid JSON (parse error at line 2"},
        {"not an object", "[1, 2]", "", "must be an object."},
        {"wrong version", Broken([](Json& j) { j["version"] = 2; }), "version",
         "is version 2; this program reads version 1."},
        {"no version", Broken([](Json& j) { j.erase("version"); }), "version", "is missing."},
        {"unknown field", Broken([](Json& j) { j["ports"][1]["tcp"]["colour"] = "red"; }),
         "ports[1].tcp.colour", "is not a field of a profile here."},
        {"unknown top-level field", Broken([](Json& j) { j["password"] = "qxwn"; }), "password",
         "is not a field"},
        {"field given twice",
         R"({"version": 1, "portCount": 0, "network": {"mode": "dhcp", "mode": "static"}})",
         "network.mode", "is given twice."},
        {"wrong type of address", Broken([](Json& j) { j["network"]["ip"] = 5; }), "network.ip",
         "must be an IPv4 address such as 192.0.2.10."},
        {"wrong type of baud rate",
         Broken([](Json& j) { j["ports"][0]["serial"]["baud"] = "9600"; }), "ports[0].serial.baud",
         "must be a whole number."},
        {"wrong type of flag", Broken([](Json& j) {
             // nlohmann reads a brace list of pairs that start with a string as an object, so this
             // is {"mode": true}. It replaces the whole network section, and no address is left to
             // raise a second problem.
             j["network"] = {{"mode", true}};
         }),
         "network.mode", R"(must be one of "dhcp" or "static".)"},
        {"baud rate not offered", Broken([](Json& j) { j["ports"][0]["serial"]["baud"] = 9601; }),
         "ports[0].serial.baud", "is not a baud rate"},
        {"data bits out of range", Broken([](Json& j) { j["ports"][0]["serial"]["dataBits"] = 9; }),
         "ports[0].serial.dataBits", "must be from 5 to 8."},
        {"TCP port out of range", Broken([](Json& j) { j["ports"][1]["tcp"]["port"] = 65536; }),
         "ports[1].tcp.port", "Missing or invalid TCP port."},
        {"UDP port zero",
         Broken([](Json& j) { j["ports"][2]["udp"]["destinations"][1]["port"] = 0; }),
         "ports[2].udp.destinations[1].port", "Missing or invalid UDP port."},
        {"no UDP destination",
         Broken([](Json& j) { j["ports"][2]["udp"]["destinations"] = Json::array(); }),
         "ports[2].udp.destinations", "must hold from 1 to 64 destinations."},
        {"hyphen in a UDP destination",
         Broken([](Json& j) { j["ports"][2]["udp"]["destinations"][0]["address"] = "a-b"; }),
         "ports[2].udp.destinations[0].address", "Missing or invalid IP address/host name."},
        {"bad IP address", Broken([](Json& j) { j["network"]["gateway"] = "192.0.2.256"; }),
         "network.gateway", "must be an IPv4 address"},
        {"IP address with a leading zero",
         Broken([](Json& j) { j["network"]["ip"] = "192.0.2.010"; }), "network.ip",
         "must be an IPv4 address"},
        {"gateway off the network",
         Broken([](Json& j) { j["network"]["gateway"] = "198.51.100.1"; }), "network.gateway",
         "Invalid network configuration (no route from host to gateway)."},
        {"broadcast address", Broken([](Json& j) { j["network"]["ip"] = "192.0.2.255"; }),
         "network.ip", "Invalid IP address (broadcast address)."},
        {"host name with a blank", Broken([](Json& j) { j["network"]["hostName"] = "plc 1"; }),
         "network.hostName", "Invalid host name."},
        {"addresses with DHCP", Broken([](Json& j) { j["network"]["mode"] = "dhcp"; }),
         "network.ip", "is not used while DHCP is on."},
        {"scenario that only opens a list", Broken([](Json& j) { j["ports"][0]["scenario"] = 13; }),
         "ports[0].scenario", "is not a scenario a port can be set to."},
        {"scenario out of range", Broken([](Json& j) { j["ports"][0]["scenario"] = 22; }),
         "ports[0].scenario", "is not a scenario a port can be set to."},
        {"scenario by name", Broken([](Json& j) { j["ports"][0]["scenario"] = "tcp"; }),
         "ports[0].scenario", "must be a whole number."},
        {"details of another scenario", Broken([](Json& j) { j["ports"][1]["scenario"] = 14; }),
         "ports[1].tcp", "is not used by scenario 14."},
        {"port listed twice", Broken([](Json& j) { j["ports"][1]["port"] = 1; }), "ports[1].port",
         "port 1 is listed twice."},
        {"port beyond the count", Broken([](Json& j) { j["ports"][3]["port"] = 5; }),
         "ports[3].port", "must be from 1 to 4."},
        {"description too long",
         Broken([](Json& j) { j["ports"][0]["description"] = std::string(33, 'x'); }),
         "ports[0].description", "is longer than 32 characters."},
        {"description with a quote", Broken([](Json& j) { j["ports"][0]["description"] = "a\"b"; }),
         "ports[0].description", "must not contain double quotes"},
        {"network key of the wrong length", Broken([](Json& j) {
             // Configuration 0 has no wireless section, so the case brings a whole one. The key
             // has 5 digits where 10 or 26 are wanted; the other fields are acceptable.
             j["wireless"] = {{"anyNetwork", false},
                              {"ssid", "plant"},
                              {"encryption", "wep"},
                              {"networkKey", "12345"}};
         }),
         "wireless.networkKey", "Missing or incomplete network key. If your wireless network"},
        {"network key in another form", Broken([](Json& j) {
             // An object in place of the key is read as the placeholder for a secret left out, and
             // "required" is the one word it may hold.
             j["wireless"] = {{"anyNetwork", true},
                              {"encryption", "wep"},
                              {"networkKey", {{"secret", "later"}}}};
         }),
         "wireless.networkKey", R"(must be the secret itself or {"secret": "required"}.)"},
        {"SSID with a dot", Broken([](Json& j) {
             j["wireless"] = {{"anyNetwork", false}, {"ssid", "plant.floor"}};
         }),
         "wireless.ssid", "Invalid network name (SSID)."},
        {"country not on the list", Broken([](Json& j) {
             j["wireless"] = {{"anyNetwork", true}, {"country", "Atlantis"}};
         }),
         "wireless.country", "is not a country of the wireless settings page."},
        {"custom device ID with a g", Broken([](Json& j) {
             // The ID still has 32 characters; one of them is a g, so the complaint must be about
             // the character and not about the length.
             j["management"] = {{"useServer", true},
                                {"server", "198.51.100.20"},
                                {"customDeviceId", "0123456789abcdefg123456789ABCDEF"}};
         }),
         "management.customDeviceId",
         "The Device ID must only contains the characters of 0-9 and A-F."},
        {"proxy port zero", Broken([](Json& j) {
             j["management"] = {
                 {"useServer", true},
                 {"server", "198.51.100.20"},
                 {"proxy", {{"use", true}, {"address", "203.0.113.8"}, {"port", 0}}}};
         }),
         "management.proxy.port", "Missing or invalid port."},
        {"custom APN missing", Broken([](Json& j) {
             j["mobile"] = {{"provider", "cingular_blue"}, {"apn", "Custom APN"}};
         }),
         "mobile.customApn", "is missing."},
        {"init string that the choice does not give", Broken([](Json& j) {
             // The init string follows from provider and APN. A profile may state it, but a
             // different one is refused, and the message quotes the one expected.
             j["mobile"] = {{"provider", "verizon"}, {"initString", "ATZ"}};
         }),
         "mobile.initString", R"(is not what the provider and APN give ("ATE1V1\046C1").)"},
        {"unknown provider", Broken([](Json& j) {
             j["mobile"] = {{"provider", "acme"}};
         }),
         "mobile.provider", "must be one of"},
        {"user name twice",
         WithPpp([](Json& j) { j["ppp"]["accounts"][1]["userName"] = "dialin"; }),
         "ppp.accounts[1].userName", "Please enter a unique username."},
        {"timeout zero", WithPpp([](Json& j) { j["ppp"]["accounts"][0]["idleTimeout"] = 0; }),
         "ppp.accounts[0].idleTimeout", "Invalid timeout value (1-65535)."},
        {"empty password", WithPpp([](Json& j) { j["ppp"]["accounts"][2]["password"] = ""; }),
         "ppp.accounts[2].password", "Please enter a password."},
        {"outgoing account without a phone number",
         WithPpp([](Json& j) { j["ppp"]["accounts"][2].erase("phoneNumber"); }),
         "ppp.accounts[2].phoneNumber", "is missing."},
        {"incoming PPP without an incoming account", WithPpp([](Json& j) {
             auto& accounts = j["ppp"]["accounts"];
             // Erasing index 0 twice removes both incoming accounts: once dialin is gone, fixed
             // moves from 1 to 0. Just the outgoing dialout is left, so port 1, set to incoming
             // PPP, has no account to serve.
             accounts.erase(0);
             accounts.erase(0);
         }),
         "ports[0].scenario", "needs at least one incoming account in ppp.accounts."},
        {"pool too large", WithPpp([](Json& j) { j["ppp"]["pool"]["size"] = 5; }), "ppp.pool.size",
         "must be from 1 to 4."},
        {"COM port name", WithPpp([](Json& j) { j["ports"][2]["comPort"] = "COM0"; }),
         "ports[2].comPort", "must be a COM port name from COM1 to COM256."},
    };
    for (const SBroken& c : cases) {
        SCOPED_TRACE(c.name);
        // The target starts out as a valid two-port profile, not an empty one. Its JSON is kept,
        // and the comparison at the end of the loop proves that a failed Parse has not written
        // part of the broken text into it.
        CProfile profile =
            Reread(CProfile::FromDevice(Picked(Record("Termora KX 2", 2, 30))).ToJson(true));
        const std::string before = profile.ToJson(true);
        Problems problems;
        EXPECT_FALSE(CProfile::Parse(c.text, "plant.json", profile, problems)) << c.text;
        // One broken value may raise several problems, for instance in fields that depend on it.
        // It is enough that one of them has the expected field and message, but each must carry
        // the file name given to Parse.
        bool named = false;
        for (const CProfileProblem& problem : problems) {
            EXPECT_EQ(problem.file, "plant.json");
            if (problem.field == c.field && problem.message.find(c.message) != std::string::npos) {
                named = true;
            }
        }
        EXPECT_TRUE(named) << "expected " << c.field << ": " << c.message << "\ngot:\n"
                           << Texts(problems);
        EXPECT_EQ(profile.ToJson(true), before);
    }
}

TEST(ProfileTest, ProblemTextNamesFileFieldAndMessage) {
    // The parentheses round the braces are needed: without them the preprocessor would split the
    // macro's arguments at the commas inside.
    EXPECT_EQ(
        (CProfileProblem{"plant.json", "ports[1].tcp.port", "Missing or invalid TCP port."}.Text()),
        "plant.json: ports[1].tcp.port: Missing or invalid TCP port.");
    // With no file the text starts at the field. Problems about plan values look like this, since
    // they do not come from the profile file.
    EXPECT_EQ((CProfileProblem{"", "ip", "Invalid IP address."}.Text()), "ip: Invalid IP address.");
}

TEST(ProfileTest, SecretsAreWrittenOnlyWhenAskedFor) {
    // These three hold the secrets searched for below: PPP passwords, the network key, and the
    // carrier and proxy passwords. The full list is searched for in each profile, though a given
    // profile holds just some of it.
    for (int i : {1, 2, 3}) {
        SCOPED_TRACE(CONFIGURATIONS[i].name);
        CDeviceData device = Picked(CONFIGURATIONS[i].record());
        CONFIGURATIONS[i].pages(device);
        const CProfile profile = CProfile::FromDevice(device);
        const std::string with = profile.ToJson(true);
        const std::string without = profile.ToJson(false);
        // The carrier password is spelled as JSON would write it, with a backslash before each
        // quote. Searched for in its plain form it could not be found in any profile, and the
        // check would prove nothing.
        for (const char* secret : {"s3cret-in", "pw2", "s3cret-out", "fedcba9876543210FEDCBA9876",
                                   "carrier \\\"pass\\\"", "proxy<pw>"}) {
            EXPECT_EQ(without.find(secret), std::string::npos) << secret;
        }
        EXPECT_NE(without.find(R"("secret": "required")"), std::string::npos);
        // A profile made from a device holds the secrets itself, whichever way it is written, so
        // it requires none. Once read back from the text without them, it knows that values are
        // wanted and lists them.
        EXPECT_TRUE(profile.RequiredSecrets().empty());
        EXPECT_FALSE(Reread(without).RequiredSecrets().empty());
        EXPECT_NE(with, without);
    }
    // The device's own login is never part of a profile.
    CDeviceData device = Picked(Record("Termora KX 2", 2, 31, [](CDiscoveredDevice& r) {
        // Even when secrets are asked for, neither the login password nor the login name may
        // appear in the text.
        r.m_password = "login-secret";
        r.m_userName = "admin";
    }));
    const std::string text = CProfile::FromDevice(device).ToJson(true);
    EXPECT_EQ(text.find("login-secret"), std::string::npos);
    EXPECT_EQ(text.find("admin"), std::string::npos);
}

TEST(ProfileTest, RequiredSecretsComeFromTheValuesOrApplyFails) {
    CDeviceData device = Picked(CONFIGURATIONS[1].record());
    CONFIGURATIONS[1].pages(device);
    const CProfile profile = Reread(CProfile::FromDevice(device).ToJson(false));
    // A secret is named by the account's user name, not by its position, so a plan can give it
    // without knowing the order of accounts.
    EXPECT_EQ(profile.RequiredSecrets(),
              (std::vector<std::string>{"ppp.dialin.password", "ppp.fixed.password",
                                        "ppp.dialout.password"}));

    const CDiscoveredDevice record = CONFIGURATIONS[1].record();
    CDeviceValues values;
    values.secrets["ppp.dialin.password"] = "s3cret-in";
    values.secrets["ppp.dialout.password"] = "s3cret-out";
    CDeviceData applied;
    Problems problems;
    EXPECT_FALSE(profile.Apply(record, values, applied, problems));
    ASSERT_EQ(problems.size(), 1u) << Texts(problems);
    EXPECT_EQ(problems[0].file, "plant.json");
    // A secret nobody supplied is reported against the profile, with its file and the account's
    // index (fixed is account 1), and the message gives the name the plan has to use.
    EXPECT_EQ(problems[0].field, "ppp.accounts[1].password");
    EXPECT_EQ(problems[0].message, "must come from the plan (secret \"ppp.fixed.password\").");

    values.secrets["ppp.fixed.password"] = "pw2";
    // The list is emptied before each further call, so what is checked afterwards comes from that
    // call alone.
    problems.clear();
    ASSERT_TRUE(profile.Apply(record, values, applied, problems)) << Texts(problems);
    EXPECT_EQ(Render(applied), Render(device));

    // A secret from the plan is held to the page's rules, and a name the
    // profile does not know is no secret of it.
    values.secrets["ppp.fixed.password"] = "";
    // Two faults in one call: an unknown name and, above, a known secret that is empty. Both must
    // be reported, the unknown name first, and without a file name because the values came from
    // the plan.
    values.secrets["ppp.nobody.password"] = "x";
    problems.clear();
    EXPECT_FALSE(profile.Apply(record, values, applied, problems));
    EXPECT_EQ(Texts(problems),
              "ppp.nobody.password: is not a secret of this profile.\n"
              "ppp.fixed.password: Please enter a password.\n");
}

TEST(ProfileTest, ApplyChecksTheDeviceAndTheValuesAndLeavesOutAsItWas) {
    CDeviceData wireless = Picked(CONFIGURATIONS[2].record());
    CONFIGURATIONS[2].pages(wireless);
    const CProfile profile = Reread(CProfile::FromDevice(wireless).ToJson(true));

    struct SCase {
        const char* name;
        CDiscoveredDevice record;
        CDeviceValues values;
        std::string problems;
    };
    CDeviceValues broadcast;
    broadcast.ip = CIpAddress(192, 0, 2, 255);
    CDeviceValues dhcpWithAddress;
    // The profile is static, and this value switches the device to DHCP. An address given along
    // with it then contradicts the plan itself, so the problem is on ip and names no file.
    dhcpWithAddress.dhcp = true;
    dhcpWithAddress.ip = CIpAddress(192, 0, 2, 50);
    CDeviceValues badPort;
    // Port 3 does not exist on the two-port device, and the underscore makes the host name
    // invalid. The host name is expected first although it is set second, so the order of problems
    // does not follow the order here.
    badPort.portDescriptions[3] = "third";
    badPort.hostName = "plc_2";
    CDeviceValues key;
    // The profile already has a complete key. Four digits from the plan must still fail, which
    // shows that a plan value replaces the profile's own and is checked by the same rule of 10 or
    // 26 digits.
    key.secrets["wireless.networkKey"] = "0123";
    // Device numbers are decimal here and hexadecimal in the expected texts: 40 appears as 28 and
    // 42 as 2A.
    const SCase cases[] = {
        {"another port count and no wireless",
         Record("Termora KX 4", 4, 40),
         {},
         "plant.json: portCount: The profile has 2 ports; the device (Termora KX 4 "
         "02:00:00:00:00:28) has 4.\n"
         "plant.json: wireless: The device (Termora KX 4 02:00:00:00:00:28) has no wireless "
         "interface.\n"},
        {"unknown model",
         Record("Termora ZZ 2 W", 2, 41, [](CDiscoveredDevice& r) { r.m_isWirelessModel = true; }),
         {},
         "plant.json: model: The catalogue does not know the device's model \"Termora ZZ 2 W\".\n"},
        {"country the device does not offer",
         Record("Termora KX 2 W", 2, 42,
                [](CDiscoveredDevice& r) {
                    r.m_isWirelessModel = true;
                    r.m_countryCodes[0] = 0;
                    r.m_countryCount = 1;
                }),
         {},
         "plant.json: wireless.country: The device (Termora KX 2 W 02:00:00:00:00:2A) does not "
         "offer this country.\n"},
        {"broadcast address from the plan", Wireless(43), broadcast,
         "ip: Invalid IP address (broadcast address).\n"},
        {"address for a DHCP device", Wireless(44), dhcpWithAddress,
         "ip: is not used while DHCP is on.\n"},
        {"description of a port the device lacks, bad host name", Wireless(45), badPort,
         "hostName: Invalid host name. The host name you have entered contains invalid "
         "characters.\n"
         "portDescriptions[3]: The device has no port 3.\n"},
        {"network key from the plan", Wireless(46), key,
         "wireless.networkKey: Missing or incomplete network key. If your wireless network uses "
         "40-bit encryption, enter a 10 digit key. For networks using 128-bit encryption, enter a "
         "26 digit key.\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The output device starts with contents unlike any case: eight ports, configuration 0 and
        // number 99. If a failing Apply wrote even part of its result, the rendering or the MAC
        // would change.
        CDeviceData out = Picked(Record("Termora KX 8", 8, 99));
        CONFIGURATIONS[0].pages(out);
        const SRendering before = Render(out);
        Problems problems;
        EXPECT_FALSE(profile.Apply(c.record, c.values, out, problems));
        EXPECT_EQ(Texts(problems), c.problems);
        EXPECT_EQ(Render(out), before);
        EXPECT_EQ(out.m_network.m_mac, CMacAddress(0x02, 0, 0, 0, 0, 99));
    }
}

TEST(ProfileTest, CheckDeviceFindsWhatThePagesWouldNotOffer) {
    // The cellular profile's SSL service is offered by the Linkra only, and
    // the host name of the first configuration needs a DNS server.
    CDeviceData cellular = Picked(CONFIGURATIONS[3].record());
    CONFIGURATIONS[3].pages(cellular);
    const CProfile cellularProfile = CProfile::FromDevice(cellular);
    CDeviceData serial = Picked(CONFIGURATIONS[0].record());
    CONFIGURATIONS[0].pages(serial);
    const CProfile serialProfile = CProfile::FromDevice(serial);

    Problems problems;
    // Cellular devices report no DNS server, yet this passes, because the profile's TCP
    // destination is an address and needs no lookup.
    EXPECT_TRUE(cellularProfile.CheckDevice(Cellular(50), problems)) << Texts(problems);
    EXPECT_FALSE(cellularProfile.CheckDevice(Record("Termora KX 1", 1, 51), problems));
    EXPECT_EQ(Texts(problems),
              "mobile: The device (Termora KX 1 02:00:00:00:00:33) is not a cellular model.\n"
              "management.useServer: The device (Termora KX 1 02:00:00:00:00:33) cannot use a "
              "management server.\n"
              "ports[0].tcp.service: The device (Termora KX 1 02:00:00:00:00:33) does not offer "
              "the service \"ssl\".\n");

    problems.clear();
    EXPECT_FALSE(serialProfile.CheckDevice(
        Record("Termora KX 4", 4, 52, [](CDiscoveredDevice& r) { r.m_dnsReported = false; }),
        problems));
    EXPECT_EQ(Texts(problems),
              "ports[1].tcp.address: The device (Termora KX 4 02:00:00:00:00:34) reported no DNS "
              "server and cannot resolve a host name; give an IP address.\n");

    // A cellular model needs its provider; GSM does not offer Verizon.
    const CProfile noMobile = CProfile::FromDevice(Picked(Record("Termora KX 1", 1, 53)));
    problems.clear();
    EXPECT_FALSE(noMobile.CheckDevice(Cellular(54), problems));
    EXPECT_EQ(Texts(problems),
              "mobile: The device (Zuvo Linkra TRX GSM 02:00:00:00:00:36) is a "
              "cellular model; the profile has no mobile settings.\n");
    CDeviceData verizon = Picked(Cellular(55));
    // The choice is put straight into the record, past any page that would limit it by carrier.
    // FromDevice takes it as it is, and it is CheckDevice that must refuse it.
    StoreMobileChoice(verizon.m_network.m_discovered, MOBILE_PROVIDER_VERIZON, 0, "", "", "");
    problems.clear();
    EXPECT_FALSE(CProfile::FromDevice(verizon).CheckDevice(Cellular(55), problems));
    EXPECT_EQ(Texts(problems),
              "mobile.provider: The device's carrier does not offer this provider.\n");

    // Scenarios as the scenario page offers them by the catalogue. Firmware
    // below the catalogue's first column takes no configuration at all, the
    // custom scenario included.
    const std::string firmwareTooOld =
        "model: The device (Termora KX 1 02:00:00:00:00:38) has firmware that cannot take a "
        "configuration; the wizard can set its network settings only.\n";
    // Starts after the product name, so the same ending serves both products in the table. All of
    // these devices are number 56, hence the 38 at the end of the MAC.
    const std::string notOffered = " 02:00:00:00:00:38) does not offer this scenario.\n";
    // An empty problems text means that CheckDevice must succeed; the loop derives the expected
    // result from it.
    const struct {
        const char* product;
        const char* firmware;
        int scenario;
        std::string problems;
    } scenarios[] = {
        {"Termora KX 1 + Modem", "Version 47132193_L", SCENARIO_MODEM_IN, ""},
        {"Termora KX 1 + Modem", "Version 47132193_L", SCENARIO_TCP_SERVER,  // modem line
         "ports[0].scenario: The device (Termora KX 1 + Modem" + notOffered},
        {"Termora KX 1", "Version 47132193_K", SCENARIO_PRINTER, ""},
        {"Termora KX 1", "Version 47132193_B", SCENARIO_PRINTER,
         firmwareTooOld + "ports[0].scenario: The device (Termora KX 1" + notOffered},
        {"Termora KX 1", "Version 47132193_B", SCENARIO_CUSTOM, firmwareTooOld},
    };
    for (const auto& c : scenarios) {
        SCOPED_TRACE(std::string(c.product) + " " + c.firmware + " " + std::to_string(c.scenario));
        const CDiscoveredDevice record = Record(
            c.product, 1, 56, [&c](CDiscoveredDevice& r) { r.m_firmwareVersion = c.firmware; });
        CDeviceData device = Picked(record);
        Configure(device.GetPort(0), c.scenario);
        problems.clear();
        EXPECT_EQ(CProfile::FromDevice(device).CheckDevice(record, problems), c.problems.empty());
        EXPECT_EQ(Texts(problems), c.problems);
    }
}

TEST(ProfileTest, StaticProfileWithoutAddressesTakesThePlanOrTheDevicesOwn) {
    const char* text = R"({
  "version": 1,
  "portCount": 1,
  "network": {"mode": "static", "mask": "255.255.255.0", "gateway": "192.0.2.1"},
  "ports": [{"port": 1, "scenario": 14}]
})";
    const CProfile profile = Reread(text);
    CDeviceData applied;
    Problems problems;

    // A device on DHCP has no address to keep: the plan must give one.
    const CDiscoveredDevice onDhcp =
        Record("Termora KX 1", 1, 60, [](CDiscoveredDevice& r) { r.m_dhcpEnabled = true; });
    EXPECT_FALSE(profile.Apply(onDhcp, {}, applied, problems));
    EXPECT_EQ(Texts(problems), "ip: Missing or incomplete IP address.\n");

    CDeviceValues values;
    values.ip = CIpAddress(192, 0, 2, 160);
    problems.clear();
    ASSERT_TRUE(profile.Apply(onDhcp, values, applied, problems)) << Texts(problems);
    EXPECT_EQ(applied.m_network.m_bDhcp, 0);
    EXPECT_EQ(applied.m_network.m_ipAddress, CIpAddress(192, 0, 2, 160));
    EXPECT_EQ(applied.GetPort(0).m_nState, PORT_CONFIGURED);

    // A static device keeps its address, as the page shows it.
    problems.clear();
    ASSERT_TRUE(profile.Apply(Record("Termora KX 1", 1, 61), {}, applied, problems))
        << Texts(problems);
    EXPECT_EQ(applied.m_network.m_ipAddress, CIpAddress(192, 0, 2, 61));
    EXPECT_EQ(applied.m_network.m_strHostName, "zv61");

    // DHCP from the values.
    values = {};
    values.dhcp = true;
    problems.clear();
    ASSERT_TRUE(profile.Apply(Record("Termora KX 1", 1, 62), values, applied, problems));
    EXPECT_EQ(applied.m_network.m_bDhcp, 1);
    EXPECT_TRUE(applied.m_network.m_ipAddress.IsZero());
}

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test processes that run at the same time out of each other's
        // directories. Process IDs are used again, so leftovers under the same name are removed
        // first.
        m_dir = std::filesystem::temp_directory_path() /
                ("zv-profile-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // The mode of a new file depends on the umask. With 022, a file created with 0666 gets
        // 0644, the value the test expects whatever the user's setting. The umask belongs to the
        // whole process, so the old one is kept and put back in TearDown.
        m_umask = ::umask(022);
    }
    void TearDown() override {
        ::umask(m_umask);
        std::filesystem::remove_all(m_dir);
    }
    static unsigned Mode(const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        // Keeps the permission bits and drops the file type that stat reports in the same field: a
        // regular file with 0100600 gives 0600.
        return st.st_mode & 0777;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::filesystem::path m_dir;
    mode_t m_umask = 022;
};

TEST_F(ProfileFileTest, WithSecretsTheFileIsTheOwnersAlone) {
    CDeviceData device = Picked(CONFIGURATIONS[2].record());
    CONFIGURATIONS[2].pages(device);
    const CProfile profile = CProfile::FromDevice(device);
    const std::filesystem::path path = m_dir / "wireless.json";

    // An older file readable by all is replaced, not written into.
    { std::ofstream(path) << "old"; }
    // The old file starts out readable by others. Writing into it would keep 0644, so finding 0600
    // after Save shows that the mode was not inherited.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    std::string error;
    ASSERT_TRUE(profile.Save(path, true, &error)) << error;
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_NE(Read(path).find("fedcba9876543210FEDCBA9876"), std::string::npos);

    // The way back: without secrets the file may be read by others again, and the key from the
    // first save must be gone from it.
    ASSERT_TRUE(profile.Save(path, false, &error)) << error;
    EXPECT_EQ(Mode(path), 0644u);
    EXPECT_EQ(Read(path).find("fedcba9876543210FEDCBA9876"), std::string::npos);
    // Counts the directory's entries. Exactly one means that the two saves left no helper file
    // beside the profile, which matters as such a file could still hold the key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir),
                            std::filesystem::directory_iterator()),
              1);

    CProfile loaded;
    Problems problems;
    ASSERT_TRUE(CProfile::Load(path, loaded, problems)) << Texts(problems);
    EXPECT_EQ(loaded.FileName(), path.string());
    EXPECT_EQ(loaded.RequiredSecrets(), std::vector<std::string>{"wireless.networkKey"});
}

TEST_F(ProfileFileTest, FailuresSayWhy) {
    const CProfile profile = CProfile::FromDevice(Picked(Record("Termora KX 2", 2, 70)));
    std::string error;
    // Save does not create missing directories. It fails and passes on the system's reason in the
    // error text.
    EXPECT_FALSE(profile.Save(m_dir / "missing" / "p.json", false, &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    CProfile loaded;
    Problems problems;
    const std::string path = (m_dir / "absent.json").string();
    EXPECT_FALSE(CProfile::Load(path, loaded, problems));
    ASSERT_EQ(problems.size(), 1u);
    // The whole file is at fault, so the text goes from the path straight to the message with no
    // field between.
    EXPECT_EQ(problems[0].Text(), path + ": cannot be read (No such file or directory).");
}

TEST(ProfileTest, TheDocumentedExampleIsAValidProfile) {
    // Goes up from this source file through tests/config and tests to the top directory, then down
    // to docs. The path is the one the compiler was given, so a relative one has to be valid from
    // where the test runs.
    const std::filesystem::path doc =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" /
        "profile.md";
    std::ifstream file(doc);
    ASSERT_TRUE(file) << doc;
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const size_t start = page.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence is 8 characters long, counting its line break. The search starts behind
    // it, or it would find the opening fence itself. With start = 100 and end = 300 the example is
    // the 192 characters from 108 on.
    const size_t end = page.find("```", start + 8);
    const std::string example = page.substr(start + 8, end - start - 8);

    const CProfile profile = Reread(example);
    EXPECT_EQ(profile.RequiredSecrets(),
              (std::vector<std::string>{"wireless.networkKey", "ppp.service.password"}));
    CDeviceValues values;
    values.ip = CIpAddress(192, 0, 2, 21);
    // Ten digits, the shorter of the two accepted key lengths.
    values.secrets["wireless.networkKey"] = "0123456789";
    values.secrets["ppp.service.password"] = "s3rvice";
    const CDiscoveredDevice record =
        Record("Termora KX 4 W", 4, 0x15, [](CDiscoveredDevice& r) { r.m_isWirelessModel = true; });
    CDeviceData applied;
    Problems problems;
    EXPECT_TRUE(profile.Apply(record, values, applied, problems)) << Texts(problems);
}
}  // namespace
