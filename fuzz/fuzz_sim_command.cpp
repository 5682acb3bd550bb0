// Posted bodies reach the simulated device's web interpreter once a client is in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/SimFuzzDevice.h"
#include "sim/SimWebCommands.h"

using namespace zvsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSimFuzzDevice sim;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)ExecuteCommand(*sim.device, body, sim.net, sim.now, sim.events);
    CSimCommand command;
    std::string error;
    (void)ParseCommand(body, command, error);
    sim.Settle();
    return 0;
}
