/*
 * Turns JSON files and KEY=VALUE command-line texts into device settings, refusing unknown keys
 * and out-of-range values with a message that names the place. A config file goes from
 * LoadConfigFile through ParseConfigText to ParseDocument, which hands each device object to
 * ParseDevice. A --device text is first rebuilt as a JSON object and then takes the same
 * ParseDevice, so both ways share one set of checks. The helpers report trouble by throwing
 * through Fail, and the public parse functions catch it and return false with the text.
 * ValidateConfig then checks the devices against each other.
 */
#include "sim/SimConfig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "sim/SimWire.h"

namespace zvsim {

using nlohmann::json;

namespace {

// Thrown inside this file only; the public functions turn it into a message.
struct CConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// where is the path to the value, built up by the callers, so a message reads like "lab.json:
// devices[2].ip: ...". Being noreturn, it lets the value getters end in a call to it.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw CConfigError(where + ": " + what);
}

std::string Quoted(const json& v) {
    return v.dump();
}

// The limit counts bytes, not characters: a letter that takes two bytes in UTF-8 counts twice.
// Text that is too long is refused, never cut.
std::string GetText(const json& v, const std::string& where, size_t maxLen = 255) {
    if (!v.is_string())
        Fail(where, "expected a text, got " + Quoted(v));
    std::string s = v.get<std::string>();
    if (s.size() > maxLen) {
        Fail(where, "text of " + std::to_string(s.size()) + " bytes is longer than " +
                        std::to_string(maxLen));
    }
    return s;
}

// Both bounds are allowed values. Callers cast the result to narrower types and rely on this check
// to lose nothing, so a cast to uint8_t needs a max of 255 at most. A number with a fraction part,
// even 5.0, is not an integer to the JSON library and is refused.
int64_t GetInt(const json& v, const std::string& where, int64_t min, int64_t max) {
    if (!v.is_number_integer())
        Fail(where, "expected a whole number, got " + Quoted(v));
    const auto value = v.get<int64_t>();
    if (value < min || value > max) {
        Fail(where, std::to_string(value) + " is out of range " + std::to_string(min) + ".." +
                        std::to_string(max));
    }
    return value;
}

// Besides true and false only the integers 0 and 1 pass; 2 or the text "true" is an error.
// Command-line words such as "yes" were already turned into JSON booleans by TextBool.
bool GetBool(const json& v, const std::string& where) {
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) {
        return v.get<int64_t>() == 1;
    }
    Fail(where, "expected true or false, got " + Quoted(v));
}

double GetSeconds(const json& v, const std::string& where) {
    if (!v.is_number())
        Fail(where, "expected a number of seconds, got " + Quoted(v));
    const double s = v.get<double>();
    // JSON has no way to write infinity or NaN, but strtod in OptionValue reads "inf" and "nan"
    // from a --device text, and they are stopped here.
    if (!std::isfinite(s) || s < 0 || s > 3600)
        Fail(where, "seconds must be within 0..3600");
    return s;
}

uint32_t GetIp(const json& v, const std::string& where) {
    if (!v.is_string())
        Fail(where, "expected an IPv4 address text, got " + Quoted(v));
    const auto ip = ParseIp(v.get<std::string>());
    if (!ip)
        Fail(where, Quoted(v) + " is not an IPv4 address (like 10.1.0.20)");
    return *ip;
}

CSimMac GetMac(const json& v, const std::string& where) {
    if (!v.is_string())
        Fail(where, "expected a MAC address text, got " + Quoted(v));
    const auto mac = ParseMac(v.get<std::string>());
    if (!mac)
        Fail(where, Quoted(v) + " is not a MAC address (like 02:00:00:11:22:33)");
    if (*mac == SIM_BROADCAST_MAC)
        Fail(where, "the broadcast MAC cannot be a device's MAC");
    return *mac;
}

void RequireObject(const json& v, const std::string& where) {
    if (!v.is_object())
        Fail(where, "expected an object, got " + Quoted(v));
}

// known is ready-made text for the user and decides nothing. A mistyped key must end here: passed
// over, it would leave a default in force without a word.
[[noreturn]] void UnknownKey(const std::string& where, const std::string& key,
                             const std::string& known) {
    Fail(where, "unknown key \"" + key + "\" (known: " + known + ")");
}

// Canonical omit names, plus the spellings of the device keys they mirror.
const std::map<std::string, std::string>& OmitAliases() {
    // Each value on the right must be a name in OmittableFields, because ParseDevice looks the
    // result up there. A name without an entry is used as it stands.
    static const std::map<std::string, std::string> aliases = {
        {"product", "productName"}, {"ports", "portCount"}, {"firmwareVersion", "firmware"},
        {"subnetMask", "mask"},     {"dnsServer", "dns"},   {"dhcpEnabled", "dhcp"},
    };
    return aliases;
}

// Keys not given keep the defaults of CSimWirelessConfig, so an empty object is valid.
// ParseDeviceOption relies on that for "wireless=true".
CSimWirelessConfig ParseWireless(const json& obj, const std::string& where) {
    RequireObject(obj, where);
    CSimWirelessConfig w;
    for (const auto& [key, v] : obj.items()) {
        const std::string at = where + "." + key;
        if (key == "ssid") {
            w.ssid = GetText(v, at);
        } else if (key == "anyNetwork") {
            w.anyNetwork = static_cast<uint16_t>(GetInt(v, at, 0, 65535));
        } else if (key == "authentication") {
            w.authentication = static_cast<uint16_t>(GetInt(v, at, 0, 65535));
        } else if (key == "encryption") {
            w.encryption = static_cast<uint16_t>(GetInt(v, at, 0, 65535));
        } else if (key == "key") {
            w.key = GetText(v, at);
        } else if (key == "country") {
            w.country = static_cast<uint16_t>(GetInt(v, at, 0, 65535));
        } else {
            UnknownKey(where, key, "ssid, anyNetwork, authentication, encryption, key, country");
        }
    }
    return w;
}

// A flood for one request: enough to bury a client's replies, few enough to
// send in about a second.
constexpr int64_t SIM_MAX_JUNK = 1000000;

// Enough to overflow any sane reply buffer, small enough to send in a moment.
constexpr uint64_t MAX_CLOSE_DELIMITED = 64ull << 20;

// More than any client sends to one device in a test run.
constexpr int64_t SIM_MAX_DROPS = 1000000;

// Order and repeats are lost in the set: [3, 1, 3] gives {1, 3}. An error names the element, as in
// "ignore[1]", and type 0 is refused.
std::set<int> GetTypeList(const json& v, const std::string& at) {
    if (!v.is_array())
        Fail(at, "expected a list of request types, got " + Quoted(v));
    std::set<int> types;
    for (size_t i = 0; i < v.size(); ++i) {
        types.insert(static_cast<int>(GetInt(v[i], at + "[" + std::to_string(i) + "]", 1, 65535)));
    }
    return types;
}

// The JSON library hands out object keys in sorted order, not in the order written. If both
// "truncate" and "truncateBytes" are given, the second is therefore read later and wins.
CSimMisbehave ParseMisbehave(const json& obj, const std::string& where) {
    RequireObject(obj, where);
    CSimMisbehave m;
    for (const auto& [key, v] : obj.items()) {
        const std::string at = where + "." + key;
        if (key == "magic") {
            const std::string text = GetText(v, at);
            const auto magic = ParseMagic(text);
            if (!magic)
                Fail(at, "a magic is four characters, like \"XXXX\"");
            m.magic = *magic;
        } else if (key == "invalidField") {
            m.invalidField = GetBool(v, at);
        } else if (key == "silent") {
            m.silent = GetBool(v, at);
        } else if (key == "replyDelayMs") {
            m.replyDelayMs = static_cast<int>(GetInt(v, at, 0, 600000));
        } else if (key == "truncate" || key == "truncateBytes") {
            // For "truncate", true stands for 2 and false for 0, while a number is taken as it is,
            // up to 1400. "truncateBytes" takes numbers only, so a boolean there goes on to GetInt
            // and fails.
            if (v.is_boolean() && key == "truncate") {
                m.truncateBytes = v.get<bool>() ? 2 : 0;
            } else {
                m.truncateBytes = static_cast<int>(GetInt(v, at, 0, 1400));
            }
        } else if (key == "ignore") {
            m.ignore = GetTypeList(v, at);
        } else if (key == "commandError") {
            m.commandError = static_cast<uint8_t>(GetInt(v, at, 0, 255));
        } else if (key == "countryListResult") {
            m.countryListResult = static_cast<uint8_t>(GetInt(v, at, 0, 255));
        } else if (key == "junk") {
            m.junk = static_cast<int>(GetInt(v, at, 0, SIM_MAX_JUNK));
        } else if (key == "junkPerMs") {
            m.junkPerMs = static_cast<int>(GetInt(v, at, 0, SIM_MAX_JUNK));
        } else if (key == "junkTypes") {
            m.junkTypes = GetTypeList(v, at);
        } else if (key == "dropRequests") {
            m.dropRequests = static_cast<int>(GetInt(v, at, 0, SIM_MAX_DROPS));
        } else if (key == "dropReplies") {
            m.dropReplies = static_cast<int>(GetInt(v, at, 0, SIM_MAX_DROPS));
        } else if (key == "dropTypes") {
            m.dropTypes = GetTypeList(v, at);
        } else if (key == "dropHttp") {
            m.dropHttp = static_cast<int>(GetInt(v, at, 0, SIM_MAX_DROPS));
        } else if (key == "http401") {
            m.http401 = GetBool(v, at);
        } else if (key == "http500") {
            m.http500 = GetBool(v, at);
        } else if (key == "httpSilent") {
            m.httpSilent = GetBool(v, at);
        } else if (key == "httpCloseMidReply") {
            m.httpCloseMidReply = GetBool(v, at);
        } else if (key == "httpContentLength") {
            // Past 4 GiB on purpose: a client must not trust the header for its buffer.
            m.httpContentLength = static_cast<uint64_t>(GetInt(v, at, 1, int64_t{1} << 62));
        } else if (key == "httpNoContentLength") {
            // The upper limit of 64 << 20 comes to 67108864 bytes.
            m.httpNoContentLength =
                static_cast<uint64_t>(GetInt(v, at, 0, int64_t{MAX_CLOSE_DELIMITED}));
        } else {
            UnknownKey(where, key,
                       "magic, invalidField, silent, replyDelayMs, truncate, truncateBytes, "
                       "ignore, commandError, countryListResult, junk, junkTypes, junkPerMs, "
                       "dropRequests, dropReplies, dropTypes, dropHttp, http401, http500, "
                       "httpSilent, httpCloseMidReply, httpContentLength, "
                       "httpNoContentLength");
        }
    }
    return m;
}

// Text for messages only. A new device key needs a branch in ParseDevice, an entry in OptionKinds
// if --device is to accept it, and its name here.
const char* DEVICE_KEYS =
    "mac, product, hardwareType, hardwareRevision, firmware, ports, ip, mask, gateway, dns, "
    "dhcp, hostName, domain, configError, keepConfigError, value14, revisionMark, password, "
    "rebootSeconds, rebootReply, linkLocalSeconds, http, httpPort, wireless, countries, omit, "
    "misbehave";

// Largest country list whose reply still fits a datagram.
constexpr size_t MAX_COUNTRIES = 500;

// Starts from the defaults of CSimDeviceConfig and overwrites what the object names. where is also
// kept as the device's origin, which ValidateConfig later uses to tell two devices apart.
CSimDeviceConfig ParseDevice(const json& obj, const std::string& where) {
    RequireObject(obj, where);
    CSimDeviceConfig d;
    d.origin = where;
    // Checked before the loop, so that a missing MAC is reported ahead of any other mistake in the
    // device.
    if (!obj.contains("mac"))
        Fail(where, "a device needs a \"mac\"");
    bool maskSet = false;
    for (const auto& [key, v] : obj.items()) {
        const std::string at = where + "." + key;
        if (key == "mac") {
            d.mac = GetMac(v, at);
        } else if (key == "product") {
            d.product = GetText(v, at);
        } else if (key == "hardwareType") {
            d.hardwareType = static_cast<uint8_t>(GetInt(v, at, 0, 255));
        } else if (key == "hardwareRevision") {
            d.hardwareRevision = static_cast<uint8_t>(GetInt(v, at, 0, 255));
        } else if (key == "firmware") {
            d.firmware = GetText(v, at);
        } else if (key == "ports") {
            d.ports = static_cast<uint8_t>(GetInt(v, at, 0, 255));
        } else if (key == "ip") {
            d.ip = GetIp(v, at);
        } else if (key == "mask") {
            d.mask = GetIp(v, at);
            // Remembers that a mask was given, whatever its value, so that the default at the end
            // cannot replace an explicit 0.0.0.0.
            maskSet = true;
        } else if (key == "gateway") {
            d.gateway = GetIp(v, at);
        } else if (key == "dns") {
            d.dns = GetIp(v, at);
        } else if (key == "dhcp") {
            d.dhcp = GetBool(v, at);
        } else if (key == "hostName") {
            d.hostName = GetText(v, at);
        } else if (key == "domain") {
            d.domain = GetText(v, at);
        } else if (key == "configError") {
            d.configError = static_cast<uint16_t>(GetInt(v, at, 0, 65535));
            // Keeps an explicit 0 apart from a key that was not given.
            d.configErrorSet = true;
        } else if (key == "keepConfigError") {
            d.keepConfigError = GetBool(v, at);
        } else if (key == "value14") {
            d.value14 = static_cast<uint16_t>(GetInt(v, at, 0, 65535));
        } else if (key == "revisionMark") {
            d.revisionMark = static_cast<uint8_t>(GetInt(v, at, 0, 255));
        } else if (key == "password") {
            d.password = GetText(v, at);
        } else if (key == "rebootSeconds") {
            d.rebootSeconds = GetSeconds(v, at);
        } else if (key == "rebootReply") {
            d.rebootReply = GetBool(v, at);
        } else if (key == "linkLocalSeconds") {
            d.linkLocalSeconds = GetSeconds(v, at);
        } else if (key == "http") {
            d.http = GetBool(v, at);
        } else if (key == "httpPort") {
            d.httpPort = static_cast<uint16_t>(GetInt(v, at, 1, 65535));
        } else if (key == "wireless") {
            d.wireless = ParseWireless(v, at);
        } else if (key == "countries") {
            if (!v.is_array())
                Fail(at, "expected a list of country codes, got " + Quoted(v));
            // The length is tested before any element is read, so an oversized list gives this one
            // message instead of a complaint about some element.
            if (v.size() > MAX_COUNTRIES) {
                Fail(at, "at most " + std::to_string(MAX_COUNTRIES) + " country codes fit a reply");
            }
            for (size_t i = 0; i < v.size(); ++i) {
                d.countries.push_back(static_cast<uint16_t>(
                    GetInt(v[i], at + "[" + std::to_string(i) + "]", 0, 65535)));
            }
        } else if (key == "omit") {
            if (!v.is_array())
                Fail(at, "expected a list of field names, got " + Quoted(v));
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string item = at + "[" + std::to_string(i) + "]";
                std::string name = GetText(v[i], item);
                // The alias is resolved before the check: "ports" becomes "portCount", and naming
                // both stores one entry. Everything that uses d.omit therefore sees canonical
                // names only.
                const auto alias = OmitAliases().find(name);
                if (alias != OmitAliases().end())
                    name = alias->second;
                const auto& known = OmittableFields();
                if (std::find(known.begin(), known.end(), name) == known.end()) {
                    std::string list;
                    for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
                    Fail(item, "cannot omit \"" + name + "\" (fields: " + list + ")");
                }
                d.omit.insert(name);
            }
        } else if (key == "misbehave") {
            d.misbehave = ParseMisbehave(v, at);
        } else {
            UnknownKey(where, key, DEVICE_KEYS);
        }
    }
    if (!maskSet && d.ip != 0)
        d.mask = 0xFFFFFF00;
    return d;
}

// The checks that involve more than one key follow the loop, when every key has been read. A pool
// of a single address, with first equal to last, is allowed.
CSimPoolConfig ParsePool(const json& obj, const std::string& where) {
    RequireObject(obj, where);
    CSimPoolConfig p;
    for (const auto& [key, v] : obj.items()) {
        const std::string at = where + "." + key;
        if (key == "first") {
            p.first = GetIp(v, at);
        } else if (key == "last") {
            p.last = GetIp(v, at);
        } else if (key == "mask") {
            p.mask = GetIp(v, at);
        } else if (key == "gateway") {
            p.gateway = GetIp(v, at);
        } else if (key == "dns") {
            p.dns = GetIp(v, at);
        } else {
            UnknownKey(where, key, "first, last, mask, gateway, dns");
        }
    }
    if (p.first == 0 || p.last < p.first)
        Fail(where, "needs first <= last, both set");
    if (p.last - p.first > 65535)
        Fail(where, "more than 65536 addresses");
    if (!MaskPrefix(p.mask))
        Fail(where + ".mask", FormatIp(p.mask) + " is not a subnet mask");
    return p;
}

// Devices are appended to those already in config, while the other keys replace earlier values.
// Reading two documents into one config thus joins their device lists and lets the later one
// decide the rest.
void ParseDocument(const json& doc, const std::string& source, CSimConfig& config) {
    RequireObject(doc, source);
    for (const auto& [key, v] : doc.items()) {
        const std::string at = source + ": " + key;
        if (key == "interface") {
            config.interfaceName = GetText(v, at, 15);
            if (config.interfaceName.empty())
                Fail(at, "empty interface name");
        } else if (key == "journal") {
            config.journal = GetText(v, at, 4096);
        } else if (key == "magic") {
            const auto magic = ParseMagic(GetText(v, at));
            if (!magic)
                Fail(at, "a magic is four characters, like \"ZUVO\"");
            config.magic = *magic;
        } else if (key == "pool") {
            config.pool = ParsePool(v, at);
        } else if (key == "devices") {
            if (!v.is_array())
                Fail(at, "expected a list of device objects");
            for (size_t i = 0; i < v.size(); ++i) {
                config.devices.push_back(
                    ParseDevice(v[i], source + ": devices[" + std::to_string(i) + "]"));
            }
        } else {
            UnknownKey(source, key, "interface, journal, magic, pool, devices");
        }
    }
}

// Value kinds of the --device keys, to turn their texts into JSON values.
enum class Kind { Text, Int, Seconds, Bool, IntList, TextList, BoolOrInt, Object };

// Only the form of each value is fixed here; ranges are left to ParseDevice. A dotted name fills a
// field of the inner object. "wireless" has an entry of its own as an on/off switch, but
// "misbehave" has none, so it is accepted only with a dot and a field name.
const std::map<std::string, Kind>& OptionKinds() {
    static const std::map<std::string, Kind> kinds = {
        {"mac", Kind::Text},
        {"product", Kind::Text},
        {"hardwareType", Kind::Int},
        {"hardwareRevision", Kind::Int},
        {"firmware", Kind::Text},
        {"ports", Kind::Int},
        {"ip", Kind::Text},
        {"mask", Kind::Text},
        {"gateway", Kind::Text},
        {"dns", Kind::Text},
        {"dhcp", Kind::Bool},
        {"hostName", Kind::Text},
        {"domain", Kind::Text},
        {"configError", Kind::Int},
        {"keepConfigError", Kind::Bool},
        {"value14", Kind::Int},
        {"revisionMark", Kind::Int},
        {"password", Kind::Text},
        {"rebootSeconds", Kind::Seconds},
        {"rebootReply", Kind::Bool},
        {"linkLocalSeconds", Kind::Seconds},
        {"http", Kind::Bool},
        {"httpPort", Kind::Int},
        {"wireless", Kind::Object},
        {"countries", Kind::IntList},
        {"omit", Kind::TextList},
        {"wireless.ssid", Kind::Text},
        {"wireless.anyNetwork", Kind::Int},
        {"wireless.authentication", Kind::Int},
        {"wireless.encryption", Kind::Int},
        {"wireless.key", Kind::Text},
        {"wireless.country", Kind::Int},
        {"misbehave.magic", Kind::Text},
        {"misbehave.invalidField", Kind::Bool},
        {"misbehave.silent", Kind::Bool},
        {"misbehave.replyDelayMs", Kind::Int},
        {"misbehave.truncate", Kind::BoolOrInt},
        {"misbehave.truncateBytes", Kind::Int},
        {"misbehave.ignore", Kind::IntList},
        {"misbehave.commandError", Kind::Int},
        {"misbehave.countryListResult", Kind::Int},
        {"misbehave.junk", Kind::Int},
        {"misbehave.junkTypes", Kind::IntList},
        {"misbehave.junkPerMs", Kind::Int},
        {"misbehave.dropRequests", Kind::Int},
        {"misbehave.dropReplies", Kind::Int},
        {"misbehave.dropTypes", Kind::IntList},
        {"misbehave.dropHttp", Kind::Int},
        {"misbehave.http401", Kind::Bool},
        {"misbehave.http500", Kind::Bool},
        {"misbehave.httpSilent", Kind::Bool},
        {"misbehave.httpCloseMidReply", Kind::Bool},
        {"misbehave.httpContentLength", Kind::Int},
        {"misbehave.httpNoContentLength", Kind::Int},
    };
    return kinds;
}

// The words must match exactly, in lower case. No value means the text is none of them, which
// OptionValue turns into an error or, for BoolOrInt, into a try as a number.
std::optional<bool> TextBool(const std::string& s) {
    if (s == "true" || s == "1" || s == "yes" || s == "on")
        return true;
    if (s == "false" || s == "0" || s == "no" || s == "off")
        return false;
    return std::nullopt;
}

std::optional<int64_t> TextInt(const std::string& s) {
    // At most 18 characters, sign included, always fit an int64_t, so stoll below cannot overflow
    // and throw.
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    size_t i = s[0] == '-' ? 1 : 0;
    // A lone "-" has no digits. A leading plus sign or a space fails in the loop that follows.
    if (i == s.size())
        return std::nullopt;
    for (size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9')
            return std::nullopt;
    }
    return std::stoll(s);
}

// Items are parted by colons because ParseDeviceOption already splits at commas. "1:3" gives two
// items and "1::3" gives three, the middle one empty; an IntList then refuses the empty one. An
// empty text gives an empty list, not a list with one empty item.
std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> out;
    if (s.empty())
        return out;
    std::string item;
    for (char c : s) {
        if (c == ':') {
            out.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    out.push_back(item);
    return out;
}

// Converts by the kind of the key, never by the look of the text: "product=123" stays a string, as
// GetText requires, while "ports=4" becomes a number.
json OptionValue(const std::string& key, Kind kind, const std::string& text,
                 const std::string& where) {
    const std::string at = where + ": " + key;
    switch (kind) {
        case Kind::Text:
            return text;
        case Kind::Int: {
            const auto n = TextInt(text);
            if (!n)
                Fail(at, "\"" + text + "\" is not a whole number");
            return *n;
        }
        case Kind::Seconds: {
            char* end = nullptr;
            errno = 0;
            const double s = std::strtod(text.c_str(), &end);
            // Three ways to fail: no text at all, something left over as in "5s", and a value
            // outside the range of a double such as "1e999", which strtod reports through errno.
            if (text.empty() || *end != '\0' || errno != 0) {
                Fail(at, "\"" + text + "\" is not a number of seconds");
            }
            return s;
        }
        case Kind::Bool: {
            const auto b = TextBool(text);
            if (!b)
                Fail(at, "\"" + text + "\" is not true or false");
            return *b;
        }
        case Kind::BoolOrInt: {
            // Booleans are tried first, so "1" and "0" count as true and false here.
            // "misbehave.truncate=1" therefore ends as 2 bytes in ParseMisbehave, while
            // "misbehave.truncate=5" stays 5 and "misbehave.truncateBytes=1" stays 1.
            if (const auto b = TextBool(text))
                return *b;
            const auto n = TextInt(text);
            if (!n)
                Fail(at, "\"" + text + "\" is neither true/false nor a number");
            return *n;
        }
        case Kind::IntList: {
            json list = json::array();
            for (const auto& item : SplitList(text)) {
                const auto n = TextInt(item);
                if (!n)
                    Fail(at, "\"" + item + "\" is not a whole number");
                list.push_back(*n);
            }
            return list;
        }
        case Kind::TextList: {
            json list = json::array();
            for (const auto& item : SplitList(text)) list.push_back(item);
            return list;
        }
        case Kind::Object:
            // ParseDeviceOption deals with Object keys before it would call this function, so the
            // null below does not come from a listed key.
            break;
    }
    return nullptr;
}

}  // namespace

// The canonical field names, which ParseDevice tests "omit" entries against and lists in its error
// message. The targets in OmitAliases have to match these spellings.
const std::vector<std::string>& OmittableFields() {
    static const std::vector<std::string> names = {
        "mac",          "ip",          "mask",      "gateway",      "dns",
        "dhcp",         "hostName",    "domain",    "hardwareType", "hardwareRevision",
        "firmware",     "productName", "portCount", "configError",  "value14",
        "revisionMark", "wireless",    "ssid",      "anyNetwork",   "authentication",
        "encryption",   "key",         "country",
    };
    return names;
}

// source stands at the front of every message. On failure config may already hold the keys and
// devices read before the bad one, so a caller should not go on to use it.
bool ParseConfigText(std::string_view text, const std::string& source, CSimConfig& config,
                     std::string& error) {
    try {
        const json doc = json::parse(text);
        ParseDocument(doc, source, config);
        return true;
    } catch (const json::parse_error& e) {
        // parse_error is derived from json::exception, so its handler has to stay ahead of the
        // general one for broken syntax to be reported as such.
        error = source + ": malformed JSON: " + e.what();
    } catch (const CConfigError& e) {
        error = e.what();
    } catch (const json::exception& e) {
        error = source + ": " + e.what();
    }
    return false;
}

// Reads the whole file before parsing and passes the path on as the source for messages. An empty
// file is read without complaint and then refused as malformed JSON.
bool LoadConfigFile(const std::string& path, CSimConfig& config, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    return ParseConfigText(text.str(), path, config, error);
}

// index only labels messages, as in "--device #2", which also becomes the device's origin. device
// is assigned after everything has been checked, so a failure leaves it as it was.
bool ParseDeviceOption(std::string_view text, int index, CSimDeviceConfig& device,
                       std::string& error) {
    const std::string where = "--device #" + std::to_string(index);
    try {
        // Split at unescaped commas.
        std::vector<std::string> items(1);
        // A backslash is dropped only directly before a comma; anywhere else it is an ordinary
        // character. So "product=A\,B,ports=4" gives the two items "product=A,B" and "ports=4".
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
                items.back().push_back(',');
                ++i;
            } else if (text[i] == ',') {
                items.emplace_back();
            } else {
                items.back().push_back(text[i]);
            }
        }
        json obj = json::object();
        for (const auto& item : items) {
            // Lets a trailing or doubled comma pass. A wholly empty text gives an object without
            // keys, which ParseDevice then refuses for want of a MAC.
            if (item.empty())
                continue;
            // The first equals sign parts key from value, so "password=a=b" sets the password
            // "a=b". Nothing after the sign is an empty value, but nothing before it is an error.
            const size_t eq = item.find('=');
            if (eq == std::string::npos || eq == 0) {
                Fail(where, "\"" + item + "\" is not KEY=VALUE");
            }
            const std::string key = item.substr(0, eq);
            const std::string value = item.substr(eq + 1);
            const auto kind = OptionKinds().find(key);
            if (kind == OptionKinds().end()) {
                UnknownKey(where, key, std::string(DEVICE_KEYS) + ", wireless.KEY, misbehave.KEY");
            }
            if (kind->second == Kind::Object) {
                // "wireless=true" plays a wireless device with default settings.
                const auto on = TextBool(value);
                if (!on)
                    Fail(where + ": " + key, "\"" + value + "\" is not true or false");
                // Settings given earlier are kept: "wireless.ssid=lab,wireless=true" still has its
                // ssid. False, by contrast, removes what came before it, though a later
                // "wireless.ssid=..." starts a new object.
                if (*on && !obj.contains(key))
                    obj[key] = json::object();
                if (!*on)
                    obj.erase(key);
                continue;
            }
            const json v = OptionValue(key, kind->second, value, where);
            const size_t dot = key.find('.');
            if (dot == std::string::npos) {
                // A key given twice keeps its last value.
                obj[key] = v;
            } else {
                // The first subscript creates the inner object when needed, so "misbehave.junk=5"
                // becomes {"misbehave": {"junk": 5}}, just what a config file would hold. For the
                // same reason one "wireless.ssid=..." is enough to make a wireless device.
                obj[key.substr(0, dot)][key.substr(dot + 1)] = v;
            }
        }
        device = ParseDevice(obj, where);
        return true;
    } catch (const CConfigError& e) {
        error = e.what();
    } catch (const json::exception& e) {
        // Reached, for example, when a message quotes a value that is not valid UTF-8:
        // command-line bytes go into the object unchecked, and dump throws on them.
        error = where + ": " + e.what();
    }
    return false;
}

std::vector<CSimDeviceConfig> CloneDevices(const CSimDeviceConfig& device, int count) {
    std::vector<CSimDeviceConfig> out;
    // A negative count must be raised to 0 before the cast, or it would ask for an enormous
    // reservation. The loop then does not run, and the result is empty.
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        CSimDeviceConfig d = device;
        d.mac = MacPlus(device.mac, static_cast<uint64_t>(i));
        if (device.ip != 0)
            d.ip = device.ip + static_cast<uint32_t>(i);
        if (count > 1)
            d.origin = device.origin + " (copy " + std::to_string(i + 1) + ")";
        out.push_back(std::move(d));
    }
    return out;
}

// Needs the complete device list, since it compares devices from all sources with each other. Only
// the MAC must be unique; two devices with the same IP address pass.
bool ValidateConfig(const CSimConfig& config, std::string& error) {
    if (config.devices.empty()) {
        error = "no devices to play: give --config FILE with \"devices\" or --device KEY=VALUE,...";
        return false;
    }
    std::map<CSimMac, const CSimDeviceConfig*> seen;
    for (const auto& d : config.devices) {
        // emplace leaves an existing entry untouched, so on a repeat it still points to the first
        // device with that MAC, and the message can name both origins.
        const auto [it, fresh] = seen.emplace(d.mac, &d);
        if (!fresh) {
            error = "duplicate MAC " + FormatMac(d.mac) + ": " + it->second->origin + " and " +
                    d.origin;
            return false;
        }
    }
    return true;
}

}  // namespace zvsim
