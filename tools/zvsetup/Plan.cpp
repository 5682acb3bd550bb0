/*
 * Turns the text of a CSV plan into device rows in two stages: the text is split into records
 * whose fields remember where they began, then the header cells decide how the fields below them
 * are read. Load reads the file and hands its text to Parse, which uses the small readers for
 * addresses and flags. A fault in the CSV syntax ends the work at once, while faults in cells are
 * gathered so that one run can report many. The caller's list of errors may already hold entries,
 * so success is judged by whether it grew. CheckSecrets works afterwards on the finished rows.
 */
#include "tools/zvsetup/Plan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// One cell with the position of its first character, an opening quote included, so that a later
// complaint about its value can still point into the file.
struct CField {
    std::string text;
    int line = 0;
    int column = 0;
};

using CRecord = std::vector<CField>;

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text made of blanks alone ends here; substr would throw if it were given npos as its start.
    // Line breaks from a quoted field are not blanks here and stay.
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// RFC 4180 records: fields split by commas, records by CRLF or LF; a field
// in double quotes may hold commas, line breaks and doubled quotes.
bool SplitRecords(const std::string& text, const std::string& file, std::vector<CRecord>& records,
                  std::vector<CPlanError>& errors) {
    size_t i = 0;
    int line = 1, column = 1;
    // compare stops at the end of a short text, so an empty plan is no special case. The column
    // stays 1 after the mark, which keeps positions in line with what an editor shows.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        i = 3;  // a byte order mark from a spreadsheet
    }
    // Returns false so that a syntax error can be recorded and the function left in one statement.
    auto fail = [&](int l, int c, const std::string& message) {
        errors.push_back({file, l, c, message});
        return false;
    };
    const size_t n = text.size();
    while (i < n) {
        CRecord record;
        bool recordDone = false;
        // Each pass reads one field and then looks at what ended it. A comma starts another pass
        // even at the end of the text, so "a," gives two fields, the second one empty.
        while (!recordDone) {
            CField field{"", line, column};
            if (i < n && text[i] == '"') {
                ++i;
                ++column;
                bool closed = false;
                while (i < n) {
                    const char c = text[i];
                    if (c == '"') {
                        // Two quotes in a row stand for one quote in the value, so "a""b" in the
                        // file becomes a"b. This has to be tested before a quote is taken as the
                        // closing one.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field.text += '"';
                            i += 2;
                            column += 2;
                            continue;
                        }
                        ++i;
                        ++column;
                        closed = true;
                        break;
                    }
                    field.text += c;
                    ++i;
                    // A line break inside quotes belongs to the value but still counts as a line
                    // of the file; otherwise errors further down would name the wrong line.
                    if (c == '\n') {
                        ++line;
                        column = 1;
                    } else {
                        ++column;
                    }
                }
                // Reported where the quote was opened, because by now the rest of the text has
                // been swallowed and the current position says nothing useful.
                if (!closed) {
                    return fail(field.line, field.column, "the quoted field is never closed");
                }
                // After the closing quote a comma, a line end or the end of the text may follow.
                // Even a blank between the quote and the comma is refused.
                if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    return fail(line, column, "text after the closing quote of a field");
                }
            } else {
                while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"') {
                        return fail(line, column,
                                    "a quote inside a field that does not start with one");
                    }
                    field.text += text[i];
                    ++i;
                    ++column;
                }
            }
            record.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                ++column;
                continue;
            }
            // Steps over the carriage return so that the code below finds the line feed for both
            // kinds of line end. At the end of the text neither is there, and the last record
            // still counts.
            if (i < n && text[i] == '\r') {
                if (i + 1 >= n || text[i + 1] != '\n') {
                    return fail(line, column, "a carriage return without a line feed");
                }
                ++i;
            }
            if (i < n) {
                ++i;  // the line feed
            }
            ++line;
            column = 1;
            recordDone = true;
        }
        // Empty lines (a last line end, a gap) hold no device.
        if (!(record.size() == 1 && record[0].text.empty())) {
            // A lone pair of quotes counts as an empty line too, since just the text is compared.
            // A line holding a single comma has two fields and is kept.
            records.push_back(std::move(record));
        }
    }
    return true;
}

enum ColumnKind { COL_MAC, COL_IP, COL_MASK, COL_GATEWAY, COL_DHCP, COL_HOSTNAME, COL_PORT,
                  COL_SECRET, COL_PASSWORD };

// What a header cell says about the cells below it. Parse keeps these in header order, so the
// index of a column is also the index of its field in a row.
struct CColumn {
    ColumnKind kind;
    std::string name;  // the secret's name
    int port = 0;      // 1-based, for a port description
};

// "port<N>.description" with N from 1.
bool PortColumn(const std::string& name, int& port) {
    const std::string prefix = "port", suffix = ".description";
    // The name must be longer than both ends together, which leaves at least one character for the
    // number and keeps the subtraction below from wrapping around.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, 4, prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string digits = name.substr(4, name.size() - 4 - suffix.size());
    // One or two digits without a leading zero give 1 to 99, so stoi cannot fail. Refusing
    // "port01" also keeps one port from having two spellings, which the check for repeated columns
    // would not catch.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    port = std::stoi(digits);
    return true;
}

}  // namespace

std::string CPlanError::Text() const {
    std::ostringstream text;
    text << file;
    if (line > 0) {
        text << ':' << line << ':' << column;
    }
    text << ": " << message;
    return text.str();
}

// The length picks the form: 17 characters with separators or 12 without. On failure mac keeps its
// old value.
bool ParseMac(const std::string& text, CMacAddress& mac) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string digits;
    if (text.size() == 17) {
        const char separator = text[2];
        if (separator != ':' && separator != '-') {
            return false;
        }
        // The separators sit at indexes 2, 5, 8, 11 and 14, where i % 3 is 2. Each must equal the
        // first one, so a mix of ':' and '-' is refused.
        for (size_t i = 0; i < 17; ++i) {
            if (i % 3 == 2) {
                if (text[i] != separator) {
                    return false;
                }
            } else if (!hex(text[i])) {
                return false;
            } else {
                digits += text[i];
            }
        }
    } else if (text.size() == 12 && std::all_of(text.begin(), text.end(), hex)) {
        digits = text;
    } else {
        return false;
    }
    uint8_t bytes[6];
    // Twelve checked hex digits are there by now, so stoul cannot throw; pair i starts at digit i
    // * 2.
    for (size_t i = 0; i < 6; ++i) {
        bytes[i] = static_cast<uint8_t>(std::stoul(digits.substr(i * 2, 2), nullptr, 16));
    }
    mac = CMacAddress(bytes);
    return true;
}

bool ParseIp(const std::string& text, CIpAddress& ip) {
    uint8_t octets[4];
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') {
                return false;
            }
            ++i;
        }
        const size_t start = i;
        unsigned int value = 0;
        // Stops after three digits, so value is at most 999 and cannot overflow. A fourth digit is
        // then found where a dot or the end of the text should be, and the address is refused.
        // Leading zeros do not mean octal: "010" is 10.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 3) {
            value = value * 10 + static_cast<unsigned int>(text[i] - '0');
            ++i;
        }
        if (i == start || value > 255) {
            return false;
        }
        octets[part] = static_cast<uint8_t>(value);
    }
    // Whatever follows the fourth number, even a blank, makes the address invalid; callers trim
    // first where blanks are allowed.
    if (i != text.size()) {
        return false;
    }
    ip = CIpAddress(octets[0], octets[1], octets[2], octets[3]);
    return true;
}

// The return value says whether the word was understood, and flag carries its meaning. An unknown
// word leaves flag as it was.
bool ParseFlag(const std::string& text, bool& flag) {
    const std::string t = Lower(text);
    if (t == "yes" || t == "true" || t == "on" || t == "1") {
        flag = true;
        return true;
    }
    if (t == "no" || t == "false" || t == "off" || t == "0") {
        flag = false;
        return true;
    }
    return false;
}

bool CPlan::Parse(const std::string& text, const std::string& fileName,
                  const std::vector<std::string>& secretNames, std::vector<CPlanRow>& rows,
                  std::vector<CPlanError>& errors) {
    const size_t errorsBefore = errors.size();
    std::vector<CRecord> records;
    if (!SplitRecords(text, fileName, records, errors)) {
        return false;
    }
    // Also reached by a text of nothing but empty lines, since SplitRecords drops those. From here
    // on records[0] exists and has at least one field.
    if (records.empty()) {
        errors.push_back({fileName, 1, 1, "the plan is empty: it needs a header row with \"mac\""});
        return false;
    }
    auto error = [&](const CField& at, const std::string& message) {
        errors.push_back({fileName, at.line, at.column, message});
    };

    // The header: every column known, none twice, "mac" among them.
    std::map<std::string, std::string> secrets;  // lower case -> the profile's spelling
    for (const std::string& name : secretNames) {
        // A header cell matches in any case, but its values are stored under the profile's
        // spelling, the one CheckSecrets looks for.
        secrets[Lower(name)] = name;
    }
    static const std::map<std::string, ColumnKind> FIXED = {
        {"mac", COL_MAC},   {"ip", COL_IP},           {"mask", COL_MASK},
        {"gateway", COL_GATEWAY}, {"dhcp", COL_DHCP}, {"hostname", COL_HOSTNAME},
        {"password", COL_PASSWORD}};
    std::vector<CColumn> columns;
    std::set<std::string> seen;
    bool hasMac = false;
    for (const CField& cell : records[0]) {
        const std::string name = Lower(Trim(cell.text));
        CColumn column{COL_MAC, "", 0};
        // The order gives fixed names and port columns precedence over a secret of the same name.
        if (auto fixed = FIXED.find(name); fixed != FIXED.end()) {
            column.kind = fixed->second;
        } else if (PortColumn(name, column.port)) {
            column.kind = COL_PORT;
        } else if (auto secret = secrets.find(name); secret != secrets.end()) {
            column.kind = COL_SECRET;
            column.name = secret->second;
        } else {
            // The column is not added, so columns no longer lines up with the fields. That does no
            // harm because a header with errors ends the parse before any row is read.
            error(cell, "unknown column \"" + Trim(cell.text) + "\"");
            continue;
        }
        if (!seen.insert(name).second) {
            error(cell, "column \"" + name + "\" appears twice");
        }
        hasMac = hasMac || column.kind == COL_MAC;
        columns.push_back(column);
    }
    if (errors.size() > errorsBefore) {
        return false;
    }
    if (!hasMac) {
        error(records[0][0], "the header has no \"mac\" column");
        return false;
    }

    std::vector<CPlanRow> parsed;
    // For each address, the line of the row that gave it first.
    std::map<CMacAddress, int> macLines;
    std::map<CIpAddress, int> ipLines;
    for (size_t r = 1; r < records.size(); ++r) {
        const CRecord& record = records[r];
        // A surplus is reported at the first field too many: with 5 columns and 6 fields that is
        // record[5]. A shortage is reported at the last field there is.
        if (record.size() != columns.size()) {
            error(record.size() > columns.size() ? record[columns.size()] : record.back(),
                  "the row has " + std::to_string(record.size()) + " fields, the header " +
                      std::to_string(columns.size()));
            continue;
        }
        CPlanRow row;
        row.line = record[0].line;
        // These point into records, which no longer changes, and are set by cells that were read
        // successfully. Null therefore means that the plan has no such column, or that the cell
        // was empty or bad.
        const CField* ipField = nullptr;
        const CField* maskField = nullptr;
        const CField* macField = nullptr;
        for (size_t c = 0; c < columns.size(); ++c) {
            const CField& cell = record[c];
            const CColumn& column = columns[c];
            // Secrets and descriptions are taken as written; addresses and
            // flags may carry spaces around them.
            const std::string value = column.kind == COL_SECRET || column.kind == COL_PASSWORD ||
                                              column.kind == COL_PORT || column.kind == COL_HOSTNAME
                                          ? cell.text
                                          : Trim(cell.text);
            // Leaves the value unset instead of storing an empty one. An empty password cell thus
            // leaves row.password without a value, and an empty secret counts as missing in
            // CheckSecrets. An empty MAC goes on, to be reported below.
            if (value.empty() && column.kind != COL_MAC) {
                continue;  // the profile's value
            }
            CIpAddress ip;
            bool flag = false;
            switch (column.kind) {
                case COL_MAC:
                    macField = &cell;
                    if (!ParseMac(value, row.mac)) {
                        error(cell, value.empty() ? "no MAC address"
                                                  : "\"" + value + "\" is not a MAC address");
                        // Keeps the untouched address of a bad row out of the search for
                        // duplicates.
                        macField = nullptr;
                    }
                    break;
                case COL_IP:
                case COL_MASK:
                case COL_GATEWAY:
                    if (!ParseIp(value, ip)) {
                        error(cell, "\"" + value + "\" is not an IPv4 address");
                    } else if (column.kind == COL_IP) {
                        row.values.ip = ip;
                        ipField = &cell;
                    } else if (column.kind == COL_MASK) {
                        row.values.mask = ip;
                        maskField = &cell;
                    } else {
                        row.values.gateway = ip;
                    }
                    break;
                case COL_DHCP:
                    if (!ParseFlag(value, flag)) {
                        error(cell, "\"" + value + "\" is not yes or no");
                    } else {
                        row.values.dhcp = flag;
                    }
                    break;
                case COL_HOSTNAME:
                    row.values.hostName = value;
                    break;
                case COL_PORT:
                    row.values.portDescriptions[column.port] = value;
                    break;
                case COL_SECRET:
                    row.values.secrets[column.name] = value;
                    break;
                case COL_PASSWORD:
                    row.password = value;
                    break;
            }
        }
        if (row.values.dhcp.value_or(false) && ipField != nullptr) {
            error(*ipField, "dhcp and ip both given");
        } else if (ipField != nullptr && maskField == nullptr) {
            error(*ipField, "ip without mask");
        }
        // Two devices at one address: the posts for one would reach either.
        if (ipField != nullptr && row.values.ip) {
            auto [at, fresh] = ipLines.emplace(*row.values.ip, row.line);
            if (!fresh) {
                error(*ipField, "IP address " + row.values.ip->ToString() + " already on line " +
                                    std::to_string(at->second));
            }
        }
        if (macField != nullptr) {
            auto [at, fresh] = macLines.emplace(row.mac, row.line);
            if (!fresh) {
                error(*macField, "MAC address " + row.mac.ToString() + " already on line " +
                                     std::to_string(at->second));
            }
        }
        // A row with errors is added as well; the check after the loop drops the whole list in
        // that case.
        parsed.push_back(std::move(row));
    }
    if (errors.size() > errorsBefore) {
        return false;
    }
    if (parsed.empty()) {
        errors.push_back({fileName, records[0][0].line + 1, 1, "the plan lists no device"});
        return false;
    }
    // The one place where the caller's rows change, reached when no error was added.
    rows = std::move(parsed);
    return true;
}

bool CPlan::Load(const std::string& path, const std::vector<std::string>& secretNames,
                 std::vector<CPlanRow>& rows, std::vector<CPlanError>& errors) {
    // Binary mode passes line ends on unchanged, so SplitRecords sees CRLF as it stands in the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back({path, 0, 0, "cannot be read: " + std::string(std::strerror(errno))});
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, secretNames, rows, errors);
}

bool CPlan::CheckSecrets(const std::vector<CPlanRow>& rows,
                         const std::vector<std::string>& requiredSecrets,
                         const std::string& fileName, std::vector<CPlanError>& errors) {
    const size_t errorsBefore = errors.size();
    for (const CPlanRow& row : rows) {
        for (const std::string& name : requiredSecrets) {
            // Looks for the entry, not its content. All gaps in all rows are collected before the
            // answer is given, each at the start of its row.
            if (row.values.secrets.count(name) == 0) {
                errors.push_back({fileName, row.line, 1,
                                  "no value for " + name + ", which the profile does not hold"});
            }
        }
    }
    return errors.size() == errorsBefore;
}
