// One JSON line per received datagram, and lines for the devices' own events,
// flushed at once so that a test can read the journal while the simulator runs.
// Passwords never reach it: only whether one was accepted. The bodies of web
// requests are kept as they came, and those may carry PPP account passwords.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimDevice.h"
#include "sim/SimTypes.h"

namespace zvsim {

struct CSimJournalRequest {
    uint32_t from = 0;
    uint16_t fromPort = 0;
    std::string interfaceName;
    size_t length = 0;
    bool hasHeader = false;
    uint16_t type = 0;
    uint32_t magic = 0;
    std::optional<CSimMac> target;
    bool valid = false;
    std::string problem;
    std::vector<CSimMac> devices;                          // those that handled it
    std::vector<std::pair<CSimMac, std::string>> skipped;  // addressed but quiet, and why
    CSimPassword password = CSimPassword::None;
    int replies = 0;
    int delayed = 0;  // of `replies`, sent later
    int64_t junk = 0;  // junk datagrams sent in place of replies
    int droppedReplies = 0;  // made, then lost on the way back
};

// One request to a device's web server. Never its Authorization header.
struct CSimJournalHttp {
    std::string from;  // the client's address
    int fromPort = 0;
    std::string to;  // address:port it came in on
    CSimMac device{};
    std::string method;
    std::string path;
    std::string version;  // "HTTP/1.0"
    std::string body;     // as received: a test device's journal keeps PPP passwords in it
    std::optional<std::string> user;  // the authenticated user
    std::string auth;                 // "basic", "digest" or "" (null) for the accepted scheme
    std::string authProblem;          // why credentials were refused
    std::optional<int> status;
    std::optional<std::string> reply;
    std::string misbehave;  // the fault played on this reply
};

class CSimJournal {
public:
    CSimJournal() = default;
    ~CSimJournal();
    CSimJournal(const CSimJournal&) = delete;
    CSimJournal& operator=(const CSimJournal&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }

    void WriteRequest(const CSimJournalRequest& entry);
    void WriteEvent(const CSimEvent& event);
    void WriteHttp(const CSimJournalHttp& entry);
    // Free-form event line: {"time":..., "event": name, "detail": detail}.
    void WriteNote(const std::string& name, const std::string& detail);

    // The lines as they are written, for tests and --verbose.
    static std::string RequestLine(const CSimJournalRequest& entry, const std::string& time);
    static std::string EventLine(const CSimEvent& event, const std::string& time);
    static std::string HttpLine(const CSimJournalHttp& entry, const std::string& time);
    // "2024-05-01T12:00:00.123Z"
    static std::string Now();

private:
    void Write(const std::string& line);

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

}  // namespace zvsim
