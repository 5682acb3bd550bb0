// Dotted addresses come from the user and from device replies shown as text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "util/IpAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIpAddress ip;
    if (ip.SetFromText(std::string(reinterpret_cast<const char*>(data), size))) {
        CIpAddress again;
        if (!again.SetFromText(ip.ToString()) || again != ip) __builtin_trap();
    }
    return 0;
}
