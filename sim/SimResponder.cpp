/*
 * Runs a poll loop around one UDP socket: each datagram is decoded, handed to the simulated
 * devices under the network's mutex, journaled, and answered at once or from a queue ordered by
 * due time. Events from ticks, requests and other threads go through AfterChanges, which journals
 * them, syncs the interface addresses and calls the observer. Open has to succeed before Run, and
 * Boot puts the first addresses in place. The network's mutex is held in short scopes and released
 * before journaling, address changes and sending.
 */
#include "sim/SimResponder.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

namespace zvsim {

namespace {

// An index of 0 or an interface that has since vanished still gets a label for the journal: 0
// gives "if0".
std::string InterfaceName(int ifindex) {
    char name[IF_NAMESIZE] = {};
    if (ifindex > 0 && if_indextoname(static_cast<unsigned>(ifindex), name))
        return name;
    return "if" + std::to_string(ifindex);
}

}  // namespace

// Network, address manager and journal are held by reference and must outlive the responder.
CSimResponder::CSimResponder(CSimNetwork& network, CSimAddressManager& addresses,
                             CSimJournal& journal, CSimResponderOptions options)
    : m_network(network),
      m_addresses(addresses),
      m_journal(journal),
      m_options(std::move(options)),
      m_buffer(65536) {}

// Descriptors start at -1, so an Open that failed halfway closes just what it had made. m_stopFd
// belongs to Run's caller and stays open.
CSimResponder::~CSimResponder() {
    if (m_socket >= 0)
        close(m_socket);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

// On failure the descriptors made so far are left to the destructor.
bool CSimResponder::Open(std::string& error) {
    m_ifindex = static_cast<int>(if_nametoindex(m_options.interfaceName.c_str()));
    if (m_ifindex == 0) {
        error = "no interface " + m_options.interfaceName + " in this network namespace";
        return false;
    }
    // Non-blocking, so neither a Wake nor the loop's read of it can hang.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0 || m_wakeFd < 0) {
        error = std::string("cannot create a socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    const int off = 0;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Destination and arrival interface of each request, for the journal and
    // to answer on the same link.
    if (setsockopt(m_socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        error = std::string("IP_PKTINFO: ") + std::strerror(errno);
        return false;
    }
    // Only the groups this socket joined, not those of other sockets here.
    setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_options.port);
    // Bound to the wildcard because a socket bound to one unicast address would not get the
    // group's datagrams, and device addresses change while it runs.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error =
            "cannot bind UDP port " + std::to_string(m_options.port) + ": " + std::strerror(errno);
        return false;
    }
    ip_mreqn mreq{};
    mreq.imr_multiaddr.s_addr = htonl(SIM_NVDX_GROUP);
    // Joining by index works before the interface has an address; Boot adds those later.
    mreq.imr_ifindex = m_ifindex;
    if (setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        error =
            "cannot join 224.0.5.128 on " + m_options.interfaceName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void CSimResponder::Boot() {
    std::vector<CSimEvent> events;
    {
        // The lock ends before AfterChanges, which takes the same non-recursive mutex again in
        // SyncAddresses.
        std::lock_guard<std::mutex> lock(m_network.Mutex());
        m_network.Boot(CSimClock::now(), events);
    }
    // Static devices bring no event, yet their addresses must be in place too.
    AfterChanges(events, true);
}

// Takes only m_postedMutex, which the loop never holds together with the network's mutex, so the
// two cannot deadlock. Events of several posts keep their order.
void CSimResponder::Post(std::vector<CSimEvent> events) {
    {
        std::lock_guard<std::mutex> lock(m_postedMutex);
        m_posted.insert(m_posted.end(), std::make_move_iterator(events.begin()),
                        std::make_move_iterator(events.end()));
    }
    Wake();
}

// An eventfd adds up its writes, so a wake before poll is not lost and several collapse into one
// pass. A write fails with EAGAIN only when the counter is full, and then it is readable anyway.
void CSimResponder::Wake() {
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

// Each pass takes posted events, ticks the devices, settles the changes, sends what is due and
// then sleeps until the nearest deadline.
bool CSimResponder::Run(int stopFd, std::string& error) {
    m_stopFd = stopFd;
    for (;;) {
        const CSimTime now = CSimClock::now();
        std::vector<CSimEvent> events;
        {
            std::lock_guard<std::mutex> lock(m_postedMutex);
            events.swap(m_posted);
        }
        std::optional<CSimTime> next;
        {
            std::lock_guard<std::mutex> lock(m_network.Mutex());
            m_network.Tick(now, events);
            // Read under the same lock as the tick. A deadline another thread sets later shortens
            // the sleep only if that thread calls Post or Wake.
            next = m_network.NextDeadline();
        }
        AfterChanges(events);

        // The clock is read anew each round, since sending takes time and more replies may fall
        // due meanwhile.
        while (!m_queue.empty() && m_queue.begin()->first.first <= CSimClock::now()) {
            const CSend send = std::move(m_queue.begin()->second);
            m_queue.erase(m_queue.begin());
            SendNow(send);
        }
        // The earlier of the two wins: a device deadline in 500 ms and a queued reply in 200 ms
        // give a wait of 200 ms.
        if (!m_queue.empty() && (!next || m_queue.begin()->first.first < *next)) {
            next = m_queue.begin()->first.first;
        }

        int timeoutMs = 60000;
        if (next) {
            // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the deadline. A
            // deadline already past gives 0, a distant one is capped at a minute.
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(*next - CSimClock::now());
            timeoutMs = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 60000));
        }
        pollfd fds[3] = {{m_socket, POLLIN, 0}, {stopFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int n = poll(fds, 3, timeoutMs);
        if (n < 0) {
            // Starts the whole pass again, so the timeout is worked out afresh.
            if (errno == EINTR)
                continue;
            error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
        // Stop comes before waiting datagrams, and replies still queued are not sent.
        if (fds[1].revents)
            return true;
        if (fds[2].revents) {
            // One read resets the counter. It comes before the next pass empties m_posted, so a
            // Post in between wakes the loop again.
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t r = read(m_wakeFd, &count, sizeof count);
        }
        if (fds[0].revents)
            ReceiveAll();
    }
}

// Handles each datagram fully before reading the next into the same buffer, so nothing may keep a
// pointer into it.
void CSimResponder::ReceiveAll() {
    for (;;) {
        sockaddr_in from{};
        iovec iov{m_buffer.data(), m_buffer.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        // recvmsg overwrites the lengths in the header, so it is built anew for each datagram.
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(m_socket, &msg, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;  // drained (EAGAIN) or a transient error
        }
        // Stays 0 without packet info, which never equals m_ifindex after Open, so such a request
        // is marked invalid.
        int ifindex = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                ifindex = info.ipi_ifindex;
            }
        }
        // The buffer holds the largest UDP payload, so nothing is cut here.
        const size_t size = std::min(static_cast<size_t>(n), m_buffer.size());
        OnDatagram(m_buffer.data(), size, from, ifindex);
    }
}

// Outcomes are gathered under the network's mutex and acted on after its release. A request marked
// invalid still goes to HandleRequest and into the journal.
void CSimResponder::OnDatagram(const uint8_t* data, size_t size, const sockaddr_in& from,
                               int ifindex) {
    const CSimTime now = CSimClock::now();
    CSimRequest req = DecodeRequest(data, size, m_network.Magic());
    // The wildcard bind also lets in datagrams from other interfaces. A request that already
    // failed decoding keeps its own problem text.
    if (req.valid && ifindex != m_ifindex) {
        req.valid = false;
        req.problem = "arrived on " + InterfaceName(ifindex) + ", the devices live on " +
                      m_options.interfaceName;
    }

    CSimJournalRequest entry;
    entry.from = ntohl(from.sin_addr.s_addr);
    entry.fromPort = ntohs(from.sin_port);
    entry.interfaceName = InterfaceName(ifindex);
    entry.length = size;
    entry.hasHeader = req.hasHeader;
    entry.type = req.type;
    entry.magic = req.magic;
    entry.target = req.target;
    entry.valid = req.valid;
    entry.problem = req.problem;

    std::vector<CSimEvent> events;
    std::vector<std::pair<int, CSend>> sends;  // delay in ms, datagram
    {
        std::lock_guard<std::mutex> lock(m_network.Mutex());
        for (auto& h : m_network.HandleRequest(req, now, events)) {
            if (!h.outcome.handled) {
                entry.skipped.emplace_back(h.device->Mac(), h.outcome.skipped);
                continue;
            }
            entry.devices.push_back(h.device->Mac());
            // If several devices report a password result, the last one other than None stays in
            // the entry.
            if (h.outcome.password != CSimPassword::None)
                entry.password = h.outcome.password;
            if (h.outcome.replyDropped)
                ++entry.droppedReplies;
            if (!h.outcome.reply)
                continue;
            CSend send;
            send.device = h.device->Mac();
            send.to = from;
            send.ifindex = ifindex;
            const CSimMisbehave& bad = h.device->Config().misbehave;
            // An empty junkTypes matches each request type. If it holds only type 2, a request of
            // type 3 gets the normal reply.
            if (bad.junk > 0 && (bad.junkTypes.empty() || bad.junkTypes.count(req.type) != 0)) {
                send.junk = bad.junk;
                send.junkPerMs = bad.junkPerMs;
                send.junkType = h.outcome.reply->type;
                entry.junk += bad.junk;
            } else {
                // Encoded now even for a delayed reply; only its source address is looked up when
                // it leaves.
                send.datagram = h.device->Datagram(*h.outcome.reply, m_network.Magic());
                ++entry.replies;
            }
            const int delay = h.device->Config().misbehave.replyDelayMs;
            // Taken here, under the lock we hold anyway: a burst of a
            // thousand replies must not search the device list for each.
            send.hasNet = delay == 0;
            send.ip = h.device->Net().ip;
            send.mask = h.device->Net().mask;
            if (delay > 0)
                ++entry.delayed;
            sends.emplace_back(delay, std::move(send));
        }
    }
    // Written before AfterChanges, so the journal shows a request ahead of the events it caused.
    m_journal.WriteRequest(entry);
    if (m_options.verbose)
        Log(CSimJournal::RequestLine(entry, CSimJournal::Now()));
    // Addresses first: a reply may have to leave from an address the request just set.
    AfterChanges(events);
    for (auto& [delay, send] : sends) {
        if (delay == 0) {
            SendNow(send);
        } else {
            // Counted from the start of handling, so time spent here does not add to the delay.
            // The sequence number keeps keys unique: two replies due at the same instant become
            // (due, 7) and (due, 8) and leave in that order, where a bare time key would drop the
            // second.
            const CSimTime due = now + std::chrono::milliseconds(delay);
            m_queue.emplace(std::make_pair(due, m_sequence++), std::move(send));
        }
    }
}

// Callers must not hold the network's mutex. syncAnyway forces the sync and the observer call even
// without events; the list is empty on return.
void CSimResponder::AfterChanges(std::vector<CSimEvent>& events, bool syncAnyway) {
    const bool changed = syncAnyway || !events.empty();
    bool moved = syncAnyway;
    for (const auto& ev : events) {
        m_journal.WriteEvent(ev);
        if (m_options.verbose)
            Log(CSimJournal::EventLine(ev, CSimJournal::Now()));
        if (ev.name == "address")
            moved = true;
    }
    events.clear();
    if (moved)
        SyncAddresses();
    // Runs after the sync with no lock held, so the observer may take the network's mutex.
    if (changed && m_observer)
        m_observer();
}

void CSimResponder::SyncAddresses() {
    std::vector<CSimIfAddress> wanted;
    {
        std::lock_guard<std::mutex> lock(m_network.Mutex());
        // Copied out, so other threads are not blocked while the interface is changed.
        wanted = m_network.WantedAddresses();
    }
    std::vector<std::string> log;
    m_addresses.Sync(wanted, log);
    for (const auto& line : log) {
        m_journal.WriteNote("interface", line);
        if (m_options.verbose)
            Log(line);
    }
}

// Works in host byte order. With mask 0xFFFFFF00, device 0x0A000005 and peer 0x0A000009 both
// reduce to 0x0A000000, so the device's address is used; peer 0x0A000109 gets the helper.
uint32_t CSimResponder::ChooseSource(const CSend& send) {
    const uint32_t peer = ntohl(send.to.sin_addr.s_addr);
    uint32_t ip = send.ip;
    uint32_t mask = send.mask;
    // A delayed reply uses the address the device has now. If the device is not found, ip stays 0
    // and the helper is used.
    if (!send.hasNet) {
        ip = 0;
        mask = 0;
        std::lock_guard<std::mutex> lock(m_network.Mutex());
        if (const CSimDevice* d = m_network.Find(send.device)) {
            ip = d->Net().ip;
            mask = d->Net().mask;
        }
    }
    // A peer in the device's own subnet sees the device's own address; anyone
    // else gets the reply from the link-local helper.
    if (ip != 0 && m_addresses.IsPresent(ip) && (peer & mask) == (ip & mask))
        return ip;
    return m_addresses.Helper();
}

// The source is chosen once and holds for a whole flood. Call without the network's mutex, which
// ChooseSource may take.
void CSimResponder::SendNow(const CSend& send) {
    const uint32_t source = ChooseSource(send);
    if (send.junk == 0) {
        SendDatagram(send, send.datagram, source);
        return;
    }
    // A paced flood waits for its next millisecond on the stop descriptor,
    // so that a signal still ends it at once.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < send.junk; ++i) {
        int waitMs = 0;
        // With junkPerMs 10, datagrams 0 to 9 leave at once, 10 is due at 1 ms and 20 at 2 ms. Due
        // times count from the start, so delays do not add up; 0 means no pacing.
        if (send.junkPerMs > 0 && i > 0 && i % send.junkPerMs == 0) {
            const auto due = start + std::chrono::milliseconds(i / send.junkPerMs);
            waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                                          due - std::chrono::steady_clock::now())
                                          .count());
            // Behind schedule the wait is negative, which poll would take as no timeout at all.
            waitMs = std::max(waitMs, 0);
        }
        // Each 4096th datagram checks for a stop even with nothing to wait for, so an unpaced
        // flood can be ended too.
        if ((waitMs > 0 || i % 4096 == 4095) && m_stopFd >= 0) {
            pollfd stop{m_stopFd, POLLIN, 0};
            if (poll(&stop, 1, waitMs) > 0)
                return;  // the loop sees the signal next and ends
        } else if (waitMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        SendDatagram(
            send,
            JunkDatagram(static_cast<size_t>(i), m_network.Magic(), send.junkType, send.device),
            source);
    }
}

// A failure is journaled and logged, not returned, so the replies after it still go out.
void CSimResponder::SendDatagram(const CSend& send, const std::vector<uint8_t>& datagram,
                                 uint32_t source) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        iovec iov{const_cast<uint8_t*>(datagram.data()), datagram.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr msg{};
        msg.msg_name = const_cast<sockaddr_in*>(&send.to);
        msg.msg_namelen = sizeof send.to;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // Out of the interface the request came in on, on-link even without a route.
        info.ipi_ifindex = send.ifindex;
        // On sending, this field sets the source address; 0 leaves the choice to the kernel.
        info.ipi_spec_dst.s_addr = htonl(source);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        if (sendmsg(m_socket, &msg, 0) >= 0)
            return;
        // Saved before later calls can overwrite it.
        const int err = errno;
        // Once source is 0 the same error is no longer retried here and gets reported.
        if (source != 0 && (err == EINVAL || err == EADDRNOTAVAIL)) {
            source = 0;  // the address went away meanwhile; let the kernel pick
            continue;
        }
        // The last attempt does not wait again but falls through to the report.
        if ((err == EAGAIN || err == ENOBUFS) && attempt < 2) {
            // A flood fills the send buffer; give the link a moment to take it.
            pollfd out{m_socket, POLLOUT, 0};
            poll(&out, 1, 100);
            continue;
        }
        const std::string line = "reply of " + FormatMac(send.device) + " to " +
                                 FormatIp(ntohl(send.to.sin_addr.s_addr)) +
                                 " not sent: " + std::strerror(err);
        m_journal.WriteNote("send-failed", line);
        Log(line);
        return;
    }
}

void CSimResponder::Log(const std::string& line) {
    std::cerr << "zvdevsim: " << line << '\n';
}

}  // namespace zvsim
