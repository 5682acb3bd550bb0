/*
 * Shows the serial devices found in a directory as the values of one registry key,
 * SERIALCOMM_PATH. OpenKey scans the directory and stores the result in the new handle;
 * QueryInfoKey and EnumValue read only that stored list. Sizes and indexes therefore stay
 * consistent while a handle is open, and a device added later appears only after another open. The
 * lock guards the handle table and is not held during the scan.
 */
#include "util/LinuxRegistry.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

using zvutil::CTtyPort;

namespace {

// The kinds of serial device, in listing order; ttyS first.
constexpr std::string_view KINDS[] = {"ttyS", "ttyUSB", "ttyACM"};

// The number of a kernel name such as 12 (no sign, no leading zero).
std::optional<uint32_t> ParseNumber(std::string_view text) {
    // "0" is accepted but "01" is not, so two different names of one kind cannot give the same
    // number.
    if (text.empty() || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    uint32_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Refuses a number beyond 32 bits and anything after the digits, as in "12a".
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<CTtyPort> zvutil::ParsePortName(const std::string& name) {
    for (int kind = 0; kind < static_cast<int>(std::size(KINDS)); ++kind) {
        const std::string_view prefix = KINDS[kind];
        if (name.rfind(prefix, 0) == 0) {
            if (const auto number = ParseNumber(std::string_view(name).substr(prefix.size()))) {
                return CTtyPort{kind, *number, name};
            }
        }
    }
    return std::nullopt;
}

namespace {

// True when the port's "type" file holds a number other than 0.
bool HasUart(const std::filesystem::path& port) {
    // The kernel can list ttyS entries that have no hardware behind them; their type reads 0. A
    // file that is missing, unreadable or not a number counts as no port.
    std::ifstream file(port / "type");
    std::string text;
    if (!file || !std::getline(file, text)) {
        return false;
    }
    // from_chars has to consume the whole text below, so trailing blanks would make a good number
    // fail.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.pop_back();
    }
    long type = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), type);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && type != 0;
}

}  // namespace

CLinuxRegistry::CLinuxRegistry(std::string ttyRoot) : m_ttyRoot(std::move(ttyRoot)) {}

std::vector<CRegistryValueData> CLinuxRegistry::SerialPorts() const {
    std::vector<CTtyPort> ports;
    // With the error code no exception is thrown for a missing directory; the list is then empty.
    // An error during the scan ends it and keeps the ports found so far.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_ttyRoot, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::optional<CTtyPort> port = zvutil::ParsePortName(it->path().filename().string());
        // Only ttyS entries, kind 0, need the type check.
        if (port && (port->kind != 0 || HasUart(it->path()))) {
            ports.push_back(std::move(*port));
        }
    }
    // Sorted by number rather than text, so ttyS2 comes before ttyS10. The numbering below relies
    // on the ttyS ports coming first.
    std::sort(ports.begin(), ports.end(), [](const CTtyPort& a, const CTtyPort& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });

    // 64 bits: ttyS4294967295 would be COM4294967296.
    uint64_t highest = 0;
    std::vector<CRegistryValueData> values;
    for (const CTtyPort& port : ports) {
        // A ttyS port has a fixed COM number, one above its own; the other kinds continue after
        // the highest so far. ttyS0, ttyS4, ttyUSB0 and ttyACM0 become COM1, COM5, COM6 and COM7,
        // while a lone ttyUSB3 becomes COM1.
        const uint64_t com = port.kind == 0 ? uint64_t{port.number} + 1 : highest + 1;
        highest = std::max(highest, com);
        values.push_back(
            {"\\Device\\" + port.name, REG_SZ, RegistryTextData("COM" + std::to_string(com))});
    }
    return values;
}

long CLinuxRegistry::OpenKey(HKEY root, const std::string& subkey, uint32_t, HKEY* key) {
    if (key == nullptr) {
        return REGISTRY_INVALID_PARAMETER;
    }
    *key = nullptr;
    std::string path;
    {
        std::lock_guard guard(m_lock);
        if (root != HKEY_LOCAL_MACHINE) {
            if (!m_handles.count(root)) {
                return REGISTRY_INVALID_PARAMETER;
            }
            path = SERIALCOMM_PATH;  // the only key that can be open
        }
    }
    const std::optional<std::string> relative = RegistryNormalPath(subkey);
    if (!relative) {
        return REGISTRY_FILE_NOT_FOUND;
    }
    // Below an open handle only an empty subkey can succeed; it opens the same key again with a
    // fresh scan.
    if (!relative->empty()) {
        path = path.empty() ? *relative : path + "\\" + *relative;
    }
    // The comparison is exact, so SERIALCOMM_PATH has to be in the form RegistryNormalPath
    // produces.
    if (path != SERIALCOMM_PATH) {
        return REGISTRY_FILE_NOT_FOUND;
    }
    // The scan finishes before the lock is taken, so slow file access does not hold up calls on
    // other handles.
    auto handle = std::make_unique<Handle>(Handle{SerialPorts()});
    std::lock_guard guard(m_lock);
    *key = reinterpret_cast<HKEY>(handle.get());
    m_handles.emplace(*key, std::move(handle));
    return REGISTRY_SUCCESS;
}

long CLinuxRegistry::CloseKey(HKEY key) {
    std::lock_guard guard(m_lock);
    if (key == HKEY_LOCAL_MACHINE) {
        return REGISTRY_SUCCESS;
    }
    return m_handles.erase(key) ? REGISTRY_SUCCESS : REGISTRY_INVALID_PARAMETER;
}

long CLinuxRegistry::QueryInfoKey(HKEY key, uint32_t* maxValueNameLength,
                                  uint32_t* maxValueLength) {
    std::lock_guard guard(m_lock);
    static const std::vector<CRegistryValueData> NONE;
    if (key == HKEY_LOCAL_MACHINE) {
        RegistryMaxSizes(NONE, maxValueNameLength, maxValueLength);
        return REGISTRY_SUCCESS;
    }
    const auto found = m_handles.find(key);
    if (found == m_handles.end()) {
        return REGISTRY_INVALID_PARAMETER;
    }
    RegistryMaxSizes(found->second->values, maxValueNameLength, maxValueLength);
    return REGISTRY_SUCCESS;
}

long CLinuxRegistry::EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength,
                               uint32_t* type, uint8_t* data, uint32_t* dataSize) {
    std::lock_guard guard(m_lock);
    if (key == HKEY_LOCAL_MACHINE) {
        return REGISTRY_NO_MORE_ITEMS;
    }
    const auto found = m_handles.find(key);
    if (found == m_handles.end()) {
        return REGISTRY_INVALID_PARAMETER;
    }
    // The reference stays valid because CloseKey needs the same lock to remove the handle.
    const std::vector<CRegistryValueData>& values = found->second->values;
    if (index >= values.size()) {
        return REGISTRY_NO_MORE_ITEMS;
    }
    return RegistryCopyValue(values[index], name, nameLength, type, data, dataSize);
}
