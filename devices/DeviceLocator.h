// Finds devices by MAC address and sends them the discovery-protocol
// commands, with the result codes the save workflow understands.
#pragma once

#include <map>
#include <memory>
#include <span>

#include "devices/DiscoveredDevice.h"
#include "devices/DiscoveryTiming.h"
#include "devices/MacAddress.h"
#include "discovery/nvdx.h"

// Result codes of the locator's commands.
enum LocatorResult : int {
    LOCATOR_OK = 0,
    LOCATOR_MISSING_SETTINGS = 10,  // SetNetwork without all three new settings
    LOCATOR_FAILED = 1001,
    LOCATOR_NO_ANSWER = 1002,
    LOCATOR_ACCESS_DENIED = 1003,
};

// Records are shared between the manager's map, its snapshots and the
// discovery page's list.
using CDevicePtr = std::shared_ptr<CDiscoveredDevice>;
using CDeviceMap = std::map<CMacAddress, CDevicePtr>;

class CDeviceLocator {
public:
    static constexpr size_t COUNTRY_BUFFER = 100;

    explicit CDeviceLocator(const CDiscoveryTiming& timing = {});
    virtual ~CDeviceLocator();
    CDeviceLocator(const CDeviceLocator&) = delete;
    CDeviceLocator& operator=(const CDeviceLocator&) = delete;

    virtual CDeviceMap StartSearch();
    virtual CDeviceMap GetDevices();
    // Looks the device up until it answers or timeoutSeconds have passed;
    // used after a reboot. The record belongs to the caller.
    virtual std::unique_ptr<CDiscoveredDevice> FindDevice(const CMacAddress& mac,
                                                          unsigned int timeoutSeconds);
    virtual std::unique_ptr<CDiscoveredDevice> LookupDevice(const CMacAddress& mac);
    virtual int SetNetwork(CDiscoveredDevice& device);
    virtual int RebootDevice(CDiscoveredDevice& device);
    virtual int EnableDhcp(CDiscoveredDevice& device);
    virtual int DisableDhcp(CDiscoveredDevice& device);

    // Fills the record's country codes from the device (empty when it
    // cannot be read or the device has no wireless interface).
    void ReadCountryList(CDiscoveredDevice& device);

    // Puts what a country list call gave into the record: the first count
    // codes of buffer (never more than it or the record holds) when the call
    // returned 0, else an empty list.
    static void StoreCountryCodes(CDiscoveredDevice& device, int result,
                                  std::span<const uint16_t> buffer, size_t count);

    int GetLastResult() const { return m_lastResult; }
    const CDiscoveryTiming& Timing() const { return m_timing; }

protected:
    // Opens a library handle with the timing applied.
    NVDX_HANDLE OpenHandle() const;
    // Maps a command's library result to a locator code.
    int MapResult(int result, bool noAnswerIsSuccess) const;
    int SetDhcp(CDiscoveredDevice& device, unsigned int enable);
    void FillCountryCodes(CDiscoveredDevice& device);

    CDiscoveryTiming m_timing;
    CDeviceMap m_deviceMap;
    int m_lastResult = 0;
    NVDX_HANDLE m_handle = nullptr;
};
