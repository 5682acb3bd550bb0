// zvdevsim: the simulated Zuvo devices of the lab.
#include <net/if.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "sim/SimAddresses.h"
#include "sim/SimJournal.h"
#include "sim/SimNetwork.h"
#include "sim/SimOptions.h"
#include "sim/SimResponder.h"
#include "sim/SimSafety.h"
#include "sim/SimWebServer.h"

using namespace zvsim;

namespace {

// Status 1 covers failures from the signal setup onwards: descriptors, sockets, addresses, the
// ready file and the loop. Status 2 covers what is turned down before that: options, the namespace
// check, the configuration, the interface and the journal.
constexpr int EXIT_SETUP = 1;
constexpr int EXIT_USAGE = 2;

// Hands `code` back, so a caller can print and return in one statement, or keep the code in
// `status` where clean-up must still run.
int Fail(int code, const std::string& message) {
    std::cerr << "zvdevsim: " << message << '\n';
    return code;
}

// Written under another name and renamed, so a waiting lab never reads half of it.
bool WriteReadyFile(const std::string& path, std::string& error) {
    // The process id keeps two simulators with the same path off one temporary file. It lies
    // beside the target because rename works only within one file system.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        // The stream's own block ends before the rename, so the text is flushed and the file
        // closed by the time the final name appears.
        std::ofstream out(temp, std::ios::trunc);
        out << "ready\n";
        if (!out) {
            error = path + ": cannot write the ready file: " + std::strerror(errno);
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // The text is built before std::remove, which may overwrite errno.
        error = path + ": cannot write the ready file: " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CSimOptions options;
    std::string error;
    if (!ParseOptions({argv + 1, argv + argc}, options, error)) {
        return Fail(EXIT_USAGE, error + " (see zvdevsim --help)");
    }
    // Help and version are answered ahead of the namespace check, so they work in any namespace.
    if (options.help) {
        std::cout << HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << VersionText();
        return 0;
    }

    const CSimSafety safety = CheckOwnNamespace();
    if (!safety.allowed)
        return Fail(EXIT_USAGE, safety.message);

    CSimConfig config;
    if (!BuildConfig(options, config, error))
        return Fail(EXIT_USAGE, error);
    CSimNetwork network(config);
    if (!network.Check(error))
        return Fail(EXIT_USAGE, error);
    // An unknown name gives index 0. Asking here ends a mistyped --interface with status 2 before
    // the ready file or the journal is touched.
    if (if_nametoindex(config.interfaceName.c_str()) == 0) {
        return Fail(EXIT_USAGE, "no interface " + config.interfaceName +
                                    " in this network namespace (see --interface)");
    }

    // A ready file left by an earlier run would let a waiting lab go on too early. That there is
    // none to remove is no error.
    if (!options.readyFile.empty())
        std::remove(options.readyFile.c_str());

    CSimJournal journal;
    if (!config.journal.empty() && !journal.Open(config.journal, error)) {
        return Fail(EXIT_USAGE, error);
    }

    // Signals arrive as readable data, so the loop ends between two requests.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // signalfd delivers only blocked signals; unblocked, SIGTERM would end the process at once and
    // skip the clean-up below. Threads started later inherit this mask.
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        return Fail(EXIT_SETUP, std::string("sigprocmask: ") + std::strerror(errno));
    }
    const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (stopFd < 0)
        return Fail(EXIT_SETUP, std::string("signalfd: ") + std::strerror(errno));

    CSimResponderOptions responderOptions;
    responderOptions.interfaceName = config.interfaceName;
    responderOptions.verbose = options.verbose;

    // Failures inside the block set `status` instead of returning, so the locals are destroyed in
    // reverse order, web server first and address manager last, before stopFd is closed.
    int status = 0;
    {
        CSimAddressManager addresses(config.interfaceName, !options.noAddresses);
        if (options.sharedAddress)
            addresses.UseSharedAddress(*options.sharedAddress, options.sharedPrefix);
        CSimResponder responder(network, addresses, journal, responderOptions);
        // Declared after the responder, so it stops first: its requests post there.
        CSimWebServer web(network, journal, CSimWebOptions{options.verbose});
        web.SetPoster(
            [&responder](std::vector<CSimEvent> events) { responder.Post(std::move(events)); });
        // The two are tied both ways before either starts: web requests post events to the
        // responder, and its observer syncs the web server. Both lambdas hold references, so they
        // are good only within this block.
        responder.SetObserver([&web] { web.Sync(); });
        if (!responder.Open(error)) {
            status = Fail(EXIT_SETUP, error);
        } else if (!addresses.Start(LinkLocalFor(config.devices.front().mac, SIM_SALT_HELPER),
                                    error)) {
            status = Fail(EXIT_SETUP, error);
        } else {
            // The web sockets are open before the ready file appears.
            web.Start();
            responder.Boot();
            std::cerr << "zvdevsim: playing " << config.devices.size() << " device(s) on "
                      << config.interfaceName;
            if (addresses.Helper() != 0)
                std::cerr << (addresses.Shared() ? ", every reply from " : ", helper ")
                          << FormatIp(addresses.Helper());
            std::cerr << '\n';
            journal.WriteNote("start", std::to_string(config.devices.size()) + " device(s) on " +
                                           config.interfaceName);
            // The last step before the loop. If it fails, the loop is skipped but web.Stop still
            // runs.
            if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, error)) {
                status = Fail(EXIT_SETUP, error);
            } else if (!responder.Run(stopFd, error)) {
                status = Fail(EXIT_SETUP, error);
            } else {
                journal.WriteNote("stop", "signal");
            }
            web.Stop();
        }
        // The address manager's destructor takes back what it added.
    }
    close(stopFd);
    return status;
}
