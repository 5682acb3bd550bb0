// The wizard's record of one discovered device: what its discovery reply
// said, what the pages enter for it, and how to reach it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/MacAddress.h"
#include "discovery/nvdx.h"
#include "util/IpAddress.h"

// Holds what is known about one device: the fields of its discovery reply, the values entered for
// it on the pages, and the locator through which commands reach it. FromReply ties a new record to
// the locator that heard the answer, and SetNetwork, Reboot, EnableDhcp and DisableDhcp go back
// through that same locator. The record does not own it, so the locator has to live at least as
// long as such calls are made. Newly entered addresses are kept in owned pointers beside the
// reported ones, so neither set overwrites the other.
class CDeviceLocator;

// Support states of a discovered device (see catalogue::SupportState).
enum SupportState : int {
    SUPPORT_OK = 1,
    SUPPORT_UPDATE_FIRMWARE = 2,
    SUPPORT_UPDATE_FIRMWARE_LEGACY_REPLY = 3,
    SUPPORT_UNKNOWN_DEVICE = 4,
    SUPPORT_UNKNOWN_MODEL = 5,
    SUPPORT_UNKNOWN_MODEL_UPDATE_FIRMWARE = 6,
    SUPPORT_LEGACY_DEVICE = 7,
};

// Carrier kinds of the cellular gateways.
enum CarrierKind : int {
    CARRIER_NONE = 0,
    CARRIER_GSM = 3,
    CARRIER_S1X = 4,
    CARRIER_V1X = 8,
};

class CDiscoveredDevice {
public:
    // Sizes m_countryCodes, which lies inside the object: 1024 codes of two bytes add 2 KB to each
    // record and to each copy.
    static constexpr size_t MAX_COUNTRY_CODES = 1024;

    CDiscoveredDevice();
    // Copying is declared by hand because the unique_ptr members for the new addresses delete the
    // implicit copy operations.
    CDiscoveredDevice(const CDiscoveredDevice& other);
    CDiscoveredDevice& operator=(const CDiscoveredDevice& other);
    ~CDiscoveredDevice();

    // A record from one discovery reply; locator is the one that heard it.
    static std::unique_ptr<CDiscoveredDevice> FromReply(const NVDX_DEVICE_INFO& info,
                                                        CDeviceLocator* locator);

    // Catalogue tests.
    bool IsKnownModel() const;
    bool IsLegacyOrUnknownModel() const { return !IsKnownModel(); }
    bool IsFirmwareSupported() const;
    bool SupportsFeature(int column) const;
    // Not const, so this and the two tests built on it need a non-const record. A count of 0 makes
    // both IsSinglePort and IsMultiPort false; neither is the negation of the other.
    uint8_t GetPortCount();
    bool IsSinglePort() { return GetPortCount() == 1; }
    bool IsMultiPort() { return GetPortCount() > 1; }
    bool IsModemModel() const;
    void ComputeSupportState();
    // Returns the stored value only; 0, the initial value, is none of the SupportState values.
    int GetSupportState() const { return m_supportState; }
    static std::string FormatFirmwareVersion(const std::string& firmwareVersion);

    bool HasIpAddress() const { return !m_ipAddress.IsZero(); }
    bool IsMisconfigured() const { return m_misconfigured; }
    bool IsWirelessModel() const { return m_isWirelessModel; }
    bool IsMobileModel() const { return m_isMobileModel; }
    bool IsManagedModel() const { return m_isManagedModel; }
    int GetCarrierKind() const { return m_carrierKind; }
    int GetMobileProviderId() const { return m_mobileProviderId; }
    void SetMobileProviderId(int id) { m_mobileProviderId = id; }

    void SetNewIpAddress(const CIpAddress& address);
    void SetNewSubnetMask(const CIpAddress& mask);
    void SetNewGateway(const CIpAddress& gateway);

    // Through the locator that built the record; result codes of the locator.
    int SetNetwork();
    int Reboot();
    int EnableDhcp();
    int DisableDhcp();

    // From the discovery reply.
    int m_replyLevel = 0;
    // CDiscoveryManager files the record under this address, so changing it later would leave the
    // record under its old key.
    CMacAddress m_mac;
    CIpAddress m_ipAddress, m_subnetMask, m_gateway, m_dnsServer;
    bool m_dnsReported = false;
    bool m_misconfigured = false;
    std::string m_hostName, m_domain;
    uint8_t m_hardwareType = 0;
    uint8_t m_hardwareRevision = 0;
    std::string m_firmwareVersion;
    bool m_dhcpEnabled = false;
    std::string m_productName;
    uint16_t m_value14 = 0;
    uint8_t m_portCount = 0;
    std::string m_ssid;
    uint16_t m_anyNetwork = 0, m_authentication = 0, m_encryption = 0, m_country = 0;
    std::string m_networkKey;
    std::array<uint16_t, MAX_COUNTRY_CODES> m_countryCodes{};
    // Counts the used entries of m_countryCodes, so it must not exceed MAX_COUNTRY_CODES although
    // the type could hold 65535.
    uint16_t m_countryCount = 0;
    bool m_isWirelessModel = false;
    bool m_isMobileModel = false;
    bool m_isManagedModel = false;
    int m_carrierKind = CARRIER_NONE;
    int m_supportState = 0;
    CIpAddress m_localAddress;

    // Entered by the pages.
    std::string m_mobileProvider, m_mobileApn, m_mobileCustomApn, m_mobileInitString,
        m_mobileDialString, m_mobileUserName, m_mobilePassword;
    int m_mobileProviderId = 0;
    bool m_useManagementServer = false;
    CIpAddress m_managementServer;
    bool m_useCustomDeviceId = false;
    std::string m_customDeviceId;
    bool m_finishWithServer = false;
    bool m_useProxy = false;
    CIpAddress m_proxyAddress;
    int m_proxyPort = 0;
    std::string m_proxyUserName, m_proxyPassword;
    bool m_persistentConnection = false;
    // Null as long as no new value is set, which keeps that case distinct from an all-zero
    // address.
    std::unique_ptr<CIpAddress> m_pNewIpAddress, m_pNewSubnetMask, m_pNewGateway;

    // Access to the device.
    CDeviceLocator* m_pLocator = nullptr;  // not owned
    std::string m_password;
    std::string m_userName;

private:
    void CopyFrom(const CDiscoveredDevice& other);
};
