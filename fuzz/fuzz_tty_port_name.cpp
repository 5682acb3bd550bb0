// Directory names under the tty class decide which serial ports the registry
// view lists and under which COM numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/LinuxRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const auto port = zvutil::ParsePortName(name);
    if (!port) {
        return 0;
    }
    // What it accepts must be exactly a kind's prefix and the number in its
    // one decimal form; anything looser would list a port twice or misnumber it.
    static const char* const PREFIXES[] = {"ttyS", "ttyUSB", "ttyACM"};
    if (port->kind < 0 || port->kind > 2 || port->name != name ||
        name != PREFIXES[port->kind] + std::to_string(port->number)) {
        std::abort();
    }
    return 0;
}
