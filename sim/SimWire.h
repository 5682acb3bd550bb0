// The NVDX datagrams as a device sees them: requests in, field-list replies out.
// Written independently of the wizard's own library so that a misreading on
// one side is not copied to the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimTypes.h"

namespace zvsim {

constexpr uint16_t SIM_NVDX_PORT = 2362;
constexpr uint32_t SIM_NVDX_GROUP = 0xE0000580u;  // 224.0.5.128
constexpr uint32_t SIM_MAGIC_ZUVO = 0x5A55564Fu;  // "ZUVO"
constexpr size_t SIM_HEADER_SIZE = 8;
constexpr size_t SIM_MAX_DATAGRAM = 1456;

enum : uint16_t {
    SIM_TYPE_DISCOVERY = 1,
    SIM_TYPE_SET_NETWORK = 3,
    SIM_TYPE_REBOOT = 5,
    SIM_TYPE_SET_DHCP = 7,
    SIM_TYPE_SET_WIRELESS = 9,
    SIM_TYPE_COUNTRY_LIST = 11,
};

enum : uint8_t {
    SIM_FIELD_MAC = 1,
    SIM_FIELD_IP = 2,
    SIM_FIELD_MASK = 3,
    SIM_FIELD_HOST_NAME = 4,
    SIM_FIELD_DOMAIN = 5,
    SIM_FIELD_HARDWARE_TYPE = 6,
    SIM_FIELD_HARDWARE_REVISION = 7,
    SIM_FIELD_FIRMWARE = 8,
    SIM_FIELD_MESSAGE = 9,
    SIM_FIELD_RESULT = 10,
    SIM_FIELD_GATEWAY = 11,
    SIM_FIELD_CONFIG_ERROR = 12,
    SIM_FIELD_PRODUCT = 13,
    SIM_FIELD_VALUE14 = 14,
    SIM_FIELD_DNS = 15,
    SIM_FIELD_DHCP = 16,
    SIM_FIELD_ERROR_CODE = 17,
    SIM_FIELD_PORT_COUNT = 18,
    SIM_FIELD_REVISION_MARK = 19,
    SIM_FIELD_SSID = 224,
    SIM_FIELD_ANY_NETWORK = 225,
    SIM_FIELD_AUTHENTICATION = 227,
    SIM_FIELD_ENCRYPTION = 228,
    SIM_FIELD_KEY = 229,
    SIM_FIELD_COUNTRY = 230,
    SIM_FIELD_COUNTRY_LIST = 231,
};

// How much of an SSID and a key a device keeps from a wireless request.
constexpr size_t SIM_SSID_MAX = 32;
constexpr size_t SIM_KEY_MAX = 13;

bool IsRequestType(uint16_t type);

// Wireless values carried by a type 9 request; absent ones stay unchanged.
struct CSimWirelessUpdate {
    std::optional<std::string> ssid;
    std::optional<uint16_t> anyNetwork;
    std::optional<uint16_t> authentication;
    std::optional<uint16_t> encryption;
    std::optional<std::string> key;
    std::optional<uint16_t> country;
};

struct CSimRequest {
    bool valid = false;
    std::string problem;  // why the datagram is not a request this device acts on
    bool hasHeader = false;
    uint32_t magic = 0;
    uint16_t type = 0;
    uint16_t declaredLength = 0;
    std::optional<CSimMac> target;
    std::optional<std::string> password;  // raw bytes; never logged
    uint32_t ip = 0;                      // type 3, host order
    uint32_t mask = 0;
    uint32_t gateway = 0;
    bool dhcpOn = false;  // type 7
    CSimWirelessUpdate wireless;
};

// Reads one received datagram. `magic` is the value requests must carry.
// Bytes past the declared payload length are ignored; a declared length that
// runs past the received bytes makes the request invalid.
CSimRequest DecodeRequest(const uint8_t* data, size_t size, uint32_t magic);

// Builds a reply payload field by field.
class CSimFieldList {
public:
    void AddBytes(uint8_t code, std::string_view bytes);  // cut to 255 bytes
    void AddU8(uint8_t code, uint8_t value);
    void AddU16(uint8_t code, uint16_t value);
    void AddIp(uint8_t code, uint32_t ip);
    void AddMac(uint8_t code, const CSimMac& mac);
    void AddRaw(uint8_t code, const std::vector<uint8_t>& value);
    // Field 231: as many fields as 255-byte values need.
    void AddCountryList(const std::vector<uint16_t>& codes);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Header plus payload. The header's length is `payload.size()`.
std::vector<uint8_t> EncodeDatagram(uint32_t magic, uint16_t type,
                                    const std::vector<uint8_t>& payload);

// Junk that a client must drop: datagram `index` of a flood sent in place of
// a reply of `replyType` from `mac`. Each kind is a reply that a lax decoder
// would take (field 1, result 0, a product name), spoilt in one way, so that
// a client which misses the flaw shows it by listing or believing the junk.
enum class CSimJunk {
    ForeignMagic,    // another magic
    RequestType,     // the request's own (odd) type
    OtherReplyType,  // the reply type of another request
    InvalidInt,      // an int field of length 3
    ShortMac,        // field 1 of length 5
    CutPayload,      // the header announces 3 bytes more than are sent
    FieldPastEnd,    // the last field's value runs past the payload
    Oversized,       // a good reply padded past the 1456 bytes a datagram may have
    Empty,           // no bytes at all
    HeaderFragment,  // 5 bytes of a header
    NoMac,           // no field 1
    Noise,           // bytes from a generator, never starting like a header
};
constexpr size_t SIM_JUNK_KINDS = 12;
CSimJunk JunkKind(size_t index);
std::vector<uint8_t> JunkDatagram(size_t index, uint32_t magic, uint16_t replyType,
                                  const CSimMac& mac);

// Four-character magic text ("ZUVO") to its big-endian value and back;
// a magic that is not printable ASCII comes back as "0x........".
std::optional<uint32_t> ParseMagic(std::string_view text);
std::string FormatMagic(uint32_t magic);

}  // namespace zvsim
