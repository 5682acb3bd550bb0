/*
 * Parses the compiled-in string text once, on first use, into a map from id to text, and serves
 * lookups and printf-style formatting from it. A bad line does not stop the parse: it is skipped
 * and noted, and StringTableProblems() returns the notes. After that first parse the table is only
 * read, so lookups take no lock.
 */
#include "util/StringTable.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "util/StringTableData.h"

namespace {

// The parsed strings, and one line of text for each input line that was rejected.
struct Table {
    std::map<int, std::string> texts;
    std::string problems;
};

// Reads one quoted text with C escapes; false when it is malformed.
bool ReadQuoted(const std::string& line, size_t pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            // After the closing quote only blanks may follow; other text makes the line malformed.
            return line.find_first_not_of(" \t\r", pos + 1) == std::string::npos;
        }
        if (c == '\\') {
            if (++pos >= line.size()) {
                return false;
            }
            switch (line[pos]) {
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case '\\': c = '\\'; break;
                case '"': c = '"'; break;
                default: return false;
            }
        }
        out += c;
    }
    return false;
}

const Table& TheTable() {
    static const Table* table = [] {
        auto* t = new Table;
        std::istringstream in(STRING_TABLE_TEXT);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string::npos || line[start] == '#') {
                continue;
            }
            // For a line such as 42 "Yes", start is 0 and end stops at 2, giving id 42. At least
            // one digit and then a space are required, so a sign or a tab after the number is
            // rejected.
            size_t end = start;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
                ++end;
            }
            std::string text;
            const bool ok = end > start && end < line.size() && line[end] == ' ' &&
                            ReadQuoted(line, line.find_first_not_of(' ', end), text);
            // The conversion runs only for a line that parsed; the 0 is a filler that is not
            // stored.
            const int id = ok ? std::stoi(line.substr(start, end - start)) : 0;
            if (!ok) {
                t->problems += "line " + std::to_string(number) + " does not parse\n";
            } else if (!t->texts.emplace(id, text).second) {
                // emplace has kept the first text of this id; the repeated one is dropped.
                t->problems += "line " + std::to_string(number) + " repeats id " +
                               std::to_string(id) + "\n";
            }
        }
        return t;
    }();
    return *table;
}

std::string VFormat(const char* format, va_list args) {
    // Measuring consumes an argument list, so it works on a copy and leaves args for the real
    // formatting below.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Covers an empty result as well as the negative length that reports a formatting error.
    if (length <= 0) {
        return {};
    }
    // One more than the length, for the zero that vsnprintf writes.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

std::string LoadString(int id) {
    const auto& texts = TheTable().texts;
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

bool HasString(int id) { return TheTable().texts.count(id) != 0; }

std::string StringTableProblems() { return TheTable().problems; }

// The arguments must match the conversions in the stored text, which the compiler cannot check
// here; strings go in as char pointers. An unknown id gives an empty format and so an empty
// result.
std::string FormatString(int id, ...) {
    const std::string format = LoadString(id);
    va_list args;
    va_start(args, id);
    std::string text = VFormat(format.c_str(), args);
    va_end(args);
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    return text;
}
