// The save workflow against simulated devices: every path of a save run,
// checked in the log and summary and on the devices' side in their journals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "comm/SaveWorkflow.h"
#include "config/CommandScriptBuilder.h"
#include "config/RciDocumentBuilder.h"
#include "tests/comm/HostileServer.h"
#include "tests/lab/LabTestSupport.h"
#include "util/StringTable.h"

namespace {

using json = nlohmann::json;
using zvlab::StaticAddress;
using zvlab::TcpServerOnPort1;
using namespace std::chrono_literals;

CSaveTiming Fast() { return zvlab::FastSaveTiming(); }

json Device(const char* mac, const char* product, const char* ip, json extra = json::object()) {
    json device = zvlab::SimDevice(mac, product, ip, {{"ports", 2}});
    device.update(extra);
    return device;
}

// Answers the login dialog from a list; cancels when the list is empty.
class CScriptedPrompt : public ICredentialsPrompt {
public:
    bool AskCredentials(const std::string& caption, const std::string&, std::string& userName,
                        std::string& password) override {
        captions.push_back(caption);
        if (answers.empty()) {
            return false;
        }
        userName = answers.front().first;
        password = answers.front().second;
        answers.pop_front();
        return true;
    }
    std::deque<std::pair<std::string, std::string>> answers;
    std::vector<std::string> captions;
};

class SaveLab : public zvlab::CLabTest {
protected:
    int Sim(const std::vector<json>& devices) {
        return CLabTest::Sim(devices, {{"pool",
                                        {{"first", "10.1.0.100"},
                                         {"last", "10.1.0.120"},
                                         {"mask", "255.255.255.0"},
                                         {"gateway", "10.1.0.1"}}}});
    }

    // The device as the discovery page would hand it over.
    std::unique_ptr<CDeviceData> Picked(const char* mac) {
        auto device = zvlab::PickedDevice(mac, timing.discovery);
        EXPECT_NE(nullptr, device) << mac;
        return device;
    }

    bool Save(std::vector<CDeviceData*> devices, int scenario = SCENARIO_TCP_SERVER) {
        CSaveWorkflow workflow(std::move(devices), scenario, 0, nullptr, &prompt, timing);
        if (!installerDir.empty()) {
            workflow.SetInstallerDirectory(installerDir);
        }
        const bool saved = workflow.SaveAllDevices();
        summary = workflow.Summary();
        log = workflow.Log();
        return saved;
    }

    // The POSTs the device accepted (a Digest login first draws a 401).
    std::vector<json> HttpPosts(int sim) const {
        std::vector<json> posts;
        for (const json& line : lab.Journal(sim)) {
            if (line.value("http", false) && line.value("status", 0) == 200) {
                posts.push_back(line);
            }
        }
        return posts;
    }

    // NVDX requests of a type that a device of this sim handled (every sim
    // on the segment hears every multicast request).
    size_t Requests(int sim, int type) const {
        size_t n = 0;
        for (const json& line : lab.Journal(sim)) {
            n += line.value("type", 0) == type && line.contains("device") &&
                 !line["device"].is_null();
        }
        return n;
    }

    static std::string Line(int id) { return LoadString(id) + "\r\n"; }

    // Discovery answers the device gave while it held a link-local address.
    size_t AnswersWhileLinkLocal(int sim) const {
        std::ifstream journal(lab.JournalPath(sim));
        size_t answers = 0;
        bool linkLocal = false;
        for (std::string text; std::getline(journal, text);) {
            const json line = json::parse(text, nullptr, false);
            const std::string detail = line.is_object() ? line.value("detail", "") : "";
            if (line.is_object() && line.value("event", "") == "interface" &&
                detail.find(" 169.254.") != std::string::npos) {
                linkLocal = detail.rfind("added", 0) == 0;
            } else if (line.is_object() && line.value("type", 0) == 1) {
                answers += linkLocal && line.value("replies", 0) > 0;
            }
        }
        return answers;
    }

    CScriptedPrompt prompt;
    CSaveTiming timing = Fast();
    std::string summary, log, installerDir;
};

TEST_F(SaveLab, ConfigurableStaticDeviceIsConfiguredOverHttpAndFoundAtItsNewAddress) {
    const int sim = Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20")});
    auto d = Picked("02:00:00:11:22:33");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 40));
    TcpServerOnPort1(*d);
    std::vector<std::string> script;
    CCommandScriptBuilder().Build(*d, script);

    ASSERT_TRUE(Save({d.get()})) << log << summary;
    EXPECT_EQ("10.1.0.40", d->Discovered().m_ipAddress.ToString());
    EXPECT_EQ(0u, Requests(sim, 3));  // the address travelled over HTTP, not NVDX

    // The device saw the factory reset, then exactly the script, one POST a line.
    const auto posts = HttpPosts(sim);
    ASSERT_EQ(script.size() + 1, posts.size());
    EXPECT_EQ("/UE/ExecCmd", posts[0].value("path", ""));
    EXPECT_EQ("revert all=factory", posts[0].value("body", ""));
    for (size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ(script[i] + "\n", posts[i + 1].value("body", "")) << i;
        EXPECT_EQ("root", posts[i + 1].value("user", ""));
    }

    // The log line by line.
    const std::string expected =
        LoadString(28) + "Reset factory defaults successfully.\r\n" +
        posts[0].value("reply", "") + "\r\n" + Line(34) + posts.back().value("reply", "") +
        "\r\n" + LoadString(36) + Line(34) + LoadString(53) + Line(34);
    EXPECT_EQ(expected, log);
    EXPECT_NE(std::string::npos, summary.find("http://10.1.0.40"));
    // After the search the record logs in as a new one would.
    EXPECT_EQ("", d->Discovered().m_userName);
}

TEST_F(SaveLab, RciDeviceGetsTheResetAndTheDocuments) {
    const int sim = Sim({Device("02:00:00:11:22:34", "Zuvo Linkra BX", "10.1.0.21",
                                {{"firmware", "Version 47132436_C"}, {"ports", 1}})});
    auto d = Picked("02:00:00:11:22:34");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 41));
    TcpServerOnPort1(*d);
    std::vector<std::string> documents;
    CRciDocumentBuilder().Build(*d, documents);

    ASSERT_TRUE(Save({d.get()})) << log << summary;
    const auto posts = HttpPosts(sim);
    ASSERT_EQ(documents.size() + 1, posts.size());
    EXPECT_EQ("/UE/rci", posts[0].value("path", ""));
    EXPECT_EQ("<rci_request version=\"1.1\"><set_factory_default action=\"revert\"/></rci_request>",
              posts[0].value("body", ""));
    for (size_t i = 0; i < documents.size(); ++i) {
        EXPECT_EQ(documents[i] + "\n", posts[i + 1].value("body", "")) << i;
    }
    EXPECT_EQ("10.1.0.41", d->Discovered().m_ipAddress.ToString());
}

TEST_F(SaveLab, UnconfiguredDeviceGetsItsAddressOverNvdxFirst) {
    const int sim = Sim({Device("02:00:00:11:22:35", "Termora KX 8", "0.0.0.0",
                                {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}})});
    auto d = Picked("02:00:00:11:22:35");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 42));
    TcpServerOnPort1(*d);
    ASSERT_TRUE(Save({d.get()})) << log << summary;
    EXPECT_EQ(1u, Requests(sim, 3));
    EXPECT_EQ(0u, log.find(LoadString(26) + Line(34) + LoadString(53) + Line(34)));
    EXPECT_EQ("10.1.0.42", d->Discovered().m_ipAddress.ToString());
}

TEST_F(SaveLab, MisconfiguredDeviceIsRebootedAndReportedWhenItStaysMisconfigured) {
    Sim({Device("02:00:00:11:22:36", "Termora KX 8", "10.1.0.23",
                {{"configError", 1}, {"keepConfigError", true}})});
    auto d = Picked("02:00:00:11:22:36");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 43));
    EXPECT_FALSE(Save({d.get()}));
    EXPECT_EQ(0u, log.find(LoadString(26) + Line(34) + LoadString(36) + Line(34) +
                           LoadString(53) + Line(35)));
    EXPECT_EQ(FormatString(5106, "02:00:00:11:22:36") + "\r\n", summary);
}

TEST_F(SaveLab, DhcpPathWaitsOutTheLinkLocalPhase) {
    const int sim = Sim({Device("02:00:00:11:22:37", "Termora KX 8", "0.0.0.0",
                                {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}, {"linkLocalSeconds", 2}})});
    auto d = Picked("02:00:00:11:22:37");
    ASSERT_TRUE(d);
    d->m_network.m_bDhcp = 1;
    ASSERT_TRUE(CSaveWorkflow::UsesDhcpPath(*d));
    // The searches must outlast the device's two link-local seconds by far
    // on a slow, loaded machine too: 15 searches at least half a second
    // apart, where answers every 100 ms used up all but one of them.
    timing.pauseBeforeSearchMs = 500;
    ASSERT_TRUE(Save({d.get()})) << log << summary;
    EXPECT_GE(AnswersWhileLinkLocal(sim), 1u);
    EXPECT_EQ(0u, log.find(LoadString(75) + Line(34) + LoadString(36) + Line(34) +
                           LoadString(53) + Line(34)));
    const std::string address = d->Discovered().m_ipAddress.ToString();
    EXPECT_EQ(0u, address.rfind("10.1.0.1", 0)) << address;
    EXPECT_TRUE(d->Discovered().m_dhcpEnabled);
}

TEST_F(SaveLab, NonConfigurableDeviceOnlyShowsProgress) {
    const int sim = Sim({Device("02:00:00:11:22:38", "Vendor X Serial Box", "10.1.0.29",
                                {{"omit", {"dns", "dhcp", "configError", "value14", "portCount",
                                           "productName", "hardwareType"}}})});
    auto d = Picked("02:00:00:11:22:38");
    ASSERT_TRUE(d);
    ASSERT_EQ(0, d->Discovered().m_replyLevel);
    StaticAddress(*d, CIpAddress(10, 1, 0, 77));
    EXPECT_TRUE(Save({d.get()})) << log << summary;
    EXPECT_EQ("", log);
    EXPECT_TRUE(HttpPosts(sim).empty());
    EXPECT_EQ(0u, Requests(sim, 3));
}

// A device on DHCP that is still waiting for its address answers with
// 0.0.0.0, which on Linux is this computer: the run looks for the device
// again and gives up with the reason, and nothing of the device's (not the
// factory reset, not the script, not the login) reaches this computer.
TEST_F(SaveLab, DeviceWithoutAnAddressIsLookedForAndNothingGoesToThisComputer) {
    CHostileServer thisComputer(
        [](CHostileConnection& c) { c.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"); },
        "0.0.0.0", 80);
    ASSERT_TRUE(thisComputer.IsListening());
    const int sim = Sim({Device("02:00:00:11:22:39", "Termora KX 8", "0.0.0.0",
                                {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}, {"dhcp", true},
                                 {"omit", {"ip"}}})});
    auto d = Picked("02:00:00:11:22:39");
    ASSERT_TRUE(d);
    ASSERT_EQ("0.0.0.0", d->Discovered().m_ipAddress.ToString());
    ASSERT_TRUE(d->Discovered().m_dhcpEnabled);
    d->m_network.m_bDhcp = 1;  // left on DHCP
    TcpServerOnPort1(*d);

    EXPECT_FALSE(Save({d.get()}));
    EXPECT_EQ(0, thisComputer.Connections());
    const std::string reason =
        "The device with MAC address 02:00:00:11:22:39 did not get an IP address. Check that a "
        "DHCP server serves this network, or give the device a static IP address, then save the "
        "configuration again.\r\n";
    EXPECT_EQ(reason, summary);
    EXPECT_EQ("Waiting for device...FAILED!\r\n" + reason, log);
    // Looked for as after a reboot, and left alone otherwise.
    EXPECT_EQ(15u, Requests(sim, 1) - 1);  // the first was the discovery page's
    EXPECT_EQ(0u, Requests(sim, 3) + Requests(sim, 5) + Requests(sim, 7));
    EXPECT_TRUE(HttpPosts(sim).empty());
}

// The search after a reboot brings a new discovery record; what the pages
// entered for the mobile and management-server settings and the proxy is
// kept across it, for the configuration sent after the first search and for
// the rest of the run.
TEST_F(SaveLab, EnteredMobileManagementAndProxySettingsOutlastTheSearches) {
    const int sim = Sim({Device("02:00:00:11:22:3A", "Zuvo Linkra TRX GSM", "0.0.0.0",
                                {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}, {"ports", 1},
                                 {"firmware", "Version 47132871_A"}})});
    auto d = Picked("02:00:00:11:22:3A");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->Discovered().IsMobileModel());
    StaticAddress(*d, CIpAddress(10, 1, 0, 44));
    TcpServerOnPort1(*d);
    CDiscoveredDevice& r = d->m_network.m_discovered;
    r.m_mobileProvider = "Lab Mobile";
    r.m_mobileProviderId = 4;
    r.m_mobileApn = "apn.lab.example";
    r.m_mobileCustomApn = "custom.lab.example";
    r.m_mobileInitString = "AT+CGDCONT=1";
    r.m_mobileDialString = "*99#";
    r.m_mobileUserName = "mobile-user";
    r.m_mobilePassword = "mobile-secret";
    r.m_useManagementServer = true;
    r.m_managementServer = CIpAddress(192, 0, 2, 10);
    r.m_useCustomDeviceId = true;
    r.m_customDeviceId = "00000000000000000000000000C0FFEE";
    r.m_finishWithServer = true;
    r.m_useProxy = true;
    r.m_proxyAddress = CIpAddress(192, 0, 2, 20);
    r.m_proxyPort = 3128;
    r.m_proxyUserName = "proxy-user";
    r.m_proxyPassword = "proxy-secret";
    r.m_persistentConnection = true;
    const auto entered = [](const CDiscoveredDevice& x) {
        return x.m_mobileProvider + "|" + std::to_string(x.m_mobileProviderId) + "|" +
               x.m_mobileApn + "|" + x.m_mobileCustomApn + "|" + x.m_mobileInitString + "|" +
               x.m_mobileDialString + "|" + x.m_mobileUserName + "|" + x.m_mobilePassword + "|" +
               std::to_string(x.m_useManagementServer) + x.m_managementServer.ToString() + "|" +
               std::to_string(x.m_useCustomDeviceId) + x.m_customDeviceId + "|" +
               std::to_string(x.m_finishWithServer) + std::to_string(x.m_useProxy) + "|" +
               x.m_proxyAddress.ToString() + ":" + std::to_string(x.m_proxyPort) + "|" +
               x.m_proxyUserName + "|" + x.m_proxyPassword + "|" +
               std::to_string(x.m_persistentConnection);
    };
    const std::string before = entered(r);
    std::vector<std::string> documents;
    CRciDocumentBuilder().Build(*d, documents);

    // Address over NVDX, a search, the configuration, a reboot, a search.
    ASSERT_TRUE(Save({d.get()})) << log << summary;
    EXPECT_EQ(1u, Requests(sim, 3));
    EXPECT_EQ("10.1.0.44", d->Discovered().m_ipAddress.ToString());
    EXPECT_EQ(before, entered(d->Discovered()));
    const auto posts = HttpPosts(sim);
    ASSERT_EQ(documents.size() + 1, posts.size());
    for (size_t i = 0; i < documents.size(); ++i) {
        EXPECT_EQ(documents[i] + "\n", posts[i + 1].value("body", "")) << i;
    }
}

TEST_F(SaveLab, RefusedThreeTimesStopsAtThreeRequests) {
    const int sim = Sim({Device("02:00:00:11:22:35", "Termora KX 8", "0.0.0.0",
                                {{"mask", "0.0.0.0"}, {"password", "secret"}})});
    auto d = Picked("02:00:00:11:22:35");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 42));
    prompt.answers = {{"root", "nope"}, {"root", "still"}, {"root", "never used"}};
    EXPECT_FALSE(Save({d.get()}));
    EXPECT_EQ(3u, Requests(sim, 3));
    EXPECT_EQ(2u, prompt.captions.size());  // no dialog after the last refusal
    EXPECT_EQ(FormatString(54, "02:00:00:11:22:35"), prompt.captions[0]);
    EXPECT_EQ(Line(5098) + Line(5053), summary);
    EXPECT_EQ(std::string::npos, log.find("nope"));  // credentials never logged
}

TEST_F(SaveLab, CancelledLoginFailsTheStepAtOnce) {
    const int sim = Sim({Device("02:00:00:11:22:35", "Termora KX 8", "0.0.0.0",
                                {{"mask", "0.0.0.0"}, {"password", "secret"}})});
    auto d = Picked("02:00:00:11:22:35");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 42));
    EXPECT_FALSE(Save({d.get()}));
    EXPECT_EQ(1u, Requests(sim, 3));
    EXPECT_EQ(Line(5098) + Line(5053), summary);
}

TEST_F(SaveLab, RightPasswordFromTheDialogIsUsed) {
    const int sim = Sim({Device("02:00:00:11:22:35", "Termora KX 8", "0.0.0.0",
                                {{"mask", "0.0.0.0"}, {"password", "secret"}})});
    auto d = Picked("02:00:00:11:22:35");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 42));
    // The search after the address change gives the record a new device's
    // credentials again, so the HTTP step asks once more.
    prompt.answers = {{"root", "secret"}, {"root", "secret"}};
    EXPECT_TRUE(Save({d.get()})) << log << summary;
    EXPECT_EQ(2u, Requests(sim, 3));
    EXPECT_EQ(2u, prompt.captions.size());
}

TEST_F(SaveLab, DeviceThatNeverReturnsFails) {
    Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20", {{"rebootSeconds", 600}})});
    auto d = Picked("02:00:00:11:22:33");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 40));
    EXPECT_FALSE(Save({d.get()}));
    EXPECT_EQ(FormatString(52, "02:00:00:11:22:33") + "\r\n" + Line(5052), summary);
}

TEST_F(SaveLab, SerialBridgeStopsAtTheFirstFailingDevice) {
    const int first = Sim({Device("02:00:00:11:22:35", "Termora KX 8", "0.0.0.0",
                                  {{"mask", "0.0.0.0"}, {"password", "secret"}})});
    const int second = Sim({Device("02:00:00:11:22:44", "Termora KX 8", "10.1.0.21")});
    auto a = Picked("02:00:00:11:22:35");
    auto b = Picked("02:00:00:11:22:44");
    ASSERT_TRUE(a && b);
    StaticAddress(*a, CIpAddress(10, 1, 0, 42));
    StaticAddress(*b, CIpAddress(10, 1, 0, 21));
    EXPECT_FALSE(Save({a.get(), b.get()}, SCENARIO_SERIAL_BRIDGE));
    EXPECT_GE(Requests(first, 3), 1u);
    EXPECT_TRUE(HttpPosts(second).empty());
    EXPECT_EQ(0u, Requests(second, 3));
    EXPECT_EQ(0u, Requests(second, 5));
}

TEST_F(SaveLab, WorkerReportsThroughTheMessageTargetOnly) {
    Sim({Device("02:00:00:11:22:33", "Termora KX 8", "10.1.0.20")});
    auto d = Picked("02:00:00:11:22:33");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 20));
    zv::CQueueMessageTarget window;
    std::vector<int> steps;
    int ticks = 0;
    bool complete = false;
    uintptr_t result = 9;
    window.SetHandler([&](const zv::Message& m) {
        if (m.id == CSaveWorkflow::UpdateProgressMessage()) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(d.get()), m.lParam);
            steps.push_back(static_cast<int>(m.wParam));
        } else if (m.id == zv::MSG_TIMER && m.wParam == CSaveWorkflow::PROGRESS_TIMER_ID) {
            ++ticks;
        } else if (m.id == CSaveWorkflow::CompleteMessage()) {
            complete = true;
            result = m.lParam;
        }
    });
    CSaveTiming timing = Fast();
    timing.pauseNoChangeMs = 1200;  // long enough for the one-second progress timer
    CSaveWorkflow workflow({d.get()}, SCENARIO_TCP_SERVER, 0, &window, &prompt, timing);
    EXPECT_EQ(45, workflow.EstimateProgressTotal());
    workflow.Start();
    EXPECT_TRUE(window.PumpUntil([&] { return complete; }, 60s));
    workflow.Join();
    EXPECT_EQ(1u, result);
    EXPECT_EQ((std::vector<int>{28, 28, 36, 53}), steps);
    EXPECT_GE(ticks, 1);
    EXPECT_FALSE(workflow.IsRunning());
    window.KillTimer(CSaveWorkflow::PROGRESS_TIMER_ID);  // the page's part when it completes
}

// A lossy link, played by the simulator: the discovery library sends a
// lookup's or a command's request again while no answer has come, and a
// post whose connection ended unanswered goes once more.
class SaveLossLab : public SaveLab {
protected:
    void SetUp() override {
        SaveLab::SetUp();
        timing.discovery.lookupResendMs = 250;   // 3 copies in the 700 ms of a lookup
        timing.discovery.commandResendMs = 500;  // 4 copies in the 2 s of a command
    }

    // The NVDX requests of a type addressed to the device, copies included.
    std::vector<json> Copies(int sim, int type, const std::string& mac) const {
        std::vector<json> copies;
        for (const json& line : lab.Journal(sim)) {
            if (line.value("type", 0) == type &&
                (line.value("target", "") == mac || line["skipped"].contains(mac))) {
                copies.push_back(line);
            }
        }
        return copies;
    }
};

// Every request type loses its first copy, and the web server its first
// connection: each way through a save still gets there, and the journal
// shows the copies.
TEST_F(SaveLossLab, EverySavePathSucceedsWhenTheFirstCopyOfEachRequestIsLost) {
    const json lossy = {{"misbehave", {{"dropRequests", 1}, {"dropHttp", 1}}}};
    json rci = lossy;
    rci.update({{"firmware", "Version 47132436_C"}, {"ports", 1}});
    const json unconfigured = {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}};
    const struct {
        const char* name;
        json device;
        bool dhcp;
        std::vector<int> commands;  // in the order the save sends them
    } paths[] = {
        {"static", Device("02:00:00:11:23:01", "Termora KX 8", "10.1.0.20", lossy), false, {5}},
        {"unconfigured",
         Device("02:00:00:11:23:02", "Termora KX 8", "0.0.0.0", lossy),
         false,
         {3, 5}},
        {"DHCP", Device("02:00:00:11:23:03", "Termora KX 8", "0.0.0.0", lossy), true, {7, 5}},
        {"RCI", Device("02:00:00:11:23:04", "Zuvo Linkra BX", "10.1.0.21", rci), false, {5}},
    };
    for (auto path : paths) {
        SCOPED_TRACE(path.name);
        if (path.device.value("ip", "") == "0.0.0.0") {
            path.device.update(unconfigured);
        }
        const std::string mac = path.device.value("mac", "");
        const int sim = Sim({path.device});
        auto d = Picked(mac.c_str());
        ASSERT_TRUE(d);
        if (path.dhcp) {
            d->m_network.m_bDhcp = 1;
        } else {
            StaticAddress(*d, CIpAddress(10, 1, 0, 40));
        }
        TcpServerOnPort1(*d);
        ASSERT_TRUE(Save({d.get()})) << log << summary;
        const std::string address = d->Discovered().m_ipAddress.ToString();
        EXPECT_EQ(path.dhcp ? "10.1.0.100" : "10.1.0.40", address);

        // The lookup (the discovery page's), then each command: the lost
        // copy, and the same request again from the same socket.
        std::vector<int> types = path.commands;
        types.insert(types.begin(), 1);
        for (int type : types) {
            SCOPED_TRACE(type);
            const auto copies = Copies(sim, type, mac);
            ASSERT_GE(copies.size(), 2u);
            EXPECT_EQ("dropped", copies[0]["skipped"].value(mac, ""));
            EXPECT_EQ(mac, copies[1].value("device", ""));
            EXPECT_EQ(1, copies[1].value("replies", 0));
            EXPECT_EQ(copies[0].value("fromPort", 0), copies[1].value("fromPort", 0));
            EXPECT_EQ(copies[0].value("length", 0), copies[1].value("length", 0));
        }
        // The first post went nowhere and went again; the log says so.
        const auto journal = lab.Journal(sim);
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const json& line) {
            return line.value("misbehave", "") == "dropHttp";
        }));
        EXPECT_NE(std::string::npos, log.find("Reset factory defaults successfully.\r\n"
                                              "The device did not answer request 1 of "))
            << log;
        lab.StopSim(sim);
    }
}

// The device acts on every copy but none of its replies comes back: set
// network and DHCP end as for a device that does not answer, after the
// copies; a reboot without any answer is success, as ever.
TEST_F(SaveLossLab, LostRepliesEndTheCommandAsNoResponseAfterTheCopies) {
    const struct {
        const char* name;
        const char* ip;  // where the device starts
        bool dhcp;
        int type;  // whose replies are lost
        bool saved;
        const char* summary;
    } cases[] = {
        {"set network", "0.0.0.0", false, 3, false,
         "Unable to set IP settings.\r\nNo response from the device.\r\n"},
        {"DHCP", "0.0.0.0", true, 7, false,
         "Failed to enable DHCP.\r\nNo response from the device.\r\n"},
        {"reboot", "10.1.0.20", false, 5, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json device = Device("02:00:00:11:23:05", "Termora KX 8", c.ip,
                             {{"misbehave", {{"dropReplies", 100}, {"dropTypes", {c.type}}}}});
        if (std::string(c.ip) == "0.0.0.0") {
            device.update({{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}});
        }
        const int sim = Sim({device});
        auto d = Picked("02:00:00:11:23:05");
        ASSERT_TRUE(d);
        if (c.dhcp) {
            d->m_network.m_bDhcp = 1;
        } else {
            StaticAddress(*d, CIpAddress(10, 1, 0, 42));
        }
        TcpServerOnPort1(*d);
        EXPECT_EQ(c.saved, Save({d.get()})) << log << summary;
        if (c.summary != nullptr) {
            EXPECT_EQ(c.summary, summary);
        }
        // Four copies in the 2 s of the command, the first at once.
        const auto copies = Copies(sim, c.type, "02:00:00:11:23:05");
        ASSERT_EQ(4u, copies.size());
        EXPECT_EQ(1, copies[0].value("droppedReplies", 0));
        EXPECT_EQ("accepted", copies[0].value("password", ""));
        lab.StopSim(sim);
    }
}

// Every copy of the reboot is lost: the device keeps its old settings and
// answers at its old address. The failure says where it answers.
TEST_F(SaveLossLab, DeviceThatNeverGotTheRebootIsReportedWhereItAnswers) {
    const int sim = Sim({Device("02:00:00:11:23:06", "Termora KX 8", "10.1.0.20",
                                {{"misbehave", {{"dropRequests", 100}, {"dropTypes", {5}}}}})});
    auto d = Picked("02:00:00:11:23:06");
    ASSERT_TRUE(d);
    StaticAddress(*d, CIpAddress(10, 1, 0, 40));
    TcpServerOnPort1(*d);
    EXPECT_FALSE(Save({d.get()}));
    EXPECT_EQ(
        "Unable to discover the device with MAC address 02:00:00:11:23:06 after reboot.\r\n"
        "The device answers at 10.1.0.20, not at the address it should have after the reboot. "
        "Check the IP settings, then save the configuration again.\r\n",
        summary);
    EXPECT_EQ(4u, Copies(sim, 5, "02:00:00:11:23:06").size());
}

class SaveInstallerLab : public SaveLab {
protected:
    // A stand-in installer that records its arguments and exits with code.
    void Installer(int code) {
        installerDir = lab.Dir() + "/installer";
        mkdir(installerDir.c_str(), 0755);
        argsFile = installerDir + "/args.txt";
        const std::string path = installerDir + "/setup.exe";
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                            << argsFile << "'\nexit " << code << "\n";
        chmod(path.c_str(), 0755);
    }
    std::unique_ptr<CDeviceData> Redirected() {
        Sim({Device("02:00:00:11:22:33", "Termora KX 4", "10.1.0.20",
                    {{"ports", 4}, {"hostName", "x"}})});
        auto d = Picked("02:00:00:11:22:33");
        if (d) {
            StaticAddress(*d, CIpAddress(10, 1, 0, 20));
            for (int i = 0; i < 2; ++i) {
                CPortData& p = d->GetPort(i);
                p.m_nState = PORT_CONFIGURED;
                p.m_nScenario = SCENARIO_COMVIA;
                p.m_bMapComPort = 1;
                p.m_strComPort = i == 0 ? "COM5" : "COM6";
            }
        }
        return d;
    }
    std::string argsFile;
};

TEST_F(SaveInstallerLab, InstallerGetsItsArgumentVectorAndSucceeds) {
    Installer(0);
    auto d = Redirected();
    ASSERT_TRUE(d);
    ASSERT_TRUE(Save({d.get()}, SCENARIO_COMVIA)) << log << summary;
    std::ifstream in(argsFile);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) {
        args.push_back(line);
    }
    EXPECT_EQ((std::vector<std::string>{"/install-device", "/silent", "/ip=10.1.0.20",
                                        "/mac=02:00:00:11:22:33", "/name=Termora KX 4",
                                        "/numports=4", "/port=1:COM5", "/port=2:COM6"}),
              args);
    const std::string tail = LoadString(5151) + Line(34);
    EXPECT_EQ(log.size() - tail.size(), log.rfind(tail));
}

TEST_F(SaveInstallerLab, InstallerFailureFailsTheRun) {
    Installer(1);
    auto d = Redirected();
    ASSERT_TRUE(d);
    EXPECT_FALSE(Save({d.get()}, SCENARIO_COMVIA));
    const std::string tail = LoadString(5151) + Line(35);
    EXPECT_EQ(log.size() - tail.size(), log.rfind(tail));
    EXPECT_EQ("", summary);
}

}  // namespace

int main(int argc, char** argv) { return zvlab::RunLabTests(argc, argv); }
