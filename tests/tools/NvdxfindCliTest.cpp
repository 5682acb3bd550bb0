// nvdxfind's command line: help, version and the usage errors that end it
// before it opens the library. Run in an empty private network where the
// machine allows one, so that a fault here could not reach a real network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lab/Lab.h"
#include "tests/tools/RunTool.h"

namespace {

using zvtools::RunTool;

// Both spellings must give the same result: status 0, nothing on stderr and the whole help text on
// stdout, so that it can be piped into a pager.
TEST(NvdxfindCli, HelpGoesToStdoutWithTheExitCodes) {
    for (const char* option : {"--help", "-h"}) {
        const auto run = RunTool({option});
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.err);
        // With a start position of 0, rfind can match only at index 0, which makes this a "starts
        // with" test. A plain find would also accept the usage line further down the output.
        EXPECT_EQ(0u, run.out.rfind("Usage: nvdxfind [OPTION]... [list]\n", 0)) << run.out;
        // Spot checks rather than a copy of the text, so the wording around them may change
        // freely. The spaces in the last part count: it pins the layout of the exit status table
        // as well as the words.
        for (const char* part : {"set-ip MAC IP MASK [GATEWAY]", "dhcp MAC on|off", "reboot MAC",
                                 "--password-stdin", "--no-password", "--json", "--quiet MS",
                                 "--total MS", "Exit status:", "  4  no reply"}) {
            EXPECT_NE(std::string::npos, run.out.find(part)) << part;
        }
    }
}

TEST(NvdxfindCli, VersionIsNameAndVersion) {
    for (const char* option : {"--version", "-V"}) {
        const auto run = RunTool({option});
        EXPECT_EQ(0, run.status);
        // The whole output is compared, so an extra line or a missing newline fails too. The
        // std::string comes first so that + joins text.
        EXPECT_EQ(std::string("nvdxfind ") + NVDXFIND_VERSION + "\n", run.out);
        EXPECT_EQ("", run.err);
    }
}

// One bad command line and what it must be told. The message may be any stretch of the error line,
// so a case can pin the quoted argument where that matters and only the rule elsewhere.
struct UsageCase {
    std::vector<std::string> args;
    const char* message;  // a part of the error line
};

// Holds no state. It exists so that the single test body below can be run over several separately
// named lists of cases.
class NvdxfindUsage : public ::testing::TestWithParam<UsageCase> {};

// A usage error leaves stdout empty, so a script reading it never takes an error for data. The
// checks are all EXPECT, so a failing case shows status and text together.
TEST_P(NvdxfindUsage, IsExitTwoWithTheReasonOnStderr) {
    const auto run = RunTool(GetParam().args);
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0u, run.err.rfind("nvdxfind: ", 0)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(GetParam().message)) << run.err;
}

// Well formed and unicast (its first byte, 02, has the lowest bit clear), so a case that uses it
// can fail only for the argument or option it is about.
const char* const MAC = "02:00:00:11:22:33";

// Apart from its one mistake, each line is meant to be acceptable. "-jx" shows that short options
// may be joined: j is taken and x alone is blamed. "12ms" catches a parser that stops at the first
// non-digit, 3600001 is one millisecond over an hour, and the twenty nines exceed the largest
// 64-bit value, 18446744073709551615, so a number that wrapped round would show up here.
INSTANTIATE_TEST_SUITE_P(
    Options, NvdxfindUsage,
    ::testing::Values(UsageCase{{"--bogus"}, "unknown option '--bogus'"},
                      UsageCase{{"-x"}, "unknown option '-x'"},
                      UsageCase{{"-jx"}, "unknown option '-x'"},
                      UsageCase{{"--json=yes"}, "option '--json=yes' takes no value"},
                      UsageCase{{"--quiet"}, "option '--quiet' needs an argument"},
                      UsageCase{{"--quiet", "0"}, "--quiet needs a time in milliseconds"},
                      UsageCase{{"--quiet", "-5"}, "--quiet needs a time"},
                      UsageCase{{"--total", "12ms"}, "--total needs a time"},
                      UsageCase{{"--total", "3600001"}, "--total needs a time"},
                      UsageCase{{"--total=99999999999999999999"}, "--total needs a time"},
                      UsageCase{{"--password-stdin", "--no-password", "reboot", MAC}, "not both"},
                      UsageCase{{"--json", "reboot", MAC}, "--json applies to list and show only"},
                      UsageCase{{"--quiet", "500", "show", MAC}, "apply to list only"},
                      UsageCase{{"--password-stdin", "list"}, "apply to commands only"},
                      UsageCase{{"frobnicate"}, "unknown command 'frobnicate'"},
                      UsageCase{{"list", "extra"}, "list takes no arguments"},
                      UsageCase{{"show"}, "show: too few arguments"},
                      UsageCase{{"show", MAC, "extra"}, "show: too many arguments"},
                      UsageCase{{"set-ip", MAC, "10.1.0.5"}, "set-ip: too few arguments"},
                      UsageCase{{"dhcp", MAC, "maybe"}, "dhcp takes 'on' or 'off', not 'maybe'"},
                      UsageCase{{"reboot", "FF:FF:FF:FF:FF:FF"}, "is the broadcast address"},
                      UsageCase{{"reboot", "ffffffffffff"}, "is the broadcast address"}));

// Spellings that are not a MAC address; the accepted ones are tried in the
// lab against a device that answers.
INSTANTIATE_TEST_SUITE_P(
    Macs, NvdxfindUsage,
    ::testing::Values(UsageCase{{"show", ""}, "'' is not a MAC address"},
                      UsageCase{{"show", "02:00:00:11:22"}, "is not a MAC address"},
                      UsageCase{{"show", "02:00:00:11:22:33:44"}, "is not a MAC address"},
                      UsageCase{{"show", "02:00-00:11:22:33"}, "is not a MAC address"},
                      UsageCase{{"show", "02:00:00:11:22:3G"}, "is not a MAC address"},
                      UsageCase{{"show", "2:0:0:11:22:33"}, "is not a MAC address"},
                      UsageCase{{"show", "02000011223"}, "is not a MAC address"},
                      UsageCase{{"show", "0200001122334"}, "is not a MAC address"},
                      UsageCase{{"show", "0200.0011:2233"}, "is not a MAC address"},
                      UsageCase{{"show", "02 00 00 11 22 33"}, "is not a MAC address"},
                      UsageCase{{"show", "02:00:00:11:22:+3"}, "is not a MAC address"}));

INSTANTIATE_TEST_SUITE_P(
    Addresses, NvdxfindUsage,
    ::testing::Values(
        UsageCase{{"set-ip", MAC, "10.1.0.300", "24"}, "'10.1.0.300' is not an IPv4 address"},
        UsageCase{{"set-ip", MAC, "10.1.5", "24"}, "is not an IPv4 address"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "255.0.255.0"}, "is not a subnet mask"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "0.0.0.0"}, "is not a subnet mask"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "33"}, "is not a subnet mask"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "0"}, "is not a subnet mask"},
        UsageCase{{"set-ip", MAC, "10.1.0.0", "24"}, "subnet's own or its broadcast"},
        UsageCase{{"set-ip", MAC, "10.1.0.255", "255.255.255.0"}, "subnet's own or its broadcast"},
        UsageCase{{"set-ip", MAC, "0.0.0.0", "24"}, "is not a unicast host address"},
        UsageCase{{"set-ip", MAC, "127.0.0.5", "8"}, "is not a unicast host address"},
        UsageCase{{"set-ip", MAC, "224.0.5.128", "24"}, "is not a unicast host address"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "24", "10.2.0.1"}, "is not another host in"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "24", "10.1.0.5"}, "is not another host in"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "24", "10.1.0.255"}, "is not another host in"},
        UsageCase{{"set-ip", MAC, "10.1.0.5", "24", "gw"}, "'gw' is not an IPv4 address"}));

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string why;
    // Has to come before the tests run, because a process started later inherits the network
    // namespace its parent has at that moment. Failure is only reported, and the tests go on.
    if (!zvlab::EnterPrivateNetwork(&why)) {
        // Every case ends before the library is opened; the namespace is a
        // second line of defence, not a need.
        std::fprintf(stderr, "NvdxfindCliTest: running without a private network: %s\n",
                     why.c_str());
    }
    return RUN_ALL_TESTS();
}
