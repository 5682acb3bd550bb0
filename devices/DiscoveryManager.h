// The background search of the discovery page: an asynchronous search on a
// handle of its own, answers collected by MAC, ended after the search time.
#pragma once

#include <mutex>

#include "devices/DeviceLocator.h"
#include "platform/MessageTarget.h"

class CDiscoveryManager : public CDeviceLocator {
public:
    static constexpr unsigned int SEARCH_TIMER_ID = 31337;

    // "NvdxNewDiscovery": answers are queued (posted by the library).
    static zv::MessageId NewDiscoveryMessage();
    // "NvdxFinishDiscovery": the search time is over.
    static zv::MessageId FinishDiscoveryMessage();

    explicit CDiscoveryManager(zv::CMessageTarget* window = nullptr,
                               const CDiscoveryTiming& timing = {});
    ~CDiscoveryManager() override;

    // The target that gets the messages and owns the timer. Set it while
    // no search runs.
    void SetWindow(zv::CMessageTarget* window) { m_window = window; }
    zv::CMessageTarget* Window() const { return m_window; }

    // Starts the background search; the result is always empty (the
    // answers arrive with "NvdxNewDiscovery"). A search still running is
    // stopped first, so that a refresh really asks the network again.
    CDeviceMap StartSearch() override;
    CDeviceMap GetDevices() override;
    virtual void StopSearch();

    // Message handlers the window's owner calls.
    void OnNewDiscovery();
    void OnTimer(unsigned int id);
    // Hands the search's own messages (new answers, the search timer) to
    // the handlers above; false for any other message.
    bool HandleMessage(const zv::Message& message);

private:
    NVDX_HANDLE m_searchHandle = nullptr;
    zv::CMessageTarget* m_window = nullptr;
    std::mutex m_lock;
};
