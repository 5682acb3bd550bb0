// The rules the pages apply to what the user enters, kept in the core so
// that everything else that takes the same entries (a profile file) checks
// them the same way. A check returns 0 or the string id of the page's
// warning.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "util/IpAddress.h"

class CDeviceData;

// The pages' warnings, by string id.
enum EntryMessage : int {
    MSG_ENTRY_OK = 0,
    MSG_INVALID_IP_ADDRESS = 15,
    MSG_INVALID_NETWORK = 18,
    MSG_ENTER_CUSTOM_VALUE = 27,
    MSG_INVALID_PROXY_PORT = 29,
    MSG_ENTER_DEVICE_ID = 32,
    MSG_DEVICE_ID_LENGTH = 55,
    MSG_DEVICE_ID_DIGITS = 73,
    MSG_INVALID_DESCRIPTION = 5061,
    MSG_INVALID_DESTINATION = 5062,
    MSG_INVALID_SOCKET_PORT = 5063,  // "%s" is "TCP" or "UDP"
    MSG_CLASS_D = 5079,
    MSG_CLASS_E = 5080,
    MSG_INCOMPLETE_IP_ADDRESS = 5081,
    MSG_INCOMPLETE_SUBNET_MASK = 5082,
    MSG_INCOMPLETE_GATEWAY = 5083,
    MSG_INVALID_HOST_NAME = 5090,
    MSG_INVALID_DOMAIN = 5091,
    MSG_INVALID_SSID = 5113,
    MSG_INVALID_KEY = 5114,
    MSG_INCOMPLETE_KEY = 5115,
    MSG_MISSING_SSID = 5124,
    MSG_INVALID_SUBNET_MASK = 5136,
    MSG_BROADCAST_ADDRESS = 5137,
    MSG_NO_ROUTE = 5138,
    MSG_ENTER_USERNAME = 5168,
    MSG_UNIQUE_USERNAME = 5169,
    MSG_ENTER_PASSWORD = 5170,
    MSG_INVALID_TIMEOUT = 5172,
    MSG_ENTER_PHONE_NUMBER = 5173,
    MSG_CONTROL_CHARACTERS = 5605,
};

// How many characters the pages let the user type.
constexpr int HOST_NAME_LIMIT = 16;
constexpr int DOMAIN_LIMIT = 63;
constexpr int SSID_LIMIT = 32;
constexpr int PORT_DESCRIPTION_LIMIT = 32;
constexpr int CONNECTION_DESCRIPTION_LIMIT = 16;  // TCP and UDP destinations
constexpr int DESTINATION_LIMIT = 32;
constexpr int DEVICE_ID_LENGTH = 32;
constexpr int PPP_TEXT_LIMIT = 16;  // user name and password
constexpr int PHONE_NUMBER_LIMIT = 32;

// How many of a kind the pages let the user add.
constexpr int MAX_PPP_ACCOUNTS = 9;
constexpr int MAX_POOL_SIZE = 4;
constexpr int MAX_UDP_DESTINATIONS = 64;
constexpr int MAX_SOCKET_PORT = 65535;
constexpr int MAX_TIMEOUT = 65535;

// The static IP settings of the network settings page, once all three are
// complete (a blank gateway is 0.0.0.0). field tells which one the message
// is about.
enum class EIpSettingsField { ADDRESS, MASK, GATEWAY };
int CheckIpSettings(const CIpAddress& address, const CIpAddress& mask, const CIpAddress& gateway,
                    EIpSettingsField& field);

// Host name and domain: 0-9, a-z, A-Z, "." and "-".
bool IsNameText(std::string_view text);

// A named wireless network: 0-9, a-z, A-Z, "-" and "_", not empty.
int CheckSsid(std::string_view ssid);
// Whether the authentication and encryption need a network key (not open
// with encryption disabled).
bool NeedsNetworkKey(int authentication, int encryption);
// A WEP key: 10 or 26 hexadecimal digits.
int CheckNetworkKey(std::string_view key);

// The management server and its proxy: neither 0.0.0.0 nor 255.255.255.255.
int CheckServerAddress(const CIpAddress& address);
// A custom device ID for the management server: 32 hexadecimal digits.
int CheckCustomDeviceId(std::string_view id);

// Descriptions of TCP and UDP destinations: 0-9, a-z, A-Z, ".", "-" and blank.
bool IsConnectionDescriptionText(std::string_view text);
// A destination typed as a host name or address: 0-9, a-z, A-Z, "." and,
// for TCP only, "-"; not empty.
bool IsDestinationText(std::string_view text, bool tcp);
// Texts that reach the device only as element text of an RCI document (the
// mobile and proxy logins): anything but control characters, which a login
// must not hold and XML cannot carry. text is UTF-8.
bool IsRciText(std::string_view text);
// The reason for the page's warning ("must not contain ..."), or an empty
// text when text is an RCI text.
std::string RciTextProblem(std::string_view text);
// A TCP or UDP port, or the proxy's.
bool IsSocketPort(long long port);
// A PPP account's idle or session timeout in seconds.
bool IsTimeoutSeconds(long long seconds);

// The rates of the serial settings page, lowest first.
inline constexpr std::array<int, 20> SERIAL_BAUD_RATES = {
    50,   75,   110,  134,   150,   200,   300,   600,   1200,   1800,
    2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200, 230400};
bool IsBaudRate(long long rate);

// Whether the outgoing TCP page offers the service on this product: Raw TCP
// and Telnet always, SSL on "Zuvo Linkra" models, Rlogin on the others.
bool IsTcpServiceOffered(std::string_view productName, int service);

// Whether the scenario page offers the scenario for the device's ports;
// modemLine: the device's built-in modem line (port 1) is among them.
bool IsScenarioOffered(const CDeviceData& device, int scenario, bool modemLine);
// The same for the ports selected now.
bool IsScenarioOffered(const CDeviceData& device, int scenario);
// Whether the scenario page offers more than "Custom Configuration" at all.
bool OffersScenarios(const CDeviceData& device);
