// Replies come off the network from anything on the segment.
#include <cstddef>
#include <cstdint>

#include "discovery/NvdxWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint16_t TYPES[] = {
        nvdx::TYPE_DISCOVERY + 1,  nvdx::TYPE_SET_NETWORK + 1, nvdx::TYPE_REBOOT + 1,
        nvdx::TYPE_SET_DHCP + 1,   nvdx::TYPE_SET_WIRELESS + 1, nvdx::TYPE_COUNTRY_LIST + 1,
    };
    for (uint16_t type : TYPES) {
        nvdx::CNvdxRecord record;
        if (nvdx::DecodeReply(NVDX_MAGIC_ZUVO, type, data, size, record)) {
            (void)nvdx::IsAnswerTo(record, nvdx::BROADCAST_MAC);
        }
    }
    return 0;
}
