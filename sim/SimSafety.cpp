/*
 * Decides whether the process may start by comparing its network namespace with that of process 1.
 * The verdict begins as refused and turns to allowed in two cases: the namespaces differ, or
 * process 1 cannot be read and the lab flag is set.
 */
#include "sim/SimSafety.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zvsim {

CSimSafety CheckNamespace(const std::string& initNs, const std::string& selfNs,
                          const char* labFlag) {
    CSimSafety out;
    struct stat self {};
    if (stat(selfNs.c_str(), &self) != 0) {
        out.message = "cannot read " + selfNs + " (" + std::strerror(errno) +
                      "), so cannot tell which network namespace this is; refusing to start";
        return out;
    }
    struct stat init {};
    if (stat(initNs.c_str(), &init) == 0) {
        // Device and inode together identify a namespace, whichever path led to it.
        if (init.st_dev == self.st_dev && init.st_ino == self.st_ino) {
            out.message =
                "this is the machine's own network namespace; zvdevsim runs only inside a "
                "private one (see tests/lab, or: unshare -n, ip netns exec)";
            return out;
        }
        out.allowed = true;
        return out;
    }
    // Kept for the message below, as later calls may change errno.
    const int initError = errno;
    // Inside a user namespace process 1 is out of sight; the lab vouches instead.
    if (labFlag != nullptr && std::strcmp(labFlag, "1") == 0) {
        out.allowed = true;
        return out;
    }
    out.message = "cannot read " + initNs + " (" + std::strerror(initError) +
                  ") to make sure this is not the machine's own network namespace; run "
                  "zvdevsim inside the lab (tests/lab), which sets ZV_LAB=1";
    return out;
}

CSimSafety CheckOwnNamespace() {
    return CheckNamespace("/proc/1/ns/net", "/proc/self/ns/net", std::getenv("ZV_LAB"));
}

}  // namespace zvsim
