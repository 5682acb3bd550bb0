// What the launcher asks of the operating system before it starts the wizard.
// The launcher's rules (which system, service pack, browser, rights) work on
// these raw answers, so every branch can be driven by a stand-in.
#pragma once

#include <string>
#include <vector>

// Platform ids as the version query reports them.
enum {
    LAUNCHER_PLATFORM_OTHER = 0,
    LAUNCHER_PLATFORM_WIN9X = 1,  // Windows 95/98/Me
    LAUNCHER_PLATFORM_NT = 2,
    LAUNCHER_PLATFORM_LINUX = 3,
};

// The system's error code for "the thread has no token".
inline constexpr int LAUNCHER_ERROR_NO_TOKEN = 1008;

struct CLauncherOsVersion {
    int platform = LAUNCHER_PLATFORM_OTHER;
    unsigned major = 0;
    unsigned minor = 0;
};

class ILauncherSystem {
public:
    virtual ~ILauncherSystem() = default;

    // Extended version information; false when the query fails.
    virtual bool QueryOsVersion(CLauncherOsVersion& version) = 0;

    // A text value under HKEY_LOCAL_MACHINE, at most 260 bytes; false when
    // the key or the value is missing.
    virtual bool ReadMachineText(const std::string& key, const std::string& value, std::string& text) = 0;

    // Whether the desktop can open a web address (systems without a
    // registered browser version).
    virtual bool CanOpenUrl() = 0;

    // The administrator check, step by step: impersonate the process's own
    // context, open the thread's token (0 or the system's error code), fall
    // back to the process's token, check it for the given access against a
    // descriptor that grants read and write to the Administrators group only.
    virtual bool ImpersonateSelf() = 0;
    virtual int OpenThreadToken() = 0;
    virtual bool OpenProcessToken() = 0;
    virtual bool CheckAdministratorsAccess(unsigned desiredAccess, bool& granted) = 0;
    virtual void RevertToSelf() = 0;
    virtual void CloseToken() = 0;

    // Starts the wizard program with args as its arguments (each one as it
    // is, never through a shell) and waits for it; false when it could not
    // be started. why says why.
    virtual bool RunWizard(const std::vector<std::string>& args, std::string* why) = 0;
};

// This machine's answers.
class CLinuxLauncherSystem : public ILauncherSystem {
public:
    bool QueryOsVersion(CLauncherOsVersion& version) override;
    bool ReadMachineText(const std::string& key, const std::string& value, std::string& text) override;
    bool CanOpenUrl() override;
    bool ImpersonateSelf() override;
    int OpenThreadToken() override;
    bool OpenProcessToken() override;
    bool CheckAdministratorsAccess(unsigned desiredAccess, bool& granted) override;
    void RevertToSelf() override;
    void CloseToken() override;
    bool RunWizard(const std::vector<std::string>& args, std::string* why) override;
};

// The wizard's file name.
inline constexpr char LAUNCHER_WIZARD_PROGRAM[] = "zvcfgwiz";

// An executable file named name in the folder of the running program, else
// on PATH; "" when there is none.
std::string FindProgramBesideSelfOrOnPath(const std::string& name);

// An executable file named name on PATH; "" when there is none.
std::string FindProgramOnPath(const std::string& name);
