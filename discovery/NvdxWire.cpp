#include "discovery/NvdxWire.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace nvdx {

namespace {

// Older devices report only a hardware type; these rows give the name and
// port count. Looked up first match wins, so the order matters.
struct HardwareRow {
    uint8_t type;
    const char* productName;
    uint8_t ports;
};
// Searched by type and also by name. Type 0 finds the first of the two last rows, so the final row
// is reached only through its name. Names that occur twice have the same port count in both rows.
constexpr HardwareRow HARDWARE_TABLE[] = {
    {1, "Termora KX 8", 8},         {2, "Termora KX 16", 16},
    {3, "Termora KX 32", 32},       {4, "Termora KX 16 Rack", 16},
    {5, "Termora II", 16},          {6, "Termora II Rack", 16},
    {7, "Zuvo Solo Comvia", 1},     {8, "Termora KX 2", 2},
    {9, "Termora KX 4", 4},         {10, "Zuvo Solo GH Comvia", 1},
    {11, "Zuvo Solo KX", 1},        {12, "Termora KX 2", 2},
    {13, "Termora KX 4", 4},        {14, "Zuvo Solo RL", 1},
    {15, "Zuvo Solo GH", 1},        {16, "Zuvo Solo BX", 1},
    {0, "Termora KX 2 VLD", 2},     {0, "Termora KX 4 VLD", 4},
};

// Firmware part numbers with the last revision that carries the mark.
constexpr std::string_view REVISION_MARKS[] = {
    "47132051_G", "47132193_H", "47132265_E", "47132409_A", "47132436_C",
    "47132458_C", "47132521_A", "47132614_E", "47132659_E",
};

// The first count bytes of text as one number, first byte highest, a byte
// past the text's end as 0: numbers compare as the texts do.
constexpr uint64_t PackBigEndian(std::string_view text, size_t count) {
    uint64_t packed = 0;
    for (size_t i = 0; i < count; ++i) {
        packed = (packed << 8) | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0u);
    }
    return packed;
}

// The marks above, packed once: part number and revision suffix.
struct RevisionMark {
    uint64_t number;
    uint32_t revision;
};

constexpr auto REVISION_MARK_KEYS = [] {
    std::array<RevisionMark, std::size(REVISION_MARKS)> keys{};
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i] = {PackBigEndian(REVISION_MARKS[i], 8),
                   static_cast<uint32_t>(PackBigEndian(REVISION_MARKS[i].substr(8), 2))};
    }
    return keys;
}();

// Writes the high byte first whatever the host's byte order: 0x1234 goes out as 12 34. PutU32
// builds on this, high half first.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    PutU16(out, static_cast<uint16_t>(value >> 16));
    PutU16(out, static_cast<uint16_t>(value));
}

// Addresses are held in network order: their bytes go out as they lie.
void PutAddress(std::vector<uint8_t>& out, uint32_t networkOrder) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&networkOrder);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutHeader(std::vector<uint8_t>& out, uint32_t magic, uint16_t type) {
    PutU32(out, magic);
    PutU16(out, type);
    PutU16(out, 0);  // payload length, patched by FinishPayload
}

// To be called once everything else is appended, since the length is taken from the buffer's size.
// A discovery request of 14 bytes has 14 - 8 = 6 payload bytes, so bytes 6 and 7 become 00 06.
void FinishPayload(std::vector<uint8_t>& out) {
    const size_t length = out.size() - HEADER_SIZE;
    out[6] = static_cast<uint8_t>(length >> 8);
    out[7] = static_cast<uint8_t>(length);
}

void PutPassword(std::vector<uint8_t>& out, std::string_view password) {
    // The same clamped length is used for the length byte and the copy, so the two always agree.
    const size_t length = std::min<size_t>(password.size(), 255);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), password.begin(), password.begin() + static_cast<ptrdiff_t>(length));
}

// Appends a field only for members whose flag is set, so a request tells the device nothing about
// the others. These fields have the same code, length and value form that DecodeField reads.
void PutWirelessFields(std::vector<uint8_t>& out, const NVDX_WIRELESS_INFO& w) {
    auto putValue = [&](uint8_t code, uint16_t value) {
        out.push_back(code);
        out.push_back(2);
        PutU16(out, value);
    };
    auto putBytes = [&](uint8_t code, const uint8_t* bytes, uint8_t length, size_t capacity) {
        // The length comes from the caller's structure and may exceed the array behind it. With
        // ssidLength 40, both the length byte and the copied text become 32, so nothing past the
        // array is read.
        const uint8_t kept = static_cast<uint8_t>(std::min<size_t>(length, capacity));
        out.push_back(code);
        out.push_back(kept);
        out.insert(out.end(), bytes, bytes + kept);
    };
    if (w.flags & NVDX_WL_SSID) {
        putBytes(FIELD_SSID, w.ssid, w.ssidLength, 32);
    }
    if (w.flags & NVDX_WL_ANY_NETWORK) {
        putValue(FIELD_ANY_NETWORK, w.anyNetwork);
    }
    if (w.flags & NVDX_WL_AUTHENTICATION) {
        putValue(FIELD_AUTHENTICATION, w.authentication);
    }
    if (w.flags & NVDX_WL_ENCRYPTION) {
        putValue(FIELD_ENCRYPTION, w.encryption);
    }
    if (w.flags & NVDX_WL_KEY) {
        putBytes(FIELD_KEY, w.key, w.keyLength, sizeof w.key);
    }
    if (w.flags & NVDX_WL_COUNTRY) {
        putValue(FIELD_COUNTRY, w.country);
    }
}

uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint64_t ReadU64(const char* text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    return (uint64_t{ReadU32(p)} << 32) | ReadU32(p + 4);
}

// Int fields come in 1, 2 or 4 bytes; anything else makes the field invalid.
bool ReadInt(const uint8_t* value, uint8_t length, uint32_t& out) {
    switch (length) {
        case 1:
            out = value[0];
            return true;
        case 2:
            out = ReadU16(value);
            return true;
        case 4:
            out = ReadU32(value);
            return true;
        default:
            return false;
    }
}

void CopyText(char (&slot)[256], const uint8_t* value, uint8_t length) {
    // A length byte cannot exceed 255, so the text always fits with its zero.
    // Copied in 16-byte blocks: for a length known to stay under 256 the
    // compiler picks a string instruction whose start-up costs more than a
    // short text takes, and every reply of a search brings several texts.
    size_t i = 0;
    // Whole blocks are copied only while 16 bytes of the value remain. A length of 20 gives one
    // block, four single bytes below and the zero at slot[20].
    for (; i + 16 <= length; i += 16) {
        std::memcpy(slot + i, value + i, 16);
    }
    for (; i < length; ++i) {
        slot[i] = static_cast<char>(value[i]);
    }
    slot[length] = '\0';
}

// Any length other than 4 makes the field invalid and leaves the target unchanged.
bool ReadAddress(const uint8_t* value, uint8_t length, uint32_t& out) {
    if (length != 4) {
        return false;
    }
    std::memcpy(&out, value, 4);  // stays in network order
    return true;
}

// The presence bits of one reply, gathered while its fields are walked and
// stored once at the end, rather than read and written back in the record
// for every field.
struct Presence {
    uint32_t info = 0;
    uint32_t wireless = 0;
    uint32_t reply = 0;
};

// Returns false for an invalid field; unknown codes are fine.
bool DecodeField(uint8_t code, const uint8_t* value, uint8_t length, CNvdxRecord& record,
                 Presence& presence) {
    NVDX_DEVICE_INFO& info = record.info;
    NVDX_WIRELESS_INFO& wl = info.wireless;
    uint32_t number = 0;
    auto intField = [&](auto& slot, uint32_t& flags, uint32_t bit) {
        if (!ReadInt(value, length, number)) {
            return false;
        }
        slot = static_cast<std::remove_reference_t<decltype(slot)>>(number);
        flags |= bit;
        return true;
    };
    auto wirelessInt = [&](uint16_t& slot, uint32_t bit) {
        if (!intField(slot, presence.wireless, bit)) {
            return false;
        }
        presence.info |= NVDX_HAS_WIRELESS;
        return true;
    };
    switch (code) {
        case FIELD_MAC:
            if (length != 6) {
                return false;
            }
            std::memcpy(info.mac, value, 6);
            presence.info |= NVDX_HAS_MAC;
            return true;
        case FIELD_IP:
            return ReadAddress(value, length, info.ipAddress) && (presence.info |= NVDX_HAS_IP);
        case FIELD_SUBNET_MASK:
            return ReadAddress(value, length, info.subnetMask) &&
                   (presence.info |= NVDX_HAS_SUBNET_MASK);
        case FIELD_GATEWAY:
            return ReadAddress(value, length, info.gateway) && (presence.info |= NVDX_HAS_GATEWAY);
        case FIELD_DNS_SERVER:
            return ReadAddress(value, length, info.dnsServer) &&
                   (presence.info |= NVDX_HAS_DNS_SERVER);
        case FIELD_HOST_NAME:
            CopyText(info.hostName, value, length);
            presence.info |= NVDX_HAS_HOST_NAME;
            return true;
        case FIELD_DOMAIN:
            CopyText(info.domain, value, length);
            presence.info |= NVDX_HAS_DOMAIN;
            return true;
        case FIELD_FIRMWARE_VERSION:
            CopyText(info.firmwareVersion, value, length);
            presence.info |= NVDX_HAS_FIRMWARE_VERSION;
            return true;
        case FIELD_PRODUCT_NAME:
            CopyText(info.productName, value, length);
            presence.info |= NVDX_HAS_PRODUCT_NAME;
            return true;
        case FIELD_MESSAGE:
            CopyText(record.message, value, length);
            presence.reply |= REPLY_MESSAGE;
            return true;
        case FIELD_HARDWARE_TYPE:
            return intField(info.hardwareType, presence.info, NVDX_HAS_HARDWARE_TYPE);
        case FIELD_HARDWARE_REVISION:
            return intField(info.hardwareRevision, presence.info, NVDX_HAS_HARDWARE_REVISION);
        case FIELD_RESULT:
            return intField(record.result, presence.reply, REPLY_RESULT);
        case FIELD_CONFIG_ERROR:
            return intField(info.configError, presence.info, NVDX_HAS_CONFIG_ERROR);
        case FIELD_VALUE14:
            return intField(info.value14, presence.info, NVDX_HAS_VALUE14);
        case FIELD_DHCP:
            return intField(info.dhcpEnabled, presence.info, NVDX_HAS_DHCP);
        case FIELD_ERROR_CODE:
            return intField(record.errorCode, presence.reply, REPLY_ERROR_CODE);
        case FIELD_PORT_COUNT:
            return intField(info.portCount, presence.info, NVDX_HAS_PORT_COUNT);
        case FIELD_REVISION_MARK:
            return intField(info.revisionMark, presence.info, NVDX_HAS_REVISION_MARK);
        case FIELD_SSID:
            wl.ssidLength = static_cast<uint8_t>(std::min<size_t>(length, 32));
            std::memcpy(wl.ssid, value, wl.ssidLength);
            presence.wireless |= NVDX_WL_SSID;
            presence.info |= NVDX_HAS_WIRELESS;
            return true;
        case FIELD_KEY:
            wl.keyLength = static_cast<uint8_t>(std::min<size_t>(length, sizeof wl.key));
            std::memcpy(wl.key, value, wl.keyLength);
            presence.wireless |= NVDX_WL_KEY;
            presence.info |= NVDX_HAS_WIRELESS;
            return true;
        case FIELD_ANY_NETWORK:
            return wirelessInt(wl.anyNetwork, NVDX_WL_ANY_NETWORK);
        case FIELD_AUTHENTICATION:
            return wirelessInt(wl.authentication, NVDX_WL_AUTHENTICATION);
        case FIELD_ENCRYPTION:
            return wirelessInt(wl.encryption, NVDX_WL_ENCRYPTION);
        case FIELD_COUNTRY:
            return wirelessInt(wl.country, NVDX_WL_COUNTRY);
        case FIELD_COUNTRY_LIST:
            for (size_t i = 0; i + 1 < length; i += 2) {
                record.countryList.Append(ReadU16(value + i));
            }
            presence.reply |= REPLY_COUNTRY_LIST;
            return true;
        default:
            return true;  // unknown codes are skipped by their length
    }
}

// The firmware text is looked through 8 bytes a step, for its end and for
// every "Version" in it at once: every reply of a search brings one, and at
// its usual length a library call costs more than the search.
constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;

// The high bit of each byte of word that is zero; exact up to the first
// such byte, a byte above it may be flagged too.
constexpr uint64_t ZeroBytes(uint64_t word) {
    return (word - EVERY_BYTE) & ~word & (EVERY_BYTE << 7);
}

// Eight bytes of a text, its first byte lowest.
uint64_t LoadWord(const char* at) {
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, at, 8);
    } else {
        for (int i = 7; i >= 0; --i) {
            word = (word << 8) | static_cast<uint8_t>(at[i]);
        }
    }
    return word;
}

// Whether word lies in the slot at position at. A word holds no zero byte,
// so it can only match before the text's end. Only ever equality of a
// constant length, which the compiler turns into a few loads.
bool WordAt(const char (&slot)[256], size_t at, std::string_view word) {
    return at + word.size() <= sizeof slot && std::memcmp(slot + at, word.data(), word.size()) == 0;
}

struct FirmwareText {
    size_t length;      // up to the first zero byte, 256 when none
    size_t partNumber;  // where the part number starts, npos when nowhere
};

// The part number starts after the first "Version release_" when the text
// holds "Version release_47" anywhere, else after the first "Version " or,
// failing that, the first "Version".
FirmwareText ReadFirmwareText(const char (&slot)[256]) {
    constexpr std::string_view VERSION = "Version";
    constexpr std::string_view RELEASE = " release_";
    constexpr size_t NONE = std::string_view::npos;
    size_t first = NONE;
    size_t spaced = NONE;
    size_t release = NONE;
    bool release47 = false;
    size_t length = sizeof slot;
    for (size_t base = 0; base < sizeof slot; base += 8) {
        const uint64_t word = LoadWord(slot + base);
        const uint64_t zeros = ZeroBytes(word);
        uint64_t vs = ZeroBytes(word ^ (EVERY_BYTE * 'V'));
        if (zeros != 0) {
            vs &= (zeros & (~zeros + 1)) - 1;  // only the bytes before the end
        }
        for (; vs != 0; vs &= vs - 1) {
            const size_t at = base + static_cast<size_t>(std::countr_zero(vs)) / 8;
            if (!WordAt(slot, at, VERSION)) {
                continue;  // another V, or a byte flagged after a V
            }
            const size_t after = at + VERSION.size();
            first = std::min(first, at);
            if (WordAt(slot, after, " ")) {
                spaced = std::min(spaced, at);
            }
            if (WordAt(slot, after, RELEASE)) {
                release = std::min(release, at);
                release47 = release47 || WordAt(slot, after + RELEASE.size(), "47");
            }
        }
        if (zeros != 0) {
            length = base + static_cast<size_t>(std::countr_zero(zeros)) / 8;
            break;
        }
    }
    if (release47) {
        return {length, release + VERSION.size() + RELEASE.size()};
    }
    if (spaced != NONE) {
        return {length, spaced + VERSION.size() + 1};
    }
    return {length, first != NONE ? first + VERSION.size() : NONE};
}

void CompleteRecord(NVDX_DEVICE_INFO& info) {
    if (!(info.flags & NVDX_HAS_PRODUCT_NAME) && (info.flags & NVDX_HAS_HARDWARE_TYPE)) {
        for (const HardwareRow& row : HARDWARE_TABLE) {
            if (row.type == info.hardwareType) {
                std::strncpy(info.productName, row.productName, sizeof info.productName - 1);
                info.flags |= NVDX_HAS_PRODUCT_NAME;
                break;
            }
        }
    }
    if (!(info.flags & NVDX_HAS_PORT_COUNT) && (info.flags & NVDX_HAS_PRODUCT_NAME)) {
        for (const HardwareRow& row : HARDWARE_TABLE) {
            if (std::strcmp(row.productName, info.productName) == 0) {
                info.portCount = row.ports;
                info.flags |= NVDX_HAS_PORT_COUNT;
                break;
            }
        }
    }
    if (!(info.flags & NVDX_HAS_REVISION_MARK) && (info.flags & NVDX_HAS_FIRMWARE_VERSION)) {
        // Looked at in place: every reply of a search comes through here.
        const FirmwareText firmware = ReadFirmwareText(info.firmwareVersion);
        if (firmware.partNumber == std::string_view::npos ||
            firmware.length - firmware.partNumber < 8) {
            return;  // no part number to compare
        }
        const std::string_view found(info.firmwareVersion + firmware.partNumber,
                                     firmware.length - firmware.partNumber);
        // Same part number, and the device's revision is the listed one or
        // an earlier one: the two bytes after the number compare as text
        // does, a missing byte before any other.
        const uint64_t number = ReadU64(found.data());
        const auto revision = static_cast<uint32_t>(PackBigEndian(found.substr(8), 2));
        for (const RevisionMark& mark : REVISION_MARK_KEYS) {
            if (number == mark.number && revision <= mark.revision) {
                info.revisionMark = 1;
                info.flags |= NVDX_HAS_REVISION_MARK;
                break;
            }
        }
    }
}

}  // namespace

bool IsBroadcastMac(const uint8_t* mac) { return std::memcmp(mac, BROADCAST_MAC, 6) == 0; }

// Has to run before a record is decoded into: DecodeReply resets the flags but neither the old
// values nor the country list. Only the plain data is zeroed with memset; the list holds a lock
// and containers and is emptied through its own method.
void PrepareRecord(CNvdxRecord& record, uint32_t magic) {
    std::memset(&record.info, 0, sizeof record.info);
    record.info.size = NVDX_DEVICE_INFO_SIZE;
    record.info.version = NVDX_DEVICE_INFO_VERSION;
    record.info.magic = magic;
    record.info.wireless.size = NVDX_WIRELESS_INFO_SIZE;
    record.replyFlags = 0;
    record.result = 0;
    record.errorCode = 0;
    std::memset(record.message, 0, sizeof record.message);
    record.countryList.Clear();
}

// The payload is just the 6 bytes of the MAC, either one device's address or the broadcast
// address, which makes 8 + 6 = 14 bytes. No password is sent.
std::vector<uint8_t> EncodeDiscoveryRequest(uint32_t magic, const uint8_t* mac) {
    std::vector<uint8_t> out;
    out.reserve(14);
    PutHeader(out, magic, TYPE_DISCOVERY);
    out.insert(out.end(), mac, mac + 6);
    FinishPayload(out);
    return out;
}

std::vector<uint8_t> EncodeCommandRequest(uint32_t magic, uint16_t type, const uint8_t* mac,
                                          std::string_view password,
                                          const CommandValues& values) {
    std::vector<uint8_t> out;
    // The 19 is the largest fixed part: three addresses, the MAC and the password's length byte,
    // 12 + 6 + 1. The figure only saves reallocations; the vector grows if it needs to.
    out.reserve(HEADER_SIZE + 19 + password.size() + 64);
    PutHeader(out, magic, type);
    // Up to the password the payload has no field codes, so the device can tell the parts only by
    // their position. The order within each case is therefore part of the protocol.
    switch (type) {
        case TYPE_SET_NETWORK:
            PutAddress(out, values.ipAddress);
            PutAddress(out, values.subnetMask);
            PutAddress(out, values.gateway);
            out.insert(out.end(), mac, mac + 6);
            PutPassword(out, password);
            break;
        case TYPE_SET_DHCP:
            out.push_back(values.dhcpSwitch);
            out.insert(out.end(), mac, mac + 6);
            PutPassword(out, password);
            break;
        case TYPE_SET_WIRELESS:
            out.insert(out.end(), mac, mac + 6);
            PutPassword(out, password);
            // Without wireless data the request ends after the password.
            if (values.wireless != nullptr) {
                PutWirelessFields(out, *values.wireless);
            }
            break;
        case TYPE_COUNTRY_LIST:
            out.insert(out.end(), mac, mac + 6);
            break;
        case TYPE_REBOOT:
        // A type without a case of its own gets the reboot layout, MAC and password.
        default:
            out.insert(out.end(), mac, mac + 6);
            PutPassword(out, password);
            break;
    }
    FinishPayload(out);
    return out;
}

// Aligned: the walk's speed moved by a tenth with where the linker happened
// to place it, and every reply of a search comes through here.
[[gnu::aligned(64)]] bool DecodeReply(uint32_t magic, uint16_t expectedType, const uint8_t* data,
                                      size_t length, CNvdxRecord& record) {
    if (data == nullptr || length < HEADER_SIZE || ReadU32(data) != magic ||
        ReadU16(data + 4) != expectedType) {
        return false;
    }
    const size_t payloadLength = ReadU16(data + 6);
    // A cut datagram is not trusted at all: nothing it says counts.
    if (payloadLength > length - HEADER_SIZE) {
        return false;
    }
    Presence presence;
    const uint8_t* field = data + HEADER_SIZE;
    const uint8_t* const end = field + payloadLength;
    bool valid = true;
    while (end - field >= 2) {
        const uint8_t fieldLength = field[1];
        const uint8_t* const value = field + 2;
        if (fieldLength > end - value) {
            break;  // the value runs past the payload
        }
        if (!DecodeField(field[0], value, fieldLength, record, presence)) {
            valid = false;  // keep walking, as devices expect, but reject at the end
        }
        field = value + fieldLength;
    }
    if (field != end) {
        valid = false;  // a field cut by the payload end
    }
    record.info.flags = presence.info;
    record.info.wireless.flags = presence.wireless;
    record.replyFlags = presence.reply;
    if (magic == NVDX_MAGIC_ZUVO) {
        CompleteRecord(record.info);
    }
    return valid;
}

// Returns 0 when the device reported a failure or sent no list. Otherwise the codes are copied in
// the order they arrived, and those beyond capacity are left out without an error.
unsigned int CopyCountryCodes(const CNvdxRecord& reply, uint16_t* buffer, unsigned int capacity) {
    if (reply.result != 0 || !(reply.replyFlags & REPLY_COUNTRY_LIST)) {
        return 0;
    }
    const size_t count = std::min<size_t>(reply.countryList.Count(), capacity);
    for (size_t i = 0; i < count; ++i) {
        buffer[i] = reply.countryList.At(i);
    }
    return static_cast<unsigned int>(count);
}

// A reply without a MAC cannot be assigned to a device and is never an answer. A broadcast request
// accepts every device that names itself, any other only the device with the same six bytes.
bool IsAnswerTo(const CNvdxRecord& record, const uint8_t* requestedMac) {
    if (!(record.info.flags & NVDX_HAS_MAC)) {
        return false;
    }
    return IsBroadcastMac(requestedMac) || std::memcmp(record.info.mac, requestedMac, 6) == 0;
}

}  // namespace nvdx
