/*
 * Checks the backend that shows Linux tty devices as values of the SERIALCOMM registry key. Tests
 * build a temporary folder shaped like the tty class and read it back through CRegistryKey, which
 * works on the backend installed by SetRegistryBackend, or by direct calls on a CLinuxRegistry. A
 * ttyS device is listed when its type file holds a nonzero number, and its COM number is its own
 * number plus one; USB and then ACM devices are numbered on from the highest of these. The last
 * test holds the same rule against the running machine.
 */
#include "util/LinuxRegistry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "util/RegistryKey.h"

namespace fs = std::filesystem;

namespace {

const char* const SERIALCOMM = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// A tty class folder: entries with the text of their "type" file, or
// without one (null).
class CTtyTree {
public:
    // mkdtemp writes the final name over the X characters, hence the writable string. Failure
    // throws because a constructor cannot use ASSERT.
    CTtyTree() {
        std::string pattern = (fs::path(testing::TempDir()) / "zvttyXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_root = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~CTtyTree() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // A null type leaves the file out, while an empty string creates an empty file; the two are
    // separate cases in the table below.
    void Add(const std::string& name, const char* type) const {
        fs::create_directory(m_root / name);
        if (type) {
            std::ofstream(m_root / name / "type") << type;
        }
    }
    std::string Root() const { return m_root.string(); }

private:
    fs::path m_root;
};

// Name → COM name of every value, in order, through the wrapper.
std::vector<std::pair<std::string, std::string>> ListPorts(const std::string& subkey) {
    std::vector<std::pair<std::string, std::string>> ports;
    const CRegistryKey key(HKEY_LOCAL_MACHINE, subkey, KEY_ALL_ACCESS);
    for (const CRegistryKey::Value& value : key) {
        EXPECT_EQ(REG_SZ, value.Type());
        ports.emplace_back(value.Name(), value.Text());
    }
    return ports;
}

class LinuxRegistryTest : public testing::Test {
protected:
    void Use(const std::string& root) {
        SetRegistryBackend(std::make_unique<CLinuxRegistry>(root));
    }
    // Drops the test's backend, whose folder may already be deleted, so that the next user starts
    // from the default one.
    void TearDown() override { SetRegistryBackend(nullptr); }
};

}  // namespace

TEST_F(LinuxRegistryTest, ListsCountedUartsThenOtherSerialDevices) {
    using Ports = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> entries;
        Ports expected;
    };
    // In the first case ttyS10 becomes COM11, so ttyUSB0 gets COM12 although its own number is 0.
    // Order is by number, not by text, which puts ttyACM2 before ttyACM10. A zero, missing, empty
    // or non-numeric type drops a ttyS entry, as does the leading zero of ttyS01. In the third
    // case ttyS1 keeps COM2 even though ttyS0 is absent.
    const Case cases[] = {
        {"mixed",
         {{"ttyS0", "4\n"},
          {"ttyS1", "0\n"},
          {"ttyS2", "1"},
          {"ttyS10", "4\n"},
          {"ttyS3", nullptr},
          {"ttyS4", "unknown\n"},
          {"ttyS5", ""},
          {"ttyUSB1", nullptr},
          {"ttyUSB0", nullptr},
          {"ttyACM0", nullptr},
          {"ttyACM10", nullptr},
          {"ttyACM2", nullptr},
          {"tty0", "4"},
          {"console", nullptr},
          {"ttyS01", "4"},
          {"ttyUSB", nullptr},
          {"ttyUSBx", nullptr},
          {"ttySAC0", "4"}},
         {{"\\Device\\ttyS0", "COM1"},
          {"\\Device\\ttyS2", "COM3"},
          {"\\Device\\ttyS10", "COM11"},
          {"\\Device\\ttyUSB0", "COM12"},
          {"\\Device\\ttyUSB1", "COM13"},
          {"\\Device\\ttyACM0", "COM14"},
          {"\\Device\\ttyACM2", "COM15"},
          {"\\Device\\ttyACM10", "COM16"}}},
        {"no UART counted",
         {{"ttyS0", "0\n"}, {"ttyS1", "0\n"}, {"ttyACM3", nullptr}, {"ttyUSB7", nullptr}},
         {{"\\Device\\ttyUSB7", "COM1"}, {"\\Device\\ttyACM3", "COM2"}}},
        {"only UARTs, the first one absent",
         {{"ttyS0", "0\n"}, {"ttyS1", "4\n"}},
         {{"\\Device\\ttyS1", "COM2"}}},
        {"no serial port", {{"tty1", "4"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CTtyTree tree;
        for (const auto& [name, type] : c.entries) {
            tree.Add(name, type);
        }
        Use(tree.Root());
        EXPECT_EQ(c.expected, ListPorts(SERIALCOMM));
        // Key names are matched without regard to case.
        EXPECT_EQ(c.expected, ListPorts("hardware\\DeviceMap\\SerialComm"));
    }
    // With no folder to read, the key still opens and just has no values.
    Use("/nonexistent/tty");
    EXPECT_EQ(Ports{}, ListPorts(SERIALCOMM));
}

TEST_F(LinuxRegistryTest, TextDataCountsItsTerminatorAndOpenKeepsItsList) {
    const CTtyTree tree;
    tree.Add("ttyS0", "4\n");
    CLinuxRegistry registry(tree.Root());
    HKEY key = nullptr;
    ASSERT_EQ(REGISTRY_SUCCESS,
              registry.OpenKey(HKEY_LOCAL_MACHINE, SERIALCOMM, KEY_ALL_ACCESS, &key));
    tree.Add("ttyUSB0", nullptr);  // after the open: not in this handle's list

    uint32_t maxName = 0;
    uint32_t maxData = 0;
    ASSERT_EQ(REGISTRY_SUCCESS, registry.QueryInfoKey(key, &maxName, &maxData));
    EXPECT_EQ(std::string("\\Device\\ttyS0").size(), maxName);
    // Data sizes count the terminating zero, so COM1 needs 5 bytes; name lengths do not count it.
    EXPECT_EQ(5u, maxData);

    char name[32];
    uint8_t data[32];
    uint32_t nameLength = sizeof name;
    uint32_t type = REG_NONE;
    uint32_t dataSize = 4;  // one short of "COM1" and its zero
    EXPECT_EQ(REGISTRY_MORE_DATA,
              registry.EnumValue(key, 0, name, &nameLength, &type, data, &dataSize));
    EXPECT_EQ(5u, dataSize);
    // Both sizes are in-out: the refused call wrote the needed 5 into dataSize, so each is set
    // back to its buffer's capacity before the retry.
    dataSize = sizeof data;
    nameLength = sizeof name;
    ASSERT_EQ(REGISTRY_SUCCESS,
              registry.EnumValue(key, 0, name, &nameLength, &type, data, &dataSize));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_STREQ("\\Device\\ttyS0", name);
    EXPECT_EQ(std::string("\\Device\\ttyS0").size(), nameLength);
    EXPECT_EQ(std::vector<uint8_t>({'C', 'O', 'M', '1', 0}),
              std::vector<uint8_t>(data, data + dataSize));
    EXPECT_EQ(REGISTRY_NO_MORE_ITEMS,
              registry.EnumValue(key, 1, name, &nameLength, &type, data, &dataSize));
    EXPECT_EQ(REGISTRY_SUCCESS, registry.CloseKey(key));
    EXPECT_EQ(REGISTRY_INVALID_PARAMETER, registry.CloseKey(key));
}

TEST_F(LinuxRegistryTest, EveryOtherKeyIsAbsent) {
    CLinuxRegistry registry;
    for (const char* subkey :
         {"", "HARDWARE", "HARDWARE\\DEVICEMAP", "HARDWARE\\DEVICEMAP\\SERIALCOMM\\ttyS0",
          "\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "HARDWARE\\DEVICEMAP\\SERIALCOMMX",
          "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
          "SOFTWARE\\Microsoft\\Internet Explorer"}) {
        // Starts as a non-null value so that the check below shows a failed open writing null to
        // it.
        HKEY key = reinterpret_cast<HKEY>(&registry);
        EXPECT_EQ(REGISTRY_FILE_NOT_FOUND,
                  registry.OpenKey(HKEY_LOCAL_MACHINE, subkey, KEY_READ, &key))
            << subkey;
        EXPECT_EQ(nullptr, key);
    }
}

// The machine's own ports, whatever it has: each listed port is there in
// the tty class, a UART with a type, and no COM name is given twice.
TEST_F(LinuxRegistryTest, RealMachineAgreesWithTheTtyClass) {
    const fs::path root = "/sys/class/tty";
    SetRegistryBackend(std::make_unique<CLinuxRegistry>());
    const auto ports = ListPorts(SERIALCOMM);

    // Gives 0 for a missing or non-numeric type as well as for a real 0, the cases in which a ttyS
    // device must not be listed.
    auto uartType = [&](const std::string& name) {
        std::ifstream file(root / name / "type");
        long type = 0;
        return (file >> type) ? type : 0L;
    };
    std::set<std::string> listed;
    std::set<std::string> comNames;
    unsigned long highestUart = 0;
    for (const auto& [value, com] : ports) {
        SCOPED_TRACE(value);
        ASSERT_EQ(0u, value.rfind("\\Device\\tty", 0));
        const std::string tty = value.substr(std::string("\\Device\\").size());
        EXPECT_TRUE(fs::exists(root / tty));
        EXPECT_TRUE(comNames.insert(com).second) << com;
        ASSERT_EQ(0u, com.rfind("COM", 0));
        const unsigned long number = std::stoul(com.substr(3));
        if (tty.rfind("ttyS", 0) == 0) {
            EXPECT_NE(0, uartType(tty));
            EXPECT_EQ("COM" + std::to_string(std::stoul(tty.substr(4)) + 1), com);
            // Works because UARTs come first in the list; the other devices are then held against
            // the final maximum.
            highestUart = std::max(highestUart, number);
        } else {
            EXPECT_GT(number, highestUart);  // after every UART
        }
        listed.insert(tty);
    }
    // And nothing the rule counts is left out.
    std::error_code ec;
    // With an error_code the iterator is simply at its end if the folder cannot be opened, so a
    // machine without it passes this loop.
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        auto numbered = [&](const std::string& prefix) {
            // The length test is needed because all_of is true for an empty range, which would let
            // a bare ttyUSB count as numbered.
            return name.size() > prefix.size() && name.rfind(prefix, 0) == 0 &&
                   std::all_of(name.begin() + prefix.size(), name.end(), ::isdigit);
        };
        if ((numbered("ttyS") && uartType(name) != 0) || numbered("ttyUSB") || numbered("ttyACM")) {
            EXPECT_TRUE(listed.count(name)) << name;
        }
    }
}
