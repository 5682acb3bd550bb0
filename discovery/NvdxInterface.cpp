// The flat NVDX functions: argument checks, then the engine.
#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "discovery/NvdxClient.h"
#include "discovery/NvdxCommands.h"
#include "discovery/nvdx.h"
#include "discovery/nvdx_internal.h"
#include "platform/MessageTarget.h"

using namespace nvdx;

namespace {

constexpr size_t MAX_PASSWORD = 255;

// Looks the pointer up in the registry before anything is read through it, so a null, unknown or
// already closed handle comes back as nullptr and callers need only one test.
NVDX_STATE* OpenHandle(NVDX_HANDLE handle) {
    return handle != nullptr && HandleRegistry().Find(handle) ? handle : nullptr;
}

// A password must fit its one length byte; a longer one is refused rather
// than sent cut, which the device would reject anyway.
bool ReadPassword(const char* password, std::string_view& out) {
    if (password == nullptr) {
        return false;
    }
    // Looking one byte past the limit is enough to tell the cases apart: a result of 255 is a
    // password that just fits, 256 means it is longer, and the rest of the string is never read.
    // An empty password is accepted, a null one is not.
    const size_t length = strnlen(password, MAX_PASSWORD + 1);
    if (length > MAX_PASSWORD) {
        return false;
    }
    // The view points into the caller's buffer, so it may be used only until the API call returns.
    out = std::string_view(password, length);
    return true;
}

// Common start of the three asynchronous searches. Every notification target is cleared first and
// setTarget then fills in its own, so one left from an earlier search cannot fire again. The
// worker is started last because it must find these fields complete; for the same reason a handle
// that is already searching is refused.
template <typename SetTarget>
int StartAsync(NVDX_STATE* h, SetTarget setTarget) {
    if (h->m_searching) {
        return -1;
    }
    h->m_asyncSearch = true;
    h->m_callback = nullptr;
    h->m_internalCallback = nullptr;
    h->m_window = nullptr;
    h->m_message = 0;
    // -1 stands for no event, since 0 is a valid file descriptor.
    h->m_event = -1;
    h->m_userValue = 0;
    setTarget();
    ResetLastError(h);
    return StartWorker(h);
}

}  // namespace

extern "C" {

NVDX_HANDLE NVDX_CALL NVDXOpen(uint32_t magic) {
    if (magic == 0) {
        return nullptr;
    }
    // The functions are called through a C interface, so a failed allocation of the state is
    // reported as nullptr instead of an exception.
    auto* h = new (std::nothrow) NVDX_STATE;
    if (h == nullptr) {
        return nullptr;
    }
    // The handle is not registered yet, so a plain delete is all the cleanup it needs.
    if (!h->m_stopEvent.IsOpen()) {
        delete h;
        return nullptr;
    }
    h->m_magic = magic;
    // The group is held in network order. NVDXSetTiming stores the caller's value unconverted, so
    // that one must be in network order too.
    h->m_group = htonl(DEFAULT_GROUP);
    // Registered last, so that OpenHandle cannot find a handle that is only half set up.
    HandleRegistry().Append(h);
    return h;
}

int NVDX_CALL NVDXClose(NVDX_HANDLE handle) {
    NVDX_STATE* h = OpenHandle(handle);
    // Closing a null or already closed handle counts as success.
    if (h == nullptr) {
        return 0;
    }
    // From the callback the worker would wait for itself.
    if (IsWorkerThread(h)) {
        return -1;
    }
    // The order matters: the worker uses the handle and its results, so it has to end first. The
    // handle then leaves the registry, so later calls are refused, and only after that are the
    // remaining records and the state freed.
    StopWorker(h);
    HandleRegistry().Remove(h);
    ClearResults(h);
    delete h;
    return 0;
}

int NVDX_CALL NVDXGetLastError(NVDX_HANDLE handle) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr) {
        return -1;
    }
    // The code and its message are guarded by the same lock, here and in NVDXGetLastErrorMessage.
    std::lock_guard guard(h->m_errorLock);
    return h->m_lastError;
}

int NVDX_CALL NVDXGetLastErrorMessage(NVDX_HANDLE handle, char* buffer, unsigned int size) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr || buffer == nullptr || size == 0) {
        return -1;
    }
    std::lock_guard guard(h->m_errorLock);
    // Size 0 was refused above, so size - 1 cannot wrap. A longer message is cut to fit: with size
    // 5, "timeout" comes back as "time" and its zero.
    const size_t length = std::min<size_t>(std::strlen(h->m_lastMessage), size - 1);
    std::memcpy(buffer, h->m_lastMessage, length);
    buffer[length] = '\0';
    return 0;
}

int NVDX_CALL NVDXStartSyncSearch(NVDX_HANDLE handle) {
    return NVDXStartSyncSearchEx(handle, 5000, 60000);
}

int NVDX_CALL NVDXStartSyncSearchEx(NVDX_HANDLE handle, unsigned int quietMs,
                                    unsigned int totalMs) {
    NVDX_STATE* h = OpenHandle(handle);
    return h == nullptr ? -1 : SyncSearch(h, quietMs, totalMs);
}

int NVDX_CALL NVDXStartAsyncSearchCallback(NVDX_HANDLE handle, NVDX_CALLBACK callback,
                                           uintptr_t userValue) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr || callback == nullptr) {
        return -1;
    }
    // The lambda captures by reference, which works because StartAsync calls it before returning.
    return StartAsync(h, [&] {
        h->m_callback = callback;
        h->m_userValue = userValue;
    });
}

int NVDX_CALL NVDXStartAsyncSearchMessage(NVDX_HANDLE handle, NVDX_WINDOW window,
                                          unsigned int message, uintptr_t userValue) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr || message == 0 || !zv::CMessageTarget::IsValid(window)) {
        return -1;
    }
    return StartAsync(h, [&] {
        h->m_window = window;
        h->m_message = message;
        h->m_userValue = userValue;
    });
}

int NVDX_CALL NVDXStartAsyncSearchEvent(NVDX_HANDLE handle, int eventFd) {
    NVDX_STATE* h = OpenHandle(handle);
    // Descriptor 0 is accepted; only negative values are refused.
    if (h == nullptr || eventFd < 0) {
        return -1;
    }
    return StartAsync(h, [&] { h->m_event = eventFd; });
}

int NVDX_CALL NVDXGetSearchResultCount(NVDX_HANDLE handle) {
    NVDX_STATE* h = OpenHandle(handle);
    // Counts the records still waiting: those already fetched by NVDXGetSearchResults have left
    // the list.
    return h == nullptr ? -1 : static_cast<int>(h->m_results.Count());
}

// Hands out the oldest records first and removes them, so each one is delivered once and a long
// list can be fetched in portions. With 5 records waiting and room for 3, the first call returns
// 3, the next 2, and then 0.
int NVDX_CALL NVDXGetSearchResults(NVDX_HANDLE handle, NVDX_DEVICE_INFO* records,
                                   unsigned int count) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr || records == nullptr || count == 0) {
        return -1;
    }
    unsigned int copied = 0;
    while (copied < count) {
        CNvdxRecord* record = h->m_results.Pop();
        if (record == nullptr) {
            break;
        }
        // Only the public part is copied. Pop gave up the list's hold on the record, so it is
        // freed here.
        std::memcpy(&records[copied], &record->info, NVDX_DEVICE_INFO_SIZE);
        delete record;
        ++copied;
    }
    return static_cast<int>(copied);
}

void NVDX_CALL NVDXStopSearch(NVDX_HANDLE handle) {
    NVDX_STATE* h = OpenHandle(handle);
    // Only an asynchronous search is stopped here. A call from the worker's own callback does
    // nothing, because StopWorker would wait for the very thread it runs on.
    if (h == nullptr || !h->m_searching || !h->m_asyncSearch || IsWorkerThread(h)) {
        return;
    }
    StopWorker(h);
}

int NVDX_CALL NVDXGetDeviceInfo(NVDX_HANDLE handle, const unsigned char* mac,
                                NVDX_DEVICE_INFO* info) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr || mac == nullptr || info == nullptr) {
        return -1;
    }
    ResetLastError(h);
    auto record = std::make_unique<CNvdxRecord>();
    // The decoder fills in only what the device sends, so the zeroes, sizes and magic must be in
    // place before the lookup.
    PrepareRecord(*record, h->m_magic);
    const int result = LookupByMac(h, mac, *record);
    // The caller's structure is left untouched unless the lookup succeeds.
    if (result == 0) {
        std::memcpy(info, &record->info, NVDX_DEVICE_INFO_SIZE);
    }
    return result;
}

int NVDX_CALL NVDXRebootDevice(NVDX_HANDLE handle, const unsigned char* mac,
                               const char* password) {
    NVDX_STATE* h = OpenHandle(handle);
    std::string_view pw;
    if (h == nullptr || mac == nullptr || !ReadPassword(password, pw)) {
        return -1;
    }
    // Reset only after the argument checks, here and in the other commands: a refused call leaves
    // the previous error readable.
    ResetLastError(h);
    return RebootDevice(h, mac, pw);
}

int NVDX_CALL NVDXSetNetwork(NVDX_HANDLE handle, const unsigned char* mac, uint32_t ipAddress,
                             uint32_t subnetMask, uint32_t gateway, const char* password) {
    NVDX_STATE* h = OpenHandle(handle);
    std::string_view pw;
    if (h == nullptr || mac == nullptr || !ReadPassword(password, pw)) {
        return -1;
    }
    ResetLastError(h);
    // The three addresses go into the request byte for byte as given, so they are expected in
    // network order.
    return SetNetwork(h, mac, ipAddress, subnetMask, gateway, pw);
}

int NVDX_CALL NVDXSetDHCP(NVDX_HANDLE handle, const unsigned char* mac, unsigned int enable,
                          const char* password) {
    NVDX_STATE* h = OpenHandle(handle);
    std::string_view pw;
    if (h == nullptr || mac == nullptr || !ReadPassword(password, pw)) {
        return -1;
    }
    ResetLastError(h);
    return SetDhcp(h, mac, enable, pw);
}

int NVDX_CALL NVDXGetCountryListEx(NVDX_HANDLE handle, const unsigned char* mac,
                                   uint16_t* buffer, unsigned int capacity,
                                   unsigned int* count) {
    NVDX_STATE* h = OpenHandle(handle);
    // These checks come before any write, so a call refused here leaves *count as it was; past
    // them GetCountryList sets it to 0 first.
    if (h == nullptr || mac == nullptr || buffer == nullptr || capacity == 0 ||
        count == nullptr) {
        return -1;
    }
    ResetLastError(h);
    return GetCountryList(h, mac, buffer, capacity, *count);
}

int NVDX_CALL NVDXGetCountryList(NVDX_HANDLE handle, const unsigned char* mac, uint16_t* buffer,
                                 unsigned int capacity) {
    unsigned int count = 0;
    const int result = NVDXGetCountryListEx(handle, mac, buffer, capacity, &count);
    // The count takes the place of the zero result, while any other result is passed through.
    // NVDXGetCountryListEx gives the two separately.
    return result == 0 ? static_cast<int>(count) : result;
}

int NVDX_CALL NVDXSetWireless(NVDX_HANDLE handle, const unsigned char* mac,
                              const NVDX_WIRELESS_INFO* info, const char* password) {
    NVDX_STATE* h = OpenHandle(handle);
    std::string_view pw;
    if (h == nullptr || mac == nullptr || info == nullptr || !ReadPassword(password, pw)) {
        return -1;
    }
    ResetLastError(h);
    return SetWireless(h, mac, *info, pw);
}

// A zero in any member means "keep the current value", so a caller can fill in just what it wants
// to change. Refused during a search, so the settings do not change under it.
int NVDX_CALL NVDXSetTiming(NVDX_HANDLE handle, const NVDX_TIMING* timing) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr || timing == nullptr || h->m_searching) {
        return -1;
    }
    auto set = []<typename T>(T& slot, unsigned int value) {
        if (value != 0) {
            // The slots are durations as well as plain integers. A duration is not converted
            // implicitly from a number, hence the explicit T(value).
            slot = T(value);
        }
    };
    set(h->m_pollInterval, timing->pollIntervalMs);
    set(h->m_workerPollInterval, timing->workerPollIntervalMs);
    set(h->m_commandTimeout, timing->commandTimeoutMs);
    set(h->m_lookupTimeout, timing->lookupTimeoutMs);
    CRetransmission& resend = h->m_retransmission;
    set(resend.lookup.interval, timing->lookupResendMs);
    set(resend.lookup.copies, timing->lookupCopies);
    set(resend.command.interval, timing->commandResendMs);
    set(resend.command.copies, timing->commandCopies);
    if (timing->group != 0) {
        h->m_group = timing->group;
    }
    if (timing->port != 0) {
        h->m_port = timing->port;
    }
    if (timing->ttl != 0) {
        h->m_ttl = timing->ttl;
    }
    return 0;
}

// Unlike NVDXSetTiming this is allowed while searching. The result can be changed in a few members
// and passed back to NVDXSetTiming.
int NVDX_CALL NVDXGetTiming(NVDX_HANDLE handle, NVDX_TIMING* timing) {
    NVDX_STATE* h = OpenHandle(handle);
    if (h == nullptr || timing == nullptr) {
        return -1;
    }
    timing->pollIntervalMs = static_cast<unsigned int>(h->m_pollInterval.count());
    timing->workerPollIntervalMs = static_cast<unsigned int>(h->m_workerPollInterval.count());
    timing->commandTimeoutMs = static_cast<unsigned int>(h->m_commandTimeout.count());
    timing->lookupTimeoutMs = static_cast<unsigned int>(h->m_lookupTimeout.count());
    timing->group = h->m_group;
    timing->port = h->m_port;
    timing->ttl = h->m_ttl;
    const CRetransmission& resend = h->m_retransmission;
    timing->lookupResendMs = static_cast<unsigned int>(resend.lookup.interval.count());
    timing->lookupCopies = resend.lookup.copies;
    timing->commandResendMs = static_cast<unsigned int>(resend.command.interval.count());
    timing->commandCopies = resend.command.copies;
    return 0;
}

}  // extern "C"
