// zvsetup's command line, run as a process: what it refuses before it
// reads a profile or sends anything.
#include <gtest/gtest.h>

#include "tests/tools/RunTool.h"

namespace {

// Goes through RunProgram with its default limit of 60 seconds: a run that still holds its output
// open by then is killed, and its status of -1 matches none of the exit codes expected here.
zvtools::CToolRun Zvsetup(std::vector<std::string> args, const std::string& input = "") {
    return zvtools::RunProgram(ZVSETUP, std::move(args), input);
}

TEST(ZvsetupCli, HelpAndVersion) {
    const auto help = Zvsetup({"--help"});
    EXPECT_EQ(0, help.status);
    // Position 0 means the usage line opens the output, so a banner printed before it would fail
    // the test.
    EXPECT_EQ(0u, help.out.find("Usage: zvsetup apply PROFILE --mac MAC"));
    for (const char* word : {"--plan", "--jobs", "--json", "--password-stdin", "Exit status:",
                             "  3  the profile or the plan is invalid"}) {
        EXPECT_NE(std::string::npos, help.out.find(word)) << word;
    }
    const auto version = Zvsetup({"--version"});
    EXPECT_EQ(0, version.status);
    // The three literals are joined at compile time, so ZVSETUP_VERSION has to be a quoted string.
    // The comparison covers the whole output, newline included.
    EXPECT_EQ("zvsetup " ZVSETUP_VERSION "\n", version.out);
}

TEST(ZvsetupCli, UsageErrorsExitWithTwo) {
    // Each message is the start of the expected text after "zvsetup: ", not all of it. The row
    // with --password=secret therefore names the option alone, without the value that followed the
    // equals sign.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } CASES[] = {
        {{}, "no command given"},
        {{"configure", "p.json"}, "unknown command: configure"},
        {{"apply"}, "no profile given"},
        {{"apply", "p.json"}, "apply needs --mac or --plan"},
        {{"script", "p.json"}, "script needs --mac"},
        {{"script", "p.json", "--plan", "x.csv"}, "script takes --mac, not --plan"},
        {{"apply", "p.json", "--mac", "02:00:00:11:22"}, "not a MAC address: 02:00:00:11:22"},
        {{"apply", "p.json", "--mac", "02:00:00:11:22:33", "--plan", "x.csv"},
         "give --mac or --plan, not both"},
        {{"apply", "p.json", "--mac", "02:00:00:11:22:33", "--ip", "10.1.0.4"},
         "--ip needs --mask"},
        {{"apply", "p.json", "--mac", "02:00:00:11:22:33", "--ip", "10.1.0.4", "--mask",
          "255.255.255.0", "--dhcp"},
         "give --dhcp or --ip and --mask, not both"},
        {{"apply", "p.json", "--plan", "x.csv", "--ip", "10.1.0.4", "--mask", "255.255.255.0"},
         "--ip, --mask, --gateway and --dhcp go with --mac"},
        {{"apply", "p.json", "--mac", "02:00:00:11:22:33", "--ip", "10.1.0.400", "--mask",
          "255.255.255.0"},
         "not an IPv4 address: 10.1.0.400"},
        {{"apply", "p.json", "--plan", "x.csv", "--jobs", "0"},
         "--jobs takes a number from 1 to 256, not 0"},
        {{"apply", "p.json", "--plan", "x.csv", "--jobs", "8x"},
         "--jobs takes a number from 1 to 256, not 8x"},
        // A password is never taken from the command line, nor shown again.
        {{"apply", "p.json", "--plan", "x.csv", "--password=secret"},
         "unrecognized option '--password'"},
        {{"apply", "p.json", "--plan", "x.csv", "--pw", "secret"}, "unrecognized option '--pw'"},
        {{"check", "p.json", "--password-stdin"}, "--password-stdin goes with apply"},
        {{"apply", "p.json", "extra"}, "unexpected argument: extra"},
    };
    for (const auto& c : CASES) {
        const auto run = Zvsetup(c.args);
        EXPECT_EQ(2, run.status) << c.message;
        // Position 0 again: the reason must come first on stderr, with the hint to --help
        // somewhere after it.
        EXPECT_EQ(0u, run.err.find(std::string("zvsetup: ") + c.message)) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("Try 'zvsetup --help'")) << c.message;
        EXPECT_TRUE(run.out.empty()) << c.message;
        // Only the rows with --password=secret and --pw secret can fail here, since no other row
        // carries the word; the check runs on all of them to keep the loop uniform.
        EXPECT_EQ(std::string::npos, run.err.find("secret")) << run.err;
    }
}

}  // namespace
