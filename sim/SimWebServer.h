// The web side of the simulated devices: one listening socket on TCP port 80
// (or the device's httpPort) of each device's own address, serving
// /UE/ExecCmd and /UE/rci behind Basic and Digest authentication. A device
// without a usable address, or while it reboots, has no socket; when its
// address moves, the socket follows. Shares the CSimNetwork with the NVDX
// responder and hands the events of its changes to it.
#pragma once

#include <compare>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimJournal.h"
#include "sim/SimNetwork.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace zvsim {

struct CSimWebOptions {
    bool verbose = false;  // journal lines also to stderr
};

struct CSimWebEndpoint {
    CSimMac mac{};
    uint32_t ip = 0;
    uint16_t port = 80;
    bool silent = false;  // accepts and never answers
    auto operator<=>(const CSimWebEndpoint&) const = default;
};

class CSimWebAuth;

class CSimWebServer {
public:
    using CPoster = std::function<void(std::vector<CSimEvent>)>;

    CSimWebServer(CSimNetwork& network, CSimJournal& journal, CSimWebOptions options = {});
    ~CSimWebServer();
    CSimWebServer(const CSimWebServer&) = delete;
    CSimWebServer& operator=(const CSimWebServer&) = delete;

    // Where the events of a request's changes go (CSimResponder::Post). Without
    // one they are journaled here and the sockets follow at once.
    void SetPoster(CPoster poster) { m_poster = std::move(poster); }

    // Opens the sockets of the devices as they are now.
    void Start();
    // Opens and closes sockets to match the devices. Thread-safe; cheap when
    // nothing changed. A socket that cannot be opened is tried again later.
    void Sync();
    // Closes every socket and waits for the connections in progress.
    void Stop();

    std::vector<CSimWebEndpoint> Endpoints() const;

    // Bodies larger than this get 413.
    static constexpr size_t MAX_BODY = 64 * 1024;

private:
    class CListener;
    class CHttpListener;
    class CSilentListener;

    void Handle(const CSimWebEndpoint& at, CSimWebAuth& auth, const httplib::Request& req,
                httplib::Response& res);
    void Note(const std::string& name, const CSimMac& mac, const std::string& detail);
    void Journal(const CSimJournalHttp& entry);
    void Deliver(std::vector<CSimEvent> events);
    void Reap();

    CSimNetwork& m_network;
    CSimJournal& m_journal;
    CSimWebOptions m_options;
    CPoster m_poster;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_started = false;
    bool m_stopping = false;
    bool m_retry = false;
    std::map<CSimMac, std::unique_ptr<CListener>> m_listeners;
    std::vector<std::unique_ptr<CListener>> m_retired;  // closed, connections winding down
    std::set<CSimWebEndpoint> m_failed;                 // already reported
    std::thread m_reaper;
};

}  // namespace zvsim
