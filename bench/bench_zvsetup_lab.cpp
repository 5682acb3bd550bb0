// zvsetup's plan against one device alone: forty simulated devices set up
// from one plan, at most 1.5 times as long as one device, with every device
// found at its planned address afterwards. The waits are the devices'
// (reboots, searches); the run must overlap them.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "bench/BenchLab.h"
#include "bench/BenchSupport.h"
#include "comm/HttpClient.h"
#include "config/Profile.h"
#include "devices/DeviceLocator.h"
#include "tools/zvsetup/SetupRun.h"

namespace {

constexpr int COUNT = 40;

std::string Mac(int i) {
    char text[18];
    std::snprintf(text, sizeof text, "02:00:00:31:00:%02X", i + 1);
    return text;
}

CIpAddress Planned(int i) { return CIpAddress(10, 1, 0, static_cast<uint8_t>(100 + i)); }

nlohmann::json Device(int i) {
    const bool rci = i % 2 == 1;
    return {{"mac", Mac(i)},
            {"product", rci ? "Zuvo Linkra BX" : "Zuvo Solo KX"},
            {"hardwareType", rci ? 0 : 11},
            {"firmware", rci ? "Version 47132436_C" : "Version 47132193_K"},
            {"ports", 1},
            {"ip", "10.1.0." + std::to_string(20 + i)},
            {"mask", "255.255.255.0"},
            {"gateway", "10.1.0.1"},
            {"rebootSeconds", 3}};
}

// The profile: port 1 a TCP server, as the wizard leaves a Solo KX.
bool MakeProfile(const CDiscoveredDevice& record, CProfile& profile) {
    CDeviceData device(const_cast<CDiscoveredDevice&>(record).GetPortCount());
    device.m_strProductName = record.m_productName;
    device.m_network.LoadFromDiscovery(record);
    device.m_network.m_bDhcp = 0;
    CPortData& port = device.GetPort(0);
    port.m_nState = PORT_CONFIGURED;
    port.m_nScenario = SCENARIO_TCP_SERVER;
    port.m_strDescription = "Line";
    std::vector<CProfileProblem> problems;
    return CProfile::Parse(CProfile::FromDevice(device).ToJson(false), "bench.json", profile,
                           problems);
}

// Sets up devices [first, first + count) and checks each is where the plan
// put it; the wall time in seconds, negative when a device failed.
double SetUpDevices(const CProfile& profile, int first, int count) {
    std::vector<CPlanRow> rows;
    for (int i = first; i < first + count; ++i) {
        CPlanRow row;
        row.line = i + 2;
        ParseMac(Mac(i), row.mac);
        row.values.dhcp = false;
        row.values.ip = Planned(i);
        row.values.mask = CIpAddress(255, 255, 255, 0);
        row.values.gateway = CIpAddress(10, 1, 0, 1);
        if (i % 2 == 0) {  // a Linkra takes no host name
            row.values.hostName = "line-" + std::to_string(i);
        }
        rows.push_back(row);
    }
    CSetupRun run(profile, rows, CSetupRun::MODE_APPLY, CSetupOptions());  // zvsetup's default jobs
    const auto start = zvbench::Clock::now();
    run.Run();
    const double seconds = zvbench::Seconds(zvbench::Clock::now() - start);
    bool verified = true;
    CDeviceLocator locator;
    for (const CSetupDevice& d : run.Snapshot()) {
        auto found = locator.LookupDevice(d.row.mac);
        if (d.result != SETUP_SUCCEEDED || !found || found->m_ipAddress != *d.row.values.ip) {
            std::fprintf(stderr, "%s: %s at %s: %s\n", d.row.mac.ToString().c_str(),
                         SetupResultName(d.result),
                         found ? found->m_ipAddress.ToString().c_str() : "nowhere",
                         d.message.c_str());
            verified = false;
        }
    }
    return verified ? seconds : -1;
}

}  // namespace

int main() {
    int exitCode = 0;
    auto lab = OpenBenchLab("bench_zvsetup_lab", exitCode);
    if (!lab) {
        return exitCode;
    }
    CHttpClient::GlobalInit();
    nlohmann::json config = {{"devices", nlohmann::json::array()}};
    for (int i = 0; i < COUNT + 1; ++i) {
        config["devices"].push_back(Device(i));
    }
    if (lab->StartSim("lan", config.dump()) < 0) {
        std::fprintf(stderr, "bench_zvsetup_lab: %s\n", lab->LastError().c_str());
        return 1;
    }
    CDeviceLocator locator;
    auto record = locator.LookupDevice(CMacAddress(std::string_view(Mac(0))));
    CProfile profile;
    if (!record || !MakeProfile(*record, profile)) {
        std::fprintf(stderr, "bench_zvsetup_lab: no profile from %s\n", Mac(0).c_str());
        return 1;
    }
    // One device alone (the last one), then the forty of the plan.
    const double one = SetUpDevices(profile, COUNT, 1);
    const double plan = SetUpDevices(profile, 0, COUNT);
    if (one < 0 || plan < 0) {
        std::fprintf(stderr, "bench_zvsetup_lab: a device was not set up\n");
        return 1;
    }
    zvbench::Figure("zvsetup one device", one, "s");
    return zvbench::Report("zvsetup plan of 40 against one device", plan, one, 1.5, "s", 1.0) ? 0
                                                                                              : 1;
}
