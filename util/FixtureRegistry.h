// A registry read from a small text file, for tests and demos
// ($ZV_REGISTRY_FIXTURE names the file).
//
// Format, one item a line; leading and trailing blanks are ignored:
//
//   ; a comment (also "#"); blank lines are skipped
//   [HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM]
//   "\\Device\\ttyS0"=sz:"COM1"
//   "Path"=expand_sz:"%HOME%\\bin"
//   "Count"=dword:00000005
//   "Blob"=hex:01,02,ff
//   "Raw"=hex(1):43,4f,4d
//   "Grows"=sz:"COM3" grow:"COM3333333333"
//
// - A section names a key below HKEY_LOCAL_MACHINE, its components
//   separated by "\"; names are compared without regard to ASCII case. Only
//   the keys named by a section exist (no implied parents); each key appears
//   once. A key without values is a section without value lines.
// - A value line belongs to the section above it: a quoted name (escapes
//   \\ and \" only, as in the data strings), "=", a type and its data:
//     sz:"text"         REG_SZ, the text and its terminating zero
//     expand_sz:"text"  REG_EXPAND_SZ, likewise
//     dword:N           REG_DWORD, 1 to 8 hex digits, stored little-endian
//     hex:B,B,...       REG_BINARY, bytes of 1 or 2 hex digits (may be empty)
//     hex(T):B,...      raw bytes of type T (hex), e.g. an unterminated REG_SZ
//   Value names are unique within a key (ASCII case ignored).
// - "grow:" after the data gives larger data of the same kind (not for
//   dword). The value keeps its first data until the key's sizes are asked
//   for (QueryInfoKey); the next EnumValue of that value then sees the
//   larger data for good. A reader that sized its buffers from that query
//   gets REGISTRY_MORE_DATA once and must ask for the sizes again.
//
// A missing or malformed file leaves the registry empty (every open gives
// REGISTRY_FILE_NOT_FOUND) and says why on the error stream, with the line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/RegistryBackend.h"

// One value as the in-memory backends (this one and the Linux view) hold it.
struct CRegistryValueData {
    std::string name;
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
};

// EnumValue's copy rules for one value: the name and its length without
// terminator, the type, the data and its size. REGISTRY_MORE_DATA when a
// buffer is too small (*dataSize then tells the size needed). A null data
// buffer with a size asks for the size only.
long RegistryCopyValue(const CRegistryValueData& value, char* name, uint32_t* nameLength,
                       uint32_t* type, uint8_t* data, uint32_t* dataSize);

// QueryInfoKey's answer for a set of values (CRegistryValueData or derived).
template <class Values>
void RegistryMaxSizes(const Values& values, uint32_t* maxValueNameLength,
                      uint32_t* maxValueLength) {
    uint32_t name = 0;
    uint32_t data = 0;
    for (const CRegistryValueData& value : values) {
        name = std::max(name, static_cast<uint32_t>(value.name.size()));
        data = std::max(data, static_cast<uint32_t>(value.data.size()));
    }
    if (maxValueNameLength) {
        *maxValueNameLength = name;
    }
    if (maxValueLength) {
        *maxValueLength = data;
    }
}

// A key path in the form the backends compare: components lower-cased
// (ASCII) and joined by "\". Empty components (a leading, doubled or
// trailing "\") make the path invalid: nullopt. An empty path is valid.
std::optional<std::string> RegistryNormalPath(const std::string& path);

// The data of a text value: the bytes and the terminating zero.
std::vector<uint8_t> RegistryTextData(const std::string& text);

class CFixtureRegistry : public IRegistryBackend {
public:
    // Reads path; problems go to errors and leave the registry empty.
    explicit CFixtureRegistry(const std::string& path);
    CFixtureRegistry(const std::string& path, std::ostream& errors);
    ~CFixtureRegistry() override;

    // Empty when the file was read, else the message that was written.
    const std::string& LoadError() const { return m_loadError; }

    long OpenKey(HKEY root, const std::string& subkey, uint32_t access, HKEY* key) override;
    long CloseKey(HKEY key) override;
    long QueryInfoKey(HKEY key, uint32_t* maxValueNameLength, uint32_t* maxValueLength) override;
    long EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength, uint32_t* type,
                   uint8_t* data, uint32_t* dataSize) override;

private:
    struct Value : CRegistryValueData {
        std::vector<uint8_t> grownData;  // empty: the value does not grow
        bool armed = false;              // sizes were asked for; grow on next read
    };
    struct Key {
        std::string path;  // normal form
        std::vector<Value> values;
    };
    struct Handle {
        Key* key;  // null for the root, which has no values here
    };

    void Load(const std::string& path, std::ostream& errors);
    // The key behind an open handle (or the root); false for an unknown one.
    bool Resolve(HKEY key, Key** node, std::string* path);

    std::mutex m_lock;
    std::map<std::string, Key> m_keys;  // by normal path
    std::map<HKEY, std::unique_ptr<Handle>> m_handles;
    std::string m_loadError;
};
