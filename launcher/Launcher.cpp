/*
 * Decides whether the wizard may start on this computer and, if so, runs it. RunLauncher drives
 * everything: the command line is handled first, then the system kind, service pack, browser and
 * administrator rights are tested in that order, and the first failed test shows one message and
 * ends the run. System facts come through ILauncherSystem and messages leave through ILauncherUi,
 * so the logic here touches neither directly. Version numbers are dug out of registry text by
 * ReadNumberFrom, which the service pack and browser tests share.
 */
#include "launcher/Launcher.h"

#include <climits>

#include "util/StringTable.h"
#include "wizard/CommandLine.h"

namespace {

const char SERVICE_PACK_KEY[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const char SERVICE_PACK_VALUE[] = "CSDVersion";
const char BROWSER_KEY[] = "Software\\Microsoft\\Internet Explorer";
const char BROWSER_VALUE[] = "Version";
const size_t REGISTRY_TEXT_MAX = 260;
const unsigned ACCESS_READ = 1;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts the text to 260 characters after reading, so the number parsers work on a bounded length.
// On failure the result is false and no cut is made.
bool ReadMachineTextCapped(ILauncherSystem& system, const char* key, const char* value,
                           std::string& text) {
    if (!system.ReadMachineText(key, value, text)) {
        return false;
    }
    if (text.size() > REGISTRY_TEXT_MAX) {
        text.resize(REGISTRY_TEXT_MAX);
    }
    return true;
}

// Relies on the enum order: NT4, 2000, XP and Server 2003 are the consecutive values 2 to 5, with
// Win9x below and Linux above.
bool IsNtFamily(int kind) {
    return kind >= LAUNCHER_OS_NT4 && kind <= LAUNCHER_OS_SERVER2003;
}

}  // namespace

void CStderrLauncherUi::ShowMessage(const std::string& caption, const std::string& text) {
    m_err << caption << ": " << text << std::endl;
}

// Skips to the first digit, then reads the whole run: "Service Pack 6a" from 0 gives 6. When no
// digit is found, number and next keep their old values.
bool ReadNumberFrom(const std::string& text, size_t from, int& number, size_t& next) {
    size_t pos = from;
    while (pos < text.size() && !IsDigit(text[pos])) {
        ++pos;
    }
    if (pos >= text.size()) {
        return false;
    }
    next = pos + 1;
    long long value = 0;
    // A run of digits too long for an int stays at the largest int, so a
    // silly registry text cannot wrap round to a small version.
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        // value is at most INT_MAX before this step, so ten times it plus a digit fits a long long
        // and the check below sees the true result.
        value = value * 10 + (text[pos] - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
        }
    }
    number = static_cast<int>(value);
    return true;
}

int GetLauncherOsKind(ILauncherSystem& system) {
    CLauncherOsVersion version;
    if (!system.QueryOsVersion(version)) {
        return LAUNCHER_OS_UNSUPPORTED;
    }
    switch (version.platform) {
        case LAUNCHER_PLATFORM_WIN9X:
            return LAUNCHER_OS_WIN9X;
        case LAUNCHER_PLATFORM_LINUX:
            return LAUNCHER_OS_LINUX;
        case LAUNCHER_PLATFORM_NT:
            if (version.major == 4) {
                return LAUNCHER_OS_NT4;
            }
            if (version.major == 5 && version.minor <= 2) {
                // Minor versions 0, 1 and 2 map onto consecutive enum values: 5.1 gives 3 + 1 = 4,
                // which is LAUNCHER_OS_XP.
                return LAUNCHER_OS_WIN2000 + static_cast<int>(version.minor);
            }
            return LAUNCHER_OS_UNSUPPORTED;
        default:
            return LAUNCHER_OS_UNSUPPORTED;
    }
}

// A missing value and a text without digits both count as service pack 0.
int GetServicePackNumber(ILauncherSystem& system) {
    std::string text;
    int number = 0;
    size_t next = 0;
    if (!ReadMachineTextCapped(system, SERVICE_PACK_KEY, SERVICE_PACK_VALUE, text) ||
        !ReadNumberFrom(text, 0, number, next)) {
        return 0;
    }
    return number;
}

// Succeeds only when a second number is found, though its value is not used: "5.50" gives major 5,
// while "5" alone fails. major is written only on success.
bool GetBrowserVersion(ILauncherSystem& system, int& major) {
    std::string text;
    int first = 0;
    int minor = 0;
    size_t next = 0;
    // The minor number is looked for right after the major's first digit, so
    // "10.0" still has a minor number.
    if (!ReadMachineTextCapped(system, BROWSER_KEY, BROWSER_VALUE, text) ||
        !ReadNumberFrom(text, 0, first, next) || !ReadNumberFrom(text, next, minor, next)) {
        return false;
    }
    major = first;
    return true;
}

bool IsUserAdministrator(ILauncherSystem& system) {
    const bool impersonating = system.ImpersonateSelf();
    const int error = system.OpenThreadToken();
    // The process token is a fallback for one case, a thread that has no token of its own. Any
    // other error means no administrator rights, and no token is open to close on this path.
    if (error != 0 && (error != LAUNCHER_ERROR_NO_TOKEN || !system.OpenProcessToken())) {
        if (impersonating) {
            system.RevertToSelf();
        }
        return false;
    }
    bool granted = false;
    const bool checked = system.CheckAdministratorsAccess(ACCESS_READ, granted);
    // A failed check must not leave the thread in the borrowed context either.
    if (impersonating) {
        system.RevertToSelf();
    }
    system.CloseToken();
    return checked && granted;
}

bool StartWizard(ILauncherSystem& system, int argc, const char* const* argv, std::string* why) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // A null argument becomes an empty one, so the arguments after it keep their positions.
        args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    return system.RunWizard(args, why);
}

void ShowLauncherMessage(ILauncherUi& ui, int id) {
    ui.ShowMessage(LoadString(IDS_LAUNCHER_CAPTION), LoadString(id));
}

int RunLauncher(int argc, const char* const* argv, ILauncherSystem& system, ILauncherUi& ui,
                std::ostream& out, std::ostream& err) {
    const int rc = ProcessGnuOptions(PROGRAM_TEXT_LAUNCHER, argc, argv, out, err);
    if (rc != COMMAND_LINE_GO_ON) {
        return rc;
    }
    int bDebug = 0;  // read as the wizard does; the launcher has no use for it
    // A false result ends the run with 0 before any system check is made.
    if (!ProcessCommandLine(bDebug, argc, argv, out)) {
        return 0;
    }
    const int kind = GetLauncherOsKind(system);
    if (kind == LAUNCHER_OS_UNSUPPORTED) {
        ShowLauncherMessage(ui, IDS_LAUNCHER_OS_UNSUPPORTED);
        return 0;
    }
    // Only NT 4 has a service pack requirement; the registry is not read for it on other systems.
    if (kind == LAUNCHER_OS_NT4 && GetServicePackNumber(system) < 5) {
        ShowLauncherMessage(ui, IDS_LAUNCHER_NEEDS_SP5);
        return 0;
    }
    bool browser = false;
    // Linux has no browser version to read, so being able to open a URL stands in for it.
    if (kind == LAUNCHER_OS_LINUX) {
        browser = system.CanOpenUrl();
    } else {
        int major = 0;
        browser = GetBrowserVersion(system, major) && major >= 5;
    }
    if (!browser) {
        ShowLauncherMessage(ui, IDS_LAUNCHER_NEEDS_IE5);
        return 0;
    }
    if (IsNtFamily(kind) && !IsUserAdministrator(system)) {
        ShowLauncherMessage(ui, IDS_LAUNCHER_NEEDS_ADMIN);
        return 0;
    }
    std::string why;
    // RunWizard fills why on failure. The run still returns 0, so the exit status does not tell a
    // failed start from a good one.
    if (!StartWizard(system, argc, argv, &why)) {
        ShowLauncherMessage(ui, IDS_LAUNCHER_START_FAILED);
        // Message boxes have no room for it; the console does.
        if (!why.empty()) {
            err << why << std::endl;
        }
    }
    return 0;
}
