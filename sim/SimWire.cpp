/*
 * Translates between raw datagrams and the simulator's structures, with every number in big-endian
 * order. DecodeRequest checks the header, then reads the payload as its type demands through
 * CReader, and through ReadWirelessFields for a wireless tail; a failure leaves `valid` unset and
 * a text in `problem`. In the other direction CSimFieldList strings together fields of code,
 * length and value, and EncodeDatagram puts the header in front. JunkDatagram uses these two to
 * build replies that are broken in one chosen way. Nothing is remembered between calls.
 */
#include "sim/SimWire.h"

#include <algorithm>
#include <cstdio>

namespace zvsim {

namespace {

// Reads byte by byte, so the pointer needs no alignment: 0x12 0x34 gives 0x1234.
uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t Be32(const uint8_t* p) {
    // The casts come before the shifts because a byte is promoted to int, where shifting 0x80 or
    // more by 24 would not fit.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Walks a request payload; every read is checked against the payload end.
class CReader {
public:
    // m_pos never passes m_n, so the remaining size m_n - m_pos cannot wrap. The bytes stay the
    // caller's and must outlive the reader.
    CReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}

    // `out` is set only on success, so a target left empty means that no MAC was read.
    bool Mac(std::optional<CSimMac>& out) {
        if (m_n - m_pos < 6)
            return false;
        CSimMac mac{};
        std::copy(m_p + m_pos, m_p + m_pos + 6, mac.begin());
        out = mac;
        m_pos += 6;
        return true;
    }
    bool U8(uint8_t& out) {
        if (m_n - m_pos < 1)
            return false;
        out = m_p[m_pos++];
        return true;
    }
    bool U32(uint32_t& out) {
        if (m_n - m_pos < 4)
            return false;
        out = Be32(m_p + m_pos);
        m_pos += 4;
        return true;
    }
    // A length byte, then that many characters. Length 0 gives a password that is present but
    // empty, unlike one never read. If the characters are cut off, the length byte is already
    // consumed, which is harmless as decoding stops there.
    bool Password(std::optional<std::string>& out) {
        uint8_t len = 0;
        if (!U8(len) || m_n - m_pos < len)
            return false;
        out = std::string(reinterpret_cast<const char*>(m_p + m_pos), len);
        m_pos += len;
        return true;
    }
    const uint8_t* Rest() const { return m_p + m_pos; }
    size_t RestSize() const { return m_n - m_pos; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
};

// Senders may encode the same number in 1, 2 or 4 bytes. Other lengths, 0 and 3 included, are
// refused and leave `out` alone.
bool ReadInt16(const uint8_t* v, size_t len, std::optional<uint16_t>& out) {
    switch (len) {
        case 1:
            out = v[0];
            return true;
        case 2:
            out = Be16(v);
            return true;
        case 4:
            // Only the low half counts: 00 01 00 05 gives 5.
            out = static_cast<uint16_t>(Be32(v) & 0xFFFF);
            return true;
        default:
            return false;
    }
}

// The wireless tail of a type 9 request, in field-list form.
bool ReadWirelessFields(const uint8_t* p, size_t n, CSimWirelessUpdate& out, std::string& problem) {
    // Each pass starts on a field header with pos at most n. An empty tail is valid and sets
    // nothing; a repeated code overwrites the earlier value. On failure `out` keeps the fields
    // read so far.
    size_t pos = 0;
    while (pos < n) {
        if (n - pos < 2) {
            problem = "wireless field header runs past the payload";
            return false;
        }
        const uint8_t code = p[pos];
        const uint8_t len = p[pos + 1];
        // The check above makes the subtraction safe. With 5 bytes left and a length of 4, only 3
        // follow the field header, so the field is refused.
        if (n - pos - 2 < len) {
            problem = "wireless field " + std::to_string(code) + " runs past the payload";
            return false;
        }
        const uint8_t* v = p + pos + 2;
        const std::string bytes(reinterpret_cast<const char*>(v), len);
        bool ok = true;
        switch (code) {
            case SIM_FIELD_SSID:
                // A value that is too long is cut, not refused; the step at the end still uses its
                // full length.
                out.ssid = bytes.substr(0, SIM_SSID_MAX);
                break;
            case SIM_FIELD_KEY:
                out.key = bytes.substr(0, SIM_KEY_MAX);
                break;
            case SIM_FIELD_ANY_NETWORK:
                ok = ReadInt16(v, len, out.anyNetwork);
                break;
            case SIM_FIELD_AUTHENTICATION:
                ok = ReadInt16(v, len, out.authentication);
                break;
            case SIM_FIELD_ENCRYPTION:
                ok = ReadInt16(v, len, out.encryption);
                break;
            case SIM_FIELD_COUNTRY:
                ok = ReadInt16(v, len, out.country);
                break;
            default:
                break;  // unknown codes are skipped by their length
        }
        if (!ok) {
            problem = "wireless field " + std::to_string(code) + " has length " +
                      std::to_string(len) + " (int fields take 1, 2 or 4)";
            return false;
        }
        // Two header bytes plus the value: a field with 5 bytes of value moves on by 7.
        pos += 2 + len;
    }
    return true;
}

}  // namespace

// DecodeRequest lets only these types through, so its switch has a case for each and the default
// is not reached.
bool IsRequestType(uint16_t type) {
    return type == SIM_TYPE_DISCOVERY || type == SIM_TYPE_SET_NETWORK || type == SIM_TYPE_REBOOT ||
           type == SIM_TYPE_SET_DHCP || type == SIM_TYPE_SET_WIRELESS ||
           type == SIM_TYPE_COUNTRY_LIST;
}

// The checks run from the outside in and stop at the first failure. What was decoded up to then
// stays in the result, so only `valid` says whether the request may be acted on.
CSimRequest DecodeRequest(const uint8_t* data, size_t size, uint32_t magic) {
    CSimRequest req;
    if (size < SIM_HEADER_SIZE) {
        req.problem = "shorter than the 8-byte header";
        return req;
    }
    // From here on magic, type and length are filled in, even if the datagram is then refused.
    req.hasHeader = true;
    req.magic = Be32(data);
    req.type = Be16(data + 4);
    req.declaredLength = Be16(data + 6);
    if (req.magic != magic) {
        req.problem = "foreign magic " + FormatMagic(req.magic);
        return req;
    }
    if (!IsRequestType(req.type)) {
        req.problem = "type " + std::to_string(req.type) + " is not a request";
        return req;
    }
    if (size > SIM_MAX_DATAGRAM) {
        req.problem = "longer than " + std::to_string(SIM_MAX_DATAGRAM) + " bytes";
        return req;
    }
    // Only a payload shorter than declared is an error. With 30 bytes received and 20 declared,
    // the 2 bytes after header and payload are ignored.
    if (req.declaredLength > size - SIM_HEADER_SIZE) {
        req.problem = "declared payload length " + std::to_string(req.declaredLength) +
                      " exceeds the " + std::to_string(size - SIM_HEADER_SIZE) + " bytes received";
        return req;
    }

    // Bounded by the declared length, not the received one, so trailing bytes are never taken for
    // fields.
    CReader r(data + SIM_HEADER_SIZE, req.declaredLength);
    bool ok = true;
    switch (req.type) {
        case SIM_TYPE_DISCOVERY:
        case SIM_TYPE_COUNTRY_LIST:
            ok = r.Mac(req.target);
            break;
        case SIM_TYPE_SET_NETWORK:
            // && runs from left to right and stops at the first failure, so this is the order on
            // the wire. The least that passes is 4 + 4 + 4 + 6 + 1 = 19 bytes, with an empty
            // password.
            ok = r.U32(req.ip) && r.U32(req.mask) && r.U32(req.gateway) && r.Mac(req.target) &&
                 r.Password(req.password);
            break;
        case SIM_TYPE_REBOOT:
            ok = r.Mac(req.target) && r.Password(req.password);
            break;
        case SIM_TYPE_SET_DHCP: {
            uint8_t sw = 0;
            ok = r.U8(sw) && r.Mac(req.target) && r.Password(req.password);
            // Any nonzero switch byte turns DHCP on.
            req.dhcpOn = sw != 0;
            break;
        }
        case SIM_TYPE_SET_WIRELESS:
            ok = r.Mac(req.target) && r.Password(req.password);
            // Returns at once because `problem` already names the bad field; the general message
            // below would overwrite it.
            if (ok && !ReadWirelessFields(r.Rest(), r.RestSize(), req.wireless, req.problem)) {
                return req;
            }
            break;
        default:
            break;
    }
    if (!ok) {
        req.problem = "payload of " + std::to_string(req.declaredLength) +
                      " bytes too short for a type " + std::to_string(req.type) + " request";
        return req;
    }
    // The only place that sets it, after every check has passed.
    req.valid = true;
    return req;
}

// The length has one byte, so longer values are cut: 300 bytes become 255.
void CSimFieldList::AddBytes(uint8_t code, std::string_view bytes) {
    const size_t len = std::min<size_t>(bytes.size(), 255);
    m_bytes.push_back(code);
    m_bytes.push_back(static_cast<uint8_t>(len));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.begin() + len);
}

void CSimFieldList::AddU8(uint8_t code, uint8_t value) {
    m_bytes.insert(m_bytes.end(), {code, 1, value});
}

void CSimFieldList::AddU16(uint8_t code, uint16_t value) {
    m_bytes.insert(m_bytes.end(),
                   {code, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// Takes the address in host order and writes its highest octet first.
void CSimFieldList::AddIp(uint8_t code, uint32_t ip) {
    m_bytes.insert(m_bytes.end(),
                   {code, 4, static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16),
                    static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)});
}

void CSimFieldList::AddMac(uint8_t code, const CSimMac& mac) {
    m_bytes.push_back(code);
    m_bytes.push_back(6);
    m_bytes.insert(m_bytes.end(), mac.begin(), mac.end());
}

// Writes the value as given, with no regard to what the code expects, which is how JunkDatagram
// makes malformed fields. It does not cut, so the value must not exceed 255 bytes.
void CSimFieldList::AddRaw(uint8_t code, const std::vector<uint8_t>& value) {
    m_bytes.push_back(code);
    m_bytes.push_back(static_cast<uint8_t>(value.size()));
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
}

// Splits a long list over several fields of the same code: 300 codes make fields of 127, 127 and
// 46 codes, with length bytes 254, 254 and 92. An empty list adds no field.
void CSimFieldList::AddCountryList(const std::vector<uint16_t>& codes) {
    constexpr size_t PER_FIELD = 127;  // 254 bytes of the 255 a field can hold
    for (size_t start = 0; start < codes.size(); start += PER_FIELD) {
        const size_t count = std::min(PER_FIELD, codes.size() - start);
        m_bytes.push_back(SIM_FIELD_COUNTRY_LIST);
        m_bytes.push_back(static_cast<uint8_t>(count * 2));
        for (size_t i = start; i < start + count; ++i) {
            m_bytes.push_back(static_cast<uint8_t>(codes[i] >> 8));
            m_bytes.push_back(static_cast<uint8_t>(codes[i]));
        }
    }
}

std::vector<uint8_t> EncodeDatagram(uint32_t magic, uint16_t type,
                                    const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(SIM_HEADER_SIZE + payload.size());
    // The length field has 16 bits, so the payload must stay below 65536 bytes. It counts the
    // payload without the header.
    const auto len = static_cast<uint16_t>(payload.size());
    const uint8_t header[] = {static_cast<uint8_t>(magic >> 24), static_cast<uint8_t>(magic >> 16),
                              static_cast<uint8_t>(magic >> 8),  static_cast<uint8_t>(magic),
                              static_cast<uint8_t>(type >> 8),   static_cast<uint8_t>(type),
                              static_cast<uint8_t>(len >> 8),    static_cast<uint8_t>(len)};
    out.assign(std::begin(header), std::end(header));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Wraps around, so successive indexes go through the kinds again and again.
CSimJunk JunkKind(size_t index) {
    return static_cast<CSimJunk>(index % SIM_JUNK_KINDS);
}

std::vector<uint8_t> JunkDatagram(size_t index, uint32_t magic, uint16_t replyType,
                                  const CSimMac& mac) {
    // A well-formed field list for the damage to be done to. If a receiver accepts the datagram
    // after all, the product name "Junk" gives it away.
    auto lure = [&mac](bool withMac) {
        CSimFieldList f;
        if (withMac)
            f.AddMac(SIM_FIELD_MAC, mac);
        f.AddU8(SIM_FIELD_RESULT, 0);
        f.AddBytes(SIM_FIELD_PRODUCT, "Junk");
        return f;
    };
    // The odd number of the pair: a reply type of 10 gives 9, and an odd type stays as it is.
    const uint16_t odd = static_cast<uint16_t>(replyType % 2 == 0 ? replyType - 1 : replyType);
    switch (JunkKind(index)) {
        case CSimJunk::ForeignMagic: {
            // The second value steps in when the device's own magic is the first, so the result
            // always differs.
            const uint32_t foreign = magic == 0x4A554E4Bu ? 0x58585858u : 0x4A554E4Bu;  // "JUNK"
            return EncodeDatagram(foreign, replyType, lure(true).Bytes());
        }
        case CSimJunk::RequestType:
            return EncodeDatagram(magic, odd, lure(true).Bytes());
        case CSimJunk::OtherReplyType:
            // Type 2 becomes 4 and everything else 2, so it never equals the expected reply type.
            return EncodeDatagram(magic, replyType == 2 ? 4 : 2, lure(true).Bytes());
        case CSimJunk::InvalidInt: {
            CSimFieldList f = lure(true);
            // Three bytes, a length that ReadInt16 does not accept for a number either.
            f.AddRaw(SIM_FIELD_PORT_COUNT, {0, 0, 8});
            return EncodeDatagram(magic, replyType, f.Bytes());
        }
        case CSimJunk::ShortMac: {
            // Starts without the good MAC field, so that the five-byte one is the only MAC in the
            // datagram.
            CSimFieldList f = lure(false);
            f.AddRaw(SIM_FIELD_MAC, {mac[0], mac[1], mac[2], mac[3], mac[4]});
            return EncodeDatagram(magic, replyType, f.Bytes());
        }
        case CSimJunk::CutPayload: {
            std::vector<uint8_t> out = EncodeDatagram(magic, replyType, lure(true).Bytes());
            // The header is already written, so it now declares 3 bytes more than follow.
            out.resize(out.size() - 3);
            return out;
        }
        case CSimJunk::FieldPastEnd: {
            std::vector<uint8_t> payload = lure(true).Bytes();
            // The field claims 200 bytes and has 2. The datagram's own length is right, so only a
            // check inside the field list notices.
            payload.insert(payload.end(), {SIM_FIELD_HOST_NAME, 200, 'x', 'y'});
            return EncodeDatagram(magic, replyType, payload);
        }
        case CSimJunk::Oversized: {
            // The header counts only the good fields; the tail makes it too long.
            std::vector<uint8_t> out = EncodeDatagram(magic, replyType, lure(true).Bytes());
            out.resize(SIM_MAX_DATAGRAM + 144, 0);
            return out;
        }
        case CSimJunk::Empty:
            return {};
        case CSimJunk::HeaderFragment: {
            std::vector<uint8_t> out = EncodeDatagram(magic, replyType, {});
            // Leaves the magic and the first byte of the type.
            out.resize(5);
            return out;
        }
        case CSimJunk::NoMac:
            return EncodeDatagram(magic, replyType, lure(false).Bytes());
        case CSimJunk::Noise:
        default: {
            // Seeded by the index alone, so the same index gives the same length and, but for the
            // first byte, the same content. The unsigned arithmetic is meant to wrap.
            uint32_t state = static_cast<uint32_t>(index) * 2654435761u + 1;
            // Between 1 and 300 bytes, never none, so that out[0] below exists.
            std::vector<uint8_t> out(1 + state % 300);
            for (auto& b : out) {
                state = state * 1664525u + 1013904223u;
                // Takes the top bits, since the low bits of such a generator repeat after a short
                // period.
                b = static_cast<uint8_t>(state >> 24);
            }
            out[0] = static_cast<uint8_t>((magic >> 24) ^ 0x80);  // never the magic's first byte
            return out;
        }
    }
}

std::optional<uint32_t> ParseMagic(std::string_view text) {
    if (text.size() != 4)
        return std::nullopt;
    uint32_t value = 0;
    // The first character ends up in the highest byte: "JUNK" gives 0x4A554E4B. The cast keeps
    // characters from 0x80 up from being sign-extended over the others.
    for (char c : text) value = (value << 8) | static_cast<uint8_t>(c);
    return value;
}

// The reverse of ParseMagic for printable text. A single byte outside 0x20 to 0x7E turns the whole
// value into hex: 0x4A554E00 is written that way although it begins with "JUN".
std::string FormatMagic(uint32_t magic) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((magic >> shift) & 0xFF);
        // Bytes from 0x80 up are caught whether char is signed, where they are negative, or
        // unsigned, where they exceed 0x7E.
        if (c < 0x20 || c > 0x7E) {
            // Room for "0x", eight digits and the terminating zero.
            char buf[11];
            std::snprintf(buf, sizeof buf, "0x%08X", magic);
            return buf;
        }
        text.push_back(c);
    }
    return text;
}

}  // namespace zvsim
