/*
 * Writes the report as one growing string while the device passes the builder to its parts. Build
 * empties m_strReport and starts the walk, and each Visit method appends its section through
 * AddLine. Wording comes mostly from the string table by number, with values filled in by
 * FormatString. Free text goes through Clean first, and keys and passwords through Masked.
 * VisitPort writes the heading and serial settings of a port, and the client visits add their
 * lines below, so they have to follow their port directly.
 */
#include "config/ReportBuilder.h"

#include <utility>

#include "config/Countries.h"
#include "config/DeviceData.h"
#include "platform/SystemInfo.h"
#include "util/StringTable.h"

namespace {

// Texts typed by users or reported by the device are shown one per line:
// a line break or other control character inside one would forge lines of
// the report, so each becomes a blank. Besides the ASCII controls this
// covers the UTF-8 forms of the C1 controls (NEL among them) and of the
// Unicode line and paragraph separators.
std::string Clean(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Past the end these become 0, which matches none of the ranges below, so a sequence cut
        // off at the end is copied as it is.
        const auto next = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0u;
        const auto third = i + 2 < size ? static_cast<unsigned char>(text[i + 2]) : 0u;
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += ' ';
            // The loop adds one more, so the whole sequence is passed and leaves a single blank:
            // C2 85 becomes one blank, whereas CR LF becomes two.
            i += 1;
        } else if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
            out += ' ';
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One "*" per character (UTF-8 sequences count once).
std::string Masked(const std::string& text) {
    size_t characters = 0;
    for (char c : text) {
        // Continuation bytes have the form 10xxxxxx and are not counted. The two bytes C3 A9
        // therefore add one star, from C3 alone.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return std::string(characters, '*');
}

std::string OrNone(const std::string& text) { return text.empty() ? LoadString(5123) : Clean(text); }

unsigned U(int value) { return static_cast<unsigned>(value); }

// 0 means that there is no text, and callers have to test for it before loading a string.
int ScenarioTextId(int scenario) {
    switch (scenario) {
        case SCENARIO_NONE: return 5126;
        case SCENARIO_COMVIA: return 74;
        case SCENARIO_CONSOLE_MANAGEMENT: return 5150;
        case SCENARIO_PRINTER: return 5147;
        case SCENARIO_TERMINAL: return 5148;
        case SCENARIO_MODEM_EMULATION: return 5149;
        case SCENARIO_MODEM_IN: return 5154;
        case SCENARIO_MODEM_IN_PPP: return 5155;
        case SCENARIO_MODEM_OUT: return 5156;
        case SCENARIO_MODEM_OUT_PPP: return 5157;
        case SCENARIO_TCP_SERVER: return 76;
        case SCENARIO_TCP_CLIENT: return 77;
        case SCENARIO_TELNET_SERVER: return 78;
        case SCENARIO_SSH_SERVER: return 5152;
        case SCENARIO_SERIAL_BRIDGE: return 79;
        case SCENARIO_UDP_SERVER: return 80;
        case SCENARIO_UDP_CLIENT: return 81;
        case SCENARIO_CUSTOM: return 5125;
        default: return 0;  // the list-opening and unused values have no text
    }
}

// Values without a case share the default id, so the result can be loaded without a test;
// FlowControlTextId works the same way.
int ParityTextId(int parity) {
    switch (parity) {
        case CPortData::PARITY_EVEN: return 60;
        case CPortData::PARITY_ODD: return 61;
        case CPortData::PARITY_MARK: return 62;
        case CPortData::PARITY_SPACE: return 63;
        default: return 59;
    }
}

int FlowControlTextId(int flowControl) {
    switch (flowControl) {
        case CPortData::FLOW_HARDWARE: return 65;
        case CPortData::FLOW_SOFTWARE: return 66;
        default: return 64;
    }
}

}  // namespace

// ComputerName is asked only when no name was passed. An empty name counts as passed and is kept.
CReportBuilder::CReportBuilder(std::optional<std::string> computerName)
    : m_strComputerName(computerName ? std::move(*computerName) : ComputerName()) {}

// The text is cleared first, so one builder can be used again without the earlier report showing
// up in front. The caller gets a copy.
std::string CReportBuilder::Build(CDeviceData& device) {
    m_strReport.clear();
    device.Accept(*this);
    return m_strReport;
}

void CReportBuilder::AddLine(const std::string& text, int indent) {
    // A negative indent counts as 0; cast to size_t unchecked, it would ask for an enormous number
    // of blanks. An indent of 2 gives 8.
    m_strReport.append(static_cast<size_t>(indent > 0 ? indent : 0) * 4, ' ');
    m_strReport += text;
    m_strReport += "\r\n";
}

void CReportBuilder::AddBlankLine() { m_strReport += "\r\n"; }

void CReportBuilder::VisitDevice(CDeviceData& device) {
    // The temporary strings behind c_str() live until the whole call has finished, so the pointers
    // stay valid while FormatString reads them.
    AddLine(FormatString(45, Clean(device.m_strProductName).c_str(),
                         device.Discovered().m_mac.ToString().c_str()),
            0);
}

// The address section is written for every device; the wireless, mobile and management sections
// each depend on the model, and the last also on the server being in use.
void CReportBuilder::VisitNetwork(CNetworkData& network) {
    const CDiscoveredDevice& record = network.m_discovered;

    AddBlankLine();
    AddLine(LoadString(37), 0);
    // With DHCP a single line replaces the address, DNS, domain and host lines.
    if (network.m_bDhcp) {
        AddLine(LoadString(38), 1);
    } else {
        AddLine(FormatString(39, network.m_ipAddress.ToString().c_str()), 1);
        AddLine(FormatString(40, network.m_ipSubnetMask.ToString().c_str()), 1);
        AddLine(FormatString(41, network.m_ipGateway.ToString().c_str()), 1);
        AddLine(FormatString(42, network.m_ipDnsServer.ToString().c_str()), 1);
        AddLine(FormatString(43, OrNone(network.m_strDomain).c_str()), 1);
        AddLine(FormatString(44, OrNone(network.m_strHostName).c_str()), 1);
    }

    if (record.IsWirelessModel()) {
        AddBlankLine();
        AddLine(LoadString(5116), 0);
        if (network.m_bAutoSsid) {
            AddLine(LoadString(5117), 1);
        } else {
            AddLine(FormatString(5118, Clean(network.m_strSsid).c_str()), 1);
        }
        // Only the values 1 and 2 have a wording. For others the line is left out, and the
        // encryption line below follows the same rule.
        if (network.m_nAuthentication == 1 || network.m_nAuthentication == 2) {
            AddLine(FormatString(5119, network.m_nAuthentication == 1 ? "Open" : "Shared"), 1);
        }
        if (network.m_nEncryption == 1 || network.m_nEncryption == 2) {
            AddLine(FormatString(5120, network.m_nEncryption == 1 ? "Disabled" : "WEP"), 1);
        }
        if (!network.m_strNetworkKey.empty()) {
            // The key shows up only as stars, though their number still tells its length: five
            // characters give five stars.
            AddLine(FormatString(5121, Masked(network.m_strNetworkKey).c_str()), 1);
        }
        AddLine(FormatString(5122, CountryName(network.m_nCountry).c_str()), 1);
    }

    if (record.IsMobileModel()) {
        AddBlankLine();
        AddLine(LoadString(5127), 0);
        AddLine(FormatString(5175, Clean(record.m_mobileProvider).c_str()), 1);
        // A custom APN gets a line that names both it and the regular one.
        if (!record.m_mobileCustomApn.empty()) {
            AddLine(FormatString(5177, Clean(record.m_mobileApn).c_str(),
                                 Clean(record.m_mobileCustomApn).c_str()),
                    1);
        } else {
            AddLine(FormatString(5176, Clean(record.m_mobileApn).c_str()), 1);
        }
    }

    if (record.IsManagedModel() && record.m_useManagementServer) {
        AddBlankLine();
        AddLine(LoadString(5171), 0);
        AddLine(FormatString(39, record.m_managementServer.ToString().c_str()), 1);
        if (record.m_useCustomDeviceId) {
            AddLine(FormatString(101, Clean(record.m_customDeviceId).c_str()), 1);
        } else {
            AddLine(LoadString(102), 1);
        }
        if (record.m_useProxy) {
            AddLine(LoadString(103), 1);
            // The proxy details sit one level deeper, under the proxy line. User name and password
            // appear only when filled in.
            AddLine(FormatString(39, record.m_proxyAddress.ToString().c_str()), 2);
            AddLine(FormatString(104, record.m_proxyPort), 2);
            if (!record.m_proxyUserName.empty()) {
                AddLine(FormatString(105, Clean(record.m_proxyUserName).c_str()), 2);
            }
            if (!record.m_proxyPassword.empty()) {
                AddLine(FormatString(106, Masked(record.m_proxyPassword).c_str()), 2);
            }
            AddLine(FormatString(107, record.m_persistentConnection ? "Using" : "Not using"), 2);
        }
    }
}

void CReportBuilder::VisitPort(CPortData& port) {
    const int n = port.m_nPort;
    const int scenario = port.m_nScenario;
    m_nCurrentPort = n;

    AddBlankLine();
    if (port.m_strDescription.empty()) {
        AddLine(FormatString(5087, U(n)), 0);
    } else {
        AddLine(FormatString(5128, U(n), Clean(port.m_strDescription).c_str()), 0);
    }
    const int textId = ScenarioTextId(scenario);
    // Adds a line even when the scenario has no text, so the layout of the section stays the same.
    AddLine(textId != 0 ? LoadString(textId) : std::string(), 0);
    AddBlankLine();
    // These ports have no settings to list, so their section ends after the heading.
    if (scenario == SCENARIO_NONE || scenario == SCENARIO_CUSTOM) {
        return;
    }

    AddLine(LoadString(72), 0);
    if (scenario == SCENARIO_COMVIA) {
        AddLine(LoadString(5158), 1);
        if (port.m_bMapComPort == 1) {
            AddLine(FormatString(5088, U(n), Clean(port.m_strComPort).c_str(),
                                 Clean(m_strComputerName).c_str()),
                    1);
        }
        // Leaves before the serial settings, which are not reported for a Comvia port.
        return;
    }

    AddLine(FormatString(67, U(port.m_nBaudRate)), 1);
    AddLine(FormatString(68, U(port.m_nDataBits)), 1);
    AddLine(FormatString(70, LoadString(ParityTextId(port.m_nParity)).c_str()), 1);
    AddLine(FormatString(69, U(port.m_nStopBits)), 1);
    AddLine(FormatString(71, LoadString(FlowControlTextId(port.m_nFlowControl)).c_str()), 1);

    // Server scenarios also show the network port, made from a base and the port number: port 3
    // gives 2003 for Telnet, 2603 for SSH and 2103 for TCP or UDP.
    switch (scenario) {
        case SCENARIO_TELNET_SERVER: AddLine(FormatString(93, U(2000 + n)), 1); break;
        case SCENARIO_SSH_SERVER: AddLine(FormatString(5153, U(2600 + n)), 1); break;
        case SCENARIO_TCP_SERVER: AddLine(FormatString(95, U(2100 + n)), 1); break;
        case SCENARIO_UDP_SERVER: AddLine(FormatString(96, U(2100 + n)), 1); break;
        default: break;
    }
}

void CReportBuilder::VisitTcpClient(CTcpClientData& client) {
    const CDestinationData& destination = client.m_destination;
    if (client.m_bTunnel) {
        // Turns the TCP server numbering of VisitPort around to name the serial port at the other
        // end: 2102 becomes 2. This counts on a destination port above 2100, as the subtraction is
        // unsigned.
        AddLine(FormatString(97, destination.m_nPort - 2100u, Clean(destination.m_strAddress).c_str()), 1);
        return;
    }
    // The description is optional, and a separate text without a place for it keeps the line from
    // showing a gap.
    if (!destination.m_strDescription.empty()) {
        AddLine(FormatString(82, Clean(destination.m_strDescription).c_str(),
                             Clean(destination.m_strAddress).c_str(), destination.m_nPort),
                1);
    } else {
        AddLine(FormatString(5084, Clean(destination.m_strAddress).c_str(), destination.m_nPort), 1);
    }
    AddLine(FormatString(83, client.GetConnectModeText().c_str()), 1);
    AddLine(FormatString(84, client.GetServiceText().c_str()), 1);
}

void CReportBuilder::VisitUdpClient(CUdpClientData& client) {
    for (const auto& destination : client.m_destinations) {
        // Empty entries in the list are passed over, since the lines below read through the
        // pointer.
        if (!destination) {
            continue;
        }
        if (!destination->m_strDescription.empty()) {
            AddLine(FormatString(92, Clean(destination->m_strDescription).c_str(),
                                 Clean(destination->m_strAddress).c_str(), destination->m_nPort),
                    1);
        } else {
            AddLine(FormatString(5085, Clean(destination->m_strAddress).c_str(), destination->m_nPort),
                    1);
        }
    }
}
