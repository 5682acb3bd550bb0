/*
 * Starts a program directly from an argument list, with no shell in between, and waits for it to
 * end. The two version queries at the end return fixed numbers.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

int RunProgram(const std::vector<std::string>& argv, std::string* why) {
    if (argv.empty() || argv[0].empty()) {
        if (why) {
            *why = "no program given";
        }
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    // A name with a slash is used as a path; any other is looked up on PATH.
    const int rc = argv[0].find('/') != std::string::npos
                       ? posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ)
                       : posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // The spawn calls return the error code instead of setting errno.
    // CLinuxLauncherSystem::RunWizard looks for "cannot start" at the front of this message to
    // tell a program that never ran, so the wording must stay.
    if (rc != 0) {
        if (why) {
            *why = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        }
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            if (why) {
                *why = std::string("lost track of ") + argv[0] + ": " + std::strerror(errno);
            }
            return -1;
        }
    }
    if (WIFSIGNALED(status)) {
        if (why) {
            *why = argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
        }
        // As shells do, a death by signal is reported as 128 plus its number, so signal 9 gives
        // 137.
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

int GetWindowsVersionKind() { return 0; }

int GetWindowsMajorVersion() { return 10; }
