/*
 * Checks the exact command lines that CCommandScriptBuilder produces for a device, and the filter
 * that cleans user text before it enters those lines. A test gets a device from MakeDevice, edits
 * its network, PPP or port data in place, and passes it to Script, which returns the finished
 * list. Network commands depend on how the data differs from the loaded discovery record, while
 * accounts and ports are written from their current values. Order is part of the expectation:
 * network, address pool, accounts, dialer, then ports. A model outside the catalogue gets network
 * commands alone, so the network tests pass an empty product name to keep the dialer line out.
 */
#include "config/CommandScriptBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/DeviceData.h"
#include "config/ScriptText.h"

namespace {

using Lines = std::vector<std::string>;

// This line is fixed text: it says ports=1-4 even for the devices with one or two ports below. It
// closes the PPP block, so it follows any pool and account commands and precedes the first port
// command.
const std::string GENDIALER =
    "set device name=\"gendialer\" baud=no dialer=genmdm chat=no ports=1-4";

// A device picked from a discovery record; "Termora KX 8" is a catalogue model.
CDeviceData MakeDevice(int ports, const std::string& product = "Termora KX 8",
                       const std::function<void(CDiscoveredDevice&)>& record = {}) {
    // The values below are the baseline that later edits are compared with. A test that sets a
    // field to the same value, such as host name "zv1", normally gets no command for it.
    CDeviceData device(ports);
    CDiscoveredDevice found;
    found.m_productName = product;
    found.m_ipAddress = CIpAddress(10, 0, 0, 5);
    found.m_subnetMask = CIpAddress(255, 255, 255, 0);
    found.m_gateway = CIpAddress(10, 0, 0, 1);
    found.m_hostName = "zv1";
    found.m_domain = "lab";
    found.m_ssid = "old";
    found.m_anyNetwork = 0;
    found.m_authentication = 1;
    found.m_encryption = 1;
    // The hook has to run before LoadFromDiscovery, so that its values become part of the baseline
    // instead of counting as edits. The check is needed because calling an empty std::function
    // throws.
    if (record) {
        record(found);
    }
    device.m_network.LoadFromDiscovery(found);
    return device;
}

// Runs the builder on the device as it stands. The list starts with a stale line, so each exact
// comparison of the result also proves that Build replaces the list's contents instead of
// appending to them.
Lines Script(CDeviceData& device) {
    CCommandScriptBuilder builder;
    Lines lines{"left over from before"};
    builder.Build(device, lines);
    return lines;
}

// The script after the PPP block of a device without accounts.
Lines PortCommands(CDeviceData& device) {
    // The device must be a catalogue model with unchanged network data, no pool and no accounts.
    // Only then is the dialer the first line, and cutting off one line leaves exactly the port
    // commands.
    Lines lines = Script(device);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), GENDIALER);
    return Lines(lines.begin() + 1, lines.end());
}

// Shows the full order for one port: description, profile, device type, line settings, then two
// flow commands. Baud rate, data bits, parity and stop bits are not set here, so 9600, 8, N and 1
// are the defaults. Port 2 has no scenario and adds nothing.
TEST(CommandScriptBuilderTest, WorkedExampleOfTwoPorts) {
    CDeviceData device = MakeDevice(2);
    CPortData& port = device.GetPort(0);
    port.m_nScenario = SCENARIO_TCP_SERVER;
    port.m_strDescription = "Scale";
    port.m_nFlowControl = CPortData::FLOW_HARDWARE;

    EXPECT_EQ(Script(device), (Lines{
                                  GENDIALER,
                                  "set port range=1 id=\"Scale\"",
                                  "set profiles range=1 profile=tcpsockets",
                                  "set port range=1 dev=prn",
                                  "set line range=1 baud=9600 csize=8 parity=N stopb=1",
                                  "set flow range=1 ixon=off ixoff=off forcedcd=off",
                                  "set flow range=1 rts=on cts=on",
                              }));
}

// Four ports without a scenario, unchanged network data and no accounts leave just the dialer,
// which does not depend on there being an account to use it.
TEST(CommandScriptBuilderTest, KnownModelWithNothingToDoGetsOnlyTheDialer) {
    CDeviceData device = MakeDevice(4);
    EXPECT_EQ(Script(device), Lines{GENDIALER});
}

// Covers both a missing and an unknown product name. A port scenario, a pool and an account are
// all set up, yet none of them produces a line, and the dialer is left out too.
TEST(CommandScriptBuilderTest, OtherModelsGetTheirNetworkSettingsOnly) {
    for (const std::string product : {"", "Zuvo Unheard Of 3000"}) {
        SCOPED_TRACE(product);
        CDeviceData device = MakeDevice(2, product);
        device.GetPort(0).m_nScenario = SCENARIO_TCP_SERVER;
        device.m_ppp.m_bPoolEnabled = 1;
        device.m_ppp.AddConnection(CPPPConnectionData());
        EXPECT_EQ(Script(device), Lines{});

        // The same device is scripted a second time. The DHCP change still gets through, which
        // shows that the model limits the PPP and port parts and not the network part.
        device.m_network.m_bDhcp = 1;
        EXPECT_EQ(Script(device), Lines{"set config dhcp=on"});
    }
}

// One row of the two network tests. The record hook changes what the device is loaded with, edit
// then changes the loaded data, and expected lists the commands that follow from the difference.
// An empty record hook keeps the baseline of MakeDevice.
struct NetworkCase {
    const char* name;
    std::function<void(CDiscoveredDevice&)> record;
    std::function<void(CNetworkData&)> edit;
    Lines expected;
};

// Each changed value gets a command of its own, in a fixed order: DHCP, name, domain, address,
// mask, gateway. The DHCP state decides which of them apply, as the rows for leaving and entering
// DHCP show.
TEST(CommandScriptBuilderTest, NetworkChangesOneCommandPerValue) {
    const NetworkCase cases[] = {
        {"nothing changed", {}, [](CNetworkData&) {}, {}},
        {"leaving DHCP sends name and domain even unchanged",
         [](CDiscoveredDevice& r) { r.m_dhcpEnabled = true; },
         [](CNetworkData& n) {
             // The name and domain assigned here equal those in the record, so a plain comparison
             // would skip them. Switching from DHCP to fixed settings sends them regardless. The
             // address, mask and gateway do differ from the record.
             n.m_bDhcp = 0;
             n.m_strHostName = "zv1";
             n.m_strDomain = "lab";
             n.m_ipAddress = CIpAddress(192, 168, 7, 9);
             n.m_ipSubnetMask = CIpAddress(255, 255, 0, 0);
             n.m_ipGateway = CIpAddress(192, 168, 0, 1);
         },
         {"set config dhcp=off", "set config myname=\"zv1\"", "set config domain=\"lab\"",
          "set config ip=192.168.7.9", "set config submask=255.255.0.0",
          "set config gateway=192.168.0.1"}},
        {"address, mask and gateway are three commands",
         {},
         [](CNetworkData& n) {
             n.m_ipAddress = CIpAddress(10, 1, 2, 3);
             n.m_ipSubnetMask = CIpAddress(255, 0, 0, 0);
             n.m_ipGateway = CIpAddress(10, 0, 0, 254);
         },
         {"set config ip=10.1.2.3", "set config submask=255.0.0.0",
          "set config gateway=10.0.0.254"}},
        {"turning DHCP on sends only that",
         {},
         [](CNetworkData& n) {
             // The address is edited as well, but it is left out of the script because the device
             // will be getting its address by DHCP.
             n.m_bDhcp = 1;
             n.m_ipAddress = CIpAddress(10, 9, 9, 9);
         },
         {"set config dhcp=on"}},
        {"name, domain and DNS",
         {},
         [](CNetworkData& n) {
             // An emptied domain is a real change and is sent as domain="", which clears the old
             // "lab". This differs from an emptied SSID, which the wireless test expects to be
             // skipped.
             n.m_strHostName = "press-7";
             n.m_strDomain = "";
             n.m_ipDnsServer = CIpAddress(8, 8, 4, 4);
         },
         {"set config myname=\"press-7\"", "set config domain=\"\"", "set config dns=8.8.4.4"}},
    };
    for (const NetworkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty product name is outside the catalogue, so the script holds no dialer line and
        // can be compared with the expected commands directly.
        CDeviceData device = MakeDevice(1, "", c.record);
        c.edit(device.m_network);
        EXPECT_EQ(Script(device), c.expected);
    }
}

// Unlike the other network settings, wireless changes are collected as name=value pairs behind one
// "set wlan". When no pair results, the whole command is left out, so no bare "set wlan" appears.
TEST(CommandScriptBuilderTest, WirelessChangesMakeOneCommand) {
    // The encryption mode is worked out from the key's length when encryption is 2: 10 characters
    // give 64_bit, 26 give 128_bit, and another length such as 13 gives none. The key itself is
    // sent in all three cases.
    const std::string key10 = "0123456789";
    const std::string key26 = "0123456789ABCDEF0123456789";
    const std::string key13 = "0123456789ABC";
    // The SSID made of a quote and a line feed loses both characters in cleaning and then counts
    // as empty. The emptiness test must therefore look at the cleaned text, or the script would
    // carry ssid="".
    const NetworkCase cases[] = {
        {"nothing changed", {}, [](CNetworkData&) {}, {}},
        {"an empty SSID is not sent", {}, [](CNetworkData& n) { n.m_strSsid = ""; }, {}},
        {"nor one of refused characters only",
         {},
         [](CNetworkData& n) { n.m_strSsid = "\"\n"; },
         {}},
        {"new SSID",
         {},
         [](CNetworkData& n) { n.m_strSsid = "Plant 2"; },
         {"set wlan ssid=\"Plant 2\""}},
        {"64-bit key",
         {},
         [&](CNetworkData& n) {
             n.m_nEncryption = 2;
             n.m_strNetworkKey = key10;
         },
         {"set wlan encryption_mode=64_bit encryption_key=\"" + key10 + "\""}},
        {"128-bit key",
         {},
         [&](CNetworkData& n) {
             n.m_nEncryption = 2;
             n.m_strNetworkKey = key26;
         },
         {"set wlan encryption_mode=128_bit encryption_key=\"" + key26 + "\""}},
        {"key of another length",
         {},
         [&](CNetworkData& n) {
             n.m_nEncryption = 2;
             n.m_strNetworkKey = key13;
         },
         {"set wlan encryption_mode=none encryption_key=\"" + key13 + "\""}},
        {"encryption turned off",
         [](CDiscoveredDevice& r) { r.m_encryption = 2; },
         [](CNetworkData& n) { n.m_nEncryption = 1; },
         {"set wlan encryption_mode=none"}},
        {"an unchanged key is always sent",
         [&](CDiscoveredDevice& r) {
             // Encryption is already 2 in the record and nothing is edited, so no encryption_mode
             // pair appears. The key is still sent, because with encryption on it is not compared
             // with the loaded one.
             r.m_encryption = 2;
             r.m_networkKey = key10;
         },
         [](CNetworkData&) {},
         {"set wlan encryption_key=\"" + key10 + "\""}},
        {"shared key",
         {},
         [](CNetworkData& n) { n.m_nAuthentication = 2; },
         {"set wlan authentication=shared_key"}},
        {"open system",
         [](CDiscoveredDevice& r) { r.m_authentication = 2; },
         [](CNetworkData& n) { n.m_nAuthentication = 1; },
         {"set wlan authentication=open_system"}},
        {"unknown authentication",
         {},
         [](CNetworkData& n) { n.m_nAuthentication = 0; },
         {"set wlan authentication="}},
        {"country by name",
         {},
         [](CNetworkData& n) { n.m_nCountry = 2; },
         {"set wlan country_code=\"Albania\""}},
        {"everything, in order",
         {},
         [&](CNetworkData& n) {
             // Fixes the order of pairs within the command: country, authentication, auto_ssid,
             // ssid, mode, key. The country is held as a number and sent as a quoted name, here 2
             // as "Albania".
             n.m_nCountry = 2;
             n.m_nAuthentication = 2;
             n.m_bAutoSsid = 1;
             n.m_strSsid = "Plant 2";
             n.m_nEncryption = 2;
             n.m_strNetworkKey = key26;
         },
         {"set wlan country_code=\"Albania\" authentication=shared_key auto_ssid=on "
          "ssid=\"Plant 2\" encryption_mode=128_bit encryption_key=\"" +
          key26 + "\""}},
    };
    for (const NetworkCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceData device = MakeDevice(1, "", c.record);
        c.edit(device.m_network);
        EXPECT_EQ(Script(device), c.expected);
    }
}

// The 24 commands of an account named user, each with its prefix.
Lines Account(const std::string& user, const Lines& parts) {
    // The prefix ends right after the closing quote of the name, so each part has to bring its own
    // leading space.
    Lines lines;
    for (const std::string& part : parts) {
        lines.push_back("set user name=\"" + user + "\"" + part);
    }
    return lines;
}

// Pins every command of a dial-in account, together with the pool line before it and the dialer
// after it. The dial-out test below covers the same 24 commands, so the two lists show which
// values depend on direction.
TEST(CommandScriptBuilderTest, IncomingAccountWithPool) {
    CDeviceData device = MakeDevice(4);
    device.m_ppp.m_bPoolEnabled = 1;
    device.m_ppp.m_ipPoolStart = CIpAddress(10, 0, 0, 10);
    // The pool command's count is one more than this size: 3 is sent as count=4, and the size of 1
    // in a later test as count=2.
    device.m_ppp.m_nPoolSize = 3;
    CPPPConnectionData account;
    account.m_strUsername = "alice";
    account.m_strPassword = "s3cret";
    account.m_nAuthentication = CPPPConnectionData::AUTH_NONE;
    account.m_strPhoneNumber = "5550100";  // not used by a dial-in account
    // Mode 0 makes a dial-in account take its caller's address from the pool, sent as
    // ipaddr=ippool. The remote address on the next line is set to show that it is ignored in this
    // mode.
    account.m_nRemoteAddressMode = 0;
    account.m_ipRemote = CIpAddress(10, 0, 0, 99);
    // The local address is expected twice, in commands 5 and 11, so a change to how it is chosen
    // has to reach both.
    account.m_ipLocal = CIpAddress(192, 168, 1, 1);
    // Each timeout has a switch and a value. With both switches on, the values 3600 and 600 appear
    // unchanged in command 9.
    account.m_bSessionTimeout = 1;
    account.m_nSessionTimeout = 3600;
    account.m_bIdleTimeout = 1;
    account.m_nIdleTimeout = 600;
    device.m_ppp.AddConnection(account);

    Lines expected{"set ippool ip=10.0.0.10 count=4"};
    const Lines commands = Account(
        "alice", {
                     " autohost=0.0.0.0 menu=off",
                     " connectesc=^[ telnetesc=^] rloginesc=~  killesc=. ",
                     " protocol=ppp compression=VJ vjslots=16 mtu=1500",
                     " ipaddr=ippool ipmask=255.255.255.255",
                     " localipaddr=192.168.1.1 netrouting=off",
                     " defaultaccess=netservice autoport=513 password=on",
                     " commandline=on autoconnect=off netservice=on",
                     " outgoing=off autoservice=default",
                     " sessiontimeout=3600 idletimeout=600 maxports=9",
                     " ports=1-4",
                     " localipaddr=192.168.1.1 netrouting=off",
                     " pppauth=none passive=off addrcompress=on",
                     " localbusydly=0 rmtbusydly=0 downdly=0",
                     " bringup=\"\" keepup=\"\"",
                     " passpacket=\"\" logpacket=\"\"",
                     " papid=\"alice\" pappasswd=\"s3cret\" chapid=\"alice\" chapkey=\"s3cret\"",
                     " device=\"\" loginscript=\"\"",
                     " n1=\"\" n2=\"\" n3=\"\" n4=\"\" n5=\"\"",
                     " n6=\"\" n7=\"\" n8=\"\" n9=\"\"",
                     " p1=\"\" p2=\"\" p3=\"\" p4=\"\" p5=\"\"",
                     " p6=\"\" p7=\"\" p8=\"\" p9=\"\"",
                     " asyncmap=00000000 frport=none frdlci=none",
                     " protocompress=on dialout=off",
                     " keepalive=off flushstchar=default",
                 });
    // Guards the list above, not the builder. Adjacent string literals are joined by the compiler,
    // so one forgotten comma would silently merge two parts and leave 23 commands.
    ASSERT_EQ(commands.size(), 24u);
    expected.insert(expected.end(), commands.begin(), commands.end());
    expected.push_back(GENDIALER);
    EXPECT_EQ(Script(device), expected);
}

// A dial-out account fills the dialer fields that stay empty for dial-in. The device field names
// "gendialer", which the last PPP line defines, the phone number goes to n1, and the user name and
// password go to p1 and p2 as well as to the PAP and CHAP fields.
TEST(CommandScriptBuilderTest, OutgoingAccount) {
    CDeviceData device = MakeDevice(4);
    CPPPConnectionData account;
    account.m_bOutgoing = 1;
    account.m_strUsername = "isp";
    account.m_strPassword = "pw";
    account.m_nAuthentication = CPPPConnectionData::AUTH_CHAP;
    account.m_strPhoneNumber = "5551234";
    account.m_nRemoteAddressMode = 1;
    account.m_ipRemote = CIpAddress(10, 1, 1, 1);
    // Dial-in values that a dial-out account must not send.
    account.m_ipLocal = CIpAddress(192, 168, 1, 1);
    account.m_nSessionTimeout = 3600;
    account.m_nIdleTimeout = 600;
    device.m_ppp.AddConnection(account);

    Lines expected =
        Account("isp", {
                           " autohost=0.0.0.0 menu=off",
                           " connectesc=^[ telnetesc=^] rloginesc=~  killesc=. ",
                           " protocol=ppp compression=VJ vjslots=16 mtu=1500",
                           " ipaddr=10.1.1.1 ipmask=255.255.255.255",
                           " localipaddr=0.0.0.0 netrouting=off",
                           " defaultaccess=netservice autoport=513 password=on",
                           " commandline=on autoconnect=off netservice=on",
                           " outgoing=on autoservice=default",
                           " sessiontimeout=0 idletimeout=0 maxports=9",
                           " ports=1-4",
                           " localipaddr=0.0.0.0 netrouting=off",
                           " pppauth=chap passive=off addrcompress=on",
                           " localbusydly=0 rmtbusydly=0 downdly=0",
                           " bringup=\"\" keepup=\"\"",
                           " passpacket=\"\" logpacket=\"\"",
                           " papid=\"isp\" pappasswd=\"pw\" chapid=\"isp\" chapkey=\"pw\"",
                           " device=\"gendialer\" loginscript=\"\"",
                           " n1=\"5551234\" n2=\"\" n3=\"\" n4=\"\" n5=\"\"",
                           " n6=\"\" n7=\"\" n8=\"\" n9=\"\"",
                           " p1=\"isp\" p2=\"pw\" p3=\"\" p4=\"\" p5=\"\"",
                           " p6=\"\" p7=\"\" p8=\"\" p9=\"\"",
                           " asyncmap=00000000 frport=none frdlci=none",
                           " protocompress=on dialout=off",
                           " keepalive=off flushstchar=default",
                       });
    ASSERT_EQ(expected.size(), 24u);
    expected.push_back(GENDIALER);
    EXPECT_EQ(Script(device), expected);
}

// Remote mode 0 depends on direction: dial-in gives ippool and dial-out gives negotiated. Mode 1
// gives the stored address either way. Authentication 0 to 3 gives both, chap, pap and none.
TEST(CommandScriptBuilderTest, AccountAddressAndAuthenticationChoices) {
    struct Case {
        int outgoing, remoteMode, authentication;
        const char* address;  // command 4
        const char* auth;     // command 12
    };
    const Case cases[] = {
        {0, 0, 0, " ipaddr=ippool ipmask=255.255.255.255",
         " pppauth=both passive=off addrcompress=on"},
        {0, 1, 1, " ipaddr=10.0.0.99 ipmask=255.255.255.255",
         " pppauth=chap passive=off addrcompress=on"},
        {1, 0, 2, " ipaddr=negotiated ipmask=255.255.255.255",
         " pppauth=pap passive=off addrcompress=on"},
        {1, 1, 3, " ipaddr=10.0.0.99 ipmask=255.255.255.255",
         " pppauth=none passive=off addrcompress=on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.outgoing << "/" << c.remoteMode << "/" << c.authentication);
        CDeviceData device = MakeDevice(1);
        CPPPConnectionData account;
        account.m_bOutgoing = c.outgoing;
        account.m_strUsername = "u";
        account.m_nRemoteAddressMode = c.remoteMode;
        account.m_ipRemote = CIpAddress(10, 0, 0, 99);
        account.m_nAuthentication = c.authentication;
        device.m_ppp.AddConnection(account);
        const Lines lines = Script(device);
        // 24 account commands plus the dialer make 25. No pool line comes first, so command n is
        // at index n - 1: command 4 at 3 and command 12 at 11.
        ASSERT_EQ(lines.size(), 25u);
        EXPECT_EQ(lines[3], std::string("set user name=\"u\"") + c.address);
        EXPECT_EQ(lines[11], std::string("set user name=\"u\"") + c.auth);
        EXPECT_EQ(lines.back(), GENDIALER);
    }
}

// Accounts are written one after the other, each as a complete block, in the order they were
// added.
TEST(CommandScriptBuilderTest, AccountsFollowThePoolInListOrder) {
    CDeviceData device = MakeDevice(1);
    device.m_ppp.m_bPoolEnabled = 1;
    device.m_ppp.m_ipPoolStart = CIpAddress(10, 0, 0, 200);
    device.m_ppp.m_nPoolSize = 1;
    for (const char* name : {"first", "second"}) {
        CPPPConnectionData account;
        account.m_strUsername = name;
        device.m_ppp.AddConnection(account);
    }
    const Lines lines = Script(device);
    // One pool line, two blocks of 24 and the dialer make 50 lines. The first account takes
    // indexes 1 to 24, the second 25 to 48, and the dialer is left at 49.
    ASSERT_EQ(lines.size(), 1u + 48u + 1u);
    EXPECT_EQ(lines[0], "set ippool ip=10.0.0.200 count=2");
    EXPECT_EQ(lines[1], "set user name=\"first\" autohost=0.0.0.0 menu=off");
    EXPECT_EQ(lines[24], "set user name=\"first\" keepalive=off flushstchar=default");
    EXPECT_EQ(lines[25], "set user name=\"second\" autohost=0.0.0.0 menu=off");
    EXPECT_EQ(lines[49], GENDIALER);
}

// One row of the scenario test. The setup hook edits a single port of a fresh device, and expected
// holds that port's commands without the dialer line, which PortCommands removes.
struct PortCase {
    const char* name;
    int port;  // number, on a four-port device
    std::function<void(CPortData&)> setup;
    Lines expected;
};

// Compares whole port scripts, so extra or misplaced lines fail too. Commands that belong to a
// single scenario sit in set places: the terminal type before the line settings, and TCP or UDP
// destinations after the flow commands.
TEST(CommandScriptBuilderTest, PortsByScenario) {
    // The default line settings with port 1 built in. Rows for other ports write the command out
    // with their own range.
    const std::string lineAndFlow1 = "set line range=1 baud=9600 csize=8 parity=N stopb=1";
    const PortCase cases[] = {
        {"no scenario, even with a description",
         1,
         [](CPortData& p) { p.m_strDescription = "Idle"; },
         {}},
        {"Comvia: no line or flow",
         2,
         [](CPortData& p) {
             // This scenario ends after the device type. The description is sent first, as for the
             // other scenarios, but the serial settings are not sent at all.
             p.m_nScenario = SCENARIO_COMVIA;
             p.m_strDescription = "PLC";
         },
         {"set port range=2 id=\"PLC\"", "set profiles range=2 profile=comvia",
          "set port range=2 dev=rp"}},
        {"terminal",
         1,
         [](CPortData& p) {
             // The terminal type gets its own command between the device type and the line
             // settings. Flow control is not set here, so ixon=on and ixoff=on come from the
             // default.
             p.m_nScenario = SCENARIO_TERMINAL;
             p.m_strTerminalType = "vt220";
             p.m_nBaudRate = 19200;
             p.m_nDataBits = 7;
             p.m_nStopBits = 2;
         },
         {"set profiles range=1 profile=terminal", "set port range=1 dev=term",
          "set port range=1 termtype=\"vt220\"",
          "set line range=1 baud=19200 csize=7 parity=N stopb=2",
          "set flow range=1 ixon=on ixoff=on forcedcd=off", "set flow range=1 rts=off cts=off"}},
        {"modem not narrowed down: no profile",
         4,
         [](CPortData& p) { p.m_nScenario = SCENARIO_MODEM; },
         {"set port range=4 dev=prn", "set line range=4 baud=9600 csize=8 parity=N stopb=1",
          "set flow range=4 ixon=on ixoff=on forcedcd=off", "set flow range=4 rts=off cts=off"}},
        {"outgoing TCP, always connected",
         1,
         [](CPortData& p) {
             // A permanent connection turns forcedcd on and selects device type min. The
             // destination goes into one closing command, where the address stands without quotes.
             // That is why addresses are cleaned by the stricter token rule.
             p.m_nScenario = SCENARIO_TCP_CLIENT;
             p.m_nFlowControl = CPortData::FLOW_NONE;
             p.m_tcpClient.m_destination.m_strAddress = "host.example";
             p.m_tcpClient.m_destination.m_nPort = 4000;
             p.m_tcpClient.m_nService = CTcpClientData::SERVICE_TELNET;
             p.m_tcpClient.m_nConnectMode = CTcpClientData::CONNECT_ALWAYS;
         },
         {"set profiles range=1 profile=tcpsockets", "set port range=1 dev=min", lineAndFlow1,
          "set flow range=1 ixon=off ixoff=off forcedcd=on", "set flow range=1 rts=off cts=off",
          "set port range=1 auto=on uid=1 group=none dport=4000 dest=host.example "
          "autoservice=telnet"}},
        {"outgoing TCP when data arrives",
         3,
         [](CPortData& p) {
             // Connecting when data arrives changes two things against the row above: the device
             // type becomes term and forcedcd is off.
             p.m_nScenario = SCENARIO_TCP_CLIENT;
             p.m_nFlowControl = CPortData::FLOW_NONE;
             p.m_tcpClient.m_destination.m_strAddress = "10.2.0.7";
             p.m_tcpClient.m_destination.m_nPort = 23;
             p.m_tcpClient.m_nService = CTcpClientData::SERVICE_SSL;
             p.m_tcpClient.m_nConnectMode = CTcpClientData::CONNECT_ON_DATA;
         },
         {"set profiles range=3 profile=tcpsockets", "set port range=3 dev=term",
          "set line range=3 baud=9600 csize=8 parity=N stopb=1",
          "set flow range=3 ixon=off ixoff=off forcedcd=off", "set flow range=3 rts=off cts=off",
          "set port range=3 auto=on uid=1 group=none dport=23 dest=10.2.0.7 autoservice=default"}},
        {"serial bridge",
         1,
         [](CPortData& p) {
             // SetupTunnel alone supplies the closing command's address, port 2101 and raw
             // service. The bridge shares that command's form with outgoing TCP but has its own
             // profile and device type.
             p.m_nScenario = SCENARIO_SERIAL_BRIDGE;
             p.m_nFlowControl = CPortData::FLOW_HARDWARE;
             p.SetupTunnel("10.0.0.2", 1);
         },
         {"set profiles range=1 profile=tunneling", "set port range=1 dev=mio", lineAndFlow1,
          "set flow range=1 ixon=off ixoff=off forcedcd=on", "set flow range=1 rts=on cts=on",
          "set port range=1 auto=on uid=1 group=none dport=2101 dest=10.0.0.2 autoservice=raw"}},
        {"outgoing UDP to two destinations",
         3,
         [](CPortData& p) {
             // Each destination becomes a command of its own. Here port is the serial port's
             // number, while range is the destination's position in the list counted from 1. A
             // missing description is sent as an empty quoted value.
             p.m_nScenario = SCENARIO_UDP_CLIENT;
             CDestinationData first;
             first.m_strAddress = "10.0.0.30";
             first.m_nPort = 5000;
             first.m_strDescription = "Logger";
             CDestinationData second;
             second.m_strAddress = "10.0.0.31";
             second.m_nPort = 5001;
             p.m_udpClient.AddDestination(first);
             p.m_udpClient.AddDestination(second);
         },
         {"set profiles range=3 profile=udpsockets", "set port range=3 dev=prn",
          "set line range=3 baud=9600 csize=8 parity=N stopb=1",
          "set flow range=3 ixon=on ixoff=on forcedcd=off", "set flow range=3 rts=off cts=off",
          "set udpdest port=3 range=1 ipaddr=10.0.0.30 ipport=5000 description=\"Logger\"",
          "set udpdest port=3 range=2 ipaddr=10.0.0.31 ipport=5001 description=\"\""}},
        {"custom with a description",
         2,
         [](CPortData& p) {
             // A custom port sends its description and nothing else, so no profile, line or flow
             // command touches settings made elsewhere. Without a description it sends nothing.
             p.m_nScenario = SCENARIO_CUSTOM;
             p.m_strDescription = "Own setup";
         },
         {"set port range=2 id=\"Own setup\""}},
        {"custom without a description",
         2,
         [](CPortData& p) { p.m_nScenario = SCENARIO_CUSTOM; },
         {}},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceData device = MakeDevice(4);
        // Rows count ports from 1, as the commands do, while GetPort counts from 0. Port 4 of the
        // row is index 3 here.
        c.setup(device.GetPort(c.port - 1));
        EXPECT_EQ(PortCommands(device), c.expected);
    }
}

// Every scenario's profile and device-type lines, and when forcedcd is on.
TEST(CommandScriptBuilderTest, ProfileAndDeviceTypeOfEveryScenario) {
    // Scenarios are given by number. The connect mode matters for 15 and 18: mode 1 turns forcedcd
    // on for both, and for 15 it also picks the device type, min for modes 1 and 2 and term for 3
    // and 0.
    struct Case {
        int scenario, connectMode;
        Lines head;            // the port's first commands
        const char* forcedcd;  // nullptr: no line or flow commands
    };
    const Case cases[] = {
        {1, 1, {"set profiles range=2 profile=comvia", "set port range=2 dev=rp"}, nullptr},
        {2, 1, {"set profiles range=2 profile=console", "set port range=2 dev=prn"}, "off"},
        {3, 1, {"set profiles range=2 profile=printer", "set port range=2 dev=prn"}, "off"},
        {4, 1, {"set profiles range=2 profile=terminal", "set port range=2 dev=term"}, "off"},
        {5, 1, {"set port range=2 dev=prn"}, "off"},
        {6, 1, {"set profiles range=2 profile=modem_emulation", "set port range=2 dev=pm"}, "off"},
        {7, 1, {"set port range=2 dev=prn"}, "off"},
        {8, 1, {"set profiles range=2 profile=modem", "set port range=2 dev=min"}, "off"},
        {9, 1, {"set profiles range=2 profile=modem", "set port range=2 dev=min"}, "off"},
        {10, 1, {"set profiles range=2 profile=modem", "set port range=2 dev=mout"}, "off"},
        {11, 1, {"set profiles range=2 profile=modem", "set port range=2 dev=mout"}, "off"},
        {12, 1, {"set port range=2 dev=prn"}, "off"},
        {13, 1, {"set port range=2 dev=prn"}, "off"},
        {14, 1, {"set profiles range=2 profile=tcpsockets", "set port range=2 dev=prn"}, "off"},
        {15, 1, {"set profiles range=2 profile=tcpsockets", "set port range=2 dev=min"}, "on"},
        {15, 2, {"set profiles range=2 profile=tcpsockets", "set port range=2 dev=min"}, "off"},
        {15, 3, {"set profiles range=2 profile=tcpsockets", "set port range=2 dev=term"}, "off"},
        {15, 0, {"set profiles range=2 profile=tcpsockets", "set port range=2 dev=term"}, "off"},
        {16, 1, {"set profiles range=2 profile=tcpsockets", "set port range=2 dev=prn"}, "off"},
        {17, 1, {"set profiles range=2 profile=tcpsockets", "set port range=2 dev=prn"}, "off"},
        {18, 1, {"set profiles range=2 profile=tunneling", "set port range=2 dev=mio"}, "on"},
        {18, 2, {"set profiles range=2 profile=tunneling", "set port range=2 dev=mio"}, "off"},
        {18, 3, {"set profiles range=2 profile=tunneling", "set port range=2 dev=mio"}, "off"},
        {19, 1, {"set profiles range=2 profile=udpsockets", "set port range=2 dev=prn"}, "off"},
        {20, 1, {"set profiles range=2 profile=udpsockets", "set port range=2 dev=prn"}, "off"},
        {22, 1, {"set port range=2 dev=prn"}, "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scenario " << c.scenario << ", mode " << c.connectMode);
        CDeviceData device = MakeDevice(2);
        CPortData& port = device.GetPort(1);
        port.m_nScenario = c.scenario;
        // The mode is set whatever the scenario is. Scenario 14 with mode 1 still expects
        // forcedcd=off, which shows that the mode has no effect there.
        port.m_tcpClient.m_nConnectMode = c.connectMode;
        const Lines lines = PortCommands(device);
        // Stops the test before the next line would build a range reaching past the end of a
        // script that is too short.
        ASSERT_GE(lines.size(), c.head.size());
        // Compares just the first lines, since some scenarios add commands of their own further
        // on. The cast gives the iterator a signed offset.
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(c.head.size())), c.head);
        Lines flow;
        // Searching backwards from position 0 can match only at the very start, so rfind works
        // here as a "starts with" test.
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(flow),
                     [](const std::string& line) { return line.rfind("set flow ", 0) == 0; });
        // Flow control is left at its default, hence ixon and ixoff on with rts and cts off in
        // each row. Where forcedcd is nullptr, not a single flow command may appear.
        const Lines expectedFlow =
            c.forcedcd
                ? Lines{std::string("set flow range=2 ixon=on ixoff=on forcedcd=") + c.forcedcd,
                        "set flow range=2 rts=off cts=off"}
                : Lines{};
        EXPECT_EQ(flow, expectedFlow);
    }
}

// Ports 2 and 3 are neighbours with identical settings, so one command with a range of 2-3 could
// cover both. The builder is expected to write five separate lines for each port instead, port 2
// complete before port 3 starts.
TEST(CommandScriptBuilderTest, PortsAreNotMerged) {
    CDeviceData device = MakeDevice(4);
    for (int index : {1, 2}) {
        device.GetPort(index).m_nScenario = SCENARIO_TELNET_SERVER;
    }
    const Lines lines = PortCommands(device);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "set profiles range=2 profile=tcpsockets");
    EXPECT_EQ(lines[4], "set flow range=2 rts=off cts=off");
    EXPECT_EQ(lines[5], "set profiles range=3 profile=tcpsockets");
    EXPECT_EQ(lines[9], "set flow range=3 rts=off cts=off");
}

// Parity 1 to 5 gives N, E, O, M and S. Flow 1 turns everything off, 2 turns rts and cts on, and 3
// turns ixon and ixoff on. Numbers outside these ranges, as in the last two rows, fall back to N
// and to no flow control.
TEST(CommandScriptBuilderTest, ParityLettersAndFlowFlags) {
    struct Case {
        int parity, flow;
        const char* line;
        const char* flow1;
        const char* flow2;
    };
    const Case cases[] = {
        {1, 1, "parity=N", "ixon=off ixoff=off", "rts=off cts=off"},
        {2, 2, "parity=E", "ixon=off ixoff=off", "rts=on cts=on"},
        {3, 3, "parity=O", "ixon=on ixoff=on", "rts=off cts=off"},
        {4, 1, "parity=M", "ixon=off ixoff=off", "rts=off cts=off"},
        {5, 1, "parity=S", "ixon=off ixoff=off", "rts=off cts=off"},
        {0, 0, "parity=N", "ixon=off ixoff=off", "rts=off cts=off"},
        {9, 7, "parity=N", "ixon=off ixoff=off", "rts=off cts=off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parity << "/" << c.flow);
        CDeviceData device = MakeDevice(1);
        CPortData& port = device.GetPort(0);
        // This scenario without a description gives exactly five lines: profile, device type, line
        // and two flow commands. That fixes the line settings at index 2 and the flow commands at
        // 3 and 4.
        port.m_nScenario = SCENARIO_PRINTER;
        port.m_nParity = c.parity;
        port.m_nFlowControl = c.flow;
        const Lines lines = PortCommands(device);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[2],
                  std::string("set line range=1 baud=9600 csize=8 ") + c.line + " stopb=1");
        EXPECT_EQ(lines[3], std::string("set flow range=1 ") + c.flow1 + " forcedcd=off");
        EXPECT_EQ(lines[4], std::string("set flow range=1 ") + c.flow2);
    }
}

// Quoted text loses double quotes, backslashes and control characters, including DEL. A token also
// loses spaces and equals signs, since it stands without quotes. Bytes from 0x80 up are kept, so
// UTF-8 text survives.
TEST(ScriptTextTest, ValidationAndSanitizing) {
    using K = ScriptTextKind;
    struct Case {
        std::string text;
        K kind;
        bool valid;
        std::string clean;
    };
    // Some literals are split after a hex escape because "\x7Fb" would be read as one longer
    // escape. The text with a zero byte is built with an explicit length, as the plain constructor
    // would stop at that byte.
    const Case cases[] = {
        {"", K::Quoted, true, ""},
        {"Scale 2 = left; #1 'a'", K::Quoted, true, "Scale 2 = left; #1 'a'"},
        {"Sca\"le", K::Quoted, false, "Scale"},
        {"C:\\path", K::Quoted, false, "C:path"},
        {"a\rb", K::Quoted, false, "ab"},
        {"a\nb", K::Quoted, false, "ab"},
        {"a\tb", K::Quoted, false, "ab"},
        {"a\x7F"
         "b",
         K::Quoted, false, "ab"},
        {std::string("a\0b", 3), K::Quoted, false, "ab"},
        {"a\x1F"
         "b",
         K::Quoted, false, "ab"},
        {"Waage \xC3\xBC\xE2\x82\xAC", K::Quoted, true, "Waage \xC3\xBC\xE2\x82\xAC"},
        {"host-1.example", K::Token, true, "host-1.example"},
        {"host 1", K::Token, false, "host1"},
        {"a=b", K::Token, false, "ab"},
        {"h\"o\\s\nt", K::Token, false, "host"},
        {"h\xC3\xB6st", K::Token, true, "h\xC3\xB6st"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(IsValidScriptText(c.text, c.kind), c.valid);
        EXPECT_EQ(SanitizeScriptText(c.text, c.kind), c.clean);
        // Cleaned text must itself pass validation, so cleaning twice gives the same result as
        // cleaning once.
        EXPECT_TRUE(IsValidScriptText(c.clean, c.kind));
        // The problem message is empty exactly when the text is valid, which lets a caller use it
        // in place of the validity check.
        EXPECT_EQ(ScriptTextProblem(c.text, c.kind).empty(), c.valid);
    }
    // The message depends on what is wrong: a space in a token reads differently from a quote in
    // quoted text. The same "a b" is no problem as quoted text.
    EXPECT_NE(ScriptTextProblem("a b", K::Token), ScriptTextProblem("a\"b", K::Quoted));
    EXPECT_TRUE(ScriptTextProblem("a b", K::Quoted).empty());
}

// Each description tries to end the quoted value or the line early and start a second command. All
// three clean up to the same text, which then stays inside the quotes of the id.
TEST(CommandScriptBuilderTest, DescriptionCannotAddACommand) {
    for (const std::string description :
         {"Scale\" ; set config ip=1.2.3.4", "Scale\n ; set config ip=1.2.3.4",
          "Scale\r\n\\\" ; set config ip=1.2.3.4"}) {
        SCOPED_TRACE(testing::PrintToString(description));
        CDeviceData device = MakeDevice(2);
        device.GetPort(0).m_nScenario = SCENARIO_TCP_SERVER;
        device.GetPort(0).m_strDescription = description;
        const Lines lines = Script(device);
        // The dialer plus the six commands of a port with a description make 7. An extra command
        // that slipped in would raise the count.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[1], "set port range=1 id=\"Scale ; set config ip=1.2.3.4\"");
    }
}

// A line with every quoted value emptied; "<unbalanced>" when a quote is left open.
std::string Skeleton(const std::string& line) {
    // Quotes are kept and what lies between them is dropped, so id="Scale" becomes id="". Each
    // quote simply toggles the state, which is enough because values contain no escaped quotes
    // once backslashes are removed.
    std::string bare;
    bool inside = false;
    for (char c : line) {
        if (c == '"') {
            inside = !inside;
            bare += c;
        } else if (!inside) {
            bare += c;
        }
    }
    return inside ? "<unbalanced>" : bare;
}

// Every user text of a device, so that hostile and harmless entries can be compared.
CDeviceData DeviceWithTexts(const std::string& quoted, const std::string& token) {
    // The quoted text goes to fields written between quotes, the token to the TCP and UDP
    // addresses written without them. Three ports are needed because terminal type, TCP address
    // and UDP destination belong to different scenarios.
    CDeviceData device = MakeDevice(3);
    CNetworkData& network = device.m_network;
    network.m_strHostName = quoted;
    network.m_strDomain = quoted;
    network.m_strSsid = quoted;
    network.m_strNetworkKey = quoted;

    CPPPConnectionData account;
    // Only the dial-out form writes the phone number, so the account must be outgoing for that
    // field to be covered.
    account.m_bOutgoing = 1;
    account.m_strUsername = quoted;
    account.m_strPassword = quoted;
    account.m_strPhoneNumber = quoted;
    device.m_ppp.AddConnection(account);

    CPortData& terminal = device.GetPort(0);
    terminal.m_nScenario = SCENARIO_TERMINAL;
    terminal.m_strDescription = quoted;
    terminal.m_strTerminalType = quoted;
    CPortData& tcp = device.GetPort(1);
    tcp.m_nScenario = SCENARIO_TCP_CLIENT;
    tcp.m_strDescription = quoted;
    tcp.m_tcpClient.m_destination.m_strAddress = token;
    CPortData& udp = device.GetPort(2);
    udp.m_nScenario = SCENARIO_UDP_CLIENT;
    CDestinationData destination;
    destination.m_strDescription = quoted;
    destination.m_strAddress = token;
    udp.m_udpClient.AddDestination(destination);
    return device;
}

// Builds two devices that differ only in their texts and requires the same number of lines and the
// same skeleton for each line. Hostile text may change what stands between quotes, but nothing
// around it.
TEST(CommandScriptBuilderTest, UserTextsChangeNothingOutsideTheirValues) {
    // The token must equal the hostile one after cleaning: "evil host=1" with a line feed and a
    // quote loses the space, the equals sign and both of those, leaving "evilhost1". Addresses are
    // unquoted, so Skeleton keeps them and any other value would differ.
    CDeviceData harmless = DeviceWithTexts("x", "evilhost1");
    CDeviceData hostile = DeviceWithTexts(
        "x\" ; set config ip=1.2.3.4\r\n\tset user name=\\\"y\x7F", "evil host=1\n\"");
    const Lines expected = Script(harmless);
    const Lines lines = Script(hostile);
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(Skeleton(lines[i]), Skeleton(expected[i]));
        for (char c : lines[i]) {
            // Where char is signed, bytes from 0x80 up would be negative and fail the comparison
            // with 0x20, so the value is converted first.
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && c != '\\') << int(byte);
        }
    }
    EXPECT_EQ(lines[0], "set config myname=\"x ; set config ip=1.2.3.4set user name=y\"");
}

}  // namespace
