/*
 * Parses a text fixture once, in the constructor, into a map from normal key path to values, then
 * answers the registry backend calls from that map under m_lock. Load walks the lines and gives
 * each value line to CValueLineParser; one bad line discards the whole map. A caller opens a key
 * first and passes the handle on to QueryInfoKey, EnumValue and CloseKey. Reading can change
 * state: QueryInfoKey arms the values that have grow data, and the next EnumValue of such a value
 * swaps that data in.
 */
#include "util/FixtureRegistry.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

namespace {

// Independent of the locale; bytes outside A to Z, such as those of UTF-8 text, stay as they are.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = LowerAscii(c);
    }
    return lower;
}

// The carriage return counts as blank because std::getline removes only the line feed, so files
// with CRLF line ends parse too.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Gives -1 for anything that is no hex digit, including the zero character Peek returns at the
// end, so the digit loops need no end test of their own.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = LowerAscii(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads one value line; the first problem found is kept in m_error.
class CValueLineParser {
public:
    // How the data is written, not its registry type: hex(1) gives type REG_SZ but is read as
    // KIND_BYTES.
    enum Kind { KIND_TEXT, KIND_DWORD, KIND_BYTES };

    explicit CValueLineParser(std::string_view line) : m_text(line) {}

    // TypeTag must run before Data, since it sets the m_kind that both Data calls read by; the
    // grow data therefore has the same syntax as the first data. On false the outputs may be
    // partly filled. Without a grow part, grown is left as the caller passed it.
    bool Parse(std::string& name, uint32_t& type, std::vector<uint8_t>& data,
               std::vector<uint8_t>& grown) {
        if (!QuotedString(name) || !Expect("=") || !TypeTag(type) || !Expect(":") || !Data(data)) {
            return false;
        }
        SkipBlanks();
        if (!AtEnd()) {
            if (!Expect("grow:")) {
                return Fail("unexpected text after the data");
            }
            if (m_kind == KIND_DWORD) {
                return Fail("a dword value cannot grow");
            }
            if (!Data(grown)) {
                return false;
            }
            // Data of equal size would still fit a buffer sized for the first data, so it could
            // not provoke REGISTRY_MORE_DATA: "COM3" growing to "COM4" is 5 bytes against 5 and is
            // refused, "COM12" with 6 is accepted. The test also keeps out empty grow data, which
            // would mean no growth.
            if (grown.size() <= data.size()) {
                return Fail("grow: needs larger data than the value's");
            }
            SkipBlanks();
            if (!AtEnd()) {
                return Fail("unexpected text after the grow: data");
            }
        }
        return true;
    }

    const std::string& Error() const { return m_error; }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // The zero character stands for the end of the line and matches none of the characters the
    // callers test for.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(m_text[m_pos])) {
            ++m_pos;
        }
    }
    // Returns false so that callers can return its result directly. A later, more general failure
    // does not replace the message already stored.
    bool Fail(std::string what) {
        if (m_error.empty()) {
            m_error = std::move(what);
        }
        return false;
    }
    bool Expect(std::string_view token) {
        SkipBlanks();
        // m_pos never passes the end, so substr cannot throw; a remainder shorter than the token
        // simply compares unequal.
        if (m_text.substr(m_pos, token.size()) != token) {
            // Appended piecewise: GCC 12 at -O3 warns falsely on "x" + string + "y".
            std::string message(1, '"');
            message.append(token).append("\" expected");
            return Fail(std::move(message));
        }
        m_pos += token.size();
        return true;
    }

    bool QuotedString(std::string& text) {
        SkipBlanks();
        if (Peek() != '"') {
            return Fail("a quoted string expected");
        }
        ++m_pos;
        text.clear();
        while (!AtEnd()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                // A backslash that ends the line is refused here as well, because Peek then gives
                // the zero character.
                const char next = Peek();
                if (next != '\\' && next != '"') {
                    return Fail("only \\\\ and \\\" are escapes in a quoted string");
                }
                ++m_pos;
                text += next;
            } else {
                text += c;
            }
        }
        return Fail("unterminated quoted string");
    }

    // 1 to maxDigits hex digits.
    bool HexNumber(size_t maxDigits, uint32_t& number) {
        // Leading zeros count towards maxDigits. With at most 8 digits the 32-bit result cannot
        // overflow; "1f" gives 1, then 1 * 16 + 15 = 31.
        size_t digits = 0;
        number = 0;
        while (HexDigit(Peek()) >= 0) {
            if (++digits > maxDigits) {
                return Fail("at most " + std::to_string(maxDigits) + " hex digits expected");
            }
            number = number * 16 + static_cast<uint32_t>(HexDigit(m_text[m_pos++]));
        }
        return digits > 0 || Fail("a hex number expected");
    }

    bool TypeTag(uint32_t& type) {
        SkipBlanks();
        // Letters of either case are collected but the tags are compared in lower case, so "SZ" is
        // reported whole as an unknown type.
        size_t end = m_pos;
        while (end < m_text.size() &&
               ((LowerAscii(m_text[end]) >= 'a' && LowerAscii(m_text[end]) <= 'z') ||
                m_text[end] == '_')) {
            ++end;
        }
        const std::string_view tag = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        if (tag == "sz") {
            type = REG_SZ;
            m_kind = KIND_TEXT;
        } else if (tag == "expand_sz") {
            type = REG_EXPAND_SZ;
            m_kind = KIND_TEXT;
        } else if (tag == "dword") {
            type = REG_DWORD;
            m_kind = KIND_DWORD;
        } else if (tag == "hex") {
            type = REG_BINARY;
            m_kind = KIND_BYTES;
            // The parenthesis must follow "hex" directly. Its number replaces REG_BINARY as the
            // type, while the data is still read as a byte list.
            if (Peek() == '(') {
                ++m_pos;
                if (!HexNumber(8, type) || !Expect(")")) {
                    return false;
                }
            }
        } else {
            return Fail("unknown type \"" + std::string(tag) +
                        "\" (sz, expand_sz, dword, hex, hex(T))");
        }
        return true;
    }

    bool Data(std::vector<uint8_t>& data) {
        SkipBlanks();
        data.clear();
        switch (m_kind) {
            case KIND_TEXT: {
                std::string text;
                if (!QuotedString(text)) {
                    return false;
                }
                data = RegistryTextData(text);
                return true;
            }
            case KIND_DWORD: {
                uint32_t number = 0;
                if (!HexNumber(8, number)) {
                    return false;
                }
                // Lowest byte first, whatever the host's byte order: 12345678 is stored as 78 56
                // 34 12.
                for (int i = 0; i < 4; ++i) {
                    data.push_back(static_cast<uint8_t>(number >> (8 * i)));
                }
                return true;
            }
            case KIND_BYTES:
                return Bytes(data);
        }
        return false;
    }

    // B,B,... with bytes of 1 or 2 hex digits; an empty list is allowed.
    bool Bytes(std::vector<uint8_t>& data) {
        // No digit means an empty list. This also works in front of "grow:", since "g" is not a
        // hex digit.
        if (HexDigit(Peek()) < 0) {
            return true;
        }
        for (;;) {
            uint32_t byte = 0;
            if (!HexNumber(2, byte)) {
                return false;
            }
            data.push_back(static_cast<uint8_t>(byte));
            SkipBlanks();
            if (Peek() != ',') {
                return true;
            }
            ++m_pos;
            SkipBlanks();
            // A trailing comma is an error: "01,02," fails, where "01,02" gives two bytes.
            if (HexDigit(Peek()) < 0) {
                return Fail("a byte expected after \",\"");
            }
        }
    }

    // Only a view, so the line must outlive the parser.
    std::string_view m_text;
    size_t m_pos = 0;
    Kind m_kind = KIND_TEXT;
    std::string m_error;
};

}  // namespace

long RegistryCopyValue(const CRegistryValueData& value, char* name, uint32_t* nameLength,
                       uint32_t* type, uint8_t* data, uint32_t* dataSize) {
    // A data buffer without its size is refused, as its capacity would be unknown. The type and,
    // when data is null, dataSize are optional.
    if (name == nullptr || nameLength == nullptr || (data != nullptr && dataSize == nullptr)) {
        return REGISTRY_INVALID_PARAMETER;
    }
    const uint32_t size = static_cast<uint32_t>(value.data.size());
    // On input *nameLength counts the terminator, on output it does not: the name "Path" needs at
    // least 5 and reports 4.
    const bool nameTooSmall = *nameLength <= value.name.size();  // room for the terminator
    const bool dataTooSmall = data != nullptr && *dataSize < size;
    // Both buffers are checked before anything is copied, so a failed call leaves name, type and
    // data untouched. When only the name is too small, no size is reported.
    if (nameTooSmall || dataTooSmall) {
        if (dataTooSmall) {
            *dataSize = size;
        }
        return REGISTRY_MORE_DATA;
    }
    std::memcpy(name, value.name.data(), value.name.size());
    name[value.name.size()] = '\0';
    *nameLength = static_cast<uint32_t>(value.name.size());
    if (type) {
        *type = value.type;
    }
    // An empty vector may have a null data pointer, which must not be passed to memcpy even for
    // zero bytes.
    if (data && size > 0) {
        std::memcpy(data, value.data.data(), size);
    }
    if (dataSize) {
        *dataSize = size;
    }
    return REGISTRY_SUCCESS;
}

std::optional<std::string> RegistryNormalPath(const std::string& path) {
    if (path.empty()) {
        return std::string();
    }
    // Each pass takes the text up to the next backslash, or the rest when there is none.
    // "Hardware\DeviceMap" becomes "hardware\devicemap"; in "Hardware\" the second pass starts at
    // the end, finds an empty component and gives nullopt.
    std::string normal;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const std::string_view component =
            std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
        if (component.empty()) {
            return std::nullopt;
        }
        if (!normal.empty()) {
            normal += '\\';
        }
        normal += LowerAscii(component);
        if (end == std::string::npos) {
            return normal;
        }
        start = end + 1;
    }
}

std::vector<uint8_t> RegistryTextData(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    // The zero is part of the data and counts in its size, so "COM1" takes 5 bytes.
    data.push_back(0);
    return data;
}

CFixtureRegistry::CFixtureRegistry(const std::string& path) : CFixtureRegistry(path, std::cerr) {}

CFixtureRegistry::CFixtureRegistry(const std::string& path, std::ostream& errors) {
    Load(path, errors);
}

CFixtureRegistry::~CFixtureRegistry() = default;

void CFixtureRegistry::Load(const std::string& path, std::ostream& errors) {
    std::string problem;
    // Filled locally and moved to m_keys only after the whole file was read, so a partly read file
    // never shows.
    std::map<std::string, Key> keys;
    std::error_code ec;
    std::ifstream file;
    // Tested before opening because on Linux a directory can open as a stream and fail only when
    // read.
    if (!std::filesystem::is_regular_file(path, ec)) {
        problem = path + ": cannot be read (" +
                  (ec ? ec.message() : std::string("not a regular file")) + ")";
    } else {
        file.open(path);
        if (!file) {
            problem = path + ": cannot be read (" + std::strerror(errno) + ")";
        }
    }

    // The key of the latest section, null before the first one. It stays valid while further keys
    // are added, as std::map does not move its elements.
    Key* current = nullptr;
    std::string line;
    // The first problem ends the loop. Skipped lines pass through the increment too, so number
    // matches the line in the file.
    for (int number = 1; problem.empty() && std::getline(file, line); ++number) {
        const std::string_view text = Trim(line);
        std::string what;
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            static constexpr std::string_view ROOT = "hkey_local_machine\\";
            // Drops the first character and, if present, the closing bracket: "[a]" has length 3,
            // and 3 - 1 - 1 leaves the one character "a".
            const std::string inner(text.substr(1, text.size() - 1 - (text.back() == ']')));
            std::optional<std::string> keyPath;
            if (text.back() != ']' || text.size() < 2) {
                // The order of these tests matters: substr would throw on a name shorter than
                // ROOT, so the prefix is checked first. An empty rest is refused because the root
                // itself cannot be a section.
                what = "a section ends with \"]\"";
            } else if (LowerAscii(inner).rfind(ROOT, 0) != 0 ||
                       !(keyPath = RegistryNormalPath(inner.substr(ROOT.size()))) ||
                       keyPath->empty()) {
                what = "a section names a key below HKEY_LOCAL_MACHINE, \"\\\" between names";
            } else if (keys.count(*keyPath)) {
                what = "key \"" + inner + "\" appears twice";
            } else {
                current = &keys[*keyPath];
                current->path = *keyPath;
            }
        } else if (text.front() == '"') {
            Value value;
            CValueLineParser parser(text);
            if (current == nullptr) {
                what = "a value before the first section";
            } else if (!parser.Parse(value.name, value.type, value.data, value.grownData)) {
                what = parser.Error();
            } else {
                const std::string lower = LowerAscii(value.name);
                // Compared without case, so "Path" and "PATH" clash. The value is still appended
                // below, but the problem set here discards all keys.
                for (const Value& other : current->values) {
                    if (LowerAscii(other.name) == lower) {
                        what = "value \"" + value.name + "\" appears twice in its key";
                    }
                }
                current->values.push_back(std::move(value));
            }
        } else {
            what = "a section \"[...]\", a value \"name\"=type:data or a comment expected";
        }
        if (!what.empty()) {
            problem = path + ":" + std::to_string(number) + ": " + what;
        }
    }
    // Reaching the end of the file also stops getline, but only a real read failure sets the bad
    // bit.
    if (problem.empty() && file.bad()) {
        problem = path + ": read error";
    }

    std::lock_guard guard(m_lock);
    if (!problem.empty()) {
        m_loadError = "registry fixture " + problem + "; the registry is empty";
        errors << m_loadError << std::endl;
        m_keys.clear();
        return;
    }
    m_keys = std::move(keys);
    m_loadError.clear();
}

// The caller must hold m_lock. The root succeeds with a null node and an empty path, so callers
// have to test node before using it.
bool CFixtureRegistry::Resolve(HKEY key, Key** node, std::string* path) {
    if (key == HKEY_LOCAL_MACHINE) {
        *node = nullptr;
        path->clear();
        return true;
    }
    const auto found = m_handles.find(key);
    if (found == m_handles.end()) {
        return false;
    }
    *node = found->second->key;
    *path = (*node)->path;
    return true;
}

long CFixtureRegistry::OpenKey(HKEY root, const std::string& subkey, uint32_t, HKEY* key) {
    // Every access is granted: nothing here can be written anyway.
    std::lock_guard guard(m_lock);
    if (key == nullptr) {
        return REGISTRY_INVALID_PARAMETER;
    }
    *key = nullptr;
    Key* base = nullptr;
    std::string path;
    if (!Resolve(root, &base, &path)) {
        return REGISTRY_INVALID_PARAMETER;
    }
    // An empty subkey below an open handle opens the same key again under a second handle. Below
    // the root it leaves the path empty, which no section has, so nothing is found.
    const std::optional<std::string> relative = RegistryNormalPath(subkey);
    if (!relative) {
        return REGISTRY_FILE_NOT_FOUND;
    }
    if (!relative->empty()) {
        // Only the subkey needs normalizing, since the stored path of an open key is already in
        // normal form.
        path = path.empty() ? *relative : path + "\\" + *relative;
    }
    const auto found = m_keys.find(path);
    if (found == m_keys.end()) {
        return REGISTRY_FILE_NOT_FOUND;
    }
    // The address of the Handle object serves as the HKEY, so it is taken before ownership moves
    // into m_handles. The Key pointer inside stays valid because keys are neither added nor
    // removed after loading.
    auto handle = std::make_unique<Handle>(Handle{&found->second});
    *key = reinterpret_cast<HKEY>(handle.get());
    m_handles.emplace(*key, std::move(handle));
    return REGISTRY_SUCCESS;
}

long CFixtureRegistry::CloseKey(HKEY key) {
    std::lock_guard guard(m_lock);
    // The root is never entered in m_handles, so closing it has no effect.
    if (key == HKEY_LOCAL_MACHINE) {
        return REGISTRY_SUCCESS;
    }
    return m_handles.erase(key) ? REGISTRY_SUCCESS : REGISTRY_INVALID_PARAMETER;
}

long CFixtureRegistry::QueryInfoKey(HKEY key, uint32_t* maxValueNameLength,
                                    uint32_t* maxValueLength) {
    std::lock_guard guard(m_lock);
    Key* node = nullptr;
    std::string path;
    if (!Resolve(key, &node, &path)) {
        return REGISTRY_INVALID_PARAMETER;
    }
    static const std::vector<Value> NONE;
    if (node) {
        // The sizes reported below are still those of the present data. A value that has already
        // grown has no grow data left and is not armed again, so each value grows at most once.
        for (Value& value : node->values) {
            value.armed = !value.grownData.empty();
        }
    }
    RegistryMaxSizes(node ? node->values : NONE, maxValueNameLength, maxValueLength);
    return REGISTRY_SUCCESS;
}

long CFixtureRegistry::EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength,
                                 uint32_t* type, uint8_t* data, uint32_t* dataSize) {
    std::lock_guard guard(m_lock);
    Key* node = nullptr;
    std::string path;
    if (!Resolve(key, &node, &path)) {
        return REGISTRY_INVALID_PARAMETER;
    }
    // The root holds no values, so its enumeration ends at once.
    if (node == nullptr || index >= node->values.size()) {
        return REGISTRY_NO_MORE_ITEMS;
    }
    Value& value = node->values[index];
    // The swap comes before the buffers are checked and stays even if the copy then fails. For
    // "COM3" growing to "COM12", a 5-byte buffer gets REGISTRY_MORE_DATA with size 6, and a retry
    // with 6 bytes succeeds.
    if (value.armed) {
        value.data = std::move(value.grownData);
        value.grownData.clear();
        value.armed = false;
    }
    return RegistryCopyValue(value, name, nameLength, type, data, dataSize);
}
