// All devices that one simulator process plays, and the DHCP pool of their
// network. Shared by the NVDX responder and any other front end of the same
// devices (a web server): whoever touches a device holds Mutex().
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimDevice.h"

namespace zvsim {

struct CSimIfAddress {
    uint32_t ip = 0;
    int prefix = 32;
    auto operator<=>(const CSimIfAddress&) const = default;
};

struct CSimHandled {
    CSimDevice* device = nullptr;
    CSimOutcome outcome;
};

class CSimNetwork : public ISimLeases {
public:
    explicit CSimNetwork(const CSimConfig& config);

    // Replies that would not fit a datagram, and the like.
    bool Check(std::string& error) const;

    std::mutex& Mutex() { return m_mutex; }
    uint32_t Magic() const { return m_magic; }
    const std::vector<std::unique_ptr<CSimDevice>>& Devices() const { return m_devices; }
    CSimDevice* Find(const CSimMac& mac) const;

    void Boot(CSimTime now, std::vector<CSimEvent>& events);
    // Every addressed device's outcome, quiet ones included.
    std::vector<CSimHandled> HandleRequest(const CSimRequest& req, CSimTime now,
                                           std::vector<CSimEvent>& events);
    std::optional<CSimTime> NextDeadline() const;
    void Tick(CSimTime now, std::vector<CSimEvent>& events);

    // The addresses the interface must carry for the devices to be where they say.
    std::vector<CSimIfAddress> WantedAddresses() const;

    std::optional<CSimLease> Lease(const CSimMac& mac) override;

private:
    bool InUseByOther(uint32_t ip, const CSimMac& mac) const;

    std::mutex m_mutex;
    uint32_t m_magic;
    CSimPoolConfig m_pool;
    std::vector<std::unique_ptr<CSimDevice>> m_devices;
    std::map<CSimMac, uint32_t> m_leases;
};

}  // namespace zvsim
