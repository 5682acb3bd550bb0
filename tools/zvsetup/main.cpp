// zvsetup: sets up devices from a profile on the command line, one by MAC
// address or every device of a plan, on the same core as the wizard.
#include <getopt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "comm/CurlLibrary.h"
#include "comm/DeviceConnection.h"
#include "comm/HttpClient.h"
#include "devices/DeviceLocator.h"
#include "tools/PasswordInput.h"
#include "tools/zvsetup/SetupRun.h"
#include "wizard/Version.h"

namespace {

constexpr const char* PROGRAM = "zvsetup";
constexpr const char* MASK = "********";
constexpr const char* NETWORK_KEY_SECRET = "wireless.networkKey";

// Exit codes, as --help and the man page list them.
enum : int {
    // Zero also serves as the answer "go on" from ParseArguments and ReadPassword, so Main
    // compares their results with this name.
    EXIT_ALL_SUCCEEDED = 0,
    EXIT_DEVICE_FAILED = 1,
    EXIT_USAGE = 2,
    EXIT_INVALID = 3,
    EXIT_NOT_FOUND = 4,
};

const char USAGE[] =
    "Usage: zvsetup apply PROFILE --mac MAC [--ip IP --mask MASK [--gateway GW] | --dhcp]\n"
    "  or:  zvsetup apply PROFILE --plan PLAN.csv [--jobs N]\n"
    "  or:  zvsetup check PROFILE [--mac MAC | --plan PLAN.csv]\n"
    "  or:  zvsetup script PROFILE --mac MAC [--ip IP --mask MASK [--gateway GW] | --dhcp]\n"
    "Sets up Zuvo device servers from a profile saved by the setup wizard: finds\n"
    "each device by its MAC address on the local network, gives it its network\n"
    "settings and reboots it where needed, then resets it to factory defaults and\n"
    "posts the profile's configuration, and finds it again after each reboot.\n"
    "\n"
    "Commands:\n"
    "  apply    set up one device (--mac) or every device of a plan (--plan)\n"
    "  check    check the profile, and the plan or device against the devices that\n"
    "           answer (model known, port count, wireless or cellular interface);\n"
    "           writes nothing to any device\n"
    "  script   print the command script or RCI documents that apply would post to\n"
    "           the device, secrets masked; writes nothing\n"
    "\n"
    "A plan is a CSV file (RFC 4180) with a header row: column mac, and any of ip,\n"
    "mask, gateway, dhcp (yes/no), hostname, port<N>.description, password (the\n"
    "device login) and the profile's secret names (e.g. wireless.networkKey).\n"
    "An empty cell takes the profile's value.\n"
    "\n"
    "Options:\n"
    "      --mac MAC         the device, six hex pairs (02:00:00:11:22:33)\n"
    "      --ip IP           a static address for it (with --mask)\n"
    "      --mask MASK       its subnet mask\n"
    "      --gateway GW      its gateway\n"
    "      --dhcp            DHCP in place of a static address\n"
    "      --plan FILE       the devices and their values\n"
    "  -j, --jobs N          set up at most N devices at once (default: every\n"
    "                        device of the plan, at most 64; 1: one after the\n"
    "                        other)\n"
    "      --json            the report as JSON on standard output: each device's\n"
    "                        result, summary and log, and the totals\n"
    "      --password-stdin  read the device password from the first line of\n"
    "                        standard input\n"
    "      --timing FILE     the waits of the run, as JSON (for trials against\n"
    "                        simulated devices)\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "The device password is asked for on the terminal (not echoed) unless\n"
    "--password-stdin is given or the plan has it; an empty answer, or no\n"
    "terminal, means the factory default password. A password is never taken\n"
    "from the command line. A device that refuses it fails; the others go on.\n"
    "\n"
    "Exit status:\n"
    "  0  every device succeeded (apply), fits (check), the script was printed\n"
    "  1  some device failed, was not found (apply) or does not fit the profile\n"
    "  2  usage error (bad option or argument, password input)\n"
    "  3  the profile or the plan is invalid; nothing was sent\n"
    "  4  a device was not found (check, script)\n";

// Returns the exit code so that a caller can report and leave in one statement. The text goes to
// standard error and leaves standard output to the results.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry 'zvsetup --help' for more information.\n", PROGRAM,
                 message.c_str());
    return EXIT_USAGE;
}

// The command line as typed. An empty string means that the option was not given. The values
// belong to the one device of --mac; those of a plan come from its rows.
struct COptions {
    std::string command, profile, plan, timing;
    std::optional<CMacAddress> mac;
    CDeviceValues values;
    bool dhcp = false, json = false, passwordStdin = false;
    int jobs = 0;  // the run's default
};

// Answers EXIT_ALL_SUCCEEDED to go on, EXIT_USAGE after a reported error, and -1 when --help or
// --version has already done all there is to do.
int ParseArguments(int argc, char** argv, COptions& o) {
    // The codes start at 256 so that they cannot meet the character of a short option, and so that
    // the default branch can tell the two kinds apart.
    enum { OPT_MAC = 256, OPT_IP, OPT_MASK, OPT_GATEWAY, OPT_DHCP, OPT_PLAN, OPT_JSON,
           OPT_PASSWORD_STDIN, OPT_TIMING };
    static const option LONG[] = {{"mac", required_argument, nullptr, OPT_MAC},
                                  {"ip", required_argument, nullptr, OPT_IP},
                                  {"mask", required_argument, nullptr, OPT_MASK},
                                  {"gateway", required_argument, nullptr, OPT_GATEWAY},
                                  {"dhcp", no_argument, nullptr, OPT_DHCP},
                                  {"plan", required_argument, nullptr, OPT_PLAN},
                                  {"jobs", required_argument, nullptr, 'j'},
                                  {"json", no_argument, nullptr, OPT_JSON},
                                  {"password-stdin", no_argument, nullptr, OPT_PASSWORD_STDIN},
                                  {"timing", required_argument, nullptr, OPT_TIMING},
                                  {"help", no_argument, nullptr, 'h'},
                                  {"version", no_argument, nullptr, 'V'},
                                  {nullptr, 0, nullptr, 0}};
    // Silences getopt's own messages, because the wording below decides what is repeated to the
    // user. The ':' at the start of the option string makes a missing argument come back as ':'
    // instead of '?'.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":j:hV", LONG, nullptr)) != -1) {
        CIpAddress ip;
        switch (c) {
            case 'h':
                std::fputs(USAGE, stdout);
                return -1;
            case 'V':
                std::printf("%s %s\n", PROGRAM, VERSION_PRODUCT_TEXT);
                return -1;
            case OPT_MAC: {
                CMacAddress mac;
                if (!ParseMac(optarg, mac)) {
                    return UsageError(std::string("not a MAC address: ") + optarg);
                }
                o.mac = mac;
                break;
            }
            case OPT_IP:
            case OPT_MASK:
            case OPT_GATEWAY:
                // Read into a local first, so a bad address leaves the options alone. When an
                // option is repeated, the last one counts.
                if (!ParseIp(optarg, ip)) {
                    return UsageError(std::string("not an IPv4 address: ") + optarg);
                }
                (c == OPT_IP ? o.values.ip : c == OPT_MASK ? o.values.mask : o.values.gateway) = ip;
                break;
            case OPT_DHCP:
                o.dhcp = true;
                // The flag serves the checks on option combinations below; the value travels with
                // the device's row and overrides the profile.
                o.values.dhcp = true;
                break;
            case OPT_PLAN:
                o.plan = optarg;
                break;
            case 'j': {
                char* end = nullptr;
                const long jobs = std::strtol(optarg, &end, 10);
                // The number must reach the end of the argument: "8x" leaves end at the x and is
                // refused. An empty argument needs its own test, since there end points at the
                // terminator at once.
                if (*optarg == '\0' || *end != '\0' || jobs < 1 || jobs > 256) {
                    return UsageError(std::string("--jobs takes a number from 1 to 256, not ") +
                                      optarg);
                }
                o.jobs = static_cast<int>(jobs);
                break;
            }
            case OPT_JSON:
                o.json = true;
                break;
            case OPT_PASSWORD_STDIN:
                o.passwordStdin = true;
                break;
            case OPT_TIMING:
                o.timing = optarg;
                break;
            case ':':
                return UsageError(std::string("option '") + argv[optind - 1] +
                                  "' requires an argument");
            default: {
                // An unknown short option leaves its letter in optopt. An unknown long option
                // leaves 0, and one given a value it does not take, such as --json=x, leaves its
                // code from 256 up; both of these go on to the text below.
                if (optopt > 0 && optopt < 256) {
                    return UsageError(std::string("invalid option -- '") +
                                      static_cast<char>(optopt) + "'");
                }
                // Never echo what follows '=': it may be a password typed in.
                std::string option = argv[optind - 1];
                // Cuts "--password=abc" down to "--password". Without a '=' find gives npos and
                // the whole option is kept.
                option = option.substr(0, option.find('='));
                return UsageError("unrecognized option '" + option + "'");
            }
        }
    }
    // getopt_long has moved the words that are not options to the end, so options may stand before
    // or after the command and the profile.
    if (optind >= argc) {
        return UsageError("no command given");
    }
    o.command = argv[optind++];
    if (o.command != "apply" && o.command != "check" && o.command != "script") {
        return UsageError("unknown command: " + o.command);
    }
    if (optind >= argc) {
        return UsageError("no profile given");
    }
    o.profile = argv[optind++];
    if (optind < argc) {
        return UsageError(std::string("unexpected argument: ") + argv[optind]);
    }
    // The checks build on each other. Once they are through, script has a MAC address, apply has a
    // MAC address or a plan, and check may have neither.
    const bool addresses = o.values.ip || o.values.mask || o.values.gateway;
    if (o.mac && !o.plan.empty()) {
        return UsageError("give --mac or --plan, not both");
    }
    if ((o.command == "apply" || o.command == "script") && !o.mac && o.plan.empty()) {
        return UsageError(o.command == "script" ? "script needs --mac" : "apply needs --mac or --plan");
    }
    if (o.command == "script" && !o.plan.empty()) {
        return UsageError("script takes --mac, not --plan");
    }
    // With a plan, addresses come from its columns; one address given here could not belong to
    // several devices.
    if ((addresses || o.dhcp) && !o.mac) {
        return UsageError("--ip, --mask, --gateway and --dhcp go with --mac");
    }
    if (o.dhcp && addresses) {
        return UsageError("give --dhcp or --ip and --mask, not both");
    }
    // With any of the three given, both the address and the mask must be there. --gateway alone is
    // refused, and so is --mask with --gateway.
    if (addresses && (!o.values.ip || !o.values.mask)) {
        return UsageError("--ip needs --mask, and --mask and --gateway need --ip");
    }
    // check and script do not log in to a device, so a password for them would go unread.
    if (o.passwordStdin && o.command != "apply") {
        return UsageError("--password-stdin goes with apply");
    }
    return EXIT_ALL_SUCCEEDED;
}

// The run's waits from a JSON file; keys left out keep their value.
bool ReadTiming(const std::string& path, CSaveTiming& timing, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = path + ": cannot be read";
        return false;
    }
    // With exceptions switched off, broken JSON gives a discarded value, which is not an object
    // either. One test therefore covers a syntax error and a wrong top-level type.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        why = path + ": not a JSON object";
        return false;
    }
    // Pairs each key with the member it sets, so a match writes straight into the caller's timing.
    // Keys before a bad one have been written by the time false is returned; Main then stops and
    // does not use them.
    const std::pair<const char*, unsigned int*> fields[] = {
        {"pauseAfterStepMs", &timing.pauseAfterStepMs},
        {"pauseNoChangeMs", &timing.pauseNoChangeMs},
        {"pauseBeforeSearchMs", &timing.pauseBeforeSearchMs},
        {"searchTimeoutSeconds", &timing.searchTimeoutSeconds},
        {"lookupTimeoutMs", &timing.discovery.lookupTimeoutMs},
        {"commandTimeoutMs", &timing.discovery.commandTimeoutMs},
        {"pollIntervalMs", &timing.discovery.pollIntervalMs},
        {"findPauseMs", &timing.discovery.findPauseMs}};
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const auto& [name, field] : fields) {
            // Name and type must both fit. A negative number, a fraction or a string leaves known
            // false and is reported as a bad key.
            if (key == name && value.is_number_unsigned()) {
                *field = value.get<unsigned int>();
                known = true;
            }
        }
        // Handled apart from the table because this member is an int, while the table points to
        // unsigned ones.
        if (key == "searchAttempts" && value.is_number_unsigned()) {
            timing.searchAttempts = value.get<int>();
            known = true;
        }
        if (!known) {
            why = path + ": unknown or bad key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

// ---- output ----

std::string Pad(const std::string& text, size_t width) {
    // Longer text is not cut but pushes the rest of its line to the right. The comparison also
    // keeps the subtraction from wrapping around.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Shows a run in one of three ways: not at all when quiet, as plain lines when the output is not a
// terminal, or as a block that is redrawn in place. It remembers what it showed last, so Show can
// be called with each new snapshot and writes just what has changed.
class CProgress {
public:
    CProgress(bool terminal, bool quiet) : m_terminal(terminal), m_quiet(quiet) {}

    void Show(const std::vector<CSetupDevice>& devices) {
        if (m_quiet) {
            return;
        }
        if (!m_terminal) {
            // Plain lines: one each time a device moves on.
            m_last.resize(devices.size(), STEP_WAITING);
            // m_last begins at STEP_WAITING for each device, so one that has not started prints
            // nothing. Show sees snapshots, so a step that came and went between two calls leaves
            // no line.
            for (size_t i = 0; i < devices.size(); ++i) {
                if (devices[i].step != m_last[i]) {
                    m_last[i] = devices[i].step;
                    std::printf("%s: %s\n", devices[i].row.mac.ToString().c_str(),
                                Line(devices[i]).c_str());
                }
            }
            std::fflush(stdout);
            return;
        }
        size_t done = 0, waiting = 0;
        for (const CSetupDevice& d : devices) {
            // Each comparison adds 1 or 0. The devices at work are what remains: of 30 devices
            // with 4 done and 20 waiting, 6.
            done += d.step == STEP_DONE;
            waiting += d.step == STEP_WAITING;
        }
        // A plan taller than the terminal shows the devices at work only:
        // lines that scrolled away could not be redrawn.
        const size_t room = TerminalRows() > 3 ? TerminalRows() - 3 : 1;
        // room leaves three rows for the line of counts, the bar and the line where the cursor
        // comes to rest. On 24 rows that makes 21 devices, so the block has at most 23 lines and
        // its first line stays on the screen to return to.
        const bool all = devices.size() <= room;
        std::string body;
        size_t lines = 0;
        for (const CSetupDevice& d : devices) {
            // The limit holds for the devices at work too: with more of them than rows, the rest
            // appear just in the counts.
            if ((all || (d.step != STEP_DONE && d.step != STEP_WAITING)) && lines < room) {
                body += d.row.mac.ToString() + "  " + Line(d) + "\n";
                ++lines;
            }
        }
        if (!all) {
            body += std::to_string(done) + " done, " +
                    std::to_string(devices.size() - done - waiting) + " at work, " +
                    std::to_string(waiting) + " waiting\n";
            ++lines;
        }
        constexpr size_t WIDTH = 40;
        // Rounds down, so the bar is full only when every device is done: 63 of 64 fill 39 of the
        // 40 places. An empty list gets a full bar in place of a division by zero.
        const size_t filled = devices.empty() ? WIDTH : done * WIDTH / devices.size();
        body += "[" + std::string(filled, '#') + std::string(WIDTH - filled, '-') + "] " +
                std::to_string(done) + "/" + std::to_string(devices.size()) + "\n";
        ++lines;
        // An unchanged block is not written again, which avoids flicker between polls.
        if (body == m_shown) {
            return;
        }
        std::string frame;
        // The cursor rests just below the last block, so it goes up by that block's number of
        // lines. Before the first block there is nothing to go back over, and a move would
        // overwrite earlier output.
        if (m_drawn > 0) {
            frame += "\x1b[" + std::to_string(m_drawn) + "F";  // back to the first line
        }
        // Clearing comes before drawing because the new block may have fewer or shorter lines than
        // the old one.
        frame += "\x1b[J" + body;  // clear the old frame to the end of the screen
        // Must equal the number of line ends in body, or the next redraw starts on the wrong row.
        // A new line in the block therefore needs its own step of lines.
        m_drawn = lines;
        m_shown = body;
        std::fputs(frame.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    static std::string Line(const CSetupDevice& d) {
        // A finished device shows its result in place of its step, which would say just that it is
        // done.
        if (d.step == STEP_DONE) {
            return SetupResultName(d.result);
        }
        return SetupStepText(d.step);
    }

    static size_t TerminalRows() {
        winsize size{};
        // Falls back to 24 rows when the size cannot be asked for or is reported as zero. It is
        // asked anew for each block, so a resized window is taken into account.
        return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : 24;
    }

    bool m_terminal, m_quiet;
    // How many lines the cursor must go up to reach the top of the block on the screen.
    size_t m_drawn = 0;
    std::string m_shown;
    // The step last printed for each device, used when the output is not a terminal.
    std::vector<int> m_last;
};

void PrintTable(const std::vector<CSetupDevice>& devices) {
    // The widths 19, 14 and 17 are repeated for the rows below and have to change together. The
    // message comes last because it has no fixed length.
    std::printf("\n%s%s%s%s\n", Pad("MAC", 19).c_str(), Pad("RESULT", 14).c_str(),
                Pad("ADDRESS", 17).c_str(), "MESSAGE");
    for (const CSetupDevice& d : devices) {
        std::printf("%s%s%s%s\n", Pad(d.row.mac.ToString(), 19).c_str(),
                    Pad(SetupResultName(d.result), 14).c_str(), Pad(d.address, 17).c_str(),
                    d.message.c_str());
    }
}

nlohmann::json Report(const COptions& o, const std::vector<CSetupDevice>& devices, int exitCode) {
    nlohmann::json list = nlohmann::json::array();
    std::map<std::string, int> totals;
    // Gives each total a zero even when no device ended that way. The words must match those of
    // SetupResultName, because the loop below counts under its answers; a word not listed here
    // would be counted but left out of the report.
    for (const char* name : {"succeeded", "failed", "not found", "does not fit"}) {
        totals[name] = 0;
    }
    for (const CSetupDevice& d : devices) {
        nlohmann::json entry = {{"mac", d.row.mac.ToString()},
                                {"result", SetupResultName(d.result)},
                                {"product", d.product},
                                {"address", d.address},
                                {"message", d.message},
                                {"problems", d.problems},
                                {"summary", d.summary},
                                {"log", d.log}};
        if (d.row.line > 0) {
            entry["planLine"] = d.row.line;
        }
        list.push_back(std::move(entry));
        ++totals[SetupResultName(d.result)];
    }
    nlohmann::json report = {{"command", o.command},
                             {"profile", o.profile},
                             {"devices", std::move(list)},
                             {"totals", {{"devices", devices.size()},
                                         {"succeeded", totals["succeeded"]},
                                         {"failed", totals["failed"]},
                                         {"notFound", totals["not found"]},
                                         {"doesNotFit", totals["does not fit"]}}},
                             {"exitCode", exitCode}};
    // The key is there in both cases, null without a plan, so a reader of the report need not test
    // for it.
    report["plan"] = o.plan.empty() ? nlohmann::json() : nlohmann::json(o.plan);
    return report;
}

// Prints the problems one to a line. The closing line is true because Main calls this before it
// looks up a device or starts a run; a call placed later would break that.
int Invalid(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, p.c_str());
    }
    std::fprintf(stderr, "%s: nothing was sent to any device\n", PROGRAM);
    return EXIT_INVALID;
}

// The device password: the first line of standard input, the terminal, or
// none (the factory default a new record carries).
int ReadPassword(const COptions& o, std::optional<std::string>& password) {
    // Sized by PASSWORD_BUFFER, which leaves room for the line end and the terminator beside the
    // longest password.
    char buffer[PASSWORD_BUFFER] = {};
    const char* why = nullptr;
    int read = 0;
    if (o.passwordStdin) {
        read = PasswordReadLine(stdin, buffer, sizeof buffer, &why);
        if (read != 1) {
            // A failed read may have left part of the input in the buffer, so it is wiped on this
            // way out too.
            PasswordWipe(buffer, sizeof buffer);
            std::fprintf(stderr, "%s: --password-stdin: %s\n", PROGRAM, why);
            return EXIT_USAGE;
        }
    } else {
        read = PasswordAskTerminal("Device password (empty for the factory default): ", buffer,
                                   sizeof buffer, &why);
        // Having no terminal is not an error: password stays unset, as with an empty answer, and
        // an unattended run goes on.
        if (read == PASSWORD_NO_TERMINAL) {
            return EXIT_ALL_SUCCEEDED;
        }
        if (read != 1) {
            PasswordWipe(buffer, sizeof buffer);
            std::fprintf(stderr, "%s: %s\n", PROGRAM, why);
            return EXIT_USAGE;
        }
    }
    // An empty line leaves password without a value, which is not the same as an empty password:
    // unset means the login that the device's record carries.
    if (buffer[0] != '\0') {
        password = std::string(buffer);
    }
    PasswordWipe(buffer, sizeof buffer);
    return EXIT_ALL_SUCCEEDED;
}

int PrintScript(const CProfile& profile, const COptions& o, const CSaveTiming& timing) {
    CDeviceLocator locator(timing.discovery);
    // The one search that script makes. The device's record is needed because the lines depend on
    // its port count and on whether the profile fits it.
    auto record = locator.LookupDevice(*o.mac);
    if (!record) {
        std::fprintf(stderr, "%s: %s: no answer to a search for the device\n", PROGRAM,
                     o.mac->ToString().c_str());
        return EXIT_NOT_FOUND;
    }
    record->m_pLocator = nullptr;
    CDeviceValues values = o.values;
    for (const std::string& name : profile.SecretNames()) {
        values.secrets[name] = MASK;  // the profile's own too: never shown
    }
    // The network key goes to the device by discovery, never in the script;
    // it only has to pass the key's check, which the mask would not.
    if (values.secrets.count(NETWORK_KEY_SECRET) != 0) {
        values.secrets[NETWORK_KEY_SECRET] = std::string(10, '0');
    }
    std::vector<CProfileProblem> problems;
    // Sized by the ports the device reports, not by what the profile describes.
    CDeviceData data(record->GetPortCount());
    // Apply runs only if CheckDevice found the device suitable. Both write to the same list, so
    // the loop prints whichever one objected.
    if (!profile.CheckDevice(*record, problems) ||
        !profile.Apply(*record, values, data, problems)) {
        for (const CProfileProblem& p : problems) {
            std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, o.mac->ToString().c_str(),
                         p.Text().c_str());
        }
        return EXIT_DEVICE_FAILED;
    }
    CDeviceConnection connection;
    // The connection gets a pointer to data and has to have it before the lines are asked for.
    // data is declared first, so it outlives the connection.
    connection.Attach(&data);
    std::vector<std::string> lines;
    connection.GetConfigurationLines(lines);
    for (const std::string& line : lines) {
        // Just the script goes to standard output, with errors on standard error, so the output
        // can be sent to a file as it is.
        std::printf("%s\n", line.c_str());
    }
    return EXIT_ALL_SUCCEEDED;
}

// Runs the checks in order of cost: the options, the files, the rules that span several rows, and
// for apply the HTTP library and the password. After that script leaves through PrintScript, or a
// CSetupRun does the work while this thread shows its progress.
int Main(int argc, char** argv) {
    COptions o;
    if (const int parsed = ParseArguments(argc, argv, o); parsed != EXIT_ALL_SUCCEEDED) {
        // A negative answer means that help or version was printed, which ends the program with
        // success.
        return parsed < 0 ? EXIT_ALL_SUCCEEDED : parsed;
    }
    CSetupOptions options;
    options.jobs = o.jobs;
    if (!o.timing.empty()) {
        std::string why;
        if (!ReadTiming(o.timing, options.timing, why)) {
            // A bad timing file counts as a usage error, exit code 2, unlike a bad profile or
            // plan, which give 3.
            return UsageError(why);
        }
    }

    // Everything is read and checked before the first datagram.
    CProfile profile;
    std::vector<CProfileProblem> profileProblems;
    if (!CProfile::Load(o.profile, profile, profileProblems)) {
        std::vector<std::string> texts;
        for (const CProfileProblem& p : profileProblems) {
            texts.push_back(p.Text());
        }
        return Invalid(texts);
    }
    std::vector<CPlanRow> rows;
    if (!o.plan.empty()) {
        std::vector<CPlanError> errors;
        // CheckSecrets runs when Load succeeded and the command is apply. check and script send no
        // secrets, so a plan that lacks them is accepted there.
        if (!CPlan::Load(o.plan, profile.SecretNames(), rows, errors) ||
            (o.command == "apply" &&
             !CPlan::CheckSecrets(rows, profile.RequiredSecrets(), o.plan, errors))) {
            std::vector<std::string> texts;
            for (const CPlanError& e : errors) {
                texts.push_back(e.Text());
            }
            return Invalid(texts);
        }
    } else if (o.mac) {
        // A single device becomes a plan of one row, so the code below need not tell the two
        // apart. Its line stays 0, which the report uses to leave out the plan line.
        CPlanRow row;
        row.mac = *o.mac;
        row.values = o.values;
        rows.push_back(row);
        if (o.command == "apply") {
            std::vector<std::string> missing;
            // There is no option for a secret, so with --mac the profile must hold them all; the
            // message points to a plan as the other way to give one.
            for (const std::string& name : profile.RequiredSecrets()) {
                missing.push_back(o.profile + ": the profile does not hold " + name +
                                  "; give it in a plan column of that name");
            }
            if (!missing.empty()) {
                return Invalid(missing);
            }
        }
    }

    // The redirector's installer is a program for one computer, the one that
    // uses the ports: run for every device of a plan, from wherever zvsetup
    // was started, it would install the same COM port again and again.
    if (o.command != "script" && profile.InstallsRedirector()) {
        return Invalid({o.profile +
                        ": installComvia: zvsetup does not install the COM-port redirector; "
                        "set it to false and install the redirector with the wizard"});
    }

    // The profile's own static address fits one device: given to several,
    // the posts meant for one of them would reach whichever answers there.
    if (const std::optional<CIpAddress> own = profile.OwnAddress(); own && rows.size() > 1) {
        int sharing = 0;
        for (const CPlanRow& row : rows) {
            // Counts the rows that fall back on the profile's address: no ip of their own, and
            // dhcp empty or no. With three rows, one with an ip, one with dhcp yes and one with
            // neither, the count is 1 and the plan passes.
            sharing += !row.values.ip && !row.values.dhcp.value_or(false) ? 1 : 0;
        }
        if (sharing > 1) {
            return Invalid({o.profile + ": network.ip " + own->ToString() +
                            " would be the address of " + std::to_string(sharing) +
                            " devices; give each row of the plan its own ip, or dhcp"});
        }
    }

    if (o.command == "script") {
        return PrintScript(profile, o, options.timing);
    }
    // Only check gets here without rows: apply needs a device or a plan, and a plan that lists no
    // device was refused while it was parsed.
    if (rows.empty()) {
        // check without devices: the profile alone.
        if (!o.json) {
            std::printf("%s: the profile is valid\n", o.profile.c_str());
        } else {
            std::printf("%s\n", Report(o, {}, EXIT_ALL_SUCCEEDED).dump(2).c_str());
        }
        return EXIT_ALL_SUCCEEDED;
    }
    if (o.command == "apply") {
        // Found out now, not after the devices took their network settings
        // and were restarted without the rest.
        if (!CHttpClient::GlobalInit()) {
            std::string why;
            // A pointer from Curl means that the library itself could be had, so the
            // initialisation is what failed, and the text is set here to say so.
            if (Curl(&why) != nullptr) {
                why = "curl_global_init failed";
            }
            return Invalid({"the HTTP library cannot be used: " + why});
        }
        bool needsPassword = false;
        for (const CPlanRow& row : rows) {
            // One row without its own password is enough to ask. The answer then serves all such
            // rows, while the others keep theirs.
            needsPassword = needsPassword || !row.password;
        }
        // With --password-stdin the line is read even if each row has a password, so input that
        // cannot be read is still reported.
        if (needsPassword || o.passwordStdin) {
            if (const int read = ReadPassword(o, options.password); read != EXIT_ALL_SUCCEEDED) {
                return read;
            }
        }
    }

    CSetupRun run(profile, rows, o.command == "apply" ? CSetupRun::MODE_APPLY
                                                      : CSetupRun::MODE_CHECK,
                  options);
    // With --json progress is quiet, so that standard output holds the report and nothing else.
    CProgress progress(isatty(STDOUT_FILENO) == 1, o.json);
    // Run blocks until all devices are done, so it gets a thread of its own while this one draws.
    // The thread uses run by reference and must be joined before run goes out of scope.
    std::thread worker([&] { run.Run(); });
    while (!run.Done()) {
        // Works on a copy of the state, so drawing does not read the devices while the worker
        // changes them.
        progress.Show(run.Snapshot());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    worker.join();
    // Taken after the join, so it holds the final state. The last changes may have come after the
    // loop's last look, which is why progress is shown once more.
    const std::vector<CSetupDevice> devices = run.Snapshot();
    progress.Show(devices);

    int exitCode = EXIT_ALL_SUCCEEDED;
    for (const CSetupDevice& d : devices) {
        // For check, a missing device outranks other failures: results of failed, not found and
        // unfit take the code from 1 to 4, where it stays. For apply a missing device gives 1 like
        // any other failure.
        if (d.result == SETUP_NOT_FOUND && o.command == "check") {
            exitCode = EXIT_NOT_FOUND;
        } else if (d.result != SETUP_SUCCEEDED && exitCode == EXIT_ALL_SUCCEEDED) {
            exitCode = EXIT_DEVICE_FAILED;
        }
    }
    if (o.json) {
        // Texts from devices may hold any byte; the report stays valid JSON.
        std::printf("%s\n",
                    Report(o, devices, exitCode)
                        .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                        .c_str());
    } else {
        PrintTable(devices);
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first because curl's global set-up belongs before other threads start. The result is
    // not looked at here: apply asks again in Main and stops on failure, while check and script go
    // on without it.
    CHttpClient::GlobalInit();
    return Main(argc, argv);
}
