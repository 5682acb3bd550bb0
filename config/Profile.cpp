/*
 * Reads, writes, checks and applies a JSON description of one device's settings. Parse lets a
 * CReader walk the sections and note problems with their paths instead of stopping at the first,
 * and hands over the profile when none was found. FromDevice and ToJson go the other way, using
 * the same name tables and scenario tests as the reader. Apply lays a profile and the values of a
 * plan over a discovered device, after CheckDevice has compared the two. The secret fields are
 * listed in one place, CBuilder::Secrets, which Apply, SecretNames and RequiredSecrets share, so
 * that names and checks agree.
 */
#include "config/Profile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <set>
#include <span>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/Countries.h"
#include "config/EntryRules.h"
#include "config/MobileProviders.h"
#include "config/ScriptText.h"
#include "platform/AtomicFile.h"
#include "util/StringTable.h"

namespace {

using Json = nlohmann::ordered_json;

// Messages of the string table.
enum : int {
    // Several of these texts take arguments, and the FormatString calls must match them in number,
    // type and order: TEXT_RANGE gets the low and high bound, TEXT_PORT_COUNT the profile's count,
    // the device's name and the device's count.
    TEXT_CANNOT_READ = 5800,
    TEXT_NOT_JSON = 5801,
    TEXT_NOT_OBJECT = 5802,
    TEXT_NOT_LIST = 5803,
    TEXT_NOT_BOOL = 5804,
    TEXT_NOT_WHOLE_NUMBER = 5805,
    TEXT_NOT_TEXT = 5806,
    TEXT_NOT_IP = 5807,
    TEXT_MISSING = 5808,
    TEXT_UNKNOWN_FIELD = 5809,
    TEXT_GIVEN_TWICE = 5810,
    TEXT_ONE_OF = 5811,
    TEXT_RANGE = 5812,
    TEXT_VERSION = 5813,
    TEXT_TOO_LONG = 5814,
    TEXT_BLANK_ENDS = 5815,
    TEXT_NOT_SCENARIO = 5816,
    TEXT_NOT_USED_BY_SCENARIO = 5817,
    TEXT_SECRET_NEEDED = 5818,
    TEXT_NOT_A_SECRET = 5819,
    TEXT_SECRET_FORM = 5820,
    TEXT_PORT_TWICE = 5821,
    TEXT_NOT_BAUD_RATE = 5822,
    TEXT_NOT_COUNTRY = 5823,
    TEXT_NEEDS_ACCOUNT = 5824,
    TEXT_DESTINATION_COUNT = 5825,
    TEXT_ACCOUNT_COUNT = 5826,
    TEXT_KEY_NOT_USED = 5827,
    TEXT_NOT_DERIVED = 5828,
    TEXT_NOT_A_PLAN = 5829,
    TEXT_ORANGE_ONLY = 5830,
    TEXT_NO_CUSTOM_APN = 5831,
    TEXT_NOT_COM_PORT = 5832,
    TEXT_NO_COMVIA = 5833,
    TEXT_DHCP_ON = 5834,
    TEXT_NOT_USED_BY_DIRECTION = 5835,
    TEXT_UNKNOWN_MODEL = 5836,
    TEXT_PORT_COUNT = 5837,
    TEXT_NO_WIRELESS = 5838,
    TEXT_NOT_CELLULAR = 5839,
    TEXT_NOT_MANAGED = 5840,
    TEXT_NO_MOBILE_SETTINGS = 5841,
    TEXT_SCENARIO_NOT_OFFERED = 5842,
    TEXT_SERVICE_NOT_OFFERED = 5843,
    TEXT_NO_HOST_NAMES = 5844,
    TEXT_PROVIDER_NOT_OFFERED = 5845,
    TEXT_COUNTRY_NOT_OFFERED = 5846,
    TEXT_NO_HOST_NAME_FIELD = 5847,
    TEXT_NO_SUCH_PORT = 5848,
    TEXT_FIRMWARE_NOT_SUPPORTED = 5849,
    TEXT_ANY_NETWORK = 5850,
    TEXT_NO_SERVER = 5851,
    TEXT_NO_POOL = 5852,
    TEXT_NOT_FOR_PROVIDER = 5853,
};

// The highest number ReadPort accepts after "COM": COM256 passes, COM257 does not.
const int MAX_COM_PORT = 256;
// SecretJson writes this word and CReader::Secret looks for it, so changing it makes files written
// earlier unreadable where a secret was left out.
const char* const SECRET_REQUIRED = "required";

// A page's warning as one line: the field name goes before it.
std::string PageMessage(int id) {
    // Line breaks become single blanks, because a problem is shown on one line. A break at the
    // start or after a blank adds nothing, so "Wrong value.\n\nTry again." becomes "Wrong value.
    // Try again.".
    std::string text = LoadString(id);
    std::string line;
    for (char ch : text) {
        if (ch == '\n') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += ch;
        }
    }
    return line;
}

// Names of the values kept as numbers.
struct SChoice {
    // The word as it stands in the file. Just the pointer is kept, so the text must outlive the
    // table: it is a literal in the tables below and a keyword of the provider table in
    // ReadMobile.
    const char* name;
    int value;
};

const SChoice MODES[] = {{"dhcp", 1}, {"static", 0}};
// The first row of a table is also what NameOf falls back to, so the order of the rows matters: an
// authentication of 0, unknown, is written as "open".
const SChoice AUTHENTICATIONS[] = {{"open", 1}, {"shared", 2}};
const SChoice ENCRYPTIONS[] = {{"disabled", 1}, {"wep", 2}};
const SChoice PARITIES[] = {{"none", CPortData::PARITY_NONE},
                            {"even", CPortData::PARITY_EVEN},
                            {"odd", CPortData::PARITY_ODD},
                            {"mark", CPortData::PARITY_MARK},
                            {"space", CPortData::PARITY_SPACE}};
const SChoice FLOW_CONTROLS[] = {{"none", CPortData::FLOW_NONE},
                                 {"hardware", CPortData::FLOW_HARDWARE},
                                 {"software", CPortData::FLOW_SOFTWARE}};
const SChoice SERVICES[] = {{"raw", CTcpClientData::SERVICE_RAW},
                            {"rlogin", CTcpClientData::SERVICE_RLOGIN},
                            {"telnet", CTcpClientData::SERVICE_TELNET},
                            {"ssl", CTcpClientData::SERVICE_SSL}};
const SChoice CONNECT_MODES[] = {{"always", CTcpClientData::CONNECT_ALWAYS},
                                 {"dcd", CTcpClientData::CONNECT_ON_DCD},
                                 {"data", CTcpClientData::CONNECT_ON_DATA}};
const SChoice PPP_AUTHENTICATIONS[] = {{"both", CPPPConnectionData::AUTH_BOTH},
                                       {"chap", CPPPConnectionData::AUTH_CHAP},
                                       {"pap", CPPPConnectionData::AUTH_PAP},
                                       {"none", CPPPConnectionData::AUTH_NONE}};
// The numbers are the values of m_bOutgoing, into which the reader stores the choice directly.
const SChoice DIRECTIONS[] = {{"incoming", 0}, {"outgoing", 1}};

// The reverse of CReader::Choice. A value the table lacks gives the first name, so ToJson writes a
// word that Choice can read again; the table must not be empty, since front() is taken.
const char* NameOf(std::span<const SChoice> choices, int value) {
    for (const SChoice& choice : choices) {
        if (choice.value == value) {
            return choice.name;
        }
    }
    return choices.front().name;
}

// The scenarios a port can be left with by the pages: 5, 12 and 13 only
// open a further list, and 7 is produced by none.
bool IsPortScenario(long long scenario) {
    // The argument is as wide as what Number delivers, so a huge number is refused here before the
    // caller narrows it to int, where it could turn into a valid scenario.
    switch (scenario) {
        case SCENARIO_MODEM:
        case 7:
        case SCENARIO_INCOMING_NETWORK:
        case SCENARIO_OUTGOING_NETWORK:
            return false;
        default:
            return scenario >= SCENARIO_NONE && scenario <= SCENARIO_CUSTOM;
    }
}

// This test and the two below serve both directions: ReadPort refuses a section where they say no,
// and ToJson leaves it out there. A scenario sorted differently in one place would make written
// files unreadable.
bool UsesSerial(int scenario) {
    return scenario != SCENARIO_NONE;
}
bool UsesTcp(int scenario) {
    return scenario == SCENARIO_TCP_CLIENT || scenario == SCENARIO_SERIAL_BRIDGE;
}
bool UsesUdp(int scenario) {
    return scenario == SCENARIO_UDP_CLIENT;
}

// Paths grow from the root, whose path is empty: "ports" first, then "ports[1]" through Item, then
// "ports[1].serial". The empty case keeps a leading dot away from top-level fields.
std::string Sub(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
// The index counts from 0 as in the JSON list, not from 1 like the port numbers.
std::string Item(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Dotted text exactly as CIpAddress writes it: no blanks, signs or
// leading zeros that another reader could take differently.
bool ParseIp(const std::string& text, CIpAddress& out) {
    CIpAddress value;
    if (text.find_first_not_of("0123456789.") != std::string::npos || !value.SetFromText(text) ||
        value.ToString() != text) {
        return false;
    }
    out = value;
    return true;
}

std::string Quoted(std::span<const SChoice> choices) {
    std::string text;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) {
            // The last name is joined with "or", the ones before it with a comma: three choices
            // read "none", "hardware" or "software", and two read "dhcp" or "static".
            text += i + 1 == choices.size() ? " or " : ", ";
        }
        text += "\"" + std::string(choices[i].name) + "\"";
    }
    return text;
}

// Whether the network settings page lets the user enter the DNS server,
// host name and domain for the device.
bool TakesNames(const CDiscoveredDevice& record) {
    // FromDevice and Apply both ask this, so names that a device does not take are neither
    // exported from it nor sent to it from a profile.
    return record.IsKnownModel() && record.IsFirmwareSupported() && record.m_dnsReported;
}

// A device without a product name is called by its MAC address alone, so a message still tells
// which device it means.
std::string DeviceName(const CDiscoveredDevice& device) {
    return device.m_productName.empty() ? device.m_mac.ToString()
                                        : device.m_productName + " " + device.m_mac.ToString();
}

// One rule for both sources of a password: ReadAccountLogin calls it for a value in the file, and
// the account's slot in Secrets carries it for a value from the plan. An empty result means no
// problem. The limit of 16 counts bytes, so a character outside ASCII takes more than one.
std::string PasswordProblem(const std::string& password) {
    if (password.empty()) {
        return PageMessage(MSG_ENTER_PASSWORD);
    }
    if (static_cast<int>(password.size()) > PPP_TEXT_LIMIT) {
        return FormatString(TEXT_TOO_LONG, PPP_TEXT_LIMIT);
    }
    return ScriptTextProblem(password, ScriptTextKind::Quoted);
}

std::string PortDescriptionProblem(const std::string& description) {
    // The port selection page trims what is typed; the text goes into a
    // quoted value of the device's port command.
    if (static_cast<int>(description.size()) > PORT_DESCRIPTION_LIMIT) {
        return FormatString(TEXT_TOO_LONG, PORT_DESCRIPTION_LIMIT);
    }
    // front() and back() need a non-empty text, hence the first condition. Blanks at the ends are
    // reported rather than cut off, because the page would have trimmed them and the text would
    // silently differ from the file. Inner blanks pass this test.
    if (!description.empty() && (description.front() == ' ' || description.back() == ' ')) {
        return LoadString(TEXT_BLANK_ENDS);
    }
    return ScriptTextProblem(description, ScriptTextKind::Quoted);
}

}  // namespace

// Joins the parts that are not empty with ": ", for example "lab.json: ports[0].port: ..." for a
// problem of a file, or just "ip: ..." for one of the plan's values, which has no file.
std::string CProfileProblem::Text() const {
    std::string text;
    for (const std::string* part : {&file, &field, &message}) {
        if (part->empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ": ";
        }
        text += *part;
    }
    return text;
}

// Reads typed fields of a parsed profile, noting every problem with its path.
class CProfile::CReader {
public:
    // The caller's list is kept by reference and may already hold problems of other files, so
    // success is judged by Count and not by the size of the list.
    CReader(const std::string& file, std::vector<CProfileProblem>& problems)
        : m_file(file), m_problems(problems) {}

    // Noting a problem does not end the reading. The methods go on with their defaults so that one
    // pass shows as many problems as possible, and Parse rejects the profile at the end because
    // the count is no longer 0.
    void Fail(const std::string& path, const std::string& message) {
        m_problems.push_back({m_file, path, message});
        ++m_count;
    }
    int Count() const { return m_count; }
    // A problem when there is one.
    void Check(const std::string& path, const std::string& problem) {
        // Takes the result of the functions that return an empty text for a valid value, such as
        // PasswordProblem and RciTextProblem.
        if (!problem.empty()) {
            Fail(path, problem);
        }
    }

    // node is an object, and every key of it is one of allowed.
    bool Object(const Json& node, const std::string& path,
                std::initializer_list<std::string_view> allowed) {
        if (!node.is_object()) {
            Fail(path, LoadString(TEXT_NOT_OBJECT));
            return false;
        }
        // An unknown key is reported, but the object still counts as readable and true is
        // returned, so its known fields are checked in the same pass. False means that the node is
        // no object and nothing in it may be looked up.
        for (const auto& [key, value] : node.items()) {
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
                Fail(Sub(path, key), LoadString(TEXT_UNKNOWN_FIELD));
            }
        }
        return true;
    }

    // Null for a key that is not there. The pointer leads into the parsed document and is valid
    // while that document lives unchanged. object must be a JSON object, which callers establish
    // with Object first.
    static const Json* Find(const Json& object, const char* key) {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    static bool Has(const Json& object, const char* key) { return Find(object, key) != nullptr; }

    // Each returns true when the field is there and valid; a missing field
    // is a problem only when required.
    const Json* Field(const Json& object, const std::string& path, const char* key, bool required) {
        // A key holding JSON null counts as present here; the typed readers then refuse it as the
        // wrong type. Null is returned for a missing field whether or not it was required, so
        // callers need a single test.
        const Json* value = Find(object, key);
        if (!value && required) {
            Fail(Sub(path, key), LoadString(TEXT_MISSING));
        }
        return value;
    }

    bool Bool(const Json& object, const std::string& path, const char* key, bool& out,
              bool required = false) {
        const Json* value = Field(object, path, key, required);
        if (!value) {
            return false;
        }
        if (!value->is_boolean()) {
            Fail(Sub(path, key), LoadString(TEXT_NOT_BOOL));
            return false;
        }
        // Written only for a true JSON boolean: 1 or "true" is a problem, and out then keeps the
        // default it came with.
        out = value->get<bool>();
        return true;
    }

    bool Int(const Json& object, const std::string& path, const char* key, long long low,
             long long high, int& out, bool required = false) {
        long long number = 0;
        if (!Number(object, path, key, number, required)) {
            return false;
        }
        // Compared as a long long and narrowed afterwards. With a range of 1 to 4, 4294967297
        // arrives from Number as INT64_MAX and fails, while a cast to int made first would turn it
        // into 1 and pass.
        if (number < low || number > high) {
            Fail(Sub(path, key),
                 FormatString(TEXT_RANGE, static_cast<int>(low), static_cast<int>(high)));
            return false;
        }
        out = static_cast<int>(number);
        return true;
    }

    // Reads a whole number without checking a range; callers with rules of their own, such as
    // ports, baud rates and scenarios, test the result before narrowing it. A value written with a
    // fraction, even 8.0, is a floating-point number to the parser and is refused.
    bool Number(const Json& object, const std::string& path, const char* key, long long& out,
                bool required = false) {
        const Json* value = Field(object, path, key, required);
        if (!value) {
            return false;
        }
        if (value->is_number_unsigned()) {
            const uint64_t number = value->get<uint64_t>();
            // The parser stores non-negative integers as unsigned. One above INT32_MAX is raised
            // to INT64_MAX, so it stays larger than any limit tested later and cannot turn
            // negative on its way to a signed type.
            out = number > INT32_MAX ? INT64_MAX : static_cast<long long>(number);
            return true;
        }
        // Negative numbers come this way, as the unsigned ones have returned above. They are
        // passed on unchanged for the caller's range check to refuse.
        if (value->is_number_integer()) {
            out = value->get<int64_t>();
            return true;
        }
        Fail(Sub(path, key), LoadString(TEXT_NOT_WHOLE_NUMBER));
        return false;
    }

    bool Text(const Json& object, const std::string& path, const char* key, std::string& out,
              bool required = false, int limit = 0) {
        const Json* value = Field(object, path, key, required);
        if (!value) {
            return false;
        }
        if (!value->is_string()) {
            Fail(Sub(path, key), LoadString(TEXT_NOT_TEXT));
            return false;
        }
        const std::string text = value->get<std::string>();
        // A limit of 0 means none. The size is in bytes of UTF-8, so 32 letters outside ASCII are
        // too long for a limit of 32. Text over the limit is refused, never cut, and out stays as
        // it was.
        if (limit > 0 && static_cast<int>(text.size()) > limit) {
            Fail(Sub(path, key), FormatString(TEXT_TOO_LONG, limit));
            return false;
        }
        out = text;
        return true;
    }

    bool Ip(const Json& object, const std::string& path, const char* key, CIpAddress& out,
            bool required = false) {
        const Json* value = Field(object, path, key, required);
        if (!value) {
            return false;
        }
        // ParseIp writes out on success alone, so a refused address leaves the caller's value in
        // place.
        if (!value->is_string() || !ParseIp(value->get<std::string>(), out)) {
            Fail(Sub(path, key), LoadString(TEXT_NOT_IP));
            return false;
        }
        return true;
    }

    bool Choice(const Json& object, const std::string& path, const char* key,
                std::span<const SChoice> choices, int& out, bool required = false) {
        const Json* value = Field(object, path, key, required);
        if (!value) {
            return false;
        }
        // A value that is no string and a string that is not in the table fall through to the same
        // message, which lists the words allowed. The comparison is exact: "DHCP" does not match
        // "dhcp".
        if (value->is_string()) {
            const std::string name = value->get<std::string>();
            for (const SChoice& choice : choices) {
                if (name == choice.name) {
                    out = choice.value;
                    return true;
                }
            }
        }
        Fail(Sub(path, key), FormatString(TEXT_ONE_OF, Quoted(choices).c_str()));
        return false;
    }

    // A secret: its value, or {"secret": "required"} for one that must come
    // from the plan.
    bool Secret(const Json& object, const std::string& path, const char* key, CSecret& out,
                bool required = false) {
        const Json* value = Field(object, path, key, required);
        if (!value) {
            return false;
        }
        // The second member says whether a value is present. An empty string counts as present,
        // which differs from the marker below: it states that the secret is empty, and nobody is
        // asked for it.
        if (value->is_string()) {
            out = {value->get<std::string>(), true};
            return true;
        }
        // The object must hold this one pair and nothing else. contains() goes before the look-up
        // because operator[] on a const object needs the key to exist. The result is true with
        // present false, so callers whose rule refuses an empty text must look at present before
        // checking the value.
        if (value->is_object() && value->size() == 1 && value->contains("secret") &&
            (*value)["secret"] == SECRET_REQUIRED) {
            out = {std::string(), false};
            return true;
        }
        Fail(Sub(path, key), LoadString(TEXT_SECRET_FORM));
        return false;
    }

    // A field that the rest of the object makes meaningless.
    void NotUsed(const Json& object, const std::string& path, const char* key,
                 const std::string& message) {
        // The mere presence of the key is the problem, whatever its value. A setting that would
        // have no effect is thus reported instead of being ignored.
        if (Has(object, key)) {
            Fail(Sub(path, key), message);
        }
    }

    // The parts of a profile, into p.
    void ReadNetwork(CProfile& p, const Json& root);
    void ReadWireless(CProfile& p, const Json& root);
    void ReadMobile(CProfile& p, const Json& root);
    void ReadManagement(CProfile& p, const Json& root);
    void ReadPpp(CProfile& p, const Json& root);
    void ReadPorts(CProfile& p, const Json& root);
    void ReadAccountLogin(const Json& entry, const std::string& at, CAccount& account);
    void ReadPort(const Json& entry, const std::string& at, CPortData& port);
    void ReadTcp(const Json& tcp, const std::string& path, CPortData& port);
    void ReadUdp(const Json& udp, const std::string& path, CPortData& port);
    void ReadSocketPort(const Json& object, const std::string& path, const char* protocol,
                        uint32_t& out);

private:
    std::string m_file;
    std::vector<CProfileProblem>& m_problems;
    // Problems noted by this reader, as opposed to those the shared list held before.
    int m_count = 0;
};

namespace {

// Parses JSON text, reporting keys that appear twice in one object (the
// parser would keep the last silently) with their paths.
class CDuplicateWatch {
public:
    // The JSON library takes its callback by value and may copy it, so the findings go into a
    // vector owned by the caller and referred to here; a member vector would stay behind in a
    // copy.
    explicit CDuplicateWatch(std::vector<std::string>& duplicates) : m_duplicates(duplicates) {}

    // Mirrors the nesting of the document in m_frames while the parser runs. In
    // {"ports":[{"port":1},{"port":2,"port":3}]} the end of the first element moves the array's
    // index to 1, and the second "port" there is reported as "ports[1].port".
    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        using Event = Json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                m_frames.push_back({event == Event::array_start, 0, {}, {}});
                break;
            case Event::key: {
                Frame& top = m_frames.back();
                top.key = parsed.get<std::string>();
                // insert() tells in its second member whether the key was new to this object. The
                // same key in another object has its own set and does not count.
                if (!top.keys.insert(top.key).second) {
                    m_duplicates.push_back(Path());
                }
                break;
            }
            case Event::object_end:
            case Event::array_end:
                // The frame of the finished container goes first, so that Advance moves on the
                // container around it. In the other order a closing array would count itself.
                m_frames.pop_back();
                Advance();
                break;
            case Event::value:
                Advance();
                break;
        }
        // True keeps the value in the result; false would make the parser drop it. This callback
        // observes and filters nothing.
        return true;
    }

private:
    // One open container. An array uses index, the position of the element being read; an object
    // uses key, the last key met, and keys, the ones met so far.
    struct Frame {
        bool array;
        size_t index;
        std::string key;
        std::set<std::string> keys;
    };

    void Advance() {
        // The stack is empty after the root value has ended, and there is nothing to count then.
        // Objects need no step, as their next key event replaces the key.
        if (!m_frames.empty() && m_frames.back().array) {
            ++m_frames.back().index;
        }
    }

    std::string Path() const {
        std::string path;
        for (const Frame& frame : m_frames) {
            // Each open container adds its current position, from the root inwards, in the same
            // notation as the reader's own paths.
            path = frame.array ? Item(path, frame.index) : Sub(path, frame.key);
        }
        return path;
    }

    std::vector<std::string>& m_duplicates;
    std::vector<Frame> m_frames;
};

}  // namespace

bool CProfile::Parse(const std::string& text, const std::string& fileName, CProfile& out,
                     std::vector<CProfileProblem>& problems) {
    CReader reader(fileName, problems);
    std::vector<std::string> duplicates;
    Json root;
    try {
        // A duplicate key is no syntax error, so the parse goes on and the paths found are
        // reported after it. Malformed text ends Parse in the handler below with that one problem.
        root = Json::parse(text, CDuplicateWatch(duplicates));
    } catch (const Json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 1, ..." without its tag.
        std::string what = error.what();
        const size_t tag = what.find("] ");
        if (tag != std::string::npos) {
            what.erase(0, tag + 2);
        }
        reader.Fail("", FormatString(TEXT_NOT_JSON, what.c_str()));
        return false;
    }
    for (const std::string& path : duplicates) {
        // Reported through the reader so that they count: a file with a repeated key is refused
        // even when the rest of it is valid.
        reader.Fail(path, LoadString(TEXT_GIVEN_TWICE));
    }

    CProfile profile;
    profile.m_fileName = fileName;
    // Unknown top-level keys are noted but do not stop the reading. A root that is a list or a
    // plain value does.
    if (!reader.Object(root, "",
                       {"version", "model", "portCount", "network", "wireless", "mobile",
                        "management", "ppp", "ports"})) {
        return false;
    }
    // A newer file may mean something else by the same fields: read nothing.
    long long version = 0;
    if (!reader.Number(root, "", "version", version, true)) {
        return false;
    }
    if (version != VERSION) {
        reader.Fail("version", FormatString(TEXT_VERSION, static_cast<int>(version), VERSION));
        return false;
    }
    reader.Text(root, "", "model", profile.m_model);
    // Read before the sections because ReadPorts creates this many ports. A count out of range
    // leaves the default in place and makes Parse fail at the end.
    reader.Int(root, "", "portCount", 0, 32, profile.m_portCount, true);

    reader.ReadNetwork(profile, root);
    reader.ReadWireless(profile, root);
    reader.ReadMobile(profile, root);
    reader.ReadManagement(profile, root);
    // Has to run before ReadPorts, which looks in the accounts for one that fits each PPP scenario
    // in use.
    reader.ReadPpp(profile, root);
    reader.ReadPorts(profile, root);

    // The sections have filled profile as far as they could, refused values included. From here on
    // it is either dropped or moved out whole, so out never holds a partly read profile.
    if (reader.Count() > 0) {
        return false;
    }
    out = std::move(profile);
    return true;
}

void CProfile::CReader::ReadNetwork(CProfile& p, const Json& root) {
    CReader& reader = *this;
    const std::string path = "network";
    const Json* network = reader.Field(root, "", "network", true);
    if (!network ||
        !reader.Object(*network, path,
                       {"mode", "ip", "mask", "gateway", "dns", "hostName", "domain"})) {
        return;
    }
    int mode = 1;
    // Without a valid mode it is unknown whether the addresses belong here, so nothing more of the
    // section is checked.
    if (!reader.Choice(*network, path, "mode", MODES, mode, true)) {
        return;
    }
    p.m_dhcp = mode == 1;
    if (p.m_dhcp) {
        // The page stores no addresses or names for DHCP.
        for (const char* key : {"ip", "mask", "gateway", "dns", "hostName", "domain"}) {
            reader.NotUsed(*network, path, key, LoadString(TEXT_DHCP_ON));
        }
        return;
    }
    CIpAddress address;
    // The address is stored when it was read and stays unset otherwise. Unset is a meaning of its
    // own: Apply then takes the plan's address or the one the device has now.
    if (reader.Ip(*network, path, "ip", address)) {
        p.m_ip = address;
    }
    if (reader.Ip(*network, path, "mask", address)) {
        p.m_mask = address;
    }
    if (reader.Ip(*network, path, "gateway", address)) {
        p.m_gateway = address;
    }
    if (reader.Ip(*network, path, "dns", address)) {
        p.m_dns = address;
    }
    // The addresses the profile gives are checked together as far as it
    // gives them; the plan's are checked when the profile is applied.
    if (p.m_ip && p.m_mask) {
        EIpSettingsField field = EIpSettingsField::ADDRESS;
        const int message =
            CheckIpSettings(*p.m_ip, *p.m_mask, p.m_gateway.value_or(CIpAddress()), field);
        if (message != MSG_ENTRY_OK) {
            const char* key = field == EIpSettingsField::MASK      ? "mask"
                              : field == EIpSettingsField::GATEWAY ? "gateway"
                                                                   : "ip";
            reader.Fail(Sub(path, key), PageMessage(message));
        }
    }
    std::string text;
    // text keeps its earlier content when the field is missing or too long, so it is used inside
    // the branches alone. An empty name that is given is stored as such and differs from a name
    // left out.
    if (reader.Text(*network, path, "hostName", text, false, HOST_NAME_LIMIT)) {
        if (!IsNameText(text)) {
            reader.Fail(Sub(path, "hostName"), PageMessage(MSG_INVALID_HOST_NAME));
        }
        p.m_hostName = text;
    }
    if (reader.Text(*network, path, "domain", text, false, DOMAIN_LIMIT)) {
        if (!IsNameText(text)) {
            reader.Fail(Sub(path, "domain"), PageMessage(MSG_INVALID_DOMAIN));
        }
        p.m_domain = text;
    }
}

void CProfile::CReader::ReadWireless(CProfile& p, const Json& root) {
    CReader& reader = *this;
    const std::string path = "wireless";
    const Json* wireless = reader.Field(root, "", "wireless", false);
    if (!wireless || !reader.Object(*wireless, path,
                                    {"anyNetwork", "ssid", "authentication", "encryption",
                                     "networkKey", "country"})) {
        return;
    }
    p.m_hasWireless = true;
    reader.Bool(*wireless, path, "anyNetwork", p.m_anyNetwork, true);
    // An "ssid" is tolerated here when it is an empty string; a real name contradicts the mode and
    // is a problem.
    if (p.m_anyNetwork) {
        // The page empties the name in any-network mode.
        std::string ssid;
        if (reader.Text(*wireless, path, "ssid", ssid) && !ssid.empty()) {
            reader.Fail(Sub(path, "ssid"), LoadString(TEXT_ANY_NETWORK));
        }
    } else if (reader.Text(*wireless, path, "ssid", p.m_ssid, true, SSID_LIMIT)) {
        const int message = CheckSsid(p.m_ssid);
        if (message != MSG_ENTRY_OK) {
            reader.Fail(Sub(path, "ssid"), PageMessage(message));
        }
    }
    reader.Choice(*wireless, path, "authentication", AUTHENTICATIONS, p.m_authentication);
    reader.Choice(*wireless, path, "encryption", ENCRYPTIONS, p.m_encryption);
    // Both choices have to be read before this, with the profile's defaults standing in for fields
    // left out. Open authentication with encryption disabled needs no key; other combinations make
    // the field required.
    const bool needsKey = NeedsNetworkKey(p.m_authentication, p.m_encryption);
    if (reader.Secret(*wireless, path, "networkKey", p.m_networkKey, needsKey)) {
        // Without need for a key just an empty string passes, and it then skips the check of its
        // form. A key of digits is refused here, and so is the "required" marker, which would ask
        // the plan for something unused.
        if (!needsKey && !(p.m_networkKey.present && p.m_networkKey.value.empty())) {
            reader.Fail(Sub(path, "networkKey"), LoadString(TEXT_KEY_NOT_USED));
        } else if (p.m_networkKey.present) {
            const int message = CheckNetworkKey(p.m_networkKey.value);
            if (message != MSG_ENTRY_OK) {
                reader.Fail(Sub(path, "networkKey"), PageMessage(message));
            }
        }
    }
    std::string country;
    if (reader.Text(*wireless, path, "country", country)) {
        const auto names = CountryNames();
        const auto it = std::find(names.begin(), names.end(), country);
        if (it == names.end()) {
            reader.Fail(Sub(path, "country"), LoadString(TEXT_NOT_COUNTRY));
        } else {
            // The file holds the name and the profile its position, counted from 0: the first name
            // of the list gives 0. ToJson turns it back with CountryName.
            p.m_country = static_cast<int>(it - names.begin());
        }
    }
}

void CProfile::CReader::ReadMobile(CProfile& p, const Json& root) {
    CReader& reader = *this;
    const std::string path = "mobile";
    const Json* mobile = reader.Field(root, "", "mobile", false);
    if (!mobile || !reader.Object(*mobile, path,
                                  {"provider", "apn", "customApn", "userName", "password",
                                   "initString", "dialString"})) {
        return;
    }
    p.m_hasMobile = true;
    // The accepted words are the provider table's keywords plus "none", so a new provider in the
    // table is readable without a change here.
    std::vector<SChoice> providers;
    for (const CMobileProvider& provider : MobileProviders()) {
        providers.push_back({provider.keyword, provider.id});
    }
    providers.push_back({"none", MOBILE_PROVIDER_NONE});
    // The provider decides which of the other fields apply, so the section is left when it is
    // missing or unknown.
    if (!reader.Choice(*mobile, path, "provider", providers, p.m_mobileProviderId, true)) {
        return;
    }
    const std::span<const CMobilePlan> plans = MobilePlans(p.m_mobileProviderId);
    std::string apn;
    if (plans.empty()) {
        reader.NotUsed(*mobile, path, "apn", LoadString(TEXT_NOT_FOR_PROVIDER));
    } else if (reader.Text(*mobile, path, "apn", apn, plans.size() > 1)) {
        const auto it = std::find_if(plans.begin(), plans.end(),
                                     [&apn](const CMobilePlan& plan) { return apn == plan.name; });
        if (it == plans.end()) {
            reader.Fail(Sub(path, "apn"), LoadString(TEXT_NOT_A_PLAN));
        } else {
            // Kept as the position in the provider's list, which is how NeedsCustomApn and
            // StoreMobileChoice take it.
            p.m_mobilePlan = static_cast<int>(it - plans.begin());
        }
    }
    // Asks with the plan found above, so it must come after it.
    if (NeedsCustomApn(p.m_mobileProviderId, p.m_mobilePlan)) {
        if (reader.Text(*mobile, path, "customApn", p.m_mobileCustomApn, true)) {
            // The name stands bare inside the modem's chat script.
            if (p.m_mobileCustomApn.empty()) {
                reader.Fail(Sub(path, "customApn"), PageMessage(MSG_ENTER_CUSTOM_VALUE));
            } else if (!IsValidScriptText(p.m_mobileCustomApn, ScriptTextKind::Token)) {
                reader.Fail(Sub(path, "customApn"),
                            ScriptTextProblem(p.m_mobileCustomApn, ScriptTextKind::Token));
            }
        }
    } else {
        reader.NotUsed(*mobile, path, "customApn", LoadString(TEXT_NO_CUSTOM_APN));
    }
    if (p.m_mobileProviderId == MOBILE_PROVIDER_CINGULAR_ORANGE) {
        // The login reaches the device as RCI element text only.
        if (reader.Text(*mobile, path, "userName", p.m_mobileUserName)) {
            reader.Check(Sub(path, "userName"), RciTextProblem(p.m_mobileUserName));
        }
        if (reader.Secret(*mobile, path, "password", p.m_mobilePassword)) {
            // For a marker the value is still empty and holds no control character, so this needs
            // no test of present.
            reader.Check(Sub(path, "password"), RciTextProblem(p.m_mobilePassword.value));
        }
    } else {
        reader.NotUsed(*mobile, path, "userName", LoadString(TEXT_ORANGE_ONLY));
        reader.NotUsed(*mobile, path, "password", LoadString(TEXT_ORANGE_ONLY));
    }
    // The modem strings follow from the choice; written for the reader's
    // sake, they must say what the choice gives.
    CDiscoveredDevice derived;
    StoreMobileChoice(derived, p.m_mobileProviderId, p.m_mobilePlan, p.m_mobileCustomApn,
                      p.m_mobileUserName, p.m_mobilePassword.value);
    for (auto [key, value] : {std::pair{"initString", &derived.m_mobileInitString},
                              std::pair{"dialString", &derived.m_mobileDialString}}) {
        std::string text;
        // A file without these strings is complete. One that was edited by hand must match
        // exactly; the message shows the text that the choice gives, and the derived string is
        // used in the end either way.
        if (reader.Text(*mobile, path, key, text) && text != *value) {
            reader.Fail(Sub(path, key), FormatString(TEXT_NOT_DERIVED, value->c_str()));
        }
    }
}

void CProfile::CReader::ReadManagement(CProfile& p, const Json& root) {
    CReader& reader = *this;
    const std::string path = "management";
    const Json* management = reader.Field(root, "", "management", false);
    if (!management ||
        !reader.Object(*management, path,
                       {"useServer", "server", "customDeviceId", "finishWithServer", "proxy"})) {
        return;
    }
    p.m_hasManagement = true;
    reader.Bool(*management, path, "useServer", p.m_useServer, true);
    // The options are refused rather than ignored, so a file cannot name a server that would never
    // be used.
    if (!p.m_useServer) {
        // The page clears its options when the server is not used.
        for (const char* key : {"server", "customDeviceId", "finishWithServer", "proxy"}) {
            reader.NotUsed(*management, path, key, LoadString(TEXT_NO_SERVER));
        }
        return;
    }
    if (reader.Ip(*management, path, "server", p.m_server, true)) {
        const int message = CheckServerAddress(p.m_server);
        if (message != MSG_ENTRY_OK) {
            reader.Fail(Sub(path, "server"), PageMessage(message));
        }
    }
    if (reader.Text(*management, path, "customDeviceId", p.m_customDeviceId)) {
        // The presence of the field switches the custom ID on; there is no separate flag in the
        // file. An ID that is given but empty is checked too and fails, as it does not have 32
        // digits.
        p.m_useCustomDeviceId = true;
        const int message = CheckCustomDeviceId(p.m_customDeviceId);
        if (message != MSG_ENTRY_OK) {
            reader.Fail(Sub(path, "customDeviceId"), PageMessage(message));
        }
    }
    reader.Bool(*management, path, "finishWithServer", p.m_finishWithServer);

    const std::string proxyPath = Sub(path, "proxy");
    const Json* proxy = reader.Field(*management, path, "proxy", false);
    if (!proxy ||
        !reader.Object(*proxy, proxyPath,
                       {"use", "address", "port", "userName", "password", "persistent"})) {
        return;
    }
    // Read first because it decides below whether the address and the port are required.
    reader.Bool(*proxy, proxyPath, "use", p.m_useProxy, true);
    // The device is sent the proxy's settings even while it is not used,
    // so they are checked alike; the page requires them when it is.
    if (reader.Ip(*proxy, proxyPath, "address", p.m_proxyAddress, p.m_useProxy)) {
        const int message = CheckServerAddress(p.m_proxyAddress);
        if (message != MSG_ENTRY_OK) {
            reader.Fail(Sub(proxyPath, "address"), PageMessage(message));
        }
    }
    long long port = 0;
    if (reader.Number(*proxy, proxyPath, "port", port, p.m_useProxy)) {
        if (!IsSocketPort(port)) {
            reader.Fail(Sub(proxyPath, "port"), PageMessage(MSG_INVALID_PROXY_PORT));
        } else {
            // Narrowed after the port check, so a negative or oversized number never reaches the
            // profile.
            p.m_proxyPort = static_cast<int>(port);
        }
    }
    if (reader.Text(*proxy, proxyPath, "userName", p.m_proxyUserName)) {
        reader.Check(Sub(proxyPath, "userName"), RciTextProblem(p.m_proxyUserName));
    }
    if (reader.Secret(*proxy, proxyPath, "password", p.m_proxyPassword)) {
        reader.Check(Sub(proxyPath, "password"), RciTextProblem(p.m_proxyPassword.value));
    }
    reader.Bool(*proxy, proxyPath, "persistent", p.m_persistent);
}

void CProfile::CReader::ReadPpp(CProfile& p, const Json& root) {
    CReader& reader = *this;
    const std::string path = "ppp";
    const Json* ppp = reader.Field(root, "", "ppp", false);
    if (!ppp || !reader.Object(*ppp, path, {"pool", "accounts"})) {
        return;
    }
    const std::string poolPath = Sub(path, "pool");
    // The declaration in the condition limits pool to this statement and its else branch; a
    // missing pool is no problem and leaves it off.
    if (const Json* pool = reader.Field(*ppp, path, "pool", false);
        pool && reader.Object(*pool, poolPath, {"enabled", "firstAddress", "size"})) {
        reader.Bool(*pool, poolPath, "enabled", p.m_poolEnabled, true);
        if (p.m_poolEnabled) {
            reader.Ip(*pool, poolPath, "firstAddress", p.m_poolStart, true);
            // The size is 1 to 4 addresses, counted from firstAddress.
            reader.Int(*pool, poolPath, "size", 1, MAX_POOL_SIZE, p.m_poolSize, true);
        } else {
            reader.NotUsed(*pool, poolPath, "firstAddress", LoadString(TEXT_NO_POOL));
            reader.NotUsed(*pool, poolPath, "size", LoadString(TEXT_NO_POOL));
        }
    }

    const std::string listPath = Sub(path, "accounts");
    const Json* accounts = reader.Field(*ppp, path, "accounts", false);
    if (!accounts) {
        return;
    }
    if (!accounts->is_array()) {
        reader.Fail(listPath, LoadString(TEXT_NOT_LIST));
        return;
    }
    // Too many accounts are one problem of the list. The entries are still read, so problems
    // inside them are shown as well.
    if (accounts->size() > static_cast<size_t>(MAX_PPP_ACCOUNTS)) {
        reader.Fail(listPath, FormatString(TEXT_ACCOUNT_COUNT, MAX_PPP_ACCOUNTS));
    }
    for (size_t i = 0; i < accounts->size(); ++i) {
        const std::string at = Item(listPath, i);
        const Json& entry = (*accounts)[i];
        if (!reader.Object(
                entry, at,
                {"direction", "userName", "password", "authentication", "phoneNumber", "address",
                 "remoteAddress", "localAddress", "idleTimeout", "sessionTimeout"})) {
            continue;
        }
        CAccount account;
        CPPPConnectionData& data = account.data;
        // The direction is read first because the keys allowed below depend on it. When it is
        // missing or wrong, the record's default direction is used for the remaining checks.
        reader.Choice(entry, at, "direction", DIRECTIONS, data.m_bOutgoing, true);
        const bool outgoing = data.m_bOutgoing == 1;
        ReadAccountLogin(entry, at, account);
        reader.Choice(entry, at, "authentication", PPP_AUTHENTICATIONS, data.m_nAuthentication);

        // The address is a mode and a value: the pool (incoming) or the peer
        // (outgoing), or an address typed by the user.
        const char* addressKey = outgoing ? "address" : "remoteAddress";
        const char* automatic = outgoing ? "peer" : "pool";
        if (const Json* address = reader.Field(entry, at, addressKey, false)) {
            if (address->is_string() && address->get<std::string>() == automatic) {
                data.m_nRemoteAddressMode = 0;
            } else if (reader.Ip(entry, at, addressKey, data.m_ipRemote)) {
                data.m_nRemoteAddressMode = 1;
            }
        }
        const std::string direction = outgoing ? "outgoing" : "incoming";
        const std::string notUsed = FormatString(TEXT_NOT_USED_BY_DIRECTION, direction.c_str());
        if (outgoing) {
            for (const char* key :
                 {"remoteAddress", "localAddress", "idleTimeout", "sessionTimeout"}) {
                reader.NotUsed(entry, at, key, notUsed);
            }
            if (reader.Text(entry, at, "phoneNumber", data.m_strPhoneNumber, true,
                            PHONE_NUMBER_LIMIT)) {
                if (data.m_strPhoneNumber.empty()) {
                    reader.Fail(Sub(at, "phoneNumber"), PageMessage(MSG_ENTER_PHONE_NUMBER));
                } else if (!IsValidScriptText(data.m_strPhoneNumber, ScriptTextKind::Quoted)) {
                    reader.Fail(Sub(at, "phoneNumber"),
                                ScriptTextProblem(data.m_strPhoneNumber, ScriptTextKind::Quoted));
                }
            }
        } else {
            for (const char* key : {"address", "phoneNumber"}) {
                reader.NotUsed(entry, at, key, notUsed);
            }
            // The presence of the address turns local access on, and ToJson writes it back when
            // that flag is set.
            if (reader.Ip(entry, at, "localAddress", data.m_ipLocal)) {
                data.m_bLocalAccess = 1;
            }
            // Each row ties a key to its on/off flag and its seconds, both inside the account
            // being built. The field's presence is what sets the flag, so an account without the
            // key has no such timeout.
            for (auto [key, on, seconds] :
                 {std::tuple{"idleTimeout", &data.m_bIdleTimeout, &data.m_nIdleTimeout},
                  std::tuple{"sessionTimeout", &data.m_bSessionTimeout, &data.m_nSessionTimeout}}) {
                long long value = 0;
                if (reader.Number(entry, at, key, value)) {
                    if (!IsTimeoutSeconds(value)) {
                        reader.Fail(Sub(at, key), PageMessage(MSG_INVALID_TIMEOUT));
                    } else {
                        *on = 1;
                        *seconds = static_cast<int>(value);
                    }
                }
            }
        }
        p.m_accounts.push_back(std::move(account));
    }
    // User names are unique across both directions.
    for (size_t i = 0; i < p.m_accounts.size(); ++i) {
        // Comparing with earlier accounts alone reports a pair once, and the break keeps it to one
        // problem for a name used three times. Empty names were reported when read. The name also
        // forms the secret's name, "ppp.<name>.password", so two equal names could not be told
        // apart in a plan.
        for (size_t k = 0; k < i; ++k) {
            const std::string& name = p.m_accounts[i].data.m_strUsername;
            if (!name.empty() && name == p.m_accounts[k].data.m_strUsername) {
                reader.Fail(Sub(Item(listPath, i), "userName"), PageMessage(MSG_UNIQUE_USERNAME));
                break;
            }
        }
    }
}

void CProfile::CReader::ReadAccountLogin(const Json& entry, const std::string& at,
                                         CAccount& account) {
    CReader& reader = *this;
    // Both go into quoted values of the device's user commands.
    std::string& name = account.data.m_strUsername;
    if (reader.Text(entry, at, "userName", name, true, PPP_TEXT_LIMIT)) {
        if (name.empty()) {
            reader.Fail(Sub(at, "userName"), PageMessage(MSG_ENTER_USERNAME));
        } else if (!IsValidScriptText(name, ScriptTextKind::Quoted)) {
            reader.Fail(Sub(at, "userName"), ScriptTextProblem(name, ScriptTextKind::Quoted));
        }
    }
    // The password is kept in account.password and not in the connection data, so that present can
    // tell a secret still to come from one that is given. Apply puts the final value into the
    // connection.
    if (reader.Secret(entry, at, "password", account.password, true) && account.password.present) {
        reader.Check(Sub(at, "password"), PasswordProblem(account.password.value));
    }
}

void CProfile::CReader::ReadPorts(CProfile& p, const Json& root) {
    CReader& reader = *this;
    p.m_ports.clear();
    // Creates every port with its number before the list is read, so a port the file does not
    // mention exists with the defaults of CPortData. Port n stands at index n - 1.
    for (int n = 1; n <= p.m_portCount; ++n) {
        p.m_ports.emplace_back(n);
    }
    // For each port the index of its entry in the file's list, or -1 for a port without one.
    // CheckDevice uses it to name the right entry in its messages.
    p.m_portEntries.assign(p.m_ports.size(), -1);
    const std::string listPath = "ports";
    const Json* ports = reader.Field(root, "", "ports", false);
    if (!ports) {
        return;
    }
    if (!ports->is_array()) {
        reader.Fail(listPath, LoadString(TEXT_NOT_LIST));
        return;
    }
    std::set<int> seen;
    bool incomingPpp = false, outgoingPpp = false;
    size_t incomingAt = 0, outgoingAt = 0;
    for (size_t i = 0; i < ports->size(); ++i) {
        const std::string at = Item(listPath, i);
        const Json& entry = (*ports)[i];
        if (!reader.Object(entry, at,
                           {"port", "scenario", "description", "serial", "tcp", "udp",
                            "installComvia", "comPort", "terminalType"})) {
            continue;
        }
        int number = 0;
        if (!reader.Int(entry, at, "port", 1, std::max(p.m_portCount, 1), number, true)) {
            continue;
        }
        // The first entry of a port is kept. A second one is reported and skipped, so it cannot
        // mix its fields into the first.
        if (!seen.insert(number).second) {
            reader.Fail(Sub(at, "port"), FormatString(TEXT_PORT_TWICE, number));
            continue;
        }
        if (number > p.m_portCount) {
            continue;  // portCount was wrong itself
        }
        CPortData& port = p.m_ports[static_cast<size_t>(number - 1)];
        p.m_portEntries[static_cast<size_t>(number - 1)] = static_cast<int>(i);
        ReadPort(entry, at, port);
        // ReadPort leaves the scenario at its default when it could not be read, so a broken entry
        // raises no demand for an account. The position of the first port with the scenario is
        // remembered for the message.
        if (port.m_nScenario == SCENARIO_MODEM_IN_PPP && !incomingPpp) {
            incomingPpp = true;
            incomingAt = i;
        }
        if (port.m_nScenario == SCENARIO_MODEM_OUT_PPP && !outgoingPpp) {
            outgoingPpp = true;
            outgoingAt = i;
        }
    }
    // The PPP pages go on only with an account of their direction.
    for (auto [needed, outgoing, at] :
         {std::tuple{incomingPpp, 0, incomingAt}, std::tuple{outgoingPpp, 1, outgoingAt}}) {
        const int direction = outgoing;  // a lambda cannot capture a binding everywhere
        const bool found = std::any_of(
            p.m_accounts.begin(), p.m_accounts.end(),
            [direction](const CAccount& account) { return account.data.m_bOutgoing == direction; });
        if (needed && !found) {
            reader.Fail(Sub(Item(listPath, at), "scenario"),
                        FormatString(TEXT_NEEDS_ACCOUNT, outgoing ? "outgoing" : "incoming"));
        }
    }
}

void CProfile::CReader::ReadPort(const Json& entry, const std::string& at, CPortData& port) {
    CReader& reader = *this;
    long long scenario = 0;
    if (reader.Number(entry, at, "scenario", scenario, true)) {
        // Which fields an entry may have depends on the scenario, so without a valid one the rest
        // is not looked at; it would only give misleading follow-up messages.
        if (!IsPortScenario(scenario)) {
            reader.Fail(Sub(at, "scenario"), LoadString(TEXT_NOT_SCENARIO));
            return;
        }
        port.m_nScenario = static_cast<int>(scenario);
    } else {
        return;
    }
    const int s = port.m_nScenario;
    const std::string notUsed = FormatString(TEXT_NOT_USED_BY_SCENARIO, s);

    std::string description;
    if (reader.Text(entry, at, "description", description, false, PORT_DESCRIPTION_LIMIT)) {
        reader.Check(Sub(at, "description"), PortDescriptionProblem(description));
        port.m_strDescription = description;
    }

    const std::string serialPath = Sub(at, "serial");
    // A port without a scenario takes no line settings. For the others the section is optional,
    // and what it leaves out keeps the defaults of CPortData: 9600 baud, 8 data bits, no parity, 1
    // stop bit and software flow control.
    if (!UsesSerial(s)) {
        reader.NotUsed(entry, at, "serial", notUsed);
    } else if (const Json* serial = reader.Field(entry, at, "serial", false);
               serial && reader.Object(*serial, serialPath,
                                       {"baud", "dataBits", "parity", "stopBits", "flowControl"})) {
        long long baud = 0;
        if (reader.Number(*serial, serialPath, "baud", baud)) {
            if (!IsBaudRate(baud)) {
                reader.Fail(Sub(serialPath, "baud"), LoadString(TEXT_NOT_BAUD_RATE));
            } else {
                port.m_nBaudRate = static_cast<int>(baud);
            }
        }
        reader.Int(*serial, serialPath, "dataBits", 5, 8, port.m_nDataBits);
        reader.Choice(*serial, serialPath, "parity", PARITIES, port.m_nParity);
        reader.Int(*serial, serialPath, "stopBits", 1, 2, port.m_nStopBits);
        reader.Choice(*serial, serialPath, "flowControl", FLOW_CONTROLS, port.m_nFlowControl);
    }

    if (!UsesTcp(s)) {
        reader.NotUsed(entry, at, "tcp", notUsed);
    } else if (const Json* tcp = reader.Field(entry, at, "tcp", true)) {
        ReadTcp(*tcp, Sub(at, "tcp"), port);
    }

    const std::string udpPath = Sub(at, "udp");
    if (!UsesUdp(s)) {
        reader.NotUsed(entry, at, "udp", notUsed);
    } else if (const Json* udp = reader.Field(entry, at, "udp", true);
               udp && reader.Object(*udp, udpPath, {"destinations"})) {
        ReadUdp(*udp, udpPath, port);
    }

    if (s != SCENARIO_COMVIA) {
        reader.NotUsed(entry, at, "installComvia", notUsed);
        reader.NotUsed(entry, at, "comPort", notUsed);
    } else {
        bool install = false;
        reader.Bool(entry, at, "installComvia", install);
        port.m_bMapComPort = install ? 1 : 0;
        // The COM port name belongs to the installation and is required with it. Without the
        // installation it is refused, as it would have no effect.
        if (!install) {
            reader.NotUsed(entry, at, "comPort", LoadString(TEXT_NO_COMVIA));
        } else if (reader.Text(entry, at, "comPort", port.m_strComPort, true)) {
            const std::string& name = port.m_strComPort;
            // Accepts "COM" in capitals and one to three digits without a leading zero: "COM1" and
            // "COM256" pass, "com1", "COM01" and "COM1000" do not. The length is tested first, so
            // the fourth character exists when it is read.
            const bool digits = name.size() > 3 && name.size() <= 6 &&
                                name.compare(0, 3, "COM") == 0 && name[3] != '0' &&
                                name.find_first_not_of("0123456789", 3) == std::string::npos;
            // The order matters: stoi runs after the digits were confirmed, so it cannot throw,
            // and three digits cannot overflow an int.
            if (!digits || std::stoi(name.substr(3)) > MAX_COM_PORT) {
                reader.Fail(Sub(at, "comPort"), LoadString(TEXT_NOT_COM_PORT));
            }
        }
    }

    if (s != SCENARIO_TERMINAL) {
        reader.NotUsed(entry, at, "terminalType", notUsed);
    } else if (reader.Text(entry, at, "terminalType", port.m_strTerminalType)) {
        const std::string& type = port.m_strTerminalType;
        // Left out, the type stays "vt100". Given as an empty string it would erase that default,
        // so it is treated as missing.
        if (type.empty()) {
            reader.Fail(Sub(at, "terminalType"), LoadString(TEXT_MISSING));
        } else if (!IsValidScriptText(type, ScriptTextKind::Quoted)) {
            reader.Fail(Sub(at, "terminalType"), ScriptTextProblem(type, ScriptTextKind::Quoted));
        }
    }
}

void CProfile::CReader::ReadTcp(const Json& tcp, const std::string& path, CPortData& port) {
    CReader& reader = *this;
    if (!reader.Object(tcp, path, {"description", "address", "port", "service", "connect"})) {
        return;
    }
    CTcpClientData& client = port.m_tcpClient;
    // The bridge's connection is made by the wizard itself ("tunnel to ..."),
    // not typed, so the page's lengths do not hold for it.
    const bool bridge = port.m_nScenario == SCENARIO_SERIAL_BRIDGE;
    // The tunnel flag has no field in the file; it follows from the scenario.
    client.m_bTunnel = bridge ? 1 : 0;
    std::string& description = client.m_destination.m_strDescription;
    // For the bridge the limit is 0, meaning none, and the text has to fit a quoted command value.
    // For a typed connection it is 16 bytes and the narrower character set of the page.
    if (reader.Text(tcp, path, "description", description, false,
                    bridge ? 0 : CONNECTION_DESCRIPTION_LIMIT) &&
        !(bridge ? IsValidScriptText(description, ScriptTextKind::Quoted)
                 : IsConnectionDescriptionText(description))) {
        reader.Fail(Sub(path, "description"), PageMessage(MSG_INVALID_DESCRIPTION));
    }
    std::string& address = client.m_destination.m_strAddress;
    // The address limit of 32 holds for both kinds. The flag true allows the TCP form with "-", so
    // "my-host" passes here while ReadUdp refuses it.
    if (reader.Text(tcp, path, "address", address, true, DESTINATION_LIMIT) &&
        !IsDestinationText(address, true)) {
        reader.Fail(Sub(path, "address"), PageMessage(MSG_INVALID_DESTINATION));
    }
    ReadSocketPort(tcp, path, "TCP", client.m_destination.m_nPort);
    reader.Choice(tcp, path, "service", SERVICES, client.m_nService);
    reader.Choice(tcp, path, "connect", CONNECT_MODES, client.m_nConnectMode);
}

void CProfile::CReader::ReadUdp(const Json& udp, const std::string& path, CPortData& port) {
    CReader& reader = *this;
    const std::string listPath = Sub(path, "destinations");
    const Json* list = reader.Field(udp, path, "destinations", true);
    if (!list) {
        return;
    }
    // The page goes on only with a destination in the list.
    if (!list->is_array() || list->empty() ||
        list->size() > static_cast<size_t>(MAX_UDP_DESTINATIONS)) {
        // An empty list and one of more than 64 entries share a message that names the limit; a
        // value that is no list gets another. Nothing of the list is read in these cases.
        reader.Fail(listPath, list->is_array()
                                  ? FormatString(TEXT_DESTINATION_COUNT, MAX_UDP_DESTINATIONS)
                                  : LoadString(TEXT_NOT_LIST));
        return;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string at = Item(listPath, i);
        const Json& entry = (*list)[i];
        if (!reader.Object(entry, at, {"description", "address", "port"})) {
            continue;
        }
        CDestinationData destination;
        if (reader.Text(entry, at, "description", destination.m_strDescription, false,
                        CONNECTION_DESCRIPTION_LIMIT) &&
            !IsConnectionDescriptionText(destination.m_strDescription)) {
            reader.Fail(Sub(at, "description"), PageMessage(MSG_INVALID_DESCRIPTION));
        }
        if (reader.Text(entry, at, "address", destination.m_strAddress, true, DESTINATION_LIMIT) &&
            !IsDestinationText(destination.m_strAddress, false)) {
            reader.Fail(Sub(at, "address"), PageMessage(MSG_INVALID_DESTINATION));
        }
        ReadSocketPort(entry, at, "UDP", destination.m_nPort);
        // A destination with a problem is added too. That has no effect on a caller, because the
        // problem already counts and Parse will not hand the profile over.
        port.m_udpClient.AddDestination(destination);
    }
}

void CProfile::CReader::ReadSocketPort(const Json& object, const std::string& path,
                                       const char* protocol, uint32_t& out) {
    CReader& reader = *this;
    long long number = 0;
    if (reader.Number(object, path, "port", number, true)) {
        if (!IsSocketPort(number)) {
            // protocol fills the "%s" of the message, so the same check speaks of "TCP" or "UDP".
            reader.Fail(Sub(path, "port"), FormatString(MSG_INVALID_SOCKET_PORT, protocol));
        } else {
            // The check above comes before the cast: a negative number would otherwise become a
            // large unsigned one.
            out = static_cast<uint32_t>(number);
        }
    }
}

bool CProfile::Load(const std::string& path, CProfile& out,
                    std::vector<CProfileProblem>& problems) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) {
        // An empty file adds no characters, which marks the string stream as failed but not the
        // file. It therefore passes the test below and is reported by Parse as text that is not
        // JSON.
        text << file.rdbuf();
    }
    if (!file || file.bad()) {
        problems.push_back({path, "", FormatString(TEXT_CANNOT_READ, std::strerror(errno))});
        return false;
    }
    // The path also becomes the profile's file name, which later problems from CheckDevice and
    // Apply carry.
    return Parse(text.str(), path, out, problems);
}

// Building a profile from a device, and a device's configuration from a
// profile; nested so that it sees the profile's fields.
class CProfile::CBuilder {
public:
    struct CSlot {
        // The name a plan uses for the secret. It can differ from the path: the proxy's password
        // is "proxy.password" here and "management.proxy.password" in the file.
        std::string name;  // as CDeviceValues::secrets names it
        std::string path;  // the field in the file
        // Points into the profile given to Secrets, which must outlive the slot. Apply also
        // compares this address to find the slot of a field.
        const CSecret* secret;
        // The rule for a value from the plan, an empty text meaning valid. It is a plain function
        // pointer, so a lambda used here must not capture anything.
        std::string (*problem)(const std::string& value);
    };

    // Every secret the profile has a field for, in file order.
    static std::vector<CSlot> Secrets(const CProfile& p) {
        std::vector<CSlot> slots;
        // A key is listed when the settings need one, and the password of a provider without a
        // login is not listed at all. A name outside the list is an error in a plan, so these
        // conditions decide what a plan may contain.
        if (p.m_hasWireless && NeedsNetworkKey(p.m_authentication, p.m_encryption)) {
            slots.push_back({"wireless.networkKey", "wireless.networkKey", &p.m_networkKey,
                             [](const std::string& key) {
                                 const int message = CheckNetworkKey(key);
                                 return message == MSG_ENTRY_OK ? std::string()
                                                                : PageMessage(message);
                             }});
        }
        if (p.m_hasMobile && p.m_mobileProviderId == MOBILE_PROVIDER_CINGULAR_ORANGE) {
            slots.push_back(
                {"mobile.password", "mobile.password", &p.m_mobilePassword, RciProblem});
        }
        if (p.m_hasManagement && p.m_useServer) {
            slots.push_back(
                {"proxy.password", "management.proxy.password", &p.m_proxyPassword, RciProblem});
        }
        for (size_t i = 0; i < p.m_accounts.size(); ++i) {
            const CAccount& account = p.m_accounts[i];
            // The name goes by user and the path by position: the first account, of user "lab", is
            // "ppp.lab.password" and "ppp.accounts[0].password". Reordering the accounts thus does
            // not disturb a plan.
            slots.push_back({"ppp." + account.data.m_strUsername + ".password",
                             Sub(Item("ppp.accounts", i), "password"), &account.password,
                             PasswordProblem});
        }
        return slots;
    }

    // Gives RciTextProblem, which takes a string_view, the signature that the slot's function
    // pointer needs.
    static std::string RciProblem(const std::string& text) { return RciTextProblem(text); }
};

namespace {

Json SecretJson(const std::string& value, bool present, bool includeSecrets) {
    // An empty value hides nothing.
    if (present && (includeSecrets || value.empty())) {
        return value;
    }
    return Json{{"secret", SECRET_REQUIRED}};
}

}  // namespace

CProfile CProfile::FromDevice(const CDeviceData& device) {
    CProfile p;
    const CDiscoveredDevice& record = device.Discovered();
    const CNetworkData& network = device.m_network;
    p.m_model = device.m_strProductName.empty() ? record.m_productName : device.m_strProductName;
    p.m_portCount = device.GetPortCount();

    p.m_dhcp = network.m_bDhcp != 0;
    if (!p.m_dhcp) {
        if (!network.m_ipAddress.IsZero()) {
            p.m_ip = network.m_ipAddress;
        }
        if (!network.m_ipSubnetMask.IsZero()) {
            p.m_mask = network.m_ipSubnetMask;
        }
        if (!network.m_ipGateway.IsZero()) {
            p.m_gateway = network.m_ipGateway;
        }
        // What the user could not change stays the device's own.
        if (TakesNames(record)) {
            p.m_dns = network.m_ipDnsServer;
            p.m_hostName = network.m_strHostName;
            p.m_domain = network.m_strDomain;
        }
    }

    if (record.IsWirelessModel()) {
        p.m_hasWireless = true;
        p.m_anyNetwork = network.m_bAutoSsid == 1;
        // The name is dropped in any-network mode, where ReadWireless would refuse it.
        p.m_ssid = p.m_anyNetwork ? std::string() : network.m_strSsid;
        p.m_authentication = network.m_nAuthentication;
        p.m_encryption = network.m_nEncryption;
        p.m_networkKey = {network.m_strNetworkKey, true};
        p.m_country = network.m_nCountry;
    }

    if (record.IsMobileModel()) {
        p.m_hasMobile = true;
        // An id that the provider table lacks becomes "none", so the plans and the keyword looked
        // up from it below are those of a known choice.
        p.m_mobileProviderId = FindMobileProvider(record.m_mobileProviderId)
                                   ? record.m_mobileProviderId
                                   : MOBILE_PROVIDER_NONE;
        const std::span<const CMobilePlan> plans = MobilePlans(p.m_mobileProviderId);
        for (size_t i = 0; i < plans.size(); ++i) {
            // The record holds the plan's name and the profile its index. When no name matches,
            // the plan keeps its default.
            if (record.m_mobileApn == plans[i].name) {
                p.m_mobilePlan = static_cast<int>(i);
            }
        }
        p.m_mobileCustomApn = record.m_mobileCustomApn;
        p.m_mobileUserName = record.m_mobileUserName;
        p.m_mobilePassword = {record.m_mobilePassword, true};
    }

    if (record.IsManagedModel()) {
        p.m_hasManagement = true;
        p.m_useServer = record.m_useManagementServer;
        p.m_server = record.m_managementServer;
        // The flag without an ID counts as off, because ReadManagement accepts no empty custom ID.
        p.m_useCustomDeviceId = record.m_useCustomDeviceId && !record.m_customDeviceId.empty();
        p.m_customDeviceId = p.m_useCustomDeviceId ? record.m_customDeviceId : std::string();
        p.m_finishWithServer = record.m_finishWithServer;
        p.m_useProxy = record.m_useProxy;
        p.m_proxyAddress = record.m_proxyAddress;
        p.m_proxyPort = record.m_proxyPort;
        p.m_proxyUserName = record.m_proxyUserName;
        p.m_proxyPassword = {record.m_proxyPassword, true};
        p.m_persistent = record.m_persistentConnection;
    }

    for (const auto& connection : device.m_ppp.m_connections) {
        CAccount account;
        account.data = *connection;
        // The password moves out of the connection data into the secret, and the copy in the data
        // is cleared, so code handling account.data does not carry it along.
        account.password = {connection->m_strPassword, true};
        account.data.m_strPassword.clear();
        p.m_accounts.push_back(std::move(account));
    }
    p.m_poolEnabled = device.m_ppp.m_bPoolEnabled == 1;
    if (p.m_poolEnabled) {
        p.m_poolStart = device.m_ppp.m_ipPoolStart;
        p.m_poolSize = device.m_ppp.m_nPoolSize;
    }

    for (int i = 0; i < device.GetPortCount(); ++i) {
        CPortData port = device.GetPort(i);
        // The state belongs to a run of the wizard, not to a profile; Apply sets it again from the
        // scenario.
        port.m_nState = PORT_NOT_CONFIGURED;
        p.m_ports.push_back(std::move(port));
        // ToJson writes the ports in this order, so the entry of port i in the list has the index
        // i as well.
        p.m_portEntries.push_back(i);
    }
    return p;
}

std::string CProfile::ToJson(bool includeSecrets) const {
    // Binds the choice of showing secrets once, so that each secret below goes through SecretJson
    // and none is written directly.
    auto secret = [includeSecrets](const CSecret& value) {
        return SecretJson(value.value, value.present, includeSecrets);
    };
    Json root;
    root["version"] = VERSION;
    if (!m_model.empty()) {
        root["model"] = m_model;
    }
    root["portCount"] = m_portCount;

    Json network;
    network["mode"] = m_dhcp ? "dhcp" : "static";
    if (!m_dhcp) {
        for (auto [key, value] : {std::pair{"ip", &m_ip}, std::pair{"mask", &m_mask},
                                  std::pair{"gateway", &m_gateway}, std::pair{"dns", &m_dns}}) {
            if (*value) {
                network[key] = (*value)->ToString();
            }
        }
        if (m_hostName) {
            network["hostName"] = *m_hostName;
        }
        if (m_domain) {
            network["domain"] = *m_domain;
        }
    }
    root["network"] = network;

    if (m_hasWireless) {
        Json wireless;
        wireless["anyNetwork"] = m_anyNetwork;
        if (!m_anyNetwork) {
            wireless["ssid"] = m_ssid;
        }
        wireless["authentication"] = NameOf(AUTHENTICATIONS, m_authentication);
        wireless["encryption"] = NameOf(ENCRYPTIONS, m_encryption);
        // Written under the same condition as it is read: ReadWireless refuses a key that the
        // settings do not need.
        if (NeedsNetworkKey(m_authentication, m_encryption)) {
            wireless["networkKey"] = secret(m_networkKey);
        }
        wireless["country"] = CountryName(m_country);
        root["wireless"] = wireless;
    }

    if (m_hasMobile) {
        Json mobile;
        const CMobileProvider* provider = FindMobileProvider(m_mobileProviderId);
        mobile["provider"] = provider ? provider->keyword : "none";
        const std::span<const CMobilePlan> plans = MobilePlans(m_mobileProviderId);
        if (!plans.empty()) {
            mobile["apn"] = plans[static_cast<size_t>(m_mobilePlan)].name;
        }
        if (NeedsCustomApn(m_mobileProviderId, m_mobilePlan)) {
            mobile["customApn"] = m_mobileCustomApn;
        }
        if (m_mobileProviderId == MOBILE_PROVIDER_CINGULAR_ORANGE) {
            mobile["userName"] = m_mobileUserName;
            mobile["password"] = secret(m_mobilePassword);
        }
        // The strings come from the same function that ReadMobile compares them with. Writing them
        // from another source could make the file fail its own check. An empty string is left out.
        CDiscoveredDevice derived;
        StoreMobileChoice(derived, m_mobileProviderId, m_mobilePlan, m_mobileCustomApn,
                          m_mobileUserName, m_mobilePassword.value);
        if (!derived.m_mobileInitString.empty()) {
            mobile["initString"] = derived.m_mobileInitString;
        }
        if (!derived.m_mobileDialString.empty()) {
            mobile["dialString"] = derived.m_mobileDialString;
        }
        root["mobile"] = mobile;
    }

    if (m_hasManagement) {
        Json management;
        management["useServer"] = m_useServer;
        if (m_useServer) {
            management["server"] = m_server.ToString();
            if (m_useCustomDeviceId) {
                management["customDeviceId"] = m_customDeviceId;
            }
            management["finishWithServer"] = m_finishWithServer;
            Json proxy;
            proxy["use"] = m_useProxy;
            if (!m_proxyAddress.IsZero()) {
                proxy["address"] = m_proxyAddress.ToString();
            }
            if (m_proxyPort != 0) {
                proxy["port"] = m_proxyPort;
            }
            proxy["userName"] = m_proxyUserName;
            proxy["password"] = secret(m_proxyPassword);
            proxy["persistent"] = m_persistent;
            management["proxy"] = proxy;
        }
        root["management"] = management;
    }

    // The section appears when there are accounts or a pool to describe. Without it the reader
    // leaves the pool off and the accounts empty.
    if (!m_accounts.empty() || m_poolEnabled) {
        Json ppp;
        Json pool;
        pool["enabled"] = m_poolEnabled;
        // The two values are refused by the reader when the pool is off, so they are written with
        // an enabled pool only.
        if (m_poolEnabled) {
            pool["firstAddress"] = m_poolStart.ToString();
            pool["size"] = m_poolSize;
        }
        ppp["pool"] = pool;
        Json accounts = Json::array();
        for (const CAccount& account : m_accounts) {
            const CPPPConnectionData& data = account.data;
            const bool outgoing = data.m_bOutgoing == 1;
            Json entry;
            entry["direction"] = NameOf(DIRECTIONS, outgoing ? 1 : 0);
            entry["userName"] = data.m_strUsername;
            entry["password"] = secret(account.password);
            entry["authentication"] = NameOf(PPP_AUTHENTICATIONS, data.m_nAuthentication);
            const char* addressKey = outgoing ? "address" : "remoteAddress";
            // The counterpart of the mode and value in ReadPpp: mode 1 writes the address, another
            // mode the word for the direction.
            if (data.m_nRemoteAddressMode == 1) {
                entry[addressKey] = data.m_ipRemote.ToString();
            } else {
                entry[addressKey] = outgoing ? "peer" : "pool";
            }
            if (outgoing) {
                entry["phoneNumber"] = data.m_strPhoneNumber;
            } else {
                if (data.m_bLocalAccess) {
                    entry["localAddress"] = data.m_ipLocal.ToString();
                }
                // A timeout that is off is expressed by leaving its key out. Its seconds may still
                // hold an old value, which would switch it on when read.
                if (data.m_bIdleTimeout) {
                    entry["idleTimeout"] = data.m_nIdleTimeout;
                }
                if (data.m_bSessionTimeout) {
                    entry["sessionTimeout"] = data.m_nSessionTimeout;
                }
            }
            accounts.push_back(entry);
        }
        ppp["accounts"] = accounts;
        root["ppp"] = ppp;
    }

    // Created as an array because a default Json is null: a device without ports would otherwise
    // get "ports": null, which ReadPorts refuses as no list.
    Json ports = Json::array();
    for (const CPortData& port : m_ports) {
        const int s = port.m_nScenario;
        Json entry;
        entry["port"] = port.m_nPort;
        entry["scenario"] = s;
        if (!port.m_strDescription.empty()) {
            entry["description"] = port.m_strDescription;
        }
        // From here on the scenario decides which fields appear, by the same tests as in ReadPort.
        // Settings left over from another scenario stay out of the file.
        if (UsesSerial(s)) {
            entry["serial"] = Json{{"baud", port.m_nBaudRate},
                                   {"dataBits", port.m_nDataBits},
                                   {"parity", NameOf(PARITIES, port.m_nParity)},
                                   {"stopBits", port.m_nStopBits},
                                   {"flowControl", NameOf(FLOW_CONTROLS, port.m_nFlowControl)}};
        }
        if (UsesTcp(s)) {
            const CTcpClientData& tcp = port.m_tcpClient;
            entry["tcp"] = Json{{"description", tcp.m_destination.m_strDescription},
                                {"address", tcp.m_destination.m_strAddress},
                                {"port", tcp.m_destination.m_nPort},
                                {"service", NameOf(SERVICES, tcp.m_nService)},
                                {"connect", NameOf(CONNECT_MODES, tcp.m_nConnectMode)}};
        }
        if (UsesUdp(s)) {
            Json destinations = Json::array();
            for (const auto& destination : port.m_udpClient.m_destinations) {
                destinations.push_back(Json{{"description", destination->m_strDescription},
                                            {"address", destination->m_strAddress},
                                            {"port", destination->m_nPort}});
            }
            entry["udp"] = Json{{"destinations", destinations}};
        }
        if (s == SCENARIO_COMVIA) {
            entry["installComvia"] = port.m_bMapComPort == 1;
            if (port.m_bMapComPort == 1) {
                entry["comPort"] = port.m_strComPort;
            }
        }
        if (s == SCENARIO_TERMINAL) {
            entry["terminalType"] = port.m_strTerminalType;
        }
        ports.push_back(entry);
    }
    root["ports"] = ports;
    // Indented by two blanks, with the keys in the order they were added above, since ordered_json
    // keeps it. The same profile thus gives the same text, which suits comparing files.
    return root.dump(2) + "\n";
}

bool CProfile::Save(const std::string& path, bool includeSecrets, std::string* error) const {
    // includeSecrets goes to ToJson, where it chooses between values and markers, and to the file
    // writer as well, so both know whether the text may hold passwords.
    return WriteFileAtomically(path, ToJson(includeSecrets), includeSecrets, error);
}

std::vector<std::string> CProfile::SecretNames() const {
    std::vector<std::string> names;
    // The names a plan may give a value for, whether or not the profile has one itself. Apply
    // checks the plan against the same list.
    for (const CBuilder::CSlot& slot : CBuilder::Secrets(*this)) {
        names.push_back(slot.name);
    }
    return names;
}

std::vector<std::string> CProfile::RequiredSecrets() const {
    std::vector<std::string> names;
    for (const CBuilder::CSlot& slot : CBuilder::Secrets(*this)) {
        // The part of those names without a value in the profile; Apply fails for each of them
        // that the plan does not supply.
        if (!slot.secret->present) {
            names.push_back(slot.name);
        }
    }
    return names;
}

bool CProfile::CheckDevice(const CDiscoveredDevice& device,
                           std::vector<CProfileProblem>& problems) const {
    // The list may hold problems of other checks, so the result compares its size with this one
    // and covers this call alone.
    const size_t before = problems.size();
    auto fail = [&](const std::string& field, const std::string& message) {
        problems.push_back({m_fileName, field, message});
    };
    CDiscoveredDevice record(device);
    const std::string name = DeviceName(record);
    if (!record.IsKnownModel()) {
        fail("model", FormatString(TEXT_UNKNOWN_MODEL, record.m_productName.c_str()));
    } else if (!record.IsFirmwareSupported()) {
        // Saving would set its IP settings and stop there: the script and
        // the rest of the profile never reach it.
        fail("model", FormatString(TEXT_FIRMWARE_NOT_SUPPORTED, name.c_str()));
    }
    const int ports = record.GetPortCount();
    if (ports != m_portCount) {
        fail("portCount", FormatString(TEXT_PORT_COUNT, m_portCount, name.c_str(), ports));
    }
    if (m_hasWireless && !record.IsWirelessModel()) {
        fail("wireless", FormatString(TEXT_NO_WIRELESS, name.c_str()));
    }
    if (m_hasWireless && record.IsWirelessModel() && record.m_countryCount > 0) {
        // The page offers the countries the device reports; a device that
        // reported none was not asked, and its own list decides there.
        const auto codes =
            std::span(record.m_countryCodes)
                .first(std::min<size_t>(record.m_countryCount, record.m_countryCodes.size()));
        // m_country is compared with the codes directly. The view before it is cut to the smaller
        // of the reported count and the array's size, so a count that is too large cannot lead
        // past the end.
        if (std::find(codes.begin(), codes.end(), m_country) == codes.end()) {
            fail("wireless.country", FormatString(TEXT_COUNTRY_NOT_OFFERED, name.c_str()));
        }
    }
    if (m_hasMobile && !record.IsMobileModel()) {
        fail("mobile", FormatString(TEXT_NOT_CELLULAR, name.c_str()));
    } else if (!m_hasMobile && record.IsMobileModel()) {
        // The wizard always asks a cellular model for its provider.
        fail("mobile", FormatString(TEXT_NO_MOBILE_SETTINGS, name.c_str()));
    } else if (m_hasMobile && m_mobileProviderId != MOBILE_PROVIDER_NONE &&
               !IsMobileProviderOffered(record.GetCarrierKind(), m_mobileProviderId)) {
        fail("mobile.provider", LoadString(TEXT_PROVIDER_NOT_OFFERED));
    }
    if (m_useServer && !record.IsManagedModel()) {
        fail("management.useServer", FormatString(TEXT_NOT_MANAGED, name.c_str()));
    }

    // The ports as the scenario and connection pages would offer them.
    if (ports == m_portCount && record.IsKnownModel()) {
        CDeviceData probe(ports);
        probe.m_network.m_discovered = record;
        for (size_t i = 0; i < m_ports.size(); ++i) {
            const CPortData& port = m_ports[i];
            const int s = port.m_nScenario;
            if (s == SCENARIO_NONE) {
                continue;
            }
            // Names the entry as the file has it. When the first entry of the list describes port
            // 2, m_portEntries[1] is 0 and the path is "ports[0]", not "ports[1]".
            const std::string at = m_portEntries[i] >= 0
                                       ? Item("ports", static_cast<size_t>(m_portEntries[i]))
                                       : Item("ports", i);
            // Index 0 is port 1, which is the built-in modem line on the models that have one.
            const bool modemLine = probe.IsModemModel() && i == 0;
            // The custom scenario needs no offer. For the rest the page must offer scenarios at
            // all and this one among them; otherwise the port's connection is not examined
            // further.
            const bool offered = s == SCENARIO_CUSTOM ||
                                 (OffersScenarios(probe) && IsScenarioOffered(probe, s, modemLine));
            if (!offered) {
                fail(Sub(at, "scenario"), FormatString(TEXT_SCENARIO_NOT_OFFERED, name.c_str()));
                continue;
            }
            CIpAddress address;
            if (UsesTcp(s)) {
                const CTcpClientData& tcp = port.m_tcpClient;
                if (!IsTcpServiceOffered(record.m_productName, tcp.m_nService)) {
                    fail(Sub(at, "tcp.service"),
                         FormatString(TEXT_SERVICE_NOT_OFFERED, name.c_str(),
                                      NameOf(SERVICES, tcp.m_nService)));
                }
                // Without a DNS server the page takes an address only.
                if (!record.m_dnsReported && !ParseIp(tcp.m_destination.m_strAddress, address)) {
                    fail(Sub(at, "tcp.address"), FormatString(TEXT_NO_HOST_NAMES, name.c_str()));
                }
            }
            if (UsesUdp(s) && !record.m_dnsReported) {
                const auto& list = port.m_udpClient.m_destinations;
                for (size_t k = 0; k < list.size(); ++k) {
                    if (!ParseIp(list[k]->m_strAddress, address)) {
                        fail(Sub(Item(Sub(at, "udp.destinations"), k), "address"),
                             FormatString(TEXT_NO_HOST_NAMES, name.c_str()));
                    }
                }
            }
        }
    }
    return problems.size() == before;
}

bool CProfile::Apply(const CDiscoveredDevice& device, const CDeviceValues& values, CDeviceData& out,
                     std::vector<CProfileProblem>& problems) const {
    // Problems are gathered here first. Work goes on after a failure so that those of the device,
    // the values and the settings are reported together, and out is left alone unless the list
    // stays empty.
    std::vector<CProfileProblem> found;
    CheckDevice(device, found);
    // Problems of the profile name its file; those of the values do not.
    auto fail = [&found](const std::string& file, const std::string& field,
                         const std::string& message) {
        found.push_back({file, field, message});
    };

    // As the discovery page makes it when the user picks the device.
    CDiscoveredDevice record(device);
    CDeviceData work(record.GetPortCount());
    work.m_strProductName = record.m_productName;
    work.m_network.LoadFromDiscovery(record);
    CNetworkData& network = work.m_network;
    // Refers to the record inside work, not to a copy. Mobile and management settings have no
    // place in CNetworkData itself and are stored through it.
    CDiscoveredDevice& picked = network.m_discovered;

    // Secrets: the values' first, then the profile's own.
    const std::vector<CBuilder::CSlot> slots = CBuilder::Secrets(*this);
    for (const auto& entry : values.secrets) {
        const std::string& name = entry.first;
        // A misspelt name, or a secret that the profile's settings do not use, is reported instead
        // of being ignored.
        if (std::none_of(slots.begin(), slots.end(),
                         [&name](const CBuilder::CSlot& slot) { return slot.name == name; })) {
            fail("", name, LoadString(TEXT_NOT_A_SECRET));
        }
    }
    // Finds the slot by the address of the field, so it must be called with a member of this
    // profile and never with a copy, which would match no slot and return its bare value. The
    // plan's value wins over the profile's and is checked by the slot's rule; the profile's own
    // was checked by Parse.
    auto secret = [&](const CSecret& field) -> std::string {
        for (const CBuilder::CSlot& slot : slots) {
            if (slot.secret != &field) {
                continue;
            }
            if (const auto given = values.secrets.find(slot.name); given != values.secrets.end()) {
                const std::string problem = slot.problem(given->second);
                if (!problem.empty()) {
                    fail("", slot.name, problem);
                }
                return given->second;
            }
            if (!field.present) {
                fail(m_fileName, slot.path, FormatString(TEXT_SECRET_NEEDED, slot.name.c_str()));
            }
            return field.value;
        }
        return field.value;
    };

    // Network settings, as the page leaves them: a field left blank shows
    // what the device has now.
    const bool dhcp = values.dhcp ? *values.dhcp : (values.ip ? false : m_dhcp);
    if (dhcp) {
        for (auto [key, given] :
             {std::pair{"ip", values.ip.has_value()}, std::pair{"mask", values.mask.has_value()},
              std::pair{"gateway", values.gateway.has_value()},
              std::pair{"hostName", values.hostName.has_value()}}) {
            // Reached when DHCP was asked for explicitly together with an address, or when the
            // plan adds a mask, gateway or host name to a DHCP profile. Each is reported, as none
            // would take effect.
            if (given) {
                fail("", key, LoadString(TEXT_DHCP_ON));
            }
        }
        network.m_ipAddress = network.m_ipSubnetMask = network.m_ipGateway = network.m_ipDnsServer =
            CIpAddress();
        network.m_strHostName.clear();
        network.m_strDomain.clear();
    } else {
        struct SAddress {
            CIpAddress value;
            std::string file, field;
        };
        auto pick = [&](const std::optional<CIpAddress>& given, const char* key,
                        const std::optional<CIpAddress>& own, const CIpAddress& now) {
            // The order of precedence is the plan, the profile, then what the device has now. The
            // source travels with the value, so a problem names the file for the profile's address
            // and no file for the others.
            if (given) {
                return SAddress{*given, "", key};
            }
            if (own) {
                return SAddress{*own, m_fileName, Sub("network", key)};
            }
            return SAddress{now, "", key};
        };
        const SAddress ip = pick(values.ip, "ip", m_ip, network.m_ipAddress);
        const SAddress mask = pick(values.mask, "mask", m_mask, network.m_ipSubnetMask);
        const SAddress gateway = pick(values.gateway, "gateway", m_gateway, network.m_ipGateway);
        if (ip.value.IsZero() && !values.ip && !m_ip) {
            fail("", "ip", PageMessage(MSG_INCOMPLETE_IP_ADDRESS));
        } else if (mask.value.IsZero() && !values.mask && !m_mask) {
            fail("", "mask", PageMessage(MSG_INCOMPLETE_SUBNET_MASK));
        } else {
            EIpSettingsField field = EIpSettingsField::ADDRESS;
            const int message = CheckIpSettings(ip.value, mask.value, gateway.value, field);
            if (message != MSG_ENTRY_OK) {
                // field says which of the three the message is about, and the source kept by pick
                // gives the right file and name for it.
                const SAddress& at = field == EIpSettingsField::MASK      ? mask
                                     : field == EIpSettingsField::GATEWAY ? gateway
                                                                          : ip;
                fail(at.file, at.field, PageMessage(message));
            }
        }
        network.m_ipAddress = ip.value;
        network.m_ipSubnetMask = mask.value;
        network.m_ipGateway = gateway.value;

        // The page fills an empty domain from the device, except a single blank.
        std::string domain = network.m_strDomain == " " ? std::string() : network.m_strDomain;
        std::string hostName = network.m_strHostName;
        if (TakesNames(record)) {
            // Without an entry in the profile the DNS server loaded from the device stays. The
            // host name and the domain likewise start from the device's values and are replaced
            // when given.
            if (m_dns) {
                network.m_ipDnsServer = *m_dns;
            }
            if (values.hostName) {
                hostName = *values.hostName;
                if (static_cast<int>(hostName.size()) > HOST_NAME_LIMIT) {
                    fail("", "hostName", FormatString(TEXT_TOO_LONG, HOST_NAME_LIMIT));
                } else if (!IsNameText(hostName)) {
                    fail("", "hostName", PageMessage(MSG_INVALID_HOST_NAME));
                }
            } else if (m_hostName) {
                hostName = *m_hostName;
            }
            if (m_domain) {
                domain = *m_domain;
            }
        } else if (values.hostName) {
            fail("", "hostName", FormatString(TEXT_NO_HOST_NAME_FIELD, DeviceName(record).c_str()));
        }
        // What the device reported goes into a quoted command value too.
        for (auto [text, message, key] :
             {std::tuple{&hostName, MSG_INVALID_HOST_NAME, "network.hostName"},
              std::tuple{&domain, MSG_INVALID_DOMAIN, "network.domain"}}) {
            if (!IsValidScriptText(*text, ScriptTextKind::Quoted)) {
                fail(m_fileName, key, PageMessage(message));
            }
        }
        network.m_strHostName = hostName;
        network.m_strDomain = domain;
    }
    // Set after both branches, so the flag matches the addresses whichever branch prepared them.
    network.m_bDhcp = dhcp ? 1 : 0;

    // Wireless settings; without them the device keeps its own, as Skip does.
    if (m_hasWireless) {
        network.m_bAutoSsid = m_anyNetwork ? 1 : 0;
        network.m_strSsid = m_anyNetwork ? std::string() : m_ssid;
        network.m_nAuthentication = static_cast<uint16_t>(m_authentication);
        network.m_nEncryption = static_cast<uint16_t>(m_encryption);
        // secret is asked just when a key is needed, which is also when Secrets has a slot for it.
        // Otherwise the key is emptied, so none picked up earlier stays behind.
        network.m_strNetworkKey =
            NeedsNetworkKey(m_authentication, m_encryption) ? secret(m_networkKey) : std::string();
        network.m_nCountry = static_cast<uint16_t>(m_country);
    }

    if (m_hasMobile) {
        const std::string password = m_mobileProviderId == MOBILE_PROVIDER_CINGULAR_ORANGE
                                         ? secret(m_mobilePassword)
                                         : std::string();
        StoreMobileChoice(picked, m_mobileProviderId, m_mobilePlan, m_mobileCustomApn,
                          m_mobileUserName, password);
    }

    // A profile that does not use the server changes nothing here, and the record keeps what was
    // discovered.
    if (m_hasManagement && m_useServer) {
        picked.m_useManagementServer = true;
        picked.m_managementServer = m_server;
        // The server's address and the wish to finish there are stored both in the record and in
        // the device itself; the pairs must be kept equal.
        work.m_ipServer = m_server;
        picked.m_useCustomDeviceId = m_useCustomDeviceId;
        if (m_useCustomDeviceId) {
            picked.m_customDeviceId = m_customDeviceId;
        }
        picked.m_finishWithServer = m_finishWithServer;
        work.m_bFinishOnServer = m_finishWithServer;
        picked.m_useProxy = m_useProxy;
        picked.m_proxyAddress = m_proxyAddress;
        picked.m_proxyPort = m_proxyPort;
        picked.m_proxyUserName = m_proxyUserName;
        picked.m_proxyPassword = secret(m_proxyPassword);
        picked.m_persistentConnection = m_persistent;
    }

    for (const CAccount& account : m_accounts) {
        CPPPConnectionData data = account.data;
        // The password is filled into a copy, as the profile is const and keeps it apart. The
        // argument is the member of the list element, reached by reference, which the search by
        // address relies on.
        data.m_strPassword = secret(account.password);
        work.m_ppp.AddConnection(data);
    }
    work.m_ppp.m_bPoolEnabled = m_poolEnabled ? 1 : 0;
    // With the pool off the address and size are reset, so no stale range goes along with the
    // device.
    work.m_ppp.m_ipPoolStart = m_poolEnabled ? m_poolStart : CIpAddress();
    work.m_ppp.m_nPoolSize = m_poolEnabled ? m_poolSize : 0;

    const int ports = std::min(work.GetPortCount(), static_cast<int>(m_ports.size()));
    for (int i = 0; i < ports; ++i) {
        CPortData& port = work.GetPort(i);
        // The assignment replaces the whole port, number and state included, so both are set
        // afterwards. The number follows from the position, and a port without a scenario stays
        // unconfigured.
        port = m_ports[static_cast<size_t>(i)];
        port.m_nPort = i + 1;
        port.m_nState = port.m_nScenario == SCENARIO_NONE ? PORT_NOT_CONFIGURED : PORT_CONFIGURED;
    }
    for (const auto& [number, description] : values.portDescriptions) {
        const std::string field = "portDescriptions[" + std::to_string(number) + "]";
        // The numbers count from 1 while GetPort counts from 0, so the range is tested before 1 is
        // subtracted. This loop comes after the copying of the ports, which would overwrite the
        // plan's descriptions.
        if (number < 1 || number > work.GetPortCount()) {
            fail("", field, FormatString(TEXT_NO_SUCH_PORT, number));
            continue;
        }
        const std::string problem = PortDescriptionProblem(description);
        if (!problem.empty()) {
            fail("", field, problem);
        }
        work.GetPort(number - 1).m_strDescription = description;
    }

    // Either the problems are appended to the caller's list and out is untouched, or the finished
    // device is moved into it; there is no partial result.
    if (!found.empty()) {
        problems.insert(problems.end(), found.begin(), found.end());
        return false;
    }
    out = std::move(work);
    return true;
}
