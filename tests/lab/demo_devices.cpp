// The demo's device list: the wizard's own background search (the
// discovery manager) over the lab, with each device's support state and
// what it means.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "devices/DiscoveryManager.h"
#include "platform/MessageTarget.h"

namespace {

// What the support states mean: a short name, and the warning the wizard's
// device list shows for a device in that state (none for 1 and 5).
struct CStateText {
    // Matched against the number that GetSupportState returns for a device.
    int state;
    const char* name;
    const char* warning;
};
// Row order does not matter, as StateText searches by number. A state without a warning needs an
// empty string here, not a null pointer, because main reads the first character of the warning to
// tell whether there is one.
const CStateText STATES[] = {
    {SUPPORT_OK, "supported", ""},
    {SUPPORT_UPDATE_FIRMWARE, "update firmware",
     "Please update the firmware of this device to the latest version."},
    {SUPPORT_UPDATE_FIRMWARE_LEGACY_REPLY, "update firmware (short reply)",
     "Please update the firmware of this device to the latest version."},
    {SUPPORT_UNKNOWN_DEVICE, "unknown device", "Unknown Device"},
    {SUPPORT_UNKNOWN_MODEL, "legacy or unknown model", ""},
    {SUPPORT_UNKNOWN_MODEL_UPDATE_FIRMWARE, "legacy or unknown model, update firmware",
     "Please update the firmware of this device to the latest version."},
    {SUPPORT_LEGACY_DEVICE, "legacy device", "Legacy Device - Update FW"},
};
// The 0 here is not printed: main prints the device's own state number beside this name, so two
// different unlisted states stay distinguishable in the output.
const CStateText UNKNOWN_STATE = {0, "not supported", "Default - Not Supported"};

// The reference points into static tables, so callers may keep it for the whole run.
const CStateText& StateText(int state) {
    for (const CStateText& text : STATES) {
        if (text.state == state) {
            return text;
        }
    }
    return UNKNOWN_STATE;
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

// Exits with 0 when at least one device was found, 1 when none was, and 2 on bad usage or outside
// the lab.
int main(int argc, char** argv) {
    CDiscoveryTiming timing;
    for (int i = 1; i < argc; ++i) {
        // An option without a value after it fails this test and ends in the usage message.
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

    // Declared before the manager, which is given its address, so that it is destroyed after the
    // manager.
    zv::CQueueMessageTarget window;
    CDiscoveryManager manager(&window, timing);
    bool finished = false;
    // The manager gets each message first; the search counts as over only when the finish message
    // comes back unhandled.
    window.SetHandler([&](const zv::Message& m) {
        if (!manager.HandleMessage(m) && m.id == CDiscoveryManager::FinishDiscoveryMessage()) {
            finished = true;
        }
    });
    std::printf("Searching for devices for %g s...\n\n", timing.searchTimeMs / 1000.0);
    manager.StartSearch();
    // The 5000 ms are slack for the finish message: a 3000 ms search is waited for up to 8000 ms.
    // The list is printed either way.
    window.PumpUntil([&] { return finished; },
                     std::chrono::milliseconds(timing.searchTimeMs + 5000));

    const CDeviceMap devices = manager.GetDevices();
    std::printf("  %-17s  %-15s  %-22s  %-20s  %5s  %s\n", "MAC address", "IP address", "Product",
                "Firmware", "Ports", "Support state");
    std::set<int> states;
    for (const auto& [mac, device] : devices) {
        std::string ip = device->m_ipAddress.ToString();
        // Tested before the missing address, so a device with both problems shows as
        // misconfigured.
        if (device->IsMisconfigured()) {
            ip = "<misconfigured>";
        } else if (!device->HasIpAddress()) {
            ip = "<unconfigured>";
        }
        const int state = device->GetSupportState();
        // The set keeps each state once and in ascending order, which gives the legend below one
        // line per state.
        states.insert(state);
        std::printf(
            "  %-17s  %-15s  %-22s  %-20s  %5u  %d %s\n", mac.ToString().c_str(), ip.c_str(),
            Printable(device->m_productName).c_str(),
            Printable(CDiscoveredDevice::FormatFirmwareVersion(device->m_firmwareVersion)).c_str(),
            device->GetPortCount(), state, StateText(state).name);
    }
    std::printf("\n%zu device%s found.\n", devices.size(), devices.size() == 1 ? "" : "s");
    if (!states.empty()) {
        std::printf(
            "\nSupport states, and what the wizard's device list warns of when the device "
            "is picked:\n");
        for (int state : states) {
            // Quotation marks go only around a real warning, so "no warning" cannot be mistaken
            // for device list text.
            const CStateText& text = StateText(state);
            std::printf("  %d %-40s  %s%s%s\n", state, text.name, *text.warning ? "\"" : "",
                        *text.warning ? text.warning : "no warning", *text.warning ? "\"" : "");
        }
    }
    return devices.empty() ? 1 : 0;
}
