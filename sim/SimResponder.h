// The NVDX side of the simulator: one UDP socket on port 2362 in the group
// 224.0.5.128 on the devices' interface, an event loop that hands requests to
// the devices, sends their replies (late ones from a timer queue, so a slow
// device does not hold up the others), drives reboots and keeps the interface
// addresses in step.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimAddresses.h"
#include "sim/SimJournal.h"
#include "sim/SimNetwork.h"

namespace zvsim {

struct CSimResponderOptions {
    std::string interfaceName = "eth0";
    uint16_t port = SIM_NVDX_PORT;
    bool verbose = false;  // journal lines also to stderr
};

class CSimResponder {
public:
    CSimResponder(CSimNetwork& network, CSimAddressManager& addresses, CSimJournal& journal,
                  CSimResponderOptions options);
    ~CSimResponder();
    CSimResponder(const CSimResponder&) = delete;
    CSimResponder& operator=(const CSimResponder&) = delete;

    // Socket bound and in the group.
    bool Open(std::string& error);
    // Power-on of the devices, with their first addresses applied.
    void Boot();
    // Serves until `stopFd` turns readable; false on a failure of the loop itself.
    bool Run(int stopFd, std::string& error);
    // For front ends on other threads (the web server): hands over the events
    // of a change they made under the network's mutex, so that the loop
    // journals them, moves addresses and picks up new deadlines.
    void Post(std::vector<CSimEvent> events);
    void Wake();
    // Called on the loop's thread (and in Boot) after each batch of events has
    // been journaled and the addresses follow it, before the next datagram is
    // read: the web server moves its sockets there, so that a device answers
    // HTTP where it answers discovery. Set before Boot.
    void SetObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    struct CSend {
        CSimMac device{};
        sockaddr_in to{};
        int ifindex = 0;
        std::vector<uint8_t> datagram;
        // A flood in place of the reply: this many junk datagrams of the
        // datagram's type, made as they leave.
        int junk = 0;
        int junkPerMs = 0;
        uint16_t junkType = 0;
        // The device's address when the reply was made; a delayed reply
        // looks it up again when it leaves (hasNet false).
        bool hasNet = false;
        uint32_t ip = 0;
        uint32_t mask = 0;
    };

    void ReceiveAll();
    void OnDatagram(const uint8_t* data, size_t size, const sockaddr_in& from, int ifindex);
    void AfterChanges(std::vector<CSimEvent>& events, bool syncAnyway = false);
    void SyncAddresses();
    void SendNow(const CSend& send);
    void SendDatagram(const CSend& send, const std::vector<uint8_t>& datagram, uint32_t source);
    uint32_t ChooseSource(const CSend& send);
    void Log(const std::string& line);

    CSimNetwork& m_network;
    CSimAddressManager& m_addresses;
    CSimJournal& m_journal;
    CSimResponderOptions m_options;
    int m_ifindex = 0;
    int m_socket = -1;
    int m_wakeFd = -1;
    int m_stopFd = -1;  // Run's, so that a long flood still stops at a signal
    uint64_t m_sequence = 0;
    std::map<std::pair<CSimTime, uint64_t>, CSend> m_queue;
    std::vector<uint8_t> m_buffer;
    std::mutex m_postedMutex;
    std::vector<CSimEvent> m_posted;
    std::function<void()> m_observer;
};

}  // namespace zvsim
