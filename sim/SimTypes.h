// Small value types shared by the simulated device's parts.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvsim {

using CSimClock = std::chrono::steady_clock;
using CSimTime = CSimClock::time_point;

// Six bytes, first byte first, as on the wire.
using CSimMac = std::array<uint8_t, 6>;

constexpr CSimMac SIM_BROADCAST_MAC = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// "02:00:00:11:22:33"; also accepts lower case and '-' separators.
std::optional<CSimMac> ParseMac(std::string_view text);
std::string FormatMac(const CSimMac& mac);
// The MAC n positions further, carrying into the higher bytes.
CSimMac MacPlus(const CSimMac& mac, uint64_t n);

// IPv4 addresses are kept in host order inside the simulator.
std::optional<uint32_t> ParseIp(std::string_view text);
std::string FormatIp(uint32_t ip);

// Prefix length of a contiguous mask, nullopt for a mask with holes.
std::optional<int> MaskPrefix(uint32_t mask);

// 169.254/16: what a device holds while DHCP has not given it an address.
inline bool IsLinkLocal(uint32_t ip) {
    return (ip & 0xFFFF0000u) == 0xA9FE0000u;
}

}  // namespace zvsim
