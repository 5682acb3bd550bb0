// What the simulated device does with the bodies posted to its web server:
// one command of its command language (/UE/ExecCmd) or one RCI request
// document (/UE/rci). Network settings wait for the next reboot; everything
// else is kept in the device's settings list without being acted on. The
// caller holds the network's mutex.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/SimDevice.h"

namespace zvsim {

struct CSimWebResult {
    std::string reply;
    bool ok = true;  // false when the reply reports an error
};

struct CSimCommandArg {
    std::string key;  // as written
    std::string value;
};

// One command split into its words: `verb`, then the bare words (like the
// "config" of "set config"), then the KEY=VALUE arguments in order. Quotes
// group blanks into a value and are removed.
struct CSimCommand {
    std::string verb;
    std::vector<std::string> words;
    std::vector<CSimCommandArg> args;
};

bool ParseCommand(std::string_view text, CSimCommand& command, std::string& error);

// The body of a POST to /UE/ExecCmd: one command, a trailing line feed allowed.
CSimWebResult ExecuteCommand(CSimDevice& device, std::string_view body, ISimLeases& leases,
                             CSimTime now, std::vector<CSimEvent>& events);

// The body of a POST to /UE/rci: one <rci_request version="1.1"> document.
CSimWebResult ExecuteRci(CSimDevice& device, std::string_view body, ISimLeases& leases,
                         CSimTime now, std::vector<CSimEvent>& events);

}  // namespace zvsim
