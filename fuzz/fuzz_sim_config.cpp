// The simulator's config file, its --device values and its whole command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimOptions.h"

using namespace zvsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;

    CSimConfig config;
    if (ParseConfigText(text, "fuzz", config, error)) (void)ValidateConfig(config, error);

    CSimDeviceConfig device;
    if (ParseDeviceOption(text, 0, device, error)) (void)CloneDevices(device, 3);

    // Newline-separated words as an argument vector.
    std::vector<std::string> args;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    CSimOptions options;
    // A config file named on the line would be read from disk: not this target's input.
    if (ParseOptions(args, options, error) && options.configFile.empty()) {
        CSimConfig built;
        (void)BuildConfig(options, built, error);
    }
    return 0;
}
