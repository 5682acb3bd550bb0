/*
 * Converts MAC and IPv4 addresses between text and values the simulator can calculate with, and
 * reads a netmask as a prefix length. The parsers answer nullopt for text they do not accept in
 * full, so a caller never sees a half-read address. The functions share no state.
 */
#include "sim/SimTypes.h"

#include <arpa/inet.h>

#include <cstdio>

namespace zvsim {

namespace {

// Returns -1 for a non-digit; ParseMac tests both halves of a byte for it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<CSimMac> ParseMac(std::string_view text) {
    // Exactly six two-digit groups with one separator kind throughout.
    if (text.size() != 17)
        return std::nullopt;
    const char sep = text[2];
    if (sep != ':' && sep != '-')
        return std::nullopt;
    CSimMac mac{};
    for (size_t i = 0; i < 6; ++i) {
        const size_t pos = i * 3;
        // Group i starts at i * 3 with its separator one before: group 2 at 6, separator at 5.
        if (i > 0 && text[pos - 1] != sep)
            return std::nullopt;
        const int hi = HexDigit(text[pos]);
        const int lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        mac[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return mac;
}

std::string FormatMac(const CSimMac& mac) {
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    return buf;
}

CSimMac MacPlus(const CSimMac& mac, uint64_t n) {
    uint64_t value = 0;
    for (uint8_t b : mac) value = (value << 8) | b;
    // Keeps 48 bits, so FF:FF:FF:FF:FF:FF plus 1 wraps to all zeros.
    value = (value + n) & 0xFFFFFFFFFFFFull;
    CSimMac out{};
    for (int i = 5; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return out;
}

std::optional<uint32_t> ParseIp(std::string_view text) {
    // inet_pton takes only the strict dotted quad, which is what we want.
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    // inet_pton needs a terminated string, which a string_view does not promise.
    std::string copy(text);
    in_addr addr{};
    if (inet_pton(AF_INET, copy.c_str(), &addr) != 1)
        return std::nullopt;
    return ntohl(addr.s_addr);
}

std::string FormatIp(uint32_t ip) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF,
                  (ip >> 8) & 0xFF, ip & 0xFF);
    return buf;
}

std::optional<int> MaskPrefix(uint32_t mask) {
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000u >> prefix))) ++prefix;
    const uint32_t expected = prefix == 0 ? 0 : (0xFFFFFFFFu << (32 - prefix));
    if (mask != expected)
        return std::nullopt;
    return prefix;
}

}  // namespace zvsim
