// NVDX datagrams: encoding requests, decoding replies into device records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "discovery/NvdxList.h"
#include "discovery/nvdx.h"

namespace nvdx {

constexpr size_t MAX_DATAGRAM = 1456;
constexpr size_t HEADER_SIZE = 8;

enum MessageType : uint16_t {
    TYPE_DISCOVERY = 1,
    TYPE_SET_NETWORK = 3,
    TYPE_REBOOT = 5,
    TYPE_SET_DHCP = 7,
    TYPE_SET_WIRELESS = 9,
    TYPE_COUNTRY_LIST = 11,
};

enum FieldCode : uint8_t {
    FIELD_MAC = 1,
    FIELD_IP = 2,
    FIELD_SUBNET_MASK = 3,
    FIELD_HOST_NAME = 4,
    FIELD_DOMAIN = 5,
    FIELD_HARDWARE_TYPE = 6,
    FIELD_HARDWARE_REVISION = 7,
    FIELD_FIRMWARE_VERSION = 8,
    FIELD_MESSAGE = 9,
    FIELD_RESULT = 10,
    FIELD_GATEWAY = 11,
    FIELD_CONFIG_ERROR = 12,
    FIELD_PRODUCT_NAME = 13,
    FIELD_VALUE14 = 14,
    FIELD_DNS_SERVER = 15,
    FIELD_DHCP = 16,
    FIELD_ERROR_CODE = 17,
    FIELD_PORT_COUNT = 18,
    FIELD_REVISION_MARK = 19,
    FIELD_SSID = 224,
    FIELD_ANY_NETWORK = 225,
    FIELD_AUTHENTICATION = 227,
    FIELD_ENCRYPTION = 228,
    FIELD_KEY = 229,
    FIELD_COUNTRY = 230,
    FIELD_COUNTRY_LIST = 231,
};

// Reply presence bits of the private part of a record.
enum ReplyBits : uint32_t {
    REPLY_RESULT = 0x1,
    REPLY_ERROR_CODE = 0x2,
    REPLY_MESSAGE = 0x4,
    REPLY_COUNTRY_LIST = 0x8,
};

constexpr uint8_t BROADCAST_MAC[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsBroadcastMac(const uint8_t* mac);

// One decoded reply: the public record callers get, and the command reply
// fields that only the library reads.
struct CNvdxRecord {
    NVDX_DEVICE_INFO info;
    uint32_t replyFlags = 0;
    uint8_t result = 0;
    uint8_t errorCode = 0;
    char message[256] = {};
    CNvdxList<uint16_t> countryList;
};

// Zeroes the record and sets size, version and magic.
void PrepareRecord(CNvdxRecord& record, uint32_t magic);

// The values a command request carries besides MAC and password.
struct CommandValues {
    uint32_t ipAddress = 0;  // network order
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
    uint8_t dhcpSwitch = 0;
    const NVDX_WIRELESS_INFO* wireless = nullptr;
};

std::vector<uint8_t> EncodeDiscoveryRequest(uint32_t magic, const uint8_t* mac);

// type is 3, 5, 7, 9 or 11; the password is at most 255 bytes (longer is cut;
// the interface refuses it before it gets here). Type 11 carries no password.
std::vector<uint8_t> EncodeCommandRequest(uint32_t magic, uint16_t type, const uint8_t* mac,
                                          std::string_view password,
                                          const CommandValues& values = {});

// True when data is a well-formed reply of expectedType for this magic,
// with record filled. A datagram that declares more payload than it holds,
// or a field that runs past the payload, is dropped whole.
bool DecodeReply(uint32_t magic, uint16_t expectedType, const uint8_t* data, size_t length,
                 CNvdxRecord& record);

// Copies the country codes of a decoded country list reply into buffer, in
// the reply's order, at most capacity; returns the number copied. A reply
// that refused (nonzero result) or carried no list gives none.
unsigned int CopyCountryCodes(const CNvdxRecord& reply, uint16_t* buffer, unsigned int capacity);

// True when the decoded record carries a MAC that the request addressed.
bool IsAnswerTo(const CNvdxRecord& record, const uint8_t* requestedMac);

}  // namespace nvdx
