// The simulated device reads any datagram sent to the discovery port.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/SimDevice.h"
#include "sim/SimNetwork.h"
#include "sim/SimWire.h"

using namespace zvsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CSimRequest request = DecodeRequest(data, size, SIM_MAGIC_ZUVO);
    (void)ParseMagic(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!request.valid) return 0;

    // A valid request goes on to the device that would act on it.
    CSimDeviceConfig d;
    d.mac = {0x00, 0x40, 0x9D, 0x00, 0x00, 0x01};
    d.origin = "A";
    d.ip = 0x0A010014;
    d.mask = 0xFFFFFF00;
    d.gateway = 0x0A010001;
    d.password = "secret";
    d.rebootSeconds = 1;
    CSimConfig config;
    config.devices = {d};
    CSimNetwork net(config);
    CSimTime now = CSimTime() + std::chrono::seconds(1000);
    std::vector<CSimEvent> events;
    net.Boot(now, events);
    CSimDevice* device = net.Find(d.mac);
    (void)device->Handle(request, net, now, events);
    now += std::chrono::seconds(5);
    net.Tick(now, events);
    (void)device->DiscoveryPayload();
    return 0;
}
