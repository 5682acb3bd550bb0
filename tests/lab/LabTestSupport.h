// What the lab tests share: a lab with one segment and the host on it, and
// the simulated devices they start there.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "comm/SaveWorkflow.h"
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
