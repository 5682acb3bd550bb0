// nvdxfind as a user runs it, against simulated devices in the lab: what it
// lists, finds and sends, checked in its output, its exit status and the
// devices' journals.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/lab/LabTestSupport.h"
#include "tests/tools/RunTool.h"

namespace {

using json = nlohmann::json;
using zvlab::Requests;
using zvtools::RunOnTerminal;
using zvtools::RunTool;
using namespace std::chrono_literals;

// The four addresses ascend in their last byte (33, 44, 55, 66). The listing test relies on that
// order when it picks devices by index, so keep it when changing them.
const char* const MAC_A = "02:00:00:11:22:33";
const char* const MAC_B = "02:00:00:11:22:44";
const char* const MAC_C = "02:00:00:11:22:55";
const char* const MAC_D = "02:00:00:11:22:66";
// No test gives a simulated device this address, so a lookup for it has to run into its time
// limit.
const char* const MAC_ABSENT = "02:00:00:99:99:99";

// Texts a hostile device might send: a terminal escape, quotes, line ends.
const char* const EVIL_PRODUCT = "Termora \x1b[31mKX\" \\ 8\n\t\x7f\xc2\x9b end";
// Searched for in the tool's output, where it must not appear. Keep it unlike any other text a
// device reports, or those checks would fail for the wrong reason.
const char* const WIFI_KEY = "s3cr3tWEPkey1";

// Builds one device description with the password "secret". update() replaces whole top-level
// keys, so an extra of {"password", ""} takes the place of "secret" and a new key is simply added.
json Device(const char* mac, const char* ip, json extra = json::object()) {
    json device = zvlab::SimDevice(mac, "Termora KX 8", ip, {{"password", "secret"}});
    device.update(extra);
    return device;
}

// A search that ends soon after the lab's devices have answered.
std::vector<std::string> Fast(std::vector<std::string> args) {
    // The limits go in front of the caller's arguments, so {"--json"} becomes --quiet 700 --total
    // 10000 --json. They apply to list only, so do not use this with show or a command.
    args.insert(args.begin(), {"--quiet", "700", "--total", "10000"});
    return args;
}

// Asks the tool for one device and returns its JSON object. A failed run, or a list without
// exactly one entry, gives JSON null, which callers must rule out before they index it by key.
json Show(const char* mac) {
    const zvtools::CToolRun run = RunTool({"--json", "show", mac});
    if (run.status != 0) {
        return nullptr;
    }
    const json list = json::parse(run.out);
    // Both branches must have the type json, hence the explicit json(nullptr).
    return list.size() == 1 ? list[0] : json(nullptr);
}

// Polls `show` until the device reports what `done` wants (reboots take a
// second or so in the lab).
bool WaitForDevice(const char* mac, const std::function<bool(const json&)>& done) {
    // The steady clock is not moved by changes to the system time. The limit is tested before each
    // poll, so a lookup started just inside the 20 s may finish after them.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        const json device = Show(mac);
        // While the device restarts, Show may give null. The order of the two conditions keeps
        // `done` from indexing a null value, which would throw.
        if (!device.is_null() && done(device)) {
            return true;
        }
        std::this_thread::sleep_for(300ms);
    }
    return false;
}

// True only if the TCP handshake completes, so something must be listening at that address and
// port. No data is exchanged.
bool TcpConnects(const char* ip, uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, ip, &to.sin_addr);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    return ok;
}

// Adds nothing to the base class, which supplies `lab` and Sim(); it gives these tests a suite
// name of their own.
class NvdxfindLab : public zvlab::CLabTest {};

TEST_F(NvdxfindLab, JsonListsEveryDeviceWithItsFieldsAndHostileTextsEscaped) {
    // The devices are started in the order B, A, C, D, so a list that merely kept the order given
    // here would fail the sorting checks below.
    Sim({Device(MAC_B, "0.0.0.0", {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}}),
         Device(MAC_A, "10.1.0.20",
                {{"ports", 8},
                 {"hostName", "kx8-lab"},
                 {"domain", "lab"},
                 {"dns", "10.1.0.1"},
                 {"hardwareType", 3}}),
         Device(MAC_C, "10.1.0.22", {{"configError", 1}, {"dhcp", true}}),
         Device(MAC_D, "10.1.0.23",
                {{"product", EVIL_PRODUCT},
                 {"wireless", {{"ssid", "lab\x1b"}, {"key", WIFI_KEY}, {"country", 840}}}})});
    // Bytes that are no UTF-8 cannot be in a JSON file: this one comes from
    // the command line.
    ASSERT_GE(lab.StartSim("lan", R"({"devices": []})",
                           {"--device", "mac=02:00:00:11:22:77,ip=10.1.0.24,product=Bad\xff\xc3("}),
              0)
        << lab.LastError();
    const auto run = RunTool(Fast({"--json"}));
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ(std::string::npos, run.out.find(WIFI_KEY));  // a secret stays on the device

    const json list = json::parse(run.out);
    // Four devices from Sim() and the one from the command line. The ASSERT guards the indexing
    // that follows.
    ASSERT_EQ(5u, list.size());
    // Each invalid byte becomes one U+FFFD. \xc3 opens a two-byte sequence, but "(" cannot
    // continue it, so "(" is kept as a character of its own.
    EXPECT_EQ("Bad\ufffd\ufffd(", list[4]["productName"]);
    EXPECT_EQ(MAC_A, list[0]["mac"]);  // sorted by MAC
    EXPECT_EQ(MAC_B, list[1]["mac"]);

    const json& a = list[0];
    EXPECT_EQ("10.1.0.20", a["ipAddress"]);
    EXPECT_EQ("255.255.255.0", a["subnetMask"]);
    EXPECT_EQ("10.1.0.1", a["gateway"]);
    EXPECT_EQ("10.1.0.1", a["dnsServer"]);
    EXPECT_EQ(false, a["dhcp"]);
    EXPECT_EQ("Termora KX 8", a["productName"]);
    EXPECT_EQ("Version 47132193_K 05/2006", a["firmwareVersion"]);
    EXPECT_EQ("kx8-lab", a["hostName"]);
    EXPECT_EQ("lab", a["domain"]);
    EXPECT_EQ(3, a["hardwareType"]);
    EXPECT_EQ(8, a["portCount"]);
    EXPECT_EQ(false, a["misconfigured"]);
    EXPECT_TRUE(a["wireless"].is_null());
    EXPECT_EQ("10.1.0.1", a["localAddress"]);
    EXPECT_EQ("ZUVO", a["magic"]);
    EXPECT_EQ("", a["note"]);

    EXPECT_EQ("0.0.0.0", list[1]["ipAddress"]);
    EXPECT_EQ("no IP address", list[1]["note"]);
    EXPECT_EQ(true, list[2]["misconfigured"]);
    EXPECT_EQ(1, list[2]["configError"]);
    EXPECT_EQ(true, list[2]["dhcp"]);

    const json& d = list[3];
    // Parsing has undone the JSON escapes, so equality here shows that the text came through
    // whole. The search of the raw output at the end of the test shows that it was escaped on the
    // way.
    EXPECT_EQ(EVIL_PRODUCT, d["productName"].get<std::string>());  // escaped, not changed
    EXPECT_EQ("lab\x1b", d["wireless"]["ssid"]);
    EXPECT_EQ(true, d["wireless"]["keySet"]);
    EXPECT_EQ(840, d["wireless"]["country"]);
    EXPECT_EQ(std::string::npos, run.out.find('\x1b'));  // raw control bytes never go out
}

TEST_F(NvdxfindLab, TableIsAlignedMarksTroubleAndKeepsTheTerminalSafe) {
    // One device for each kind of row: ordinary, misconfigured, outside the lab's 10.1.0.x subnet,
    // and wireless with a key that must stay hidden.
    Sim({Device(MAC_A, "10.1.0.20", {{"hostName", "kx8-lab"}}),
         Device(MAC_B, "10.1.0.21", {{"configError", 1}}),
         Device(MAC_C, "192.168.77.5", {{"product", EVIL_PRODUCT}, {"ports", 16}}),
         Device(MAC_D, "10.1.0.23",
                {{"wireless", {{"ssid", "lab"}, {"key", WIFI_KEY}, {"country", 840}}}})});
    const auto run = RunTool(Fast({}));
    ASSERT_EQ(0, run.status) << run.err;
    std::vector<std::string> lines;
    // Splits the output at line ends: "a\nb\n" gives "a" and "b". A last line without its newline
    // is not collected, so it would show as a wrong count below.
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(run.out.substr(start, end - start));
    }
    ASSERT_EQ(6u, lines.size()) << run.out;  // header, four devices, the note on marks
    const std::string& header = lines[0];
    for (const char* column :
         {"MAC", "IP", "MASK", "DHCP", "PRODUCT", "FIRMWARE", "HOSTNAME", "PORTS", "NOTE"}) {
        EXPECT_NE(std::string::npos, header.find(column)) << column;
    }
    // Every row starts its columns where the header does.
    EXPECT_EQ(header.find("MAC"), lines[1].find(MAC_A));
    // Comparing positions is sound only because the loop above has checked that the heading
    // exists; if both searches failed, the two npos values would be equal and pass.
    EXPECT_EQ(header.find("IP"), lines[1].find("10.1.0.20"));
    EXPECT_EQ(header.find("HOSTNAME"), lines[1].find("kx8-lab"));
    // Row 3 holds the longest product text, and FIRMWARE follows PRODUCT. Alignment here shows
    // that the width was worked out from the text as printed.
    EXPECT_EQ(header.find("FIRMWARE"), lines[3].find("Version 47132193_K"));
    // PORTS is five characters wide and "16" two, so a right-aligned number starts 5 - 2 = 3
    // places in. The search starts at the column to pass over any earlier "16" in the row.
    EXPECT_EQ(header.find("PORTS") + 3,
              lines[3].find("16", header.find("PORTS")));  // numbers right-aligned
    // The first character of a row is the mark: a space for a device in order, '!' for one with
    // trouble, whose reason stands in the NOTE column.
    EXPECT_EQ(' ', lines[1][0]);
    EXPECT_EQ('!', lines[2][0]);
    EXPECT_NE(std::string::npos, lines[2].find("misconfigured"));
    EXPECT_EQ('!', lines[3][0]);
    EXPECT_NE(std::string::npos, lines[3].find("other subnet"));
    // One '?' for each replaced byte: the escape before "[31m", then newline, tab, 7f, c2 and 9b,
    // which make the five after the 8. The pair c2 9b is U+009B, which some terminals obey as the
    // start of a control sequence, so it must not pass as ordinary UTF-8.
    EXPECT_NE(std::string::npos, lines[3].find("Termora ?[31mKX\" \\ 8????? end"));
    // Taken as unsigned so that a byte such as 0x9b is reported as 155 and not as a negative
    // number.
    for (unsigned char c : run.out) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
    }
    EXPECT_EQ(std::string::npos, run.out.find(WIFI_KEY));
}

TEST_F(NvdxfindLab, NoDeviceIsExitOneWithAnEmptyJsonArray) {
    // No device is started, so the search runs to its limits. With --json the output is still a
    // valid document, so a script can parse it before it looks at the status. The variable hides
    // the alias json for the rest of this test.
    const auto json = RunTool({"--json", "--quiet", "300", "--total", "800"});
    EXPECT_EQ(1, json.status);
    EXPECT_EQ("[]\n", json.out);
    const auto table = RunTool({"--quiet", "300", "--total", "800"});
    EXPECT_EQ(1, table.status);
    EXPECT_EQ("", table.out);
    EXPECT_EQ("nvdxfind: no devices found\n", table.err);
}

TEST_F(NvdxfindLab, ShowFindsTheDeviceByEverySpellingOfItsMac) {
    Sim({Device(MAC_A, "10.1.0.20"), Device(MAC_B, "10.1.0.21")});
    // Colons, hyphens, groups of four with dots and bare digits all mean the same address, and the
    // tool always reports it in the form with colons.
    for (const char* spelling :
         {"02:00:00:11:22:33", "02:00:00:11:22:33", "02-00-00-11-22-33", "02-00-00-11-22-33",
          "020000112233", "020000112233", "0200.0011.2233", "0200.0011.2233"}) {
        const auto run = RunTool({"--json", "show", spelling});
        ASSERT_EQ(0, run.status) << spelling << ": " << run.err;
        const json list = json::parse(run.out);
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(MAC_A, list[0]["mac"]) << spelling;
    }
    // With two devices present, the table must hold only the one asked for.
    const auto table = RunTool({"show", MAC_B});
    EXPECT_EQ(0, table.status);
    EXPECT_NE(std::string::npos, table.out.find(MAC_B));
    EXPECT_EQ(std::string::npos, table.out.find(MAC_A));

    const auto absent = RunTool({"show", MAC_ABSENT});
    EXPECT_EQ(1, absent.status);
    EXPECT_EQ("", absent.out);
    EXPECT_EQ("nvdxfind: 02:00:00:99:99:99: device not found (no answer within 5 s)\n", absent.err);
}

TEST_F(NvdxfindLab, SetIpMovesAnUnconfiguredDeviceAtOnceAndItAnswersThere) {
    // A device without an address takes new settings at once, with no reboot in between; the next
    // test covers one that already has an address.
    const int sim = Sim({Device(MAC_A, "0.0.0.0", {{"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}})});
    // The MAC is given as bare digits here, while the confirmation below must print it with
    // colons.
    const auto run = RunTool(
        {"--password-stdin", "set-ip", "020000112233", "10.1.0.50", "255.255.255.0", "10.1.0.1"},
        "secret\n");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        "02:00:00:11:22:33: new IP settings accepted: 10.1.0.50 mask 255.255.255.0 "
        "gateway 10.1.0.1\n",
        run.out);
    // The journal shows what reached the device, whatever the tool claims. In these tests the last
    // argument is 3 for set-ip, 5 for reboot and 7 for dhcp. Exactly one entry means the command
    // was not sent twice.
    const auto commands = Requests(lab, sim, 3);
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ("accepted", commands[0].value("password", ""));

    const json device = Show(MAC_A);
    ASSERT_FALSE(device.is_null());
    EXPECT_EQ("10.1.0.50", device["ipAddress"]);
    EXPECT_EQ("10.1.0.1", device["gateway"]);
    EXPECT_TRUE(TcpConnects("10.1.0.50", 80));  // its web server moved with it
}

TEST_F(NvdxfindLab, SetIpOnAConfiguredDeviceTakesEffectAfterReboot) {
    const int sim = Sim({Device(MAC_A, "10.1.0.20")});
    const auto set = RunTool({"--password-stdin", "set-ip", MAC_A, "10.1.0.60", "24"}, "secret\n");
    ASSERT_EQ(0, set.status) << set.err;
    EXPECT_NE(std::string::npos, set.out.find("gateway none"));
    EXPECT_NE(std::string::npos, set.out.find("at its next reboot"));
    // Accepted is not yet applied: until the reboot the device still answers with its old address.
    EXPECT_EQ("10.1.0.20", Show(MAC_A)["ipAddress"]);

    const auto reboot = RunTool({"--password-stdin", "reboot", MAC_A}, "secret\n");
    ASSERT_EQ(0, reboot.status) << reboot.err;
    EXPECT_EQ("02:00:00:11:22:33: reboot accepted\n", reboot.out);
    // The tool returns once the reboot is accepted, not once it is over, so the new address has to
    // be waited for.
    EXPECT_TRUE(WaitForDevice(MAC_A, [](const json& d) { return d["ipAddress"] == "10.1.0.60"; }));
    EXPECT_EQ(1u, Requests(lab, sim, 5).size());
}

TEST_F(NvdxfindLab, DhcpOnTakesAPoolAddressAfterReboot) {
    const int sim = Sim({Device(MAC_A, "10.1.0.20")}, {{"pool",
                                                        {{"first", "10.1.0.100"},
                                                         {"last", "10.1.0.110"},
                                                         {"mask", "255.255.255.0"},
                                                         {"gateway", "10.1.0.1"}}}});
    const auto run = RunTool({"--password-stdin", "dhcp", MAC_A, "on"}, "secret\n");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("DHCP on accepted"));
    const auto commands = Requests(lab, sim, 7);
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ("accepted", commands[0].value("password", ""));
    ASSERT_EQ(0, RunTool({"--password-stdin", "reboot", MAC_A}, "secret\n").status);
    EXPECT_TRUE(WaitForDevice(MAC_A, [](const json& d) {
        return d["dhcp"] == true && d["ipAddress"].get<std::string>().rfind("10.1.0.1", 0) == 0 &&
               d["ipAddress"] != "10.1.0.1";
    }));
}

// How each way of giving a password reaches the device, or why not.
TEST_F(NvdxfindLab, PasswordSourcesAndRefusals) {
    // A wants "secret", B has an empty password, and C accepts its password but answers the
    // command with error 7. That separates a refused password from a refused command.
    const int sim = Sim({Device(MAC_A, "10.1.0.20"), Device(MAC_B, "10.1.0.21", {{"password", ""}}),
                         Device(MAC_C, "10.1.0.22", {{"misbehave", {{"commandError", 7}}}})});
    // `status` is the tool's exit status, and `target` names the device whose journal entry is
    // expected.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* target;
        const char* password;  // the journal's verdict, or null: nothing sent
        const char* err;       // a part of stderr
    };
    // One byte over the limit of 255.
    const std::string tooLong(256, 'x');
    // The line end, \n or \r\n, is not part of the password, and it may be missing. An input of
    // just "\n" is an empty password, which B accepts; an input that ends at once is no password
    // at all, and the tool gives up with status 2.
    const std::vector<Case> cases = {
        {{"--password-stdin", "dhcp", MAC_A, "off"}, "secret\r\n", 0, MAC_A, "accepted", ""},
        {{"--password-stdin", "dhcp", MAC_A, "off"}, "secret", 0, MAC_A, "accepted", ""},
        {{"--password-stdin", "dhcp", MAC_A, "off"},
         "wrong\n",
         3,
         MAC_A,
         "rejected",
         "refused by the device: Authentication failed (result 1, error code 1: wrong password)"},
        {{"--no-password", "dhcp", MAC_A, "off"}, "", 3, MAC_A, "rejected", "wrong password"},
        {{"--no-password", "dhcp", MAC_B, "off"}, "", 0, MAC_B, "accepted", ""},
        {{"--password-stdin", "dhcp", MAC_B, "off"}, "\n", 0, MAC_B, "accepted", ""},
        {{"--password-stdin", "dhcp", MAC_C, "off"},
         "secret\n",
         3,
         MAC_C,
         "accepted",
         "error code 7)"},
        // Nothing may go out when the password could not be had.
        {{"dhcp", MAC_A, "off"}, "secret\n", 2, MAC_A, nullptr, "no terminal"},
        {{"--password-stdin", "dhcp", MAC_A, "off"},
         "",
         2,
         MAC_A,
         nullptr,
         "no password could be read"},
        {{"--password-stdin", "dhcp", MAC_A, "off"},
         tooLong + "\n",
         2,
         MAC_A,
         nullptr,
         "longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        // The journal keeps growing through the loop, so each case is measured against the count
        // just before it.
        const size_t before = Requests(lab, sim, 7).size();
        const auto run = RunTool(c.args, c.input);
        // dump() escapes line ends in the input, which keeps the failure message on one line.
        const std::string what = c.args[0] + " " + c.target + " input " + json(c.input).dump();
        EXPECT_EQ(c.status, run.status) << what << ": " << run.err;
        // An empty `err` is found in any text, so the successful cases put no condition on stderr.
        EXPECT_NE(std::string::npos, run.err.find(c.err)) << what << ": " << run.err;
        const auto after = Requests(lab, sim, 7);
        if (c.password == nullptr) {
            EXPECT_EQ(before, after.size()) << what;
            continue;
        }
        // Must be an ASSERT: back() on an empty list is undefined. A failure here ends the test,
        // and the remaining cases are not run.
        ASSERT_EQ(before + 1, after.size()) << what;
        EXPECT_EQ(c.target, after.back().value("target", "")) << what;
        EXPECT_EQ(c.password, after.back().value("password", "")) << what;
    }
}

TEST_F(NvdxfindLab, TerminalPromptDoesNotEchoThePassword) {
    const int sim = Sim({Device(MAC_A, "10.1.0.20")});
    // Without --password-stdin or --no-password the tool asks on the terminal. The prompt and the
    // result are both looked for in run.out, so an echoed password would be seen there too.
    const auto run = RunOnTerminal({"reboot", MAC_A}, "secret");
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("Password for 02:00:00:11:22:33 (empty for none): "));
    EXPECT_EQ(std::string::npos, run.out.find("secret"));
    EXPECT_NE(std::string::npos, run.out.find("reboot accepted"));
    const auto reboots = Requests(lab, sim, 5);
    ASSERT_EQ(1u, reboots.size());
    EXPECT_EQ("accepted", reboots[0].value("password", ""));
}

TEST_F(NvdxfindLab, AbsentDeviceIsNotFoundAndASilentOneTimesOut) {
    // The device ignores reboot requests but still answers lookups, so the tool finds it and then
    // waits for a reply in vain.
    const int sim = Sim({Device(MAC_A, "10.1.0.20", {{"misbehave", {{"ignore", {5}}}}})});
    const auto absent = RunTool({"--no-password", "reboot", MAC_ABSENT});
    EXPECT_EQ(1, absent.status);
    EXPECT_NE(std::string::npos, absent.err.find("device not found"));
    // A command for an unknown MAC must not reach some other device that happens to be there.
    EXPECT_TRUE(Requests(lab, sim, 5).empty());

    // The library's real 30 s wait for a reply: the only way to see exit 4.
    const auto silent = RunTool({"--password-stdin", "reboot", MAC_A}, "secret\n");
    // Status 4 is kept apart from 1: the device was found, and the command may have arrived
    // although no reply came back.
    EXPECT_EQ(4, silent.status);
    EXPECT_NE(std::string::npos, silent.err.find("no reply from the device within 30 s"));
    // The library sent it again every 3 s while no reply came: 5 copies.
    EXPECT_EQ(5u, Requests(lab, sim, 5).size());
}

// The lab's host namespace without a segment has nothing but loopback.
TEST(NvdxfindNoInterface, LookupAndCommandsFailWithExitFive) {
    // A plain TEST without the lab fixture, so no segment is set up. Status 5 tells "could not
    // ask" from status 1, "asked and nobody answered".
    const auto show = RunTool({"show", MAC_A});
    EXPECT_EQ(5, show.status);
    EXPECT_EQ("nvdxfind: 02:00:00:11:22:33: the lookup failed (no usable network interface?)\n",
              show.err);
    const auto reboot = RunTool({"--no-password", "reboot", MAC_A});
    EXPECT_EQ(5, reboot.status);
    EXPECT_NE(std::string::npos, reboot.err.find("no usable network interface"));
}

}  // namespace

int main(int argc, char** argv) {
    // The result becomes the exit status of the program, which is how a test runner learns of
    // failures.
    return zvlab::RunLabTests(argc, argv);
}
