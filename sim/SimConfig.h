// What the simulator is told to play: devices, the simulated DHCP pool and
// process settings, read from a JSON file and from --device options.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimTypes.h"

namespace zvsim {

struct CSimWirelessConfig {
    std::string ssid;
    uint16_t anyNetwork = 0;
    uint16_t authentication = 1;  // 1 Open, 2 Shared
    uint16_t encryption = 1;      // 1 Disabled, 2 WEP
    std::string key;
    uint16_t country = 840;
};

struct CSimMisbehave {
    std::optional<uint32_t> magic;  // replies carry this magic instead
    bool invalidField = false;      // an int field of length 3 spoils every reply
    bool silent = false;            // never answers
    int replyDelayMs = 0;
    int truncateBytes = 0;     // bytes withheld from the end; the header still counts them
    std::set<int> ignore;      // request types it never answers, e.g. {11}
    uint8_t commandError = 0;  // refuses accepted commands with this error code
    uint8_t countryListResult = 0;  // refuses the country list with this result byte
    // Answers with this many junk datagrams in place of its reply (each one
    // spoilt in another way), for the request types in junkTypes or all.
    int junk = 0;
    std::set<int> junkTypes;
    int junkPerMs = 0;  // junk sent at most this many a millisecond; 0: at once
    // A lossy link, made deterministic: of the requests of each type in
    // dropTypes (all when empty) that the device would answer, the first
    // dropRequests never reach it, and the replies to the next dropReplies
    // are lost after it acted on them.
    int dropRequests = 0;
    int dropReplies = 0;
    std::set<int> dropTypes;
    int dropHttp = 0;  // the first connections to its web server, closed unanswered
    // The web server's faults.
    bool http401 = false;                         // refuses every request with 401
    bool http500 = false;                         // answers authenticated requests with 500
    bool httpSilent = false;                      // accepts connections and never answers
    bool httpCloseMidReply = false;               // headers and half the body, then closes
    std::optional<uint64_t> httpContentLength;    // announces this length, sends a short body
    std::optional<uint64_t> httpNoContentLength;  // this many bytes, no length, closes
};

// Names accepted in "omit" (discovery reply fields). "wireless" stands for all
// of the wireless fields.
const std::vector<std::string>& OmittableFields();

struct CSimDeviceConfig {
    std::string origin;  // where it came from, for messages: "x.json: devices[1]", "--device #2"
    CSimMac mac{};
    std::string product = "Termora KX 8";
    uint8_t hardwareType = 1;
    uint8_t hardwareRevision = 0;
    std::string firmware = "Version 47132193_K 05/2006";
    uint8_t ports = 8;
    uint32_t ip = 0;
    uint32_t mask = 0;
    uint32_t gateway = 0;
    uint32_t dns = 0;
    bool dhcp = false;
    std::string hostName;
    std::string domain;
    uint16_t configError = 0;
    bool configErrorSet = false;   // report field 12 even while it is 0
    bool keepConfigError = false;  // the fault survives new network settings
    uint16_t value14 = 0;
    std::optional<uint8_t> revisionMark;
    std::string password = "qxwn";  // the factory default the wizard sends
    double rebootSeconds = 3;
    bool rebootReply = true;
    double linkLocalSeconds = 0;
    bool http = true;  // serves /UE/ExecCmd and /UE/rci at its address
    uint16_t httpPort = 80;
    std::optional<CSimWirelessConfig> wireless;
    std::vector<uint16_t> countries;  // empty: the device's own country for a wireless device
    std::set<std::string> omit;       // canonical names of OmittableFields()
    CSimMisbehave misbehave;
};

struct CSimPoolConfig {
    uint32_t first = 0x0A010064;  // 10.1.0.100
    uint32_t last = 0x0A0100C7;   // 10.1.0.199
    uint32_t mask = 0xFFFFFF00;
    uint32_t gateway = 0x0A010001;
    uint32_t dns = 0x0A010001;
};

struct CSimConfig {
    std::string interfaceName = "eth0";
    std::string journal;
    uint32_t magic = 0x5A55564Fu;  // "ZUVO", expected in requests and used in replies
    CSimPoolConfig pool;
    std::vector<CSimDeviceConfig> devices;
};

// Parses a whole config document; `source` names it in messages.
bool ParseConfigText(std::string_view text, const std::string& source, CSimConfig& config,
                     std::string& error);
bool LoadConfigFile(const std::string& path, CSimConfig& config, std::string& error);

// One --device value: KEY=VALUE[,KEY=VALUE...] with the keys of a JSON device
// object; "wireless.ssid=..." and "misbehave.silent=true" reach the nested
// objects, lists are separated by ':' ("countries=840:124"), and "\," is a
// literal comma. `index` counts the --device options from 1.
bool ParseDeviceOption(std::string_view text, int index, CSimDeviceConfig& device,
                       std::string& error);

// `count` devices from one: consecutive MACs and, when set, consecutive IPs.
std::vector<CSimDeviceConfig> CloneDevices(const CSimDeviceConfig& device, int count);

// Whole-config checks: at least one device, no MAC twice.
bool ValidateConfig(const CSimConfig& config, std::string& error);

}  // namespace zvsim
