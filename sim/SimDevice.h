// One simulated device: its settings, the NVDX commands it obeys, its
// pending settings and its reboot. Time is passed in, so the model runs the
// same under a test's clock as under the real one. Not thread-safe on its own:
// CSimNetwork's mutex guards every device.
#pragma once

#include <cstdint>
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

enum class CSimPassword { None, Accepted, Rejected };

struct CSimReply {
    uint16_t type = 0;
    std::vector<uint8_t> payload;  // field list
};

struct CSimOutcome {
    bool handled = false;
    std::string skipped;  // "silent" or "rebooting" when addressed but quiet
    CSimPassword password = CSimPassword::None;
    std::optional<CSimReply> reply;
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
    // A set, routable address with no configuration fault: settings then wait for a reboot.
    bool HasUsableAddress() const;

    bool IsAddressedBy(const CSimRequest& req) const;

    // Power-on: a DHCP device without an address asks the pool.
    void Boot(ISimLeases& leases, CSimTime now, std::vector<CSimEvent>& events);
    CSimOutcome Handle(const CSimRequest& req, ISimLeases& leases, CSimTime now,
                       std::vector<CSimEvent>& events);
    void StartReboot(CSimTime now, std::vector<CSimEvent>& events);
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
    };

    CSimReply CommandReply(uint16_t requestType, uint8_t result, uint8_t errorCode = 0,
                           const std::string& message = {}) const;
    void ApplyOrQueue(const CPending& p, ISimLeases& leases, CSimTime now,
                      std::vector<CSimEvent>& events);
    void Apply(const CPending& p, ISimLeases& leases, CSimTime now, std::vector<CSimEvent>& events);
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
    std::vector<CPending> m_pending;
    std::optional<CSimTime> m_rebootEnd;
    std::optional<CSimTime> m_linkLocalEnd;
};

}  // namespace zvsim
