// zvlab: runs a command inside a private network lab with simulated devices.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lab/Lab.h"

// POSIX leaves this declaration to the program. RunCommand hands it to the command, so what main
// sets with setenv gets there too.
extern char** environ;

namespace {

// Exit codes of zvlab itself, as env(1) has them.
constexpr int EXIT_LAB_FAILED = 125;
// Stands for every spawn error but ENOENT, for example a file without execute permission.
constexpr int EXIT_CANNOT_RUN = 126;
constexpr int EXIT_NOT_FOUND = 127;

const char* const USAGE =
    "Usage: zvlab [OPTION]... -- COMMAND [ARG]...\n"
    "Runs COMMAND inside a private network lab: a network namespace of its own\n"
    "with one segment (a bridge), the host's interfaces on it and simulated Zuvo\n"
    "devices (zvdevsim), each in a namespace of its own. Nothing of it reaches the\n"
    "machine's network. COMMAND runs in the host namespace and sees only the lab's\n"
    "interfaces; when it ends, the lab is torn down and zvlab exits with COMMAND's\n"
    "exit status.\n"
    "\n"
    "Options:\n"
    "  --host CIDR       a host interface on the segment with this address\n"
    "                    (repeatable; default one, 10.1.0.1/24)\n"
    "  --sim FILE.json   start a zvdevsim with this device file (repeatable)\n"
    "  --segment NAME    the segment's bridge name (default lan)\n"
    "  --keep            keep the lab's directory (sim configs, journals, logs)\n"
    "  --check           only check that a private network can be made here\n"
    "  --help            show this help\n"
    "\n"
    "The environment of COMMAND has ZV_LAB=1 and ZVLAB_DIR, the lab's directory,\n"
    "where sim N writes its journal to simN.jsonl and its stderr to simN.err.\n"
    "ZVDEVSIM overrides the path of the simulator.\n"
    "\n"
    "Exit status: COMMAND's, 128+N when it died of signal N, 125 when the lab\n"
    "could not be set up, 126 when COMMAND could not run, 127 when not found.\n"
    "\n"
    "Example:\n"
    "  zvlab --sim tests/lab/demo-devices.json -- build/tools/nvdxfind\n";

// Filled by Parse and only read afterwards. hosts and sims collect repeated options in order,
// while a repeated --segment replaces the earlier name. When Parse returns -1, hosts is not empty,
// and command is empty only if check is set.
struct COptions {
    std::vector<std::string> hosts;
    std::vector<std::string> sims;
    std::string segment = "lan";
    bool keep = false;
    bool check = false;
    std::vector<std::string> command;
};

// Pid of the running command, 0 while there is none. The signal handler reads it while the main
// flow writes it, hence volatile sig_atomic_t.
volatile sig_atomic_t g_child = 0;

// The terminal's Ctrl-C reaches the command directly (same process group);
// a signal sent to zvlab alone is passed on so the command can end cleanly.
void ForwardSignal(int sig) {
    // kill with pid 0 would signal zvlab's whole process group, so a signal that comes while no
    // command is known is dropped.
    if (g_child > 0) {
        kill(static_cast<pid_t>(g_child), sig);
    }
}

// Returns 125 so that Parse can pass the result straight on as zvlab's exit code.
int Usage(const char* message) {
    std::fprintf(stderr, "zvlab: %s\nTry 'zvlab --help'.\n", message);
    return EXIT_LAB_FAILED;
}

// -1 to go on, else the exit code.
int Parse(int argc, char** argv, COptions* options) {
    // Declared outside the loop because the second loop goes on where this one stops: for "--keep
    // -- ls -l" that is at "ls".
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next word whatever it looks like and steps i over it, so "--host --keep" makes
        // "--keep" the address. Null when the option is the last word.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--help" || arg == "-h") {
            // Words are handled from left to right, so an error before --help wins and one after
            // it goes unnoticed.
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--host" || arg == "--sim" || arg == "--segment") {
            const char* text = value();
            if (!text) {
                return Usage((arg + " needs a value").c_str());
            }
            if (arg == "--host") {
                options->hosts.emplace_back(text);
            } else if (arg == "--sim") {
                options->sims.emplace_back(text);
            } else {
                options->segment = text;
            }
        } else if (arg == "--keep") {
            options->keep = true;
        } else if (arg == "--check") {
            options->check = true;
        } else {
            // A bare word ends here as well: "zvlab ls" without "--" reports 'ls' as an unknown
            // option.
            return Usage(("unknown option '" + arg + "'").c_str());
        }
    }
    for (; i < argc; ++i) {
        options->command.emplace_back(argv[i]);
    }
    if (options->command.empty() && !options->check) {
        return Usage("no command given after --");
    }
    // One --host is enough to replace the default address; it is not added to it.
    if (options->hosts.empty()) {
        options->hosts.emplace_back("10.1.0.1/24");
    }
    return -1;
}

// An empty file is a success with empty text, since only a failed open or in.bad() gives false.
// main prints errno after a failure, so nothing that changes errno may come in between.
bool ReadWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return !in.bad();
}

// Needs at least one word in command, as argv[0] is used unchecked. Returns zvlab's exit code. The
// signal handling set here stays in place afterwards, so Ctrl-C does not cut short the teardown in
// main.
int RunCommand(const std::vector<std::string>& command) {
    // posix_spawnp wants writable char pointers, hence the copy. args must not change while argv
    // points into its strings.
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    // Block the forwarded signals until the child is known, then hand them on.
    sigset_t forwarded, previous;
    sigemptyset(&forwarded);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        sigaddset(&forwarded, sig);
    }
    sigprocmask(SIG_BLOCK, &forwarded, &previous);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // sa_flags stays 0, without SA_RESTART, so a forwarded signal makes waitpid return with EINTR;
    // the loop below then waits again.
    action.sa_handler = ForwardSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
    // The terminal delivers Ctrl-C and Ctrl-\ to the command itself; zvlab
    // stays to tear the lab down.
    action.sa_handler = SIG_IGN;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec. Without this reset the command would inherit
    // SIG_IGN for SIGINT and SIGQUIT, and Ctrl-C would not end it.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) {
        sigaddset(&defaults, sig);
    }
    // The signal mask is inherited too; without an empty one the command would start with the four
    // signals blocked.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The mask and the defaults set above take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns the error number itself, so rc is used here and not errno.
    if (rc != 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        std::fprintf(stderr, "zvlab: cannot run %s: %s\n", argv[0], std::strerror(rc));
        return rc == ENOENT ? EXIT_NOT_FOUND : EXIT_CANNOT_RUN;
    }
    g_child = pid;
    // A SIGTERM that came during the spawn is delivered here. g_child must be set first, or the
    // handler would drop it.
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "zvlab: waiting for %s: %s\n", argv[0], std::strerror(errno));
            return EXIT_LAB_FAILED;
        }
    }
    // Once reaped, the pid may go to another process, so later signals must not be passed on to
    // it.
    g_child = 0;
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        // The shells' convention: a command ended by SIGTERM (15) gives 143.
        return 128 + WTERMSIG(status);
    }
    return EXIT_LAB_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
    COptions options;
    int parsed = Parse(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }

    // Before anything else: a user namespace cannot be entered once threads run.
    std::string why;
    if (!zvlab::EnterPrivateNetwork(&why)) {
        std::fprintf(stderr, "zvlab: %s\n", why.c_str());
        return EXIT_LAB_FAILED;
    }
    if (options.check) {
        std::fprintf(stderr, "zvlab: a private network can be made here\n");
        return 0;
    }

    // Read every device file before the lab exists, so a typo costs nothing.
    std::vector<std::string> configs;
    for (const std::string& path : options.sims) {
        std::string text;
        if (!ReadWholeFile(path, &text)) {
            std::fprintf(stderr, "zvlab: cannot read device file %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return EXIT_LAB_FAILED;
        }
        configs.push_back(std::move(text));
    }

    // Lives outside the block so that it outlasts lab, which is destroyed before the code is
    // returned. The early returns inside the block destroy it as well.
    int exitCode = EXIT_LAB_FAILED;
    {
        zvlab::CLab lab;
        lab.KeepDir(options.keep);
        if (!lab.AddSegment(options.segment)) {
            std::fprintf(stderr, "zvlab: cannot make segment %s: %s\n", options.segment.c_str(),
                         lab.LastError().c_str());
            return EXIT_LAB_FAILED;
        }
        for (const std::string& cidr : options.hosts) {
            std::string name = lab.AddHostInterface(options.segment, cidr);
            if (name.empty()) {
                std::fprintf(stderr, "zvlab: cannot add host interface %s: %s\n", cidr.c_str(),
                             lab.LastError().c_str());
                return EXIT_LAB_FAILED;
            }
            std::fprintf(stderr, "zvlab: host interface %s %s on %s\n", name.c_str(), cidr.c_str(),
                         options.segment.c_str());
        }
        // The loop after the command stops the sims by the same index i, so it counts on StartSim
        // numbering them from 0 in this order.
        for (size_t i = 0; i < configs.size(); ++i) {
            int sim = lab.StartSim(options.segment, configs[i]);
            if (sim < 0) {
                std::fprintf(stderr, "zvlab: cannot start the sim for %s: %s\n",
                             options.sims[i].c_str(), lab.LastError().c_str());
                return EXIT_LAB_FAILED;
            }
            std::fprintf(stderr, "zvlab: sim %d (pid %d) plays %s\n", sim,
                         static_cast<int>(lab.SimPid(sim)), options.sims[i].c_str());
        }
        // Has to come before RunCommand, which passes on the environment as it is at the spawn.
        setenv("ZVLAB_DIR", lab.Dir().c_str(), 1);
        std::fflush(stderr);

        exitCode = RunCommand(options.command);

        // A sim that ended badly is only reported; exitCode stays the command's. A negative code
        // stands for a signal, and 3 gives "ended with exit code 3".
        for (size_t i = 0; i < configs.size(); ++i) {
            int code = lab.StopSim(static_cast<int>(i));
            if (code != 0) {
                std::string how = code < 0 ? "a signal" : "exit code " + std::to_string(code);
                std::string err = lab.SimStderr(static_cast<int>(i));
                std::fprintf(stderr, "zvlab: sim %zu ended with %s%s%s", i, how.c_str(),
                             err.empty() ? "\n" : "; its stderr:\n", err.c_str());
            }
        }
        if (options.keep) {
            std::fprintf(stderr, "zvlab: kept the lab's directory %s\n", lab.Dir().c_str());
        }
    }
    return exitCode;
}
