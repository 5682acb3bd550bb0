/*
 * Checks how a command line is decided, by the "/" rules and by the "-" options that are read
 * before them. Two tables feed argument lists through ProcessCommandLine and CCommandLineArgs and
 * through ProcessGnuOptions, and compare the return values and the text left in string streams.
 * Single tests cover option values, the banner and the help and version texts of both programs.
 * The last test calls RunLauncher with a system and a UI whose methods fail the test when called,
 * to show that the "-" options are answered before either is used.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "launcher/Launcher.h"
#include "wizard/CommandLine.h"
#include "wizard/Version.h"

namespace {

// The whole output, with its leading blank line. The version is spelled out, so a new
// VERSION_PRODUCT_TEXT needs a change here, in VERSION_TEXT and in the launcher's --version case.
const char BANNER[] =
    "\nZuvo Device Setup Wizard\nVersion 1.7.46.0\nCopyright (c) 2026 Zuvo. All rights reserved.\n";

// name becomes part of the test's name, so GoogleTest wants it unique and made of letters, digits
// and underscores.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    bool goOn;
    int debugAfter;  // starts at 7, so "left alone" shows
    size_t options;
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

// No arguments, or a slash option other than "/?", means go on without output. "/?" or nothing but
// bare words means stop with the banner, and then debug keeps its 7 even if "/debug" was given
// too.
TEST_P(CommandLineTable, DecidesStartDebugAndBanner) {
    const CommandLineCase& c = GetParam();
    // The cases leave out the program name, so it is put in front here, where argv has it.
    std::vector<const char*> argv{"zvcfgwiz"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    int debug = 7;
    std::ostringstream out;
    EXPECT_EQ(ProcessCommandLine(debug, static_cast<int>(argv.size()), argv.data(), out), c.goOn);
    EXPECT_EQ(debug, c.debugAfter);
    EXPECT_EQ(out.str(), c.goOn ? "" : BANNER);
    CCommandLineArgs args;
    // Parsed once more on its own to count the distinct options: "/debug a /debug b" gives 1, as
    // neither the repeat nor the bare words count.
    EXPECT_EQ(args.Parse(static_cast<int>(argv.size()), argv.data()), c.options);
}

// The debug column has three outcomes: 7 when there is no option or the run stops, 1 for "/debug",
// and 0 when the only option is an unknown one such as "/x" or "/DEBUG". A slash alone or before a
// digit makes a bare word, not an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTable,
    ::testing::Values(CommandLineCase{"Nothing", {}, true, 7, 0},
                      CommandLineCase{"Debug", {"/debug"}, true, 1, 1},
                      CommandLineCase{"Help", {"/?"}, false, 7, 1},
                      CommandLineCase{"HelpBesideDebug", {"/debug", "/?"}, false, 7, 2},
                      CommandLineCase{"BareWord", {"abc"}, false, 7, 0},
                      CommandLineCase{"SlashDigitIsBare", {"/5"}, false, 7, 0},
                      CommandLineCase{"LoneSlashIsBare", {"/"}, false, 7, 0},
                      CommandLineCase{"UnknownOption", {"/x"}, true, 0, 1},
                      CommandLineCase{"DebugIsCaseSensitive", {"/DEBUG"}, true, 0, 1},
                      CommandLineCase{"DebugTwice", {"/debug", "a", "/debug", "b"}, true, 1, 1},
                      CommandLineCase{"DebugThenWord", {"/debug", "abc"}, true, 1, 1},
                      CommandLineCase{"WordBeforeDebug", {"abc", "/debug"}, true, 1, 1}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
        return std::string(info.param.name);
    });

// Traced: "lost" comes before the first option and is dropped. "/a" takes "1", "2" and "/5", which
// is a value because of its digit. "/b" takes nothing. The second "/a" adds no entry and the "x"
// right after it is dropped, but "3" joins the first entry. That leaves three options: "/a", "/b"
// and "/c".
TEST(CommandLineArgs, ValuesFollowTheirOptionAndRepeatsKeepTheFirst) {
    const char* argv[] = {"zvcfgwiz", "lost", "/a", "1", "2", "/5", "/b", "/a", "x", "3", "/c", ""};
    CCommandLineArgs args;
    // ASSERT ends the test on a wrong count, because the lines below dereference what GetValues
    // returns.
    ASSERT_EQ(args.Parse(12, argv), 3u);
    // Bare words after a repeated option still join the option's one entry.
    EXPECT_EQ(*args.GetValues("/a"), (std::vector<std::string>{"1", "2", "/5", "3"}));
    EXPECT_TRUE(args.GetValues("/b")->empty());
    EXPECT_TRUE(args.GetValues("/c")->empty());  // an empty value is taken but not kept
    EXPECT_FALSE(args.HasOption("lost"));
    // An absent option gives a null pointer, a present one without values an empty list, so
    // callers have to tell the two apart.
    EXPECT_EQ(args.GetValues("/d"), nullptr);
}

// A second Parse on the same object drops the options of the first instead of adding to them.
TEST(CommandLineArgs, ParseStartsAfresh) {
    const char* first[] = {"p", "/a", "/b"};
    const char* second[] = {"p", "/c"};
    CCommandLineArgs args;
    args.Parse(3, first);
    EXPECT_EQ(args.Parse(2, second), 1u);
    EXPECT_FALSE(args.HasOption("/a"));
}

TEST(Banner, UsesTheOneVersionText) {
    std::ostringstream out;
    PrintBanner(out);
    EXPECT_EQ(out.str(), BANNER);
    // Ties the literal in BANNER to VERSION_PRODUCT_TEXT. The newline in the search makes sure the
    // version ends there.
    EXPECT_NE(out.str().find(std::string("Version ") + VERSION_PRODUCT_TEXT + "\n"),
              std::string::npos);
}

// --help, --version and the other "-" options, read before the "/" rules.
const char VERSION_TEXT[] = "zvcfgwiz 1.7.46.0\nCopyright (c) 2026 Zuvo. All rights reserved.\n";
const char TRY_HELP[] = "Try 'zvcfgwiz --help' for more information.\n";

enum class Says { Nothing, Help, Version, Error };

// result is COMMAND_LINE_GO_ON when the slash rules are left to decide, otherwise the exit status
// to end with.
struct GnuCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    int result;
    Says says;
    const char* error;  // first line on err, for Says::Error
};

class GnuOptionTable : public ::testing::TestWithParam<GnuCase> {};

// Both streams are checked in each case, so help on err or an error on out fails as well.
TEST_P(GnuOptionTable, AnswersOrLeavesItToTheSlashRules) {
    const GnuCase& c = GetParam();
    std::vector<const char*> argv{"zvcfgwiz"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    EXPECT_EQ(ProcessGnuOptions(PROGRAM_TEXT_WIZARD, static_cast<int>(argv.size()), argv.data(),
                                out, err),
              c.result);
    switch (c.says) {
        case Says::Nothing:
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(err.str(), "");
            break;
        case Says::Help:
            // rfind with position 0 matches only at the start, so the rest of the help text is not
            // pinned here.
            EXPECT_EQ(out.str().rfind("Usage: zvcfgwiz [/debug]\n", 0), 0u) << out.str();
            EXPECT_EQ(err.str(), "");
            break;
        case Says::Version:
            EXPECT_EQ(out.str(), VERSION_TEXT);
            EXPECT_EQ(err.str(), "");
            break;
        case Says::Error:
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(err.str(), std::string("zvcfgwiz: ") + c.error + "\n" + TRY_HELP);
            break;
    }
}

// The first "-" option decides, and slash options or words before it are passed over. Long names
// may be shortened, but errors give the full name: "--ver=1" complains about '--version'. "-help"
// is read as short options and fails at 'h'. "-5" and "-" are values, and nothing after "--" is
// looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, GnuOptionTable,
    ::testing::Values(
        GnuCase{"Nothing", {}, COMMAND_LINE_GO_ON, Says::Nothing, ""},
        GnuCase{"SlashOptionsOnly", {"/debug", "/?", "abc"}, COMMAND_LINE_GO_ON, Says::Nothing, ""},
        GnuCase{"Help", {"--help"}, 0, Says::Help, ""},
        GnuCase{"Version", {"--version"}, 0, Says::Version, ""},
        GnuCase{"HelpAbbreviated", {"--he"}, 0, Says::Help, ""},
        GnuCase{"VersionAbbreviated", {"--v"}, 0, Says::Version, ""},
        GnuCase{"HelpAfterSlashOption", {"/debug", "--help"}, 0, Says::Help, ""},
        GnuCase{"VersionBeatsSlashHelp", {"/?", "--version"}, 0, Says::Version, ""},
        GnuCase{"FirstDecidesHelp", {"--help", "--bogus"}, 0, Says::Help, ""},
        GnuCase{"FirstDecidesError",
                {"--bogus", "--help"},
                EXIT_USAGE,
                Says::Error,
                "unrecognized option '--bogus'"},
        GnuCase{
            "UnknownLong", {"--debug"}, EXIT_USAGE, Says::Error, "unrecognized option '--debug'"},
        GnuCase{"LongIsCaseSensitive",
                {"--HELP"},
                EXIT_USAGE,
                Says::Error,
                "unrecognized option '--HELP'"},
        GnuCase{
            "ThreeDashes", {"---help"}, EXIT_USAGE, Says::Error, "unrecognized option '---help'"},
        GnuCase{"HelpTakesNoValue",
                {"--help=all"},
                EXIT_USAGE,
                Says::Error,
                "option '--help' doesn't allow an argument"},
        GnuCase{"AbbreviationTakesNoValue",
                {"--ver=1"},
                EXIT_USAGE,
                Says::Error,
                "option '--version' doesn't allow an argument"},
        GnuCase{"UnknownShort", {"-x"}, EXIT_USAGE, Says::Error, "invalid option -- 'x'"},
        GnuCase{"ShortH", {"-help"}, EXIT_USAGE, Says::Error, "invalid option -- 'h'"},
        GnuCase{"DashDigitIsAValue", {"-5"}, COMMAND_LINE_GO_ON, Says::Nothing, ""},
        GnuCase{"LoneDashIsAValue", {"-"}, COMMAND_LINE_GO_ON, Says::Nothing, ""},
        GnuCase{
            "DoubleDashEndsThem", {"--", "--help", "-x"}, COMMAND_LINE_GO_ON, Says::Nothing, ""},
        GnuCase{"ErrorBeforeDoubleDash",
                {"-x", "--", "--help"},
                EXIT_USAGE,
                Says::Error,
                "invalid option -- 'x'"}),
    [](const ::testing::TestParamInfo<GnuCase>& info) { return std::string(info.param.name); });

// Shows the two steps in a row: the "-" rules pass "--" on, then the slash rules see only a bare
// word and refuse. Both steps write to the same stream, so the final comparison also proves the
// first one silent.
TEST(GnuOptions, DoubleDashAloneIsABareWordForTheSlashRules) {
    const char* argv[] = {"zvcfgwiz", "--"};
    int debug = 7;
    std::ostringstream out;
    EXPECT_EQ(ProcessGnuOptions(PROGRAM_TEXT_WIZARD, 2, argv, out, out), COMMAND_LINE_GO_ON);
    EXPECT_FALSE(ProcessCommandLine(debug, 2, argv, out));
    EXPECT_EQ(out.str(), BANNER);
}

TEST(GnuOptions, EachProgramNamesItselfAndItsExitStatus) {
    for (const CProgramText* program : {&PROGRAM_TEXT_WIZARD, &PROGRAM_TEXT_LAUNCHER}) {
        const std::string name = program->name;
        std::ostringstream help, version;
        PrintHelp(*program, help);
        PrintVersion(*program, version);
        // A "%s" left in the output would mean that a place for the program's name was not filled
        // in.
        EXPECT_EQ(help.str().find("%s"), std::string::npos) << name;
        EXPECT_EQ(help.str().rfind("Usage: " + name + " ", 0), 0u) << name;
        EXPECT_NE(help.str().find("\nExit status:\n  0  "), std::string::npos) << name;
        EXPECT_NE(help.str().find("\n  2  an unknown option beginning with '-'\n"),
                  std::string::npos)
            << name;
        // Compares just the first line, up to the newline, with the name and the version.
        EXPECT_EQ(version.str().substr(0, version.str().find('\n')),
                  name + " " + VERSION_PRODUCT_TEXT);
    }
}

// The launcher answers these itself and asks the system nothing: any call
// on this system fails the test.
class CUntouchedSystem : public ILauncherSystem {
public:
    bool QueryOsVersion(CLauncherOsVersion&) override { return Touched(); }
    bool ReadMachineText(const std::string&, const std::string&, std::string&) override {
        return Touched();
    }
    bool CanOpenUrl() override { return Touched(); }
    bool ImpersonateSelf() override { return Touched(); }
    int OpenThreadToken() override { return Touched() ? 0 : 1; }
    bool OpenProcessToken() override { return Touched(); }
    bool CheckAdministratorsAccess(unsigned, bool&) override { return Touched(); }
    void RevertToSelf() override { Touched(); }
    void CloseToken() override { Touched(); }
    bool RunWizard(const std::vector<std::string>&, std::string*) override { return Touched(); }

private:
    // ADD_FAILURE does not end the test, and true lets the caller carry on, so further calls are
    // reported too.
    static bool Touched() {
        ADD_FAILURE() << "the launcher asked the system";
        return true;
    }
};

class CNoUi : public ILauncherUi {
public:
    void ShowMessage(const std::string& caption, const std::string& text) override {
        ADD_FAILURE() << caption << ": " << text;
    }
};

// "/debug" stands before each option, so the launcher has to look past a valid slash option to
// find it. outStart is compared as a prefix, err in full.
TEST(GnuOptions, LauncherAnswersBeforeAnyCheckAndStartsNothing) {
    struct {
        const char* arg;
        int result;
        const char* outStart;
        const char* err;
    } cases[] = {
        {"--help", 0, "Usage: zvrunwiz [/debug] [ARGUMENT]...\n", ""},
        {"--version", 0, "zvrunwiz 1.7.46.0\n", ""},
        {"--bogus", EXIT_USAGE, "",
         "zvrunwiz: unrecognized option '--bogus'\nTry 'zvrunwiz --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        CUntouchedSystem system;
        CNoUi ui;
        std::ostringstream out, err;
        const char* argv[] = {"zvrunwiz", "/debug", c.arg};
        EXPECT_EQ(RunLauncher(3, argv, system, ui, out, err), c.result) << c.arg;
        EXPECT_EQ(out.str().rfind(c.outStart, 0), 0u) << c.arg << ": " << out.str();
        EXPECT_EQ(err.str(), c.err) << c.arg;
    }
}

}  // namespace
