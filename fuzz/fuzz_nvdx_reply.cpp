// Replies come off the network from anything on the segment. Each datagram
// goes the way a received reply goes: decoded into a prepared record, handed
// over as a copied NVDX_DEVICE_INFO and its country codes, turned into the
// wizard's CDiscoveredDevice and put through the catalogue. What each step
// promises is checked with an abort, so a broken promise is a finding even
// where no sanitizer would see it.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "devices/Catalogue.h"
#include "devices/DeviceLocator.h"
#include "devices/DiscoveredDevice.h"
#include "discovery/NvdxWire.h"

namespace {

void Require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

template <size_t N>
bool EndsWithin(const char (&text)[N]) {
    return std::memchr(text, 0, N) != nullptr;
}

// The slot's text as the record's reader sees it, when the field was sent.
template <size_t N>
std::string SlotText(const char (&text)[N], bool present) {
    return present ? std::string(text, strnlen(text, N)) : std::string();
}

constexpr uint32_t ALL_HAS_BITS = 0x1FFFFu;
constexpr uint32_t ALL_WIRELESS_BITS = 0x3Fu;
constexpr uint32_t LOCAL_ADDRESS = 0x0100010Au;  // 10.1.0.1 in network order
constexpr uint16_t GUARD = 0xABCD;

void CheckRecord(const nvdx::CNvdxRecord& record, size_t datagramSize) {
    const NVDX_DEVICE_INFO& info = record.info;
    Require(info.size == NVDX_DEVICE_INFO_SIZE && info.version == NVDX_DEVICE_INFO_VERSION &&
                info.magic == NVDX_MAGIC_ZUVO && info.wireless.size == NVDX_WIRELESS_INFO_SIZE,
            "the prepared header survives decoding");
    Require(EndsWithin(info.hostName) && EndsWithin(info.domain) &&
                EndsWithin(info.firmwareVersion) && EndsWithin(info.productName) &&
                EndsWithin(record.message),
            "every text ends within its field");
    Require((info.flags & ~ALL_HAS_BITS) == 0, "only defined presence bits");
    Require((info.wireless.flags & ~ALL_WIRELESS_BITS) == 0, "only defined wireless bits");
    Require((info.wireless.flags != 0) == ((info.flags & NVDX_HAS_WIRELESS) != 0),
            "the wireless bit stands for the wireless fields");
    Require(info.wireless.ssidLength <= 32 && info.wireless.ssid[32] == 0,
            "the SSID holds at most 32 bytes");
    Require(info.wireless.keyLength <= sizeof info.wireless.key, "the key fits its field");

    // Two bytes a code, each code once: never more than the datagram carried.
    const size_t codes = record.countryList.Count();
    Require(codes * 2 <= datagramSize, "no more country codes than were sent");
    auto seen = std::make_unique<std::bitset<65536>>();
    for (size_t i = 0; i < codes; ++i) {
        const uint16_t code = record.countryList.At(i);
        Require(!seen->test(code), "each country code once");
        seen->set(code);
    }
}

// The codes the library hands a caller with room for 100 (the locator's
// buffer), and what the locator then keeps in the record.
void CheckCountryCodes(const nvdx::CNvdxRecord& record, CDiscoveredDevice& device) {
    std::array<uint16_t, CDeviceLocator::COUNTRY_BUFFER + 1> buffer;
    buffer.fill(GUARD);
    const unsigned int copied =
        nvdx::CopyCountryCodes(record, buffer.data(), CDeviceLocator::COUNTRY_BUFFER);
    Require(buffer.back() == GUARD, "nothing written past the capacity");
    Require(copied <= CDeviceLocator::COUNTRY_BUFFER && copied <= record.countryList.Count(),
            "at most the capacity and what was sent");
    Require(record.result == 0 || copied == 0, "a refusal hands over no codes");
    for (unsigned int i = 0; i < copied; ++i) {
        Require(buffer[i] == record.countryList.At(i), "the codes in the reply's order");
    }

    // The command's result is the reply's result byte.
    const int result = record.result;
    CDeviceLocator::StoreCountryCodes(device, result,
                                      std::span<const uint16_t>(buffer.data(), copied), copied);
    Require(device.m_countryCount == (result == 0 ? copied : 0),
            "the record keeps exactly the codes handed over");
    Require(std::equal(buffer.begin(), buffer.begin() + device.m_countryCount,
                       device.m_countryCodes.begin()),
            "the record's codes are the device's");
}

void CheckDevice(CDiscoveredDevice& device, const NVDX_DEVICE_INFO& info) {
    const uint32_t has = info.flags;
    Require(device.m_productName == SlotText(info.productName, has & NVDX_HAS_PRODUCT_NAME) &&
                device.m_firmwareVersion ==
                    SlotText(info.firmwareVersion, has & NVDX_HAS_FIRMWARE_VERSION) &&
                device.m_hostName == SlotText(info.hostName, has & NVDX_HAS_HOST_NAME) &&
                device.m_domain == SlotText(info.domain, has & NVDX_HAS_DOMAIN),
            "the device's texts are the record's, up to their ends");
    Require(device.m_ssid.size() <= 32 && device.m_networkKey.size() <= sizeof info.wireless.key,
            "wireless texts within their fields");
    Require(device.m_isWirelessModel == (info.wireless.flags != 0), "wireless from its fields");
    Require(device.m_replyLevel >= 0 && device.m_replyLevel <= 2, "reply level 0 to 2");
    Require(device.m_isMobileModel == device.m_isManagedModel, "mobile models are managed");
    const int carrier = device.GetCarrierKind();
    Require(carrier == CARRIER_NONE ||
                (device.m_isMobileModel &&
                 (carrier == CARRIER_GSM || carrier == CARRIER_S1X || carrier == CARRIER_V1X)),
            "a carrier kind only for mobile models");
    Require(device.m_countryCount == 0, "a reply alone gives no country list");

    const int state = device.GetSupportState();
    Require(state >= SUPPORT_OK && state <= SUPPORT_LEGACY_DEVICE, "support state 1 to 7");
    Require(device.IsFirmwareSupported() || (state != SUPPORT_OK && state != SUPPORT_UNKNOWN_MODEL),
            "no supported state without supported firmware");
    for (int column = -1; column <= catalogue::COLUMN_COUNT; ++column) {
        const bool passes = device.SupportsFeature(column);
        Require(!passes || (column >= 1 && column < catalogue::COLUMN_COUNT),
                "only columns 1 to 10 are features");
    }
    (void)device.IsModemModel();
    const uint8_t ports = device.GetPortCount();
    Require((has & NVDX_HAS_PORT_COUNT) == 0 || info.portCount == 0 || ports == info.portCount,
            "a reported port count stands");
    const std::string shown = CDiscoveredDevice::FormatFirmwareVersion(device.m_firmwareVersion);
    Require(shown.rfind("Version ", 0) == 0 && shown.size() <= device.m_firmwareVersion.size() + 8,
            "the firmware shows as \"Version \" and at most the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint16_t TYPES[] = {
        nvdx::TYPE_DISCOVERY + 1, nvdx::TYPE_SET_NETWORK + 1,  nvdx::TYPE_REBOOT + 1,
        nvdx::TYPE_SET_DHCP + 1,  nvdx::TYPE_SET_WIRELESS + 1, nvdx::TYPE_COUNTRY_LIST + 1,
    };
    // Off the heap and prepared, as the receive path has them.
    auto record = std::make_unique<nvdx::CNvdxRecord>();
    for (uint16_t type : TYPES) {
        nvdx::PrepareRecord(*record, NVDX_MAGIC_ZUVO);
        if (!nvdx::DecodeReply(NVDX_MAGIC_ZUVO, type, data, size, *record)) {
            continue;
        }
        CheckRecord(*record, size);
        if (!nvdx::IsAnswerTo(*record, nvdx::BROADCAST_MAC)) {
            continue;
        }
        record->info.localAddress = LOCAL_ADDRESS;

        // Callers get whole records copied into their own memory.
        auto info = std::make_unique<NVDX_DEVICE_INFO>();
        std::memcpy(info.get(), &record->info, NVDX_DEVICE_INFO_SIZE);
        std::unique_ptr<CDiscoveredDevice> device = CDiscoveredDevice::FromReply(*info, nullptr);
        CheckDevice(*device, *info);
        if (type == nvdx::TYPE_COUNTRY_LIST + 1) {
            CheckCountryCodes(*record, *device);
        }

        // Copies, as the discovery page and the device data make them.
        const CDiscoveredDevice copy(*device);
        Require(copy.GetSupportState() == device->GetSupportState() &&
                    copy.m_productName == device->m_productName &&
                    copy.m_countryCount == device->m_countryCount && copy.m_mac == device->m_mac,
                "a copy is the record");
    }
    return 0;
}
