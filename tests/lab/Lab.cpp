/*
 * Builds throwaway networks for tests inside a private Linux network namespace: bridges act as
 * segments, veth pairs attach the host to them, and each simulator runs as a child process in a
 * namespace of its own. EnterPrivateNetwork must succeed before a CLab is constructed, since the
 * constructor and the methods that build the network depend on the flag it sets. A segment must
 * exist before an interface or a sim can join it. External commands go through Run, and CLab
 * methods leave the text of a failure in m_lastError. The destructor stops the sims first, then
 * removes the remaining links, then the temp directory.
 */
#include "tests/lab/Lab.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/lab/CiRun.h"

extern char** environ;

namespace zvlab {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// StartSim applies this limit afresh to three waits: the namespace report, the exec result and the
// ready file. A slow start can therefore spend about 30 s in these waits alone.
constexpr int SIM_READY_TIMEOUT_MS = 10000;
// Time between SIGTERM and SIGKILL when a sim is stopped.
constexpr int SIM_STOP_GRACE_MS = 3000;
constexpr int HELPER_TIMEOUT_MS = 30000;

// Set as the last step of EnterPrivateNetwork and never reset, so true means that lo, reverse-path
// filtering and PATH have been dealt with too.
bool g_inPrivateNetwork = false;

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// On false, *why holds the path and the system's error text. EnterPrivateNetwork also looks at
// errno after a failed call, so a change here must not disturb errno once open has failed.
bool WriteFile(const std::string& path, const std::string& text, std::string* why) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = path + ": " + ErrnoText(errno);
        return false;
    }
    size_t done = 0;
    // A write may take only part of the text, so the loop goes on from what is done. The kernel's
    // id map files accept a single write, which holds here because the first call offers the whole
    // text.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *why = path + ": " + ErrnoText(errno);
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (close(fd) != 0) {
        *why = path + ": " + ErrnoText(errno);
        return false;
    }
    return true;
}

// A file that cannot be opened reads as empty text; callers cannot tell it from an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::string Joined(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& arg : argv) {
        if (!text.empty()) {
            text += ' ';
        }
        text += arg;
    }
    return text;
}

// PATH lookup done before fork, so that the child only has to execve.
std::string FindProgram(const std::string& name) {
    // A name with a slash is taken as a path and returned unchecked; a bad one shows up only when
    // it is executed. An empty result means that no PATH directory holds an executable of that
    // name.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::stringstream parts(dirs);
    std::string dir;
    while (std::getline(parts, dir, ':')) {
        // An empty PATH entry stands for the current directory: with "/usr/bin::/bin" the second
        // candidate is "./" plus the name.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Argument and environment arrays in a form execve takes.
class CArgv {
public:
    // The pointers aim into this object's own copies of the strings, so they are valid only while
    // it lives and must not be used through a copy of it. They are taken after m_args is complete,
    // because growing the vector could move the strings.
    explicit CArgv(const std::vector<std::string>& args) : m_args(args) {
        for (std::string& arg : m_args) {
            m_ptrs.push_back(arg.data());
        }
        // execve finds the end of the array by this null pointer.
        m_ptrs.push_back(nullptr);
    }
    char** Get() { return m_ptrs.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_ptrs;
};

// Copies the current environment with exactly one ZV_LAB entry: inherited ones are dropped before
// the new one is added. StartSim builds it before fork, because allocating memory is not allowed
// in the child.
std::vector<std::string> LabEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "ZV_LAB=", 7) != 0) {
            env.emplace_back(*entry);
        }
    }
    env.emplace_back("ZV_LAB=1");
    return env;
}

// Also called in the forked child of StartSim, so it must keep to plain system calls and memory
// functions, without allocating.
bool InterfaceUp(const char* name) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    struct ifreq req;
    std::memset(&req, 0, sizeof req);
    // Copying at most IFNAMSIZ - 1 bytes into the zeroed struct keeps the name terminated.
    std::strncpy(req.ifr_name, name, IFNAMSIZ - 1);
    // The flags are read first and written back with IFF_UP added, so that the other flags keep
    // their values.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    if (ok) {
        req.ifr_flags |= IFF_UP;
        ok = ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    }
    // close may overwrite errno, which callers use for their message.
    int err = errno;
    close(fd);
    errno = err;
    return ok;
}

// When started is false only why is meaningful; status, out and err are filled in by Collect after
// a successful start.
struct CRunResult {
    bool started = false;
    int status = 0;  // as from waitpid
    std::string out;
    std::string err;
    std::string why;  // why it could not be started
};

// Reads both pipes to their end; kills the child when it overstays.
void Collect(pid_t pid, int outFd, int errFd, CRunResult* result) {
    // One deadline covers the whole loop, so a helper that keeps printing cannot extend its time.
    // Both pipes are polled together because reading one to its end first could block a helper
    // that has filled the other.
    auto deadline = steady_clock::now() + milliseconds(HELPER_TIMEOUT_MS);
    bool timedOut = false;
    while (outFd >= 0 || errFd >= 0) {
        struct pollfd fds[2];
        int count = 0;
        // A descriptor of -1 marks a pipe that has reached its end; the loop finishes when both
        // are -1.
        if (outFd >= 0) {
            fds[count++] = {outFd, POLLIN, 0};
        }
        if (errFd >= 0) {
            fds[count++] = {errFd, POLLIN, 0};
        }
        auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        int ready = poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            // POLLHUP counts as readable: the read then returns any remaining data, and at last 0,
            // which closes the pipe.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            bool isOut = fds[i].fd == outFd;
            if (n <= 0) {
                close(fds[i].fd);
                (isOut ? outFd : errFd) = -1;
            } else {
                (isOut ? result->out : result->err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    if (outFd >= 0) {
        close(outFd);
    }
    if (errFd >= 0) {
        close(errFd);
    }
    while (waitpid(pid, &result->status, 0) < 0 && errno == EINTR) {
    }
    // The note goes into err because callers put err into their failure text, where a bare "signal
    // Killed" would not tell why.
    if (timedOut) {
        result->err += "(killed after " + std::to_string(HELPER_TIMEOUT_MS / 1000) + " s)";
    }
}

// Runs a helper program from its argument vector, never through a shell;
// with nsFd >= 0 it runs inside that network namespace.
CRunResult Run(const std::vector<std::string>& argv, int nsFd = -1) {
    // Order of work: find the program, create the pipes, start the child, close the write ends,
    // then let Collect read and reap. With started false no child is left behind and why tells the
    // reason; a program that ran and failed still has started true, so callers check Succeeded as
    // well.
    CRunResult result;
    if (argv.empty()) {
        result.why = "no program given";
        return result;
    }
    std::string path = FindProgram(argv[0]);
    if (path.empty()) {
        result.why = argv[0] + ": not found on PATH";
        return result;
    }
    // O_CLOEXEC keeps these ends out of other children started meanwhile, which would otherwise
    // hold a pipe open. The dup2 onto 1 and 2 yields descriptors without that flag, so the helper
    // keeps its output.
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        result.why = "pipe: " + ErrnoText(errno);
        return result;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        result.why = "pipe: " + ErrnoText(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    CArgv args(argv);
    pid_t pid = -1;
    if (nsFd < 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Blocked and ignored signals survive an exec. The empty mask and the default actions keep
        // the test process's own signal setup from reaching the helper.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) {
            sigaddset(&defaults, sig);
        }
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, args.Get(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself, so rc is used here and not errno.
        if (rc != 0) {
            result.why = path + ": " + ErrnoText(rc);
            pid = -1;
        }
    } else {
        // posix_spawn cannot enter a namespace; between fork and execve only
        // async-signal-safe calls.
        int statusPipe[2];
        // This pipe tells a failed start from a good one. A successful execve closes the child's
        // write end through O_CLOEXEC and the parent reads end of file; a failure sends the errno
        // value instead.
        if (pipe2(statusPipe, O_CLOEXEC) != 0) {
            result.why = "pipe: " + ErrnoText(errno);
        } else {
            pid = fork();
            if (pid == 0) {
                sigset_t none;
                sigemptyset(&none);
                sigprocmask(SIG_SETMASK, &none, nullptr);
                signal(SIGPIPE, SIG_DFL);
                int err = 0;
                int devNull = open("/dev/null", O_RDONLY);
                // Only the network namespace is switched, so the helper sees the same files as the
                // test. It has to happen before execve, so that the program starts with the other
                // network in place.
                if (setns(nsFd, CLONE_NEWNET) != 0) {
                    err = errno;
                } else {
                    if (devNull >= 0) {
                        dup2(devNull, 0);
                    }
                    dup2(outPipe[1], 1);
                    dup2(errPipe[1], 2);
                    execve(path.c_str(), args.Get(), environ);
                    err = errno;
                }
                ssize_t ignored = write(statusPipe[1], &err, sizeof err);
                (void)ignored;
                // _exit skips the exit handlers and stdio buffers inherited from the test process,
                // which would otherwise run or be flushed twice.
                _exit(127);
            }
            // The parent's copy of the write end must go before the read below, or end of file
            // would never arrive after a successful execve.
            close(statusPipe[1]);
            if (pid < 0) {
                result.why = "fork: " + ErrnoText(errno);
            } else {
                int err = 0;
                ssize_t n;
                do {
                    n = read(statusPipe[0], &err, sizeof err);
                } while (n < 0 && errno == EINTR);
                // A full int means that the child could not start the program. It is reaped here,
                // and pid goes back to -1 so that the shared cleanup below treats it as never
                // started.
                if (n == static_cast<ssize_t>(sizeof err)) {
                    result.why = path + ": " + ErrnoText(err);
                    waitpid(pid, nullptr, 0);
                    pid = -1;
                }
            }
            close(statusPipe[0]);
        }
    }
    // Collect waits for end of file on both pipes, which cannot come while the parent still holds
    // the write ends.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    result.started = true;
    Collect(pid, outPipe[0], errPipe[0], &result);
    return result;
}

// A run ended by a signal counts as a failure, as does one that never started.
bool Succeeded(const CRunResult& result) {
    return result.started && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
}

std::string StatusText(int status) {
    if (WIFEXITED(status)) {
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + strsignal(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Why a normal user may not create namespaces here, and what helps.
std::string UserNamespaceHint() {
    // A setting that does not exist on this kernel reads as an empty line and matches none of the
    // tests, so the checks fall through to the general text.
    if (FirstLine("/proc/sys/kernel/unprivileged_userns_clone") == "0") {
        return "unprivileged user namespaces are switched off on this machine "
               "(kernel.unprivileged_userns_clone = 0); switch them on with "
               "'sudo sysctl -w kernel.unprivileged_userns_clone=1', or run this step as root";
    }
    if (FirstLine("/proc/sys/kernel/apparmor_restrict_unprivileged_userns") == "1") {
        return "AppArmor restricts unprivileged user namespaces on this machine "
               "(kernel.apparmor_restrict_unprivileged_userns = 1); run this step as root";
    }
    if (FirstLine("/proc/sys/user/max_user_namespaces") == "0") {
        return "user namespaces are switched off on this machine (user.max_user_namespaces = 0); "
               "raise it with 'sudo sysctl -w user.max_user_namespaces=10000', or run this step "
               "as root";
    }
    return "this system does not let a normal user create namespaces (a container or a "
           "security policy may forbid it); run this step as root";
}

void EnsureSbinOnPath() {
    const char* path = std::getenv("PATH");
    std::string value = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // The added colons make each entry match as a whole. In ":/usr/sbin:/bin:" a search for
    // ":/sbin:" finds nothing, while plain "/sbin" would be found inside "/usr/sbin".
    std::string padded = ":" + value + ":";
    for (const char* dir : {"/usr/sbin", "/sbin"}) {
        if (padded.find(std::string(":") + dir + ":") == std::string::npos) {
            value += std::string(":") + dir;
        }
    }
    setenv("PATH", value.c_str(), 1);
}

bool ValidLinkName(const std::string& name) {
    // Interface names have at most 15 characters, as IFNAMSIZ is 16 with the terminator. The
    // character set below leaves out slashes and blanks.
    if (name.empty() || name.size() > 15 || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    // A leading dash could be read by ip as an option.
    return name[0] != '-';
}

bool ValidCidr(const std::string& cidr) {
    unsigned a, b, c, d, prefix;
    char tail;
    if (std::sscanf(cidr.c_str(), "%u.%u.%u.%u/%u%c", &a, &b, &c, &d, &prefix, &tail) != 5) {
        return false;
    }
    return a < 256 && b < 256 && c < 256 && d < 256 && prefix <= 32 && cidr[0] != '-';
}

// A skip raised in a global environment's SetUp makes GoogleTest skip the tests of the whole run,
// each with this reason, so the tests need no check of their own.
class CSkipEverything : public testing::Environment {
public:
    explicit CSkipEverything(std::string why) : m_why(std::move(why)) {}
    void SetUp() override { GTEST_SKIP() << m_why; }

private:
    std::string m_why;
};

// Steps of a sim's start, reported by the child before it execs.
enum : int {
    // Zero is the one report that means success so far. The others name the step that failed, and
    // their values index the steps table in StartSim, so both must change together.
    SIM_STEP_UNSHARED = 0,
    SIM_STEP_UNSHARE = 1,
    SIM_STEP_RP_FILTER = 2,
    SIM_STEP_LINKS_UP = 3,
    SIM_STEP_EXEC = 4,
};

// Travels over a pipe as raw bytes between a process and its fork, so both sides share the layout.
// It is small enough for the pipe to deliver it in one piece.
struct CSimReport {
    int step;
    int err;
};

// Runs between fork and execve, hence the bare write. Callers pass errno as an argument, so it is
// captured before anything here can change it.
void ReportToParent(int fd, int step, int err) {
    CSimReport report{step, err};
    ssize_t ignored = write(fd, &report, sizeof report);
    (void)ignored;
}

// Does the job of WriteFile for the forked child, where building strings is not allowed.
bool WriteZero(const char* path) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, "0\n", 2) == 2;
    close(fd);
    return ok;
}

// Reads one report; false at EOF (the child exec'd or died) or time-out.
bool ReadReport(int fd, int timeoutMs, CSimReport* report, bool* timedOut) {
    *timedOut = false;
    struct pollfd pfd = {fd, POLLIN, 0};
    auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            *timedOut = true;
            return false;
        }
        int ready = poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A poll that ran out of time leads back to the deadline check above, which is where
        // timedOut gets set.
        if (ready <= 0) {
            continue;
        }
        ssize_t n = read(fd, report, sizeof *report);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file gives n = 0 and so false with timedOut still false. StartSim takes that pair
        // as failure while waiting for the first report, but as a successful exec while waiting
        // for the second.
        return n == static_cast<ssize_t>(sizeof *report);
    }
}

}  // namespace

bool InPrivateNetwork() {
    return g_inPrivateNetwork;
}

// Must run while the process has a single thread, because the kernel refuses a new user namespace
// to a threaded process. A repeated call after success changes nothing, and why may be null.
bool EnterPrivateNetwork(std::string* why) {
    std::string scratch;
    if (!why) {
        why = &scratch;
    }
    if (g_inPrivateNetwork) {
        return true;
    }
    // The ids are read before unshare: inside the new user namespace they show as the overflow id
    // until the maps are written, and the maps need the outside values.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        std::string failure;
        // setgroups is absent on old kernels, where the gid map works without it.
        if (!WriteFile("/proc/self/setgroups", "deny", &failure) && errno != ENOENT) {
            *why = "cannot set up the user namespace: " + failure;
            return false;
        }
        // One id is mapped: for user 1000 the line is "0 1000 1", so the process is root inside
        // the namespace and still user 1000 outside. An unprivileged gid_map write is accepted
        // only after setgroups was denied above.
        if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1", &failure) ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1", &failure)) {
            *why = "cannot map the user into the user namespace: " + failure;
            return false;
        }
    } else {
        int err = errno;
        if (err == EINVAL) {
            *why =
                "cannot create a private network: the process already runs threads; call "
                "EnterPrivateNetwork first in main()";
            return false;
        }
        // Root needs no user namespace for this, so where the combined call is refused it can
        // still try the network namespace alone. For other users the refusal is final.
        if (uid != 0) {
            *why = "cannot create a private network namespace (unshare: " + ErrnoText(err) +
                   "): " + UserNamespaceHint();
            return false;
        }
        if (unshare(CLONE_NEWNET) != 0) {
            *why = "cannot create a private network namespace, even as root (unshare: " +
                   ErrnoText(errno) + ")";
            return false;
        }
    }
    if (!InterfaceUp("lo")) {
        *why = "cannot bring up lo in the private network: " + ErrnoText(errno);
        return false;
    }
    // Devices without a usable address answer from a link-local helper
    // address; reverse-path filtering would drop those replies.
    for (const char* path :
         {"/proc/sys/net/ipv4/conf/all/rp_filter", "/proc/sys/net/ipv4/conf/default/rp_filter"}) {
        // These files belong to the network namespace of the writing process, so the machine's own
        // settings stay as they were. The kernel applies the higher of the "all" and the
        // per-interface value, and "default" seeds interfaces created later, hence both.
        std::string failure;
        if (!WriteFile(path, "0", &failure)) {
            *why = "cannot switch off reverse-path filtering: " + failure;
            return false;
        }
    }
    setenv("ZV_LAB", "1", 1);
    // A normal user's PATH often lacks the sbin directories where ip may live.
    EnsureSbinOnPath();
    g_inPrivateNetwork = true;
    return true;
}

// Enters the namespace before GoogleTest is initialised, while no test code has had a chance to
// start threads.
int RunLabTests(int argc, char** argv) {
    std::string why;
    bool entered = EnterPrivateNetwork(&why);
    testing::InitGoogleTest(&argc, argv);
    if (!entered) {
        // A skip could pass unnoticed in CI, so a missing private network is an error there;
        // elsewhere the tests are reported as skipped.
        if (IsCiRun()) {
            std::fprintf(stderr, "lab: %s\nlab: under CI the lab tests must run; failing.\n",
                         why.c_str());
            return 1;
        }
        std::fprintf(stderr, "lab: every lab test is skipped: %s\n", why.c_str());
        // GoogleTest takes ownership of the environment object and deletes it.
        testing::AddGlobalTestEnvironment(new CSkipEverything(why));
        int result = RUN_ALL_TESTS();
        // ctest reports the run as skipped with SKIP_RETURN_CODE 77.
        return result == 0 ? LAB_SKIPPED_EXIT_CODE : result;
    }
    return RUN_ALL_TESTS();
}

std::string SimulatorPath() {
    // Order of choice: a non-empty ZVDEVSIM, then the path compiled in, or without one a PATH
    // search, which may return an empty string. StartSim checks the result before using it.
    const char* fromEnv = std::getenv("ZVDEVSIM");
    if (fromEnv && *fromEnv) {
        return fromEnv;
    }
#ifdef ZVLAB_DEFAULT_ZVDEVSIM
    return ZVLAB_DEFAULT_ZVDEVSIM;
#else
    return FindProgram("zvdevsim");
#endif
}

// A constructor failure is kept in m_lastError and leaves m_dir empty; AddSegment and StartSim
// test for that and repeat the message.
CLab::CLab() {
    if (!g_inPrivateNetwork) {
        m_lastError = "the lab needs the private network: call EnterPrivateNetwork first";
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvlab-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real directory name afterwards.
    if (!mkdtemp(pattern.data())) {
        m_lastError = "cannot create a temp dir from " + pattern + ": " + ErrnoText(errno);
        return;
    }
    m_dir = pattern;
}

CLab::~CLab() {
    for (CSim& sim : m_sims) {
        StopProcess(sim);
    }
    // StopProcess has already taken the sims' links off the list. Reverse order removes what was
    // attached later before the bridge it was attached to.
    for (auto link = m_links.rbegin(); link != m_links.rend(); ++link) {
        Run({"ip", "link", "del", *link});
    }
    if (!m_dir.empty() && !m_keepDir) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

// Returns false so that bool methods can write "return Fail(...)"; methods with other result types
// ignore the value and return their own failure value.
bool CLab::Fail(const std::string& message) {
    m_lastError = message;
    return false;
}

// Runs ip in the test's own namespace. Arguments go over as a vector, so names need no quoting.
bool CLab::Ip(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    CRunResult result = Run(argv);
    if (!result.started) {
        return Fail(Joined(argv) + ": " + result.why);
    }
    if (!Succeeded(result)) {
        return Fail(Joined(argv) + ": " + StatusText(result.status) + ": " + Trimmed(result.err));
    }
    return true;
}

bool CLab::ValidSim(int sim) const {
    return sim >= 0 && sim < static_cast<int>(m_sims.size());
}

// Both kinds share one counter: a first host interface gets "zvh0" and a sim after it "zvs1".
std::string CLab::NewLinkName(char kind) {
    // Unique in the process, so that a lab never meets a leftover of another.
    static std::atomic<unsigned> counter{0};
    return std::string("zv") + kind + std::to_string(counter++);
}

bool CLab::AddSegment(const std::string& name) {
    if (!g_inPrivateNetwork || m_dir.empty()) {
        return Fail(m_lastError.empty() ? "the lab is not set up" : m_lastError);
    }
    if (!ValidLinkName(name)) {
        return Fail("segment name '" + name + "' is not a usable interface name");
    }
    for (const std::string& segment : m_segments) {
        if (segment == name) {
            return Fail("segment " + name + " exists already");
        }
    }
    // With snooping off the bridge floods multicast to its ports instead of limiting it to members
    // it has learned.
    if (!Ip({"link", "add", "name", name, "type", "bridge", "mcast_snooping", "0"})) {
        return false;
    }
    // Recorded before the link is set up, so that the destructor removes the bridge even when the
    // next step fails.
    m_links.push_back(name);
    m_segments.push_back(name);
    return Ip({"link", "set", name, "up"});
}

std::string CLab::AddHostInterface(const std::string& segment, const std::string& cidr) {
    bool known = false;
    for (const std::string& name : m_segments) {
        known = known || name == segment;
    }
    if (!known) {
        Fail("no segment named '" + segment + "'");
        return {};
    }
    if (!ValidCidr(cidr)) {
        Fail("'" + cidr + "' is not an address with prefix length like 10.1.0.1/24");
        return {};
    }
    // The pair is, for example, "zvh0" with the address and "zvh0b" as the port on the bridge.
    std::string name = NewLinkName('h');
    std::string port = name + "b";
    if (!Ip({"link", "add", name, "type", "veth", "peer", "name", port})) {
        return {};
    }
    // One entry is enough, since deleting one end of a veth pair removes the other. After a later
    // failure the half-configured pair stays until the destructor runs.
    m_links.push_back(name);
    std::string failure;
    if (!Ip({"link", "set", port, "master", segment}) || !Ip({"link", "set", port, "up"})) {
        return {};
    }
    if (!WriteFile("/proc/sys/net/ipv4/conf/" + name + "/rp_filter", "0", &failure)) {
        Fail("cannot switch off reverse-path filtering: " + failure);
        return {};
    }
    if (!Ip({"addr", "add", cidr, "dev", name}) || !Ip({"link", "set", name, "up"})) {
        return {};
    }
    return name;
}

// Parent and child work in turns: the child enters a new namespace and reports, the parent creates
// eth0 inside it and sends one byte, the child brings the links up and execs, and the parent waits
// for the ready file. Returns the sim's index, or -1 with m_lastError set.
int CLab::StartSim(const std::string& segment, const std::string& configJson,
                   std::vector<std::string> extraArgs) {
    if (!g_inPrivateNetwork || m_dir.empty()) {
        Fail(m_lastError.empty() ? "the lab is not set up" : m_lastError);
        return -1;
    }
    bool known = false;
    for (const std::string& name : m_segments) {
        known = known || name == segment;
    }
    if (!known) {
        Fail("no segment named '" + segment + "'");
        return -1;
    }
    std::string program = SimulatorPath();
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        Fail("zvdevsim not found" + (program.empty() ? std::string() : " at " + program) +
             " (build the zvdevsim target or set ZVDEVSIM)");
        return -1;
    }

    // The index is also part of the file names. A start that fails after the fork keeps its entry
    // in m_sims, so the next sim gets a new index and its own files.
    int index = static_cast<int>(m_sims.size());
    std::string base = m_dir + "/sim" + std::to_string(index);
    CSim sim;
    sim.configPath = base + ".json";
    sim.journalPath = base + ".jsonl";
    sim.readyPath = base + ".ready";
    sim.stdoutPath = base + ".out";
    sim.stderrPath = base + ".err";
    std::string failure;
    if (!WriteFile(sim.configPath, configJson, &failure)) {
        Fail("cannot write the sim's configuration: " + failure);
        return -1;
    }
    // The existence of this file is the sign of readiness, so it must not be there before the sim
    // runs.
    unlink(sim.readyPath.c_str());

    std::vector<std::string> argv = {program,         "--config",     sim.configPath,
                                     "--interface",   "eth0",         "--journal",
                                     sim.journalPath, "--ready-file", sim.readyPath};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    // Both arrays are built before the fork, because the child may not allocate memory.
    CArgv args(argv);
    CArgv env(LabEnvironment());

    int outFd = open(sim.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int errFd = open(sim.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    if (outFd < 0 || errFd < 0 || pipe2(toChild, O_CLOEXEC) != 0 ||
        pipe2(fromChild, O_CLOEXEC) != 0) {
        Fail("cannot prepare the sim's start: " + ErrnoText(errno));
        for (int fd : {outFd, errFd, toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return -1;
    }

    // Taken before the fork so that the child can tell whether its parent has already died.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        setpgid(0, 0);
        // Has the kernel kill the sim when its parent goes away. The parent in this sense is the
        // thread that called fork, so the thread running StartSim must outlive the sim. The
        // getppid check covers a parent that died before this call took effect.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) {
            signal(sig, SIG_DFL);
        }
        int report = fromChild[1];
        if (unshare(CLONE_NEWNET) != 0) {
            ReportToParent(report, SIM_STEP_UNSHARE, errno);
            _exit(127);
        }
        if (!WriteZero("/proc/sys/net/ipv4/conf/all/rp_filter") ||
            !WriteZero("/proc/sys/net/ipv4/conf/default/rp_filter")) {
            ReportToParent(report, SIM_STEP_RP_FILTER, errno);
            _exit(127);
        }
        // The parent waits for this report: creating eth0 any earlier would put it into the
        // namespace the child still shared with the test.
        ReportToParent(report, SIM_STEP_UNSHARED, 0);
        char go = 0;
        ssize_t n;
        do {
            n = read(toChild[0], &go, 1);
        } while (n < 0 && errno == EINTR);
        if (n != 1) {
            _exit(127);  // the parent gave up
        }
        if (!InterfaceUp("lo") || !InterfaceUp("eth0")) {
            ReportToParent(report, SIM_STEP_LINKS_UP, errno);
            _exit(127);
        }
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            dup2(devNull, 0);
        }
        // The copies on 1 and 2 do not carry O_CLOEXEC, so they survive the exec while the
        // originals are closed by it.
        dup2(outFd, 1);
        dup2(errFd, 2);
        // Descriptors the test left open are not the sim's business.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        // Descriptors from 3 up were only marked to close on exec, not closed, so the report pipe
        // still works if execve fails.
        execve(args.Get()[0], args.Get(), env.Get());
        ReportToParent(report, SIM_STEP_EXEC, errno);
        _exit(127);
    }
    // Saved because the closes below may change errno.
    int forkErr = errno;
    close(outFd);
    close(errFd);
    close(toChild[0]);
    // While the parent held this write end, ReadReport could never see the end of file that
    // signals a successful exec.
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        Fail("fork: " + ErrnoText(forkErr));
        return -1;
    }
    sim.pid = pid;
    // Registered straight after the fork, so that every later way out, the destructor included,
    // can stop the child and reap it.
    m_sims.push_back(sim);

    auto childFailed = [&](const std::string& what) {
        close(toChild[1]);
        close(fromChild[0]);
        // The sim is stopped before its stderr file is read, so that the text is complete.
        StopProcess(m_sims[static_cast<size_t>(index)]);
        std::string err = Trimmed(ReadFile(sim.stderrPath));
        Fail(what + (err.empty() ? std::string() : "\nzvdevsim stderr:\n" + err));
        return -1;
    };
    auto stepText = [](const CSimReport& report) {
        static const char* const steps[] = {"", "unshare", "switch off rp_filter",
                                            "bring up lo and eth0", "execve"};
        // A value outside the table falls back to the empty entry 0 instead of reading past the
        // array.
        int step = report.step >= 1 && report.step <= 4 ? report.step : 0;
        return std::string(steps[step]) + ": " + ErrnoText(report.err);
    };

    CSimReport report{};
    bool timedOut = false;
    bool reported = ReadReport(fromChild[0], SIM_READY_TIMEOUT_MS, &report, &timedOut);
    if (!reported || report.step != SIM_STEP_UNSHARED) {
        return childFailed("cannot give the sim a namespace: " +
                           (reported   ? stepText(report)
                            : timedOut ? std::string("no answer from the child")
                                       : std::string("the child ended early")));
    }

    // The peer end is born inside the sim's namespace as eth0.
    std::string link = NewLinkName('s');
    // A pid after "netns" names the namespace that process is in at this moment; the child sits
    // waiting in its new one.
    if (!Ip({"link", "add", link, "type", "veth", "peer", "name", "eth0", "netns",
             std::to_string(pid)})) {
        return childFailed(m_lastError);
    }
    m_links.push_back(link);
    m_sims[static_cast<size_t>(index)].link = link;
    if (!Ip({"link", "set", link, "master", segment}) || !Ip({"link", "set", link, "up"})) {
        return childFailed(m_lastError);
    }

    char go = 1;
    if (write(toChild[1], &go, 1) != 1) {
        return childFailed("cannot release the sim: " + ErrnoText(errno));
    }
    close(toChild[1]);
    toChild[1] = -1;
    // The meaning is reversed from the first wait: a report now means that a step failed, and end
    // of file without one means that the exec closed the pipe. A child that died without reporting
    // is caught by the waitid below.
    reported = ReadReport(fromChild[0], SIM_READY_TIMEOUT_MS, &report, &timedOut);
    close(fromChild[0]);
    fromChild[0] = -1;
    if (reported || timedOut) {
        StopProcess(m_sims[static_cast<size_t>(index)]);
        Fail("cannot start " + program + ": " +
             (timedOut ? std::string("no answer from the child") : stepText(report)));
        return -1;
    }

    auto deadline = steady_clock::now() + milliseconds(SIM_READY_TIMEOUT_MS);
    // The reference stays valid because nothing is added to m_sims before the function returns.
    CSim& started = m_sims[static_cast<size_t>(index)];
    for (;;) {
        // Checked before the exit test, so a sim that created the file and then ended still counts
        // as started.
        if (access(started.readyPath.c_str(), F_OK) == 0) {
            return index;
        }
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        // With WNOHANG the call also returns 0 when the child is still running, leaving si_pid at
        // the zero set above; only a matching pid means an exit. WNOWAIT leaves the reaping to
        // StopProcess.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            StopProcess(started);
            std::string err = Trimmed(ReadFile(started.stderrPath));
            std::string how = started.exitCode >= 0
                                  ? "exit code " + std::to_string(started.exitCode)
                                  : std::string("a signal");
            Fail("zvdevsim ended with " + how + " before it was ready" +
                 (err.empty() ? std::string() : ":\n" + err));
            return -1;
        }
        if (steady_clock::now() >= deadline) {
            StopProcess(started);
            std::string err = Trimmed(ReadFile(started.stderrPath));
            Fail("zvdevsim was not ready within " + std::to_string(SIM_READY_TIMEOUT_MS / 1000) +
                 " s" + (err.empty() ? std::string() : ":\n" + err));
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
}

// Safe to repeat: once stopped, pid is 0 and the saved exit code is returned. Otherwise it asks
// with SIGTERM, waits out the grace time, kills the process group and reaps the sim.
int CLab::StopProcess(CSim& sim) {
    if (sim.pid <= 0) {
        return sim.exitCode;
    }
    pid_t pid = sim.pid;
    kill(pid, SIGTERM);
    auto deadline = steady_clock::now() + milliseconds(SIM_STOP_GRACE_MS);
    bool ended = false;
    siginfo_t info;
    while (!ended) {
        std::memset(&info, 0, sizeof info);
        // WNOWAIT keeps the pid (and so its process group id) reserved until
        // the stragglers of the group are gone too.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            ended = true;
        } else if (steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    // The negative pid addresses the group the child founded with setpgid. This removes processes
    // the sim left behind, and the sim itself if the grace time ran out.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 stands for an end by signal, which StartSim relies on for its message.
    sim.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    sim.pid = 0;
    if (!sim.link.empty()) {
        // Usually gone with the namespace already.
        Run({"ip", "link", "del", sim.link});
        std::erase(m_links, sim.link);
        sim.link.clear();
    }
    return sim.exitCode;
}

// Returns -1 both for an unknown index, with m_lastError set, and for a sim that ended by a
// signal. The entry stays in m_sims, so the journal and stderr can still be read.
int CLab::StopSim(int sim) {
    if (!ValidSim(sim)) {
        Fail("no sim " + std::to_string(sim));
        return -1;
    }
    return StopProcess(m_sims[static_cast<size_t>(sim)]);
}

// Reads the file from the start on each call, so a result holds all entries so far and not just
// new ones. An unknown index gives an empty list without an error text.
std::vector<nlohmann::json> CLab::JournalLines(int sim, bool events) const {
    std::vector<nlohmann::json> lines;
    if (!ValidSim(sim)) {
        return lines;
    }
    std::ifstream in(m_sims[static_cast<size_t>(sim)].journalPath);
    std::string line;
    while (std::getline(in, line)) {
        // A line still being written does not parse yet; it comes next time.
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_discarded() || !entry.is_object()) {
            continue;
        }
        // An entry with "event" counts as an event even if it also has "from"; one with neither is
        // in neither list.
        bool isEvent = entry.contains("event");
        bool isRequest = entry.contains("from") && !isEvent;
        if (events ? isEvent : isRequest) {
            lines.push_back(std::move(entry));
        }
    }
    return lines;
}

std::vector<nlohmann::json> CLab::Journal(int sim) const {
    return JournalLines(sim, false);
}

std::vector<nlohmann::json> CLab::JournalEvents(int sim) const {
    return JournalLines(sim, true);
}

std::string CLab::JournalPath(int sim) const {
    return ValidSim(sim) ? m_sims[static_cast<size_t>(sim)].journalPath : std::string();
}

std::string CLab::SimStderr(int sim) const {
    return ValidSim(sim) ? ReadFile(m_sims[static_cast<size_t>(sim)].stderrPath) : std::string();
}

// 0 for an unknown index and also for a sim that has been stopped.
pid_t CLab::SimPid(int sim) const {
    return ValidSim(sim) ? m_sims[static_cast<size_t>(sim)].pid : 0;
}

// Empty for an unknown index, before the link exists and after the sim was stopped.
std::string CLab::SimLink(int sim) const {
    return ValidSim(sim) ? m_sims[static_cast<size_t>(sim)].link : std::string();
}

// Returns standard output even when the program failed. As success clears m_lastError, an empty
// error text afterwards tells a quiet success from a failure.
std::string CLab::RunInNetns(int nsFd, const std::vector<std::string>& argv) {
    CRunResult result = Run(argv, nsFd);
    if (!result.started) {
        Fail(Joined(argv) + ": " + result.why);
    } else if (!Succeeded(result)) {
        Fail(Joined(argv) + ": " + StatusText(result.status) + ": " + Trimmed(result.err));
    } else {
        m_lastError.clear();
    }
    return result.out;
}

std::string CLab::RunInSim(int sim, std::vector<std::string> argv) {
    // The pid stays reserved until StopProcess reaps the sim, which also sets it to 0, so the path
    // below cannot lead to an unrelated process.
    if (!ValidSim(sim) || m_sims[static_cast<size_t>(sim)].pid <= 0) {
        Fail("sim " + std::to_string(sim) + " is not running");
        return {};
    }
    std::string nsPath =
        "/proc/" + std::to_string(m_sims[static_cast<size_t>(sim)].pid) + "/ns/net";
    int fd = open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(nsPath + ": " + ErrnoText(errno));
        return {};
    }
    std::string out = RunInNetns(fd, argv);
    close(fd);
    return out;
}

std::string CLab::RunInHost(std::vector<std::string> argv) {
    if (!g_inPrivateNetwork) {
        Fail("the lab needs the private network: call EnterPrivateNetwork first");
        return {};
    }
    // -1 selects the test's own namespace, where the bridges and host interfaces are.
    return RunInNetns(-1, argv);
}

}  // namespace zvlab
