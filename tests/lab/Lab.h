// The network lab: private network namespaces with simulated devices.
//
// A lab program calls EnterPrivateNetwork (or RunLabTests) first in main(),
// before any thread exists. From then on the process lives in a network
// namespace of its own, the "host namespace": it starts with nothing but
// `lo`, and every bridge, veth and address the lab makes lives there. Each
// simulated device runs in a further namespace of its own, attached to a
// segment (a bridge) through a veth pair whose inner end is `eth0`.
//
// Addresses by convention: 10.1.0.0/24 on the first segment (host 10.1.0.1,
// a second host interface 10.1.0.2), 10.2.0.0/24 on a second segment.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zvlab {

// Moves the process into a private network namespace (a user namespace
// too, so that a normal user can do it), brings `lo` up, turns reverse-path
// filtering off and sets ZV_LAB=1. Call it before any thread is started.
// On failure, *why says what failed and what would help.
bool EnterPrivateNetwork(std::string* why);

// True once EnterPrivateNetwork has succeeded in this process.
bool InPrivateNetwork();

// main() of a lab test program: enters the private network, then runs the
// tests. When that cannot be done, the run fails under CI=true; otherwise
// every test is skipped with the reason and the exit code is
// LAB_SKIPPED_EXIT_CODE (give the ctest entry SKIP_RETURN_CODE 77).
constexpr int LAB_SKIPPED_EXIT_CODE = 77;
int RunLabTests(int argc, char** argv);

// The simulator program: $ZVDEVSIM, else the one built with the project.
std::string SimulatorPath();

// One lab: segments, host interfaces and simulated devices. The destructor
// tears everything down (sims stopped, links deleted, temp dir removed).
// Needs the private network; all calls fail before EnterPrivateNetwork.
// Use it from one thread; start sims from a thread that outlives them (a
// sim dies with the thread that started it, so a crashed test leaves none).
class CLab {
public:
    CLab();
    ~CLab();
    CLab(const CLab&) = delete;
    CLab& operator=(const CLab&) = delete;

    // A bridge named `name` (at most 15 of [A-Za-z0-9_.-]) with multicast
    // snooping off, so every port hears every multicast datagram.
    bool AddSegment(const std::string& name);

    // A host NIC on the segment with address `cidr` ("10.1.0.1/24"); returns
    // its interface name, empty on failure.
    std::string AddHostInterface(const std::string& segment, const std::string& cidr);

    // Starts zvdevsim in its own namespace on the segment with the given
    // JSON configuration and waits until it is listening (at most 10 s).
    // Returns the sim's index, -1 on failure (see LastError).
    int StartSim(const std::string& segment, const std::string& configJson,
                 std::vector<std::string> extraArgs = {});

    // SIGTERM, then SIGKILL after 3 s. Returns the exit code of the sim, or
    // -1 when it was killed by a signal or was not running. Its journal and
    // logs stay readable until the lab is destroyed.
    int StopSim(int sim);

    // The parsed request lines of the sim's journal (one per datagram it
    // received), oldest first.
    std::vector<nlohmann::json> Journal(int sim) const;
    // The sim's own event lines ({"event": ..., "device": ...}), oldest first.
    std::vector<nlohmann::json> JournalEvents(int sim) const;
    std::string JournalPath(int sim) const;
    // What the sim wrote to stderr so far.
    std::string SimStderr(int sim) const;
    // Process id of a running sim, 0 once stopped.
    pid_t SimPid(int sim) const;
    // The host-side end of the sim's veth (plugged into the bridge).
    std::string SimLink(int sim) const;

    // Runs argv (a program and its arguments; found on PATH) inside the
    // sim's network namespace and returns its stdout. On a failure to run
    // or a non-zero exit, LastError says so (stdout is still returned).
    std::string RunInSim(int sim, std::vector<std::string> argv);

    // Runs argv in the host namespace and returns its stdout; like RunInSim.
    std::string RunInHost(std::vector<std::string> argv);

    // The lab's own temp dir (sim configs, journals, logs).
    const std::string& Dir() const { return m_dir; }
    std::string LastError() const { return m_lastError; }

    // Keep the temp dir at teardown (for a look at the journals).
    void KeepDir(bool keep) { m_keepDir = keep; }

private:
    struct CSim {
        pid_t pid = 0;
        std::string link;
        std::string configPath;
        std::string journalPath;
        std::string readyPath;
        std::string stdoutPath;
        std::string stderrPath;
        int exitCode = -1;
    };

    bool Fail(const std::string& message);
    bool Ip(const std::vector<std::string>& args);
    bool ValidSim(int sim) const;
    std::vector<nlohmann::json> JournalLines(int sim, bool events) const;
    int StopProcess(CSim& sim);
    std::string NewLinkName(char kind);
    std::string RunInNetns(int nsFd, const std::vector<std::string>& argv);

    std::string m_dir;
    std::string m_lastError;
    std::vector<std::string> m_segments;
    std::vector<std::string> m_links;  // host-side links that we delete at teardown
    std::vector<CSim> m_sims;
    bool m_keepDir = false;
};

}  // namespace zvlab
