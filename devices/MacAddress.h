// A device's identity everywhere: its six-byte MAC address.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CMacAddress {
public:
    CMacAddress() = default;
    CMacAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5)
        : m_bytes{b0, b1, b2, b3, b4, b5} {}
    explicit CMacAddress(const uint8_t* bytes);
    explicit CMacAddress(std::string_view text) { SetFromText(text); }

    // "%02X:%02X:%02X:%02X:%02X:%02X" in either case; anything that does not
    // give six values leaves the address as it was.
    bool SetFromText(std::string_view text);
    // Capital hexadecimal digits, e.g. 02:00:5E:22:4F:01.
    std::string ToString() const;
    const uint8_t* Bytes() const { return m_bytes.data(); }
    // The last four bytes as a big-endian number.
    uint32_t Hash() const;

    // -1, 0 or 1, byte-wise from the first byte.
    int Compare(const CMacAddress& other) const;
    bool operator==(const CMacAddress& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const CMacAddress& other) const { return m_bytes != other.m_bytes; }
    bool operator<(const CMacAddress& other) const { return Compare(other) < 0; }

    struct Hasher {
        size_t operator()(const CMacAddress& mac) const { return mac.Hash(); }
    };

private:
    std::array<uint8_t, 6> m_bytes{};
};
