// The records are copied byte for byte to callers of any language: their
// layout is part of the interface.
#include <cstddef>

#include "discovery/nvdx.h"

// A failed assertion stops the build, which is better than callers reading members from the wrong
// place. The total is country at 62 plus its 2 bytes.
static_assert(sizeof(NVDX_WIRELESS_INFO) == 64);
static_assert(offsetof(NVDX_WIRELESS_INFO, ssidLength) == 8);
// The text follows its length byte directly. The 33 bytes up to 42 are one more than the 32 the
// encoder and decoder use.
static_assert(offsetof(NVDX_WIRELESS_INFO, ssid) == 9);
static_assert(offsetof(NVDX_WIRELESS_INFO, anyNetwork) == 42);
static_assert(offsetof(NVDX_WIRELESS_INFO, authentication) == 44);
static_assert(offsetof(NVDX_WIRELESS_INFO, encryption) == 46);
static_assert(offsetof(NVDX_WIRELESS_INFO, keyLength) == 48);
static_assert(offsetof(NVDX_WIRELESS_INFO, key) == 49);
static_assert(offsetof(NVDX_WIRELESS_INFO, country) == 62);

// The end adds up as wireless at 1080 plus 64 bytes, then revisionMark at 1144 plus 4.
static_assert(sizeof(NVDX_DEVICE_INFO) == 1148);
static_assert(offsetof(NVDX_DEVICE_INFO, localAddress) == 8);
static_assert(offsetof(NVDX_DEVICE_INFO, flags) == 16);
static_assert(offsetof(NVDX_DEVICE_INFO, mac) == 20);
// From mac at 20 there are 8 bytes up to here, of which the address uses 6.
static_assert(offsetof(NVDX_DEVICE_INFO, ipAddress) == 28);
static_assert(offsetof(NVDX_DEVICE_INFO, dnsServer) == 40);
static_assert(offsetof(NVDX_DEVICE_INFO, dhcpEnabled) == 44);
static_assert(offsetof(NVDX_DEVICE_INFO, value14) == 46);
// Each text takes 256 bytes, the size CopyText requires: 48 + 256 = 304, 304 + 256 = 560.
static_assert(offsetof(NVDX_DEVICE_INFO, hostName) == 48);
static_assert(offsetof(NVDX_DEVICE_INFO, domain) == 304);
static_assert(offsetof(NVDX_DEVICE_INFO, hardwareType) == 560);
static_assert(offsetof(NVDX_DEVICE_INFO, hardwareRevision) == 561);
static_assert(offsetof(NVDX_DEVICE_INFO, firmwareVersion) == 562);
static_assert(offsetof(NVDX_DEVICE_INFO, productName) == 818);
static_assert(offsetof(NVDX_DEVICE_INFO, portCount) == 1074);
static_assert(offsetof(NVDX_DEVICE_INFO, configError) == 1076);
static_assert(offsetof(NVDX_DEVICE_INFO, wireless) == 1080);
static_assert(offsetof(NVDX_DEVICE_INFO, revisionMark) == 1144);
