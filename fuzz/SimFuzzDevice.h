// One simulated device at 10.1.0.20/24, booted, for the targets that drive
// the simulator's interpreters; Settle lets its pending work (a reboot) run.
#pragma once

#include <chrono>
#include <vector>

#include "sim/SimNetwork.h"

struct CSimFuzzDevice {
    // password: the device's own; null keeps the factory default.
    explicit CSimFuzzDevice(const char* password = nullptr)
        : net(Config(password)), now(zvsim::CSimTime() + std::chrono::seconds(1000)) {
        net.Boot(now, events);
        device = net.Find(MAC);
    }

    void Settle() {
        now += std::chrono::seconds(5);
        net.Tick(now, events);
    }

    static constexpr zvsim::CSimMac MAC = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

    zvsim::CSimNetwork net;
    zvsim::CSimTime now;
    std::vector<zvsim::CSimEvent> events;
    zvsim::CSimDevice* device = nullptr;

private:
    static zvsim::CSimConfig Config(const char* password) {
        zvsim::CSimDeviceConfig d;
        d.mac = MAC;
        d.origin = "A";
        d.ip = 0x0A010014;
        d.mask = 0xFFFFFF00;
        d.gateway = 0x0A010001;
        if (password) {
            d.password = password;
        }
        d.rebootSeconds = 1;
        zvsim::CSimConfig config;
        config.devices = {d};
        return config;
    }
};
