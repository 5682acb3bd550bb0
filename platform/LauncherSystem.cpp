#include "platform/LauncherSystem.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/Process.h"

namespace {

bool IsExecutableFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos) {
        return {};
    }
    const std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        // An empty entry means the current directory, as for the shell.
        const std::string dir = end > start ? list.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string FindProgramBesideSelfOrOnPath(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string beside = (self.parent_path() / name).string();
        if (IsExecutableFile(beside)) {
            return beside;
        }
    }
    return FindProgramOnPath(name);
}

bool CLinuxLauncherSystem::QueryOsVersion(CLauncherOsVersion& version) {
    utsname names{};
    if (uname(&names) != 0) {
        return false;
    }
    version = {};
    version.platform = LAUNCHER_PLATFORM_LINUX;
    // The kernel release, for the record only; every Linux is supported.
    std::sscanf(names.release, "%u.%u", &version.major, &version.minor);
    return true;
}

// No registry here; the rules that read it are not asked on Linux.
bool CLinuxLauncherSystem::ReadMachineText(const std::string&, const std::string&, std::string&) { return false; }

bool CLinuxLauncherSystem::CanOpenUrl() { return !FindProgramOnPath("xdg-open").empty(); }

// Linux users pass the rights check like on Windows 95/98/Me, so these are
// never reached there; they answer "no rights" should anyone ask.
bool CLinuxLauncherSystem::ImpersonateSelf() { return false; }
int CLinuxLauncherSystem::OpenThreadToken() { return LAUNCHER_ERROR_NO_TOKEN; }
bool CLinuxLauncherSystem::OpenProcessToken() { return false; }
bool CLinuxLauncherSystem::CheckAdministratorsAccess(unsigned, bool& granted) {
    granted = false;
    return false;
}
void CLinuxLauncherSystem::RevertToSelf() {}
void CLinuxLauncherSystem::CloseToken() {}

bool CLinuxLauncherSystem::RunWizard(const std::vector<std::string>& args, std::string* why) {
    const std::string program = FindProgramBesideSelfOrOnPath(LAUNCHER_WIZARD_PROGRAM);
    if (program.empty()) {
        if (why) {
            *why = std::string(LAUNCHER_WIZARD_PROGRAM) + " was found neither beside the launcher nor on PATH";
        }
        return false;
    }
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::string reason;
    const int rc = RunProgram(argv, &reason);
    // The wizard's exit code does not matter; only whether it ran. RunProgram
    // says -1 also when it lost track of a wizard that did run.
    if (rc == -1 && reason.rfind("cannot start", 0) == 0) {
        if (why) {
            *why = reason;
        }
        return false;
    }
    return true;
}
