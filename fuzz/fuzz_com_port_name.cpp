// Port names come from the registry and from saved configurations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/ComDB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)CComDB::ParsePortName(text.c_str());
    return 0;
}
