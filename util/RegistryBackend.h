// The registry as the wizard sees it: a small backend behind CRegistryKey.
// On Linux it is a read view built from the system (the serial ports under
// HARDWARE\DEVICEMAP\SERIALCOMM); a fixture file replaces it in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// An open key of the backend; opaque to callers.
using HKEY = struct CRegistryNode*;

// The predefined root.
HKEY RegistryLocalMachine();
#define HKEY_LOCAL_MACHINE (RegistryLocalMachine())

// Value types.
enum RegistryType : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// Access rights.
constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Result codes, numbered as the wizard's callers expect them.
enum RegistryResult : long {
    REGISTRY_SUCCESS = 0,
    REGISTRY_FILE_NOT_FOUND = 2,
    REGISTRY_ACCESS_DENIED = 5,
    REGISTRY_NOT_ENOUGH_MEMORY = 8,
    REGISTRY_INVALID_PARAMETER = 87,
    REGISTRY_MORE_DATA = 234,
    REGISTRY_NO_MORE_ITEMS = 259,
};

// A text for the codes above, or null.
const char* RegistryErrorText(uint32_t code);

class IRegistryBackend {
public:
    virtual ~IRegistryBackend() = default;
    virtual long OpenKey(HKEY root, const std::string& subkey, uint32_t access, HKEY* key) = 0;
    virtual long CloseKey(HKEY key) = 0;
    // Lengths in bytes of the longest value name (without terminator) and
    // the largest value data.
    virtual long QueryInfoKey(HKEY key, uint32_t* maxValueNameLength,
                              uint32_t* maxValueLength) = 0;
    // The value at index: name (terminated; *nameLength in: buffer size in
    // chars, out: length without terminator), type, data (*dataSize in:
    // buffer size, out: bytes). REGISTRY_MORE_DATA when a buffer is too
    // small, REGISTRY_NO_MORE_ITEMS past the last value.
    virtual long EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength,
                           uint32_t* type, uint8_t* data, uint32_t* dataSize) = 0;
};

// The backend of this process: the fixture named by $ZV_REGISTRY_FIXTURE
// when set, else the system view.
IRegistryBackend& Registry();
// Replaces the backend (tests); null goes back to the default.
void SetRegistryBackend(std::unique_ptr<IRegistryBackend> backend);
