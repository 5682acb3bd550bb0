/*
 * Turns a device's configuration into "set" commands by walking it as a visitor. Build points
 * m_pLines at the caller's list and starts the walk with device.Accept, which leads through the
 * network, then PPP, then the ports; the Visit methods append finished commands in that order.
 * VisitPort leaves the port's number in m_nCurrentPort, and the TCP and UDP client visits read it
 * there, so they have to run after the visit of their own port. The helpers above them map numeric
 * settings to the device's keywords and pass user texts through SanitizeScriptText.
 */
#include "config/CommandScriptBuilder.h"

#include "config/Countries.h"
#include "config/DeviceData.h"
#include "config/ScriptText.h"

namespace {

// Every user text reaches a command through one of these two, so none can
// close its quotes or start another value.
std::string Quoted(const std::string& text) {
    // Appended piecewise: GCC 12 at -O3 warns falsely on "x" + string + "y".
    std::string quoted(1, '"');
    quoted.append(SanitizeScriptText(text, ScriptTextKind::Quoted)).push_back('"');
    return quoted;
}

// For values written without quotes, here the destinations after dest= and ipaddr=.
std::string Token(const std::string& text) {
    return SanitizeScriptText(text, ScriptTextKind::Token);
}

template <typename T>
std::string Num(T value) {
    return std::to_string(value);
}

const char* OnOff(int flag) {
    return flag != 0 ? "on" : "off";
}

const char* WirelessAuthentication(int value) {
    switch (value) {
        case 1:
            return "open_system";
        case 2:
            return "shared_key";
        default:
            return "";
    }
}

// Encryption 1 is none whatever the key. Otherwise the key's length picks the mode: 10 hexadecimal
// digits are 40 bits, which make 64 with WEP's 24-bit initialization vector, and 26 digits are 104
// bits, which make 128. Another length gives none. VisitNetwork passes the sanitized key, so the
// length judged is that of the key it sends.
const char* EncryptionMode(int encryption, const std::string& key) {
    if (encryption == 1) {
        return "none";
    }
    switch (key.size()) {
        case 10:
            return "64_bit";
        case 26:
            return "128_bit";
        default:
            return "none";
    }
}

// A value besides the three named constants gives "both", so the pppauth= value is never left
// blank.
const char* PppAuthentication(int value) {
    switch (value) {
        case CPPPConnectionData::AUTH_CHAP:
            return "chap";
        case CPPPConnectionData::AUTH_PAP:
            return "pap";
        case CPPPConnectionData::AUTH_NONE:
            return "none";
        default:
            return "both";
    }
}

// The "set profiles" keyword of a scenario, or nullptr when it sets none.
const char* ProfileKeyword(int scenario) {
    // Several scenarios share a keyword: the four modem ones are all "modem", and their direction
    // shows only in the "min" or "mout" of DeviceType. SCENARIO_CUSTOM falls to nullptr, so
    // VisitPort sends no profile for it.
    switch (scenario) {
        case SCENARIO_COMVIA:
            return "comvia";
        case SCENARIO_CONSOLE_MANAGEMENT:
            return "console";
        case SCENARIO_PRINTER:
            return "printer";
        case SCENARIO_TERMINAL:
            return "terminal";
        case SCENARIO_MODEM_EMULATION:
            return "modem_emulation";
        case SCENARIO_MODEM_IN:
        case SCENARIO_MODEM_IN_PPP:
        case SCENARIO_MODEM_OUT:
        case SCENARIO_MODEM_OUT_PPP:
            return "modem";
        case SCENARIO_TCP_SERVER:
        case SCENARIO_TCP_CLIENT:
        case SCENARIO_TELNET_SERVER:
        case SCENARIO_SSH_SERVER:
            return "tcpsockets";
        case SCENARIO_SERIAL_BRIDGE:
            return "tunneling";
        case SCENARIO_UDP_SERVER:
        case SCENARIO_UDP_CLIENT:
            return "udpsockets";
        default:
            return nullptr;
    }
}

// VisitPort calls this only after it has returned for SCENARIO_NONE and SCENARIO_CUSTOM. Printer,
// console management and the TCP, Telnet, SSH and UDP server scenarios are among those that fall
// to "prn".
const char* DeviceType(const CPortData& port) {
    switch (port.m_nScenario) {
        case SCENARIO_COMVIA:
            return "rp";
        case SCENARIO_TERMINAL:
            return "term";
        case SCENARIO_MODEM_EMULATION:
            return "pm";
        case SCENARIO_MODEM_IN:
        case SCENARIO_MODEM_IN_PPP:
            return "min";
        case SCENARIO_MODEM_OUT:
        case SCENARIO_MODEM_OUT_PPP:
            return "mout";
        // The scenario alone does not settle the type here: connecting always or on DCD makes the
        // port "min", another connect mode makes it "term".
        case SCENARIO_TCP_CLIENT: {
            const int mode = port.m_tcpClient.m_nConnectMode;
            return mode == CTcpClientData::CONNECT_ALWAYS || mode == CTcpClientData::CONNECT_ON_DCD
                       ? "min"
                       : "term";
        }
        case SCENARIO_SERIAL_BRIDGE:
            return "mio";
        default:
            return "prn";
    }
}

const char* ParityLetter(int parity) {
    switch (parity) {
        case CPortData::PARITY_EVEN:
            return "E";
        case CPortData::PARITY_ODD:
            return "O";
        case CPortData::PARITY_MARK:
            return "M";
        case CPortData::PARITY_SPACE:
            return "S";
        default:
            return "N";
    }
}

const char* ServiceKeyword(int service) {
    switch (service) {
        case CTcpClientData::SERVICE_RAW:
            return "raw";
        case CTcpClientData::SERVICE_RLOGIN:
            return "rlogin";
        case CTcpClientData::SERVICE_TELNET:
            return "telnet";
        default:
            return "default";  // SSL included
    }
}

// The 24 commands of one account, each after "set user name=\"...\"".
std::vector<std::string> AccountParts(const CPPPConnectionData& account) {
    // The direction of the call decides most of the varying values. An outgoing account gets the
    // "gendialer" device, its phone number as n1, its login as p1 and p2, zero timeouts and the
    // local address 0.0.0.0. An incoming one gets its own local address and timeouts, and its
    // dialling values stay empty.
    const bool outgoing = account.m_bOutgoing != 0;
    const std::string user = Quoted(account.m_strUsername);
    const std::string password = Quoted(account.m_strPassword);

    // Mode 1 sends the account's own remote address. In another mode an outgoing call negotiates
    // the address, and an incoming one draws it from the pool that VisitPPP sets up with "set
    // ippool".
    std::string remote;
    if (account.m_nRemoteAddressMode == 1) {
        remote = account.m_ipRemote.ToString();
    } else {
        remote = outgoing ? "negotiated" : "ippool";
    }
    const std::string local =
        " localipaddr=" + (outgoing ? std::string("0.0.0.0") : account.m_ipLocal.ToString()) +
        " netrouting=off";
    const std::string timeouts = outgoing ? std::string(" sessiontimeout=0 idletimeout=0")
                                          : " sessiontimeout=" + Num(account.m_nSessionTimeout) +
                                                " idletimeout=" + Num(account.m_nIdleTimeout);

    // Each part starts with a blank because VisitPPP joins it straight onto the quoted user name.
    // The list order is the order of the commands in the script. The PAP and CHAP identities get
    // the same login, whichever method pppauth names.
    return {
        " autohost=0.0.0.0 menu=off",
        " connectesc=^[ telnetesc=^] rloginesc=~  killesc=. ",
        " protocol=ppp compression=VJ vjslots=16 mtu=1500",
        " ipaddr=" + remote + " ipmask=255.255.255.255",
        local,
        " defaultaccess=netservice autoport=513 password=on",
        " commandline=on autoconnect=off netservice=on",
        outgoing ? " outgoing=on autoservice=default" : " outgoing=off autoservice=default",
        timeouts + " maxports=9",
        " ports=1-4",
        local,
        std::string(" pppauth=") + PppAuthentication(account.m_nAuthentication) +
            " passive=off addrcompress=on",
        " localbusydly=0 rmtbusydly=0 downdly=0",
        " bringup=\"\" keepup=\"\"",
        " passpacket=\"\" logpacket=\"\"",
        " papid=" + user + " pappasswd=" + password + " chapid=" + user + " chapkey=" + password,
        outgoing ? " device=\"gendialer\" loginscript=\"\"" : " device=\"\" loginscript=\"\"",
        " n1=" + (outgoing ? Quoted(account.m_strPhoneNumber) : std::string("\"\"")) +
            " n2=\"\" n3=\"\" n4=\"\" n5=\"\"",
        " n6=\"\" n7=\"\" n8=\"\" n9=\"\"",
        outgoing ? " p1=" + user + " p2=" + password + " p3=\"\" p4=\"\" p5=\"\""
                 : std::string(" p1=\"\" p2=\"\" p3=\"\" p4=\"\" p5=\"\""),
        " p6=\"\" p7=\"\" p8=\"\" p9=\"\"",
        " asyncmap=00000000 frport=none frdlci=none",
        " protocompress=on dialout=off",
        " keepalive=off flushstchar=default",
    };
}

}  // namespace

void CCommandScriptBuilder::Build(CDeviceData& device, std::vector<std::string>& lines) {
    // The list is emptied and the port number reset before the walk, so a builder or list used
    // again carries nothing over from an earlier device.
    m_pLines = &lines;
    m_nCurrentPort = 0;
    lines.clear();
    device.Accept(*this);
}

// Before the first Build there is no list to write to, and the command is dropped.
void CCommandScriptBuilder::Append(std::string command) {
    if (m_pLines != nullptr) {
        m_pLines->push_back(std::move(command));
    }
}

// Each IP value goes out only if its own change test holds, since the script starts from the
// factory defaults. The wireless values differ in form: they are gathered into a single "set wlan"
// command.
void CCommandScriptBuilder::VisitNetwork(CNetworkData& network) {
    if (network.IsIpConfigChanged()) {
        // One command per value; the device takes them one at a time.
        if (network.IsDhcpChanged()) {
            Append(std::string("set config dhcp=") + OnOff(network.m_bDhcp));
        }
        if (network.IsHostNameChanged()) {
            Append("set config myname=" + Quoted(network.m_strHostName));
        }
        if (network.IsDomainChanged()) {
            Append("set config domain=" + Quoted(network.m_strDomain));
        }
        if (network.IsIpAddressChanged()) {
            Append("set config ip=" + network.m_ipAddress.ToString());
        }
        if (network.IsSubnetMaskChanged()) {
            Append("set config submask=" + network.m_ipSubnetMask.ToString());
        }
        if (network.IsGatewayChanged()) {
            Append("set config gateway=" + network.m_ipGateway.ToString());
        }
        if (network.IsDnsServerChanged()) {
            Append("set config dns=" + network.m_ipDnsServer.ToString());
        }
    }

    if (network.IsWirelessChanged()) {
        // Emptiness is judged on what would be sent, so a text made only of
        // refused characters never clears the setting on the device.
        const std::string ssid = SanitizeScriptText(network.m_strSsid, ScriptTextKind::Quoted);
        const std::string key = SanitizeScriptText(network.m_strNetworkKey, ScriptTextKind::Quoted);
        std::string command = "set wlan";
        // The length of the bare "set wlan", 8 characters, is compared again at the end. If the
        // SSID is the only change, nothing of it is left after sanitizing and the key is empty,
        // the length is still 8 and no command goes out.
        const size_t bare = command.size();
        if (network.IsCountryChanged()) {
            command += " country_code=" + Quoted(CountryName(network.m_nCountry));
        }
        if (network.IsAuthenticationChanged()) {
            command +=
                std::string(" authentication=") + WirelessAuthentication(network.m_nAuthentication);
        }
        if (network.IsAutoSsidChanged()) {
            command += std::string(" auto_ssid=") + OnOff(network.m_bAutoSsid);
        }
        if (network.IsSsidChanged() && !ssid.empty()) {
            command += " ssid=\"" + ssid + "\"";
        }
        if (network.IsEncryptionChanged()) {
            command +=
                std::string(" encryption_mode=") + EncryptionMode(network.m_nEncryption, key);
        }
        // The key has no change test of its own: once the wireless settings count as changed, it
        // is sent whenever it is not empty.
        if (!key.empty()) {
            command += " encryption_key=\"" + key + "\"";
        }
        if (command.size() > bare) {
            Append(std::move(command));
        }
    }
}

void CCommandScriptBuilder::VisitPPP(CPPPData& ppp) {
    // m_nPoolSize holds one less than the number of addresses: 3 gives "count=4".
    if (ppp.m_bPoolEnabled != 0) {
        Append("set ippool ip=" + ppp.m_ipPoolStart.ToString() +
               " count=" + Num(ppp.m_nPoolSize + 1));
    }
    for (const auto& account : ppp.m_connections) {
        // Every command names the account again, because each is posted by itself. At 24 commands
        // an account, the nine accounts the pages allow make 216.
        const std::string prefix = "set user name=" + Quoted(account->m_strUsername);
        for (const std::string& part : AccountParts(*account)) {
            Append(prefix + part);
        }
    }
    // Sent with or without accounts. The name has to match the device="gendialer" that
    // AccountParts gives outgoing accounts.
    Append("set device name=\"gendialer\" baud=no dialer=genmdm chat=no ports=1-4");
}

void CCommandScriptBuilder::VisitPort(CPortData& port) {
    const int scenario = port.m_nScenario;
    // A port without a scenario adds no command and so keeps its factory defaults.
    if (scenario == SCENARIO_NONE) {
        return;
    }
    const std::string range = Num(port.m_nPort);

    const std::string description =
        SanitizeScriptText(port.m_strDescription, ScriptTextKind::Quoted);
    if (!description.empty()) {
        Append("set port range=" + range + " id=\"" + description + "\"");
    }
    if (const char* keyword = ProfileKeyword(scenario)) {
        Append("set profiles range=" + range + " profile=" + keyword);
    }
    // A custom port keeps the device defaults beyond its name.
    if (scenario == SCENARIO_CUSTOM) {
        return;
    }
    Append("set port range=" + range + " dev=" + DeviceType(port));
    if (scenario == SCENARIO_TERMINAL) {
        Append("set port range=" + range + " termtype=" + Quoted(port.m_strTerminalType));
    }
    // The redirector drives the line settings of a Comvia port itself.
    if (scenario != SCENARIO_COMVIA) {
        Append("set line range=" + range + " baud=" + Num(port.m_nBaudRate) +
               " csize=" + Num(port.m_nDataBits) + " parity=" + ParityLetter(port.m_nParity) +
               " stopb=" + Num(port.m_nStopBits));
        // Software flow control turns on both ixon and ixoff, hardware both rts and cts. With
        // another setting all four are sent as "off", so the line states its flow control in full
        // either way.
        const bool software = port.m_nFlowControl == CPortData::FLOW_SOFTWARE;
        const bool hardware = port.m_nFlowControl == CPortData::FLOW_HARDWARE;
        // Only a port that connects always gets forcedcd=on. The serial bridge is tested too
        // because it keeps its connect mode in the same m_tcpClient.
        const bool forceDcd =
            (scenario == SCENARIO_TCP_CLIENT || scenario == SCENARIO_SERIAL_BRIDGE) &&
            port.m_tcpClient.m_nConnectMode == CTcpClientData::CONNECT_ALWAYS;
        Append("set flow range=" + range + " ixon=" + OnOff(software) +
               " ixoff=" + OnOff(software) + " forcedcd=" + OnOff(forceDcd));
        Append("set flow range=" + range + " rts=" + OnOff(hardware) + " cts=" + OnOff(hardware));
    }
    m_nCurrentPort = port.m_nPort;
}

void CCommandScriptBuilder::VisitTcpClient(CTcpClientData& client) {
    // One command holds the whole connection. Port 2 with destination host1, port 23 and Telnet
    // gives "set port range=2 auto=on uid=1 group=none dport=23 dest=host1 autoservice=telnet".
    Append("set port range=" + Num(m_nCurrentPort) + " auto=on uid=1 group=none dport=" +
           Num(client.m_destination.m_nPort) + " dest=" + Token(client.m_destination.m_strAddress) +
           " autoservice=" + ServiceKeyword(client.m_nService));
}

void CCommandScriptBuilder::VisitUdpClient(CUdpClientData& client) {
    // Destinations are numbered from 1 in list order, afresh for each port. In this command port=
    // is the serial port and range= the destination's number, whereas in the port, line and flow
    // commands range= is the serial port.
    int number = 1;
    for (const auto& destination : client.m_destinations) {
        Append("set udpdest port=" + Num(m_nCurrentPort) + " range=" + Num(number++) + " ipaddr=" +
               Token(destination->m_strAddress) + " ipport=" + Num(destination->m_nPort) +
               " description=" + Quoted(destination->m_strDescription));
    }
}
