/*
 * Gives each reachable simulated device its own listener and answers HTTP requests in that
 * device's name. Sync compares the endpoints the network wants with the open listeners, closes
 * those that no longer match and opens what is lacking; closed ones move to m_retired, where the
 * reaper thread waits for their last connections. A request runs through Handle on a listener's
 * worker thread: device state, faults, authentication, command, reply, journal, events. The
 * network's mutex guards the devices and m_mutex the listener tables; they are taken one after the
 * other, never nested, and no HTTP listener is waited for with m_mutex held.
 */
#include "sim/SimWebServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>

#include "sim/SimWebAuth.h"
#include "sim/SimWebCommands.h"

namespace zvsim {

namespace {

// Per device: a wizard posts one request at a time.
constexpr size_t WORKER_THREADS = 2;
// Connections a silent device holds open at most; the oldest goes first.
constexpr size_t MAX_HELD = 64;
// What the journal keeps of a long reply.
constexpr size_t JOURNAL_REPLY_MAX = 1024;

const char* PATH_EXEC_CMD = "/UE/ExecCmd";
const char* PATH_RCI = "/UE/rci";

std::string Where(const CSimWebEndpoint& e) {
    return FormatIp(e.ip) + ":" + std::to_string(e.port);
}

// Sync uses this to decide which sockets exist, Handle to turn away a request that came in before
// Sync closed its socket. It reads device state, so the caller holds the network's mutex.
bool Serving(const CSimDevice& d) {
    return d.Config().http && d.HasUsableAddress() && !d.IsRebooting();
}

// Only SO_REUSEADDR, never SO_REUSEPORT: a second socket on the same address
// must fail rather than share the connections. IP_FREEBIND lets the socket
// open before the responder has put the address on the interface.
void ListenOptions(int fd) {
    // These options count only if set before bind, which is why both kinds of listener apply them
    // between creating and binding the socket.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof on);
    // Keeps the descriptor from leaking into a program started with exec.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// cpp-httplib hands a handler no socket. A connection that the link is to
// lose is found among the process's sockets by its two ends and shut, so
// that the client gets no answer at all; cpp-httplib's own reply then goes
// nowhere and it closes the socket as usual.
bool ShutConnection(const httplib::Request& req) {
    // inet_pton yields the addresses in network byte order, so they compare directly with s_addr
    // below, while the ports need ntohs. Anything but dotted IPv4 ends the search here.
    in_addr local{};
    in_addr remote{};
    if (inet_pton(AF_INET, req.local_addr.c_str(), &local) != 1 ||
        inet_pton(AF_INET, req.remote_addr.c_str(), &remote) != 1) {
        return false;
    }
    std::error_code error;
    // With the error_code overload, a directory that cannot be opened gives an empty loop and so
    // false, not an exception. The entry names are the descriptor numbers.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        int type = 0;
        socklen_t typeSize = sizeof type;
        sockaddr_in mine{};
        sockaddr_in theirs{};
        socklen_t mineSize = sizeof mine;
        socklen_t theirsSize = sizeof theirs;
        // The order weeds out strangers: SO_TYPE fails on files and pipes, and getpeername fails
        // on a listening socket, which has the same local end but no peer.
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirsSize) != 0 ||
            mine.sin_family != AF_INET || theirs.sin_family != AF_INET) {
            continue;
        }
        if (mine.sin_addr.s_addr == local.s_addr && ntohs(mine.sin_port) == req.local_port &&
            theirs.sin_addr.s_addr == remote.s_addr && ntohs(theirs.sin_port) == req.remote_port) {
            // shutdown ends the connection but leaves the descriptor open. A close here would free
            // the number for reuse while cpp-httplib still means to close it.
            return shutdown(fd, SHUT_RDWR) == 0;
        }
    }
    return false;
}

// A string of 1500 bytes comes back as its first 1024 followed by "... (1500 bytes)"; up to 1024
// bytes it is unchanged.
std::string Clip(const std::string& s) {
    if (s.size() <= JOURNAL_REPLY_MAX)
        return s;
    return s.substr(0, JOURNAL_REPLY_MAX) + "... (" + std::to_string(s.size()) + " bytes)";
}

}  // namespace

// One socket with its threads. The calls go Open, BeginClose, Finish. Closing has two halves
// because BeginClose runs with the server's m_mutex held, while Finish may wait for a handler that
// itself needs that mutex in Sync.
class CSimWebServer::CListener {
public:
    explicit CListener(CSimWebEndpoint at) : m_at(at) {}
    virtual ~CListener() = default;
    virtual bool Open(std::string& error) = 0;
    // The listening socket is closed when this returns.
    virtual void BeginClose() = 0;
    // Waits for the connections still being served.
    virtual void Finish() = 0;
    const CSimWebEndpoint& At() const { return m_at; }

protected:
    // Fixed for life: Sync compares it with the wanted endpoints, so a change of address, port or
    // silence means a new listener, not an altered one.
    const CSimWebEndpoint m_at;
};

class CSimWebServer::CHttpListener : public CSimWebServer::CListener {
public:
    CHttpListener(CSimWebServer& owner, CSimWebEndpoint at) : CListener(at), m_owner(owner) {}
    // Stop first, then join: the accept loop ends only when stopped, so the other order would wait
    // forever. Both calls do nothing if they were made before or if Open failed.
    ~CHttpListener() override {
        BeginClose();
        Finish();
    }

    bool Open(std::string& error) override {
        m_server = std::make_unique<httplib::Server>();
        // cpp-httplib takes ownership of the pool. A worker stays with its connection while that
        // is kept alive, so idle clients use up workers too.
        m_server->new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
        // Replaces the library's own default socket options.
        m_server->set_socket_options(ListenOptions);
        m_server->set_payload_max_length(MAX_BODY);
        m_server->set_read_timeout(5, 0);
        m_server->set_write_timeout(5, 0);
        // Short, so that closing a socket does not wait long for idle clients.
        m_server->set_keep_alive_timeout(1);
        // Capturing this is sound because the destructor joins the threads before the members go.
        // Both workers share the listener's one m_auth.
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            m_owner.Handle(m_at, m_auth, req, res);
        };
        // Every path and each of these methods goes to Handle, so that a wrong path or method is
        // authenticated, journaled and refused there and not by the library. Get handlers also
        // receive HEAD requests.
        m_server->Get(".*", handler);
        m_server->Post(".*", handler);
        m_server->Put(".*", handler);
        m_server->Delete(".*", handler);
        m_server->Patch(".*", handler);
        m_server->Options(".*", handler);
        // Binding is split from the accept loop so that a failure is known here, on the caller's
        // thread, and can be returned. The reset leaves nothing for BeginClose to stop.
        if (!m_server->bind_to_port(FormatIp(m_at.ip), m_at.port)) {
            error = "cannot listen on " + Where(m_at) + " (in use, or not permitted)";
            m_server.reset();
            return false;
        }
        // m_done is set when the loop has returned, so that the wait below also ends if the loop
        // quits before is_running was ever seen true.
        m_thread = std::thread([this] {
            m_server->listen_after_bind();
            m_done = true;
        });
        // stop() is a no-op until the loop runs; wait for it so that a close
        // right after opening cannot be lost.
        while (!m_server->is_running() && !m_done) std::this_thread::yield();
        return true;
    }

    void BeginClose() override {
        if (m_server && !m_closed) {
            // Sync or Stop calls this first and the destructor again later; the flag keeps the
            // second call from stopping the server twice.
            m_closed = true;
            m_server->stop();
        }
    }

    // The thread ends only after cpp-httplib has shut down its worker pool, so this join covers
    // the requests in progress as well. It must not run on one of those workers, which would wait
    // for itself.
    void Finish() override {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    CSimWebServer& m_owner;
    CSimWebAuth m_auth;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    // Written by the listening thread and read by the one in Open, hence atomic.
    std::atomic<bool> m_done{false};
    bool m_closed = false;
};

// Plays a device whose web server hangs: takes the connection, never reads
// or answers, and lets it go only when the socket closes.
class CSimWebServer::CSilentListener : public CSimWebServer::CListener {
public:
    CSilentListener(CSimWebServer& owner, CSimWebEndpoint at) : CListener(at), m_owner(owner) {}
    // m_wake is closed last, because Loop polls it until BeginClose has joined the thread.
    ~CSilentListener() override {
        BeginClose();
        if (m_wake >= 0)
            close(m_wake);
    }

    bool Open(std::string& error) override {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // If only one of the two could be created, it stays in its member and the destructor
        // closes it.
        if (m_fd < 0 || m_wake < 0) {
            error = std::string("cannot create a socket: ") + std::strerror(errno);
            return false;
        }
        ListenOptions(m_fd);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(m_at.port);
        // Endpoint addresses and ports are kept in host order and converted only here.
        addr.sin_addr.s_addr = htonl(m_at.ip);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(m_fd, 16) != 0) {
            // The text is built before close, which may change errno.
            error = "cannot listen on " + Where(m_at) + ": " + std::strerror(errno);
            close(m_fd);
            m_fd = -1;
            return false;
        }
        m_thread = std::thread([this] { Loop(); });
        return true;
    }

    // Joins at once, even with m_mutex held: Loop calls only Note, which does not take that mutex,
    // and the wake-up ends its poll without delay. The socket is closed after the join so that
    // Loop never polls a number already reused.
    void BeginClose() override {
        if (m_thread.joinable()) {
            // An eventfd takes writes of eight bytes. Nobody reads the counter back, so it stays
            // readable and the wake-up cannot be missed, even if Loop is not in poll at that
            // moment.
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

    // Nothing is left to wait for, as BeginClose has already joined the thread that owns the held
    // connections.
    void Finish() override {}

private:
    void Loop() {
        // Owned by this thread alone, oldest in front, so it needs no lock.
        std::deque<int> held;
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Looked at before the listening socket, so that a steady stream of new connections
            // cannot delay the close.
            if (fds[1].revents)
                break;
            if (!(fds[0].revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const int c = accept4(m_fd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
            // A client may have gone between poll and accept; that must not end the loop.
            if (c < 0)
                continue;
            // Making room before the push keeps the queue at 64 or fewer: the 65th connection
            // closes the first.
            if (held.size() >= MAX_HELD) {
                close(held.front());
                held.pop_front();
            }
            held.push_back(c);
            m_owner.Note("http-silent", m_at.mac,
                         "connection from " + FormatIp(ntohl(from.sin_addr.s_addr)) + ":" +
                             std::to_string(ntohs(from.sin_port)) + " to " + Where(m_at) +
                             " held open, never answered");
        }
        // Only now do the remaining clients see their connection end.
        for (const int c : held) close(c);
    }

    CSimWebServer& m_owner;
    int m_fd = -1;
    int m_wake = -1;
    std::thread m_thread;
};

// Opens nothing yet. The network and the journal are held by reference and must outlive the
// server.
CSimWebServer::CSimWebServer(CSimNetwork& network, CSimJournal& journal, CSimWebOptions options)
    : m_network(network), m_journal(journal), m_options(options) {}

CSimWebServer::~CSimWebServer() {
    Stop();
}

// m_started must be set before Sync, which does nothing without it, and m_mutex released, since
// Sync takes it again and it is not recursive. A second call has no effect.
void CSimWebServer::Start() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
        m_reaper = std::thread([this] { Reap(); });
    }
    Sync();
}

// Takes a copy of the wanted endpoints under the network's mutex and lets go of it before taking
// m_mutex. Callers must hold neither.
void CSimWebServer::Sync() {
    std::vector<CSimWebEndpoint> wanted;
    {
        std::lock_guard<std::mutex> lock(m_network.Mutex());
        for (const auto& d : m_network.Devices()) {
            if (Serving(*d)) {
                wanted.push_back({d->Mac(), d->Net().ip, d->Config().httpPort,
                                  d->Config().misbehave.httpSilent});
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started || m_stopping)
        return;
    // Closing comes before opening so that an address or port given up by one device is free for
    // another. A device going from port 80 to 8080 fails the comparison, loses its listener here
    // and gets a new one in the second loop.
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->second->At()) != wanted.end()) {
            ++it;
            continue;
        }
        it->second->BeginClose();
        Note("http-close", it->first, Where(it->second->At()));
        // Not finished here, because Sync can run on a worker of this very listener, when a
        // request changed the device's address. Waiting for that worker would then never end.
        m_retired.push_back(std::move(it->second));
        it = m_listeners.erase(it);
    }
    bool failed = false;
    for (const auto& w : wanted) {
        // What survived the first loop matches its wanted endpoint exactly, so the MAC alone tells
        // that nothing needs doing.
        if (m_listeners.count(w.mac))
            continue;
        std::unique_ptr<CListener> l;
        if (w.silent)
            l = std::make_unique<CSilentListener>(*this, w);
        else
            l = std::make_unique<CHttpListener>(*this, w);
        std::string error;
        if (l->Open(error)) {
            Note("http-listen", w.mac, Where(w) + (w.silent ? " (silent)" : ""));
            // Forgotten on success, so that a later failure of the same endpoint is reported
            // again.
            m_failed.erase(w);
            m_listeners[w.mac] = std::move(l);
        } else {
            failed = true;
            // Said once; the retries stay quiet.
            if (m_failed.insert(w).second)
                Note("http-failed", w.mac, error);
        }
    }
    // Overwritten by each pass, so one without failures ends the retries. The notification hands
    // the listeners retired above to the reaper.
    m_retry = failed;
    m_cv.notify_all();
}

// Must not be called from a request handler, since it waits for the handlers to end. A repeated
// call returns at once.
void CSimWebServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        // Set in the same locked section that empties m_listeners, so that a Sync from a request
        // still running cannot open a socket afterwards.
        m_stopping = true;
        for (auto& [mac, l] : m_listeners) {
            l->BeginClose();
            m_retired.push_back(std::move(l));
        }
        m_listeners.clear();
        m_cv.notify_all();
    }
    // Joined without m_mutex, which the reaper needs to fetch the listeners just retired.
    if (m_reaper.joinable())
        m_reaper.join();
    // Without Start there is no reaper; nothing can have been opened either.
    for (auto& l : m_retired) l->Finish();
    m_retired.clear();
}

// The one place where listeners are normally waited for and destroyed, on a thread that serves no
// requests and so cannot end up waiting for itself.
void CSimWebServer::Reap() {
    for (;;) {
        std::vector<std::unique_ptr<CListener>> done;
        bool retry = false;
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A socket that failed to open (its address still held by a socket
            // being closed, say) is tried again after a while.
            const auto wait = m_retry ? std::chrono::seconds(1) : std::chrono::seconds(60);
            // The condition is tested before sleeping, so listeners retired while the reaper was
            // busy are picked up at once.
            m_cv.wait_for(lock, wait, [this] { return m_stopping || !m_retired.empty(); });
            done.swap(m_retired);
            retry = m_retry;
            stopping = m_stopping;
        }
        // Runs on the swapped-out list without the lock: a handler being waited for may be inside
        // Sync, waiting for m_mutex.
        for (auto& l : done) l->Finish();
        const bool closedSome = !done.empty();
        // Destroys the listeners before the Sync below, so that what they held is released when it
        // tries to bind again.
        done.clear();
        // The thread leaves only with m_retired empty, so the join in Stop means that the retired
        // listeners are finished.
        if (stopping) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_retired.empty())
                return;
            continue;
        }
        if (retry || closedSome)
            Sync();
    }
}

// A copy in MAC order. Endpoints that failed to open or are winding down are not in it.
std::vector<CSimWebEndpoint> CSimWebServer::Endpoints() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CSimWebEndpoint> out;
    for (const auto& [mac, l] : m_listeners) out.push_back(l->At());
    return out;
}

// Takes no m_mutex, so Sync can call it with the mutex held, and Loop while BeginClose waits for
// it.
void CSimWebServer::Note(const std::string& name, const CSimMac& mac, const std::string& detail) {
    const CSimEvent ev{name, mac, detail, std::nullopt};
    m_journal.WriteEvent(ev);
    if (m_options.verbose)
        std::cerr << "zvdevsim: " << CSimJournal::EventLine(ev, CSimJournal::Now()) << '\n';
}

// Handle calls this once on each way out, so a dropped or refused request leaves an entry too.
// Requests the library rejects itself, such as oversized bodies, never get that far.
void CSimWebServer::Journal(const CSimJournalHttp& entry) {
    m_journal.WriteHttp(entry);
    if (m_options.verbose)
        std::cerr << "zvdevsim: " << CSimJournal::HttpLine(entry, CSimJournal::Now()) << '\n';
}

// With a poster, journaling and Sync are left to the receiver. Without one, Sync runs here on the
// worker thread and takes both mutexes, so neither may be held. The poster is read without a lock
// and has to be set before Start.
void CSimWebServer::Deliver(std::vector<CSimEvent> events) {
    if (events.empty())
        return;
    if (m_poster) {
        m_poster(std::move(events));
        return;
    }
    for (const auto& ev : events) {
        m_journal.WriteEvent(ev);
        if (m_options.verbose)
            std::cerr << "zvdevsim: " << CSimJournal::EventLine(ev, CSimJournal::Now()) << '\n';
    }
    Sync();
}

void CSimWebServer::Handle(const CSimWebEndpoint& at, CSimWebAuth& auth,
                           const httplib::Request& req, httplib::Response& res) {
    // One time for the whole request, so the authentication and the command agree on it.
    const CSimTime now = CSimClock::now();
    CSimJournalHttp entry;
    entry.from = req.remote_addr;
    entry.fromPort = req.remote_port;
    entry.to = Where(at);
    entry.device = at.mac;
    entry.method = req.method;
    entry.path = req.path;
    entry.version = req.version;
    entry.body = req.body;

    auto answer = [&](int status, const std::string& text) {
        res.status = status;
        res.set_content(text, "text/plain");
        entry.status = status;
        entry.reply = text;
    };

    bool here = false;
    bool lost = false;
    std::string password;
    CSimMisbehave bad;
    {
        std::lock_guard<std::mutex> lock(m_network.Mutex());
        // Copies what the checks below need, so that authentication runs without holding up the
        // network. An unknown device leaves `here` false.
        if (CSimDevice* d = m_network.Find(at.mac)) {
            // A request that raced a reboot or a move finds nobody home.
            here = Serving(*d) && d->Net().ip == at.ip && d->Config().httpPort == at.port;
            // Asked only when the device is really there, and once per request.
            lost = here && d->DropsHttpConnection();
            password = d->Config().password;
            bad = d->Config().misbehave;
        }
    }
    if (!here) {
        answer(503, "Service Unavailable");
        Journal(entry);
        return;
    }
    if (lost) {
        // Nothing carried out, nothing answered.
        entry.misbehave = ShutConnection(req) ? "dropHttp" : "dropHttp (connection not found)";
        Journal(entry);
        return;
    }

    // set_header adds and does not replace, so each challenge becomes a header of its own.
    auto challenge = [&](bool stale) {
        for (const auto& value : auth.Challenges(now, stale))
            res.set_header("WWW-Authenticate", value);
        answer(401, "Unauthorized");
    };
    // Comes before the check, so even correct credentials are refused.
    if (bad.http401) {
        entry.misbehave = "http401";
        challenge(false);
        Journal(entry);
        return;
    }
    // Takes the target and not the path, because a digest is computed over the URI as sent, query
    // included.
    const CSimAuthResult a = auth.Check(req.get_header_value("Authorization"), req.method,
                                        req.target, SIM_WEB_USER, password, now);
    if (!a.ok) {
        entry.authProblem = a.problem;
        // A stale challenge lets a client repeat the request with the new nonce without asking the
        // user again.
        challenge(a.stale);
        Journal(entry);
        return;
    }
    entry.user = SIM_WEB_USER;
    entry.auth = a.scheme == CSimAuthScheme::Basic ? "basic" : "digest";

    // Only an authenticated client sees this fault, and its command is not carried out.
    if (bad.http500) {
        entry.misbehave = "http500";
        answer(500, "Internal Server Error");
        Journal(entry);
        return;
    }

    int status = 200;
    std::string reply;
    std::string type = "text/plain";
    std::vector<CSimEvent> events;
    const bool exec = req.path == PATH_EXEC_CMD;
    const bool rci = req.path == PATH_RCI;
    if ((exec || rci) && req.method == "POST") {
        // Taken anew, as the lock was released for authentication. It ends with this block, before
        // Deliver, which may need the same mutex through Sync.
        std::lock_guard<std::mutex> lock(m_network.Mutex());
        CSimDevice& d = *m_network.Find(at.mac);  // devices never go away
        const CSimWebResult r = rci ? ExecuteRci(d, req.body, m_network, now, events)
                                    : ExecuteCommand(d, req.body, m_network, now, events);
        // r.ok is not consulted: an error in a command travels in the body, under status 200.
        reply = r.reply;
        if (rci)
            type = "text/xml";
    } else if (exec || rci) {
        status = 405;
        reply = "Method Not Allowed";
        res.set_header("Allow", "POST");
    } else {
        status = 404;
        reply = "Not Found";
    }
    // The command has been carried out by now. The faults below spoil only the reply, and the
    // first one set wins.
    res.status = status;
    entry.status = status;

    if (bad.httpCloseMidReply) {
        // The whole length announced, half of it sent.
        const std::string sent = reply.substr(0, reply.size() / 2);
        entry.misbehave = "httpCloseMidReply";
        entry.reply = sent;
        // The provider runs after Handle has returned, so it captures `sent` by value. A reply of
        // 11 bytes is announced as 11, and the connection closes after 5.
        res.set_content_provider(reply.size(), type,
                                 [sent](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= sent.size())
                                         return false;  // closes the connection
                                     return sink.write(sent.data() + offset, sent.size() - offset);
                                 });
    } else if (bad.httpContentLength) {
        const uint64_t announced = *bad.httpContentLength;
        std::string sent = reply;
        // Keeps the body at least one byte short of the announcement. With 10 announced, a 20-byte
        // reply is cut to 9; with 100 announced, all 20 go out and 80 are missing.
        if (sent.size() >= announced)
            sent.resize(static_cast<size_t>(announced - 1));
        entry.misbehave = "httpContentLength " + std::to_string(announced);
        entry.reply = sent;
        res.set_content_provider(static_cast<size_t>(announced), type,
                                 [sent](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= sent.size())
                                         return false;
                                     return sink.write(sent.data() + offset, sent.size() - offset);
                                 });
    } else if (bad.httpNoContentLength) {
        // The reply, padded to the size asked for, delimited by the close alone.
        const uint64_t total = *bad.httpNoContentLength;
        // The reply as far as it fits: with a total of 1000 a 300-byte reply stays whole and 700
        // bytes of x follow, with a total of 100 it is cut to 100.
        std::string head =
            reply.substr(0, static_cast<size_t>(std::min<uint64_t>(reply.size(), total)));
        entry.misbehave = "httpNoContentLength " + std::to_string(total);
        // At most 1024 bytes of padding are built for the journal, however large the total is.
        entry.reply = Clip(head + std::string(static_cast<size_t>(std::min<uint64_t>(
                                                  total - head.size(), JOURNAL_REPLY_MAX)),
                                              'x'));
        res.set_content_provider(type, [head, total](size_t offset, httplib::DataSink& sink) {
            if (offset >= total)
                return false;  // all sent: the close ends the body
            std::string chunk;
            // First the head, then padding in pieces, so a huge total needs little memory. For a
            // total of 40000 and a head of 300 the pieces are 300, 16384, 16384 and 6932 bytes.
            if (offset < head.size())
                chunk = head.substr(offset);
            else
                chunk.assign(static_cast<size_t>(std::min<uint64_t>(total - offset, 16384)), 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    } else {
        res.set_content(reply, type);
        entry.reply = reply;
    }
    // Journaled before Deliver, so that the request stands ahead of the events written there. The
    // library sends the reply only after this returns; if Sync closes the listener meanwhile, the
    // reaper waits for that.
    Journal(entry);
    Deliver(std::move(events));
}

}  // namespace zvsim
