// A profile: what the wizard's pages collect for one device, kept as a JSON
// file so that the same answers can be given to many devices.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/DeviceData.h"
#include "devices/DiscoveredDevice.h"
#include "util/IpAddress.h"

// One thing wrong with a profile or with what it is applied to.
struct CProfileProblem {
    std::string file;     // the profile's file name (may be empty)
    std::string field;    // a JSON path such as ports[2].tcp.destinations[0].port
    std::string message;  // what is wrong
    // "file: field: message", leaving out what is empty.
    std::string Text() const;
};

// Per-device values from a plan row or the command line; empty = take the profile's.
struct CDeviceValues {
    std::optional<bool> dhcp;
    std::optional<CIpAddress> ip, mask, gateway;
    std::optional<std::string> hostName;
    std::map<int, std::string> portDescriptions;  // 1-based port number
    std::map<std::string, std::string> secrets;   // key: the secret's name, see RequiredSecrets()
};

class CProfile {
public:
    static constexpr int VERSION = 1;

    // What the pages collected for this device.
    static CProfile FromDevice(const CDeviceData& device);
    // The whole text or nothing: out changes only when the text is a valid profile.
    static bool Parse(const std::string& text, const std::string& fileName, CProfile& out,
                      std::vector<CProfileProblem>& problems);
    static bool Load(const std::string& path, CProfile& out,
                     std::vector<CProfileProblem>& problems);

    // Secrets are written only when asked for; otherwise they are marked as
    // to come from the plan.
    std::string ToJson(bool includeSecrets) const;
    // With secrets the file is readable by its owner only.
    bool Save(const std::string& path, bool includeSecrets, std::string* error) const;

    // Secret names this profile needs from outside (plan columns / prompt), e.g.
    // "wireless.networkKey", "mobile.password", "proxy.password", "ppp.<account>.password".
    std::vector<std::string> RequiredSecrets() const;
    // Model known, port count equal, wireless/cellular/managed where the profile needs them.
    bool CheckDevice(const CDiscoveredDevice& device, std::vector<CProfileProblem>& problems) const;
    // The device's configuration as the pages would leave it for this device:
    // out is built from the discovered record (as the discovery page does when the
    // user picks it), then the profile and the values are applied. All or nothing.
    bool Apply(const CDiscoveredDevice& device, const CDeviceValues& values, CDeviceData& out,
               std::vector<CProfileProblem>& problems) const;

    // Every secret the profile has a field for, whether it holds its value or
    // not: the names CDeviceValues::secrets may use.
    std::vector<std::string> SecretNames() const;

    // Whether a port installs the COM-port redirector on this computer.
    bool InstallsRedirector() const {
        return std::any_of(m_ports.begin(), m_ports.end(), [](const CPortData& port) {
            return port.m_nScenario == SCENARIO_COMVIA && port.m_bMapComPort != 0;
        });
    }

    // The static address the profile itself gives a device whose plan row
    // names none; none for DHCP or when the address comes from elsewhere.
    std::optional<CIpAddress> OwnAddress() const { return m_dhcp ? std::nullopt : m_ip; }

    // The file name the profile was read from (empty for one made from a device).
    const std::string& FileName() const { return m_fileName; }

private:
    struct CSecret {
        std::string value;
        bool present = true;  // false: must come from the plan
    };
    struct CAccount {
        CPPPConnectionData data;  // its password is in password
        CSecret password;
    };
    class CReader;
    class CBuilder;

    std::string m_fileName;
    std::string m_model;  // the product the profile was made from; not checked
    int m_portCount = 0;

    // Network settings.
    bool m_dhcp = true;
    // Static settings; none: from the plan, else what the device has (as the
    // page fills its blank fields).
    std::optional<CIpAddress> m_ip, m_mask, m_gateway, m_dns;
    std::optional<std::string> m_hostName, m_domain;

    // Wireless settings; none: the device keeps its own.
    bool m_hasWireless = false;
    bool m_anyNetwork = true;
    std::string m_ssid;
    int m_authentication = 1, m_encryption = 1, m_country = 0;
    CSecret m_networkKey;

    // Mobile settings.
    bool m_hasMobile = false;
    int m_mobileProviderId = 0;
    int m_mobilePlan = 0;
    std::string m_mobileCustomApn, m_mobileUserName;
    CSecret m_mobilePassword;

    // Management server and its proxy.
    bool m_hasManagement = false;
    bool m_useServer = false;
    CIpAddress m_server;
    bool m_useCustomDeviceId = false;
    std::string m_customDeviceId;
    bool m_finishWithServer = false;
    bool m_useProxy = false;
    CIpAddress m_proxyAddress;
    int m_proxyPort = 0;
    std::string m_proxyUserName;
    CSecret m_proxyPassword;
    bool m_persistent = false;

    // Ports (number, scenario and details; all m_nPortCount of them) and
    // the device's PPP accounts and address pool.
    std::vector<CPortData> m_ports;
    std::vector<int> m_portEntries;  // each port's index in the file's list; -1: not listed
    std::vector<CAccount> m_accounts;
    bool m_poolEnabled = false;
    CIpAddress m_poolStart;
    int m_poolSize = 0;
};
