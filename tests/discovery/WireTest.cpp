// NVDX datagrams byte for byte: requests as encoded, replies as decoded.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "discovery/NvdxWire.h"

namespace {

using nvdx::CNvdxRecord;
using Bytes = std::vector<uint8_t>;

// Written high byte first this magic is the text "ZUVO", so the number is 0x5A55564F. Requests
// start with these four bytes, and a reply must start with them too.
constexpr uint32_t ZUVO = NVDX_MAGIC_ZUVO;
// A handle magic other than "ZUVO": the decoder derives nothing for it.
constexpr uint32_t FOREIGN = 0x12345678;

// The two MACs share their first three bytes and differ in the last three, so a match on the
// leading half alone cannot tell them apart.
const uint8_t MAC_A[6] = {0x02, 0x00, 0x00, 0x12, 0x34, 0x56};
const uint8_t MAC_B[6] = {0x02, 0x00, 0x00, 0x65, 0x43, 0x21};
const uint8_t BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Copies exactly the characters of the view, with no terminator added: texts on the wire carry a
// length instead. Zero bytes inside a std::string survive, while a plain character pointer ends at
// its first zero.
Bytes Str(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Joins the parts in order. An inner brace list such as {6} makes one byte of value 6, not six
// bytes, because a vector prefers its initializer list constructor. So {224, 7} followed by
// Str("lab-net") gives 9 bytes.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The pointer must reach six readable bytes; nothing here can check that.
Bytes MacBytes(const uint8_t* mac) {
    return Bytes(mac, mac + 6);
}

// An IPv4 address as the library passes it: the octets in memory order.
uint32_t NetOrder(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t octets[4] = {a, b, c, d};
    uint32_t value;
    std::memcpy(&value, octets, 4);
    return value;
}

// A reply datagram whose declared payload length follows the fields added,
// unless DeclareLength overrides it. Trailing bytes go after the payload.
class CDatagram {
public:
    // Lays down the 8-byte header, high bytes first: four of magic, two of type, two of payload
    // length. The length starts at 0, so an untouched builder is already a consistent datagram
    // with an empty payload. A type of 2 marks the reply to a discovery.
    explicit CDatagram(uint16_t type = 2, uint32_t magic = ZUVO)
        : m_bytes{uint8_t(magic >> 24),
                  uint8_t(magic >> 16),
                  uint8_t(magic >> 8),
                  uint8_t(magic),
                  uint8_t(type >> 8),
                  uint8_t(type),
                  0,
                  0} {}

    // A field is one code byte, one length byte, then the value. A value of 256 bytes would get
    // the length 0 through the cast, and its bytes would then be taken for further fields, hence
    // the check on the size.
    CDatagram& Field(uint8_t code, const Bytes& value) {
        EXPECT_LE(value.size(), 255u);
        return Raw(Cat({{code, uint8_t(value.size())}, value}));
    }
    // To send a text with a zero byte inside, pass a std::string; a character literal would end at
    // that byte.
    CDatagram& Text(uint8_t code, std::string_view text) { return Field(code, Str(text)); }
    CDatagram& Mac(const uint8_t* mac = MAC_A) { return Field(nvdx::FIELD_MAC, MacBytes(mac)); }
    // Payload bytes, counted in the declared length.
    CDatagram& Raw(const Bytes& bytes) {
        // Appends without adding a code or a length, so a test can also write a broken field, such
        // as a code with no length after it.
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        // The length is counted afresh from the whole block each time. A DeclareLength made
        // earlier is thereby lost, and trailing bytes added earlier would be counted as payload,
        // so both belong at the end of a chain.
        return DeclareLength(uint16_t(m_bytes.size() - nvdx::HEADER_SIZE));
    }
    // Bytes after the payload, not counted; add them last.
    CDatagram& Trailing(const Bytes& bytes) {
        // The declared length in the header stays as it was, which is what sets these bytes apart
        // from those added by Raw.
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Changes only header bytes 6 and 7, high byte first, and neither adds nor removes payload.
    // This is how a test makes the header disagree with what was received: 0xFFFF becomes FF FF
    // whatever the real size.
    CDatagram& DeclareLength(uint16_t length) {
        m_bytes[6] = uint8_t(length >> 8);
        m_bytes[7] = uint8_t(length);
        return *this;
    }
    // Counts what follows the header, including trailing bytes if there are some.
    size_t PayloadSize() const { return m_bytes.size() - nvdx::HEADER_SIZE; }
    // The reference lives as long as the builder. A temporary lasts until the end of the full
    // expression, long enough for a decode call in the same statement; a datagram that is to be
    // kept must be copied into a Bytes value.
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Decodes from a heap block of exactly the datagram's size, so that the
// address sanitizer sees any read past the received bytes.
bool DecodeOnly(const Bytes& datagram, CNvdxRecord& record, uint32_t magic = ZUVO,
                uint16_t expectedType = 2) {
    // A vector may own more memory than its size, and a read into that spare room could go
    // unnoticed. The array has no such slack.
    auto exact = std::make_unique<uint8_t[]>(datagram.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!datagram.empty()) {
        std::memcpy(exact.get(), datagram.data(), datagram.size());
    }
    // The record goes in as the caller left it. Tests about what an earlier reply leaves behind
    // depend on this and call DecodeOnly directly instead of Decode.
    return nvdx::DecodeReply(magic, expectedType, exact.get(), datagram.size(), record);
}

// Decodes into a freshly prepared record. The magic given here goes both to the preparation and to
// the decoder, so it has to equal the one the datagram was built with; a datagram built with
// FOREIGN needs FOREIGN here as well.
bool Decode(const Bytes& datagram, CNvdxRecord& record, uint32_t magic = ZUVO,
            uint16_t expectedType = 2) {
    // Zero the padding too, so that whole records can be compared bytewise.
    std::memset(&record.info, 0, sizeof record.info);
    // This must follow the memset, since it sets the sizes, the version and the magic, which
    // zeroing would wipe out again.
    nvdx::PrepareRecord(record, magic);
    return DecodeOnly(datagram, record, magic, expectedType);
}

// Copies the list out in its stored order, so that a test compares order and length in one step.
std::vector<uint16_t> Countries(const CNvdxRecord& record) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < record.countryList.Count(); ++i) {
        codes.push_back(record.countryList.At(i));
    }
    return codes;
}

// ---------------------------------------------------------------- layout

TEST(NvdxRecordLayout, MatchesTheBinaryInterface) {
    // The sizes and offsets fit together: the wireless block starts at 1080 and takes 64 bytes, so
    // the revision mark follows at 1144, and its 4 bytes end at 1148. Moving or widening one
    // member shifts those behind it.
    EXPECT_EQ(sizeof(NVDX_DEVICE_INFO), 1148u);
    EXPECT_EQ(sizeof(NVDX_WIRELESS_INFO), 64u);
    // Each pair is the offset the compiler gives and the offset required. Host name at 48 and
    // domain at 304 leave 256 bytes for a text, which is 255 characters and a terminator; the key
    // at 49 and the country at 62 leave 13 bytes for the key.
    const std::pair<size_t, size_t> offsets[] = {
        {offsetof(NVDX_DEVICE_INFO, localAddress), 8},
        {offsetof(NVDX_DEVICE_INFO, flags), 16},
        {offsetof(NVDX_DEVICE_INFO, mac), 20},
        {offsetof(NVDX_DEVICE_INFO, ipAddress), 28},
        {offsetof(NVDX_DEVICE_INFO, dnsServer), 40},
        {offsetof(NVDX_DEVICE_INFO, dhcpEnabled), 44},
        {offsetof(NVDX_DEVICE_INFO, value14), 46},
        {offsetof(NVDX_DEVICE_INFO, hostName), 48},
        {offsetof(NVDX_DEVICE_INFO, domain), 304},
        {offsetof(NVDX_DEVICE_INFO, hardwareType), 560},
        {offsetof(NVDX_DEVICE_INFO, firmwareVersion), 562},
        {offsetof(NVDX_DEVICE_INFO, productName), 818},
        {offsetof(NVDX_DEVICE_INFO, portCount), 1074},
        {offsetof(NVDX_DEVICE_INFO, configError), 1076},
        {offsetof(NVDX_DEVICE_INFO, wireless), 1080},
        {offsetof(NVDX_DEVICE_INFO, revisionMark), 1144},
        {offsetof(NVDX_WIRELESS_INFO, ssidLength), 8},
        {offsetof(NVDX_WIRELESS_INFO, ssid), 9},
        {offsetof(NVDX_WIRELESS_INFO, anyNetwork), 42},
        {offsetof(NVDX_WIRELESS_INFO, keyLength), 48},
        {offsetof(NVDX_WIRELESS_INFO, key), 49},
        {offsetof(NVDX_WIRELESS_INFO, country), 62},
    };
    // The row number, counted from 0, is what names the member in a failure message, as the pairs
    // hold numbers only.
    for (size_t i = 0; i < std::size(offsets); ++i) {
        EXPECT_EQ(offsets[i].first, offsets[i].second) << "row " << i;
    }
}

// A record may be used for one reply after another, so preparation has to reset the info block as
// well as the private reply fields beside it.
TEST(NvdxRecord, PrepareClearsEverythingOfAnEarlierReply) {
    CNvdxRecord record;
    // A non-zero pattern in each byte makes a slot that preparation forgets show up; a record that
    // happened to be zero would hide it.
    std::memset(&record.info, 0xAB, sizeof record.info);
    // The four low bits are the four private reply bits: message, result, error code and country
    // list.
    record.replyFlags = 0xF;
    record.result = 3;
    record.errorCode = 1;
    std::strcpy(record.message, "old");
    record.countryList.Append(7);

    nvdx::PrepareRecord(record, FOREIGN);

    // The sizes are those the layout test demands for the two structures, and the magic is the one
    // handed in, not a fixed one.
    EXPECT_EQ(record.info.size, 1148u);
    EXPECT_EQ(record.info.version, 288u);
    EXPECT_EQ(record.info.magic, FOREIGN);
    EXPECT_EQ(record.info.flags, 0u);
    EXPECT_EQ(record.info.ipAddress, 0u);
    EXPECT_STREQ(record.info.hostName, "");
    EXPECT_EQ(record.info.wireless.size, 64u);
    EXPECT_EQ(record.info.wireless.flags, 0u);
    EXPECT_EQ(record.info.revisionMark, 0u);
    EXPECT_EQ(record.replyFlags, 0u);
    EXPECT_EQ(record.result, 0u);
    EXPECT_EQ(record.errorCode, 0u);
    EXPECT_STREQ(record.message, "");
    EXPECT_EQ(record.countryList.Count(), 0u);
}

// ---------------------------------------------------------------- encoding

TEST(NvdxEncode, DiscoveryRequest) {
    // A discovery is type 1 with a payload of just the target MAC, hence the length 6. The MAC is
    // bare, with no field code or length before it.
    EXPECT_EQ(nvdx::EncodeDiscoveryRequest(ZUVO, MAC_A),
              Cat({{'Z', 'U', 'V', 'O', 0, 1, 0, 6}, MacBytes(MAC_A)}));
    // Four different magic bytes in rising order show a swap at once, and the broadcast address is
    // sent like an ordinary MAC.
    EXPECT_EQ(nvdx::EncodeDiscoveryRequest(0x01020304, BROADCAST),
              Cat({{1, 2, 3, 4, 0, 1, 0, 6}, MacBytes(BROADCAST)}));
}

// A command's payload is its own values, then the MAC, then the password behind a one-byte length.
// The length in the header must follow from that: "set network" has 12 address bytes, 6 of MAC, 1
// of length and 6 of "secret", which makes 25.
TEST(NvdxEncode, CommandRequests) {
    // Longer than a one-byte length can express. Cut to 255 characters the payload is 6 + 1 + 255
    // = 262 bytes, 0x0106, so this is also the row whose header length needs its high byte.
    const std::string longPassword(300, 'p');
    nvdx::CommandValues network;
    network.ipAddress = NetOrder(192, 168, 1, 10);
    network.subnetMask = NetOrder(255, 255, 255, 0);
    network.gateway = NetOrder(192, 168, 1, 1);
    nvdx::CommandValues dhcpOn;
    // The "dhcp off" row passes default values and expects a 0 in the same place, so a default
    // CommandValues means off.
    dhcpOn.dhcpSwitch = 1;
    const Bytes mac = MacBytes(MAC_A);

    struct Case {
        const char* name;
        uint16_t type;
        std::string password;
        nvdx::CommandValues values;
        // The whole datagram including its header. An empty password still sends its length byte
        // 0; only the country list request leaves the password out altogether, even when one is
        // given.
        Bytes expected;
    };
    const Case cases[] = {
        {"set network", 3, "secret", network,
         Cat({{'Z', 'U', 'V', 'O', 0, 3, 0, 25},
              {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1},
              mac,
              {6},
              Str("secret")})},
        {"set network, empty password", 3, "", network,
         Cat({{'Z', 'U', 'V', 'O', 0, 3, 0, 19},
              {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1},
              mac,
              {0}})},
        {"reboot", 5, "pw", {}, Cat({{'Z', 'U', 'V', 'O', 0, 5, 0, 9}, mac, {2}, Str("pw")})},
        {"reboot, empty password", 5, "", {}, Cat({{'Z', 'U', 'V', 'O', 0, 5, 0, 7}, mac, {0}})},
        {"dhcp on", 7, "ab", dhcpOn,
         Cat({{'Z', 'U', 'V', 'O', 0, 7, 0, 10, 1}, mac, {2}, Str("ab")})},
        {"dhcp off", 7, "", {}, Cat({{'Z', 'U', 'V', 'O', 0, 7, 0, 8, 0}, mac, {0}})},
        {"country list carries no password",
         11,
         "secret",
         {},
         Cat({{'Z', 'U', 'V', 'O', 0, 11, 0, 6}, mac})},
        {"password cut to 255",
         5,
         longPassword,
         {},
         Cat({{'Z', 'U', 'V', 'O', 0, 5, 1, 6}, mac, {255}, Bytes(255, 'p')})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nvdx::EncodeCommandRequest(ZUVO, c.type, MAC_A, c.password, c.values),
                  c.expected);
    }
}

// Fills each of the six settings whatever the flags say, so that the flags alone decide what the
// encoder writes. Encryption 0x0102 and country 0x012C have two unequal bytes and would reveal a
// wrong byte order.
NVDX_WIRELESS_INFO LabWireless(uint32_t flags) {
    NVDX_WIRELESS_INFO info{};
    info.size = 64;
    info.flags = flags;
    info.ssidLength = 7;
    // The text is copied without a terminator because ssidLength says how much of the slot counts.
    std::memcpy(info.ssid, "lab-net", 7);
    info.anyNetwork = 1;
    info.authentication = 2;
    info.encryption = 0x0102;
    info.keyLength = 5;
    std::memcpy(info.key, "ABCDE", 5);
    info.country = 0x012C;
    return info;
}

// The values hold only a pointer to the caller's structure, so that structure must live until the
// encoder returns. The request, type 9, comes back as bytes of its own.
Bytes EncodeWireless(const NVDX_WIRELESS_INFO& info, std::string_view password) {
    nvdx::CommandValues values;
    values.wireless = &info;
    return nvdx::EncodeCommandRequest(ZUVO, 9, MAC_A, password, values);
}

TEST(NvdxEncode, WirelessRequestWritesTheFlaggedFieldsInFixedOrder) {
    // The fields of LabWireless, in the order they must go on the wire.
    const std::pair<uint32_t, Bytes> fields[] = {
        {NVDX_WL_SSID, Cat({{224, 7}, Str("lab-net")})},
        {NVDX_WL_ANY_NETWORK, {225, 2, 0x00, 0x01}},
        {NVDX_WL_AUTHENTICATION, {227, 2, 0x00, 0x02}},
        {NVDX_WL_ENCRYPTION, {228, 2, 0x01, 0x02}},
        {NVDX_WL_KEY, Cat({{229, 5}, Str("ABCDE")})},
        {NVDX_WL_COUNTRY, {230, 2, 0x01, 0x2C}},
    };
    // The six settings use the six lowest bits, so counting from 0 to 63 goes through each
    // combination, from no field at all to all of them.
    for (uint32_t flags = 0; flags < 64; ++flags) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        // The expected end of the request: the fields whose bit is set, joined in table order.
        // Flags of 33 would take the fields of bits 1 and 32 and skip the rest.
        Bytes tail;
        for (const auto& [bit, field] : fields) {
            if (flags & bit) {
                tail.insert(tail.end(), field.begin(), field.end());
            }
        }
        // MAC, password length and the two characters of "pw" make 9 bytes. With all six fields
        // the tail adds 32, so the payload is at most 41 and the high length byte can stay a
        // constant 0.
        const size_t payload = 6 + 1 + 2 + tail.size();
        const Bytes expected = Cat({{'Z', 'U', 'V', 'O', 0, 9, 0, uint8_t(payload)},
                                    MacBytes(MAC_A),
                                    {2},
                                    Str("pw"),
                                    tail});
        EXPECT_EQ(EncodeWireless(LabWireless(flags), "pw"), expected);
        // Bits without a field add nothing.
        EXPECT_EQ(EncodeWireless(LabWireless(flags | 0xFFFFFFC0u), "pw"), expected);
    }
}

TEST(NvdxEncode, WirelessLengthsBeyondTheSlotsAreCapped) {
    // A caller's length byte must not make the encoder read past ssid or key.
    NVDX_WIRELESS_INFO info = LabWireless(NVDX_WL_SSID | NVDX_WL_KEY);
    // Both slots are filled to the last byte, leaving no zero at which a copy might happen to
    // stop. The ssid slot has 33 bytes, yet only 32 may be sent.
    std::memset(info.ssid, 's', sizeof info.ssid);
    std::memset(info.key, 'k', sizeof info.key);
    // Both lengths exceed their slots. They must come down to 32 and 13, in the length byte as
    // well as in the number of bytes copied: with code and length that is 34 and 15 bytes, and a
    // payload of 56.
    info.ssidLength = 200;
    info.keyLength = 200;
    const Bytes expected = Cat({{'Z', 'U', 'V', 'O', 0, 9, 0, 6 + 1 + 34 + 15},
                                MacBytes(MAC_A),
                                {0, 224, 32},
                                Bytes(32, 's'),
                                {229, 13},
                                Bytes(13, 'k')});
    EXPECT_EQ(EncodeWireless(info, ""), expected);
}

// ---------------------------------------------------------------- decoding

struct FieldCase {
    const char* name;
    // Codes must not repeat in the table. The order test sends all rows in one datagram, forward
    // and backward, and a repeated code could end with a different value each way.
    uint8_t code;
    Bytes value;
    uint32_t flag;      // presence bit in info.flags
    uint32_t wireless;  // presence bit in info.wireless.flags
    uint32_t reply;     // private reply presence bit
    // Looks at the slot of its own field only, because the order test runs all the checks on one
    // record that holds all fields.
    std::function<void(const CNvdxRecord&)> check;
};

// The table is built on the first call and then shared by reference, so callers may keep the
// reference. A wireless row needs two bits: NVDX_HAS_WIRELESS in the main flags and its own bit in
// the wireless flags. A row for a private reply field has neither, only a reply bit.
const std::vector<FieldCase>& FieldTable() {
    using R = const CNvdxRecord&;
    // clang-format off
    static const std::vector<FieldCase> table = {
        {"mac", 1, MacBytes(MAC_A), NVDX_HAS_MAC, 0, 0,
         [](R r) { EXPECT_EQ(MacBytes(r.info.mac), MacBytes(MAC_A)); }},
        {"ip", 2, {192, 168, 1, 10}, NVDX_HAS_IP, 0, 0,
         [](R r) { EXPECT_EQ(r.info.ipAddress, NetOrder(192, 168, 1, 10)); }},
        {"subnet mask", 3, {255, 255, 254, 0}, NVDX_HAS_SUBNET_MASK, 0, 0,
         [](R r) { EXPECT_EQ(r.info.subnetMask, NetOrder(255, 255, 254, 0)); }},
        {"host name", 4, Str("dev-host"), NVDX_HAS_HOST_NAME, 0, 0,
         [](R r) { EXPECT_STREQ(r.info.hostName, "dev-host"); }},
        {"domain", 5, Str("lab.example"), NVDX_HAS_DOMAIN, 0, 0,
         [](R r) { EXPECT_STREQ(r.info.domain, "lab.example"); }},
        {"hardware type", 6, {9}, NVDX_HAS_HARDWARE_TYPE, 0, 0,
         [](R r) { EXPECT_EQ(r.info.hardwareType, 9); }},
        {"hardware revision", 7, {3}, NVDX_HAS_HARDWARE_REVISION, 0, 0,
         [](R r) { EXPECT_EQ(r.info.hardwareRevision, 3); }},
        {"firmware version", 8, Str("Version 47132193_G 05/2004"), NVDX_HAS_FIRMWARE_VERSION, 0, 0,
         [](R r) { EXPECT_STREQ(r.info.firmwareVersion, "Version 47132193_G 05/2004"); }},
        {"message", 9, Str("bad password"), 0, 0, nvdx::REPLY_MESSAGE,
         [](R r) { EXPECT_STREQ(r.message, "bad password"); }},
        {"result", 10, {5}, 0, 0, nvdx::REPLY_RESULT,
         [](R r) { EXPECT_EQ(r.result, 5); }},
        {"gateway", 11, {10, 1, 0, 254}, NVDX_HAS_GATEWAY, 0, 0,
         [](R r) { EXPECT_EQ(r.info.gateway, NetOrder(10, 1, 0, 254)); }},
        {"config error", 12, {0x01, 0x02}, NVDX_HAS_CONFIG_ERROR, 0, 0,
         [](R r) { EXPECT_EQ(r.info.configError, 0x0102); }},
        {"product name", 13, Str("Zuvo Solo KX"), NVDX_HAS_PRODUCT_NAME, 0, 0,
         [](R r) { EXPECT_STREQ(r.info.productName, "Zuvo Solo KX"); }},
        {"value 14", 14, {0xAB, 0xCD}, NVDX_HAS_VALUE14, 0, 0,
         [](R r) { EXPECT_EQ(r.info.value14, 0xABCD); }},
        {"dns server", 15, {8, 8, 4, 4}, NVDX_HAS_DNS_SERVER, 0, 0,
         [](R r) { EXPECT_EQ(r.info.dnsServer, NetOrder(8, 8, 4, 4)); }},
        {"dhcp", 16, {1}, NVDX_HAS_DHCP, 0, 0,
         [](R r) { EXPECT_EQ(r.info.dhcpEnabled, 1); }},
        {"error code", 17, {1}, 0, 0, nvdx::REPLY_ERROR_CODE,
         [](R r) { EXPECT_EQ(r.errorCode, 1); }},
        {"port count", 18, {4}, NVDX_HAS_PORT_COUNT, 0, 0,
         [](R r) { EXPECT_EQ(r.info.portCount, 4); }},
        {"revision mark", 19, {7}, NVDX_HAS_REVISION_MARK, 0, 0,
         [](R r) { EXPECT_EQ(r.info.revisionMark, 7); }},
        {"ssid", 224, Str("lab-net"), NVDX_HAS_WIRELESS, NVDX_WL_SSID, 0,
         [](R r) {
             // The length and a terminator are both expected, so the slot can be read either way.
             EXPECT_EQ(r.info.wireless.ssidLength, 7);
             EXPECT_STREQ(reinterpret_cast<const char*>(r.info.wireless.ssid), "lab-net");
         }},
        {"any network", 225, {0, 1}, NVDX_HAS_WIRELESS, NVDX_WL_ANY_NETWORK, 0,
         [](R r) { EXPECT_EQ(r.info.wireless.anyNetwork, 1); }},
        {"authentication", 227, {0, 2}, NVDX_HAS_WIRELESS, NVDX_WL_AUTHENTICATION, 0,
         [](R r) { EXPECT_EQ(r.info.wireless.authentication, 2); }},
        {"encryption", 228, {0, 2}, NVDX_HAS_WIRELESS, NVDX_WL_ENCRYPTION, 0,
         [](R r) { EXPECT_EQ(r.info.wireless.encryption, 2); }},
        {"key", 229, Str("ABCDE"), NVDX_HAS_WIRELESS, NVDX_WL_KEY, 0,
         [](R r) {
             // The key is compared by its length, since a key of 13 bytes fills the slot and
             // leaves no place for a terminator.
             EXPECT_EQ(r.info.wireless.keyLength, 5);
             EXPECT_EQ(Bytes(r.info.wireless.key, r.info.wireless.key + 5), Str("ABCDE"));
         }},
        {"country", 230, {0x01, 0x2C}, NVDX_HAS_WIRELESS, NVDX_WL_COUNTRY, 0,
         [](R r) { EXPECT_EQ(r.info.wireless.country, 300); }},
        {"country list", 231, {0x00, 0x05, 0x01, 0x2C}, 0, 0, nvdx::REPLY_COUNTRY_LIST,
         [](R r) { EXPECT_EQ(Countries(r), (std::vector<uint16_t>{5, 300})); }},
    };
    // clang-format on
    return table;
}

// Decoded with a foreign magic so that no derivation adds bits of its own.
TEST(NvdxDecode, EveryFieldFillsItsSlotAndSetsOnlyItsPresenceBit) {
    for (const FieldCase& c : FieldTable()) {
        SCOPED_TRACE(c.name);
        CDatagram datagram(2, FOREIGN);
        // The other rows get a MAC so that the expected flags are alike. The MAC row brings its
        // own, and a second one would blur which of the two filled the slot.
        if (c.code != nvdx::FIELD_MAC) {
            datagram.Mac(MAC_B);
        }
        datagram.Field(c.code, c.value);
        CNvdxRecord record;
        ASSERT_TRUE(Decode(datagram.bytes(), record, FOREIGN));
        // The comparison is with the full set of bits, not a test of one bit, so a field that also
        // sets a neighbour's bit fails. For the MAC row the two bits are the same and the OR
        // changes nothing.
        EXPECT_EQ(record.info.flags, NVDX_HAS_MAC | c.flag);
        EXPECT_EQ(record.info.wireless.flags, c.wireless);
        EXPECT_EQ(record.replyFlags, c.reply);
        c.check(record);
    }
}

// Sends the whole table in both directions and expects the same record. This needs the foreign
// magic too: with ZUVO, values worked out from others might mix with the reported ones.
TEST(NvdxDecode, FieldOrderCarriesNoMeaning) {
    CDatagram forward(2, FOREIGN);
    CDatagram backward(2, FOREIGN);
    const auto& table = FieldTable();
    uint32_t flags = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        forward.Field(table[i].code, table[i].value);
        backward.Field(table[table.size() - 1 - i].code, table[table.size() - 1 - i].value);
        flags |= table[i].flag;
    }
    CNvdxRecord one;
    CNvdxRecord other;
    ASSERT_TRUE(Decode(forward.bytes(), one, FOREIGN));
    ASSERT_TRUE(Decode(backward.bytes(), other, FOREIGN));
    EXPECT_EQ(one.info.flags, flags);
    // All six wireless bits here, and all four private reply bits on the next line, since the
    // datagram carries each field of the table.
    EXPECT_EQ(one.info.wireless.flags, 0x3Fu);
    EXPECT_EQ(one.replyFlags, 0xFu);
    for (const FieldCase& c : table) {
        SCOPED_TRACE(c.name);
        c.check(one);
    }
    // Comparing raw memory is sound only because Decode zeroes the info block, padding included,
    // before each run.
    EXPECT_EQ(std::memcmp(&one.info, &other.info, sizeof one.info), 0);
    // The private fields lie outside the zeroed block, so they are compared one by one, and the
    // message as text, up to its terminator.
    EXPECT_EQ(std::make_tuple(one.replyFlags, one.result, one.errorCode, std::string(one.message)),
              std::make_tuple(other.replyFlags, other.result, other.errorCode,
                              std::string(other.message)));
    EXPECT_EQ(Countries(one), Countries(other));
}

// A number may come in 1, 2 or 4 bytes, high byte first, whatever the width of its slot, and the
// slot keeps the low end. Config error DE AD 01 02 becomes 0x0102; a DHCP value of 00 00 01 00
// becomes 0, although the number sent is not 0.
TEST(NvdxDecode, IntFieldsOfLength124KeepTheLowBits) {
    using R = const CNvdxRecord&;
    const struct {
        const char* name;
        uint8_t code;
        Bytes value;
        // Widens the slot to 32 bits, so that slots of different widths share one table.
        std::function<uint32_t(R)> slot;
        uint32_t expected;
    } cases[] = {
        // clang-format off
        {"dhcp, 1 byte", 16, {1}, [](R r) { return r.info.dhcpEnabled; }, 1},
        {"dhcp, 2 bytes 0x0101", 16, {1, 1}, [](R r) { return r.info.dhcpEnabled; }, 1},
        {"dhcp, 4 bytes 0x100", 16, {0, 0, 1, 0}, [](R r) { return r.info.dhcpEnabled; }, 0},
        {"hardware type, 4 bytes", 6, {0x12, 0x34, 0x56, 9},
         [](R r) { return r.info.hardwareType; }, 9},
        {"hardware revision, 2 bytes", 7, {0xFF, 3},
         [](R r) { return r.info.hardwareRevision; }, 3},
        {"port count, 2 bytes", 18, {1, 0x10}, [](R r) { return r.info.portCount; }, 0x10},
        {"revision mark, 4 bytes", 19, {0, 0, 0, 1}, [](R r) { return r.info.revisionMark; }, 1},
        {"result, 2 bytes", 10, {1, 5}, [](R r) { return r.result; }, 5},
        {"error code, 4 bytes", 17, {0, 0, 2, 1}, [](R r) { return r.errorCode; }, 1},
        {"config error, 1 byte", 12, {7}, [](R r) { return r.info.configError; }, 7},
        {"config error, 4 bytes", 12, {0xDE, 0xAD, 1, 2},
         [](R r) { return r.info.configError; }, 0x0102},
        {"value 14, 1 byte", 14, {0xCD}, [](R r) { return r.info.value14; }, 0xCD},
        {"value 14, 4 bytes", 14, {0, 1, 0xAB, 0xCD}, [](R r) { return r.info.value14; }, 0xABCD},
        {"any network, 4 bytes", 225, {0, 2, 0, 1},
         [](R r) { return r.info.wireless.anyNetwork; }, 1},
        {"authentication, 1 byte", 227, {2}, [](R r) { return r.info.wireless.authentication; }, 2},
        {"encryption, 4 bytes", 228, {0xFF, 0xFF, 0, 2},
         [](R r) { return r.info.wireless.encryption; }, 2},
        {"country, 1 byte", 230, {0x2C}, [](R r) { return r.info.wireless.country; }, 0x2C},
        {"country, 4 bytes", 230, {0, 0, 1, 0x2C},
         [](R r) { return r.info.wireless.country; }, 300},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNvdxRecord record;
        ASSERT_TRUE(
            Decode(CDatagram(2, FOREIGN).Mac().Field(c.code, c.value).bytes(), record, FOREIGN));
        EXPECT_EQ(c.slot(record), c.expected);
    }
}

// MACs must have exactly 6 bytes, IPv4 addresses exactly 4, and numbers 1, 2 or 4. Another length
// is not skipped or cut, as it is for unlisted codes and long texts; it makes the decoder refuse
// the datagram.
TEST(NvdxDecode, AnInvalidFieldRejectsTheWholeReply) {
    const struct {
        const char* name;
        uint8_t code;
        size_t length;
    } cases[] = {
        {"mac of 5", 1, 5},           {"mac of 7", 1, 7},
        {"mac of 0", 1, 0},           {"ip of 3", 2, 3},
        {"subnet mask of 5", 3, 5},   {"gateway of 0", 11, 0},
        {"dns server of 8", 15, 8},   {"hardware type of 3", 6, 3},
        {"hardware type of 0", 6, 0}, {"revision of 3", 7, 3},
        {"result of 3", 10, 3},       {"config error of 3", 12, 3},
        {"config error of 8", 12, 8}, {"value 14 of 3", 14, 3},
        {"dhcp of 3", 16, 3},         {"error code of 3", 17, 3},
        {"port count of 3", 18, 3},   {"revision mark of 3", 19, 3},
        {"any network of 3", 225, 3}, {"authentication of 3", 227, 3},
        {"encryption of 3", 228, 3},  {"country of 3", 230, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNvdxRecord record;
        // The length byte tells the truth about the value, and a sound field stands on either
        // side. The refusal can therefore come only from the width of the value, not from running
        // out of bytes.
        EXPECT_FALSE(Decode(CDatagram()
                                .Mac()
                                .Field(c.code, Bytes(c.length, 1))
                                .Text(nvdx::FIELD_HOST_NAME, "after")
                                .bytes(),
                            record));
    }
}

TEST(NvdxDecode, UnlistedCodesAreSkippedByTheirLength) {
    CNvdxRecord record;
    // The skipped fields include the shortest possible, code 0 with no value, and the longest, 255
    // bytes. A skip that was off by one would miss the host name behind them.
    ASSERT_TRUE(Decode(CDatagram()
                           .Field(226, {1, 2, 3})
                           .Mac()
                           .Field(99, Bytes(7, 0xEE))  // no MAC, despite its shape
                           .Field(0, {})
                           .Field(255, Bytes(255, 4))
                           .Text(nvdx::FIELD_HOST_NAME, "host")
                           .bytes(),
                       record));
    EXPECT_EQ(record.info.flags, NVDX_HAS_MAC | NVDX_HAS_HOST_NAME);
    EXPECT_EQ(MacBytes(record.info.mac), MacBytes(MAC_A));
    EXPECT_STREQ(record.info.hostName, "host");
}

// Texts and wireless byte strings that are too long are shortened, not refused, unlike numbers of
// a wrong width.
TEST(NvdxDecode, LongValuesAreCutToTheirSlots) {
    // The one-byte length caps texts at 255 on the wire: the slot takes them whole.
    const std::string text(255, 't');
    const struct {
        uint8_t code;
        std::function<const char*(const CNvdxRecord&)> slot;
    } texts[] = {
        {4, [](const CNvdxRecord& r) { return r.info.hostName; }},
        {5, [](const CNvdxRecord& r) { return r.info.domain; }},
        {8, [](const CNvdxRecord& r) { return r.info.firmwareVersion; }},
        {9, [](const CNvdxRecord& r) { return r.message; }},
        {13, [](const CNvdxRecord& r) { return r.info.productName; }},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE("text code " + std::to_string(t.code));
        CNvdxRecord record;
        // A foreign magic keeps the firmware and product texts from setting off a derivation, so
        // only the copying is at work.
        ASSERT_TRUE(
            Decode(CDatagram(2, FOREIGN).Mac().Text(t.code, text).bytes(), record, FOREIGN));
        EXPECT_EQ(std::string(t.slot(record)), text);
    }

    const struct {
        // Each row is tried at an exact fit, at one byte too many and at the longest value the
        // wire allows.
        size_t ssid, key, keptSsid, keptKey;
    } bytes[] = {{32, 13, 32, 13}, {33, 14, 32, 13}, {255, 255, 32, 13}};
    for (const auto& b : bytes) {
        SCOPED_TRACE("ssid " + std::to_string(b.ssid) + ", key " + std::to_string(b.key));
        CNvdxRecord record;
        ASSERT_TRUE(Decode(CDatagram()
                               .Mac()
                               .Field(nvdx::FIELD_SSID, Bytes(b.ssid, 's'))
                               .Field(nvdx::FIELD_KEY, Bytes(b.key, 'k'))
                               .Field(nvdx::FIELD_COUNTRY, {0, 9})
                               .bytes(),
                           record));
        const NVDX_WIRELESS_INFO& w = record.info.wireless;
        EXPECT_EQ(w.ssidLength, b.keptSsid);
        // All 33 bytes of the slot are compared: 32 of text and the closing zero, which a
        // full-length ssid must not push out.
        EXPECT_EQ(Bytes(w.ssid, w.ssid + 33), Cat({Bytes(b.keptSsid, 's'), {0}}));
        EXPECT_EQ(w.keyLength, b.keptKey);
        EXPECT_EQ(Bytes(w.key, w.key + 13), Bytes(13, 'k'));
        EXPECT_EQ(w.country, 9);  // the cut key left the next slot alone
        EXPECT_EQ(w.flags, NVDX_WL_SSID | NVDX_WL_KEY | NVDX_WL_COUNTRY);
    }
}

// Codes are two bytes each, high byte first, so 01 2C is 300 and 2C 01 is 0x2C01. A last byte
// without a partner is dropped and does not make the reply invalid.
TEST(NvdxDecode, CountryListKeepsFirstOccurrencesInArrivalOrder) {
    const struct {
        const char* name;
        std::vector<Bytes> fields;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"repeats", {{0, 1, 0, 5, 0, 1, 0, 7}}, {1, 5, 7}},
        {"odd last byte", {{0, 1, 0, 5, 7}}, {1, 5}},
        {"only one byte", {{7}}, {}},
        {"big-endian", {{0x01, 0x2C, 0x2C, 0x01}}, {300, 0x2C01}},
        {"over two fields", {{0, 1, 0, 5}, {0, 5, 0, 9}}, {1, 5, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDatagram datagram(12);
        datagram.Mac();
        // The row with two lists sends 1, 5 and then 5, 9 and expects 1, 5, 9: a second field adds
        // to the first, and repeats are looked for across both.
        for (const Bytes& field : c.fields) {
            datagram.Field(nvdx::FIELD_COUNTRY_LIST, field);
        }
        CNvdxRecord record;
        ASSERT_TRUE(Decode(datagram.bytes(), record, ZUVO, 12));
        // The presence bit is expected in each row, even where a lone byte yields no code. The bit
        // thus says that a list field came, not that the list holds something.
        EXPECT_EQ(record.replyFlags, nvdx::REPLY_COUNTRY_LIST);
        EXPECT_EQ(Countries(record), c.expected);
    }
}

// What a country list reply may hand to the caller: codes only when the
// device accepted, never more than the caller's capacity.
TEST(NvdxDecode, CountryCodesReachTheCallerOnlyFromAnAcceptingReply) {
    Bytes many;
    std::vector<uint16_t> first100;
    // The 120 codes take 240 bytes, which still fits one field. They are all different, so the
    // drop to 100 can come only from the capacity and not from removing repeats.
    for (uint8_t code = 1; code <= 120; ++code) {
        many.insert(many.end(), {0, code});
        if (code <= 100) {
            first100.push_back(code);
        }
    }
    const struct {
        const char* name;
        std::vector<std::pair<uint8_t, Bytes>> fields;
        // How many codes the caller's buffer may take, counted in codes and not in bytes.
        unsigned int capacity;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"accepted", {{nvdx::FIELD_RESULT, {0}}, {nvdx::FIELD_COUNTRY_LIST, {0, 3, 0, 9}}}, 8,
         {3, 9}},
        {"no result field", {{nvdx::FIELD_COUNTRY_LIST, {0, 3}}}, 8, {3}},
        {"cut to the capacity", {{nvdx::FIELD_COUNTRY_LIST, many}}, 100, first100},
        {"refused with 7", {{nvdx::FIELD_RESULT, {7}}, {nvdx::FIELD_COUNTRY_LIST, {0, 3, 0, 9}}},
         8, {}},
        {"refused without a list", {{nvdx::FIELD_RESULT, {7}}}, 8, {}},
        {"no list", {{nvdx::FIELD_RESULT, {0}}}, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDatagram datagram(12);
        datagram.Mac();
        for (const auto& [code, value] : c.fields) {
            datagram.Field(code, value);
        }
        CNvdxRecord record;
        ASSERT_TRUE(Decode(datagram.bytes(), record, ZUVO, 12));
        // One element more than the capacity, all preset to a marker. After 100 copied codes,
        // index 100 is still inside the buffer and must still hold the marker.
        std::vector<uint16_t> buffer(c.capacity + 1, 0xABCD);
        // A result other than 0 holds back a list that did arrive, as in the row refused with 7. A
        // reply without a result field counts as accepted.
        const unsigned int copied = nvdx::CopyCountryCodes(record, buffer.data(), c.capacity);
        // This has to stop the test on a mismatch, because the count is used next as an offset
        // into the buffer.
        ASSERT_EQ(copied, c.expected.size());
        EXPECT_EQ(std::vector<uint16_t>(buffer.begin(), buffer.begin() + copied), c.expected);
        EXPECT_EQ(buffer[copied], 0xABCD) << "written past the codes";
    }
}

// The gaps are filled in a chain: a hardware type gives a missing product name, and a product
// name, reported or derived, gives a missing port count. Type 9 becomes "Termora KX 4" and that
// becomes 4 ports. A reported value is kept, so type 9 with a reported "Zuvo Solo KX" ends with 1
// port, not 4.
TEST(NvdxDecode, ZuvoMagicCompletesProductNameAndPortCount) {
    using Fields = std::vector<std::pair<uint8_t, Bytes>>;
    const struct {
        const char* name;
        uint32_t magic;
        Fields fields;
        const char* product;
        bool productBit;
        int ports;  // -1: no port count
    } cases[] = {
        {"type 9", ZUVO, {{6, {9}}, {8, Str("Version 47132193_K")}}, "Termora KX 4", true, 4},
        {"type 0 takes the first row of type 0", ZUVO, {{6, {0}}}, "Termora KX 2 VLD", true, 2},
        {"type 3", ZUVO, {{6, {3}}}, "Termora KX 32", true, 32},
        {"type 12 shares its name with type 8", ZUVO, {{6, {12}}}, "Termora KX 2", true, 2},
        {"type 16, the last numbered row", ZUVO, {{6, {16}}}, "Zuvo Solo BX", true, 1},
        {"unknown type", ZUVO, {{6, {17}}}, "", false, -1},
        {"product without port count",
         ZUVO,
         {{13, Str("Termora KX 16 Rack")}},
         "Termora KX 16 Rack",
         true,
         16},
        {"second row of type 0 by name",
         ZUVO,
         {{13, Str("Termora KX 4 VLD")}},
         "Termora KX 4 VLD",
         true,
         4},
        {"reported product wins over type",
         ZUVO,
         {{6, {9}}, {13, Str("Zuvo Solo KX")}},
         "Zuvo Solo KX",
         true,
         1},
        {"reported port count wins", ZUVO, {{6, {9}}, {18, {7}}}, "Termora KX 4", true, 7},
        {"unknown product", ZUVO, {{13, Str("Termora KX 64")}}, "Termora KX 64", true, -1},
        {"names match exactly", ZUVO, {{13, Str("termora kx 4")}}, "termora kx 4", true, -1},
        {"name prefix is no match", ZUVO, {{13, Str("Termora KX 4 ")}}, "Termora KX 4 ", true, -1},
        {"neither type nor product", ZUVO, {{4, Str("host")}}, "", false, -1},
        {"foreign magic, type 9",
         FOREIGN,
         {{6, {9}}, {8, Str("Version 47132193_G")}},
         "",
         false,
         -1},
        {"foreign magic, product", FOREIGN, {{13, Str("Termora KX 8")}}, "Termora KX 8", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDatagram datagram(2, c.magic);
        datagram.Mac();
        for (const auto& [code, value] : c.fields) {
            datagram.Field(code, value);
        }
        CNvdxRecord record;
        ASSERT_TRUE(Decode(datagram.bytes(), record, c.magic));
        EXPECT_STREQ(record.info.productName, c.product);
        // A derived name sets the same bit as a reported one, so the flags alone do not tell where
        // the value came from.
        EXPECT_EQ((record.info.flags & NVDX_HAS_PRODUCT_NAME) != 0, c.productBit);
        EXPECT_EQ((record.info.flags & NVDX_HAS_PORT_COUNT) != 0, c.ports >= 0);
        // With no count to be had, the slot keeps the 0 from the preparation. Only the bit
        // separates that from a reported 0.
        EXPECT_EQ(record.info.portCount, c.ports >= 0 ? c.ports : 0);
        // One of the foreign rows carries firmware "47132193_G", which earns the mark under ZUVO.
        // Here it must not.
        if (c.magic != ZUVO) {
            EXPECT_EQ(record.info.flags & NVDX_HAS_REVISION_MARK, 0u);
        }
    }
}

// The mark depends on part number and revision letter: 47132193 has it at H but not at K, 47132659
// at E but not at F. Of several plain "Version" entries the first decides, yet a later "release_"
// entry can still earn the mark. Case matters, the space after "Version" does not, and a full
// eight-digit number with no letter is enough.
TEST(NvdxDecode, RevisionMarkFromTheFirmwareVersion) {
    using namespace std::string_literals;
    const struct {
        // A std::string, because two rows have a zero byte in the middle and must reach the wire
        // at full length. The two longest rows are 239 + 16 and 240 + 15 characters, both exactly
        // 255.
        std::string firmware;
        bool mark;
    } cases[] = {
        {"Version 47132193_G 05/2004", true},
        {"Version 47132193_H", true},
        {"Version 47132193_K", false},
        {"Version 47132051_A", true},
        {"Version 47132659_E", true},
        {"Version 47132659_F", false},
        {"Version 47130000_A", false},
        {"Build 12 Version 47132436_C", true},
        {"Version 47132193_A Version 47132193_K", true},
        {"Version 47132193_K Version 47132193_A", false},
        {"Version release_47132051_F", true},
        {"Version release_47132051_H", false},
        {"Version 47132193_K Version release_47132051_A", true},
        {"Version release_12345678_A", false},
        {"Version release_9 Version release_47132051_A", false},
        {"VersionXVersion release_47132051_A", true},
        {"VersionX Version 47132193_G", true},
        {"Version47132409_A", true},
        {"version 47132409_A", false},
        {"Firmware 47132409_A", false},
        {"Version 4713219", false},
        {"Version 47132193", true},
        {"", false},
        {"12345Version 47132193_G", true},
        {"Build 1 Version 47132193_G", true},
        // The text ends at a zero byte; what follows it is not the device's.
        {"Version 47132193_K\0Version release_47132051_A"s, false},
        {"Version 4713"s + '\0' + "2193_G", false},
        // A full 255-byte text with the part number at its very end.
        {std::string(239, 'x') + "Version 47132193", true},
        {std::string(240, 'x') + "Version 4713219", false},
    };
    for (const auto& c : cases) {
        // Through c_str() the trace ends at an embedded zero, so rows with one print only their
        // first part.
        SCOPED_TRACE(c.firmware.c_str());
        CNvdxRecord record;
        ASSERT_TRUE(Decode(CDatagram().Mac().Text(nvdx::FIELD_FIRMWARE_VERSION, c.firmware).bytes(),
                           record));
        EXPECT_EQ((record.info.flags & NVDX_HAS_REVISION_MARK) != 0, c.mark);
        EXPECT_EQ(record.info.revisionMark, c.mark ? 1 : 0);
    }

    CNvdxRecord record;
    // The firmware alone would give a mark of 1. The reported 0 must stand, with its presence bit
    // set, so what counts is that the field came and not its value.
    ASSERT_TRUE(Decode(CDatagram()
                           .Mac()
                           .Text(nvdx::FIELD_FIRMWARE_VERSION, "Version 47132193_G")
                           .Field(nvdx::FIELD_REVISION_MARK, {0})
                           .bytes(),
                       record));
    EXPECT_NE(record.info.flags & NVDX_HAS_REVISION_MARK, 0u);
    EXPECT_EQ(record.info.revisionMark, 0) << "a reported mark is not derived again";

    // Hardware type 9 is enough for a product name and a port count, but the mark has no source
    // other than the firmware text. The record is reused, which works because Decode prepares it
    // again.
    ASSERT_TRUE(Decode(CDatagram().Mac().Field(nvdx::FIELD_HARDWARE_TYPE, {9}).bytes(), record));
    EXPECT_EQ(record.info.flags & NVDX_HAS_REVISION_MARK, 0u) << "no firmware version";
}

// A datagram counts as a reply only if it has a full 8-byte header, the right magic and the very
// type that was asked for. Type 0x0202 is there for a decoder that looks at the low byte alone,
// and 7 bytes is one short of a header.
TEST(NvdxDecode, OtherDatagramsAreNoRepliesAndLeaveTheRecordAlone) {
    const Bytes good = CDatagram().Mac().bytes();
    const struct {
        const char* name;
        Bytes datagram;
        // Replies are numbered one above their requests: 1 is answered by 2, 3 by 4 and 11 by 12.
        uint16_t expectedType;
        bool ok;
    } cases[] = {
        {"discovery reply", good, 2, true},
        {"set-network reply", CDatagram(4).Mac().bytes(), 4, true},
        {"country list reply", CDatagram(12).Mac().bytes(), 12, true},
        {"other magic", CDatagram(2, ZUVO + 1).Mac().bytes(), 2, false},
        {"magic little-endian", CDatagram(2, 0x4F56555A).Mac().bytes(), 2, false},
        {"discovery request", CDatagram(1).Mac().bytes(), 2, false},
        {"set-network reply to a discovery", CDatagram(4).Mac().bytes(), 2, false},
        {"discovery reply to a set-network", good, 4, false},
        {"type in the low byte only", CDatagram(0x0202).Mac().bytes(), 2, false},
        {"7 bytes", Bytes(good.begin(), good.begin() + 7), 2, false},
        {"4 bytes", Bytes(good.begin(), good.begin() + 4), 2, false},
        {"empty", {}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNvdxRecord record;
        nvdx::PrepareRecord(record, ZUVO);
        // Plants recognisable leftovers after the preparation. Decode would wipe them, so this
        // test goes through DecodeOnly.
        record.info.flags = 0x5A5A;
        record.info.wireless.flags = 0x3;
        std::strcpy(record.info.hostName, "earlier");
        record.replyFlags = 0x7;
        EXPECT_EQ(DecodeOnly(c.datagram, record, ZUVO, c.expectedType), c.ok);
        // Only a refusal must leave the leftovers alone; an accepted datagram is free to replace
        // them.
        if (!c.ok) {
            EXPECT_EQ(record.info.flags, 0x5A5Au);
            EXPECT_EQ(record.info.wireless.flags, 0x3u);
            EXPECT_STREQ(record.info.hostName, "earlier");
            EXPECT_EQ(record.replyFlags, 0x7u);
        }
    }
}

// The decoder itself has to reset the presence bits, as no preparation takes place between the two
// datagrams. Only the bits are checked, so a reader must consult the bit before trusting a slot.
TEST(NvdxDecode, PresenceBitsOfAnEarlierDatagramAreCleared) {
    CNvdxRecord record;
    ASSERT_TRUE(Decode(CDatagram()
                           .Mac()
                           .Text(nvdx::FIELD_HOST_NAME, "host")
                           .Field(nvdx::FIELD_SSID, Str("net"))
                           .Field(nvdx::FIELD_RESULT, {1})
                           .bytes(),
                       record));
    ASSERT_TRUE(DecodeOnly(CDatagram().Mac(MAC_B).bytes(), record));
    EXPECT_EQ(record.info.flags, NVDX_HAS_MAC);
    EXPECT_EQ(record.info.wireless.flags, 0u);
    EXPECT_EQ(record.replyFlags, 0u);
}

// A header without fields decodes, but it names no sender. It therefore matches no request, not
// even a broadcast, and success of the decoder alone does not make a datagram an answer.
TEST(NvdxDecode, EmptyPayloadIsAValidReplyThatAnswersNothing) {
    CNvdxRecord record;
    const Bytes header = CDatagram().bytes();
    ASSERT_EQ(header.size(), 8u);
    ASSERT_TRUE(Decode(header, record));
    EXPECT_EQ(record.info.flags, 0u);
    EXPECT_FALSE(nvdx::IsAnswerTo(record, BROADCAST));
}

TEST(NvdxDecode, NothingIsReadBeyondTheReceivedOrDeclaredBytes) {
    // The MAC field takes 8 bytes and the host name field 10, so the payload is 18. Declaring 19
    // promises a byte that never came; declaring 15 leaves 5 of the 8 characters of the name.
    CDatagram full = CDatagram().Mac().Text(nvdx::FIELD_HOST_NAME, "hostname");
    const uint16_t payload = uint16_t(full.PayloadSize());
    // Two limits apply, the bytes received and the length declared, and a field must end within
    // both. Each row copies the full datagram or builds a new one, so the rows do not disturb each
    // other.
    const struct {
        const char* name;
        Bytes datagram;
        bool ok;
    } cases[] = {
        {"declared 1 more than received", CDatagram(full).DeclareLength(payload + 1).bytes(),
         false},
        {"declared far more than received", CDatagram(full).DeclareLength(0xFFFF).bytes(), false},
        {"value runs past the received end", CDatagram().Mac().Raw({4, 10, 'a', 'b'}).bytes(),
         false},
        {"value runs past the declared end", CDatagram(full).DeclareLength(payload - 3).bytes(),
         false},
        {"field header cut after its code", CDatagram().Mac().Raw({4}).bytes(), false},
        {"MAC cut by the declared end", CDatagram().Mac().DeclareLength(5).bytes(), false},
        {"trailing bytes are ignored",
         CDatagram(full).Trailing({1, 5, 1, 2, 3, 4, 5, 4, 20, 'x'}).bytes(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNvdxRecord record;
        EXPECT_EQ(Decode(c.datagram, record), c.ok);
        if (c.ok) {
            // The ignored tail begins with a MAC field of 5 bytes, which would get the reply
            // refused if it were decoded. Success thus shows that decoding stopped at the declared
            // end.
            EXPECT_EQ(record.info.flags, NVDX_HAS_MAC | NVDX_HAS_HOST_NAME);
            EXPECT_STREQ(record.info.hostName, "hostname");
        }
    }
}

TEST(NvdxMatch, AReplyAnswersTheBroadcastAndItsOwnMac) {
    CNvdxRecord fromA;
    ASSERT_TRUE(Decode(CDatagram().Mac(MAC_A).bytes(), fromA));
    uint8_t nearA[6];
    std::memcpy(nearA, MAC_A, 6);
    // Flips the lowest bit of the last byte, 0x56 to 0x57, so that a comparison of fewer than six
    // bytes would wrongly match.
    nearA[5] ^= 1;
    EXPECT_TRUE(nvdx::IsAnswerTo(fromA, BROADCAST));
    EXPECT_TRUE(nvdx::IsAnswerTo(fromA, MAC_A));
    EXPECT_FALSE(nvdx::IsAnswerTo(fromA, MAC_B));
    EXPECT_FALSE(nvdx::IsAnswerTo(fromA, nearA));

    // The MAC slot of this record holds zeros from the preparation. Without a look at the presence
    // bit it would match an all-zero address, and a broadcast would accept a reply whose sender is
    // unknown.
    CNvdxRecord noMac;
    ASSERT_TRUE(Decode(CDatagram().Text(nvdx::FIELD_HOST_NAME, "host").bytes(), noMac));
    const uint8_t zeros[6] = {};
    EXPECT_FALSE(nvdx::IsAnswerTo(noMac, BROADCAST));
    EXPECT_FALSE(nvdx::IsAnswerTo(noMac, zeros)) << "an absent MAC is not the zero MAC";
}

}  // namespace
