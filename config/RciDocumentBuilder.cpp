/*
 * Turns a device's settings into a list of XML request strings by walking the device as a visitor.
 * Build points m_pLines at the caller's vector and hands the builder to the device, whose Accept
 * leads to the Visit methods. Each of these joins its elements into a body and gives it to
 * AddDocument, which wraps and appends it, so the order of calls is the order of sending.
 * VisitPort has to run before the client visits, because they write the port number it leaves in
 * m_nCurrentPort. Free text goes through the escaping helpers, while keywords and numbers are
 * written as they are.
 */
#include "config/RciDocumentBuilder.h"

#include <cstddef>
#include <cstdint>

#include "config/DeviceData.h"

namespace {

// Length of the UTF-8 sequence at text[i] when it encodes a character XML
// allows; 0 when the byte there has to go.
size_t XmlCharLength(const std::string& text, size_t i) {
    // Reads through an unsigned type, since a plain char may be signed and bytes from 0x80 up
    // would then compare as negative.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    }
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms. Together
    // with bare continuation bytes and leads above 0xF4 they end in the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Some leads narrow the range of the second byte. For example E0 80 80 is refused, as 0x80
        // lies below 0xA0, while E0 A0 80 passes and gives 3.
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Has to come before the reads below, which would otherwise run past the end. A text that
    // stops after E2 82 wants 3 bytes, has 2, and yields 0.
    if (i + length > text.size()) {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    // Only the second byte has a special range; the third and fourth are plain continuation bytes.
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    // U+FFFE and U+FFFF are not characters either.
    if (lead == 0xEF && byte(i + 1) == 0xBF && byte(i + 2) >= 0xBE) {
        return 0;
    }
    return length;
}

// Makes one pass over the source and never looks at its own output, so the "&" of a reference it
// has just written is not escaped again: "a&b<" becomes "a&amp;b&lt;". The attribute flag changes
// only the double quote, tab and line feed.
std::string XmlEscape(const std::string& text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = XmlCharLength(text, i);
        if (length == 0) {
            // Steps a single byte, not the length the lead promised, so that good text after a
            // broken sequence survives. In E2 82 followed by "A", the first two bytes go one after
            // the other and the "A" stays.
            ++i;  // a stray continuation byte after it goes the same way
            continue;
        }
        if (length > 1) {
            // A valid multi-byte character is copied whole, as none of its bytes can be one of the
            // markup characters below.
            out.append(text, i, length);
            i += length;
            continue;
        }
        const char c = text[i++];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // A parser folds a raw CR into LF, and blanks in attributes into spaces.
            case '\r':
                out += "&#13;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\t':
                out += attribute ? "&#9;" : "\t";
                break;
            case '\n':
                out += attribute ? "&#10;" : "\n";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// "<name>text</name>", text already in document form.
std::string Element(const char* name, const std::string& text) {
    return std::string("<") + name + ">" + text + "</" + name + ">";
}

// Element with a value that comes from the user or the device.
std::string TextElement(const char* name, const std::string& value) {
    return Element(name, XmlEscapeText(value));
}

// The cast means a negative value is written as its wrapped unsigned number, never with a minus
// sign.
std::string Unsigned(int value) {
    return std::to_string(static_cast<unsigned>(value));
}

// Starts with a blank so that it can follow an element name directly: "serial" and 2 give serial
// index="2".
std::string Index(int value) {
    return " index=\"" + Unsigned(value) + "\"";
}

const char* OnOff(bool value) {
    return value ? "on" : "off";
}

// Several scenarios share a profile: the TCP, Telnet and SSH ones all become "tcp_sockets", and
// what tells them apart is the service from Services. Scenarios without a case, such as the modem
// in and out ones, get "unassigned".
const char* ProfileType(int scenario) {
    switch (scenario) {
        case SCENARIO_COMVIA:
            return "comvia";
        case SCENARIO_CONSOLE_MANAGEMENT:
            return "console_management";
        case SCENARIO_PRINTER:
            return "printer";
        case SCENARIO_TERMINAL:
            return "terminal";
        case SCENARIO_MODEM_EMULATION:
            return "modem_emulation";
        case SCENARIO_TCP_SERVER:
        case SCENARIO_TCP_CLIENT:
        case SCENARIO_TELNET_SERVER:
        case SCENARIO_SSH_SERVER:
            return "tcp_sockets";
        case SCENARIO_SERIAL_BRIDGE:
            return "tunneling";
        case SCENARIO_UDP_SERVER:
        case SCENARIO_UDP_CLIENT:
            return "udp_sockets";
        case SCENARIO_CUSTOM:
            return "custom";
        default:
            return "unassigned";
    }
}

// The services a scenario switches on, in send order.
std::vector<const char*> Services(int scenario) {
    switch (scenario) {
        case SCENARIO_COMVIA:
            return {"comvia"};
        case SCENARIO_PRINTER:
            return {"lpd"};
        case SCENARIO_MODEM_EMULATION:
            return {"pmodem"};
        case SCENARIO_TCP_SERVER:
            return {"tcp_server"};
        case SCENARIO_TCP_CLIENT:
            return {"autoconnect"};
        case SCENARIO_TELNET_SERVER:
            return {"telnet_server"};
        case SCENARIO_SSH_SERVER:
            return {"rsh"};
        case SCENARIO_SERIAL_BRIDGE:
            return {"autoconnect", "tcp_server"};
        case SCENARIO_UDP_SERVER:
            return {"udp_server"};
        case SCENARIO_UDP_CLIENT:
            return {"udp_serial"};
        default:
            return {};
    }
}

const char* ParityKeyword(int parity) {
    switch (parity) {
        case CPortData::PARITY_EVEN:
            return "even";
        case CPortData::PARITY_ODD:
            return "odd";
        case CPortData::PARITY_MARK:
            return "mark";
        case CPortData::PARITY_SPACE:
            return "space";
        default:
            return "none";
    }
}

const char* FlowControlKeyword(int flowControl) {
    switch (flowControl) {
        case CPortData::FLOW_HARDWARE:
            return "hardware";
        case CPortData::FLOW_SOFTWARE:
            return "software";
        default:
            return "none";
    }
}

// The three remote-management connections; only the client one is enabled.
std::string ManagementConnections(const CIpAddress& server) {
    struct SConnection {
        // The whole start tag, so that the first connection can go without an index attribute.
        const char* open;
        const char* type;
        bool enabled;
    };
    static constexpr SConnection kConnections[] = {
        {"<mgmtconnection>", "client", true},
        {"<mgmtconnection index=\"2\">", "timed", false},
        {"<mgmtconnection index=\"3\">", "serverInitiated", false},
    };
    std::string body;
    for (const SConnection& connection : kConnections) {
        body += connection.open;
        body += Element("connectionType", connection.type);
        body += Element("connectionEnabled", OnOff(connection.enabled));
        body += Element("lastKnownAddressUpdateEnabled", "on");
        body += "<serverArray index=\"1\">";
        // The address is escaped by hand here because the prefix joins it inside the same element,
        // and Element itself escapes nothing.
        body += Element("serverAddress", "en://" + XmlEscapeText(server.ToString()));
        body += Element("clientConnectionReconnectTimeout", "10");
        body += "</serverArray>";
        body += "</mgmtconnection>";
    }
    return body;
}

std::string ManagementNetworks(const CDiscoveredDevice& r) {
    // The proxy goes into every block, whether or not it is switched on.
    std::string proxy;
    // A zero address is written as an empty element instead of as its text form.
    proxy +=
        TextElement("proxyAddress", r.m_proxyAddress.IsZero() ? "" : r.m_proxyAddress.ToString());
    proxy += Element("proxyPort", std::to_string(r.m_proxyPort));
    proxy += TextElement("proxyLogin", r.m_proxyUserName);
    proxy += TextElement("proxyPassword", r.m_proxyPassword);
    proxy += Element("proxyPersistentConnection", OnOff(r.m_persistentConnection));

    // Refers to proxy instead of copying it, so the proxy elements must be complete before the
    // first call.
    const auto block = [&](const char* open, const char* type) {
        return open + Element("networkType", type) + Element("connectMethod", "auto") + proxy +
               "</mgmtnetwork>";
    };
    std::string body;
    // The indexes belong to the network type and do not close up: on a device without mobile,
    // Ethernet is still index 2. Ethernet is the one block that goes out for every model.
    if (r.m_isMobileModel) {
        body += block("<mgmtnetwork>", "modemPPP");
    }
    body += block("<mgmtnetwork index=\"2\">", "ethernet");
    if (r.m_isWirelessModel) {
        body += block("<mgmtnetwork index=\"3\">", "802.11");
    }
    return body;
}

}  // namespace

std::string XmlEscapeText(const std::string& text) {
    return XmlEscape(text, false);
}

std::string XmlEscapeAttribute(const std::string& value) {
    return XmlEscape(value, true);
}

// Callers have to check for nullptr, which stands for "no choice made". An id that is not found
// takes the front of the provider list, so that list must not be empty.
const char* MobileProviderKeyword(int providerId) {
    if (providerId == MOBILE_PROVIDER_NONE) {
        return nullptr;
    }
    const CMobileProvider* provider = FindMobileProvider(providerId);
    return provider ? provider->keyword : MobileProviders().front().keyword;
}

// Only the address of lines is kept, so the visits write straight into the caller's vector. They
// depend on m_pLines and are meant to run from here.
void CRciDocumentBuilder::Build(CDeviceData& device, std::vector<std::string>& lines) {
    m_pLines = &lines;
    m_pLines->clear();
    device.Accept(*this);
}

// The body must be well-formed and already escaped, because it goes between the tags unchanged.
void CRciDocumentBuilder::AddDocument(const std::string& body) {
    m_pLines->push_back("<rci_request version=\"1.1\"><set_setting>" + body +
                        "</set_setting></rci_request>");
}

// Adds the boot request first, then two requests for mobile models, then the management ones if a
// management server is in use.
void CRciDocumentBuilder::VisitNetwork(CNetworkData& network) {
    const CDiscoveredDevice& r = network.m_discovered;

    std::string boot = "<boot>";
    // The two switches are opposites taken from one flag: with m_bDhcp at 1, dhcp is "on" and
    // static is "off".
    boot += Element("dhcp", OnOff(network.m_bDhcp != 0));
    boot += Element("static", OnOff(network.m_bDhcp == 0));
    // Addresses are sent for a static setup only; with DHCP the request leaves them out.
    if (network.m_bDhcp == 0) {
        boot += TextElement("ip", network.m_ipAddress.ToString());
        boot += TextElement("subnet", network.m_ipSubnetMask.ToString());
        boot += TextElement("gateway", network.m_ipGateway.ToString());
    }
    boot += "</boot>";
    AddDocument(boot);

    if (r.m_isMobileModel) {
        const char* provider = MobileProviderKeyword(r.m_mobileProviderId);
        // With no provider chosen the request still goes out, holding an empty mobile element.
        AddDocument("<mobile>" + (provider ? Element("mobile_provider", provider) : "") +
                    "</mobile>");

        std::string ppp = "<ppp index=\"130\">";
        ppp += Element("enabled", "enabled");
        // An empty setting is left out altogether, so the request never carries a blank value for
        // it.
        if (!r.m_mobileInitString.empty()) {
            ppp += TextElement("init_script", r.m_mobileInitString);
        }
        if (!r.m_mobileDialString.empty()) {
            ppp += TextElement("n1", r.m_mobileDialString);
        }
        // One user name fills both the PAP and the CHAP field, and the password below does the
        // same, so the login is there for either method.
        if (!r.m_mobileUserName.empty()) {
            ppp += TextElement("pap_id", r.m_mobileUserName);
            ppp += TextElement("chap_id", r.m_mobileUserName);
        }
        if (!r.m_mobilePassword.empty()) {
            ppp += TextElement("pap_password", r.m_mobilePassword);
            ppp += TextElement("chap_key", r.m_mobilePassword);
        }
        ppp += Element("default_gateway", "yes");
        ppp += Element("idle_timer_rx", "7200");
        ppp += "</ppp>";
        AddDocument(ppp);
    }

    if (r.m_useManagementServer) {
        AddDocument(ManagementConnections(r.m_managementServer));
        AddDocument(ManagementNetworks(r));
        // Both tests matter: without the second, an empty id would be sent as a bare "0x". The
        // prefix is added here, so the stored id has to come without it.
        if (r.m_useCustomDeviceId && !r.m_customDeviceId.empty()) {
            AddDocument("<mgmtglobal>" +
                        Element("deviceId", "0x" + XmlEscapeText(r.m_customDeviceId)) +
                        "</mgmtglobal>");
        }
    }
}

// Sends up to three requests per port in a fixed order: the profile, the services, then the serial
// settings. A port with no scenario sends nothing.
void CRciDocumentBuilder::VisitPort(CPortData& port) {
    const int scenario = port.m_nScenario;
    if (scenario == SCENARIO_NONE) {
        return;
    }
    const int n = port.m_nPort;

    AddDocument("<profile" + Index(n) + ">" + Element("profile_type", ProfileType(scenario)) +
                "</profile>");

    std::string services;
    // All services of a port share one request. A serial bridge on port 2 gives an autoconnect and
    // a tcp_server element side by side, both with index 2.
    for (const char* service : Services(scenario)) {
        // The Comvia service element is the one written without an index.
        const std::string open =
            scenario == SCENARIO_COMVIA ? std::string(service) : service + Index(n);
        // The end tag uses the bare service name, as an end tag cannot hold the index attribute
        // that open may contain.
        services += "<" + open + "><state>on</state></" + service + ">";
    }
    AddDocument(services);

    // For Comvia and custom ports the line settings are not part of what is sent.
    if (scenario != SCENARIO_COMVIA && scenario != SCENARIO_CUSTOM) {
        std::string serial = "<serial" + Index(n) + ">";
        serial += Element("baud", Unsigned(port.m_nBaudRate));
        serial += Element("databits", Unsigned(port.m_nDataBits));
        serial += Element("stopbits", Unsigned(port.m_nStopBits));
        serial += Element("parity", ParityKeyword(port.m_nParity));
        serial += Element("flowcontrol", FlowControlKeyword(port.m_nFlowControl));
        // The description is the one free text among the serial values, so it alone needs
        // escaping.
        serial += TextElement("desc", port.m_strDescription);
        serial += "</serial>";
        AddDocument(serial);
    }

    if (scenario != SCENARIO_CUSTOM) {
        // VisitTcpClient and VisitUdpClient use this number as their index, so it must be set
        // before they are called.
        m_nCurrentPort = n;
    }
}

void CRciDocumentBuilder::VisitTcpClient(CTcpClientData& client) {
    // Modes other than the two named here are sent as "data", just as unnamed services below are
    // sent as "raw".
    const char* trigger = client.m_nConnectMode == CTcpClientData::CONNECT_ALWAYS   ? "always"
                          : client.m_nConnectMode == CTcpClientData::CONNECT_ON_DCD ? "dcd"
                                                                                    : "data";
    const char* service = client.m_nService == CTcpClientData::SERVICE_TELNET ? "telnet"
                          : client.m_nService == CTcpClientData::SERVICE_SSL  ? "ssl"
                                                                              : "raw";
    const CDestinationData& destination = client.m_destination;
    // Uses the same element and index as the autoconnect service that VisitPort switches on, and
    // adds where to connect and when.
    std::string body = "<autoconnect" + Index(m_nCurrentPort) + ">";
    body += Element("state", "on");
    body += Element("trigger", trigger);
    body += Element("service", service);
    body += TextElement("desc", destination.m_strDescription);
    body += TextElement("address", destination.m_strAddress);
    body += Element("port", std::to_string(destination.m_nPort));
    body += "</autoconnect>";
    AddDocument(body);
}

// Puts all destinations into one request, nested in the element of the current port.
void CRciDocumentBuilder::VisitUdpClient(CUdpClientData& client) {
    std::string body = "<udp_serial" + Index(m_nCurrentPort) + ">";
    body += Element("state", "on");
    int i = 0;
    for (const auto& destination : client.m_destinations) {
        // Counts up before use, so numbering starts at 1: two destinations get index 1 and 2, in
        // the order of the list.
        body += "<dest" + Index(++i) + ">";
        body += TextElement("desc", destination->m_strDescription);
        body += TextElement("address", destination->m_strAddress);
        body += Element("port", std::to_string(destination->m_nPort));
        body += Element("state", "on");
        body += "</dest>";
    }
    body += "</udp_serial>";
    AddDocument(body);
}
