/*
 * Converts an IPv4 address between four octets, dotted text and 32-bit integers. The numeric forms
 * pass through host order, which Compare also uses, so addresses sort by their first octet first.
 */
#include "util/IpAddress.h"

#include <arpa/inet.h>

#include <cstdio>

// The first octet is the highest byte: 0xC0A80001 becomes 192.168.0.1.
CIpAddress CIpAddress::FromHostOrder(uint32_t value) {
    return CIpAddress(static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                      static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
}

CIpAddress CIpAddress::FromNetworkOrder(uint32_t value) { return FromHostOrder(ntohl(value)); }

bool CIpAddress::SetFromText(const std::string& text) {
    unsigned int part[4];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &part[0], &part[1], &part[2], &part[3],
                    &tail) != 4) {
        return false;
    }
    for (unsigned int p : part) {
        if (p > 255) {
            return false;
        }
    }
    *this = CIpAddress(static_cast<uint8_t>(part[0]), static_cast<uint8_t>(part[1]),
                       static_cast<uint8_t>(part[2]), static_cast<uint8_t>(part[3]));
    return true;
}

uint32_t CIpAddress::HostOrder() const {
    return (uint32_t{m_octets[0]} << 24) | (uint32_t{m_octets[1]} << 16) |
           (uint32_t{m_octets[2]} << 8) | m_octets[3];
}

uint32_t CIpAddress::NetworkOrder() const { return htonl(HostOrder()); }

std::string CIpAddress::ToString() const {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", m_octets[0], m_octets[1], m_octets[2],
                  m_octets[3]);
    return text;
}

int CIpAddress::Compare(const CIpAddress& other) const {
    const uint32_t a = HostOrder();
    const uint32_t b = other.HostOrder();
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool CIpAddress::HasLeading255(int count) const {
    // A count above 4 acts as 4; zero or less gives true.
    for (int i = 0; i < count && i < 4; ++i) {
        if (m_octets[static_cast<size_t>(i)] != 255) {
            return false;
        }
    }
    return true;
}
