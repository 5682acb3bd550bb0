/*
 * Keeps what one device reported about itself together with the settings meant for it. FromReply
 * builds the record from a discovery reply, derives model traits from the product name and finally
 * computes the support state through the catalogue. New addresses are only staged in the record;
 * they reach the device when SetNetwork hands the record to its locator. The record does not own
 * that locator, which has to stay alive as long as commands are issued.
 */
#include "devices/DiscoveredDevice.h"

#include <cstring>

#include "devices/Catalogue.h"
#include "devices/DeviceLocator.h"
#include "util/Settings.h"

namespace {

// Record texts are zero-terminated within their slot, but never trust it.
template <size_t N>
std::string SlotText(const char (&slot)[N]) {
    // N is deduced from the array type, so the bound is the slot's real size. A slot filled to its
    // last byte gives N characters.
    return std::string(slot, strnlen(slot, N));
}

std::string BytesAsText(const uint8_t* bytes, size_t length) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    // Ends at the first zero byte or at length, whichever comes first; the caller must cap length
    // to the size of the field.
    return std::string(text, strnlen(text, length));
}

// Null stays null, because the locator's SetNetwork takes a null address as a setting not yet
// made.
std::unique_ptr<CIpAddress> CopyOf(const std::unique_ptr<CIpAddress>& address) {
    return address ? std::make_unique<CIpAddress>(*address) : nullptr;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// Records built by FromReply pass through here too, so they carry the configured default password
// until another one is set.
CDiscoveredDevice::CDiscoveredDevice()
    : m_password(CSettings::Instance().DefaultDevicePassword()) {}

CDiscoveredDevice::CDiscoveredDevice(const CDiscoveredDevice& other) { CopyFrom(other); }

CDiscoveredDevice& CDiscoveredDevice::operator=(const CDiscoveredDevice& other) {
    if (this != &other) {
        CopyFrom(other);
    }
    return *this;
}

CDiscoveredDevice::~CDiscoveredDevice() = default;

// Serves both the copy constructor and the assignment, so a new field has to be added here.
// Otherwise a copy would get the field's initial value, and an assigned record would keep its old
// one.
void CDiscoveredDevice::CopyFrom(const CDiscoveredDevice& o) {
    m_replyLevel = o.m_replyLevel;
    m_mac = o.m_mac;
    m_ipAddress = o.m_ipAddress;
    m_subnetMask = o.m_subnetMask;
    m_gateway = o.m_gateway;
    m_dnsServer = o.m_dnsServer;
    m_dnsReported = o.m_dnsReported;
    m_misconfigured = o.m_misconfigured;
    m_hostName = o.m_hostName;
    m_domain = o.m_domain;
    m_hardwareType = o.m_hardwareType;
    m_hardwareRevision = o.m_hardwareRevision;
    m_firmwareVersion = o.m_firmwareVersion;
    m_dhcpEnabled = o.m_dhcpEnabled;
    m_productName = o.m_productName;
    m_value14 = o.m_value14;
    m_portCount = o.m_portCount;
    m_ssid = o.m_ssid;
    m_anyNetwork = o.m_anyNetwork;
    m_authentication = o.m_authentication;
    m_encryption = o.m_encryption;
    m_country = o.m_country;
    m_networkKey = o.m_networkKey;
    m_countryCodes = o.m_countryCodes;
    m_countryCount = o.m_countryCount;
    m_isWirelessModel = o.m_isWirelessModel;
    m_isMobileModel = o.m_isMobileModel;
    m_isManagedModel = o.m_isManagedModel;
    m_carrierKind = o.m_carrierKind;
    m_localAddress = o.m_localAddress;

    m_mobileProvider = o.m_mobileProvider;
    m_mobileApn = o.m_mobileApn;
    m_mobileCustomApn = o.m_mobileCustomApn;
    m_mobileInitString = o.m_mobileInitString;
    m_mobileDialString = o.m_mobileDialString;
    m_mobileUserName = o.m_mobileUserName;
    m_mobilePassword = o.m_mobilePassword;
    m_mobileProviderId = o.m_mobileProviderId;
    m_useManagementServer = o.m_useManagementServer;
    m_managementServer = o.m_managementServer;
    m_useCustomDeviceId = o.m_useCustomDeviceId;
    m_customDeviceId = o.m_customDeviceId;
    m_finishWithServer = o.m_finishWithServer;
    m_useProxy = o.m_useProxy;
    m_proxyAddress = o.m_proxyAddress;
    m_proxyPort = o.m_proxyPort;
    m_proxyUserName = o.m_proxyUserName;
    m_proxyPassword = o.m_proxyPassword;
    m_persistentConnection = o.m_persistentConnection;
    // Each record owns its new addresses, so they are duplicated, while the locator pointer below
    // is shared by both records.
    m_pNewIpAddress = CopyOf(o.m_pNewIpAddress);
    m_pNewSubnetMask = CopyOf(o.m_pNewSubnetMask);
    m_pNewGateway = CopyOf(o.m_pNewGateway);

    m_pLocator = o.m_pLocator;
    m_password = o.m_password;
    m_userName = o.m_userName;
    // Computed again rather than copied. It reads the reply level, product name and firmware
    // version, so those must be assigned first.
    ComputeSupportState();
}

std::unique_ptr<CDiscoveredDevice> CDiscoveredDevice::FromReply(const NVDX_DEVICE_INFO& info,
                                                                CDeviceLocator* locator) {
    auto d = std::make_unique<CDiscoveredDevice>();
    d->m_pLocator = locator;
    // The local address has no flag and is taken unconditionally.
    d->m_localAddress = CIpAddress::FromNetworkOrder(info.localAddress);
    // A field whose bit is clear is not read from info, and the member keeps its initial value.
    const uint32_t has = info.flags;
    if (has & NVDX_HAS_MAC) {
        d->m_mac = CMacAddress(info.mac);
    }
    if (has & NVDX_HAS_IP) {
        d->m_ipAddress = CIpAddress::FromNetworkOrder(info.ipAddress);
    }
    if (has & NVDX_HAS_SUBNET_MASK) {
        d->m_subnetMask = CIpAddress::FromNetworkOrder(info.subnetMask);
    }
    if (has & NVDX_HAS_GATEWAY) {
        d->m_gateway = CIpAddress::FromNetworkOrder(info.gateway);
    }
    if (has & NVDX_HAS_HOST_NAME) {
        d->m_hostName = SlotText(info.hostName);
    }
    if (has & NVDX_HAS_DOMAIN) {
        d->m_domain = SlotText(info.domain);
    }
    if (has & NVDX_HAS_HARDWARE_TYPE) {
        d->m_hardwareType = info.hardwareType;
    }
    if (has & NVDX_HAS_HARDWARE_REVISION) {
        d->m_hardwareRevision = info.hardwareRevision;
    }
    if (has & NVDX_HAS_FIRMWARE_VERSION) {
        d->m_firmwareVersion = SlotText(info.firmwareVersion);
    }

    // Each of these marks a newer reply; the last one present sets the level.
    if (has & NVDX_HAS_PRODUCT_NAME) {
        d->m_productName = SlotText(info.productName);
        d->m_replyLevel = 1;
    }
    if (has & NVDX_HAS_CONFIG_ERROR) {
        d->m_misconfigured = info.configError != 0;
        d->m_replyLevel = 1;
    }
    if (has & NVDX_HAS_VALUE14) {
        d->m_value14 = info.value14;
        d->m_replyLevel = 1;
    }
    if (has & NVDX_HAS_PORT_COUNT) {
        d->m_portCount = info.portCount;
        // A DNS or DHCP field further down sets this back to 1: a reply with name, port count and
        // DHCP goes through 1, 2 and 1. The support state does not change with that, as it asks
        // for at least 1.
        d->m_replyLevel = 2;
    }
    if (has & NVDX_HAS_DNS_SERVER) {
        d->m_dnsServer = CIpAddress::FromNetworkOrder(info.dnsServer);
        d->m_dnsReported = true;
        d->m_replyLevel = 1;
    }
    if (has & NVDX_HAS_DHCP) {
        d->m_dhcpEnabled = info.dhcpEnabled != 0;
        d->m_replyLevel = 1;
    }
    const NVDX_WIRELESS_INFO& w = info.wireless;
    // Any wireless flag, even one not handled below, marks the record as wireless, and that makes
    // the locator ask for the country codes. Coming after the other fields, this block leaves the
    // level at 2.
    if (w.flags != 0) {
        d->m_replyLevel = 2;
        d->m_isWirelessModel = true;
        if (w.flags & NVDX_WL_SSID) {
            // The reported length is capped: a claimed 40 still reads at most 32 bytes.
            d->m_ssid = BytesAsText(w.ssid, std::min<size_t>(w.ssidLength, 32));
        }
        if (w.flags & NVDX_WL_ANY_NETWORK) {
            d->m_anyNetwork = w.anyNetwork;
        }
        if (w.flags & NVDX_WL_AUTHENTICATION) {
            d->m_authentication = w.authentication;
        }
        if (w.flags & NVDX_WL_ENCRYPTION) {
            d->m_encryption = w.encryption;
        }
        if (w.flags & NVDX_WL_KEY) {
            d->m_networkKey = BytesAsText(w.key, std::min<size_t>(w.keyLength, sizeof w.key));
        }
        if (w.flags & NVDX_WL_COUNTRY) {
            d->m_country = w.country;
        }
    }

    const std::string& name = d->m_productName;
    // Has to follow the DNS step above, which sets the flag. The address itself stays in
    // m_dnsServer.
    if (Contains(name, "Linkra")) {
        d->m_dnsReported = false;
    }
    // These name parts leave out the other Linkra models, such as "Zuvo Linkra Wi-BX".
    if (Contains(name, "Linkra DV") || Contains(name, "Linkra TRX") || Contains(name, "Linkra HZ")) {
        d->m_isMobileModel = true;
        d->m_isManagedModel = true;
        // The first match wins: "Zuvo Linkra HZ S1X" gives CARRIER_S1X, and "Zuvo Linkra DV" has
        // none of the endings and gives CARRIER_NONE.
        d->m_carrierKind = Contains(name, "GSM")    ? CARRIER_GSM
                           : Contains(name, " S1X") ? CARRIER_S1X
                           : Contains(name, " V1X") ? CARRIER_V1X
                                                    : CARRIER_NONE;
    }
    // Comes last because the name, the firmware version and the reply level are final only now.
    d->ComputeSupportState();
    return d;
}

bool CDiscoveredDevice::IsKnownModel() const { return catalogue::IsKnownModel(m_productName); }

bool CDiscoveredDevice::IsFirmwareSupported() const {
    return catalogue::ColumnTest(m_productName, m_firmwareVersion, catalogue::COLUMN_FIRMWARE);
}

bool CDiscoveredDevice::SupportsFeature(int column) const {
    // Column 0 is refused because it gates configuration as a whole and is answered by
    // IsFirmwareSupported.
    if (column < 1 || column >= catalogue::COLUMN_COUNT) {
        return false;
    }
    return catalogue::ColumnTest(m_productName, m_firmwareVersion, column);
}

uint8_t CDiscoveredDevice::GetPortCount() {
    // A count of 0 stands for not reported. The catalogue's count is stored in the record, which
    // is why this getter is not const; a name without an entry stays at 0 and is looked up again
    // on the next call.
    if (m_portCount == 0) {
        m_portCount = catalogue::PortCountByName(m_productName);
    }
    return m_portCount;
}

bool CDiscoveredDevice::IsModemModel() const { return catalogue::IsModemModel(m_productName); }

void CDiscoveredDevice::ComputeSupportState() {
    // Levels 1 and 2 both count as extended. The name test separates state 4 from state 6.
    m_supportState = catalogue::SupportState(IsKnownModel(), IsFirmwareSupported(),
                                             m_replyLevel >= 1, !m_productName.empty());
}

std::string CDiscoveredDevice::FormatFirmwareVersion(const std::string& firmwareVersion) {
    return catalogue::FormatFirmwareVersion(firmwareVersion);
}

// Replaces an earlier pending address. Mask and gateway have to be set as well before SetNetwork,
// or it returns LOCATOR_MISSING_SETTINGS.
void CDiscoveredDevice::SetNewIpAddress(const CIpAddress& address) {
    m_pNewIpAddress = std::make_unique<CIpAddress>(address);
}

void CDiscoveredDevice::SetNewSubnetMask(const CIpAddress& mask) {
    m_pNewSubnetMask = std::make_unique<CIpAddress>(mask);
}

void CDiscoveredDevice::SetNewGateway(const CIpAddress& gateway) {
    m_pNewGateway = std::make_unique<CIpAddress>(gateway);
}

int CDiscoveredDevice::SetNetwork() {
    // Without a locator nothing can be sent, and the record reports a plain failure; the three
    // commands below do the same.
    return m_pLocator ? m_pLocator->SetNetwork(*this) : LOCATOR_FAILED;
}

int CDiscoveredDevice::Reboot() {
    // LOCATOR_OK can also mean that the device stayed silent, so it does not prove a restart; the
    // locator's FindDevice can wait until the device answers again.
    return m_pLocator ? m_pLocator->RebootDevice(*this) : LOCATOR_FAILED;
}

int CDiscoveredDevice::EnableDhcp() {
    return m_pLocator ? m_pLocator->EnableDhcp(*this) : LOCATOR_FAILED;
}

int CDiscoveredDevice::DisableDhcp() {
    return m_pLocator ? m_pLocator->DisableDhcp(*this) : LOCATOR_FAILED;
}
