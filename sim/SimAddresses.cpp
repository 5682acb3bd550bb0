/*
 * Runs the ip tool to put device addresses on one network interface and take them off again.
 * UseSharedAddress, if wanted, comes before Start; Start sets up the helper address and default
 * route, Sync then follows each new list of wanted addresses, and Stop undoes the additions.
 * m_present is a snapshot of what the kernel reports, renewed by Refresh after changes, while
 * m_owned and the two added flags record what this object put there. Removal goes by those
 * records, so that addresses set up by others stay.
 */
#include "sim/SimAddresses.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

extern char** environ;

namespace zvsim {

namespace {

std::string Cidr(uint32_t ip, int prefix) {
    return FormatIp(ip) + "/" + std::to_string(prefix);
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

// Output and error text arrive mixed in output. A program ended by a signal also gives -1, with
// whatever it had printed.
int RunProgram(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    // These pointers borrow argv's strings, which outlive the spawn; the closing null ends the
    // list for exec.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipeFds[2];
    // With O_CLOEXEC the child loses both original pipe ends at exec and keeps just the copies
    // made as its stdout and stderr.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);

    // Root's tools live in sbin, which a lab's PATH may lack.
    pid_t pid = -1;
    int rc = ENOENT;
    if (argv[0].find('/') == std::string::npos) {
        for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
            const std::string path = dir + argv[0];
            if (access(path.c_str(), X_OK) != 0)
                continue;
            rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), environ);
            break;
        }
        // Still ENOENT when none of the four directories held the program; only then is PATH
        // searched.
        if (rc == ENOENT) {
            rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
        }
    } else {
        rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        output = argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    char buf[512];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n > 0) {
            // Past 8192 bytes the text is dropped but still read: a child facing a full pipe would
            // block and never exit.
            if (output.size() < 8192)
                output.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<uint32_t> InterfaceAddresses(const std::string& interfaceName) {
    std::set<uint32_t> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name)
            continue;
        // Secondary addresses show up under labels like "eth0:1" only when labelled;
        // plain secondaries carry the interface's own name.
        const std::string name = a->ifa_name;
        // For "eth0" this takes "eth0" and "eth0:1" but not "eth01", because the colon is part of
        // the prefix compared.
        if (name != interfaceName && name.rfind(interfaceName + ":", 0) != 0)
            continue;
        out.insert(ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr));
    }
    freeifaddrs(list);
    return out;
}

CSimAddressManager::CSimAddressManager(std::string interfaceName, bool enabled)
    : m_interface(std::move(interfaceName)), m_enabled(enabled) {
    // Read once here, so that IsPresent has an answer before Start and also when changes are
    // disabled.
    Refresh();
}

CSimAddressManager::~CSimAddressManager() {
    Stop();
}

// On failure error holds the whole command and the tool's own words, or the exit status when it
// printed nothing, as in "ip -4 addr del ... failed: exit 2". On success error is left alone.
bool CSimAddressManager::Ip(const std::vector<std::string>& args, std::string& error) {
    std::vector<std::string> argv = {"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    const int rc = RunProgram(argv, output);
    if (rc == 0)
        return true;
    std::string line;
    for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
    error = line + " failed: " + (output.empty() ? "exit " + std::to_string(rc) : Trim(output));
    return false;
}

void CSimAddressManager::Refresh() {
    m_present = InterfaceAddresses(m_interface);
}

void CSimAddressManager::UseSharedAddress(uint32_t ip, int prefix) {
    m_shared = true;
    m_helper = ip;
    m_helperPrefix = prefix;
}

bool CSimAddressManager::Start(uint32_t helper, std::string& error) {
    if (!m_enabled)
        return true;
    if (m_shared)
        helper = m_helper;
    // Without this, removing the first address of a subnet drops the other
    // devices' addresses in it too.
    {
        std::ofstream promote("/proc/sys/net/ipv4/conf/" + m_interface + "/promote_secondaries");
        promote << "1\n";
    }
    m_helper = helper;
    Refresh();
    // A helper address that is already there is used but not flagged, so Stop will not remove it.
    if (!IsPresent(helper)) {
        if (!Ip({"-4", "addr", "add", Cidr(helper, m_helperPrefix), "brd", "+", "dev", m_interface},
                error)) {
            return false;
        }
        m_helperAdded = true;
    }
    std::string routeError;
    // The high metric lets a default route with a lower one win. A route that already exists
    // counts as success, but stays unflagged and so survives Stop.
    if (Ip({"-4", "route", "add", "default", "dev", m_interface, "scope", "link", "src",
            FormatIp(helper), "metric", "1000"},
           routeError)) {
        m_routeAdded = true;
    } else if (routeError.find("File exists") == std::string::npos) {
        error = routeError;
        return false;
    }
    Refresh();
    m_helperPresent = IsPresent(helper);
    return true;
}

// When disabled or shared, the wanted list is ignored and only the snapshot is renewed. Otherwise
// removals run before additions, each followed by a fresh look at the interface.
void CSimAddressManager::Sync(const std::vector<CSimIfAddress>& wanted,
                              std::vector<std::string>& log) {
    if (!m_enabled || m_shared) {
        Refresh();
        m_helperPresent = m_helper != 0 && IsPresent(m_helper);
        return;
    }
    const std::set<CSimIfAddress> want(wanted.begin(), wanted.end());
    std::vector<CSimIfAddress> removals;
    for (const auto& a : m_owned) {
        if (!want.count(a))
            removals.push_back(a);
    }
    Change("del", removals, log);
    for (const auto& a : removals) m_owned.erase(a);
    // Read back after removals: a kernel that does not promote secondaries
    // takes them away with their primary, and they must come back.
    Refresh();
    std::vector<CSimIfAddress> additions;
    for (const auto& a : want) {
        // An address that is present already, whoever added it, is not added again and does not
        // become owned here.
        if (!IsPresent(a.ip))
            additions.push_back(a);
    }
    Change("add", additions, log);
    Refresh();
    // Ownership follows what the interface now shows, not the exit status: a batch run with -force
    // can fail on one line and still have added the others.
    for (const auto& a : additions) {
        if (IsPresent(a.ip))
            m_owned.insert(a);
    }
    m_helperPresent = m_helper != 0 && IsPresent(m_helper);
}

void CSimAddressManager::Change(const char* verb, const std::vector<CSimIfAddress>& list,
                                std::vector<std::string>& log) {
    if (list.empty())
        return;
    const bool add = std::strcmp(verb, "add") == 0;
    const std::string done = add ? "added " : "removed ";
    const std::string where = (add ? " to " : " from ") + m_interface;
    // Eight changes start eight ip processes; nine go into one batch file.
    if (list.size() <= BATCH_FROM) {
        std::string error;
        for (const auto& a : list) {
            std::vector<std::string> args = {"-4", "addr", verb, Cidr(a.ip, a.prefix)};
            if (add)
                args.insert(args.end(), {"brd", "+"});
            args.insert(args.end(), {"dev", m_interface});
            log.push_back(Ip(args, error) ? done + Cidr(a.ip, a.prefix) + where : error);
        }
        return;
    }
    // Hundreds of devices: one ip process reads all the changes from a file.
    char path[] = "/tmp/zvdevsim-batch-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        log.push_back(std::string("cannot write an ip batch file: ") + std::strerror(errno));
        return;
    }
    std::string batch;
    for (const auto& a : list) {
        batch += std::string("addr ") + verb + " " + Cidr(a.ip, a.prefix) + (add ? " brd +" : "") +
                 " dev " + m_interface + "\n";
    }
    // A short write counts as failure, so that ip is never given half a list. The file is removed
    // in either case.
    const bool written =
        write(fd, batch.data(), batch.size()) == static_cast<ssize_t>(batch.size());
    close(fd);
    std::string error;
    if (!written) {
        log.push_back(std::string("cannot write an ip batch file: ") + std::strerror(errno));
    } else if (Ip({"-4", "-force", "-batch", path}, error)) {
        log.push_back(done + std::to_string(list.size()) + " addresses" + where);
    } else {
        log.push_back(error);
    }
    unlink(path);
}

// Device addresses go first, then the route, then the helper address the route names as its
// source. The records are cleared even if a command fails, so a second call, such as the
// destructor's after an explicit Stop, runs no more commands.
void CSimAddressManager::Stop() {
    if (!m_enabled)
        return;
    std::string error;
    std::vector<std::string> log;
    Change("del", {m_owned.begin(), m_owned.end()}, log);
    m_owned.clear();
    if (m_routeAdded) {
        Ip({"-4", "route", "del", "default", "dev", m_interface, "scope", "link", "src",
            FormatIp(m_helper), "metric", "1000"},
           error);
        m_routeAdded = false;
    }
    if (m_helperAdded) {
        Ip({"-4", "addr", "del", Cidr(m_helper, m_helperPrefix), "dev", m_interface}, error);
        m_helperAdded = false;
    }
    Refresh();
    m_helperPresent = false;
}

}  // namespace zvsim
