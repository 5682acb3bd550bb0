// zvsetup run as a process in the lab: a plan of forty simulated devices of
// both configuration families, checked device by device in their journals;
// broken profiles and plans that must stop before the first datagram; and
// the Ansible example playbook run against the local host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "comm/DeviceConnection.h"
#include "config/Profile.h"
#include "tests/lab/LabTestSupport.h"
#include "tests/tools/RunTool.h"

namespace {

using json = nlohmann::json;

// The reset is compared byte for byte with the body of a device's first accepted request. It
// carries no line end, unlike the configuration lines, which are compared with "\n" added.
constexpr const char* FACTORY_RESET_CLI = "revert all=factory";
constexpr const char* FACTORY_RESET_RCI =
    "<rci_request version=\"1.1\"><set_factory_default action=\"revert\"/></rci_request>";

// The last octet is i + 1 in hex: Mac(0) ends in 01, Mac(39) in 28. The buffer holds 17 characters
// and the terminator, so i must stay below 255; Mac(255) would be cut from "100" to "10" and
// repeat Mac(15).
std::string Mac(int i) {
    char text[18];
    std::snprintf(text, sizeof text, "02:00:00:21:00:%02X", i + 1);
    return text;
}

// Each test starts simulated devices, runs the tool as a child process on files in the lab's
// directory, and then judges it by its exit status, its output and the simulator's journal. The
// test process also talks to the devices itself, to build a profile and to see how they answer
// before and after.
class ZvsetupLab : public zvlab::CLabTest {
protected:
    void SetUp() override {
        CLabTest::SetUp();
        // The same timing goes to the child through this file and to the in-process lookups in
        // Configured and Lookup. The file is flat: the members of t.discovery stand beside the
        // others.
        const CSaveTiming t = zvlab::FastSaveTiming();
        timing = Write("timing.json", json{{"pauseAfterStepMs", t.pauseAfterStepMs},
                                           {"pauseNoChangeMs", t.pauseNoChangeMs},
                                           {"pauseBeforeSearchMs", t.pauseBeforeSearchMs},
                                           {"searchTimeoutSeconds", t.searchTimeoutSeconds},
                                           {"searchAttempts", t.searchAttempts},
                                           {"lookupTimeoutMs", t.discovery.lookupTimeoutMs},
                                           {"commandTimeoutMs", t.discovery.commandTimeoutMs},
                                           {"pollIntervalMs", t.discovery.pollIntervalMs},
                                           {"findPauseMs", t.discovery.findPauseMs}}
                                              .dump());
    }

    // A second call with the same name replaces the file, which the tests that run several plans
    // rely on. Binary mode keeps "\r\n" and "\n" as given, and the temporary stream closes at the
    // end of the statement, so a child started afterwards reads the whole text.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = lab.Dir() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // This hides the base class's function of the same name, hence the qualified call. It adds the
    // address pool .200 to .230, which lies above the fixed addresses the tests hand out. The
    // result names the simulator to Posts and lab.Journal; the tests take a negative one as a
    // failed start.
    int Sim(const std::vector<json>& devices) {
        return CLabTest::Sim(devices, {{"pool",
                                        {{"first", "10.1.0.200"},
                                         {"last", "10.1.0.230"},
                                         {"mask", "255.255.255.0"},
                                         {"gateway", "10.1.0.1"}}}});
    }

    // A one-port device as the wizard's pages leave it: port 1 a TCP server
    // with its description, static addresses to come from the plan.
    std::unique_ptr<CDeviceData> Configured(const std::string& mac) {
        // A fatal assertion cannot be used in a function that returns a value, so a failed lookup
        // is recorded here and null is returned; callers must assert on the result before using
        // it.
        auto device = zvlab::PickedDevice(mac.c_str(), zvlab::FastSaveTiming().discovery);
        EXPECT_NE(nullptr, device) << mac;
        if (device) {
            device->m_network.m_bDhcp = 0;
            device->m_network.m_ipAddress = CIpAddress(10, 1, 0, 99);
            device->m_network.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
            device->m_network.m_ipGateway = CIpAddress(10, 1, 0, 1);
            CPortData& port = device->GetPort(0);
            port.m_nState = PORT_CONFIGURED;
            port.m_nScenario = SCENARIO_TCP_SERVER;
            port.m_strDescription = "Line";
        }
        return device;
    }

    // The name is fixed, so a second profile saved this way in one test would replace the first.
    // Tests that need another profile beside it save that under a name of its own.
    std::string SaveProfile(const CDeviceData& device) {
        const std::string path = lab.Dir() + "/profile.json";
        std::string error;
        EXPECT_TRUE(CProfile::FromDevice(device).Save(path, false, &error)) << error;
        return path;
    }

    // The limit of 240 seconds replaces RunProgram's default of 60. A run that exceeds it is
    // killed and comes back with status -1, which none of the expected statuses match.
    zvtools::CToolRun Zvsetup(std::vector<std::string> args, const std::string& input = "") {
        args.push_back("--timing");
        args.push_back(timing);
        return zvtools::RunProgram(ZVSETUP, std::move(args), input, std::chrono::seconds(240));
    }

    // What a device's web server accepted, in order (a Digest login first
    // draws a 401 that is not counted).
    std::vector<json> Posts(int sim, const std::string& mac) const {
        // Journal order is kept, so posts[0] is the first request the device accepted. Lines that
        // lack these fields fall back to the defaults and drop out. An empty result means that
        // nothing was accepted, not that nothing was tried: a request answered with another status
        // is left out too.
        std::vector<json> posts;
        for (const json& line : lab.Journal(sim)) {
            if (line.value("http", false) && line.value("status", 0) == 200 &&
                line.value("device", "") == mac) {
                posts.push_back(line);
            }
        }
        return posts;
    }

    // The lines the profile gives for the device as recorded, and its values.
    static std::vector<std::string> Expected(const CProfile& profile, const CDiscoveredDevice& record,
                                             const CDeviceValues& values) {
        // The expected lines come from the program's own profile and connection classes, run in
        // this process. The comparison therefore shows that the tool sends what those classes
        // produce for this device and row; it does not judge the lines themselves.
        CDeviceData data(const_cast<CDiscoveredDevice&>(record).GetPortCount());
        std::vector<CProfileProblem> problems;
        EXPECT_TRUE(profile.Apply(record, values, data, problems))
            << (problems.empty() ? "" : problems[0].Text());
        CDeviceConnection connection;
        connection.Attach(&data);
        std::vector<std::string> lines;
        connection.GetConfigurationLines(lines);
        return lines;
    }

    std::unique_ptr<CDiscoveredDevice> Lookup(const std::string& mac) {
        CDeviceLocator locator(zvlab::FastSaveTiming().discovery);
        auto record = locator.LookupDevice(CMacAddress(std::string_view(mac)));
        if (record) {
            // The locator is a local of this function, so the pointer to it must be cleared before
            // the record outlives it.
            record->m_pLocator = nullptr;
        }
        return record;
    }

    // Path of the timing file, set in SetUp. Zvsetup appends it to each command line, and the
    // playbook test passes it on through the play's variables.
    std::string timing;
};

// Forty devices: CLI models (Solo KX) and RCI models (Linkra BX), one with
// no address, one that takes DHCP, one whose password the plan gets wrong
// and one that never comes back from its reboot.
TEST_F(ZvsetupLab, APlanOfFortyDevicesIsSetUpAndEachFailureKeepsItsOwnMessage) {
    // An index's parity picks its family: even is CLI, odd is RCI, so UNCONFIGURED and REFUSES are
    // RCI devices and DHCP and NEVER_BACK are CLI ones. Devices start at .20 + i and are planned
    // for .100 + i, so the last one goes from .59 to .139. An 81st device would start at .100, the
    // address planned for the first.
    constexpr int COUNT = 40, UNCONFIGURED = 37, DHCP = 38, REFUSES = 35, NEVER_BACK = 36;
    std::vector<json> devices;
    for (int i = 0; i < COUNT; ++i) {
        const bool rci = i % 2 == 1;
        const std::string ip = i == UNCONFIGURED ? "0.0.0.0" : "10.1.0." + std::to_string(20 + i);
        json extra = {{"ports", 1}, {"dns", "10.1.0.1"}};
        if (rci) {
            extra.update({{"hardwareType", 0}, {"firmware", "Version 47132436_C"}});
        } else {
            extra.update({{"hardwareType", 11}, {"firmware", "Version 47132193_K"}});
        }
        if (i == UNCONFIGURED) {
            extra.update({{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}});
        }
        if (i == NEVER_BACK) {
            // An hour is far beyond the 240 seconds the tool may run, so the device cannot come
            // back while the tool waits for it.
            extra["rebootSeconds"] = 3600;
        }
        devices.push_back(zvlab::SimDevice(Mac(i).c_str(), rci ? "Zuvo Linkra BX" : "Zuvo Solo KX",
                                           ip.c_str(), extra));
    }
    const int sim = Sim(devices);
    ASSERT_GE(sim, 0);
    // One profile, taken from the first CLI device, is applied to both families.
    auto model = Configured(Mac(0));
    ASSERT_TRUE(model);
    const std::string profilePath = SaveProfile(*model);
    // The profile is read back from the file instead of being kept from the model, so that
    // Expected works from the same text as the child.
    CProfile profile;
    std::vector<CProfileProblem> problems;
    ASSERT_TRUE(CProfile::Load(profilePath, profile, problems))
        << (problems.empty() ? "" : problems[0].Text());

    std::string plan = "mac,ip,mask,gateway,dhcp,hostname,port1.description,password\r\n";
    // The values and the CSV row of a device are built side by side and must say the same: the
    // tool reads the row, while Expected works from the values.
    std::vector<CDeviceValues> values(COUNT);
    std::vector<std::unique_ptr<CDiscoveredDevice>> before(COUNT);
    for (int i = 0; i < COUNT; ++i) {
        // Each device is recorded before the run, because the run changes it and the expected
        // lines depend on how it answered beforehand.
        before[i] = Lookup(Mac(i));
        ASSERT_TRUE(before[i]) << Mac(i);
        // A host name only where the page would take one: not on a Linkra
        // (it reports no DNS server), not with DHCP.
        const bool named = i % 2 == 0 && i != DHCP;
        const std::string host = named ? "line-" + std::to_string(i) : "";
        const std::string description = "Scale " + std::to_string(i) + ", left";
        // An empty cell has to match a value that is not set, so the host name is left unset here
        // instead of being assigned an empty string.
        if (named) {
            values[i].hostName = host;
        }
        // Ports are counted from 1 here, as in the column port1.description, whereas GetPort
        // counts from 0.
        values[i].portDescriptions[1] = description;
        std::string row = Mac(i) + ",";
        if (i == DHCP) {
            values[i].dhcp = true;
            // The three empty cells are ip, mask and gateway, followed by the dhcp cell. The other
            // branch fills those three and leaves dhcp empty, so both end just before the host
            // name.
            row += ",,,yes,";
        } else {
            values[i].ip = CIpAddress(10, 1, 0, static_cast<uint8_t>(100 + i));
            values[i].mask = CIpAddress(255, 255, 255, 0);
            values[i].gateway = CIpAddress(10, 1, 0, 1);
            row += values[i].ip->ToString() + ",255.255.255.0,10.1.0.1,,";
        }
        row += host + ",\"" + description + "\"," +
               (i == REFUSES ? "not-the-password" : "") + "\r\n";
        plan += row;
    }
    const std::string planPath = Write("plan.csv", plan);

    const auto run = Zvsetup({"apply", profilePath, "--plan", planPath, "--json"});
    EXPECT_EQ(1, run.status) << run.err;
    // With exceptions turned off, text that is not JSON gives a discarded value, which the next
    // check reports together with the tool's raw output.
    const json report = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out << run.err;
    ASSERT_EQ(static_cast<size_t>(COUNT), report["devices"].size());
    // The two failures are REFUSES and NEVER_BACK; the other 38 must succeed although these fail,
    // and the exit status is still 1.
    EXPECT_EQ(COUNT - 2, report["totals"]["succeeded"]);
    EXPECT_EQ(2, report["totals"]["failed"]);
    EXPECT_EQ(1, report["exitCode"]);

    for (int i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(Mac(i));
        const json& entry = report["devices"][static_cast<size_t>(i)];
        // Entries are taken by index, so this also holds the report to the order of the plan.
        EXPECT_EQ(Mac(i), entry["mac"]);
        const auto posts = Posts(sim, Mac(i));
        if (i == REFUSES) {
            EXPECT_EQ("failed", entry["result"]);
            EXPECT_EQ("Unable to reset configuration to factory defaults.\r\nAccess denied.\r\n",
                      entry["summary"]);
            EXPECT_TRUE(posts.empty());  // not even the reset got through
            continue;
        }
        // This device is done before the lookup below, which it would not answer: it is still
        // rebooting.
        if (i == NEVER_BACK) {
            EXPECT_EQ("failed", entry["result"]);
            EXPECT_EQ("Unable to discover the device with MAC address " + Mac(i) +
                          " after reboot.\r\nNo response from the device.\r\n",
                      entry["summary"]);
            continue;
        }
        EXPECT_EQ("succeeded", entry["result"]) << entry["summary"];
        // Back where the plan put it, as the report says and the device answers.
        auto after = Lookup(Mac(i));
        ASSERT_TRUE(after);
        if (i == DHCP) {
            EXPECT_TRUE(after->m_dhcpEnabled);
            EXPECT_EQ(0u, after->m_ipAddress.ToString().rfind("10.1.0.2", 0))
                << after->m_ipAddress.ToString();
        } else {
            EXPECT_EQ("10.1.0." + std::to_string(100 + i), after->m_ipAddress.ToString());
        }
        EXPECT_EQ(after->m_ipAddress.ToString(), entry["address"]);

        // Exactly the reset and the profile's lines for this device; the
        // device without an address was given it over NVDX first and is
        // configured as it then answered.
        const CDiscoveredDevice& as = i == UNCONFIGURED ? *after : *before[i];
        const auto lines = Expected(profile, as, values[i]);
        // The one extra request is the factory reset, which has to come first. The count must be
        // asserted before the loop below indexes posts[k + 1].
        ASSERT_EQ(lines.size() + 1, posts.size());
        const bool rci = i % 2 == 1;
        EXPECT_EQ(rci ? "/UE/rci" : "/UE/ExecCmd", posts[0].value("path", ""));
        EXPECT_EQ(rci ? FACTORY_RESET_RCI : FACTORY_RESET_CLI, posts[0].value("body", ""));
        for (size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k] + "\n", posts[k + 1].value("body", "")) << k;
        }
        // The plan's own values went over the wire (RCI documents carry no
        // host name or port description).
        std::string all;
        for (const json& post : posts) {
            all += post.value("body", "");
        }
        std::vector<std::string> planned;
        if (rci) {
            // The address is set for each RCI device because the DHCP device has an even index.
            // Giving DHCP an odd one would make this read a value that is not set.
            planned.push_back(values[i].ip->ToString());
        } else {
            planned.push_back("Scale " + std::to_string(i) + ", left");
        }
        if (values[i].hostName) {
            planned.push_back(*values[i].hostName);
        }
        for (const std::string& value : planned) {
            EXPECT_NE(std::string::npos, all.find(value)) << value << "\n" << all;
        }
        // The report's log is the save workflow's, with the device's replies.
        const std::string log = entry["log"];
        // The log must hold the replies this very device gave to its reset and to its last
        // request, so a log that ended up under another device's entry would show.
        EXPECT_NE(std::string::npos,
                  log.find("Reset factory defaults successfully.\r\n" +
                           posts[0].value("reply", "") + "\r\n"))
            << log;
        EXPECT_NE(std::string::npos,
                  log.find("SUCCESS!\r\n" + posts.back().value("reply", "") + "\r\n"))
            << log;
    }
}

// Broken profiles and plans: exit status 3, the place of the fault, and not
// one datagram or request reaches the device.
TEST_F(ZvsetupLab, BrokenProfilesAndPlansStopBeforeAnythingIsSent) {
    const int sim = Sim({zvlab::SimDevice(Mac(0).c_str(), "Zuvo Solo KX", "10.1.0.20",
                                          {{"ports", 1}, {"hardwareType", 11},
                                           {"firmware", "Version 47132193_K"}})});
    ASSERT_GE(sim, 0);
    auto model = Configured(Mac(0));
    ASSERT_TRUE(model);
    const std::string good = SaveProfile(*model);
    std::ifstream in(good);
    json profile = json::parse(in, nullptr, false);
    ASSERT_TRUE(profile.is_object());
    // This copy differs from the valid profile in its version alone, so the version must be what
    // gets it refused.
    json future = profile;
    future["version"] = 99;
    // Counted after Configured, whose own search is in the journal already. A lookup added below
    // this line would break the final comparison.
    const size_t journalBefore = lab.Journal(sim).size();

    const std::string goodPlan = Write("good.csv", "mac,hostname\n" + Mac(0) + ",a\n");
    CDeviceData redirected = *model;
    redirected.GetPort(0).m_nScenario = SCENARIO_COMVIA;
    redirected.GetPort(0).m_bMapComPort = 1;
    redirected.GetPort(0).m_strComPort = "COM3";
    // SaveProfile is not used here, since it would overwrite the file that the other cases use as
    // the good profile.
    const std::string installs = lab.Dir() + "/installs.json";
    std::string saveError;
    ASSERT_TRUE(CProfile::FromDevice(redirected).Save(installs, false, &saveError)) << saveError;
    const struct {
        const char* name;
        std::string profile, plan;
        std::string error;  // in stderr
    } CASES[] = {
        {"profile not JSON", Write("p1.json", "{\"version\": 1,"), goodPlan, "p1.json"},
        {"profile of a later version", Write("p2.json", future.dump()), goodPlan, "p2.json"},
        {"profile missing", lab.Dir() + "/none.json", goodPlan, "none.json"},
        {"unclosed quote", good, Write("q.csv", "mac,hostname\n" + Mac(0) + ",\"a\n"),
         "q.csv:2:19: the quoted field is never closed"},
        {"unknown column", good, Write("u.csv", "mac,colour\n" + Mac(0) + ",red\n"),
         "u.csv:1:5: unknown column \"colour\""},
        {"bad MAC", good, Write("m.csv", "mac\n02:00:00:21:00\n"),
         "m.csv:2:1: \"02:00:00:21:00\" is not a MAC address"},
        {"duplicate MAC", good, Write("d.csv", "mac\n" + Mac(0) + "\n" + Mac(0) + "\n"),
         "d.csv:3:1: MAC address " + Mac(0) + " already on line 2"},
        {"bad address", good,
         Write("a.csv", "mac,ip,mask\n" + Mac(0) + ",10.1.0.300,255.255.255.0\n"),
         "a.csv:2:19: \"10.1.0.300\" is not an IPv4 address"},
        {"ip without mask", good, Write("i.csv", "mac,ip\n" + Mac(0) + ",10.1.0.44\n"),
         "i.csv:2:19: ip without mask"},
        {"dhcp and ip", good,
         Write("b.csv", "mac,dhcp,ip,mask\n" + Mac(0) + ",yes,10.1.0.44,255.255.255.0\n"),
         "b.csv:2:23: dhcp and ip both given"},
        // Two devices at one address: the posts for one would reach either.
        {"one address twice", good,
         Write("t.csv", "mac,ip,mask\n" + Mac(0) + ",10.1.0.44,255.255.255.0\n" + Mac(1) +
                            ",10.1.0.44,255.255.255.0\n"),
         "t.csv:3:19: IP address 10.1.0.44 already on line 2"},
        {"the redirector installed for every device", installs, goodPlan,
         "installComvia: zvsetup does not install the COM-port redirector"},
        {"the profile's address for two devices", good,
         Write("s.csv", "mac,hostname\n" + Mac(0) + ",a\n" + Mac(1) + ",b\n"),
         "network.ip 10.1.0.99 would be the address of 2 devices; give each row of the plan "
         "its own ip, or dhcp"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        const auto run = Zvsetup({"apply", c.profile, "--plan", c.plan});
        EXPECT_EQ(3, run.status) << run.err;
        // A substring is enough, because the table gives just the file's name and not the
        // directory it was written to.
        EXPECT_NE(std::string::npos, run.err.find(c.error)) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("nothing was sent")) << run.err;
    }
    // Compared once after the loop: a request sent in one of the cases shows up here, but not
    // which case sent it.
    EXPECT_EQ(journalBefore, lab.Journal(sim).size());
}

// check --plan looks each device up and holds it against the profile and its
// row, and writes nothing: only searches reach the devices.
// script prints the command script for a device without its secrets, a
// WEP key the profile does not hold among them, and sends nothing.
TEST_F(ZvsetupLab, ScriptOfAWepProfileShowsNoSecret) {
    const int sim = Sim({zvlab::SimDevice(
        Mac(0).c_str(), "Zuvo Linkra Wi-NQ", "10.1.0.20",
        {{"ports", 1},
         {"hardwareType", 0},
         {"firmware", "Version 47132614_E"},
         {"wireless", {{"ssid", "lab"}, {"authentication", 1}, {"encryption", 1}, {"country", 0}}},
         {"countries", {0, 38}}})});
    ASSERT_GE(sim, 0);
    auto model = Configured(Mac(0));
    ASSERT_TRUE(model);
    CNetworkData& network = model->m_network;
    network.m_bAutoSsid = 0;
    network.m_strSsid = "plant";
    network.m_nEncryption = 2;  // WEP
    // The key has to be text that would not turn up in the script for another reason, or the
    // search for it below would prove nothing.
    network.m_strNetworkKey = "0123456789";
    const std::string path = lab.Dir() + "/wep.json";
    std::string error;
    ASSERT_TRUE(CProfile::FromDevice(*model).Save(path, false, &error)) << error;
    const size_t journalBefore = lab.Journal(sim).size();

    const auto run =
        Zvsetup({"script", path, "--mac", Mac(0), "--ip", "10.1.0.44", "--mask", "255.255.255.0"});
    EXPECT_EQ(0, run.status) << run.err;
    // "Line" is the port description from Configured. Finding it shows that a script was really
    // printed, so the missing key is not just the result of empty output.
    EXPECT_NE(std::string::npos, run.out.find("Line")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("0123456789")) << run.out;
    // Only the search went out.
    for (size_t i = journalBefore; i < lab.Journal(sim).size(); ++i) {
        EXPECT_FALSE(lab.Journal(sim)[i].value("http", false)) << lab.Journal(sim)[i].dump();
    }
}

// The second device reports a DNS server in the simulator and is still expected to refuse a host
// name; the third has none and gets a row with an empty host name, so it fits.
TEST_F(ZvsetupLab, CheckPlanFindsWhatDoesNotFitAndWritesNothing) {
    const int sim = Sim({zvlab::SimDevice(Mac(0).c_str(), "Zuvo Solo KX", "10.1.0.20",
                                          {{"ports", 1}, {"hardwareType", 11}, {"dns", "10.1.0.1"},
                                           {"firmware", "Version 47132193_K"}}),
                         zvlab::SimDevice(Mac(1).c_str(), "Zuvo Linkra BX", "10.1.0.21",
                                          {{"ports", 1}, {"hardwareType", 0}, {"dns", "10.1.0.1"},
                                           {"firmware", "Version 47132436_C"}}),
                         zvlab::SimDevice(Mac(2).c_str(), "Zuvo Linkra BX", "10.1.0.22",
                                          {{"ports", 1}, {"hardwareType", 0},
                                           {"firmware", "Version 47132436_C"}})});
    ASSERT_GE(sim, 0);
    auto model = Configured(Mac(0));
    ASSERT_TRUE(model);
    const std::string profile = SaveProfile(*model);
    const size_t journalBefore = lab.Journal(sim).size();

    // A Linkra reports no DNS server even when it has one: no host name.
    const std::string fits = Mac(0) + ",10.1.0.50,255.255.255.0,press-1\n" + Mac(2) +
                             ",10.1.0.52,255.255.255.0,\n";
    const std::string hostName = Mac(1) + ",10.1.0.51,255.255.255.0,press-2\n";
    const std::string absent = "02:00:00:21:00:99,10.1.0.53,255.255.255.0,\n";
    // The rows build up from case to case. Status 0 means that each device fits, 1 that one does
    // not, and 4 that one was not found; the last case contains both faults and shows that 4 takes
    // precedence over 1.
    const struct {
        const char* name;
        std::string rows;
        int status;
    } CASES[] = {
        {"every device fits", fits, 0},
        {"a host name for a Linkra", fits + hostName, 1},
        {"a device that does not answer", fits + hostName + absent, 4},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten on each pass, which works because Zvsetup returns after the
        // child has ended.
        const std::string plan = Write("check.csv", "mac,ip,mask,hostname\n" + c.rows);
        const auto run = Zvsetup({"check", profile, "--plan", plan, "--json"});
        EXPECT_EQ(c.status, run.status) << run.err;
        const json report = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << run.out << run.err;
        EXPECT_EQ(c.status, report["exitCode"]);
        // The cases hold different sets of devices, so an entry's expected result is chosen by its
        // MAC address and not by its position.
        for (const json& entry : report["devices"]) {
            const std::string mac = entry["mac"];
            SCOPED_TRACE(mac);
            if (mac == Mac(1)) {
                EXPECT_EQ("does not fit", entry["result"]);
                EXPECT_NE(std::string::npos,
                          entry["message"].get<std::string>().find("takes no host name"))
                    << entry["message"];
            } else if (mac == "02:00:00:21:00:99") {
                EXPECT_EQ("not found", entry["result"]);
            } else {
                EXPECT_EQ("succeeded", entry["result"]) << entry["message"];
            }
        }
    }
    const auto journal = lab.Journal(sim);
    // A journal line without a type reads as 0 and fails here as well.
    for (size_t k = journalBefore; k < journal.size(); ++k) {
        EXPECT_EQ(1, journal[k].value("type", 0)) << journal[k].dump();  // discovery
    }
    // Without this, the loop above would also pass if the tool had sent nothing.
    EXPECT_GT(journal.size(), journalBefore);
}

// The example playbook, run by ansible-core against the local host inside
// the lab: a site whose devices all succeed, and one with a device that
// fails, which must fail the play and name the device.
TEST_F(ZvsetupLab, AnsiblePlaybookSetsUpASiteAndFailsOnAFailedDevice) {
    const std::string ansible = "/usr/bin/ansible-playbook";
    // Without Ansible the test fails instead of being skipped.
    ASSERT_EQ(0, access(ansible.c_str(), X_OK)) << "ansible-core is not installed (scripts/setup.sh)";
    // The second device has a password that its plan does not mention; it serves the play that
    // must fail.
    const int sim = Sim({zvlab::SimDevice(Mac(0).c_str(), "Zuvo Solo KX", "10.1.0.20",
                                          {{"ports", 1}, {"hardwareType", 11},
                                           {"firmware", "Version 47132193_K"}}),
                         zvlab::SimDevice(Mac(1).c_str(), "Zuvo Linkra BX", "10.1.0.21",
                                          {{"ports", 1}, {"hardwareType", 0},
                                           {"firmware", "Version 47132436_C"},
                                           {"password", "s3cret"}})});
    ASSERT_GE(sim, 0);
    auto model = Configured(Mac(0));
    ASSERT_TRUE(model);
    const std::string profile = SaveProfile(*model);
    const std::string good = Write("site-ok.csv", "mac,ip,mask\n" + Mac(0) + ",10.1.0.60,255.255.255.0\n");
    const std::string bad = Write("site-bad.csv", "mac,ip,mask\n" + Mac(1) + ",10.1.0.61,255.255.255.0\n");
    const std::string home = lab.Dir() + "/ansible-home";
    mkdir(home.c_str(), 0700);

    // Runs the playbook for one plan. The inventory is rewritten for each play and names this
    // machine as the one host of the site, with the plan and the profile as its variables.
    auto play = [&](const std::string& plan) {
        const std::string inventory =
            Write("inventory.yml", json{{"zuvo_sites",
                                         {{"hosts",
                                           {{"localhost",
                                             {{"ansible_connection", "local"},
                                              {"ansible_python_interpreter", "/usr/bin/python3"},
                                              {"zuvo_plan", plan}}}}},
                                          {"vars", {{"zuvo_profile", profile}}}}}}
                                       .dump());  // JSON is YAML
        // The play starts the tool itself, without the Zvsetup helper, so the timing has to travel
        // in these variables. The work directory is named after the length of the plan's path:
        // site-ok.csv and site-bad.csv differ by one character and get separate directories, while
        // two paths of equal length would share one.
        const std::string extra =
            json{{"zvsetup", ZVSETUP},
                 {"zuvo_workdir", lab.Dir() + "/work-" + std::to_string(plan.size())},
                 {"zvsetup_extra_args", {"--timing", timing}}}
                .dump();
        // RunProgram hands this process's environment to the child, so it is set here. The
        // settings stay in force for whatever the process runs later.
        setenv("HOME", home.c_str(), 1);
        setenv("ANSIBLE_LOCAL_TEMP", (home + "/tmp").c_str(), 1);
        setenv("ANSIBLE_NOCOLOR", "1", 1);
        setenv("ANSIBLE_RETRY_FILES_ENABLED", "0", 1);
        return zvtools::RunProgram(ansible.c_str(),
                                   {"-i", inventory, "-e", extra, ZVSETUP_PLAYBOOK}, "",
                                   std::chrono::seconds(240));
    };
    const auto ok = play(good);
    EXPECT_EQ(0, ok.status) << ok.out << ok.err;
    EXPECT_NE(std::string::npos, ok.out.find("1 of 1 devices set up")) << ok.out;
    // More than one request means the reset and at least one configuration line.
    EXPECT_GT(Posts(sim, Mac(0)).size(), 1u);

    // The plan gives no password: the factory default is refused.
    const auto failed = play(bad);
    // The status is that of ansible-playbook and not the tool's own, so it is just required to
    // differ from 0.
    EXPECT_NE(0, failed.status) << failed.out;
    // The message is the one the tool reports for a refused reset, with its line breaks shown as
    // spaces.
    EXPECT_NE(std::string::npos,
              failed.out.find(Mac(1) + " failed: Unable to reset configuration to factory "
                                       "defaults. Access denied."))
        << failed.out;
    EXPECT_TRUE(Posts(sim, Mac(1)).empty());
}

}  // namespace

// The lab's own runner gets the arguments and decides how the tests are run; its result becomes
// the exit status.
int main(int argc, char** argv) { return zvlab::RunLabTests(argc, argv); }
