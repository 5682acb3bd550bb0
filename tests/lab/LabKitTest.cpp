// Checks of the lab kit itself: private namespaces, a sim on a segment,
// its journal, and a teardown that leaves nothing behind.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "tests/lab/Lab.h"

namespace {

using zvlab::CLab;

// Runs the lab against the real kernel: tests build segments and sims through CLab, then check the
// result by other means, such as getifaddrs, /proc, waitpid and the sim's journal. The two
// teardown tests keep their CLab in an inner scope, so its destructor has finished before they
// look for leftover processes, links and files. The tests share one process, so a link or a
// ZVDEVSIM value left by one would disturb the next. main leaves it to RunLabTests to enter the
// private network before any test body runs.
const char* const ONE_DEVICE = R"({
  "devices": [ { "mac": "02:00:00:11:22:33", "product": "Termora KX 8", "ports": 8,
                 "ip": "10.1.0.20", "mask": "255.255.255.0", "gateway": "10.1.0.1",
                 "dhcp": false } ]
})";

std::set<std::string> InterfaceNames() {
    std::set<std::string> names;
    struct if_nameindex* list = if_nameindex();
    // The array ends with an entry whose index is 0. A failed call gives null and so an empty set,
    // which never equals {"lo"}: the checks then fail instead of passing by accident.
    for (struct if_nameindex* entry = list; entry && entry->if_index != 0; ++entry) {
        names.insert(entry->if_name);
    }
    if_freenameindex(list);
    return names;
}

// Interface name -> its IPv4 addresses.
std::multimap<std::string, std::string> HostAddresses() {
    std::multimap<std::string, std::string> addresses;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return addresses;
    }
    for (struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs also lists link-layer and IPv6 entries, and ifa_addr is null for an interface
        // without an address.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN];
            auto* in = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            addresses.emplace(entry->ifa_name, text);
        }
    }
    freeifaddrs(list);
    return addresses;
}

// stat follows the /proc link to the namespace itself, so processes in the same network namespace
// give the same inode number. 0 means the path could not be read.
ino_t NetnsInode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// One discovery request (broadcast MAC) from `source` to the group; only
// what the sim hears is looked at here.
bool SendDiscovery(const char* source) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    in_addr outgoing = local.sin_addr;
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(2362);
    inet_pton(AF_INET, "224.0.5.128", &group.sin_addr);
    // Eight bytes and then the six of the broadcast MAC make 14, the length the journal must
    // report.
    const unsigned char request[14] = {'Z', 'U',  'V',  'O',  0,    1,    0,
                                       6,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Both settings are needed: bind fixes the source address that the journal shows as "from",
    // and IP_MULTICAST_IF picks the NIC. Without the latter, routing would choose the NIC, and
    // both sends could leave through the same one.
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
              setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing) == 0 &&
              sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&group),
                     sizeof group) == static_cast<ssize_t>(sizeof request);
    close(fd);
    return ok;
}

// Delivery is asynchronous, so this polls every 20 ms for up to 5 s. On a timeout it returns what
// is there, so the caller must check the size.
std::vector<nlohmann::json> WaitForJournal(const CLab& lab, int sim, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<nlohmann::json> lines = lab.Journal(sim);
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = lab.Journal(sim);
    }
    return lines;
}

// True when no descendant of this process is alive (zombies are reaped).
// Needs this process to be the subreaper of its descendants.
bool NoDescendantsLeft() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        // A positive pid is a zombie just reaped, so the loop goes straight on to the next. 0
        // means children exist but none has exited, and only then does the 2 s deadline count.
        // ECHILD means none is left.
        pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid < 0 && errno == ECHILD) {
            return true;
        }
        if (pid == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

TEST(LabKit, ProcessRunsInAPrivateNetwork) {
    ASSERT_TRUE(zvlab::InPrivateNetwork());
    // Nothing of the machine's network is visible: a fresh namespace has lo alone.
    EXPECT_EQ(InterfaceNames(), std::set<std::string>{"lo"});
    const char* lab = std::getenv("ZV_LAB");
    EXPECT_STREQ(lab ? lab : "", "1");
    std::ifstream rpFilter("/proc/sys/net/ipv4/conf/all/rp_filter");
    // Stays -1 when the file cannot be opened, so that case fails too.
    int value = -1;
    rpFilter >> value;
    EXPECT_EQ(value, 0);
}

TEST(LabKit, SimOnASegmentWithTwoHostInterfaces) {
    // Orphaned grandchildren are now reparented to this process; otherwise waitpid in
    // NoDescendantsLeft could not see them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    pid_t simPid = 0;
    std::string dir, first, second, simLink;
    {
        CLab lab;
        ASSERT_TRUE(lab.AddSegment("lan")) << lab.LastError();
        first = lab.AddHostInterface("lan", "10.1.0.1/24");
        second = lab.AddHostInterface("lan", "10.1.0.2/24");
        ASSERT_FALSE(first.empty()) << lab.LastError();
        ASSERT_FALSE(second.empty()) << lab.LastError();
        auto addresses = HostAddresses();
        auto hasAddress = [&](const std::string& name, const std::string& address) {
            auto [begin, end] = addresses.equal_range(name);
            for (auto it = begin; it != end; ++it) {
                if (it->second == address) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(hasAddress(first, "10.1.0.1"));
        EXPECT_TRUE(hasAddress(second, "10.1.0.2"));

        int sim = lab.StartSim("lan", ONE_DEVICE);
        ASSERT_GE(sim, 0) << lab.LastError();
        // Copied now, because SimPid gives 0 once the sim is stopped and the lab is gone by the
        // time of the last checks.
        simPid = lab.SimPid(sim);
        simLink = lab.SimLink(sim);
        dir = lab.Dir();
        ASSERT_GT(simPid, 0);
        EXPECT_NE(NetnsInode("/proc/" + std::to_string(simPid) + "/ns/net"),
                  NetnsInode("/proc/self/ns/net"));
        // The journal is there from the start; its event lines are kept apart
        // from the request lines.
        EXPECT_TRUE(std::filesystem::exists(lab.JournalPath(sim)));
        auto events = lab.JournalEvents(sim);
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const nlohmann::json& line) {
            return line.value("event", std::string()) == "start";
        }));
        // Also the baseline for the count of 2 below: no request has been heard yet.
        EXPECT_TRUE(lab.Journal(sim).empty());

        // The sim's namespace has its own lo and eth0 and nothing else, and
        // eth0 carries the address from the device file.
        std::string links = lab.RunInSim(sim, {"ip", "-o", "link", "show"});
        EXPECT_EQ(lab.LastError(), "");
        EXPECT_NE(links.find(": lo:"), std::string::npos) << links;
        // ip prints a veth end as name@peer, hence the '@'.
        EXPECT_NE(links.find(": eth0@"), std::string::npos) << links;
        // With -o each link takes one line, so two newlines mean exactly two links.
        EXPECT_EQ(std::count(links.begin(), links.end(), '\n'), 2) << links;
        std::string addr = lab.RunInSim(sim, {"ip", "-4", "addr", "show", "dev", "eth0"});
        EXPECT_NE(addr.find("inet 10.1.0.20/24"), std::string::npos) << addr;

        // The bridge floods the group to the sim: a PC with two NICs on one
        // LAN is heard twice.
        ASSERT_TRUE(SendDiscovery("10.1.0.1"));
        ASSERT_TRUE(SendDiscovery("10.1.0.2"));
        auto journal = WaitForJournal(lab, sim, 2);
        ASSERT_EQ(journal.size(), 2u) << lab.SimStderr(sim);
        // A set, as the arrival order does not matter. Two lines with two different senders also
        // show that neither datagram was recorded twice.
        std::set<std::string> senders;
        for (const nlohmann::json& line : journal) {
            senders.insert(line.value("from", std::string()));
            EXPECT_EQ(line.value("interface", std::string()), "eth0") << line.dump();
            EXPECT_EQ(line.value("length", -1), 14) << line.dump();
        }
        EXPECT_EQ(senders, (std::set<std::string>{"10.1.0.1", "10.1.0.2"}));

        // 0 shows that the sim ended by itself on SIGTERM; a SIGKILL would give -1.
        EXPECT_EQ(lab.StopSim(sim), 0) << lab.SimStderr(sim);
        EXPECT_EQ(lab.SimPid(sim), 0);
        EXPECT_EQ(lab.Journal(sim).size(), 2u) << "the journal outlives the sim";
    }
    // Signal 0 only tests whether the pid exists. A zombie still exists, so -1 means the sim was
    // reaped as well as ended.
    EXPECT_EQ(kill(simPid, 0), -1);
    EXPECT_TRUE(NoDescendantsLeft());
    EXPECT_EQ(InterfaceNames(), std::set<std::string>{"lo"});
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// A stand-in for a sim that ignores SIGTERM and leaves a child behind: the
// teardown must still end both.
TEST(LabKit, TeardownKillsAStubbornSimAndItsChildren) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string script = std::filesystem::temp_directory_path() /
                         ("zvlab-stubborn-" + std::to_string(getpid()) + ".sh");
    {
        // The inner scope closes the stream before the script is started: Linux refuses to execute
        // a file that is still open for writing.
        std::ofstream out(script);
        // An ignored signal stays ignored in children, so the sleep resists SIGTERM too. The loop
        // takes the argument after --ready-file, and creating that file, even empty, is what lets
        // StartSim succeed. wait then keeps the shell alive.
        out << "#!/bin/sh\n"
               "trap '' TERM\n"
               "while [ $# -gt 0 ]; do [ \"$1\" = --ready-file ] && ready=$2; shift; done\n"
               "sleep 60 &\n"
               ": > \"$ready\"\n"
               "wait\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("ZVDEVSIM", script.c_str(), 1);
    pid_t pid = 0;
    {
        CLab lab;
        ASSERT_TRUE(lab.AddSegment("lan")) << lab.LastError();
        int sim = lab.StartSim("lan", "{}");
        ASSERT_GE(sim, 0) << lab.LastError();
        pid = lab.SimPid(sim);
    }
    unsetenv("ZVDEVSIM");
    std::filesystem::remove(script);
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_TRUE(NoDescendantsLeft());
    EXPECT_EQ(InterfaceNames(), std::set<std::string>{"lo"});
}

TEST(LabKit, FailedStartsSayWhy) {
    struct CCase {
        const char* name;
        const char* segment;
        const char* config;
        const char* simulator;  // null: the real one
        const char* expected;   // part of LastError
    };
    const CCase cases[] = {
        {"unknown segment", "nowhere", ONE_DEVICE, nullptr, "no segment named 'nowhere'"},
        {"no simulator", "lan", ONE_DEVICE, "/nonexistent/zvdevsim", "zvdevsim not found"},
        {"config the sim refuses", "lan", "this is not JSON", nullptr, "before it was ready"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.simulator) {
            setenv("ZVDEVSIM", c.simulator, 1);
        }
        // A new lab for each case, so LastError and sim index 0 cannot come from the case before.
        CLab lab;
        ASSERT_TRUE(lab.AddSegment("lan")) << lab.LastError();
        EXPECT_EQ(lab.StartSim(c.segment, c.config), -1);
        EXPECT_NE(lab.LastError().find(c.expected), std::string::npos) << lab.LastError();
        EXPECT_EQ(lab.SimPid(0), 0);
        unsetenv("ZVDEVSIM");
    }
}

TEST(LabKit, RefusesBadNames) {
    CLab lab;
    // Only allowed characters, but ip would read a leading '-' as an option.
    EXPECT_FALSE(lab.AddSegment("-x"));
    // 19 characters; Linux interface names hold at most 15.
    EXPECT_FALSE(lab.AddSegment("a-name-far-too-long"));
    EXPECT_FALSE(lab.AddSegment("a b"));
    ASSERT_TRUE(lab.AddSegment("lan")) << lab.LastError();
    EXPECT_FALSE(lab.AddSegment("lan"));
    // In turn: no prefix length, an octet above 255, and a segment that was never added.
    EXPECT_EQ(lab.AddHostInterface("lan", "10.1.0.1"), "");
    EXPECT_EQ(lab.AddHostInterface("lan", "10.1.0.300/24"), "");
    EXPECT_EQ(lab.AddHostInterface("wan", "10.1.0.1/24"), "");
}

}  // namespace

int main(int argc, char** argv) {
    return zvlab::RunLabTests(argc, argv);
}
