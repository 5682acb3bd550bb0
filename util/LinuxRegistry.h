// The registry as Linux can answer it: a read view with one key,
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM (compared without regard
// to ASCII case, "\" between names), which lists the machine's serial ports.
// Every other key is absent (REGISTRY_FILE_NOT_FOUND).
//
// Each port is a REG_SZ value; its name is "\Device\" and the tty name
// (\Device\ttyS0), its data the COM name with its terminating zero:
// - ttyS<n> is COM<n+1>, but only when <tty root>/ttyS<n>/type reads a
//   number other than 0: the kernel lists ttyS0..ttyS31 whether or not a
//   UART is behind them, and an absent one has type 0.
// - Then the other serial devices, ttyUSB<n> first and ttyACM<n> after,
//   each kind by n: they take the COM numbers after the highest COM of
//   the counted ttyS ports, one by one (COM1 and COM3 counted: ttyUSB0 is
//   COM4, ttyUSB1 COM5, ttyACM0 COM6). No ttyS port counted: from COM1.
// Values come in that order. The ports are read when the key is opened;
// the handle keeps that list until it is closed.
//
// The key opens for any access rights (the COM port database asks for full
// access); its values stay read-only, there being no write operation.
// With no serial port the key still opens, without values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/FixtureRegistry.h"
#include "util/RegistryBackend.h"

namespace zvutil {

// A kernel tty name the view lists: ttyS<n>, ttyUSB<n> or ttyACM<n>.
struct CTtyPort {
    int kind;  // 0 ttyS, 1 ttyUSB, 2 ttyACM: the listing order
    uint32_t number;
    std::string name;
};

// The port a directory name under the tty class stands for; nothing for
// other names and for numbers with a sign, a leading zero or past 32 bits.
std::optional<CTtyPort> ParsePortName(const std::string& name);

}  // namespace zvutil

class CLinuxRegistry : public IRegistryBackend {
public:
    // ttyRoot: where the tty class lives (a temp tree in tests).
    explicit CLinuxRegistry(std::string ttyRoot = "/sys/class/tty");

    // The key's values as an open would list them now.
    std::vector<CRegistryValueData> SerialPorts() const;

    long OpenKey(HKEY root, const std::string& subkey, uint32_t access, HKEY* key) override;
    long CloseKey(HKEY key) override;
    long QueryInfoKey(HKEY key, uint32_t* maxValueNameLength, uint32_t* maxValueLength) override;
    long EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength, uint32_t* type,
                   uint8_t* data, uint32_t* dataSize) override;

    // The one key of the view, in normal form.
    static constexpr const char* SERIALCOMM_PATH = "hardware\\devicemap\\serialcomm";

private:
    struct Handle {
        std::vector<CRegistryValueData> values;
    };

    const std::string m_ttyRoot;
    std::mutex m_lock;
    std::map<HKEY, std::unique_ptr<Handle>> m_handles;
};
