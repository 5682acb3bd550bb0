// Command line of zvdevsim.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/SimConfig.h"

namespace zvsim {

struct CSimOptions {
    std::string configFile;
    std::optional<std::string> interfaceName;
    std::optional<std::string> journal;
    std::string readyFile;
    bool noAddresses = false;
    // --shared-address: one address on the interface that every reply leaves from.
    std::optional<uint32_t> sharedAddress;
    int sharedPrefix = 32;
    bool noHttp = false;  // also implied by a shared address
    bool verbose = false;
    std::vector<std::string> devices;  // --device values, in order
    std::optional<int> count;
    bool help = false;
    bool version = false;
};

// `args` without the program name.
bool ParseOptions(const std::vector<std::string>& args, CSimOptions& options, std::string& error);

// The config file, then the --device options, then the overrides.
bool BuildConfig(const CSimOptions& options, CSimConfig& config, std::string& error);

std::string HelpText();
std::string VersionText();

}  // namespace zvsim
