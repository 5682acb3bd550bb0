// The simulator's own reading of requests and writing of replies, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/SimDevice.h"
#include "sim/SimWire.h"

using namespace zvsim;

namespace {

using Bytes = std::vector<uint8_t>;

// The same address twice: as bytes for building datagrams, and as the type the decoder returns.
// The two have to stay equal.
const Bytes MAC = {0x02, 0x00, 0x00, 0x11, 0x22, 0x33};
const CSimMac SIM_MAC = {0x02, 0x00, 0x00, 0x11, 0x22, 0x33};

// Joins the parts in order without adding anything between them, so a datagram can be written
// field by field.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Eight bytes: the magic, then type and length with the high byte first. Type 3 with length 25
// ends in 0, 3, 0, 25. The length is taken as given and not worked out from the payload, which
// lets a test announce a wrong one.
Bytes Header(uint16_t type, uint16_t length, const std::string& magic = "ZUVO") {
    Bytes h = Text(magic);
    h.insert(h.end(), {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
                       static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    return h;
}

// Reads with the usual magic. Tests for another magic call DecodeRequest() themselves.
CSimRequest Decode(const Bytes& b) {
    return DecodeRequest(b.data(), b.size(), SIM_MAGIC_ZUVO);
}

}  // namespace

TEST(SimWireRequest, EachRequestTypeDecodesFromItsLayout) {
    // Discovery and country list: 14 bytes.
    {
        const CSimRequest r = Decode(Cat({Header(1, 6), Bytes(6, 0xFF)}));
        ASSERT_TRUE(r.valid) << r.problem;
        EXPECT_EQ(SIM_BROADCAST_MAC, *r.target);
        // No password field in this layout, so the optional is unset. That is not the same as the
        // empty password in the reboot case below.
        EXPECT_FALSE(r.password);
    }
    {
        const CSimRequest r = Decode(Cat({Header(11, 6), MAC}));
        ASSERT_TRUE(r.valid) << r.problem;
        EXPECT_EQ(SIM_MAC, *r.target);
    }
    // Set network: IP, mask, gateway, MAC, password; n + 27 bytes.
    {
        // The 19 is three addresses of 4 bytes, the MAC's 6 and the password's length byte; the 6
        // is the password itself. With the header's 8 bytes that makes n + 27.
        const Bytes b = Cat({Header(3, 19 + 6),
                             {10, 1, 0, 50},
                             {255, 255, 255, 0},
                             {10, 1, 0, 1},
                             MAC,
                             {6},
                             Text("secret")});
        ASSERT_EQ(6u + 27u, b.size());
        const CSimRequest r = Decode(b);
        ASSERT_TRUE(r.valid) << r.problem;
        EXPECT_EQ(0x0A010032u, r.ip);
        EXPECT_EQ(0xFFFFFF00u, r.mask);
        EXPECT_EQ(0x0A010001u, r.gateway);
        EXPECT_EQ(SIM_MAC, *r.target);
        EXPECT_EQ("secret", *r.password);
    }
    // Reboot: n + 15 bytes; an empty password is one length byte 0.
    {
        const Bytes b = Cat({Header(5, 7), MAC, {0}});
        ASSERT_EQ(15u, b.size());
        const CSimRequest r = Decode(b);
        ASSERT_TRUE(r.valid) << r.problem;
        // Set but empty, since the length byte was there.
        EXPECT_EQ("", *r.password);
    }
    // DHCP: switch byte first; n + 16 bytes.
    for (uint8_t sw : {0, 1}) {
        // The 8 is the switch byte, the MAC and the password's length byte; the 2 is the password.
        const Bytes b = Cat({Header(7, 8 + 2), {sw}, MAC, {2}, Text("pw")});
        ASSERT_EQ(2u + 16u, b.size());
        const CSimRequest r = Decode(b);
        ASSERT_TRUE(r.valid) << r.problem;
        EXPECT_EQ(sw == 1, r.dhcpOn);
        EXPECT_EQ("pw", *r.password);
    }
    // Wireless: the settings follow the password as a field list; 226 is no
    // wireless code and is stepped over.
    {
        // Each field is a code, a length and that many bytes. The integers come in lengths of 1, 2
        // and 4 and must all be read, high byte first: 0x03, 0x48 is 840.
        const Bytes fields = Cat({{224, 3},
                                  Text("lab"),
                                  {225, 2, 0, 1},
                                  {226, 1, 9},
                                  {227, 1, 2},
                                  {228, 4, 0, 0, 0, 2},
                                  {229, 5},
                                  Text("12345"),
                                  {230, 2, 0x03, 0x48}});
        // The 7 covers the MAC and the length byte of an empty password, so the field list starts
        // right behind that 0.
        const Bytes b =
            Cat({Header(9, static_cast<uint16_t>(7 + fields.size())), MAC, {0}, fields});
        const CSimRequest r = Decode(b);
        ASSERT_TRUE(r.valid) << r.problem;
        EXPECT_EQ("lab", *r.wireless.ssid);
        EXPECT_EQ(1, *r.wireless.anyNetwork);
        EXPECT_EQ(2, *r.wireless.authentication);
        EXPECT_EQ(2, *r.wireless.encryption);
        EXPECT_EQ("12345", *r.wireless.key);
        EXPECT_EQ(840, *r.wireless.country);
    }
}

TEST(SimWireRequest, WirelessRequestKeepsOnlyWhatWasSentAndCutsLongValues) {
    const Bytes ssid(40, 'S');
    const Bytes key(20, 'K');
    // The two lengths are true to the bytes that follow, so the datagram itself is well formed and
    // only the values are too long.
    const Bytes fields = Cat({{224, 40}, ssid, {229, 20}, key});
    const CSimRequest r =
        Decode(Cat({Header(9, static_cast<uint16_t>(7 + fields.size())), MAC, {0}, fields}));
    ASSERT_TRUE(r.valid) << r.problem;
    // Values are cut, not refused: 40 bytes become 32 for the network name and 20 become 13 for
    // the key.
    EXPECT_EQ(std::string(32, 'S'), *r.wireless.ssid);
    EXPECT_EQ(std::string(13, 'K'), *r.wireless.key);
    // A field that was not sent stays unset, so the device can tell it from one sent as 0.
    EXPECT_FALSE(r.wireless.anyNetwork);
    EXPECT_FALSE(r.wireless.country);
}

TEST(SimWireRequest, MalformedDatagramsAreRefusedWithAReason) {
    // The last member is a part of the message expected, enough to show that the datagram was
    // refused for its own flaw and not for another.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;
    };
    // Each length is true except where it is the flaw. The set-network case has 12 payload bytes
    // where 19 are needed, the password case announces 5 characters with 2 left, and the oversized
    // one has 8 + 6 + 1443 = 1457 bytes, one too many.
    const std::vector<Case> cases = {
        {"shorter than a header", {'Z', 'U', 'V', 'O', 0, 1, 0}, "header"},
        {"foreign magic", Cat({Header(1, 6, "XXXX"), MAC}), "foreign magic XXXX"},
        {"a reply, not a request", Cat({Header(2, 6), MAC}), "not a request"},
        {"unknown type", Cat({Header(13, 6), MAC}), "not a request"},
        {"length beyond the bytes", Cat({Header(1, 7), MAC}), "exceeds"},
        {"payload too short for its type", Cat({Header(3, 12), Bytes(12, 0)}), "too short"},
        {"password longer than the payload", Cat({Header(5, 9), MAC, {5}, Text("ab")}),
         "too short"},
        {"wireless int of length 3", Cat({Header(9, 7 + 5), MAC, {0}, {225, 3, 0, 0, 1}}),
         "length 3"},
        {"wireless field past the end", Cat({Header(9, 7 + 4), MAC, {0}, {224, 8, 'a', 'b'}}),
         "past the payload"},
        {"longer than 1456 bytes", Cat({Header(1, 6), MAC, Bytes(1443, 0)}), "longer than"},
    };
    for (const auto& c : cases) {
        const CSimRequest r = Decode(c.bytes);
        EXPECT_FALSE(r.valid) << c.name;
        EXPECT_NE(std::string::npos, r.problem.find(c.problem)) << c.name << ": " << r.problem;
    }
}

TEST(SimWireRequest, BytesAfterTheDeclaredPayloadAreIgnored) {
    // The header declares 6 bytes and 8 follow. Surplus bytes are no error, whereas too few are.
    const CSimRequest r = Decode(Cat({Header(1, 6), MAC, {0xDE, 0xAD}}));
    ASSERT_TRUE(r.valid) << r.problem;
    EXPECT_EQ(SIM_MAC, *r.target);
    // The magic requests must carry is the process's, not always "ZUVO".
    const Bytes other = Cat({Header(1, 6, "ABCD"), MAC});
    // The same bytes pass or fail depending only on the magic the caller expects.
    EXPECT_TRUE(DecodeRequest(other.data(), other.size(), *ParseMagic("ABCD")).valid);
    EXPECT_FALSE(Decode(other).valid);
}

TEST(SimWireReply, FieldsAndHeaderAreBigEndian) {
    // Fields go out in the order they are added, not sorted by code: 16 comes before 12 here.
    CSimFieldList f;
    f.AddMac(1, SIM_MAC);
    f.AddIp(2, 0x0A010014);
    f.AddU8(16, 1);
    f.AddU16(12, 0x0102);
    f.AddBytes(13, "KX");
    // The 25 is the sum of the fields with their code and length bytes: 8 + 6 + 3 + 4 + 4.
    EXPECT_EQ(Cat({Header(2, 25),
                   {1, 6},
                   MAC,
                   {2, 4, 10, 1, 0, 20},
                   {16, 1, 1},
                   {12, 2, 1, 2},
                   {13, 2, 'K', 'X'}}),
              EncodeDatagram(SIM_MAGIC_ZUVO, 2, f.Bytes()));
    // A payload past 255 bytes needs the length's high byte.
    const Bytes big = EncodeDatagram(SIM_MAGIC_ZUVO, 12, Bytes(300, 0));
    // Bytes 4 to 7 are type and length; 300 is 0x012C.
    EXPECT_EQ((Bytes{0, 12, 0x01, 0x2C}), Bytes(big.begin() + 4, big.begin() + 8));
}

TEST(SimWireReply, LongValuesAreCutToWhatAFieldCanCarry) {
    CSimFieldList text;
    text.AddBytes(4, std::string(300, 'h'));
    // A field's length is a single byte, so 300 characters are cut to 255. Without the cut the
    // length would wrap and the reader would lose its place.
    ASSERT_EQ(2u + 255u, text.Bytes().size());
    EXPECT_EQ(255, text.Bytes()[1]);

    // 130 codes do not fit one field of at most 255 bytes: 127 go in the first.
    std::vector<uint16_t> codes;
    // The codes run from 0x0100 to 0x0181, so both bytes matter and a lost or swapped one would
    // show.
    for (uint16_t i = 0; i < 130; ++i) codes.push_back(static_cast<uint16_t>(0x0100 + i));
    CSimFieldList list;
    list.AddCountryList(codes);
    const Bytes& b = list.Bytes();
    // 127 codes of 2 bytes make 254, the largest even number one length byte can hold; the other 3
    // codes take 6 bytes in a second field. No code is split between the two.
    ASSERT_EQ(2u + 254u + 2u + 6u, b.size());
    EXPECT_EQ(231, b[0]);
    EXPECT_EQ(254, b[1]);
    EXPECT_EQ((Bytes{0x01, 0x00, 0x01, 0x01}), Bytes(b.begin() + 2, b.begin() + 6));
    // The second field has the same code and starts at 2 + 254 = 256.
    EXPECT_EQ(231, b[256]);
    EXPECT_EQ(6, b[257]);
    // The last code, 0x0100 + 129, has arrived, so nothing was dropped at the split.
    EXPECT_EQ((Bytes{0x01, 0x81}), Bytes(b.end() - 2, b.end()));
}

TEST(SimWireReply, DiscoveryReplyLayout) {
    CSimDeviceConfig c;
    c.mac = SIM_MAC;
    c.ip = 0x0A010014;
    c.mask = 0xFFFFFF00;
    c.gateway = 0x0A010001;
    c.dns = 0x0A010002;
    c.hostName = "kx";
    c.hardwareType = 1;
    c.hardwareRevision = 2;
    c.firmware = "V";
    c.product = "P";
    c.ports = 8;
    c.value14 = 0x1234;
    // The whole payload is compared, so the order of the fields is part of what is checked, and it
    // is not the order of their codes. The domain was left empty and still goes out, as field 5
    // with length 0.
    const Bytes plain = Cat({{1, 6},
                             MAC,
                             {2, 4, 10, 1, 0, 20},
                             {3, 4, 255, 255, 255, 0},
                             {11, 4, 10, 1, 0, 1},
                             {15, 4, 10, 1, 0, 2},
                             {16, 1, 0},
                             {4, 2, 'k', 'x'},
                             {5, 0},
                             {6, 1, 1},
                             {7, 1, 2},
                             {8, 1, 'V'},
                             {13, 1, 'P'},
                             {18, 1, 8},
                             {14, 2, 0x12, 0x34}});
    EXPECT_EQ(plain, CSimDevice(c).DiscoveryPayload());

    // Field 12 appears once it is configured, even as 0; wireless fields
    // follow for a wireless device.
    c.configErrorSet = true;
    // In the order of the struct: network name, any network, authentication, encryption, key,
    // country. The 0, 1 and 2 differ so that a mix-up between fields 225, 227 and 228 would show.
    c.wireless = CSimWirelessConfig{"lab", 0, 1, 2, "", 840};
    // Field 12 goes between 18 and 14, not at the end. The wireless integers are sent with two
    // bytes each, and the empty key is a field of length 0.
    const Bytes wireless = Cat({{1, 6},
                                MAC,
                                {2, 4, 10, 1, 0, 20},
                                {3, 4, 255, 255, 255, 0},
                                {11, 4, 10, 1, 0, 1},
                                {15, 4, 10, 1, 0, 2},
                                {16, 1, 0},
                                {4, 2, 'k', 'x'},
                                {5, 0},
                                {6, 1, 1},
                                {7, 1, 2},
                                {8, 1, 'V'},
                                {13, 1, 'P'},
                                {18, 1, 8},
                                {12, 2, 0, 0},
                                {14, 2, 0x12, 0x34},
                                {224, 3, 'l', 'a', 'b'},
                                {225, 2, 0, 0},
                                {227, 2, 0, 1},
                                {228, 2, 0, 2},
                                {229, 0},
                                {230, 2, 0x03, 0x48}});
    EXPECT_EQ(wireless, CSimDevice(c).DiscoveryPayload());

    // An old device: only the hardware type tells what it is.
    c.wireless.reset();
    c.configErrorSet = false;
    // Names fields to leave out altogether, which is different from sending them empty: field 5 is
    // now absent and no longer has length 0.
    c.omit = {"productName", "portCount", "value14", "hostName", "domain", "dns"};
    const Bytes old = Cat({{1, 6},
                           MAC,
                           {2, 4, 10, 1, 0, 20},
                           {3, 4, 255, 255, 255, 0},
                           {11, 4, 10, 1, 0, 1},
                           {16, 1, 0},
                           {6, 1, 1},
                           {7, 1, 2},
                           {8, 1, 'V'}});
    EXPECT_EQ(old, CSimDevice(c).DiscoveryPayload());
}

TEST(SimWireReply, MisbehaviourSpoilsTheDatagramAsConfigured) {
    CSimDeviceConfig c;
    c.mac = SIM_MAC;
    // The payload is 8 bytes of MAC field and 3 of a second field, the 11 in the headers below.
    const CSimReply reply{6, Cat({{1, 6}, MAC, {10, 1, 0}})};
    const Bytes good = Cat({Header(6, 11), reply.payload});
    EXPECT_EQ(good, CSimDevice(c).Datagram(reply, SIM_MAGIC_ZUVO));

    // Each variant starts from the same plain config and has one fault switched on, so any
    // difference from the good datagram comes from that fault.
    CSimDeviceConfig magic = c;
    magic.misbehave.magic = ParseMagic("XXXX");
    EXPECT_EQ(Cat({Header(6, 11, "XXXX"), reply.payload}),
              CSimDevice(magic).Datagram(reply, SIM_MAGIC_ZUVO));

    CSimDeviceConfig invalid = c;
    invalid.misbehave.invalidField = true;
    // An integer field of length 3 is appended and the header's length grows with it, from 11 to
    // 16. The datagram is consistent as a whole and only the field is wrong.
    EXPECT_EQ(Cat({Header(6, 16), reply.payload, {7, 3, 0, 0, 0}}),
              CSimDevice(invalid).Datagram(reply, SIM_MAGIC_ZUVO));

    // The header still announces all 11 bytes; 4 of them never come.
    CSimDeviceConfig truncated = c;
    truncated.misbehave.truncateBytes = 4;
    EXPECT_EQ(Bytes(good.begin(), good.end() - 4),
              CSimDevice(truncated).Datagram(reply, SIM_MAGIC_ZUVO));
}

// Each junk datagram is a reply a lax client would take, spoilt in one way.
TEST(SimWireReply, JunkKindsEachCarryTheirOneFlaw) {
    // A small reader of its own, so that the junk is not judged by the code that made it. type(),
    // declared() and zuvo() index the header without a size check, so the kinds shorter than a
    // header are tested by their size alone.
    struct Seen {
        Bytes b;
        uint16_t type() const { return static_cast<uint16_t>((b[4] << 8) | b[5]); }
        size_t declared() const { return static_cast<size_t>((b[6] << 8) | b[7]); }
        bool zuvo() const { return Bytes(b.begin(), b.begin() + 4) == Text("ZUVO"); }
        // Code and length of each field within the declared payload; a last
        // one that runs past it too.
        std::vector<std::pair<int, int>> fields() const {
            std::vector<std::pair<int, int>> out;
            // The smaller of the two ends, because a cut datagram declares more bytes than it has.
            const size_t end = std::min(b.size(), SIM_HEADER_SIZE + declared());
            // Goes on only while a code and a length byte both fit, then jumps over the value. A
            // length that runs past the end is recorded once and ends the loop.
            for (size_t p = SIM_HEADER_SIZE; p + 2 <= end; p += 2 + b[p + 1])
                out.emplace_back(b[p], b[p + 1]);
            return out;
        }
        // The length has to match as well, which is how a MAC of 5 bytes is told from a proper
        // one.
        bool has(int code, int length) const {
            for (auto [c, l] : fields())
                if (c == code && l == length)
                    return true;
            return false;
        }
        // Right magic, and exactly as many bytes as declared. Where this holds, the flaw has to
        // lie in the type or the fields.
        bool whole() const { return zuvo() && b.size() == SIM_HEADER_SIZE + declared(); }
    };
    const uint16_t reply = 4;
    std::vector<Seen> junk;
    for (size_t i = 0; i < SIM_JUNK_KINDS; ++i)
        junk.push_back({JunkDatagram(i, SIM_MAGIC_ZUVO, reply, SIM_MAC)});

    // The junk was built by index, so a kind's enum value is also its place in the list.
    auto at = [&](CSimJunk kind) -> const Seen& { return junk[static_cast<size_t>(kind)]; };
    const Seen& foreign = at(CSimJunk::ForeignMagic);
    EXPECT_FALSE(foreign.zuvo());
    EXPECT_TRUE(foreign.has(SIM_FIELD_MAC, 6) && foreign.has(SIM_FIELD_RESULT, 1));
    // The expected reply has type 4, and its request is the number before it.
    EXPECT_EQ(3, at(CSimJunk::RequestType).type());
    EXPECT_EQ(2, at(CSimJunk::OtherReplyType).type());
    EXPECT_TRUE(at(CSimJunk::RequestType).whole() && at(CSimJunk::OtherReplyType).whole());
    EXPECT_TRUE(at(CSimJunk::InvalidInt).whole() && at(CSimJunk::InvalidInt).has(18, 3));
    EXPECT_TRUE(at(CSimJunk::ShortMac).has(SIM_FIELD_MAC, 5));
    EXPECT_FALSE(at(CSimJunk::ShortMac).has(SIM_FIELD_MAC, 6));
    // Three bytes fewer arrive than the header declares.
    EXPECT_EQ(at(CSimJunk::CutPayload).b.size() + 3,
              SIM_HEADER_SIZE + at(CSimJunk::CutPayload).declared());
    const Seen& pastEnd = at(CSimJunk::FieldPastEnd);
    EXPECT_TRUE(pastEnd.whole());
    // The field announces 200 bytes that are not there, although the datagram's own length is
    // right.
    EXPECT_EQ((std::pair<int, int>{SIM_FIELD_HOST_NAME, 200}), pastEnd.fields().back());
    const Seen& big = at(CSimJunk::Oversized);
    EXPECT_GT(big.b.size(), SIM_MAX_DATAGRAM);
    // Apart from its size it looks like the expected reply, so only a check of the length can
    // reject it.
    EXPECT_TRUE(big.zuvo() && big.has(SIM_FIELD_MAC, 6) && big.type() == reply);
    EXPECT_TRUE(at(CSimJunk::Empty).b.empty());
    // Less than the 8 bytes of a header, so even the type is incomplete.
    EXPECT_EQ(5u, at(CSimJunk::HeaderFragment).b.size());
    EXPECT_TRUE(at(CSimJunk::NoMac).whole());
    EXPECT_TRUE(at(CSimJunk::NoMac).has(SIM_FIELD_RESULT, 1));
    EXPECT_FALSE(at(CSimJunk::NoMac).has(SIM_FIELD_MAC, 6));
    // A first byte other than Z keeps the noise from passing for the magic.
    EXPECT_NE('Z', at(CSimJunk::Noise).b.at(0));

    // The kinds come round again, and the wrong types never hit the expected one.
    EXPECT_EQ(junk[0].b, JunkDatagram(SIM_JUNK_KINDS, SIM_MAGIC_ZUVO, reply, SIM_MAC));
    // With type 2 expected, the other reply type has to move from 2 to 4, or this junk would be a
    // valid reply.
    EXPECT_EQ(4, Seen{JunkDatagram(2, SIM_MAGIC_ZUVO, 2, SIM_MAC)}.type());
    EXPECT_EQ(1, Seen{JunkDatagram(1, SIM_MAGIC_ZUVO, 2, SIM_MAC)}.type());
}

TEST(SimWireText, MacIpAndMagicTexts) {
    EXPECT_EQ(SIM_MAC, *ParseMac("02:00:00:11:22:33"));
    EXPECT_EQ(SIM_MAC, *ParseMac("02-00-00-11-22-33"));
    EXPECT_EQ("02:00:00:11:22:33", FormatMac(SIM_MAC));
    // Both separators are accepted, but not mixed in one address, and each byte needs its two
    // digits.
    for (const char* bad : {"", "02:00:00:11:22", "02:00:00:11:22:3G", "02:00-00:11:22:33",
                            "02:00:00:11:22:33:44", "2:0:0:11:22:33"}) {
        EXPECT_FALSE(ParseMac(bad)) << bad;
    }
    // The sum carries into the next byte: 0xFF + 2 is 0x101, so 22:FF becomes 23:01.
    EXPECT_EQ((CSimMac{0x02, 0x00, 0x00, 0x11, 0x23, 0x01}),
              MacPlus(CSimMac{0x02, 0x00, 0x00, 0x11, 0x22, 0xFF}, 2));

    EXPECT_EQ(0x0A010014u, *ParseIp("10.1.0.20"));
    // The whole text has to be the address, so even a blank at the end is refused.
    for (const char* bad : {"", "10.1.0", "10.1.0.256", "10.1.0.20 ", "ten.1.0.20", "1.2.3.4.5"}) {
        EXPECT_FALSE(ParseIp(bad)) << bad;
    }
    EXPECT_EQ("255.255.255.0", FormatIp(0xFFFFFF00u));
    EXPECT_EQ(24, *MaskPrefix(0xFFFFFF00u));
    // A mask of 0 is a valid prefix of length 0, not a failure; only a mask with a hole, as below,
    // gives none. A caller that wants no zero mask has to check for it separately.
    EXPECT_EQ(0, *MaskPrefix(0));
    EXPECT_FALSE(MaskPrefix(0xFF00FF00u));

    EXPECT_EQ("ZUVO", FormatMagic(SIM_MAGIC_ZUVO));
    // A magic whose bytes are not printable is shown as a hex number, so it stays readable in a
    // message.
    EXPECT_EQ("0x00000001", FormatMagic(1));
    EXPECT_FALSE(ParseMagic("ZUV"));
}
