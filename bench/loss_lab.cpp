// The save of one device over a lossy link, run after run: nftables in the
// simulated device's namespace drops UDP and TCP at random both ways, and
// the save runs with the program's own timing. Each run is judged against
// what the device really went through, from the simulator's journal and a
// last lookup without loss, so that a failure reported as success shows.
//
//   loss_lab KIND PERCENT RUNS     KIND: static or unconfigured
//
// Prints one line of figures, then the failures' texts. The exit code is 0
// when the run meets its goal: no failure reported as success, and at 5 %
// loss or less at least 98 % of the saves succeed. bench/loss.sh runs the
// conditions side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/BenchLab.h"
#include "bench/BenchSupport.h"
#include "comm/HttpClient.h"
#include "comm/SaveWorkflow.h"
#include "config/CommandScriptBuilder.h"
#include "tests/lab/LabTestSupport.h"

namespace {

using json = nlohmann::json;

constexpr const char* MAC = "02:00:00:4C:05:01";

struct CKind {
    const char* name;
    const char* startIp;  // as the device comes, 0.0.0.0: unconfigured
    CIpAddress chosen;    // what the user gives it
};

const CKind KINDS[] = {
    {"static", "10.1.0.20", CIpAddress(10, 1, 0, 40)},
    {"unconfigured", "0.0.0.0", CIpAddress(10, 1, 0, 42)},
};

enum class COutcome { SAVED, CLEAR_FAILURE, FALSE_SUCCESS, NOT_FOUND_AT_START };

// Random loss on every UDP and TCP datagram in and out of the device.
std::string LossRules(int percent) {
    const std::string rule = "        meta l4proto { udp, tcp } numgen random mod 100 < " +
                             std::to_string(percent) + " drop\n";
    return "table inet loss {\n"
           "    chain in {\n"
           "        type filter hook input priority 0; policy accept;\n" +
           rule +
           "    }\n"
           "    chain out {\n"
           "        type filter hook output priority 0; policy accept;\n" +
           rule + "    }\n}\n";
}

// Whether the device got and applied the configuration: the factory reset
// and every line accepted, a reboot after the last of them, and the device
// answering at the chosen address. Why not, in words; empty when it did.
std::string WhatTheDeviceMissed(zvlab::CLab& lab, int sim, const std::vector<std::string>& lines,
                                const CIpAddress& chosen) {
    std::vector<std::string> accepted;
    std::string lastPost;
    for (const json& line : lab.Journal(sim)) {
        if (line.value("http", false) && line.value("status", 0) == 200) {
            accepted.push_back(line.value("body", ""));
            lastPost = line.value("time", "");
        }
    }
    const auto reset = std::find(accepted.begin(), accepted.end(), "revert all=factory");
    if (reset == accepted.end()) {
        return "no factory reset";
    }
    for (const std::string& line : lines) {
        if (std::find(reset, accepted.end(), line + "\n") == accepted.end()) {
            return "line not accepted: " + line;
        }
    }
    bool rebooted = false;
    for (const json& event : lab.JournalEvents(sim)) {
        rebooted = rebooted || (event.value("event", "") == "reboot-start" &&
                                event.value("time", "") >= lastPost);
    }
    if (!rebooted) {
        return "no reboot after the configuration";
    }
    CDiscoveryTiming timing;
    CDeviceLocator locator(timing);
    auto found = locator.FindDevice(CMacAddress(std::string_view(MAC)), 30);
    if (!found) {
        return "not found after the run";
    }
    if (found->m_ipAddress != chosen) {
        return "answers at " + found->m_ipAddress.ToString();
    }
    return {};
}

struct CRun {
    COutcome outcome = COutcome::NOT_FOUND_AT_START;
    double seconds = 0;
    std::string why;  // the summary, or what the device missed
};

// One run's simulated device. When the run is over it goes, and the host
// forgets its MAC address: the next run's device is a new interface at the
// same IP addresses.
class CRunDevice {
public:
    CRunDevice(zvlab::CLab& lab, const CKind& kind) : m_lab(lab) {
        json device = zvlab::SimDevice(MAC, "Termora KX 8", kind.startIp, {{"ports", 2}});
        if (std::string(kind.startIp) == "0.0.0.0") {
            device.update({{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}});
        }
        m_sim = lab.StartSim("lan", json{{"devices", {device}}}.dump());
        if (m_sim < 0) {
            std::fprintf(stderr, "loss_lab: %s\n", lab.LastError().c_str());
            std::exit(1);
        }
    }
    ~CRunDevice() {
        m_lab.StopSim(m_sim);
        m_lab.RunInHost({"ip", "neigh", "flush", "all"});
    }
    CRunDevice(const CRunDevice&) = delete;
    CRunDevice& operator=(const CRunDevice&) = delete;
    int Sim() const { return m_sim; }

private:
    zvlab::CLab& m_lab;
    int m_sim = -1;
};

CRun RunOnce(zvlab::CLab& lab, const CKind& kind, int percent) {
    CRun run;
    const CRunDevice device(lab, kind);
    const int sim = device.Sim();
    // Picked from the list before the loss starts: the discovery page has
    // Refresh for a search that missed it.
    CSaveTiming timing;
    auto picked = zvlab::PickedDevice(MAC, timing.discovery);
    if (!picked) {
        run.why = "not found at start";
        return run;
    }
    CDeviceData& d = *picked;
    zvlab::StaticAddress(d, kind.chosen);
    zvlab::TcpServerOnPort1(d);
    // The lines as they will be posted: the script carries only what
    // differs from what the device reports, and an unconfigured device
    // reports its new address by then, as it got it over NVDX first.
    CDeviceData asPosted = d;
    if (d.Discovered().m_ipAddress.IsZero()) {
        CDiscoveredDevice& r = asPosted.m_network.m_discovered;
        r.m_ipAddress = d.m_network.m_ipAddress;
        r.m_subnetMask = d.m_network.m_ipSubnetMask;
        r.m_gateway = d.m_network.m_ipGateway;
    }
    std::vector<std::string> lines;
    CCommandScriptBuilder().Build(asPosted, lines);

    const std::string rules = lab.Dir() + "/loss.nft";
    std::ofstream(rules) << LossRules(percent);
    lab.RunInSim(sim, {"nft", "-f", rules});
    if (!lab.LastError().empty()) {
        std::fprintf(stderr, "loss_lab: nft: %s\n", lab.LastError().c_str());
        std::exit(1);
    }

    CSaveWorkflow workflow({&d}, SCENARIO_TCP_SERVER, 0, nullptr, nullptr, timing);
    const auto start = zvbench::Clock::now();
    const bool saved = workflow.SaveAllDevices();
    run.seconds = zvbench::Seconds(zvbench::Clock::now() - start);

    lab.RunInSim(sim, {"nft", "delete", "table", "inet", "loss"});
    if (saved) {
        run.why = WhatTheDeviceMissed(lab, sim, lines, kind.chosen);
        run.outcome = run.why.empty() ? COutcome::SAVED : COutcome::FALSE_SUCCESS;
    } else {
        run.why = workflow.Summary();
        for (size_t at; (at = run.why.find("\r\n")) != std::string::npos;) {
            run.why.replace(at, 2, at + 2 < run.why.size() ? " / " : "");
        }
        run.outcome = COutcome::CLEAR_FAILURE;
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const CKind* kind = nullptr;
    for (const CKind& k : KINDS) {
        kind = argc == 4 && std::string(argv[1]) == k.name ? &k : kind;
    }
    const int percent = argc == 4 ? std::atoi(argv[2]) : -1;
    const int runs = argc == 4 ? std::atoi(argv[3]) : 0;
    if (kind == nullptr || percent < 0 || percent > 100 || runs < 1) {
        std::fprintf(stderr, "usage: loss_lab static|unconfigured PERCENT RUNS\n");
        return 2;
    }
    int exitCode = 0;
    auto lab = OpenBenchLab("loss_lab", exitCode);
    if (!lab) {
        return exitCode;
    }
    CHttpClient::GlobalInit();

    std::map<COutcome, int> counts;
    std::map<std::string, int> reasons;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const CRun run = RunOnce(*lab, *kind, percent);
        ++counts[run.outcome];
        times.push_back(run.seconds);
        if (run.outcome != COutcome::SAVED) {
            const char* label = run.outcome == COutcome::FALSE_SUCCESS ? "FALSE SUCCESS: " : "";
            ++reasons[label + run.why];
        }
    }
    std::sort(times.begin(), times.end());
    const int saved = counts[COutcome::SAVED];
    const int falseSuccess = counts[COutcome::FALSE_SUCCESS];
    std::printf(
        "%-13s %3d %% loss: %3d runs, %3d saved, %3d clear failures, %3d failures "
        "reported as success, %3d not found at start, median %.1f s\n",
        kind->name, percent, runs, saved, counts[COutcome::CLEAR_FAILURE], falseSuccess,
        counts[COutcome::NOT_FOUND_AT_START], times[times.size() / 2]);
    for (const auto& [why, n] : reasons) {
        std::printf("    %3d x %s\n", n, why.c_str());
    }
    const bool met = falseSuccess == 0 && (percent > 5 || saved * 100 >= runs * 98);
    return met ? 0 : 1;
}
