// What the lab tests share: a lab with one segment and the host on it, and
// the simulated devices they start there.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "comm/SaveWorkflow.h"
#include "config/DeviceData.h"
#include "devices/DeviceLocator.h"
#include "devices/MacAddress.h"
#include "tests/lab/Lab.h"

namespace zvlab {

// One device of a simulator file at ip/24 on the lab segment, rebooting in
// a second; extra keys add to or replace these.
inline nlohmann::json SimDevice(const char* mac, const char* product, const char* ip,
                                nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json device = {{"mac", mac},
                             {"product", product},
                             {"ip", ip},
                             {"mask", "255.255.255.0"},
                             {"gateway", "10.1.0.1"},
                             {"firmware", "Version 47132193_K 05/2006"},
                             {"rebootSeconds", 1}};
    device.update(extra);
    return device;
}

// The save workflow's pauses and searches, short enough for tests against
// simulated devices that reboot in a second.
inline CSaveTiming FastSaveTiming() {
    CSaveTiming t;
    t.pauseAfterStepMs = 50;
    t.pauseNoChangeMs = 50;
    t.pauseBeforeSearchMs = 100;
    t.searchTimeoutSeconds = 4;
    t.searchAttempts = 15;
    t.discovery.lookupTimeoutMs = 700;
    t.discovery.commandTimeoutMs = 2000;
    t.discovery.pollIntervalMs = 50;
    t.discovery.findPauseMs = 200;
    return t;
}

// The device as the discovery page hands it over, from its own answer;
// null when it does not answer.
inline std::unique_ptr<CDeviceData> PickedDevice(const char* mac,
                                                 const CDiscoveryTiming& timing) {
    CDeviceLocator locator(timing);
    auto record = locator.LookupDevice(CMacAddress(std::string_view(mac)));
    if (!record) {
        return nullptr;
    }
    record->m_pLocator = nullptr;
    auto device = std::make_unique<CDeviceData>(record->GetPortCount());
    device->m_strProductName = record->m_productName;
    device->m_network.LoadFromDiscovery(*record);
    return device;
}

// What a user enters for a static address on the lab segment.
inline void StaticAddress(CDeviceData& d, CIpAddress ip) {
    d.m_network.m_bDhcp = 0;
    d.m_network.m_ipAddress = ip;
    d.m_network.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
    d.m_network.m_ipGateway = CIpAddress(10, 1, 0, 1);
}

// Serial port 1 set up as an incoming TCP server: a configuration to send.
inline void TcpServerOnPort1(CDeviceData& d) {
    CPortData& p = d.GetPort(0);
    p.m_nState = PORT_CONFIGURED;
    p.m_nScenario = SCENARIO_TCP_SERVER;
    p.m_strDescription = "Scale";
}

// The lines of a simulator's journal for requests of one type.
inline std::vector<nlohmann::json> Requests(const CLab& lab, int sim, int type) {
    std::vector<nlohmann::json> lines;
    for (const nlohmann::json& line : lab.Journal(sim)) {
        if (line.value("type", 0) == type) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Polls done until it holds; false once limit has passed.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Segment "lan" with the host at 10.1.0.1/24.
class CLabTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lab.AddSegment("lan")) << lab.LastError();
        ASSERT_FALSE(lab.AddHostInterface("lan", "10.1.0.1/24").empty()) << lab.LastError();
    }
    // A second network interface of the host on the same segment.
    void SecondHostInterface() {
        ASSERT_FALSE(lab.AddHostInterface("lan", "10.1.0.2/24").empty()) << lab.LastError();
    }
    // One simulator process playing devices; options add top-level keys (a pool).
    int Sim(const std::vector<nlohmann::json>& devices,
            nlohmann::json options = nlohmann::json::object()) {
        nlohmann::json config = std::move(options);
        config["devices"] = devices;
        const int sim = lab.StartSim("lan", config.dump());
        EXPECT_GE(sim, 0) << lab.LastError();
        return sim;
    }

    CLab lab;
};

}  // namespace zvlab
