// Runs a tool's binary (nvdxfind by default) as a child process, from an argument vector,
// with given standard input, and collects its exit status and output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace zvtools {

struct CToolRun {
    int status = -1;  // exit code; -1 when it did not start or died of a signal
    std::string out;
    std::string err;
};

inline std::vector<char*> Argv(const std::string& program, std::vector<std::string>& args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

inline int ExitCode(pid_t pid) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// In a session of its own, so the child has no controlling terminal and
// cannot wait on a prompt. A run longer than the limit is killed.
inline CToolRun RunProgram(const char* program, std::vector<std::string> args,
                           const std::string& input = "",
                           std::chrono::seconds limit = std::chrono::seconds(60)) {
    CToolRun run;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<char*> argv = Argv(program, args);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return run;
    }
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) {
        (void)!write(in[1], input.data(), input.size());  // small: fits the pipe
    }
    close(in[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < end) {
        if (poll(fds, 2, 200) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    if (open > 0) {
        kill(pid, SIGKILL);
        for (auto& f : fds) {
            if (f.fd >= 0) {
                close(f.fd);
            }
        }
    }
    run.status = ExitCode(pid);
    return run;
}

// Runs it on a pseudo terminal of its own, answers the password prompt with
// `answer` and returns everything the terminal showed.
inline CToolRun RunProgramOnTerminal(const char* program, std::vector<std::string> args,
                                     const std::string& answer) {
    CToolRun run;
    std::vector<char*> argv = Argv(program, args);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
        return run;
    }
    if (pid == 0) {
        execv(program, argv.data());
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool answered = false;
    pollfd fd{master, POLLIN, 0};
    while (std::chrono::steady_clock::now() < end) {
        if (poll(&fd, 1, 200) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // EIO once the child has closed the terminal
        }
        run.out.append(buffer, static_cast<size_t>(n));
        if (!answered && run.out.find("): ") != std::string::npos) {
            const std::string line = answer + "\n";
            (void)!write(master, line.data(), line.size());
            answered = true;
        }
    }
    close(master);
    run.status = ExitCode(pid);
    return run;
}

#ifdef NVDXFIND
inline CToolRun RunTool(std::vector<std::string> args, const std::string& input = "",
                        std::chrono::seconds limit = std::chrono::seconds(60)) {
    return RunProgram(NVDXFIND, std::move(args), input, limit);
}
inline CToolRun RunOnTerminal(std::vector<std::string> args, const std::string& answer) {
    return RunProgramOnTerminal(NVDXFIND, std::move(args), answer);
}
#endif

}  // namespace zvtools
