// The engine of the library: handle state, sockets, the search worker, the
// result queue, lookups and the request/reply exchange of commands.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/NvdxList.h"
#include "discovery/NvdxWire.h"
#include "discovery/nvdx.h"

namespace nvdx {

using Millis = std::chrono::milliseconds;

constexpr uint32_t DEFAULT_GROUP = 0xE0000580;  // 224.0.5.128, host order
constexpr uint16_t DEFAULT_PORT = 2362;
constexpr unsigned int INFINITE_MS = 0xFFFFFFFFu;

// How a lookup or a command sends its request again. The first copy leaves
// as it always did; while no answer has come, a byte-identical copy follows
// every `interval`, `copies` in all (the first included). The first valid
// answer to any copy ends the wait, whose time-out stays as it is; a copy
// that would leave after it is never sent. Searches send once: the user
// repeats them, and a copy would stretch a quiet-time search.
struct CResend {
    Millis interval;
    unsigned int copies;
};

// The whole retransmission policy of a handle; NVDXSetTiming changes it.
// A lookup's copies fit its 5 s; a command's leave more than half of its
// 30 s for the answer to the last one.
struct CRetransmission {
    CResend lookup{Millis(1500), 3};
    CResend command{Millis(3000), 5};
};

// A one-shot timer that a waiting thread can watch: the waitable timer of
// the synchronous search and the deadline of lookups and commands.
class CNvdxTimer {
public:
    void Arm(Millis due);
    void Cancel();
    // True (and disarmed) once the timer has fired; false when it had not
    // fired by the end of the wait. A wait of INFINITE_MS has no end.
    bool WaitFired(unsigned int waitMs);
    bool HasFired();

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_armed = false;
    Clock::time_point m_due;
};

// An auto-reset event that can also wake a poll().
class CNvdxEvent {
public:
    CNvdxEvent();
    ~CNvdxEvent();
    CNvdxEvent(const CNvdxEvent&) = delete;
    CNvdxEvent& operator=(const CNvdxEvent&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Set();
    void Reset();
    bool TestAndReset();

private:
    int m_fd = -1;
};

// A socket per local address; closed on destruction.
class CSocketSet {
public:
    CSocketSet() = default;
    ~CSocketSet();
    CSocketSet(const CSocketSet&) = delete;
    CSocketSet& operator=(const CSocketSet&) = delete;
    std::vector<int> fds;
};

std::vector<uint32_t> ListLocalAddresses();

}  // namespace nvdx

struct NVDX_STATE {
    uint32_t m_magic = 0;

    // Error state: callers may read it from another thread than the one
    // running a call, so it has its own small lock.
    mutable std::mutex m_errorLock;
    int m_lastError = 0;
    char m_lastMessage[256] = "Operation succeeded";

    int m_ttl = 64;
    uint32_t m_group = 0;  // network order
    uint16_t m_port = nvdx::DEFAULT_PORT;
    nvdx::Millis m_pollInterval{200};
    nvdx::Millis m_commandTimeout{30000};
    nvdx::Millis m_lookupTimeout{5000};
    nvdx::Millis m_workerPollInterval{200};
    nvdx::CRetransmission m_retransmission;

    std::atomic<bool> m_searching{false};
    std::atomic<bool> m_asyncSearch{false};
    std::thread m_worker;

    // Notification targets; set before the worker starts, read by it.
    NVDX_CALLBACK m_callback = nullptr;
    void (*m_internalCallback)(NVDX_STATE*) = nullptr;
    NVDX_WINDOW m_window = nullptr;
    unsigned int m_message = 0;
    int m_event = -1;
    uintptr_t m_userValue = 0;

    nvdx::CNvdxEvent m_stopEvent;
    unsigned int m_quietTimeMs = 5000;
    nvdx::CNvdxTimer m_quietTimer;

    nvdx::CNvdxList<nvdx::CNvdxRecord*> m_results;
};

namespace nvdx {

void SetLastError(NVDX_STATE* h, int code, const char* message);
void ResetLastError(NVDX_STATE* h);

int OpenSocket(NVDX_STATE* h, uint32_t localAddress);
bool OpenAllSockets(NVDX_STATE* h, CSocketSet& sockets);
int SendToGroup(NVDX_STATE* h, const std::vector<int>& sockets,
                const std::vector<uint8_t>& datagram);

enum class Receive { RECORD, DROPPED, EMPTY };
// Reads one datagram; RECORD when it answers (type, mac) with record
// filled, DROPPED when a datagram was read and thrown away, EMPTY when
// nothing more is waiting or the read failed.
Receive ReceiveReply(NVDX_STATE* h, int socket, uint16_t replyType, const uint8_t* mac,
                     CNvdxRecord& record);

int StartWorker(NVDX_STATE* h);
void StopWorker(NVDX_STATE* h);
bool IsWorkerThread(const NVDX_STATE* h);
void ClearResults(NVDX_STATE* h);

int SyncSearch(NVDX_STATE* h, unsigned int quietMs, unsigned int totalMs);
int LookupByMac(NVDX_STATE* h, const uint8_t* mac, CNvdxRecord& record);
int64_t ChooseInterface(NVDX_STATE* h, const uint8_t* mac);
int ExchangeCommand(NVDX_STATE* h, uint32_t localAddress, uint16_t replyType, const uint8_t* mac,
                    const std::vector<uint8_t>& request, CNvdxRecord& record);

// The process-wide list of open handles.
CNvdxList<NVDX_STATE*>& HandleRegistry();

}  // namespace nvdx
