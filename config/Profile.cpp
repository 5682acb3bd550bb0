#include "config/Profile.h"

std::string CProfileProblem::Text() const {
    std::string text;
    for (const std::string* part : {&file, &field, &message}) {
        if (part->empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ": ";
        }
        text += *part;
    }
    return text;
}

CProfile CProfile::FromDevice(const CDeviceData&) { return CProfile(); }

bool CProfile::Parse(const std::string&, const std::string& fileName, CProfile&,
                     std::vector<CProfileProblem>& problems) {
    problems.push_back({fileName, "", "not implemented yet"});
    return false;
}

bool CProfile::Load(const std::string& path, CProfile& out, std::vector<CProfileProblem>& problems) {
    return Parse("", path, out, problems);
}

std::string CProfile::ToJson(bool) const { return "{}"; }

bool CProfile::Save(const std::string&, bool, std::string* error) const {
    if (error) {
        *error = "not implemented yet";
    }
    return false;
}

std::vector<std::string> CProfile::RequiredSecrets() const { return {}; }

bool CProfile::CheckDevice(const CDiscoveredDevice&, std::vector<CProfileProblem>&) const {
    return false;
}

bool CProfile::Apply(const CDiscoveredDevice&, const CDeviceValues&, CDeviceData&,
                     std::vector<CProfileProblem>& problems) const {
    problems.push_back({m_fileName, "", "not implemented yet"});
    return false;
}

std::vector<std::string> CProfile::SecretNames() const { return {}; }
