// Whether this is a CI run (CI=true, 1 or yes, in any case). There, tests
// that need a private network must run: one that cannot make it fails
// instead of skipping.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

namespace zvlab {

inline bool IsCiRun() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) {
        return false;
    }
    std::string value = ci;
    for (char& c : value) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return value == "true" || value == "1" || value == "yes";
}

}  // namespace zvlab
