#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "wizard/CommandLine.h"
#include "wizard/Version.h"

namespace {

const char BANNER[] =
    "\nZuvo Device Setup Wizard\nVersion 1.7.46.0\nCopyright (c) 2026 Zuvo. All rights reserved.\n";

struct CommandLineCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    bool goOn;
    int debugAfter;  // starts at 7, so "left alone" shows
    size_t options;
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, DecidesStartDebugAndBanner) {
    const CommandLineCase& c = GetParam();
    std::vector<const char*> argv{"zvcfgwiz"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    int debug = 7;
    std::ostringstream out;
    EXPECT_EQ(ProcessCommandLine(debug, static_cast<int>(argv.size()), argv.data(), out), c.goOn);
    EXPECT_EQ(debug, c.debugAfter);
    EXPECT_EQ(out.str(), c.goOn ? "" : BANNER);
    CCommandLineArgs args;
    EXPECT_EQ(args.Parse(static_cast<int>(argv.size()), argv.data()), c.options);
}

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
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(CommandLineArgs, ValuesFollowTheirOptionAndRepeatsKeepTheFirst) {
    const char* argv[] = {"zvcfgwiz", "lost", "/a", "1", "2", "/5", "/b", "/a", "x", "3", "/c", ""};
    CCommandLineArgs args;
    ASSERT_EQ(args.Parse(12, argv), 3u);
    // Bare words after a repeated option still join the option's one entry.
    EXPECT_EQ(*args.GetValues("/a"), (std::vector<std::string>{"1", "2", "/5", "3"}));
    EXPECT_TRUE(args.GetValues("/b")->empty());
    EXPECT_TRUE(args.GetValues("/c")->empty());  // an empty value is taken but not kept
    EXPECT_FALSE(args.HasOption("lost"));
    EXPECT_EQ(args.GetValues("/d"), nullptr);
}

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
    EXPECT_NE(out.str().find(std::string("Version ") + VERSION_PRODUCT_TEXT + "\n"), std::string::npos);
}

}  // namespace
