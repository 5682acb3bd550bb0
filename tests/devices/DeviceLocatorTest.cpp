// What a country list call leaves in the record, without a device: the
// library's answer is taken apart here, and a refusal must never be read
// as a number of codes.
#include "devices/DeviceLocator.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(DeviceLocator, CountryCodesComeOnlyFromACallThatSucceeded) {
    // What the call left in the buffer: a list the device sent, then junk.
    std::array<uint16_t, 100> buffer;
    buffer.fill(0xBEEF);
    buffer[0] = 840;
    buffer[1] = 124;
    buffer[2] = 276;

    struct Case {
        int result;
        size_t count;
        uint16_t kept;
    };
    const Case cases[] = {
        {0, 3, 3},
        {0, 0, 0},
        {0, 100, 100},
        {0, 150, 100},  // more than the buffer holds
        {7, 0, 0},      // the device refused with result 7
        {7, 7, 0},
        {255, 3, 0},
        {1, 3, 0},
        {-1, 3, 0},
        {-2, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result << ", count " << c.count);
        CDiscoveredDevice device;
        device.m_countryCount = 5;  // a list read before is replaced
        device.m_countryCodes.fill(1);
        CDeviceLocator::StoreCountryCodes(device, c.result, buffer, c.count);
        const std::vector<uint16_t> kept(device.m_countryCodes.begin(),
                                         device.m_countryCodes.begin() + device.m_countryCount);
        EXPECT_EQ(std::vector<uint16_t>(buffer.begin(), buffer.begin() + c.kept), kept);
    }
}
