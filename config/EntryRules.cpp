/*
 * Judges single entries and offered choices without keeping any state. The Check functions return
 * a message id, 0 when the entry is accepted, and the other tests mostly answer yes or no. The
 * character rules rest on IsAlnum, IsHex and AllOf; SSIDs, connection descriptions and
 * destinations must also pass IsValidScriptText for the kind of value they become in the command
 * script. The scenario functions combine the device's catalogue columns with whether its modem
 * line is being configured.
 */
#include "config/EntryRules.h"

#include <algorithm>
#include <array>

#include "config/DeviceData.h"
#include "config/Scenarios.h"
#include "config/ScriptText.h"
#include "config/TcpClientData.h"
#include "devices/Catalogue.h"
#include "util/StringTable.h"

namespace {

// Compares ASCII ranges directly: std::isalnum depends on the locale and is undefined for negative
// char values, which UTF-8 bytes can have.
bool IsAlnum(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool IsHex(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Letters, digits and the extra characters given.
bool AllOf(std::string_view text, std::string_view extra) {
    // An empty text passes, as all_of is true for an empty range; callers that require text test
    // for that themselves.
    return std::all_of(text.begin(), text.end(), [extra](char ch) {
        return IsAlnum(ch) || extra.find(ch) != std::string_view::npos;
    });
}

const char* const SSL_FAMILY = "Zuvo Linkra";

}  // namespace

int CheckIpSettings(const CIpAddress& address, const CIpAddress& mask, const CIpAddress& gateway,
                    EIpSettingsField& field) {
    const uint32_t ip = address.HostOrder();
    const uint32_t m = mask.HostOrder();
    const uint32_t g = gateway.HostOrder();
    // Only the mask and gateway failures change this, so after a success it still reads ADDRESS.
    // The mask is checked before the network and broadcast tests because they compute with it.
    field = EIpSettingsField::ADDRESS;
    if (address.IsZero()) {
        return MSG_INVALID_IP_ADDRESS;
    }
    if (mask.IsZero() || mask.IsAllOnes()) {
        field = EIpSettingsField::MASK;
        return MSG_INVALID_SUBNET_MASK;
    }
    if (address.IsClassD()) {
        return MSG_CLASS_D;
    }
    if (address.IsClassE()) {
        return MSG_CLASS_E;
    }
    if ((ip & m) == 0 || (ip & ~m) == 0) {
        return MSG_INVALID_NETWORK;
    }
    if ((ip & ~m) == ~m) {
        return MSG_BROADCAST_ADDRESS;
    }
    // A gateway of 0 means none and passes. Another one must share the address's network bits to
    // be reachable without a router.
    if (g != 0 && (g & m) != (ip & m)) {
        field = EIpSettingsField::GATEWAY;
        return MSG_NO_ROUTE;
    }
    return MSG_ENTRY_OK;
}

bool IsNameText(std::string_view text) {
    return AllOf(text, ".-");
}

int CheckSsid(std::string_view ssid) {
    // It goes into a quoted value of the device's wireless command too.
    if (!AllOf(ssid, "-_") || !IsValidScriptText(ssid, ScriptTextKind::Quoted)) {
        return MSG_INVALID_SSID;
    }
    return ssid.empty() ? MSG_MISSING_SSID : MSG_ENTRY_OK;
}

bool NeedsNetworkKey(int authentication, int encryption) {
    return !(authentication == 1 && encryption == 1);
}

int CheckNetworkKey(std::string_view key) {
    // Digits are checked before length, so a short key with a wrong character is reported as
    // invalid, not incomplete. The two accepted lengths are those EncryptionMode turns into
    // "64_bit" and "128_bit".
    if (!std::all_of(key.begin(), key.end(), IsHex)) {
        return MSG_INVALID_KEY;
    }
    return key.size() == 10 || key.size() == 26 ? MSG_ENTRY_OK : MSG_INCOMPLETE_KEY;
}

int CheckServerAddress(const CIpAddress& address) {
    return address.IsZero() || address.IsAllOnes() ? MSG_INVALID_IP_ADDRESS : MSG_ENTRY_OK;
}

int CheckCustomDeviceId(std::string_view id) {
    if (id.empty()) {
        return MSG_ENTER_DEVICE_ID;
    }
    // Length comes before digits here, so 31 characters with a wrong one among them get the length
    // message.
    if (id.size() != DEVICE_ID_LENGTH) {
        return MSG_DEVICE_ID_LENGTH;
    }
    // The ID goes to the device as one hexadecimal number.
    return std::all_of(id.begin(), id.end(), IsHex) ? MSG_ENTRY_OK : MSG_DEVICE_ID_DIGITS;
}

bool IsConnectionDescriptionText(std::string_view text) {
    return AllOf(text, ".- ") && IsValidScriptText(text, ScriptTextKind::Quoted);
}

bool IsDestinationText(std::string_view text, bool tcp) {
    // Checked as a token because the command script writes destinations without quotes.
    return !text.empty() && AllOf(text, tcp ? ".-" : ".") &&
           IsValidScriptText(text, ScriptTextKind::Token);
}

bool IsRciText(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would fall below 0x20, which
        // would refuse every accented letter; hence the cast.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
        // U+0080 to U+009F, the second block of control characters.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return false;
            }
        }
    }
    return true;
}

std::string RciTextProblem(std::string_view text) {
    return IsRciText(text) ? std::string() : LoadString(MSG_CONTROL_CHARACTERS);
}

// The wide parameter keeps a huge number from wrapping into range: cut to 32 bits, 4294967376
// would pass as 80.
bool IsSocketPort(long long port) {
    return port >= 1 && port <= MAX_SOCKET_PORT;
}

bool IsTimeoutSeconds(long long seconds) {
    return seconds >= 1 && seconds <= MAX_TIMEOUT;
}

bool IsBaudRate(long long rate) {
    return std::find(SERIAL_BAUD_RATES.begin(), SERIAL_BAUD_RATES.end(), rate) !=
           SERIAL_BAUD_RATES.end();
}

bool IsTcpServiceOffered(std::string_view productName, int service) {
    // The family name may stand anywhere in the product name, in exactly this case. SSL and Rlogin
    // depend on it in opposite ways, so a product is offered one of the two and never both.
    const bool ssl = productName.find(SSL_FAMILY) != std::string_view::npos;
    switch (service) {
        case CTcpClientData::SERVICE_RAW:
        case CTcpClientData::SERVICE_TELNET:
            return true;
        case CTcpClientData::SERVICE_SSL:
            return ssl;
        case CTcpClientData::SERVICE_RLOGIN:
            return !ssl;
        default:
            return false;
    }
}

bool IsScenarioOffered(const CDeviceData& device, int scenario, bool modemLine) {
    using namespace catalogue;
    auto column = [&device](int c) { return device.SupportsFeature(c); };
    const bool comvia = column(COLUMN_COMVIA) || column(COLUMN_COMVIA_ALT);
    switch (scenario) {
        case SCENARIO_COMVIA:
            return comvia;
        case SCENARIO_CONSOLE_MANAGEMENT:
            return !modemLine && column(COLUMN_CONSOLE);
        case SCENARIO_PRINTER:
            return !modemLine && column(COLUMN_PRINTER);
        case SCENARIO_TERMINAL:
            return !modemLine && column(COLUMN_TERMINAL);
        case SCENARIO_MODEM:
            // One of the columns that the Comvia, modem and PPP scenarios ask for is enough, and
            // the modem line does not rule it out.
            return column(COLUMN_MODEM) || column(COLUMN_PPP) || comvia;
        case SCENARIO_MODEM_EMULATION:
            return !modemLine && column(COLUMN_MODEM_EMULATION);
        case SCENARIO_MODEM_IN:
        case SCENARIO_MODEM_OUT:
            return column(COLUMN_MODEM);
        case SCENARIO_MODEM_IN_PPP:
        case SCENARIO_MODEM_OUT_PPP:
            return column(COLUMN_PPP);
        case SCENARIO_INCOMING_NETWORK:
        case SCENARIO_OUTGOING_NETWORK:
        case SCENARIO_TCP_SERVER:
        case SCENARIO_TCP_CLIENT:
        case SCENARIO_SERIAL_BRIDGE:
        case SCENARIO_UDP_SERVER:
        case SCENARIO_UDP_CLIENT:
            // No catalogue column limits these; only the modem line rules them out.
            return !modemLine;
        case SCENARIO_TELNET_SERVER:
            return !modemLine && column(COLUMN_TELNET);
        case SCENARIO_SSH_SERVER:
            return !modemLine && column(COLUMN_SSH);
        case SCENARIO_CUSTOM:
            return true;
        default:
            return false;
    }
}

// The test for an empty list must stay ahead of front(), which is undefined on an empty vector.
bool IsScenarioOffered(const CDeviceData& device, int scenario) {
    // The built-in modem line (port 1) being configured rules out the
    // scenarios a modem cannot serve.
    const bool modemLine =
        device.IsModemModel() && !device.m_ports.empty() && device.m_ports.front().IsSelected();
    return IsScenarioOffered(device, scenario, modemLine);
}

bool OffersScenarios(const CDeviceData& device) {
    // Without a usable firmware only the web interface is left.
    return device.IsKnownSerialModel() && device.IsFirmwareSupported();
}
