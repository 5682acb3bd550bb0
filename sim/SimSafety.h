// The simulator answers NVDX requests and moves interface addresses, so it
// must only ever run inside a private network namespace of the lab.
#pragma once

#include <string>

namespace zvsim {

struct CSimSafety {
    bool allowed = false;
    std::string message;  // why it refuses
};

// `initNs` and `selfNs` are the net namespace files of process 1 and of this
// process; `labFlag` is the value of ZV_LAB, or null when unset.
CSimSafety CheckNamespace(const std::string& initNs, const std::string& selfNs,
                          const char* labFlag);

// The same with /proc/1/ns/net, /proc/self/ns/net and the environment.
CSimSafety CheckOwnNamespace();

}  // namespace zvsim
