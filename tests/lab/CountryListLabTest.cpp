// The country list from the device to the record, against simulated
// devices: a refusal is never read as codes, and a long list is cut to the
// buffer on the way.
#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <vector>

#include "devices/DeviceLocator.h"
#include "discovery/nvdx_internal.h"
#include "tests/lab/LabTestSupport.h"

namespace {

using json = nlohmann::json;

const CMacAddress REFUSING("02:00:00:11:22:33");
const CMacAddress LONG_LIST("02:00:00:11:22:44");

CDiscoveryTiming Fast() { return zvlab::FastSaveTiming().discovery; }

class CountryListLab : public zvlab::CLabTest {
protected:
    void SetUp() override {
        CLabTest::SetUp();
        const json wireless = {{"ssid", "lab"}, {"country", 840}};
        std::vector<int> many;
        for (int code = 1; code <= 120; ++code) {
            many.push_back(code);
        }
        // The refusing device has a list it would give; a refusal must not show it.
        Sim({zvlab::SimDevice("02:00:00:11:22:33", "Zuvo Linkra Wi-NQ", "10.1.0.20",
                              {{"wireless", wireless},
                               {"countries", {840, 124, 276}},
                               {"misbehave", {{"countryListResult", 7}}}}),
             zvlab::SimDevice("02:00:00:11:22:44", "Zuvo Linkra Wi-BX", "10.1.0.21",
                              {{"wireless", wireless}, {"countries", many}})});
    }
};

TEST_F(CountryListLab, ARefusalGivesTheRecordNoCodes) {
    CDeviceLocator locator(Fast());
    auto record = locator.LookupDevice(REFUSING);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->IsWirelessModel());
    EXPECT_EQ(0, record->m_countryCount);

    // The wireless page's read replaces what the record held.
    auto held = locator.LookupDevice(LONG_LIST);
    ASSERT_TRUE(held);
    held->m_mac = REFUSING;
    ASSERT_NE(0, held->m_countryCount);
    locator.ReadCountryList(*held);
    EXPECT_EQ(0, held->m_countryCount);
}

TEST_F(CountryListLab, AListLongerThanTheBufferIsCut) {
    CDeviceLocator locator(Fast());
    auto record = locator.LookupDevice(LONG_LIST);
    ASSERT_TRUE(record);
    ASSERT_EQ(100, record->m_countryCount);
    EXPECT_EQ(1, record->m_countryCodes[0]);
    EXPECT_EQ(100, record->m_countryCodes[99]);
    EXPECT_EQ(0, record->m_countryCodes[100]);
}

TEST_F(CountryListLab, TheLibraryTellsARefusalFromACount) {
    NVDX_HANDLE h = NVDXOpen(NVDX_MAGIC_ZUVO);
    NVDX_TIMING timing{};
    timing.pollIntervalMs = 50;
    timing.commandTimeoutMs = 1500;
    ASSERT_EQ(0, NVDXSetTiming(h, &timing));

    std::array<uint16_t, 8> codes;
    codes.fill(0xABCD);
    unsigned int count = 99;
    EXPECT_EQ(7, NVDXGetCountryListEx(h, REFUSING.Bytes(), codes.data(), 8, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(0xABCD, codes[0]) << "a refusal writes no code";
    // The older form still answers with the result byte, as it always has.
    EXPECT_EQ(7, NVDXGetCountryList(h, REFUSING.Bytes(), codes.data(), 8));
    EXPECT_EQ(0xABCD, codes[0]);

    EXPECT_EQ(0, NVDXGetCountryListEx(h, LONG_LIST.Bytes(), codes.data(), 8, &count));
    EXPECT_EQ(8u, count);
    EXPECT_EQ(1, codes[0]);
    EXPECT_EQ(8, codes[7]);
    NVDXClose(h);
}

}  // namespace

int main(int argc, char** argv) { return zvlab::RunLabTests(argc, argv); }
