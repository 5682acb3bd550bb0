/*
 * Keeps the process's settings as a map from key to text, filled with defaults first and then
 * overlaid by the file. Instance() does both once; later Get and Set calls work on the map in
 * memory and nothing is written back. An unknown key reads as an empty string, the same as a key
 * set to nothing.
 */
#include "util/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

CSettings::CSettings()
    : m_values{{DEFAULT_PASSWORD, "qxwn"},
               {REGISTRATION_URL, "https://register.zuvo.example/"},
               {MAKER_URL, ""},
               {COPYRIGHT, "Copyright (C) 2026 Zuvo Networks"}} {}

CSettings& CSettings::Instance() {
    // Initialised once even if several threads arrive together, and never deleted, so destructors
    // of other static objects can still read settings at exit.
    static CSettings* settings = [] {
        auto* s = new CSettings;
        s->Load(DefaultPath());
        return s;
    }();
    return *settings;
}

std::string CSettings::DefaultPath() {
    if (const char* path = std::getenv("ZUVO_SETTINGS"); path != nullptr && *path != '\0') {
        return path;
    }
    std::string base;
    // A relative path is ignored, as the XDG base directory rules require, and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/zuvo/setupwizard.conf";
}

bool CSettings::Load(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    std::ifstream in(path);
    if (!in) {
        std::error_code error;
        return !std::filesystem::exists(path, error);  // missing is fine, unreadable is not
    }
    std::string line;
    // Held for the whole read, so other threads see the map before or after the load, not halfway.
    std::lock_guard guard(m_lock);
    while (std::getline(in, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#') {
            continue;
        }
        // Only the first "=" separates: "a = b=c" stores "b=c" under "a".
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = Trim(text.substr(0, eq));
        if (!key.empty()) {
            // A later line replaces an earlier one, and an empty value replaces a default.
            m_values[key] = Trim(text.substr(eq + 1));
        }
    }
    return !in.bad();
}

std::string CSettings::Get(const std::string& key) const {
    std::lock_guard guard(m_lock);
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

void CSettings::Set(const std::string& key, const std::string& value) {
    std::lock_guard guard(m_lock);
    m_values[key] = value;
}
