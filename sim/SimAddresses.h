// Keeps the interface's addresses in step with the devices, so that a device
// is reachable where its replies say it is. Changes are made with `ip`,
// started from an argument vector, never through a shell.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/SimNetwork.h"

namespace zvsim {

// Runs a program found in /usr/sbin, /sbin or PATH, waits for it and returns
// its exit status (-1 when it could not be started); its output lands in `output`.
int RunProgram(const std::vector<std::string>& argv, std::string& output);

// The IPv4 addresses an interface carries now.
std::set<uint32_t> InterfaceAddresses(const std::string& interfaceName);

class CSimAddressManager {
public:
    // With `enabled` false it changes nothing and only reads what is there.
    CSimAddressManager(std::string interfaceName, bool enabled);
    ~CSimAddressManager();
    CSimAddressManager(const CSimAddressManager&) = delete;
    CSimAddressManager& operator=(const CSimAddressManager&) = delete;

    // A crowd: every reply leaves from this one address, which Start puts on
    // the interface in the helper's place; the devices' own addresses are
    // never added. Call before Start.
    void UseSharedAddress(uint32_t ip, int prefix);
    bool Shared() const { return m_shared; }

    // The link-local helper (or the shared address) and the on-link default
    // route through it, so that devices without an address, or in a foreign
    // subnet, can still answer.
    bool Start(uint32_t helper, std::string& error);
    // Adds what is wanted and missing, removes what it added and is no longer
    // wanted. Lines for the log go to `log`.
    void Sync(const std::vector<CSimIfAddress>& wanted, std::vector<std::string>& log);
    // Removes everything it added.
    void Stop();

    uint32_t Helper() const { return m_helperPresent ? m_helper : 0; }
    bool IsPresent(uint32_t ip) const { return m_present.count(ip) != 0; }
    const std::set<CSimIfAddress>& Owned() const { return m_owned; }

private:
    // Up to this many changes run one ip each, for exact messages; more go
    // through one ip batch.
    static constexpr size_t BATCH_FROM = 8;

    bool Ip(const std::vector<std::string>& args, std::string& error);
    void Change(const char* verb, const std::vector<CSimIfAddress>& list,
                std::vector<std::string>& log);
    void Refresh();

    std::string m_interface;
    bool m_enabled;
    uint32_t m_helper = 0;
    int m_helperPrefix = 16;
    bool m_shared = false;
    bool m_helperAdded = false;
    bool m_helperPresent = false;
    bool m_routeAdded = false;
    std::set<CSimIfAddress> m_owned;
    std::set<uint32_t> m_present;
};

}  // namespace zvsim
