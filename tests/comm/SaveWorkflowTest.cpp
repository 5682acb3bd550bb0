/*
 * Checks the save workflow piece by piece: devices are built from a made-up discovery reply, then
 * handed to its static decisions, its progress estimate, its installer arguments and its
 * redirector step. SaveAllDevices is not run here; the steps are called directly and judged by
 * their return value, the log and the summary. The redirector cases start real shell scripts from
 * a temporary directory in place of the installer.
 */
#include "comm/SaveWorkflow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A device as picked: product, current address, DHCP and misconfiguration
// as reported, and the reply level.
CDeviceData Picked(const char* product, CIpAddress current, bool dhcp, bool misconfigured,
                   int replyLevel) {
    CDiscoveredDevice r;
    r.m_productName = product;
    r.m_firmwareVersion = "Version 47132193_K";
    r.m_mac = CMacAddress("02:00:00:11:22:33");
    r.m_ipAddress = current;
    r.m_dhcpEnabled = dhcp;
    r.m_misconfigured = misconfigured;
    r.m_replyLevel = replyLevel;
    // The support state is computed once the reply's fields are filled in and before
    // LoadFromDiscovery takes the reply, so the device data starts from a finished reply.
    r.ComputeSupportState();
    CDeviceData d(2);
    d.m_strProductName = product;
    d.m_network.LoadFromDiscovery(r);
    return d;
}

// A four-port device whose first port is to be redirected to COM5.
CDeviceData RedirectingDevice() {
    CDeviceData d = Picked("Termora KX 4", CIpAddress(10, 0, 0, 12), false, false, 1);
    // A reference, so the settings land in the returned device. The port counts as one to redirect
    // only with its state set to configured as well; scenario, mapping flag and port name alone
    // are not enough.
    CPortData& p = d.GetPort(0);
    p.m_nState = PORT_CONFIGURED;
    p.m_nScenario = SCENARIO_COMVIA;
    p.m_bMapComPort = 1;
    p.m_strComPort = "COM5";
    return d;
}

}  // namespace

TEST(SaveWorkflow, WhichNetworkStepADeviceGets) {
    const CIpAddress none;
    const CIpAddress some(10, 1, 0, 20);
    struct Case {
        const char* what;
        const char* product;
        CIpAddress current;
        bool dhcp, misconfigured;
        int level;
        int wantDhcp;  // the chosen setting
        bool configurable, dhcpPath, ipChange, reboot;
        bool search;  // looked for again before anything is sent to it
        // 45 is the base. An IP change adds 15 (60), and a reboot after that change 30 more (90).
        // The reboot flag without an IP change leaves 45, and so does the DHCP path.
        int estimate;
    };
    // Rows are filled by position, and the five flags in a row are all bool, so reordering the
    // struct's fields would compile and silently change what each row expects.
    const Case cases[] = {
        {"configurable with an address", "Termora KX 8", some, false, false, 1, 0,
         true, false, false, false, false, 45},
        {"unconfigured", "Termora KX 8", none, false, false, 1, 0, true, false, true, false, false,
         60},
        {"misconfigured", "Termora KX 8", some, false, true, 1, 0, true, false, true, true, false,
         90},
        {"unconfigured to DHCP", "Termora KX 8", none, false, false, 1, 1, true, true, false,
         false, false, 45},
        // On DHCP and left there, still without an address: nothing may go
        // to 0.0.0.0, which is this computer.
        {"already DHCP, no address yet", "Termora KX 8", none, true, false, 1, 1, true, false,
         false, false, true, 45},
        {"already DHCP with an address", "Termora KX 8", some, true, false, 1, 1, true, false,
         false, false, false, 45},
        {"reports a loopback address", "Termora KX 8", CIpAddress(127, 0, 0, 1), true, false, 1,
         1, true, false, false, false, true, 45},
        {"reports the broadcast address", "Termora KX 8", CIpAddress(255, 255, 255, 255), false,
         false, 1, 0, true, false, false, false, true, 45},
        {"reports a multicast group", "Termora KX 8", CIpAddress(224, 0, 5, 128), true, false, 1,
         1, true, false, false, false, true, 45},
        {"unknown model, newer reply", "Other Box", some, false, false, 1, 0, false, false, true,
         true, false, 90},
        {"unknown model, old reply", "Other Box", some, false, false, 0, 0, false, false, false,
         false, false, 45},
        {"unknown model to DHCP", "Other Box", some, false, false, 1, 1, false, true, false, true,
         false, 45},
        {"unknown model on DHCP, no address yet", "Other Box", none, true, false, 1, 1, false,
         false, false, true, true, 45},
    };
    for (const Case& c : cases) {
        CDeviceData d = Picked(c.product, c.current, c.dhcp, c.misconfigured, c.level);
        // Set after loading, so the choice can differ from what the device reported. The DHCP path
        // is expected only where DHCP is chosen but was not reported; a device already on DHCP has
        // nothing to switch.
        d.m_network.m_bDhcp = c.wantDhcp;
        EXPECT_EQ(c.configurable, CSaveWorkflow::IsConfigurable(d)) << c.what;
        EXPECT_EQ(c.dhcpPath, CSaveWorkflow::UsesDhcpPath(d)) << c.what;
        EXPECT_EQ(c.ipChange, CSaveWorkflow::NeedsIpChange(d)) << c.what;
        EXPECT_EQ(c.reboot, CSaveWorkflow::NeedsRebootAfterIpChange(d)) << c.what;
        // A search is expected only when the reported address cannot be used and neither an IP
        // change nor the DHCP path is due. An unconfigured device about to get a static address
        // therefore needs none.
        EXPECT_EQ(c.search, CSaveWorkflow::NeedsAddressSearch(d)) << c.what;
        CSaveWorkflow workflow({&d}, 0, 0, nullptr, nullptr);
        EXPECT_EQ(c.estimate, workflow.EstimateProgressTotal()) << c.what;
    }
}

TEST(SaveWorkflow, RedirectedPortsAddToTheEstimateAndTheInstallerArguments) {
    CDeviceData d = Picked("Termora KX 4", CIpAddress(10, 0, 0, 12), false, false, 1);
    d.m_network.m_mac = CMacAddress("00:11:22:33:44:55");
    d.m_strProductName = "Termora KX 4";
    EXPECT_FALSE(CSaveWorkflow::HasPortToRedirect(d));
    // Index 1 is the second port; the installer argument counts from one, hence "/port=2:COM6"
    // below.
    CPortData& p = d.GetPort(1);
    p.m_nScenario = SCENARIO_COMVIA;
    p.m_bMapComPort = 1;
    p.m_strComPort = "COM6";
    EXPECT_FALSE(CSaveWorkflow::HasPortToRedirect(d));  // not configured yet
    p.m_nState = PORT_CONFIGURED;
    EXPECT_TRUE(CSaveWorkflow::HasPortToRedirect(d));

    // The same device listed twice counts twice: 45 for the base plus 60 with its one redirected
    // port is 105, so 210 in all.
    CSaveWorkflow workflow({&d, &d}, SCENARIO_COMVIA, 0, nullptr, nullptr);
    EXPECT_EQ(2 * (45 + 60), workflow.EstimateProgressTotal());
    EXPECT_EQ((std::vector<std::string>{"./setup.exe", "/install-device", "/silent",
                                        "/ip=10.0.0.12", "/mac=00:11:22:33:44:55",
                                        "/name=Termora KX 4", "/numports=2", "/port=2:COM6"}),
              CSaveWorkflow::InstallerArguments("./setup.exe", d));
    // A product name from a device is one argument, whatever it holds.
    d.m_strProductName = "KX\" /port=9:COM1 & rm -rf x";
    // Element 5 is the name, counting the program path as 0. Quote, ampersand and spaces come back
    // unchanged, with no quoting added, and "/port=9:COM1" stays inside the name instead of
    // becoming a port argument.
    EXPECT_EQ("/name=KX\" /port=9:COM1 & rm -rf x",
              CSaveWorkflow::InstallerArguments("./setup.exe", d)[5]);
}

TEST(SaveWorkflow, LocatorErrorTexts) {
    EXPECT_EQ("Network error.", LocatorErrorText(1001));
    EXPECT_EQ("No response from the device.", LocatorErrorText(1002));
    EXPECT_EQ("Access denied.", LocatorErrorText(1003));
    // A code without a text of its own falls back to the general sentence, with the number in
    // decimal.
    EXPECT_EQ("NVDX error. Cause unknown. Error code = 10.", LocatorErrorText(10));
}

TEST(SaveWorkflow, MissingInstallerFailsWithTheStepTextInTheLog) {
    CDeviceData d = RedirectingDevice();
    CSaveWorkflow workflow({&d}, SCENARIO_COMVIA, 0, nullptr, nullptr);
    workflow.SetInstallerDirectory("/nonexistent/installer");
    EXPECT_FALSE(workflow.InstallRedirectorStep(d));
    // An absent installer closes the log line with FAILED, unlike a file that is present but not
    // executable, which leaves the line open in the next test. Neither adds to the summary.
    EXPECT_EQ("Installing Zuvo Comvia...FAILED!\r\n", workflow.Log());
    EXPECT_EQ("", workflow.Summary());
}

// A real stand-in installer at each case: what its end means for the step.
TEST(SaveWorkflow, InstallerStepEndsAsTheInstallerEnded) {
    struct Case {
        const char* what;
        const char* script;  // the installer's shell text
        mode_t mode;
        bool saved;
        const char* log;
    };
    // "$$" is the script's own process id, so those two rows end by a signal and have no exit
    // status. Mode 0644 has no execute bit for anyone, so even root cannot start the script.
    const Case cases[] = {
        {"exits with 0", "exit 0", 0755, true, "Installing Zuvo Comvia...SUCCESS!\r\n"},
        {"exits with 1", "exit 1", 0755, false, "Installing Zuvo Comvia...FAILED!\r\n"},
        {"kills itself", "kill -KILL $$", 0755, false, "Installing Zuvo Comvia...FAILED!\r\n"},
        {"is terminated", "kill -TERM $$", 0755, false, "Installing Zuvo Comvia...FAILED!\r\n"},
        // Never ran: the log ends with the step text.
        {"cannot be started", "exit 0", 0644, false, "Installing Zuvo Comvia..."},
    };
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zvinst-XXXXXX";
    // mkdtemp writes the unique name over the six X's in place, so dir holds the real path
    // afterwards. The directory must allow execution, or the row that exits with 0 fails.
    ASSERT_NE(nullptr, mkdtemp(dir.data()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string installer = dir + "/setup.exe";
        // The stream is a temporary, closed at the end of this statement; a script still open for
        // writing could not be executed. Each case overwrites the same file.
        std::ofstream(installer) << "#!/bin/sh\n" << c.script << "\n";
        // An overwritten file keeps its old mode, and a new one gets no execute bit, so the mode
        // is set for every case.
        ASSERT_EQ(0, chmod(installer.c_str(), c.mode));
        CDeviceData d = RedirectingDevice();
        CSaveWorkflow workflow({&d}, SCENARIO_COMVIA, 0, nullptr, nullptr);
        workflow.SetInstallerDirectory(dir);
        EXPECT_EQ(c.saved, workflow.InstallRedirectorStep(d));
        EXPECT_EQ(c.log, workflow.Log());
        EXPECT_EQ("", workflow.Summary());
    }
    std::filesystem::remove_all(dir);
}
