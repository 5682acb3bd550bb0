/*
 * Checks the launcher's decisions without a real system behind them. CFakeLauncherSystem plays the
 * machine from its public fields and counts or records the calls made on it, and CRecordingUi
 * keeps the messages shown. The tests set the fields, call one launcher function or all of
 * RunLauncher through RunWith, and then read the records back. The first tests take the single
 * checks for system kind, service pack, browser and administrator rights; the later ones cover
 * their order, the command line before them and the start of the wizard after them.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/Launcher.h"
#include "util/StringTable.h"

namespace {

// Written as "key|value", the form in which CFakeLauncherSystem looks up its registry map and
// notes its reads.
const char SP_KEY[] = "Software\\Microsoft\\Windows NT\\CurrentVersion|CSDVersion";
const char IE_KEY[] = "Software\\Microsoft\\Internet Explorer|Version";

// Answers as configured and records what the launcher asked.
class CFakeLauncherSystem : public ILauncherSystem {
public:
    // The defaults describe a machine that passes the checks: NT 5.1, browser 6 and administrator
    // rights. A test changes just the fields it is about.
    bool versionOk = true;
    CLauncherOsVersion version{LAUNCHER_PLATFORM_NT, 5, 1};
    std::map<std::string, std::string> registry{{IE_KEY, "6.0.2900.2180"}};
    // False by default without harm to the NT cases, which look at the browser's version instead.
    bool canOpenUrl = false;
    bool impersonates = true;
    // 0 means that the thread token was opened; other values are returned as the error.
    int threadTokenError = 0;
    bool processToken = true;
    bool checkSucceeds = true;
    bool accessGranted = true;

    int impersonations = 0, reverts = 0, closes = 0, processTokenOpens = 0, checks = 0;
    unsigned askedAccess = 0;
    std::vector<std::string> reads;
    bool runSucceeds = true;
    // One entry for each attempt to start the wizard, holding its arguments. An empty list means
    // that no start was tried.
    std::vector<std::vector<std::string>> runs;

    // v is filled in even when the query fails, so the launcher has to heed the return value.
    bool QueryOsVersion(CLauncherOsVersion& v) override {
        v = version;
        return versionOk;
    }
    // The read is noted before the lookup, so a missing value counts as asked too. text is left
    // alone when nothing is found.
    bool ReadMachineText(const std::string& key, const std::string& value, std::string& text) override {
        reads.push_back(key + "|" + value);
        auto it = registry.find(key + "|" + value);
        if (it == registry.end()) {
            return false;
        }
        text = it->second;
        return true;
    }
    bool CanOpenUrl() override { return canOpenUrl; }
    bool ImpersonateSelf() override {
        ++impersonations;
        return impersonates;
    }
    int OpenThreadToken() override { return threadTokenError; }
    bool OpenProcessToken() override {
        ++processTokenOpens;
        return processToken;
    }
    // granted is set even when the check fails. With checkSucceeds false it still says true, so a
    // caller that ignores the return value is caught.
    bool CheckAdministratorsAccess(unsigned desired, bool& granted) override {
        ++checks;
        askedAccess = desired;
        granted = accessGranted;
        return checkSucceeds;
    }
    void RevertToSelf() override { ++reverts; }
    void CloseToken() override { ++closes; }
    // The attempt is recorded even if it is then refused.
    bool RunWizard(const std::vector<std::string>& args, std::string* why) override {
        runs.push_back(args);
        if (!runSucceeds && why) {
            *why = "stub refuses";
        }
        return runSucceeds;
    }
};

class CRecordingUi : public ILauncherUi {
public:
    std::vector<std::pair<std::string, std::string>> shown;
    void ShowMessage(const std::string& caption, const std::string& text) override { shown.emplace_back(caption, text); }
};

// Holds what one launcher run left behind. result starts at -1, which differs from the 0 that the
// tests expect.
struct CLaunchRun {
    CRecordingUi ui;
    std::ostringstream out;
    int result = -1;
};

// Puts the program name in front of args and runs the whole launcher. system is taken by reference
// so that the test can read its records afterwards.
CLaunchRun RunWith(CFakeLauncherSystem& system, std::vector<const char*> args = {}) {
    std::vector<const char*> argv{"zvrunwiz"};
    argv.insert(argv.end(), args.begin(), args.end());
    CLaunchRun run;
    run.result = RunLauncher(static_cast<int>(argv.size()), argv.data(), system, run.ui, run.out);
    return run;
}

TEST(LauncherStrings, AreTheLaunchersOwn) {
    EXPECT_EQ(StringTableProblems(), "");
    EXPECT_EQ(LoadString(IDS_LAUNCHER_CAPTION), "Zuvo Device Setup Wizard Launcher");
    EXPECT_EQ(LoadString(IDS_LAUNCHER_START_FAILED), "Failed to start application!");
    // Walks the ids from the first to the last, so a gap between them fails the test.
    for (int id = IDS_LAUNCHER_CAPTION; id <= IDS_LAUNCHER_START_FAILED; ++id) {
        EXPECT_TRUE(HasString(id)) << id;
    }
}

struct OsKindCase {
    bool ok;
    int platform;
    unsigned major, minor;
    int kind;
};

// A failed query is unsupported even with a good version beside it. Of the NT versions 4.0, 5.0,
// 5.1 and 5.2 have kinds of their own, while 3.51, 5.3, 6.0 and 10.0 are unsupported. The platform
// counts as well: 5.1 on LAUNCHER_PLATFORM_OTHER is not XP.
TEST(LauncherOsKind, ClassifiesEveryVersion) {
    const OsKindCase cases[] = {
        {false, LAUNCHER_PLATFORM_NT, 5, 1, LAUNCHER_OS_UNSUPPORTED},
        {true, LAUNCHER_PLATFORM_WIN9X, 4, 10, LAUNCHER_OS_WIN9X},
        {true, LAUNCHER_PLATFORM_NT, 3, 51, LAUNCHER_OS_UNSUPPORTED},
        {true, LAUNCHER_PLATFORM_NT, 4, 0, LAUNCHER_OS_NT4},
        {true, LAUNCHER_PLATFORM_NT, 5, 0, LAUNCHER_OS_WIN2000},
        {true, LAUNCHER_PLATFORM_NT, 5, 1, LAUNCHER_OS_XP},
        {true, LAUNCHER_PLATFORM_NT, 5, 2, LAUNCHER_OS_SERVER2003},
        {true, LAUNCHER_PLATFORM_NT, 5, 3, LAUNCHER_OS_UNSUPPORTED},
        {true, LAUNCHER_PLATFORM_NT, 6, 0, LAUNCHER_OS_UNSUPPORTED},
        {true, LAUNCHER_PLATFORM_NT, 10, 0, LAUNCHER_OS_UNSUPPORTED},
        {true, LAUNCHER_PLATFORM_OTHER, 5, 1, LAUNCHER_OS_UNSUPPORTED},
        {true, LAUNCHER_PLATFORM_LINUX, 6, 1, LAUNCHER_OS_LINUX},
    };
    for (const OsKindCase& c : cases) {
        CFakeLauncherSystem system;
        system.versionOk = c.ok;
        system.version = {c.platform, c.major, c.minor};
        EXPECT_EQ(GetLauncherOsKind(system), c.kind) << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST(LauncherRegistryTexts, ServicePackAndBrowserNumbers) {
    // The number is found inside the text and may have a letter after it, so "6a" gives 6. A
    // missing value or one without digits gives 0, and a number too large for an int stops at
    // 2147483647.
    const std::pair<std::optional<std::string>, int> packs[] = {
        {"Service Pack 6", 6}, {"Service Pack 6a", 6}, {"Service Pack 4", 4}, {"Service Pack 12", 12},
        {"", 0},  {"Service Pack", 0},  {std::nullopt, 0},  {"Service Pack 99999999999999", 2147483647},
    };
    for (const auto& [text, number] : packs) {
        CFakeLauncherSystem system;
        if (text) {
            system.registry[SP_KEY] = *text;
        }
        EXPECT_EQ(GetServicePackNumber(system), number) << text.value_or("(missing)");
    }
    // -1 in this table means that GetBrowserVersion returns false and leaves its output alone. "7"
    // and "7." are refused, whereas "45" is taken as 45.
    const std::pair<std::optional<std::string>, int> browsers[] = {
        {"6.0.2900.2180", 6}, {"4.72.3110.0", 4}, {"5.00.2614.3500", 5}, {"10.0", 10},
        {"45", 45},           {"7", -1},          {"7.", -1},            {"", -1},
        {std::nullopt, -1},
    };
    for (const auto& [text, major] : browsers) {
        CFakeLauncherSystem system;
        // The fake starts out with a browser version, which has to go for the missing case to be
        // missing.
        system.registry.erase(IE_KEY);
        if (text) {
            system.registry[IE_KEY] = *text;
        }
        // Starts at -1 so that a refused text shows the variable untouched.
        int got = -1;
        EXPECT_EQ(GetBrowserVersion(system, got), major >= 0) << text.value_or("(missing)");
        EXPECT_EQ(got, major) << text.value_or("(missing)");
    }
}

// With 260 letters in front, the "6" is byte 261 and is not seen, so the result is 0. With 259 it
// is byte 260, the last one that counts, and the result is 6.
TEST(LauncherRegistryTexts, OnlyTheFirst260BytesCount) {
    CFakeLauncherSystem system;
    system.registry[SP_KEY] = std::string(260, 'x') + "6";
    EXPECT_EQ(GetServicePackNumber(system), 0);
    system.registry[SP_KEY] = std::string(259, 'x') + "6";
    EXPECT_EQ(GetServicePackNumber(system), 6);
}

// Each block takes one way through IsUserAdministrator. Where reverts are checked there is exactly
// one, on failures too, since a launcher left impersonating would carry on under the wrong
// identity.
TEST(LauncherAdministrator, TokenPaths) {
    {
        CFakeLauncherSystem system;  // thread token, granted
        EXPECT_TRUE(IsUserAdministrator(system));
        EXPECT_EQ(system.askedAccess, 1u);
        EXPECT_EQ(system.processTokenOpens, 0);
        EXPECT_EQ(system.reverts, 1);
        EXPECT_EQ(system.closes, 1);
    }
    {
        CFakeLauncherSystem system;  // no thread token: the process's one is used
        // Only this error leads on to the process token; the block with error 5 shows that others
        // do not.
        system.threadTokenError = LAUNCHER_ERROR_NO_TOKEN;
        EXPECT_TRUE(IsUserAdministrator(system));
        EXPECT_EQ(system.processTokenOpens, 1);
    }
    {
        CFakeLauncherSystem system;
        system.threadTokenError = LAUNCHER_ERROR_NO_TOKEN;
        system.processToken = false;
        EXPECT_FALSE(IsUserAdministrator(system));
        // Without a token there is nothing to check, so the access check must not be reached.
        EXPECT_EQ(system.checks, 0);
        EXPECT_EQ(system.reverts, 1);
    }
    {
        CFakeLauncherSystem system;  // any other error is a plain no
        system.threadTokenError = 5;
        EXPECT_FALSE(IsUserAdministrator(system));
        EXPECT_EQ(system.processTokenOpens, 0);
        EXPECT_EQ(system.checks, 0);
    }
    {
        CFakeLauncherSystem system;  // check runs but does not grant
        system.accessGranted = false;
        EXPECT_FALSE(IsUserAdministrator(system));
        EXPECT_EQ(system.closes, 1);
    }
    {
        CFakeLauncherSystem system;  // the check itself fails: still stop impersonating
        // accessGranted is still true here, so the answer no can only come from the failed check.
        system.checkSucceeds = false;
        EXPECT_FALSE(IsUserAdministrator(system));
        EXPECT_EQ(system.reverts, 1);
        EXPECT_EQ(system.closes, 1);
    }
}

// servicePack and browser are registry texts, and an empty optional means that the value does not
// exist.
struct StartCase {
    const char* name;
    int platform;
    unsigned major, minor;
    std::optional<std::string> servicePack;
    std::optional<std::string> browser;
    bool admin;
    bool canOpenUrl;
    // The string table id of the one message expected, so 3 is compared with LoadString(3).
    int message;  // 0: the wizard starts
};

class LauncherChecks : public ::testing::TestWithParam<StartCase> {};

// Runs the launcher with "/debug" on the described machine. Either the wizard starts once with
// that argument and no message appears, or exactly one message appears and nothing starts. The
// result is 0 both ways.
TEST_P(LauncherChecks, FirstFailureOnlyOrStart) {
    const StartCase& c = GetParam();
    CFakeLauncherSystem system;
    system.version = {c.platform, c.major, c.minor};
    // Drops the fake's default browser version, so that only what the case names is there.
    system.registry.clear();
    if (c.servicePack) {
        system.registry[SP_KEY] = *c.servicePack;
    }
    if (c.browser) {
        system.registry[IE_KEY] = *c.browser;
    }
    system.accessGranted = c.admin;
    system.canOpenUrl = c.canOpenUrl;
    CLaunchRun run = RunWith(system, {"/debug"});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out.str(), "");
    if (c.message == 0) {
        EXPECT_TRUE(run.ui.shown.empty());
        // ASSERT keeps the next line from indexing an empty list.
        ASSERT_EQ(system.runs.size(), 1u);
        EXPECT_EQ(system.runs[0], std::vector<std::string>{"/debug"});
    } else {
        EXPECT_TRUE(system.runs.empty());
        ASSERT_EQ(run.ui.shown.size(), 1u);
        EXPECT_EQ(run.ui.shown[0].first, "Zuvo Device Setup Wizard Launcher");
        EXPECT_EQ(run.ui.shown[0].second, LoadString(c.message));
    }
}

const std::optional<std::string> NONE;

// The checks go in the order of their messages: 2 for the system, 3 for the service pack, 4 for
// the browser, 5 for administrator rights. Nt4Sp4AlsoOldBrowserAndNoAdmin fails the last three and
// shows just 3. NT 4 needs service pack 5, the browser has to be version 5 or later, and Windows
// 98 is not asked for rights. On Linux only the URL opener counts: browser "9.0" without one still
// gives 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherChecks,
    ::testing::Values(
        StartCase{"Nt4Sp4", LAUNCHER_PLATFORM_NT, 4, 0, "Service Pack 4", "5.00.2614.3500", true, false, 3},
        StartCase{"Nt4Sp6a", LAUNCHER_PLATFORM_NT, 4, 0, "Service Pack 6a", "5.00.2614.3500", true, false, 0},
        StartCase{"Nt4Sp5", LAUNCHER_PLATFORM_NT, 4, 0, "Service Pack 5", "5.0", true, false, 0},
        StartCase{"Nt4NoCsdVersion", LAUNCHER_PLATFORM_NT, 4, 0, NONE, "5.0", true, false, 3},
        StartCase{"Nt4Sp4AlsoOldBrowserAndNoAdmin", LAUNCHER_PLATFORM_NT, 4, 0, "Service Pack 4", "4.0", false,
                  false, 3},
        StartCase{"XpNeedsNoServicePack", LAUNCHER_PLATFORM_NT, 5, 1, NONE, "6.0.2900.2180", true, false, 0},
        StartCase{"Browser472", LAUNCHER_PLATFORM_NT, 5, 0, NONE, "4.72.3110.0", true, false, 4},
        StartCase{"Browser500", LAUNCHER_PLATFORM_NT, 5, 0, NONE, "5.00.2614.3500", true, false, 0},
        StartCase{"BrowserMissing", LAUNCHER_PLATFORM_NT, 5, 2, NONE, NONE, true, false, 4},
        StartCase{"BrowserOneDigit", LAUNCHER_PLATFORM_NT, 5, 2, NONE, "6", true, false, 4},
        StartCase{"OldBrowserBeforeNoAdmin", LAUNCHER_PLATFORM_NT, 5, 1, NONE, "4.0", false, false, 4},
        StartCase{"XpNoAdmin", LAUNCHER_PLATFORM_NT, 5, 1, NONE, "6.0", false, false, 5},
        StartCase{"Nt4NoAdmin", LAUNCHER_PLATFORM_NT, 4, 0, "Service Pack 6", "6.0", false, false, 5},
        StartCase{"Win98NoAdmin", LAUNCHER_PLATFORM_WIN9X, 4, 10, NONE, "5.0", false, false, 0},
        StartCase{"Win98OldBrowser", LAUNCHER_PLATFORM_WIN9X, 4, 10, NONE, "4.0", true, false, 4},
        StartCase{"Nt6", LAUNCHER_PLATFORM_NT, 6, 0, "Service Pack 2", "7.0", true, false, 2},
        StartCase{"Nt351", LAUNCHER_PLATFORM_NT, 3, 51, NONE, "5.0", true, false, 2},
        StartCase{"LinuxWithUrlOpener", LAUNCHER_PLATFORM_LINUX, 6, 1, NONE, NONE, false, true, 0},
        StartCase{"LinuxWithoutUrlOpener", LAUNCHER_PLATFORM_LINUX, 6, 1, NONE, "9.0", true, false, 4}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The other defaults would pass, so message 2 comes from the failed query alone.
TEST(LauncherStart, VersionQueryFailureShowsMessage2) {
    CFakeLauncherSystem system;
    system.versionOk = false;
    CLaunchRun run = RunWith(system);
    ASSERT_EQ(run.ui.shown.size(), 1u);
    EXPECT_EQ(run.ui.shown[0].second, LoadString(2));
    EXPECT_TRUE(system.runs.empty());
}

// Registry and tokens exist only on Windows, so the Linux way must start the wizard without a
// single read or impersonation.
TEST(LauncherStart, LinuxAsksNeitherRegistryNorRights) {
    CFakeLauncherSystem system;
    system.version = {LAUNCHER_PLATFORM_LINUX, 6, 1};
    system.canOpenUrl = true;
    CLaunchRun run = RunWith(system);
    EXPECT_TRUE(system.reads.empty());
    EXPECT_EQ(system.impersonations, 0);
    EXPECT_EQ(system.runs.size(), 1u);
}

// Each of these arguments stops the launcher with the banner on out; "/5" does so because a slash
// before a digit is a bare word.
TEST(LauncherStart, CommandLineDecidesBeforeAnyCheck) {
    for (const char* arg : {"/?", "abc", "/5"}) {
        CFakeLauncherSystem system;
        system.versionOk = false;  // would show message 2 if the checks ran
        CLaunchRun run = RunWith(system, {arg});
        EXPECT_NE(run.out.str().find("Version 1.7.46.0"), std::string::npos) << arg;
        EXPECT_TRUE(run.ui.shown.empty()) << arg;
        EXPECT_TRUE(system.runs.empty()) << arg;
        EXPECT_EQ(run.result, 0);
    }
}

// Blanks, an empty argument and quotes must arrive unchanged, each as an element of its own. The
// program name is not passed on, so a run without arguments gives an empty list.
TEST(LauncherStart, ArgumentsGoOnOneByOneAsReceived) {
    CFakeLauncherSystem system;
    CLaunchRun run = RunWith(system, {"/debug", "two words", "", "/x", "\"q\""});
    ASSERT_EQ(system.runs.size(), 1u);
    EXPECT_EQ(system.runs[0], (std::vector<std::string>{"/debug", "two words", "", "/x", "\"q\""}));
    CFakeLauncherSystem none;
    RunWith(none);
    ASSERT_EQ(none.runs.size(), 1u);
    EXPECT_TRUE(none.runs[0].empty());
}

// A failed start is told to the user only through the message; the launcher's result is still 0.
TEST(LauncherStart, WizardThatCannotStartShowsMessage6) {
    CFakeLauncherSystem system;
    system.runSucceeds = false;
    CLaunchRun run = RunWith(system);
    ASSERT_EQ(run.ui.shown.size(), 1u);
    EXPECT_EQ(run.ui.shown[0].second, "Failed to start application!");
    EXPECT_EQ(run.result, 0);
}

// On stderr a message becomes one line: the caption, a colon and a space, then the text and a
// newline.
TEST(LauncherUi, StderrFormShowsCaptionAndText) {
    std::ostringstream err;
    CStderrLauncherUi ui(err);
    ShowLauncherMessage(ui, IDS_LAUNCHER_NEEDS_ADMIN);
    EXPECT_EQ(err.str(),
              "Zuvo Device Setup Wizard Launcher: This application requires that you are logged on to your system "
              "as Administrator.\n");
}

}  // namespace
