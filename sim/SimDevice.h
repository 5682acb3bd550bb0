// One simulated device: its settings, the NVDX commands it obeys, its
// pending settings and its reboot. Time is passed in, so the model runs the
// same under a test's clock as under the real one. Not thread-safe on its own:
// CSimNetwork's mutex guards every device.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimTypes.h"
#include "sim/SimWire.h"

namespace zvsim {

struct CSimLease {
    uint32_t ip = 0;
    uint32_t mask = 0;
    uint32_t gateway = 0;
    uint32_t dns = 0;
};

// The simulated network's DHCP service.
class ISimLeases {
public:
    virtual ~ISimLeases() = default;
    virtual std::optional<CSimLease> Lease(const CSimMac& mac) = 0;
};

struct CSimNetState {
    uint32_t ip = 0;
    uint32_t mask = 0;
    uint32_t gateway = 0;
    uint32_t dns = 0;
    bool dhcp = false;

    bool SameAddress(const CSimNetState& o) const {
        return ip == o.ip && mask == o.mask && gateway == o.gateway && dns == o.dns;
    }
};

// Something the journal records and the interface may need to follow.
struct CSimEvent {
    std::string name;  // "reboot-start", "reboot-end", "address", "settings-pending", ...
    CSimMac mac{};
    std::string detail;               // what was applied or queued, or why an address changed
    std::optional<CSimNetState> net;  // for "address"
};

// Network settings that came over the web, for the next reboot. Absent values
// stay as they are; with DHCP on, a static address waits unused.
struct CSimWebNetwork {
    std::optional<bool> dhcp;
    std::optional<uint32_t> ip;
    std::optional<uint32_t> mask;
    std::optional<uint32_t> gateway;
    std::optional<uint32_t> dns;
    std::optional<std::string> hostName;
    std::optional<std::string> domain;

    bool Empty() const { return !dhcp && !ip && !mask && !gateway && !dns && !hostName && !domain; }
    // Later values win.
    void Merge(const CSimWebNetwork& later);
    std::string Describe() const;  // "dhcp off, ip 10.1.0.40, mask 255.255.255.0"
};

enum class CSimPassword { None, Accepted, Rejected };

struct CSimReply {
    uint16_t type = 0;
    std::vector<uint8_t> payload;  // field list
};

struct CSimOutcome {
    bool handled = false;
    // Why it was addressed but quiet: "silent", "rebooting", "ignored", or
    // "dropped" for a request that a lossy link never delivered.
    std::string skipped;
    CSimPassword password = CSimPassword::None;
    std::optional<CSimReply> reply;
    bool replyDropped = false;  // acted on, but the link lost the reply
};

// The 169.254/16 address that a MAC picks for itself; `salt` tells apart
// the device's own choice from the interface helper's.
uint32_t LinkLocalFor(const CSimMac& mac, uint32_t salt);
constexpr uint32_t SIM_SALT_DEVICE = 0x4C4C;  // "LL"
constexpr uint32_t SIM_SALT_HELPER = 0x484C;  // "HL"

class CSimDevice {
public:
    explicit CSimDevice(const CSimDeviceConfig& config);

    const CSimMac& Mac() const { return m_config.mac; }
    const CSimDeviceConfig& Config() const { return m_config; }
    const CSimNetState& Net() const { return m_net; }
    uint16_t ConfigError() const { return m_configError; }
    const std::optional<CSimWirelessConfig>& Wireless() const { return m_wireless; }
    bool IsRebooting() const { return m_rebootEnd.has_value(); }
    bool InLinkLocalPhase() const { return m_linkLocalEnd.has_value(); }
    size_t PendingCount() const { return m_pending.size(); }
    const std::string& HostName() const { return m_hostName; }
    const std::string& Domain() const { return m_domain; }
    // What the web front end was told and keeps without acting on it, and the
    // network settings among it: commands and RCI setting groups as received.
    const std::vector<std::string>& Settings() const { return m_settings; }
    // False once the list is full.
    bool Remember(std::string entry);
    static constexpr size_t MAX_SETTINGS = 4096;
    // A set, routable address with no configuration fault: settings then wait for a reboot.
    bool HasUsableAddress() const;

    bool IsAddressedBy(const CSimRequest& req) const;

    // Power-on: a DHCP device without an address asks the pool.
    void Boot(ISimLeases& leases, CSimTime now, std::vector<CSimEvent>& events);
    CSimOutcome Handle(const CSimRequest& req, ISimLeases& leases, CSimTime now,
                       std::vector<CSimEvent>& events);
    // Whether the link loses this connection to the web server (the first
    // dropHttp ones); counts it.
    bool DropsHttpConnection();
    void StartReboot(CSimTime now, std::vector<CSimEvent>& events);
    // Network settings from the web: at the next reboot, as over NVDX.
    void SetWebNetwork(const CSimWebNetwork& change, ISimLeases& leases, CSimTime now,
                       std::vector<CSimEvent>& events);
    // Empties the settings list and drops web settings still waiting for the
    // reboot. The network settings in effect, and those queued over NVDX,
    // stay: the configuration that follows is posted to this address.
    void FactoryReset(std::vector<CSimEvent>& events);
    // The next moment Tick has something to do.
    std::optional<CSimTime> NextDeadline() const;
    void Tick(ISimLeases& leases, CSimTime now, std::vector<CSimEvent>& events);

    std::vector<uint8_t> DiscoveryPayload() const;
    // The datagram as this device sends it, misbehaviour included.
    std::vector<uint8_t> Datagram(const CSimReply& reply, uint32_t magic) const;

private:
    struct CPending {
        uint16_t type = 0;  // the request type that queued it
        uint32_t ip = 0, mask = 0, gateway = 0;
        bool dhcpOn = false;
        CSimWirelessUpdate wireless;
        CSimWebNetwork web;  // type SIM_PENDING_WEB
    };
    // Not an NVDX request type: settings that came over the web.
    static constexpr uint16_t SIM_PENDING_WEB = 0;

    enum class CLoss { None, Request, Reply };
    // What the lossy link does to this request of the type; counts it.
    CLoss TakeLoss(uint16_t type);
    CSimOutcome Obey(const CSimRequest& req, ISimLeases& leases, CSimTime now,
                     std::vector<CSimEvent>& events);
    CSimReply CommandReply(uint16_t requestType, uint8_t result, uint8_t errorCode = 0,
                           const std::string& message = {}) const;
    void ApplyOrQueue(const CPending& p, ISimLeases& leases, CSimTime now,
                      std::vector<CSimEvent>& events);
    void Apply(const CPending& p, ISimLeases& leases, CSimTime now, std::vector<CSimEvent>& events);
    void SwitchDhcpOn(ISimLeases& leases, CSimTime now);
    void StartDhcp(ISimLeases& leases, CSimTime now);
    void TakeLease(ISimLeases& leases);
    void ClearConfigError();
    void NoteAddress(const CSimNetState& before, const std::string& why,
                     std::vector<CSimEvent>& events) const;
    bool Omitted(const char* name) const;

    CSimDeviceConfig m_config;
    CSimNetState m_net;
    uint16_t m_configError = 0;
    std::optional<CSimWirelessConfig> m_wireless;
    std::string m_hostName;
    std::string m_domain;
    std::vector<std::string> m_settings;
    std::vector<CPending> m_pending;
    std::optional<CSimTime> m_rebootEnd;
    std::optional<CSimTime> m_linkLocalEnd;
    std::map<uint16_t, int> m_requestsSeen;  // per type, of those the drops count
    int m_httpConnectionsDropped = 0;
};

}  // namespace zvsim
