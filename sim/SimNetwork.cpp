/*
 * Owns the simulated devices and passes boot, requests and clock ticks on to them, in the order of
 * the configuration. It hands itself to each device as the lease service, so a device can call
 * back into Lease in the middle of such a call. Nothing here locks: the caller holds Mutex()
 * throughout, and locking it again in Lease would block on the caller's own lock.
 */
#include "sim/SimNetwork.h"

#include <algorithm>
#include <set>

namespace zvsim {

namespace {

// Addresses an interface must never be given, whatever a device was told.
bool Assignable(uint32_t ip) {
    const uint32_t first = ip >> 24;
    return ip != 0 && first != 0 && first != 127 && first < 224;
}

}  // namespace

CSimNetwork::CSimNetwork(const CSimConfig& config) : m_magic(config.magic), m_pool(config.pool) {
    for (const auto& d : config.devices) m_devices.push_back(std::make_unique<CSimDevice>(d));
}

bool CSimNetwork::Check(std::string& error) const {
    for (const auto& d : m_devices) {
        // Measures the datagram as the device would send it, not just the field list, so header
        // and played faults count too.
        const CSimReply probe{2, d->DiscoveryPayload()};
        const size_t size = d->Datagram(probe, m_magic).size();
        if (size > SIM_MAX_DATAGRAM) {
            error = d->Config().origin + ": its discovery reply would be " + std::to_string(size) +
                    " bytes, more than the " + std::to_string(SIM_MAX_DATAGRAM) +
                    " a datagram may carry; shorten its texts";
            return false;
        }
    }
    return true;
}

CSimDevice* CSimNetwork::Find(const CSimMac& mac) const {
    for (const auto& d : m_devices) {
        if (d->Mac() == mac)
            return d.get();
    }
    return nullptr;
}

void CSimNetwork::Boot(CSimTime now, std::vector<CSimEvent>& events) {
    for (auto& d : m_devices) d->Boot(*this, now, events);
}

std::vector<CSimHandled> CSimNetwork::HandleRequest(const CSimRequest& req, CSimTime now,
                                                    std::vector<CSimEvent>& events) {
    std::vector<CSimHandled> out;
    if (!req.valid)
        return out;
    for (auto& d : m_devices) {
        if (!d->IsAddressedBy(req))
            continue;
        out.push_back({d.get(), d->Handle(req, *this, now, events)});
    }
    return out;
}

// The earliest deadline of all devices, or nothing when none is waiting: 900, none and 400 give
// 400.
std::optional<CSimTime> CSimNetwork::NextDeadline() const {
    std::optional<CSimTime> next;
    for (const auto& d : m_devices) {
        const auto t = d->NextDeadline();
        if (t && (!next || *t < *next))
            next = t;
    }
    return next;
}

void CSimNetwork::Tick(CSimTime now, std::vector<CSimEvent>& events) {
    for (auto& d : m_devices) d->Tick(*this, now, events);
}

std::vector<CSimIfAddress> CSimNetwork::WantedAddresses() const {
    // The set merges devices that share address and prefix, and sorts the result.
    std::set<CSimIfAddress> wanted;
    for (const auto& d : m_devices) {
        const CSimNetState& n = d->Net();
        if (!Assignable(n.ip))
            continue;
        // A mask with holes, or none, still gets the address itself on the link.
        int prefix = MaskPrefix(n.mask).value_or(32);
        // A /0 would declare every address to be on this link.
        if (prefix == 0)
            prefix = 32;
        wanted.insert({n.ip, prefix});
    }
    return {wanted.begin(), wanted.end()};
}

bool CSimNetwork::InUseByOther(uint32_t ip, const CSimMac& mac) const {
    for (const auto& d : m_devices) {
        if (d->Mac() != mac && d->Net().ip == ip)
            return true;
    }
    // Leases count as well as addresses in use, so one stays reserved while its owner holds
    // something else. An entry goes away only when its owner is given another address.
    for (const auto& [owner, leased] : m_leases) {
        if (owner != mac && leased == ip)
            return true;
    }
    return false;
}

std::optional<CSimLease> CSimNetwork::Lease(const CSimMac& mac) {
    // The same device gets its old address back while nobody else took it.
    uint32_t ip = 0;
    const auto old = m_leases.find(mac);
    if (old != m_leases.end() && !InUseByOther(old->second, mac)) {
        ip = old->second;
    } else {
        // Takes the lowest free address: with .100 leased to another device and .101 free, the
        // answer is .101.
        for (uint32_t candidate = m_pool.first; candidate <= m_pool.last; ++candidate) {
            if (!InUseByOther(candidate, mac)) {
                ip = candidate;
                break;
            }
            // When the pool ends at the highest address, the increment would wrap to 0 and the
            // loop would never end.
            if (candidate == 0xFFFFFFFFu)
                break;
        }
    }
    // Zero means that the pool is exhausted; an older lease entry is then left as it was.
    if (ip == 0)
        return std::nullopt;
    m_leases[mac] = ip;
    return CSimLease{ip, m_pool.mask, m_pool.gateway, m_pool.dns};
}

}  // namespace zvsim
