// Values the wizard needs that must not be built into the code: read from
// a small "key = value" file, with defaults when it or a key is missing.
//
// The file is $ZUVO_SETTINGS if set, else $XDG_CONFIG_HOME/zuvo/setupwizard.conf
// (~/.config/zuvo/setupwizard.conf).
#pragma once

#include <map>
#include <mutex>
#include <string>

class CSettings {
public:
    // Keys and their defaults.
    static constexpr const char* DEFAULT_PASSWORD = "device.default_password";
    static constexpr const char* REGISTRATION_URL = "web.registration_url";
    static constexpr const char* MAKER_URL = "web.maker_url";
    static constexpr const char* COPYRIGHT = "about.copyright";

    // The settings of this process, read on first use.
    static CSettings& Instance();

    // Reads path; a missing file leaves the defaults. False when the file
    // exists but cannot be read.
    bool Load(const std::string& path);
    static std::string DefaultPath();

    std::string Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);

    // The factory password of every new device record.
    std::string DefaultDevicePassword() const { return Get(DEFAULT_PASSWORD); }
    std::string RegistrationUrl() const { return Get(REGISTRATION_URL); }
    // Empty unless configured: the About box then shows no address.
    std::string MakerUrl() const { return Get(MAKER_URL); }
    std::string Copyright() const { return Get(COPYRIGHT); }

    CSettings();

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_values;
};
