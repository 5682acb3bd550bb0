// The simulated device reads any datagram sent to the discovery port.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/SimFuzzDevice.h"
#include "sim/SimDevice.h"
#include "sim/SimWire.h"

using namespace zvsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CSimRequest request = DecodeRequest(data, size, SIM_MAGIC_ZUVO);
    (void)ParseMagic(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!request.valid) return 0;

    // A valid request goes on to the device that would act on it.
    CSimFuzzDevice sim("secret");
    (void)sim.device->Handle(request, sim.net, sim.now, sim.events);
    sim.Settle();
    (void)sim.device->DiscoveryPayload();
    return 0;
}
