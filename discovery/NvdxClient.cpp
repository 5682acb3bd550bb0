/*
 * Speaks the discovery protocol over UDP, with one socket per local IPv4 address, sending requests
 * to a group address and matching replies by type and MAC address. A search runs in a worker
 * thread that appends records to the handle's result queue and notifies the targets stored in the
 * handle. Lookups and commands do their waiting in the calling thread and resend the request on a
 * schedule until an answer or the deadline comes. Notification targets must be set before
 * StartWorker, and StopWorker joins the thread before it clears them.
 */
#include "discovery/NvdxClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/MessageTarget.h"

namespace nvdx {

// ---- timer and event ----

void CNvdxTimer::Arm(Millis due) {
    {
        std::lock_guard guard(m_lock);
        m_armed = true;
        m_due = Clock::now() + due;
    }
    // An endless WaitFired on an unarmed timer sleeps without a limit and relies on this to learn
    // of the new due time.
    m_changed.notify_all();
}

// Needs no notification: a waiter that wakes at the old due time finds m_armed false and goes on
// waiting.
void CNvdxTimer::Cancel() {
    std::lock_guard guard(m_lock);
    m_armed = false;
}

bool CNvdxTimer::HasFired() {
    std::lock_guard guard(m_lock);
    if (m_armed && Clock::now() >= m_due) {
        // Disarming here makes each arming report at most once.
        m_armed = false;
        return true;
    }
    return false;
}

bool CNvdxTimer::WaitFired(unsigned int waitMs) {
    const bool endless = waitMs == INFINITE_MS;
    // For an endless wait this value is never consulted; adding INFINITE_MS as a number would set
    // a limit of about 49.7 days instead.
    const auto end = Clock::now() + Millis(endless ? 0 : waitMs);
    std::unique_lock guard(m_lock);
    for (;;) {
        const auto now = Clock::now();
        // Tested before the end of the wait, so a timer that falls due at that same moment still
        // counts as fired.
        if (m_armed && now >= m_due) {
            m_armed = false;
            return true;
        }
        if (!endless && now >= end) {
            return false;
        }
        // Re-arming from the worker moves the due time, so wake on changes.
        if (m_armed) {
            m_changed.wait_until(guard, endless ? m_due : std::min(m_due, end));
        } else if (endless) {
            m_changed.wait(guard);
        } else {
            m_changed.wait_until(guard, end);
        }
    }
}

// Non-blocking, so that Reset and TestAndReset return at once when the event is not set.
CNvdxEvent::CNvdxEvent() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CNvdxEvent::~CNvdxEvent() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void CNvdxEvent::Set() {
    // Repeated calls add up in the eventfd counter, and a single read returns the sum and zeroes
    // it, so several requests collapse into one.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
}

void CNvdxEvent::Reset() {
    uint64_t value = 0;
    [[maybe_unused]] ssize_t n = read(m_fd, &value, sizeof value);
}

bool CNvdxEvent::TestAndReset() {
    uint64_t value = 0;
    return read(m_fd, &value, sizeof value) == sizeof value && value != 0;
}

CSocketSet::~CSocketSet() {
    for (int fd : fds) {
        close(fd);
    }
}

// ---- handles and error state ----

CNvdxList<NVDX_STATE*>& HandleRegistry() {
    // Never deleted, so the list stays usable while other static objects are destroyed at exit.
    static auto* registry = new CNvdxList<NVDX_STATE*>;
    return *registry;
}

void SetLastError(NVDX_STATE* h, int code, const char* message) {
    std::lock_guard guard(h->m_errorLock);
    h->m_lastError = code;
    // strncpy writes no terminator when the message fills the space, hence the explicit zero
    // below; at most 255 characters are kept.
    std::strncpy(h->m_lastMessage, message, sizeof h->m_lastMessage - 1);
    h->m_lastMessage[sizeof h->m_lastMessage - 1] = '\0';
}

void ResetLastError(NVDX_STATE* h) { SetLastError(h, 0, "Operation succeeded"); }

namespace {

void SetTimedOut(NVDX_STATE* h) { SetLastError(h, -2, "Operation timed out"); }

// Datagrams read from one socket before the next wait: enough for a burst of
// answers, small enough that a flood cannot keep a stop request or a
// deadline from being seen.
constexpr int DRAIN_BUDGET = 4096;

// Reads datagrams until one answers (RECORD) or nothing more is waiting.
Receive ReceiveAnswer(NVDX_STATE* h, int socket, uint16_t replyType, const uint8_t* mac,
                      CNvdxRecord& record) {
    for (int budget = DRAIN_BUDGET; budget > 0; --budget) {
        // Prepared anew for each datagram, because a reply from another device may have been
        // decoded into the record before it was dropped.
        PrepareRecord(record, h->m_magic);
        const Receive got = ReceiveReply(h, socket, replyType, mac, record);
        if (got != Receive::DROPPED) {
            return got;
        }
    }
    // The budget is used up. Callers take this as no answer yet, check their deadline and return
    // to whatever is still queued.
    return Receive::DROPPED;
}

// Waits for readable sockets. -1 failed, 0 timed out, otherwise the count;
// readable[i] tells which. A set wakeFd ends the wait early.
int WaitReadable(const std::vector<int>& sockets, Millis timeout, std::vector<bool>& readable,
                 int wakeFd = -1) {
    std::vector<pollfd> fds;
    fds.reserve(sockets.size() + 1);
    for (int fd : sockets) {
        fds.push_back(pollfd{fd, POLLIN, 0});
    }
    if (wakeFd >= 0) {
        fds.push_back(pollfd{wakeFd, POLLIN, 0});
    }
    int n;
    do {
        // After a signal the wait begins again with the full timeout; callers measure their
        // deadlines with a CNvdxTimer, not by counting waits.
        n = poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return -1;
    }
    readable.assign(sockets.size(), false);
    int count = 0;
    // The wake descriptor lies behind the sockets and is not counted, so a stop request alone
    // gives 0, like a time-out, and the worker tests the event itself.
    for (size_t i = 0; i < sockets.size(); ++i) {
        // An error counts as readable so that a read collects it; left pending, it would end the
        // following polls at once.
        if (fds[i].revents & (POLLIN | POLLERR)) {
            readable[i] = true;
            ++count;
        }
    }
    return count;
}

// The copies after the first of one exchange's request.
class CResendSchedule {
public:
    explicit CResendSchedule(const CResend& policy)
        : m_policy(policy), m_due(Clock::now() + policy.interval) {}

    // The next wait: the poll interval, but no longer than until a copy is due.
    Millis Wait(Millis poll) const {
        if (m_sent >= m_policy.copies) {
            return poll;
        }
        // Rounded up, so the wait does not end a fraction of a millisecond early and spin with
        // zero waits. With a poll interval of 200 ms and a copy due in 100 ms the result is 100;
        // an overdue copy gives 0.
        const Millis left = std::chrono::ceil<Millis>(m_due - Clock::now());
        return std::clamp(left, Millis(0), poll);
    }

    // True when a copy is due now; it then counts as sent.
    bool Due() {
        const auto now = Clock::now();
        if (m_sent >= m_policy.copies || now < m_due) {
            return false;
        }
        ++m_sent;
        // From now: a wait that overran must not bring a burst of copies.
        m_due = now + m_policy.interval;
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    const CResend m_policy;
    // Starts at 1 because the caller has sent the first copy itself. With 3 copies at 1500 ms, Due
    // is true at about 1500 and 3000 ms and not again.
    unsigned int m_sent = 1;
    Clock::time_point m_due;
};

// A record for the result queue. The worker must not lose a reply to a
// passing memory shortage, so it waits and tries again.
CNvdxRecord* NewRecord(uint32_t magic) {
    for (;;) {
        // nothrow turns a shortage into a null pointer that can be retried; a bad_alloc leaving
        // the thread function would end the process.
        CNvdxRecord* record = new (std::nothrow) CNvdxRecord;
        if (record != nullptr) {
            PrepareRecord(*record, magic);
            return record;
        }
        std::this_thread::sleep_for(Millis(10));
    }
}

bool HasRecordForMac(NVDX_STATE* h, const uint8_t* mac) {
    return h->m_results.FindIf([mac](CNvdxRecord* const& r) {
        return std::memcmp(r->info.mac, mac, 6);
    }) != nullptr;
}

// Runs on the worker thread, and so do the callbacks. The targets are read without a lock, which
// holds only because they do not change while the worker runs.
void Notify(NVDX_STATE* h) {
    if (h->m_internalCallback != nullptr) {
        h->m_internalCallback(h);
    }
    if (h->m_callback != nullptr) {
        h->m_callback(h, h->m_userValue);
    }
    if (h->m_window != nullptr) {
        // Post only reaches a target that is still live.
        zv::CMessageTarget::Post(h->m_window, h->m_message, 0, h->m_userValue);
    }
    if (h->m_event >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(h->m_event, &one, sizeof one);
    }
}

void RunWorker(NVDX_STATE* h) {
    CSocketSet sockets;
    if (!OpenAllSockets(h, sockets)) {
        // m_searching stays set, so StopWorker is still needed to join this thread.
        return;
    }
    SendToGroup(h, sockets.fds, EncodeDiscoveryRequest(h->m_magic, BROADCAST_MAC));
    const bool async = h->m_asyncSearch;
    std::vector<bool> readable;
    for (;;) {
        const int n =
            WaitReadable(sockets.fds, h->m_workerPollInterval, readable, h->m_stopEvent.Fd());
        if (n < 0) {
            break;
        }
        if (n > 0) {
            // Only a wake-up that brought answers notifies: junk alone must
            // neither flood the caller with notifications nor keep a
            // synchronous search's quiet timer from running out.
            bool answered = false;
            for (size_t i = 0; i < sockets.fds.size(); ++i) {
                if (!readable[i]) {
                    continue;
                }
                for (int budget = DRAIN_BUDGET; budget > 0; --budget) {
                    // Allocated for each read because the queue keeps the pointer; a record that
                    // does not reach Append must be deleted here.
                    CNvdxRecord* record = NewRecord(h->m_magic);
                    const Receive got =
                        ReceiveReply(h, sockets.fds[i], TYPE_DISCOVERY + 1, BROADCAST_MAC, *record);
                    if (got != Receive::RECORD) {
                        delete record;
                        if (got == Receive::EMPTY) {
                            break;
                        }
                        continue;  // a foreign or broken datagram must not hide the rest
                    }
                    // Set before the duplicate test, so a repeated answer from a known device
                    // still pushes back the quiet timer.
                    answered = true;
                    // A synchronous search reports a count, so it keeps one record per device. An
                    // asynchronous one queues repeated answers too, and the reader decides which
                    // to keep.
                    if (!async && HasRecordForMac(h, record->info.mac)) {
                        delete record;
                        continue;
                    }
                    h->m_results.Append(record);
                }
            }
            // The reader may have emptied the queue in the meantime, and then there is nothing to
            // announce.
            if (answered && h->m_results.Count() != 0) {
                Notify(h);
            }
        }
        // Tested after the sockets are read, so answers already waiting when the stop request
        // comes can still reach the queue.
        if (h->m_stopEvent.TestAndReset()) {
            break;
        }
    }
}

void RearmQuietTimer(NVDX_STATE* h) {
    // With a quiet time of 5000 ms, answers at 1000 and 3000 ms move the end from 6000 to 8000 ms.
    // An infinite quiet time never arms the timer, which leaves the total time as the only limit.
    if (h->m_quietTimeMs != INFINITE_MS) {
        h->m_quietTimer.Arm(Millis(h->m_quietTimeMs));
    }
}

}  // namespace

// ---- interfaces and sockets ----

std::vector<uint32_t> ListLocalAddresses() {
    std::vector<uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return addresses;
    }
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come first.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET ||
            !(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        const uint32_t address = reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        bool known = false;
        // A duplicate would get a second socket, and each request would leave twice from the same
        // address.
        for (uint32_t a : addresses) {
            known = known || a == address;
        }
        if (!known) {
            addresses.push_back(address);
        }
    }
    freeifaddrs(list);
    return addresses;
}

int OpenSocket(NVDX_STATE* h, uint32_t localAddress) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = localAddress;
    // Port 0 lets the system pick a free port, so several sockets and handles can be open side by
    // side.
    local.sin_port = 0;
    in_addr interface{};
    interface.s_addr = localAddress;
    const int ttl = h->m_ttl;
    // Room for a burst of answers from a large network.
    const int receiveBuffer = 4 * 1024 * 1024;
    // The bind fixes the source address and IP_MULTICAST_IF the outgoing interface. Non-blocking
    // mode is essential: the drain loops read until recv finds nothing, and a blocking socket
    // would hang them there.
    const bool ok =
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) == 0 &&
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0 &&
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
    if (!ok) {
        close(fd);
        return -1;
    }
    // Not part of the success test: the system may grant less, and the socket works with a smaller
    // buffer.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    return fd;
}

bool OpenAllSockets(NVDX_STATE* h, CSocketSet& sockets) {
    for (uint32_t address : ListLocalAddresses()) {
        const int fd = OpenSocket(h, address);
        if (fd < 0) {
            for (int open : sockets.fds) {
                close(open);
            }
            // Emptied after closing, or the set's destructor would close the same numbers again,
            // which may by then belong to other files.
            sockets.fds.clear();
            return false;
        }
        sockets.fds.push_back(fd);
    }
    // A machine with no usable address counts as a failure, since nothing could be sent.
    return !sockets.fds.empty();
}

int SendToGroup(NVDX_STATE* h, const std::vector<int>& sockets,
                const std::vector<uint8_t>& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = h->m_group;
    to.sin_port = htons(h->m_port);
    size_t sent = 0;
    for (int fd : sockets) {
        const ssize_t n = sendto(fd, datagram.data(), datagram.size(), 0,
                                 reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        }
    }
    // Three sockets and a 20-byte datagram must add up to 60 bytes. If one send fails the sum is
    // 40 and the result -1, although the other two copies are on their way.
    return sent == sockets.size() * datagram.size() ? 0 : -1;
}

Receive ReceiveReply(NVDX_STATE* h, int socket, uint16_t replyType, const uint8_t* mac,
                     CNvdxRecord& record) {
    uint8_t buffer[MAX_DATAGRAM + 1] = {};
    ssize_t n;
    do {
        // MSG_TRUNC reports the real size, so an oversized datagram is
        // recognised and dropped rather than decoded cut.
        n = recv(socket, buffer, MAX_DATAGRAM, MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return Receive::EMPTY;
    }
    // An empty UDP datagram is legal and gives 0, so it is dropped and does not count as the end
    // of the queue.
    if (n == 0 || static_cast<size_t>(n) > MAX_DATAGRAM) {
        return Receive::DROPPED;
    }
    // Decoding comes first because IsAnswerTo judges the decoded record.
    if (!DecodeReply(h->m_magic, replyType, buffer, static_cast<size_t>(n), record) ||
        !IsAnswerTo(record, mac)) {
        return Receive::DROPPED;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Each socket is bound to one local address, so its own name tells which interface heard the
    // answer; ChooseInterface hands this value on.
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return Receive::DROPPED;
    }
    record.info.localAddress = local.sin_addr.s_addr;
    return Receive::RECORD;
}

// ---- searches ----

void ClearResults(NVDX_STATE* h) {
    h->m_results.Clear([](CNvdxRecord*& record) { delete record; });
}

int StartWorker(NVDX_STATE* h) {
    if (h->m_searching) {
        return -1;
    }
    h->m_searching = true;
    // The event and the queue must be clean before the thread exists, as it uses both from its
    // start.
    h->m_stopEvent.Reset();
    ClearResults(h);
    try {
        h->m_worker = std::thread(RunWorker, h);
    } catch (const std::exception&) {
        // std::thread throws when no thread can be created; taking the flag back lets a later
        // search start.
        h->m_searching = false;
        return -1;
    }
    return 0;
}

// Must not run on the worker itself, which cannot join itself; IsWorkerThread lets a caller test
// for that. Queued results survive the stop and remain until the next start or ClearResults.
void StopWorker(NVDX_STATE* h) {
    if (!h->m_searching) {
        return;
    }
    h->m_quietTimer.Cancel();
    h->m_stopEvent.Set();
    if (h->m_worker.joinable()) {
        h->m_worker.join();
    }
    // A worker that ended on its own leaves the request pending; the next
    // search must not see it.
    h->m_stopEvent.Reset();
    // Cleared only after the join, because the worker reads these without a lock.
    h->m_callback = nullptr;
    h->m_internalCallback = nullptr;
    h->m_window = nullptr;
    h->m_event = -1;
    h->m_searching = false;
}

bool IsWorkerThread(const NVDX_STATE* h) {
    return h->m_worker.joinable() && h->m_worker.get_id() == std::this_thread::get_id();
}

int SyncSearch(NVDX_STATE* h, unsigned int quietMs, unsigned int totalMs) {
    // One of the two times may be infinite but not both, since then nothing would be left to bound
    // the search.
    if (h->m_searching || quietMs == 0 || totalMs == 0 ||
        (quietMs == INFINITE_MS && totalMs == INFINITE_MS)) {
        return -1;
    }
    h->m_asyncSearch = false;
    ResetLastError(h);
    h->m_quietTimeMs = quietMs;
    // Drops an arming left from earlier, which would otherwise end this search too soon.
    h->m_quietTimer.Cancel();
    h->m_callback = nullptr;
    h->m_window = nullptr;
    h->m_event = -1;
    h->m_userValue = 0;
    h->m_internalCallback = RearmQuietTimer;
    if (StartWorker(h) != 0) {
        h->m_internalCallback = nullptr;
        return -1;
    }
    // The result does not matter, as running quiet and running out of total time are both normal
    // ends. The timer is first armed by an answer, so a search that hears none lasts the full
    // totalMs.
    h->m_quietTimer.WaitFired(totalMs);
    StopWorker(h);
    // Read after the worker is joined, so the count can no longer grow.
    return static_cast<int>(h->m_results.Count());
}

int LookupByMac(NVDX_STATE* h, const uint8_t* mac, CNvdxRecord& record) {
    // The broadcast address names no single device, so it cannot be looked up.
    if (IsBroadcastMac(mac)) {
        return -1;
    }
    CSocketSet sockets;
    if (!OpenAllSockets(h, sockets)) {
        return -1;
    }
    CNvdxTimer timer;
    timer.Arm(h->m_lookupTimeout);
    const std::vector<uint8_t> request = EncodeDiscoveryRequest(h->m_magic, mac);
    // A failed send is not reported here; it ends as a time-out unless a later copy is answered.
    SendToGroup(h, sockets.fds, request);
    CResendSchedule resend(h->m_retransmission.lookup);
    std::vector<bool> readable;
    for (;;) {
        const int n = WaitReadable(sockets.fds, resend.Wait(h->m_pollInterval), readable);
        if (n < 0) {
            return -1;
        }
        for (size_t i = 0; n > 0 && i < sockets.fds.size(); ++i) {
            if (!readable[i]) {
                continue;
            }
            if (ReceiveAnswer(h, sockets.fds[i], TYPE_DISCOVERY + 1, mac, record) ==
                Receive::RECORD) {
                return 0;
            }
        }
        // Checked after the sockets are read, so an answer that arrived just before the deadline
        // still wins, and before the resend, so no copy leaves once time is up.
        if (timer.HasFired()) {
            SetTimedOut(h);
            return -2;
        }
        if (resend.Due()) {
            SendToGroup(h, sockets.fds, request);
        }
    }
}

int64_t ChooseInterface(NVDX_STATE* h, const uint8_t* mac) {
    if (IsBroadcastMac(mac)) {
        return -1;
    }
    const std::vector<uint32_t> addresses = ListLocalAddresses();
    if (addresses.empty()) {
        return -1;
    }
    // With a single address there is nothing to choose, which saves the lookup but also means the
    // device has not been heard.
    if (addresses.size() == 1) {
        return addresses[0];
    }
    auto record = std::make_unique<CNvdxRecord>();
    PrepareRecord(*record, h->m_magic);
    if (LookupByMac(h, mac, *record) != 0) {
        // A time-out also becomes -1 here; the stored error code still tells it apart.
        return -1;
    }
    return record->info.localAddress;
}

int ExchangeCommand(NVDX_STATE* h, uint32_t localAddress, uint16_t replyType, const uint8_t* mac,
                    const std::vector<uint8_t>& request, CNvdxRecord& record) {
    CSocketSet sockets;
    const int fd = OpenSocket(h, localAddress);
    if (fd < 0) {
        return -1;
    }
    // Owned by the set from here on, so each return below closes the socket.
    sockets.fds.push_back(fd);
    // A failed send shows as a time-out, as for a device that did not answer.
    SendToGroup(h, sockets.fds, request);
    CNvdxTimer timer;
    timer.Arm(h->m_commandTimeout);
    // With the default policy the copies leave at about 0, 3, 6, 9 and 12 s, which leaves some 18
    // s of the 30 s for an answer to the last.
    CResendSchedule resend(h->m_retransmission.command);
    std::vector<bool> readable;
    for (;;) {
        const int n = WaitReadable(sockets.fds, resend.Wait(h->m_pollInterval), readable);
        if (n < 0) {
            return -1;
        }
        // The copies are identical, so a matching reply to an earlier one completes the command
        // just as well.
        if (n > 0 && ReceiveAnswer(h, fd, replyType, mac, record) == Receive::RECORD) {
            return 0;
        }
        if (timer.HasFired()) {
            SetTimedOut(h);
            return -2;
        }
        if (resend.Due()) {
            SendToGroup(h, sockets.fds, request);
        }
    }
}

}  // namespace nvdx
