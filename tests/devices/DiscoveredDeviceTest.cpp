/*
 * Fills in reply records by hand, turns them into devices with FromReply and checks what those
 * devices report, so no network is needed. A record begins with Reply, gains texts and bits
 * through Product, Firmware or the test itself, and is then converted. Where a field has a flag
 * bit, its value counts only if the bit is set too. Other tests cover MAC address parsing and
 * order, copying a device, and commands without a locator.
 */
#include "devices/DiscoveredDevice.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <unordered_set>

#include "devices/MacAddress.h"

namespace {

// Starts from a zeroed record, so untouched fields read as empty. The flags are assigned here and
// OR-ed in afterwards; a plain assignment in a test would drop the MAC bit.
NVDX_DEVICE_INFO Reply() {
    NVDX_DEVICE_INFO info{};
    info.size = NVDX_DEVICE_INFO_SIZE;
    info.version = NVDX_DEVICE_INFO_VERSION;
    const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x12, 0x34, 0x56};
    std::memcpy(info.mac, mac, 6);
    info.flags = NVDX_HAS_MAC;
    return info;
}

// Leaves the slot's last byte alone, so the zero from Reply ends the text. strncpy pads with
// zeros, so a second, shorter name leaves nothing of the first.
void Product(NVDX_DEVICE_INFO& info, const char* name) {
    std::strncpy(info.productName, name, sizeof info.productName - 1);
    info.flags |= NVDX_HAS_PRODUCT_NAME;
}

void Firmware(NVDX_DEVICE_INFO& info, const char* text) {
    std::strncpy(info.firmwareVersion, text, sizeof info.firmwareVersion - 1);
    info.flags |= NVDX_HAS_FIRMWARE_VERSION;
}

}  // namespace

TEST(MacAddress, TextBytesHashAndOrder) {
    CMacAddress mac("02:00:5e:22:4F:01");
    EXPECT_EQ("02:00:5E:22:4F:01", mac.ToString());
    // The expected hash is the last four bytes read as one big-endian number: 5E, 22, 4F, 01 give
    // 0x5E224F01.
    EXPECT_EQ(0x5E224F01u, mac.Hash());
    EXPECT_FALSE(mac.SetFromText("02:00:5E:22:4F"));  // five values: unchanged
    EXPECT_FALSE(mac.SetFromText("zz"));
    EXPECT_EQ("02:00:5E:22:4F:01", mac.ToString());
    EXPECT_EQ("00:00:00:00:00:00", CMacAddress().ToString());

    // The first byte outweighs the rest: 00 sorts before 01 although the other five bytes of low
    // are all larger.
    const CMacAddress low(0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
    const CMacAddress high(0x01, 0x00, 0x00, 0x00, 0x00, 0x00);
    EXPECT_EQ(-1, low.Compare(high));
    EXPECT_EQ(1, high.Compare(low));
    EXPECT_EQ(0, low.Compare(CMacAddress(low.Bytes())));
    std::unordered_set<CMacAddress, CMacAddress::Hasher> set{low, high, low};
    EXPECT_EQ(2u, set.size());
}

TEST(MacAddress, LongTextIsReadSafely) {
    CMacAddress mac;
    // The 17 characters of the address are followed by an x, not by a terminator, so parsing has
    // to stop at the length of the view.
    const std::string text = "02:00:00:00:00:01" + std::string(500, 'x');
    EXPECT_TRUE(mac.SetFromText(std::string_view(text).substr(0, 17)));
    EXPECT_EQ("02:00:00:00:00:01", mac.ToString());
    EXPECT_FALSE(mac.SetFromText(std::string_view(text.data(), 3)));  // view without terminator
}

TEST(DiscoveredDevice, ReplyLevelFollowsTheLastExtendedFieldPresent) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t wirelessFlags;
        int level;
    };
    // The level is not a maximum: port count alone gives 2, but DHCP or DNS beside it brings that
    // down to 1. Wireless with the country bit gives 2 even beside DHCP.
    const Case cases[] = {
        {"MAC, IP and firmware only", NVDX_HAS_IP | NVDX_HAS_FIRMWARE_VERSION, 0, 0},
        {"port count only", NVDX_HAS_PORT_COUNT, 0, 2},
        {"port count and DHCP", NVDX_HAS_PORT_COUNT | NVDX_HAS_DHCP, 0, 1},
        {"product name", NVDX_HAS_PRODUCT_NAME, 0, 1},
        {"config error", NVDX_HAS_CONFIG_ERROR, 0, 1},
        {"field 14", NVDX_HAS_VALUE14, 0, 1},
        {"DNS after port count", NVDX_HAS_PORT_COUNT | NVDX_HAS_DNS_SERVER, 0, 1},
        {"wireless last", NVDX_HAS_DHCP | NVDX_HAS_WIRELESS, NVDX_WL_COUNTRY, 2},
    };
    for (const Case& c : cases) {
        NVDX_DEVICE_INFO info = Reply();
        info.flags |= c.flags;
        info.wireless.flags = c.wirelessFlags;
        EXPECT_EQ(c.level, CDiscoveredDevice::FromReply(info, nullptr)->m_replyLevel) << c.what;
    }
}

TEST(DiscoveredDevice, FieldsAreCopiedOnlyWhenPresent) {
    NVDX_DEVICE_INFO info = Reply();
    info.ipAddress = inet_addr("10.1.0.20");
    // The mask and the DHCP value are filled in without their bits, so the device must show
    // neither. The local address comes across although no bit is set for it.
    info.subnetMask = inet_addr("255.255.255.0");
    info.dhcpEnabled = 1;
    info.configError = 3;
    info.localAddress = inet_addr("10.1.0.1");
    info.flags |= NVDX_HAS_IP | NVDX_HAS_CONFIG_ERROR;  // no mask, no DHCP flag
    Product(info, "Termora KX 8");
    auto d = CDiscoveredDevice::FromReply(info, nullptr);
    EXPECT_EQ("02:00:00:12:34:56", d->m_mac.ToString());
    EXPECT_EQ("10.1.0.20", d->m_ipAddress.ToString());
    EXPECT_TRUE(d->m_subnetMask.IsZero());
    EXPECT_FALSE(d->m_dhcpEnabled);
    EXPECT_TRUE(d->IsMisconfigured());
    EXPECT_EQ("10.1.0.1", d->m_localAddress.ToString());
    EXPECT_EQ("qxwn", d->m_password);
    EXPECT_EQ("", d->m_userName);
    EXPECT_EQ(nullptr, d->m_pNewIpAddress);
}

TEST(DiscoveredDevice, LinkraNamesDecideDnsMobileAndCarrier) {
    struct Case {
        const char* product;
        bool dnsReported;
        bool mobile;
        int carrier;
    };
    // The words of the name decide: DV is mobile without a carrier, BX is neither. With a Linkra
    // name the DNS server counts as not reported although the reply flags it, while its address is
    // still kept.
    const Case cases[] = {
        {"Zuvo Linkra TRX S1X", false, true, CARRIER_S1X},
        {"Zuvo Linkra HZ GSM", false, true, CARRIER_GSM},
        {"Zuvo Linkra TRX V1X", false, true, CARRIER_V1X},
        {"Zuvo Linkra DV", false, true, CARRIER_NONE},
        {"Zuvo Linkra BX", false, false, CARRIER_NONE},
        {"Termora KX 8", true, false, CARRIER_NONE},
        {"zuvo linkra trx gsm", true, false, CARRIER_NONE},  // case matters
    };
    for (const Case& c : cases) {
        NVDX_DEVICE_INFO info = Reply();
        info.dnsServer = inet_addr("10.1.0.1");
        info.flags |= NVDX_HAS_DNS_SERVER;
        Product(info, c.product);
        auto d = CDiscoveredDevice::FromReply(info, nullptr);
        EXPECT_EQ(c.dnsReported, d->m_dnsReported) << c.product;
        EXPECT_EQ("10.1.0.1", d->m_dnsServer.ToString()) << c.product;
        EXPECT_EQ(c.mobile, d->IsMobileModel()) << c.product;
        EXPECT_EQ(c.mobile, d->IsManagedModel()) << c.product;
        EXPECT_EQ(c.carrier, d->GetCarrierKind()) << c.product;
    }
}

TEST(DiscoveredDevice, WirelessFieldsAreTakenAsText) {
    NVDX_DEVICE_INFO info = Reply();
    info.flags |= NVDX_HAS_WIRELESS;
    NVDX_WIRELESS_INFO& w = info.wireless;
    w.flags = NVDX_WL_SSID | NVDX_WL_KEY | NVDX_WL_COUNTRY | NVDX_WL_AUTHENTICATION;
    std::memset(w.ssid, 'S', 32);  // a full SSID has no terminator in its 32 bytes
    w.ssidLength = 32;
    std::memcpy(w.key, "ab\0cd", 5);  // the key ends at its zero byte
    // The length also covers the bytes behind the zero, yet only "ab" is kept, so it is an upper
    // limit and not the size of the text.
    w.keyLength = 5;
    w.country = 840;
    w.authentication = 2;
    auto d = CDiscoveredDevice::FromReply(info, nullptr);
    EXPECT_TRUE(d->IsWirelessModel());
    EXPECT_EQ(std::string(32, 'S'), d->m_ssid);
    EXPECT_EQ("ab", d->m_networkKey);
    EXPECT_EQ(840, d->m_country);
    EXPECT_EQ(2, d->m_authentication);
    EXPECT_EQ(0, d->m_encryption);
}

TEST(DiscoveredDevice, OddTextsFromDevicesAreHandledSafely) {
    NVDX_DEVICE_INFO info = Reply();
    // Slots filled to the brim, without terminator, with every byte value.
    for (size_t i = 0; i < sizeof info.productName; ++i) {
        // 1 + i % 255 runs from 1 to 255 and is back at 1 for i = 255. No byte is zero, so a
        // reader must stop at the slot's 256 bytes.
        info.productName[i] = static_cast<char>(1 + i % 255);
        info.firmwareVersion[i] = static_cast<char>(255 - i % 255);
        info.hostName[i] = 'h';
    }
    info.flags |= NVDX_HAS_PRODUCT_NAME | NVDX_HAS_FIRMWARE_VERSION | NVDX_HAS_HOST_NAME;
    auto d = CDiscoveredDevice::FromReply(info, nullptr);
    EXPECT_EQ(256u, d->m_productName.size());
    EXPECT_EQ(256u, d->m_hostName.size());
    EXPECT_FALSE(d->IsKnownModel());
    EXPECT_EQ(SUPPORT_UNKNOWN_MODEL_UPDATE_FIRMWARE, d->GetSupportState());
    EXPECT_EQ(0, d->GetPortCount());
    EXPECT_FALSE(CDiscoveredDevice::FormatFirmwareVersion(d->m_firmwareVersion).empty());
}

TEST(DiscoveredDevice, SupportStateOfTypicalReplies) {
    NVDX_DEVICE_INFO known = Reply();
    Product(known, "Termora KX 8");
    Firmware(known, "Version 47132193_K 05/2006");
    EXPECT_EQ(SUPPORT_OK, CDiscoveredDevice::FromReply(known, nullptr)->GetSupportState());

    NVDX_DEVICE_INFO old = known;
    Firmware(old, "Version 47132193_G");
    EXPECT_EQ(SUPPORT_UPDATE_FIRMWARE, CDiscoveredDevice::FromReply(old, nullptr)->GetSupportState());

    // What separates the two nameless cases is the DHCP bit: without it the device counts as
    // legacy, with it as unknown.
    NVDX_DEVICE_INFO silent = Reply();  // neither product nor any extended field
    Firmware(silent, "Version 47132193_K");
    EXPECT_EQ(SUPPORT_LEGACY_DEVICE,
              CDiscoveredDevice::FromReply(silent, nullptr)->GetSupportState());

    NVDX_DEVICE_INFO nameless = silent;  // extended fields but no product name
    nameless.flags |= NVDX_HAS_DHCP;
    EXPECT_EQ(SUPPORT_UNKNOWN_DEVICE,
              CDiscoveredDevice::FromReply(nameless, nullptr)->GetSupportState());
}

TEST(DiscoveredDevice, CopiesOwnTheirNewSettingsAndRecomputeTheState) {
    NVDX_DEVICE_INFO info = Reply();
    Product(info, "Termora KX 8");
    Firmware(info, "Version 47132193_K");
    auto original = CDiscoveredDevice::FromReply(info, nullptr);
    original->SetNewIpAddress(CIpAddress(10, 1, 0, 50));
    original->SetNewGateway(CIpAddress(10, 1, 0, 1));
    original->m_password = "changed";

    CDiscoveredDevice copy(*original);
    ASSERT_NE(nullptr, copy.m_pNewIpAddress);
    EXPECT_NE(original->m_pNewIpAddress.get(), copy.m_pNewIpAddress.get());
    EXPECT_EQ("10.1.0.50", copy.m_pNewIpAddress->ToString());
    EXPECT_EQ(nullptr, copy.m_pNewSubnetMask);
    EXPECT_EQ("changed", copy.m_password);
    // Changing the original after the copy shows that the two share no address object; otherwise
    // the copy could now read 99.
    original->SetNewIpAddress(CIpAddress(10, 1, 0, 99));
    EXPECT_EQ("10.1.0.50", copy.m_pNewIpAddress->ToString());

    // The state is worked out again, not copied.
    original->m_supportState = 0;
    CDiscoveredDevice assigned;
    assigned = *original;
    EXPECT_EQ(SUPPORT_OK, assigned.GetSupportState());
}

TEST(DiscoveredDevice, PortCountFallsBackToTheProductName) {
    NVDX_DEVICE_INFO info = Reply();
    // No port count bit is set, so the number comes from the name: "KX 16 Rack" gives 16, but "KX
    // 8 VLD" gives 0 in spite of its 8.
    Product(info, "Termora KX 16 Rack");
    auto d = CDiscoveredDevice::FromReply(info, nullptr);
    EXPECT_EQ(16, d->GetPortCount());
    EXPECT_TRUE(d->IsMultiPort());
    Product(info, "Termora KX 8 VLD");
    EXPECT_EQ(0, CDiscoveredDevice::FromReply(info, nullptr)->GetPortCount());
    Product(info, "Zuvo Solo KX");
    EXPECT_TRUE(CDiscoveredDevice::FromReply(info, nullptr)->IsSinglePort());
}

TEST(DiscoveredDevice, CommandsWithoutLocatorFail) {
    // A default-constructed device has no locator to hand the command to, so both calls return
    // 1001.
    CDiscoveredDevice d;
    EXPECT_EQ(1001, d.SetNetwork());
    EXPECT_EQ(1001, d.Reboot());
}
