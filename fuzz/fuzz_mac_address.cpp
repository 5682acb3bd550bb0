// MAC text comes from the user's typing and from saved device lists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devices/MacAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMacAddress mac;
    if (mac.SetFromText(std::string_view(reinterpret_cast<const char*>(data), size))) {
        // What we print must read back to the same address.
        CMacAddress again;
        if (!again.SetFromText(mac.ToString()) || !(again == mac)) __builtin_trap();
    }
    return 0;
}
