// Time from process start to the welcome page on screen (offscreen), against
// a minimal Qt program that shows one dialog, and what the welcome page
// costs in resident memory. Each variant runs as a fresh child process of
// this program, several times; the medians count.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "wizard/DialogTemplate.h"
#include "wizard/WizardSheet.h"

extern char** environ;

namespace {

constexpr int RUNS = 7;
constexpr double GOAL = 2.0;
constexpr const char* WELCOME = "--welcome";
constexpr const char* DIALOG = "--dialog";

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Tells the parent "shown" with the resident size; the parent's clock stops
// when the line arrives, so tearing down does not count.
int Shown(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_start: the window was never exposed\n");
        return 1;
    }
    QApplication::processEvents();
    std::printf("%ld\n", ResidentKb());
    std::fflush(stdout);
    return 0;
}

// What the wizard does up to its welcome page, without the single-instance
// lock and the command line, which cost nothing worth measuring here.
int RunWelcome(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/icon1.svg")));
    CWizardSheet sheet(10, nullptr, 0, QStringLiteral("bitmap106"));
    sheet.Start();
    sheet.show();
    return Shown(sheet);
}

int RunDialog(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Hello")));
    dialog.show();
    return Shown(dialog);
}

struct CRun {
    double seconds = 0;
    long residentKb = -1;
};

// One child in the given mode: seconds from spawn to its "shown" line.
bool RunChild(const std::string& self, const char* mode, int serial, CRun& run) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
            std::strncmp(*e, "ZV_SINGLE_INSTANCE_NAME=", 24) != 0) {
            env.emplace_back(*e);
        }
    }
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("ZV_SINGLE_INSTANCE_NAME=zvbench-start-" + std::to_string(getpid()) + "-" +
                  std::to_string(serial));
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string modeArg = mode;
    std::string program = self;
    char* argv[] = {program.data(), modeArg.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Qt's chatter on stderr only matters when the child fails.
    std::FILE* errors = std::tmpfile();
    if (errors != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, fileno(errors), STDERR_FILENO);
    }
    pid_t pid = 0;
    const auto start = zvbench::Clock::now();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        if (errors != nullptr) {
            std::fclose(errors);
        }
        return false;
    }
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    run.seconds = zvbench::Seconds(zvbench::Clock::now() - start);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.residentKb = line.empty() ? -1 : std::atol(line.c_str());
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.residentKb > 0;
    if (errors != nullptr) {
        if (!ok) {
            std::rewind(errors);
            char buffer[512];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, errors)) > 0) {
                std::fwrite(buffer, 1, got, stderr);
            }
        }
        std::fclose(errors);
    }
    return ok;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], WELCOME) == 0) {
        return RunWelcome(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], DIALOG) == 0) {
        return RunDialog(argc, argv);
    }

    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::perror("bench_start: /proc/self/exe");
        return 1;
    }
    self[n] = '\0';

    // One of each first, so that both find the libraries in the page cache.
    CRun run;
    int serial = 0;
    if (!RunChild(self, WELCOME, serial++, run) || !RunChild(self, DIALOG, serial++, run)) {
        std::fprintf(stderr, "bench_start: a child did not show its window\n");
        return 1;
    }
    std::vector<double> welcomeTimes, dialogTimes, welcomeRss, dialogRss;
    for (int i = 0; i < RUNS; ++i) {
        if (!RunChild(self, WELCOME, serial++, run)) {
            std::fprintf(stderr, "bench_start: the welcome page did not show\n");
            return 1;
        }
        welcomeTimes.push_back(run.seconds);
        welcomeRss.push_back(static_cast<double>(run.residentKb));
        if (!RunChild(self, DIALOG, serial++, run)) {
            std::fprintf(stderr, "bench_start: the dialog did not show\n");
            return 1;
        }
        dialogTimes.push_back(run.seconds);
        dialogRss.push_back(static_cast<double>(run.residentKb));
    }
    const bool ok = zvbench::Report("start to welcome page", MedianOf(welcomeTimes),
                                    MedianOf(dialogTimes), GOAL);
    zvbench::Figure("resident memory on the welcome page", MedianOf(welcomeRss) / 1024, "MiB");
    zvbench::Figure("resident memory, one plain dialog", MedianOf(dialogRss) / 1024, "MiB");
    return ok ? 0 : 1;
}
