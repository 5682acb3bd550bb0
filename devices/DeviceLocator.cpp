/*
 * Sends lookups and commands for single devices through one library handle, which lives as long as
 * the locator. A lookup turns the reply into a record that points back to this locator, so the
 * locator must outlive any use of the record's commands. Each command takes the target MAC address
 * and the password from the record. MapResult then turns the library's number into a locator code,
 * which is returned and also kept as the last result.
 */
#include "devices/DeviceLocator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <thread>

#include "discovery/nvdx_internal.h"

// OpenHandle reads m_timing, so m_timing has to be declared before m_handle in the class: members
// are initialised in declaration order, not in the order of this list.
CDeviceLocator::CDeviceLocator(const CDiscoveryTiming& timing)
    : m_timing(timing), m_handle(OpenHandle()) {}

CDeviceLocator::~CDeviceLocator() { NVDXClose(m_handle); }

NVDX_HANDLE CDeviceLocator::OpenHandle() const {
    NVDX_HANDLE handle = NVDXOpen(NVDX_MAGIC_ZUVO);
    NVDX_TIMING timing{};
    timing.lookupTimeoutMs = m_timing.lookupTimeoutMs;
    timing.commandTimeoutMs = m_timing.commandTimeoutMs;
    timing.pollIntervalMs = m_timing.pollIntervalMs;
    timing.workerPollIntervalMs = m_timing.pollIntervalMs;
    timing.lookupResendMs = m_timing.lookupResendMs;
    timing.commandResendMs = m_timing.commandResendMs;
    NVDXSetTiming(handle, &timing);
    return handle;
}

CDeviceMap CDeviceLocator::StartSearch() {
    m_lastResult = LOCATOR_OK;
    return GetDevices();
}

// The map is copied but its records are shared, so a change to a record shows in every copy of the
// map.
CDeviceMap CDeviceLocator::GetDevices() { return m_deviceMap; }

std::unique_ptr<CDiscoveredDevice> CDeviceLocator::LookupDevice(const CMacAddress& mac) {
    NVDX_DEVICE_INFO info{};
    if (NVDXGetDeviceInfo(m_handle, mac.Bytes(), &info) != 0) {
        return nullptr;
    }
    auto device = CDiscoveredDevice::FromReply(info, this);
    // The country list takes a second request, made only for a wireless reply. If that request
    // fails, the device is still returned, with an empty list.
    if (device->IsWirelessModel()) {
        FillCountryCodes(*device);
    }
    return device;
}

void CDeviceLocator::FillCountryCodes(CDiscoveredDevice& device) {
    std::array<uint16_t, COUNTRY_BUFFER> codes{};
    unsigned int count = 0;
    const int result = NVDXGetCountryListEx(m_handle, device.m_mac.Bytes(), codes.data(),
                                            COUNTRY_BUFFER, &count);
    StoreCountryCodes(device, result, codes, count);
}

void CDeviceLocator::StoreCountryCodes(CDiscoveredDevice& device, int result,
                                       std::span<const uint16_t> buffer, size_t count) {
    // Only a list the device gave counts; a refusal or failure leaves none.
    const size_t kept =
        result == 0 ? std::min({count, buffer.size(), device.m_countryCodes.size()}) : 0;
    // Array elements after the kept ones stay as they were, so readers must go by m_countryCount.
    std::copy_n(buffer.begin(), kept, device.m_countryCodes.begin());
    device.m_countryCount = static_cast<uint16_t>(kept);
}

void CDeviceLocator::ReadCountryList(CDiscoveredDevice& device) {
    NVDX_DEVICE_INFO info{};
    // Asks the device afresh instead of relying on the record's own wireless flag. The temporary
    // record serves this test alone, so nothing but the country list changes in device.
    if (NVDXGetDeviceInfo(m_handle, device.m_mac.Bytes(), &info) == 0 &&
        CDiscoveredDevice::FromReply(info, this)->IsWirelessModel()) {
        FillCountryCodes(device);
    } else {
        device.m_countryCount = 0;
    }
}

std::unique_ptr<CDiscoveredDevice> CDeviceLocator::FindDevice(const CMacAddress& mac,
                                                              unsigned int timeoutSeconds) {
    const std::time_t start = std::time(nullptr);
    // Placed ahead of the loop so that a timeout of 0 still makes one lookup.
    if (auto device = LookupDevice(mac)) {
        return device;
    }
    // Time is checked between lookups and in whole seconds, so the call can outlast the timeout by
    // a lookup and a pause.
    while (std::time(nullptr) - start < static_cast<std::time_t>(timeoutSeconds)) {
        if (auto device = LookupDevice(mac)) {
            return device;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_timing.findPauseMs));
    }
    return nullptr;
}

// The reason for a refusal is read from the handle, not from result. The commands below map their
// result straight after the library call, with no other call in between.
int CDeviceLocator::MapResult(int result, bool noAnswerIsSuccess) const {
    if (result == 0) {
        return LOCATOR_OK;
    }
    // Must come before the general test for negative results, which would turn silence into
    // LOCATOR_FAILED.
    if (result == -2) {
        return noAnswerIsSuccess ? LOCATOR_OK : LOCATOR_NO_ANSWER;
    }
    if (result < 0) {
        return LOCATOR_FAILED;
    }
    // The device said no: its error code tells why. A refusal without an
    // error code is still a refusal, not a success.
    return NVDXGetLastError(m_handle) == 1 ? LOCATOR_ACCESS_DENIED : LOCATOR_FAILED;
}

int CDeviceLocator::SetNetwork(CDiscoveredDevice& device) {
    // Checked before anything is sent; this early return leaves m_lastResult at its previous
    // value.
    if (!device.m_pNewIpAddress || !device.m_pNewSubnetMask || !device.m_pNewGateway) {
        return LOCATOR_MISSING_SETTINGS;
    }
    // The record's current and new addresses both stay as they are, even on success.
    const int result = NVDXSetNetwork(m_handle, device.m_mac.Bytes(),
                                      device.m_pNewIpAddress->NetworkOrder(),
                                      device.m_pNewSubnetMask->NetworkOrder(),
                                      device.m_pNewGateway->NetworkOrder(),
                                      device.m_password.c_str());
    m_lastResult = MapResult(result, false);
    return m_lastResult;
}

int CDeviceLocator::RebootDevice(CDiscoveredDevice& device) {
    // A device often restarts before it can answer: silence to every copy
    // of the request (the library sends it again while none is answered) is
    // success.
    const int result = NVDXRebootDevice(m_handle, device.m_mac.Bytes(), device.m_password.c_str());
    // The flag changes the meaning of -2 alone; a refusal by the device is still reported as a
    // failure.
    m_lastResult = MapResult(result, true);
    return m_lastResult;
}

int CDeviceLocator::SetDhcp(CDiscoveredDevice& device, unsigned int enable) {
    const int result =
        NVDXSetDHCP(m_handle, device.m_mac.Bytes(), enable, device.m_password.c_str());
    m_lastResult = MapResult(result, false);
    return m_lastResult;
}

int CDeviceLocator::EnableDhcp(CDiscoveredDevice& device) { return SetDhcp(device, 1); }

int CDeviceLocator::DisableDhcp(CDiscoveredDevice& device) { return SetDhcp(device, 0); }
