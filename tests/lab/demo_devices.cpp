// The demo's device list: the wizard's own background search (the
// discovery manager) over the lab, with each device's support state.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/DiscoveryManager.h"
#include "platform/MessageTarget.h"

namespace {

const char* Warning(int state) {
    switch (state) {
        case SUPPORT_UPDATE_FIRMWARE:
        case SUPPORT_UPDATE_FIRMWARE_LEGACY_REPLY:
        case SUPPORT_UNKNOWN_MODEL_UPDATE_FIRMWARE:
            return "Please update the firmware of this device to the latest version.";
        case SUPPORT_UNKNOWN_DEVICE:
            return "Unknown Device";
        case SUPPORT_LEGACY_DEVICE:
            return "Legacy Device - Update FW";
        default:
            return "";
    }
}

// Device texts can hold anything; keep the terminal sane.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    CDiscoveryTiming timing;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--search-ms") == 0 && i + 1 < argc) {
            timing.searchTimeMs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--search-ms MS]\n", argv[0]);
            return 2;
        }
    }
    const char* lab = std::getenv("ZV_LAB");
    if (lab == nullptr || std::strcmp(lab, "1") != 0) {
        std::fprintf(stderr, "%s: run me inside the lab (zvlab ... -- %s)\n", argv[0], argv[0]);
        return 2;
    }

    zv::CQueueMessageTarget window;
    CDiscoveryManager manager(&window, timing);
    bool finished = false;
    window.SetHandler([&](const zv::Message& m) {
        if (!manager.HandleMessage(m) && m.id == CDiscoveryManager::FinishDiscoveryMessage()) {
            finished = true;
        }
    });
    std::printf("Searching for devices for %u s...\n\n", timing.searchTimeMs / 1000);
    manager.StartSearch();
    window.PumpUntil([&] { return finished; },
                     std::chrono::milliseconds(timing.searchTimeMs + 5000));

    const CDeviceMap devices = manager.GetDevices();
    std::printf("  %-17s  %-15s  %-22s  %-20s  %5s  %s\n", "MAC address", "IP address", "Product",
                "Firmware", "Ports", "State");
    for (const auto& [mac, device] : devices) {
        std::string ip = device->m_ipAddress.ToString();
        if (device->IsMisconfigured()) {
            ip = "<misconfigured>";
        } else if (!device->HasIpAddress()) {
            ip = "<unconfigured>";
        }
        const int state = device->GetSupportState();
        std::printf("  %-17s  %-15s  %-22s  %-20s  %5u  %d %s\n", mac.ToString().c_str(),
                    ip.c_str(), Printable(device->m_productName).c_str(),
                    Printable(CDiscoveredDevice::FormatFirmwareVersion(device->m_firmwareVersion))
                        .c_str(),
                    device->GetPortCount(), state, Warning(state));
    }
    std::printf("\n%zu device%s found.\n", devices.size(), devices.size() == 1 ? "" : "s");
    return devices.empty() ? 1 : 0;
}
