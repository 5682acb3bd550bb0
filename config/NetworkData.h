#pragma once

#include <cstdint>
#include <string>

#include "config/BaseData.h"
#include "devices/DiscoveredDevice.h"
#include "devices/MacAddress.h"
#include "util/IpAddress.h"

// A device's network settings as the user wants them, beside the device
// record as it was discovered.
class CNetworkData : public CBaseData {
public:
    const char* ClassName() const override { return "CNetworkData"; }
    void Accept(CDataVisitor& visitor) override { visitor.VisitNetwork(*this); }

    // When the device is picked: start from what it reported.
    void LoadFromDiscovery(const CDiscoveredDevice& record);
    // When it was found again while saving.
    void RefreshFromDiscovery(const CDiscoveredDevice& record);

    // New values against the discovered record.
    bool IsDhcpChanged() const;
    bool IsIpAddressChanged() const;
    bool IsSubnetMaskChanged() const;
    bool IsGatewayChanged() const;
    bool IsDnsServerChanged() const;
    bool IsHostNameChanged() const;
    bool IsDomainChanged() const;
    bool IsIpConfigChanged() const;
    bool IsAutoSsidChanged() const;
    bool IsSsidChanged() const;
    bool IsAuthenticationChanged() const;
    bool IsEncryptionChanged() const;
    bool IsCountryChanged() const;
    bool IsWirelessChanged() const;

    CDiscoveredDevice m_discovered;
    int m_bDhcp = 0;
    CIpAddress m_ipAddress, m_ipSubnetMask, m_ipGateway, m_ipDnsServer;
    CMacAddress m_mac;
    std::string m_strHostName;
    std::string m_strDomain;
    int m_bAutoSsid = 1;
    std::string m_strSsid;
    std::string m_strNetworkKey;  // hexadecimal: 10 digits (64-bit) or 26 (128-bit)
    uint16_t m_nEncryption = 1;      // 1 disabled, 2 WEP
    uint16_t m_nAuthentication = 1;  // 1 open system, 2 shared key, 0 unknown
    uint16_t m_nCountry = 0;         // index into CountryNames()

private:
    // The wireless settings as reported, and the record itself.
    void TakeWirelessAndRecord(const CDiscoveredDevice& record);
    bool StaticValueChanged(const CIpAddress& wanted, const CIpAddress& reported) const;
};
