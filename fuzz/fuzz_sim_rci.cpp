// Posted bodies reach the simulated device's web interpreter once a client is in.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/SimNetwork.h"
#include "sim/SimWebCommands.h"

using namespace zvsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSimDeviceConfig d;
    d.mac = {0x00, 0x40, 0x9D, 0x00, 0x00, 0x01};
    d.origin = "A";
    // The highest byte comes first: 0x0A010014 is 10.1.0.20.
    d.ip = 0x0A010014;
    d.mask = 0xFFFFFF00;
    d.gateway = 0x0A010001;
    d.rebootSeconds = 1;
    CSimConfig config;
    config.devices = {d};
    CSimNetwork net(config);
    CSimTime now = CSimTime() + std::chrono::seconds(1000);
    std::vector<CSimEvent> events;
    // The device is booted before the body reaches it, at the same time value that ExecuteRci is
    // given.
    net.Boot(now, events);
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)ExecuteRci(*net.Find(d.mac), body, net, now, events);
    // Five seconds is more than the one second set in rebootSeconds, so a reboot the body asked
    // for can fall due in this Tick.
    now += std::chrono::seconds(5);
    net.Tick(now, events);
    return 0;
}
