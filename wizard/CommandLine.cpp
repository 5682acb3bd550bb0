/*
 * Decides from argv whether a program prints a text and ends or goes on. ProcessGnuOptions answers
 * the "-" options with an exit code, or with COMMAND_LINE_GO_ON, after which ProcessCommandLine
 * applies the "/" rules through CCommandLineArgs. The order matters: to the "/" rules "--help" is
 * a plain argument, which would print the banner. Nothing here ends the process; the callers act
 * on the results.
 */
#include "wizard/CommandLine.h"

#include "util/StringTable.h"
#include "wizard/Version.h"

#include <cstring>

namespace {

const int IDS_PRODUCT_NAME = 10;
const int IDS_COPYRIGHT = 13;
const int IDS_VERSION_FORMAT = 5097;

// ProcessGnuOptions prints the version for any match other than "help", so a new entry needs a
// branch of its own there.
const char* const LONG_OPTIONS[] = {"help", "version"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The long option that text (without its "--" and any "=value") names in
// full or by a unique abbreviation, as getopt_long allows; null when none.
const char* MatchLongOption(const std::string& text) {
    // "ver" finds "version", while "versions" and an empty text find nothing. A full match has no
    // precedence, so an entry that begins another entry could not be chosen.
    const char* found = nullptr;
    for (const char* option : LONG_OPTIONS) {
        if (!text.empty() && std::strncmp(option, text.c_str(), text.size()) == 0) {
            if (found != nullptr) {
                return nullptr;
            }
            found = option;
        }
    }
    return found;
}

int UsageError(const CProgramText& program, std::ostream& err, const std::string& what) {
    err << program.name << ": " << what << "\n"
        << "Try '" << program.name << " --help' for more information." << std::endl;
    return EXIT_USAGE;
}

}  // namespace

// PrintHelp replaces each "%s" by plain text search, not by printf, so a lone percent sign would
// need no doubling.
const CProgramText PROGRAM_TEXT_WIZARD = {
    "zvcfgwiz",
    "Usage: %s [/debug]\n"
    "  or:  %s /?\n"
    "  or:  %s --help | --version\n"
    "Find a Zuvo device server on the local network by its MAC address, enter\n"
    "its settings and write them to the device.\n"
    "\n"
    "  /debug     add the configuration sent to each device to the report\n"
    "             (passwords and keys masked)\n"
    "  /?         print the banner (name, version, copyright) and exit\n"
    "  --help     display this help and exit\n"
    "  --version  output version information and exit\n"
    "\n"
    "Other options beginning with '/' are accepted and ignored. Arguments\n"
    "without any '/' option print the banner and start nothing. '--' ends the\n"
    "options beginning with '-'.\n"
    "Only one copy runs per user: a second one brings the first one's window\n"
    "to the front and ends.\n"
    "\n"
    "Exit status:\n"
    "  0  the wizard ended (finished or cancelled), or a text above was printed\n"
    "  2  an unknown option beginning with '-'\n"};

const CProgramText PROGRAM_TEXT_LAUNCHER = {
    "zvrunwiz",
    "Usage: %s [/debug] [ARGUMENT]...\n"
    "  or:  %s /?\n"
    "  or:  %s --help | --version\n"
    "Check that this computer can run the Zuvo Device Setup Wizard, then start\n"
    "zvcfgwiz with the same arguments, each as given, and wait until it ends.\n"
    "zvcfgwiz is looked for beside %s first, then on PATH.\n"
    "\n"
    "  /debug     passed on: the wizard adds the configuration sent to each\n"
    "             device to its report\n"
    "  /?         print the banner (name, version, copyright) and exit\n"
    "  --help     display this help and exit\n"
    "  --version  output version information and exit\n"
    "\n"
    "Arguments without any '/' option print the banner and start nothing.\n"
    "'--' ends the options beginning with '-'.\n"
    "\n"
    "Exit status:\n"
    "  0  the wizard ran and ended (its own exit status is not passed on), a\n"
    "     check failed or the wizard could not be started (the reason is on\n"
    "     standard error), or a text above was printed\n"
    "  2  an unknown option beginning with '-'\n"};

// "/debug" and "/?" are options; "/" alone and "/5" are values. An absolute path such as "/tmp/a"
// counts as an option too.
bool CCommandLineArgs::IsOption(const char* text) {
    return text != nullptr && text[0] == '/' && text[1] != '\0' &&
           !(text[1] >= '0' && text[1] <= '9');
}

// Values belong to the option before them, and those before the first option are dropped: "x /a 1
// 2" gives "/a" the values "1" and "2". An empty value right after an option is consumed but not
// stored.
std::size_t CCommandLineArgs::Parse(int argc, const char* const* argv) {
    m_options.clear();
    std::vector<std::string>* current = nullptr;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        if (IsOption(arg)) {
            const char* value = nullptr;
            if (i + 1 < argc && argv[i + 1] != nullptr && !IsOption(argv[i + 1])) {
                value = argv[++i];
            }
            auto [it, inserted] = m_options.try_emplace(arg);
            // A repeated option keeps what it had the first time.
            if (inserted && value != nullptr && value[0] != '\0') {
                it->second.push_back(value);
            }
            // Stays valid while more options are inserted, because a std::map does not move its
            // elements.
            current = &it->second;
        } else if (current != nullptr) {
            current->push_back(arg);
        }
    }
    return m_options.size();
}

bool CCommandLineArgs::HasOption(const std::string& key) const {
    return m_options.count(key) != 0;
}

const std::vector<std::string>* CCommandLineArgs::GetValues(const std::string& key) const {
    auto it = m_options.find(key);
    // Points into the map, so the next Parse, which clears it, makes the pointer invalid.
    return it == m_options.end() ? nullptr : &it->second;
}

bool ProcessCommandLine(int& bDebug, int argc, const char* const* argv, std::ostream& out) {
    CCommandLineArgs args;
    // One option anywhere is enough to go on, even an unknown one, and "/?" wins over the others.
    // Without options, any argument prints the banner, and an empty command line starts the
    // program.
    if (args.Parse(argc, argv) > 0) {
        if (args.HasOption("/?")) {
            PrintBanner(out);
            return false;
        }
        bDebug = args.HasOption("/debug") ? 1 : 0;
        return true;
    }
    if (argc > 1) {
        PrintBanner(out);
        return false;
    }
    return true;
}

void PrintBanner(std::ostream& out) {
    out << std::endl;
    out << LoadString(IDS_PRODUCT_NAME) << std::endl;
    out << FormatString(IDS_VERSION_FORMAT, VERSION_PRODUCT_TEXT) << std::endl;
    out << LoadString(IDS_COPYRIGHT) << std::endl;
}

bool IsDashOption(const char* text) {
    return text != nullptr && text[0] == '-' && text[1] != '\0' && !IsDigit(text[1]);
}

int ProcessGnuOptions(const CProgramText& program, int argc, const char* const* argv,
                      std::ostream& out, std::ostream& err) {
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const char* arg = argv[i];
        // A null argument fails this test too, so the code below can read arg freely.
        if (!IsDashOption(arg)) {
            continue;
        }
        // Must come before the long options, where the empty text after "--" would be reported as
        // unrecognized.
        if (std::strcmp(arg, "--") == 0) {
            break;
        }
        if (arg[1] != '-') {
            return UsageError(program, err, std::string("invalid option -- '") + arg[1] + "'");
        }
        const std::string text(arg + 2);
        // Without "=" this is npos and substr takes the whole text. "--ver=1" is cut to "ver",
        // matches "version" and is then refused for its argument, with the full option name in the
        // message.
        const std::string::size_type equals = text.find('=');
        const char* option = MatchLongOption(text.substr(0, equals));
        if (option == nullptr) {
            return UsageError(program, err, std::string("unrecognized option '") + arg + "'");
        }
        if (equals != std::string::npos) {
            return UsageError(program, err,
                              std::string("option '--") + option + "' doesn't allow an argument");
        }
        if (std::strcmp(option, "help") == 0) {
            PrintHelp(program, out);
        } else {
            PrintVersion(program, out);
        }
        // Zero is the exit code here, so callers must compare with COMMAND_LINE_GO_ON rather than
        // test for zero.
        return 0;
    }
    return COMMAND_LINE_GO_ON;
}

void PrintHelp(const CProgramText& program, std::ostream& out) {
    std::string text = program.usage;
    const std::string name = program.name;
    // The search goes on behind the inserted name, so a name is never searched itself. In "Usage:
    // %s" the mark is at 7, and with the eight letters of "zvcfgwiz" the next search starts at 15.
    for (std::string::size_type at = 0; (at = text.find("%s", at)) != std::string::npos;
         at += name.size()) {
        text.replace(at, 2, name);
    }
    out << text << std::flush;
}

// Shows the same version constant as PrintBanner, but with the program's file name instead of the
// product name.
void PrintVersion(const CProgramText& program, std::ostream& out) {
    out << program.name << ' ' << VERSION_PRODUCT_TEXT << '\n'
        << LoadString(IDS_COPYRIGHT) << std::endl;
}
