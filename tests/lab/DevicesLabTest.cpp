// The device locator and the discovery manager against simulated devices.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "devices/DeviceLocator.h"
#include "devices/DiscoveryManager.h"
#include "platform/MessageTarget.h"
#include "tests/lab/LabTestSupport.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// MAC_A and MAC_B are given to simulated devices by the tests below. No test gives MAC_ABSENT to
// one, so a request to it can only run into its time-out.
const CMacAddress MAC_A("02:00:00:11:22:33");
const CMacAddress MAC_B("02:00:00:11:22:44");
const CMacAddress MAC_ABSENT("02:00:00:99:99:99");

CDiscoveryTiming Fast() {
    CDiscoveryTiming t;
    t.lookupTimeoutMs = 700;
    t.commandTimeoutMs = 1500;
    t.pollIntervalMs = 50;
    t.findPauseMs = 200;
    // BackgroundSearchPostsNewAndFinishedMessages expects a search to last at least these 1500 ms,
    // so the two values have to change together.
    t.searchTimeMs = 1500;
    return t;
}

json Device(const char* mac, const char* product, const char* ip, json extra = json::object()) {
    json device = zvlab::SimDevice(mac, product, ip, {{"password", "secret"}});
    // The merge is shallow and comes last: a key in extra replaces the whole value of the same
    // key, the password included.
    device.update(extra);
    return device;
}

size_t CountRequests(const zvlab::CLab& lab, int sim, int type) {
    size_t n = 0;
    for (const json& line : lab.Journal(sim)) {
        // Adds 1 for each matching journal line. A line without a type reads as 0, so it would
        // count only if type 0 were asked for.
        n += line.value("type", 0) == type;
    }
    return n;
}

class DevicesLab : public zvlab::CLabTest {
protected:
    // The record of a device as the locator finds it, with the password to use.
    std::unique_ptr<CDiscoveredDevice> Found(CDeviceLocator& locator, const CMacAddress& mac,
                                             const char* password = "secret") {
        auto device = locator.LookupDevice(mac);
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
        // has a result. A null record is therefore handed on, and callers have to check it before
        // use.
        EXPECT_NE(nullptr, device);
        if (device) {
            device->m_password = password;
        }
        return device;
    }
};

TEST_F(DevicesLab, CommandResultCodes) {
    const int sim = Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20"),
                         Device("02:00:00:11:22:44", "Termora KX 8", "10.1.0.21",
                                {{"misbehave", {{"commandError", 5}}}})});
    CDeviceLocator locator(Fast());

    auto good = Found(locator, MAC_A);
    ASSERT_TRUE(good);
    // No new address, mask or gateway is set yet, so the locator refuses by itself; the journal
    // then shows no set-network request (type 3).
    EXPECT_EQ(LOCATOR_MISSING_SETTINGS, good->SetNetwork());
    EXPECT_EQ(0u, CountRequests(lab, sim, 3));  // nothing was sent
    // The same address the device already has, so the commands that follow still meet it where it
    // was.
    good->SetNewIpAddress(CIpAddress(10, 1, 0, 20));
    good->SetNewSubnetMask(CIpAddress(255, 255, 255, 0));
    good->SetNewGateway(CIpAddress(10, 1, 0, 1));
    EXPECT_EQ(LOCATOR_OK, good->SetNetwork());
    EXPECT_EQ(LOCATOR_OK, good->DisableDhcp());
    EXPECT_EQ(LOCATOR_OK, locator.GetLastResult());

    // The password is taken from the record at each command. A refused reboot is reported as such;
    // only a missing answer counts as success.
    good->m_password = "wrong";
    EXPECT_EQ(LOCATOR_ACCESS_DENIED, good->EnableDhcp());
    EXPECT_EQ(LOCATOR_ACCESS_DENIED, good->Reboot());
    EXPECT_EQ(LOCATOR_ACCESS_DENIED, locator.GetLastResult());

    // This device answers commands with error 5, which has to come out as a general failure and
    // not as a wrong password.
    auto failing = Found(locator, MAC_B);
    ASSERT_TRUE(failing);
    EXPECT_EQ(LOCATOR_FAILED, failing->EnableDhcp());

    // A device that is gone: no answer for commands, success for a reboot.
    CDiscoveredDevice gone(*good);
    // The copy keeps the locator and the new network settings, so SetNetwork gets past its check
    // for missing settings and really waits for an answer. The password is set again because the
    // copied one is the wrong one.
    gone.m_mac = MAC_ABSENT;
    gone.m_password = "secret";
    EXPECT_EQ(LOCATOR_NO_ANSWER, gone.EnableDhcp());
    EXPECT_EQ(LOCATOR_NO_ANSWER, gone.SetNetwork());
    EXPECT_EQ(LOCATOR_OK, gone.Reboot());
}

TEST_F(DevicesLab, RebootWithoutAnswerCountsAsSuccess) {
    Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20", {{"rebootReply", false}})});
    CDeviceLocator locator(Fast());
    auto device = Found(locator, MAC_A);
    ASSERT_TRUE(device);
    EXPECT_EQ(LOCATOR_OK, device->Reboot());
}

TEST_F(DevicesLab, FindDeviceWaitsForADeviceBackFromItsReboot) {
    Sim({Device("02:00:00:11:22:33", "Termora KX 8", "0.0.0.0",
                {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}, {"rebootSeconds", 2}})});
    CDeviceLocator locator(Fast());
    auto device = Found(locator, MAC_A);
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->HasIpAddress());
    device->SetNewIpAddress(CIpAddress(10, 1, 0, 60));
    device->SetNewSubnetMask(CIpAddress(255, 255, 255, 0));
    device->SetNewGateway(CIpAddress(10, 1, 0, 1));
    ASSERT_EQ(LOCATOR_OK, device->SetNetwork());
    ASSERT_EQ(LOCATOR_OK, device->Reboot());
    // One lookup lasts about 700 ms and the restart 2 s, so this one ends while the device is
    // still silent. FindDevice then has 10 s, enough to outlast the restart.
    EXPECT_EQ(nullptr, locator.LookupDevice(MAC_A));  // still restarting
    auto back = locator.FindDevice(MAC_A, 10);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("10.1.0.60", back->m_ipAddress.ToString());
    EXPECT_EQ(&locator, back->m_pLocator);
}

TEST_F(DevicesLab, FindDeviceGivesUpAfterItsTime) {
    Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20")});
    CDeviceLocator locator(Fast());
    const auto start = Clock::now();
    EXPECT_EQ(nullptr, locator.FindDevice(MAC_ABSENT, 2));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 1s);  // whole seconds: at least the started second is over
    // Well above the 2 s asked for, to leave room for a last lookup still under way and for a busy
    // machine.
    EXPECT_LT(took, 6s);
}

TEST_F(DevicesLab, BackgroundSearchPostsNewAndFinishedMessages) {
    Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20", {{"ports", 8}}),
         Device("02:00:00:11:22:44", "Zuvo Linkra TRX GSM", "10.1.0.21")});
    // Declared before the manager, which keeps a pointer to it: destruction runs in reverse, so
    // the manager goes first.
    zv::CQueueMessageTarget window;
    CDiscoveryManager manager(&window, Fast());
    int news = 0;
    bool finished = false;
    window.SetHandler([&](const zv::Message& m) {
        // Counted before the manager sees the message, so it does not matter whether HandleMessage
        // consumes it.
        news += m.id == CDiscoveryManager::NewDiscoveryMessage();
        if (!manager.HandleMessage(m) && m.id == CDiscoveryManager::FinishDiscoveryMessage()) {
            finished = true;
        }
    });
    const auto start = Clock::now();
    EXPECT_TRUE(manager.StartSearch().empty());
    EXPECT_TRUE(window.PumpUntil([&] { return finished; }, 10s));
    EXPECT_GE(Clock::now() - start, 1500ms);
    EXPECT_GE(news, 1);

    CDeviceMap devices = manager.GetDevices();
    ASSERT_EQ(2u, devices.size());
    const CDevicePtr& gateway = devices.at(MAC_B);
    EXPECT_TRUE(gateway->IsMobileModel());
    EXPECT_EQ(CARRIER_GSM, gateway->GetCarrierKind());
    EXPECT_EQ(&manager, gateway->m_pLocator);
    EXPECT_EQ(8, devices.at(MAC_A)->GetPortCount());

    // Snapshots share the records; a new search releases only the map's hold.
    CDevicePtr kept = devices.at(MAC_A);
    // Without this reset the flag of the first search would end the next wait at once.
    finished = false;
    manager.StartSearch();
    EXPECT_TRUE(window.PumpUntil([&] { return finished; }, 10s));
    EXPECT_EQ(2u, manager.GetDevices().size());
    // The second search made a new record for the same MAC, while the kept pointer still holds the
    // old one alive and readable.
    EXPECT_NE(kept, manager.GetDevices().at(MAC_A));
    EXPECT_EQ("Termora KX 8", kept->m_productName);
}

TEST_F(DevicesLab, OneDeviceHeardTwiceIsOneEntry) {
    SecondHostInterface();
    Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20")});
    zv::CQueueMessageTarget window;
    CDiscoveryManager manager(&window, Fast());
    bool finished = false;
    window.SetHandler([&](const zv::Message& m) {
        if (!manager.HandleMessage(m) && m.id == CDiscoveryManager::FinishDiscoveryMessage()) {
            finished = true;
        }
    });
    manager.StartSearch();
    EXPECT_TRUE(window.PumpUntil([&] { return finished; }, 10s));
    CDeviceMap devices = manager.GetDevices();
    ASSERT_EQ(1u, devices.size());
    // The device can be heard through both host interfaces, and which answer ends up in the record
    // is not fixed, so either local address is right.
    const std::string heardOn = devices.at(MAC_A)->m_localAddress.ToString();
    EXPECT_TRUE(heardOn == "10.1.0.1" || heardOn == "10.1.0.2") << heardOn;
}

TEST_F(DevicesLab, CountryListOfAWirelessDevice) {
    json wireless = {{"ssid", "lab"}, {"country", 840}};
    Sim({Device("02:00:00:11:22:33", "Zuvo Linkra Wi-NQ", "10.1.0.20",
                {{"wireless", wireless}, {"countries", {840, 124, 276}}}),
         Device("02:00:00:11:22:44", "Zuvo Linkra Wi-BX", "10.1.0.21",
                {{"wireless", wireless}, {"misbehave", {{"ignore", {11}}}}}),
         Device("02:00:00:11:22:55", "Termora KX 8", "10.1.0.22")});
    CDeviceLocator locator(Fast());

    auto wifi = locator.LookupDevice(MAC_A);
    ASSERT_TRUE(wifi);
    EXPECT_TRUE(wifi->IsWirelessModel());
    ASSERT_EQ(3, wifi->m_countryCount);
    EXPECT_EQ(840, wifi->m_countryCodes[0]);
    EXPECT_EQ(276, wifi->m_countryCodes[2]);

    // Type 11 is the country list request. Its time-out must not fail the lookup: the record comes
    // back, with a count of 0.
    auto mute = locator.LookupDevice(MAC_B);  // answers discovery, not the country list
    ASSERT_TRUE(mute);
    EXPECT_TRUE(mute->IsWirelessModel());
    EXPECT_EQ(0, mute->m_countryCount);

    auto wired = locator.LookupDevice(CMacAddress("02:00:00:11:22:55"));
    ASSERT_TRUE(wired);
    // A stale count, to show that reading the list of a wired device clears it instead of leaving
    // it alone.
    wired->m_countryCount = 7;
    locator.ReadCountryList(*wired);
    EXPECT_EQ(0, wired->m_countryCount);

    // Cleared first, so that the 3 below can only come from a fresh read.
    wifi->m_countryCount = 0;
    locator.ReadCountryList(*wifi);
    EXPECT_EQ(3, wifi->m_countryCount);
}

}  // namespace

int main(int argc, char** argv) { return zvlab::RunLabTests(argc, argv); }
