// An IPv4 address value: four octets, first octet first.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CIpAddress {
public:
    CIpAddress() = default;
    CIpAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : m_octets{a, b, c, d} {}
    static CIpAddress FromHostOrder(uint32_t value);
    static CIpAddress FromNetworkOrder(uint32_t value);
    // Reads dotted text "a.b.c.d"; false (value unchanged) for anything else.
    bool SetFromText(const std::string& text);

    uint32_t HostOrder() const;
    uint32_t NetworkOrder() const;
    uint8_t Octet(int index) const { return m_octets[static_cast<size_t>(index)]; }
    // "%u.%u.%u.%u"; "0.0.0.0" when unset.
    std::string ToString() const;

    bool IsZero() const { return HostOrder() == 0; }
    // -1, 0 or 1 on the unsigned host-order value.
    int Compare(const CIpAddress& other) const;
    bool operator==(const CIpAddress& other) const { return Compare(other) == 0; }
    bool operator!=(const CIpAddress& other) const { return Compare(other) != 0; }
    bool operator<(const CIpAddress& other) const { return Compare(other) < 0; }

    // Network classes by the first octet.
    bool IsClassA() const { return m_octets[0] <= 127; }
    bool IsClassB() const { return m_octets[0] >= 128 && m_octets[0] <= 191; }
    bool IsClassC() const { return m_octets[0] >= 192 && m_octets[0] <= 223; }
    bool IsClassD() const { return m_octets[0] >= 224 && m_octets[0] <= 239; }
    bool IsClassE() const { return m_octets[0] >= 240; }
    // Whether the first count octets are all 255 (4: 255.255.255.255).
    bool HasLeading255(int count) const;
    bool IsAllOnes() const { return HasLeading255(4); }

private:
    std::array<uint8_t, 4> m_octets{};
};
