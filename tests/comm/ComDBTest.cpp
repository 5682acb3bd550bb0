/*
 * Tests the bookkeeping of COM port names against a registry held in memory. The fixture's Use
 * clears the state that CComDB keeps for the whole process, installs a CFakeRegistry as the
 * backend and then creates `db`, in that order, so that the ports come from the test's own values.
 * Tests claim, release and query ports through `db`, through a second instance or through a
 * device's port, which all work on the same shared state. TearDown clears that state again, so no
 * test sees the ports of another.
 */
#include "comm/ComDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/DeviceData.h"
#include "util/RegistryBackend.h"

namespace {

struct CFakeValue {
    std::string name;
    uint32_t type;
    std::string data;  // REG_SZ data without its terminator
};

// A registry with one SERIALCOMM key holding the given values; or none.
class CFakeRegistry : public IRegistryBackend {
public:
    explicit CFakeRegistry(std::vector<CFakeValue> values, bool hasKey = true)
        : m_values(std::move(values)), m_hasKey(hasKey) {}

    // The handle is just the address of m_values, a non-null token. The other methods ignore it
    // and read the member, so CloseKey has nothing to release.
    long OpenKey(HKEY, const std::string& subkey, uint32_t, HKEY* key) override {
        if (!m_hasKey || subkey != "HARDWARE\\DEVICEMAP\\SERIALCOMM") {
            return REGISTRY_FILE_NOT_FOUND;
        }
        *key = reinterpret_cast<HKEY>(&m_values);
        return REGISTRY_SUCCESS;
    }
    long CloseKey(HKEY) override { return REGISTRY_SUCCESS; }
    // As in the Windows registry, the name length leaves out the terminator and the data size
    // includes it. TWO_PORTS gives 15 for \Device\Serial0 and 5 for COM1.
    long QueryInfoKey(HKEY, uint32_t* maxName, uint32_t* maxData) override {
        *maxName = 0;
        *maxData = 0;
        for (const auto& v : m_values) {
            *maxName = std::max<uint32_t>(*maxName, static_cast<uint32_t>(v.name.size()));
            *maxData = std::max<uint32_t>(*maxData, static_cast<uint32_t>(v.data.size() + 1));
        }
        return REGISTRY_SUCCESS;
    }
    long EnumValue(HKEY, uint32_t index, char* name, uint32_t* nameLength, uint32_t* type,
                   uint8_t* data, uint32_t* dataSize) override {
        if (index >= m_values.size()) {
            return REGISTRY_NO_MORE_ITEMS;
        }
        const CFakeValue& v = m_values[index];
        // On entry *nameLength is a capacity with room for the terminator; on return it is the
        // length without it. A caller sizing buffers from QueryInfoKey must therefore add one for
        // the name (15 + 1) but nothing for the data. Buffers that are too small are left
        // untouched.
        if (*nameLength < v.name.size() + 1 || *dataSize < v.data.size() + 1) {
            return REGISTRY_MORE_DATA;
        }
        std::memcpy(name, v.name.c_str(), v.name.size() + 1);
        *nameLength = static_cast<uint32_t>(v.name.size());
        *type = v.type;
        std::memcpy(data, v.data.c_str(), v.data.size() + 1);
        *dataSize = static_cast<uint32_t>(v.data.size() + 1);
        return REGISTRY_SUCCESS;
    }

private:
    std::vector<CFakeValue> m_values;
    bool m_hasKey;
};

class ComDB : public ::testing::Test {
protected:
    void Use(std::vector<CFakeValue> values, bool hasKey = true) {
        CComDB::ResetForTests();
        SetRegistryBackend(std::make_unique<CFakeRegistry>(std::move(values), hasKey));
        db = std::make_unique<CComDB>();
    }
    void TearDown() override {
        db.reset();
        CComDB::ResetForTests();
        SetRegistryBackend(nullptr);
    }
    std::unique_ptr<CComDB> db;
};

const std::vector<CFakeValue> TWO_PORTS = {{"\\Device\\Serial0", REG_SZ, "COM1"},
                                           {"\\Device\\Serial1", REG_SZ, "COM2"}};

}  // namespace

TEST_F(ComDB, SystemPortsAreTakenTheRestIsFree) {
    Use(TWO_PORTS);
    EXPECT_FALSE(db->IsPortFree(1));
    EXPECT_FALSE(db->IsPortFree(2));
    for (int n = 3; n <= 256; ++n) {
        EXPECT_TRUE(db->IsPortFree(n)) << n;
    }
    // Numbers outside 1 to 256 count as not free, just like taken ones.
    EXPECT_FALSE(db->IsPortFree(0));
    EXPECT_FALSE(db->IsPortFree(257));
    int first = 0, last = 0;
    CComDB::GetPortRange(first, last);
    EXPECT_EQ(1, first);
    EXPECT_EQ(256, last);
}

TEST_F(ComDB, ClaimAndReleaseCycles) {
    Use(TWO_PORTS);
    EXPECT_TRUE(db->ClaimPort(3, false));
    EXPECT_FALSE(db->IsPortFree(3));
    EXPECT_FALSE(db->ClaimPort(3, false));  // taken
    EXPECT_TRUE(db->ClaimPort(3, true));    // forced
    // Claims are not counted: port 3 was claimed twice, once by force, and a single release frees
    // it.
    EXPECT_TRUE(db->ReleasePort("COM3"));
    EXPECT_TRUE(db->IsPortFree(3));
    EXPECT_FALSE(db->ReleasePort("COM3"));  // free already

    // A system port given back counts as free and can be claimed.
    EXPECT_TRUE(db->ReleasePort("COM1"));
    EXPECT_TRUE(db->IsPortFree(1));
    EXPECT_TRUE(db->ClaimPort(1, false));
    EXPECT_FALSE(db->IsPortFree(1));

    // COM9 is a good name but free already; the others have a wrong prefix, no number or a number
    // out of range.
    for (const char* bad : {"COM9", "LPT1", "COM", "", "COM0", "COM257"}) {
        EXPECT_FALSE(db->ReleasePort(bad)) << bad;
    }
    // Force overrides a port being taken, not the limits of the range.
    EXPECT_FALSE(db->ClaimPort(0, true));
    EXPECT_FALSE(db->ClaimPort(257, true));
}

TEST_F(ComDB, PortNames) {
    // The prefix matches in any case and digits are read up to the first other character, so
    // COM12x gives 12. Zero stands for no port, as valid numbers start at 1.
    const struct {
        const char* text;
        int number;
    } cases[] = {{"COM1", 1},  {"com7", 7},   {"Com256", 256}, {"COM12x", 12},
                 {"COM", 0},   {"LPT1", 0},   {"", 0},         {"COMx", 0},
                 {"COM-3", 0}, {" COM3", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.number, CComDB::ParsePortName(c.text)) << c.text;
    }
    EXPECT_EQ(0, CComDB::ParsePortName(nullptr));
    EXPECT_EQ("COM5", CComDB::FormatPortName(5));
}

TEST_F(ComDB, OnlyTextValuesCount) {
    // REG_EXPAND_SZ is passed over although it holds text too; only REG_SZ takes a port.
    Use({{"a", REG_DWORD, "COM4"}, {"b", REG_SZ, "COM5"}, {"c", REG_EXPAND_SZ, "COM6"}});
    EXPECT_TRUE(db->IsPortFree(4));
    EXPECT_FALSE(db->IsPortFree(5));
    EXPECT_TRUE(db->IsPortFree(6));
}

TEST_F(ComDB, MissingKeyLeavesEveryNameFree) {
    // The fake still holds both values, but its key does not open, which must read as an empty
    // list and not as an error.
    Use(TWO_PORTS, /*hasKey=*/false);
    for (int n = 1; n <= 256; ++n) {
        EXPECT_TRUE(db->IsPortFree(n)) << n;
    }
}

TEST_F(ComDB, LoadedOncePerProcessAndSharedByInstances) {
    Use(TWO_PORTS);
    ASSERT_TRUE(db->ClaimPort(9, false));
    // The new backend has no ports, so a second load would show COM1 as free. COM9 was never in a
    // registry; the second instance can know of it only through the shared state.
    SetRegistryBackend(std::make_unique<CFakeRegistry>(std::vector<CFakeValue>{}));
    CComDB second;  // does not load again
    EXPECT_FALSE(second.IsPortFree(1));
    EXPECT_FALSE(second.IsPortFree(9));
}

TEST_F(ComDB, PortResetGivesItsNameBack) {
    Use(TWO_PORTS);
    ASSERT_TRUE(db->ClaimPort(5, false));
    CDeviceData device(2);
    // Setting the name directly claims nothing, hence the ClaimPort above. Reset is given no
    // CComDB and still has to release the name before clearing it.
    device.GetPort(0).m_strComPort = "COM5";
    device.GetPort(0).Reset();
    EXPECT_TRUE(db->IsPortFree(5));
    EXPECT_TRUE(device.GetPort(0).m_strComPort.empty());
}
