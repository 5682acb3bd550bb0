/*
 * Runs a background search on its own library handle and collects the answers in a map keyed by
 * MAC address. StartSearch empties the map, has the library post a message to the window when
 * answers are queued, and starts the search timer. HandleMessage routes both events:
 * OnNewDiscovery drains the queue into the map, and OnTimer stops the search and posts the finish
 * message. The map is accessed under m_lock.
 */
#include "devices/DiscoveryManager.h"

#include <chrono>

zv::MessageId CDiscoveryManager::NewDiscoveryMessage() {
    static const zv::MessageId id = zv::RegisterMessage("NvdxNewDiscovery");
    return id;
}

zv::MessageId CDiscoveryManager::FinishDiscoveryMessage() {
    static const zv::MessageId id = zv::RegisterMessage("NvdxFinishDiscovery");
    return id;
}

CDiscoveryManager::CDiscoveryManager(zv::CMessageTarget* window, const CDiscoveryTiming& timing)
    : CDeviceLocator(timing), m_searchHandle(OpenHandle()), m_window(window) {
    NewDiscoveryMessage();
    FinishDiscoveryMessage();
}

CDiscoveryManager::~CDiscoveryManager() {
    // The window may be gone before the manager, so its timer is touched only while the target is
    // live.
    if (zv::CMessageTarget::IsValid(m_window)) {
        m_window->KillTimer(SEARCH_TIMER_ID);
    }
    NVDXClose(m_searchHandle);
}

CDeviceMap CDiscoveryManager::StartSearch() {
    StopSearch();
    {
        std::lock_guard guard(m_lock);
        m_deviceMap.clear();
    }
    m_lastResult = LOCATOR_OK;
    if (m_window == nullptr) {
        return {};
    }
    NVDXStartAsyncSearchMessage(m_searchHandle, m_window, NewDiscoveryMessage(), 0);
    m_window->SetTimer(SEARCH_TIMER_ID, std::chrono::milliseconds(m_timing.searchTimeMs));
    return {};
}

CDeviceMap CDiscoveryManager::GetDevices() {
    std::lock_guard guard(m_lock);
    return m_deviceMap;
}

void CDiscoveryManager::StopSearch() {
    if (zv::CMessageTarget::IsValid(m_window)) {
        m_window->KillTimer(SEARCH_TIMER_ID);
    }
    NVDXStopSearch(m_searchHandle);
}

void CDiscoveryManager::OnNewDiscovery() {
    NVDX_DEVICE_INFO info{};
    // One message can stand for several queued answers, so the queue is read until it yields no
    // record.
    while (NVDXGetSearchResults(m_searchHandle, &info, 1) == 1) {
        CDevicePtr device = CDiscoveredDevice::FromReply(info, this);
        std::lock_guard guard(m_lock);
        // A later answer of the same device replaces the earlier one.
        m_deviceMap[device->m_mac] = device;
    }
}

void CDiscoveryManager::OnTimer(unsigned int id) {
    if (id != SEARCH_TIMER_ID) {
        return;
    }
    // Also kills the timer, so the finish message is not posted again for this search.
    StopSearch();
    if (m_window != nullptr) {
        m_window->PostMessage(FinishDiscoveryMessage(), 0, 0);
    }
}

bool CDiscoveryManager::HandleMessage(const zv::Message& message) {
    if (message.id == NewDiscoveryMessage()) {
        OnNewDiscovery();
        return true;
    }
    if (message.id == zv::MSG_TIMER && message.wParam == SEARCH_TIMER_ID) {
        OnTimer(SEARCH_TIMER_ID);
        return true;
    }
    return false;
}
