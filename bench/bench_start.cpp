// The wizard's start as a user meets it: the real zvcfgwiz, from process
// start to its first window painted, against a separate one-dialog Qt
// program (zvbench_one_dialog) timed the same way, and the resident memory
// of each at that moment. Both say when their window is up through
// ZV_STARTUP_MARK=1. They run in this program's private network, offscreen,
// with a HOME of their own and a fresh runtime and temp folder per run, so
// the wizard's single-instance check and its listener meet no real copy and
// nothing the previous run left; all on one CPU.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchLab.h"
#include "bench/BenchSupport.h"
#include "wizard/StartupMark.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int RUNS = 21;
constexpr double TIME_GOAL = 1.5;
constexpr double MEMORY_GOAL = 1.3;
constexpr int MARK_TIMEOUT_MS = 30000;

// What would point a child at the user's own files, display or copy.
constexpr const char* REPLACED[] = {
    "HOME",
    "XDG_RUNTIME_DIR",
    "TMPDIR",
    "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME",
    "XDG_DATA_HOME",
    "XDG_STATE_HOME",
    "ZUVO_SETTINGS",
    "QT_QPA_PLATFORM",
    "ZV_STARTUP_MARK",
    "ZV_SINGLE_INSTANCE_NAME",
    "DISPLAY",
    "WAYLAND_DISPLAY",
};

bool Replaced(const char* entry) {
    for (const char* name : REPLACED) {
        const size_t n = std::strlen(name);
        if (std::strncmp(entry, name, n) == 0 && entry[n] == '=') {
            return true;
        }
    }
    return false;
}

fs::path PrivateDir(const fs::path& path) {
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    return path;
}

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

struct CRun {
    double seconds = 0;
    long residentKb = -1;
};

// One start of program: seconds from spawn to its start-up mark, and its
// resident size then. The child is ended once measured.
bool RunOnce(const std::string& program, const fs::path& home, const fs::path& runDir, CRun& run) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!Replaced(*e)) {
            env.emplace_back(*e);
        }
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_RUNTIME_DIR=" + PrivateDir(runDir / "runtime").string());
    env.push_back("TMPDIR=" + PrivateDir(runDir / "tmp").string());
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.emplace_back("ZV_STARTUP_MARK=1");
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        std::perror("bench_start: pipe");
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::string argv0 = program;
    char* argv[] = {argv0.data(), nullptr};
    pid_t pid = 0;
    const auto start = zvbench::Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_start: cannot start %s: %s\n", program.c_str(),
                     std::strerror(spawned));
        close(err[0]);
        return false;
    }

    // Qt may say other things on stderr first; the mark is a line of its own.
    std::string said;
    bool marked = false;
    for (;;) {
        pollfd p{err[0], POLLIN, 0};
        const auto left = MARK_TIMEOUT_MS - zvbench::Seconds(zvbench::Clock::now() - start) * 1000;
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t got = read(err[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;  // the child ended, or closed stderr, without the mark
        }
        said.append(buffer, static_cast<size_t>(got));
        if (said.find(std::string(CStartupMark::TEXT) + "\n") != std::string::npos) {
            run.seconds = zvbench::Seconds(zvbench::Clock::now() - start);
            marked = true;
            break;
        }
    }
    run.residentKb = marked ? ResidentKb(pid) : -1;
    kill(pid, marked ? SIGTERM : SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(err[0]);
    // Still running when measured: ended by the signal sent here, not before.
    const bool ok =
        marked && run.residentKb > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    if (!ok) {
        std::fprintf(stderr, "bench_start: %s showed no window (status %d); it said:\n%s\n",
                     program.c_str(), status, said.c_str());
    }
    return ok;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    int exitCode = 0;
    const std::unique_ptr<zvlab::CLab> lab = OpenBenchLab("bench_start", exitCode);
    if (!lab) {
        return exitCode;
    }
    const fs::path root = fs::path(lab->Dir()) / "start";
    const fs::path home = PrivateDir(root / "home");
    int serial = 0;
    auto once = [&](const char* program, CRun& run) {
        return RunOnce(program, home, root / ("run-" + std::to_string(serial++)), run);
    };

    // Every start on one and the same CPU, the one this program is on: let
    // move between CPUs, a start took up to a fifth longer or shorter from
    // run to run, more than the difference being measured.
    cpu_set_t cpu;
    CPU_ZERO(&cpu);
    CPU_SET(static_cast<unsigned>(std::max(sched_getcpu(), 0)), &cpu);
    if (sched_setaffinity(0, sizeof cpu, &cpu) != 0) {
        std::perror("bench_start: sched_setaffinity");
    }

    // One of each first: both then find the libraries in the page cache, and
    // the HOME its font and settings caches as a user's would be.
    CRun run;
    if (!once(ZV_WIZARD_PROGRAM, run) || !once(ZV_ONE_DIALOG_PROGRAM, run)) {
        return 1;
    }
    std::vector<double> wizardTimes, dialogTimes, wizardKb, dialogKb;
    for (int i = 0; i < RUNS; ++i) {
        if (!once(ZV_WIZARD_PROGRAM, run)) {
            return 1;
        }
        wizardTimes.push_back(run.seconds);
        wizardKb.push_back(static_cast<double>(run.residentKb));
        if (!once(ZV_ONE_DIALOG_PROGRAM, run)) {
            return 1;
        }
        dialogTimes.push_back(run.seconds);
        dialogKb.push_back(static_cast<double>(run.residentKb));
    }
    const bool fast = zvbench::Report("start to first window", MedianOf(wizardTimes),
                                      MedianOf(dialogTimes), TIME_GOAL);
    const bool small = zvbench::Report("resident memory at first window", MedianOf(wizardKb),
                                       MedianOf(dialogKb), MEMORY_GOAL, "MiB", 1.0 / 1024);
    return fast && small ? 0 : 1;
}
