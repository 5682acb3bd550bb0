// The launcher: checks that this computer can run the wizard, then starts the
// wizard with the launcher's own arguments and waits for it.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "platform/LauncherSystem.h"

// The launcher's classification of the operating system.
enum {
    LAUNCHER_OS_UNSUPPORTED = 0,  // also NT before 4, NT 6 or later, failed query
    LAUNCHER_OS_WIN9X = 1,
    LAUNCHER_OS_NT4 = 2,
    LAUNCHER_OS_WIN2000 = 3,
    LAUNCHER_OS_XP = 4,
    LAUNCHER_OS_SERVER2003 = 5,
    LAUNCHER_OS_LINUX = 6,
};

// The launcher's texts.
enum {
    IDS_LAUNCHER_CAPTION = 1,
    IDS_LAUNCHER_OS_UNSUPPORTED = 2,
    IDS_LAUNCHER_NEEDS_SP5 = 3,
    IDS_LAUNCHER_NEEDS_IE5 = 4,
    IDS_LAUNCHER_NEEDS_ADMIN = 5,
    IDS_LAUNCHER_START_FAILED = 6,
};

// Where the launcher's message boxes go.
class ILauncherUi {
public:
    virtual ~ILauncherUi() = default;
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
};

// Until there is a GUI: "caption: text" on standard error.
class CStderrLauncherUi : public ILauncherUi {
public:
    explicit CStderrLauncherUi(std::ostream& err = std::cerr) : m_err(err) {}
    void ShowMessage(const std::string& caption, const std::string& text) override;

private:
    std::ostream& m_err;
};

int GetLauncherOsKind(ILauncherSystem& system);
int GetServicePackNumber(ILauncherSystem& system);
bool GetBrowserVersion(ILauncherSystem& system, int& major);
bool IsUserAdministrator(ILauncherSystem& system);

// The first decimal number in text at or after from; false when text has no
// digit there. next is the position just after the number's first digit.
bool ReadNumberFrom(const std::string& text, size_t from, int& number, size_t& next);

// Passes argv[1..] on to the wizard, each argument as it came.
bool StartWizard(ILauncherSystem& system, int argc, const char* const* argv,
                 std::string* why = nullptr);

void ShowLauncherMessage(ILauncherUi& ui, int id);

// The whole run; its result is 0, or EXIT_USAGE for an unknown "-" option
// (--help and --version are answered on out, and nothing is started).
int RunLauncher(int argc, const char* const* argv, ILauncherSystem& system, ILauncherUi& ui,
                std::ostream& out = std::cout, std::ostream& err = std::cerr);
