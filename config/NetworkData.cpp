/*
 * Holds the wanted network settings against a copy of the record the device reported and tells
 * which ones differ. Both loaders finish by replacing that copy, and the change tests compare the
 * members with it, so a load has to come before the tests mean anything.
 */
#include "config/NetworkData.h"

// Under DHCP the address and name members keep what they held, which is zero or empty in a new
// object.
void CNetworkData::LoadFromDiscovery(const CDiscoveredDevice& record) {
    m_mac = record.m_mac;
    m_bDhcp = record.m_dhcpEnabled ? 1 : 0;
    if (!m_bDhcp) {
        m_ipAddress = record.m_ipAddress;
        m_ipSubnetMask = record.m_subnetMask;
        m_ipGateway = record.m_gateway;
        m_ipDnsServer = record.m_dnsServer;
        m_strHostName = record.m_hostName;
        m_strDomain = record.m_domain;
    }
    TakeWirelessAndRecord(record);
}

// Unlike the first load, this takes the addresses under DHCP as well, and leaves DNS server, host
// name and domain as they were.
void CNetworkData::RefreshFromDiscovery(const CDiscoveredDevice& record) {
    m_mac = record.m_mac;
    m_bDhcp = record.m_dhcpEnabled ? 1 : 0;
    m_ipAddress = record.m_ipAddress;
    m_ipSubnetMask = record.m_subnetMask;
    m_ipGateway = record.m_gateway;
    TakeWirelessAndRecord(record);
}

void CNetworkData::TakeWirelessAndRecord(const CDiscoveredDevice& record) {
    m_bAutoSsid = record.m_anyNetwork;
    m_strSsid = record.m_ssid;
    m_strNetworkKey = record.m_networkKey;
    m_nEncryption = record.m_encryption;
    m_nAuthentication = record.m_authentication;
    m_nCountry = record.m_country;
    m_discovered = record;
}

bool CNetworkData::IsDhcpChanged() const { return (m_bDhcp != 0) != m_discovered.m_dhcpEnabled; }

// A static value counts as changed when it differs from the reported one,
// or when leaving DHCP with a value at all.
bool CNetworkData::StaticValueChanged(const CIpAddress& wanted, const CIpAddress& reported) const {
    return m_bDhcp == 0 && ((IsDhcpChanged() && !wanted.IsZero()) || wanted != reported);
}

bool CNetworkData::IsIpAddressChanged() const {
    return StaticValueChanged(m_ipAddress, m_discovered.m_ipAddress);
}

bool CNetworkData::IsSubnetMaskChanged() const {
    return StaticValueChanged(m_ipSubnetMask, m_discovered.m_subnetMask);
}

bool CNetworkData::IsGatewayChanged() const {
    return StaticValueChanged(m_ipGateway, m_discovered.m_gateway);
}

bool CNetworkData::IsDnsServerChanged() const {
    return StaticValueChanged(m_ipDnsServer, m_discovered.m_dnsServer);
}

bool CNetworkData::IsHostNameChanged() const {
    // Leaving DHCP marks the name as changed even when it is empty, and a differing name counts
    // under DHCP too.
    return (m_bDhcp == 0 && IsDhcpChanged()) || m_strHostName != m_discovered.m_hostName;
}

bool CNetworkData::IsDomainChanged() const {
    return (m_bDhcp == 0 && IsDhcpChanged()) || m_strDomain != m_discovered.m_domain;
}

bool CNetworkData::IsIpConfigChanged() const {
    return IsDhcpChanged() || IsIpAddressChanged() || IsSubnetMaskChanged() ||
           IsGatewayChanged() || IsDnsServerChanged() || IsHostNameChanged() ||
           IsDomainChanged();
}

bool CNetworkData::IsAutoSsidChanged() const { return m_bAutoSsid != m_discovered.m_anyNetwork; }

bool CNetworkData::IsSsidChanged() const { return m_strSsid != m_discovered.m_ssid; }

bool CNetworkData::IsAuthenticationChanged() const {
    return m_nAuthentication != m_discovered.m_authentication;
}

bool CNetworkData::IsEncryptionChanged() const {
    return m_nEncryption != m_discovered.m_encryption;
}

bool CNetworkData::IsCountryChanged() const { return m_nCountry != m_discovered.m_country; }

bool CNetworkData::IsWirelessChanged() const {
    // The key is not compared with the record: one that is not empty counts as a change.
    return !m_strNetworkKey.empty() || IsAutoSsidChanged() || IsSsidChanged() ||
           IsAuthenticationChanged() || IsEncryptionChanged() || IsCountryChanged();
}
