/*
 * Converts six-byte MAC addresses from and to text and supplies the ordering and hash that let
 * them serve as keys.
 */
#include "devices/MacAddress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CMacAddress::CMacAddress(const uint8_t* bytes) { std::memcpy(m_bytes.data(), bytes, 6); }

bool CMacAddress::SetFromText(std::string_view text) {
    // Copied so that the scan never runs past a view that is not terminated.
    char buffer[64] = {};
    // Copies at most 63 bytes, so the last zero of the buffer stays as terminator.
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
    // Scanned into temporaries, so text that fails halfway, such as 02:00:zz, leaves m_bytes
    // untouched.
    unsigned int v[6];
    if (std::sscanf(buffer, "%2x:%2x:%2x:%2x:%2x:%2x", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5]) != 6) {
        return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        m_bytes[i] = static_cast<uint8_t>(v[i]);
    }
    return true;
}

std::string CMacAddress::ToString() const {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", m_bytes[0], m_bytes[1],
                  m_bytes[2], m_bytes[3], m_bytes[4], m_bytes[5]);
    return text;
}

uint32_t CMacAddress::Hash() const {
    // 02:00:5E:22:4F:01 gives 0x5E224F01.
    return (uint32_t{m_bytes[2]} << 24) | (uint32_t{m_bytes[3]} << 16) |
           (uint32_t{m_bytes[4]} << 8) | m_bytes[5];
}

int CMacAddress::Compare(const CMacAddress& other) const {
    const int c = std::memcmp(m_bytes.data(), other.m_bytes.data(), 6);
    // memcmp promises only a sign, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
