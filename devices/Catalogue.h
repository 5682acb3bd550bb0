// The built-in knowledge of the device models the wizard can configure:
// per product name, the firmware part number and, per feature, the lowest
// firmware revision that offers it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace catalogue {

// Columns of a row's revisions: the features they gate.
enum Column : int {
    COLUMN_FIRMWARE = 0,         // configuration by the wizard at all
    COLUMN_COMVIA = 1,           // COM-port redirection (either 1 or 2)
    COLUMN_COMVIA_ALT = 2,
    COLUMN_CONSOLE = 3,          // "Console Management"
    COLUMN_PRINTER = 4,          // "Printer"
    COLUMN_TERMINAL = 5,         // "Terminal"
    COLUMN_MODEM_EMULATION = 6,  // "Modem Emulation"
    COLUMN_TELNET = 7,           // "Incoming Telnet Connection"
    COLUMN_SSH = 8,              // "Incoming SSH Connection"
    COLUMN_MODEM = 9,            // incoming and outgoing modem connections
    COLUMN_PPP = 10,             // incoming and outgoing PPP connections
    COLUMN_COUNT = 11,
};

struct CCatalogueRow {
    const char* productName;
    const char* partNumber;  // 8 digits
    // The lowest revision letter per column 0 to 10, blank-separated: a
    // letter, "*" (every firmware) or "-" (no firmware).
    const char* revisions;
    bool legacy;
};

// The rows in table order; the first matching row decides.
std::span<const CCatalogueRow> Rows();

// The revision entry of a row's column: "K", "*" or "" for none.
std::string RevisionOf(const CCatalogueRow& row, int column);

// The first row of that product name exists and is not legacy.
bool IsKnownModel(std::string_view productName);

// Whether a device of that product name and firmware text offers the
// column's feature (column 0: whether the wizard may configure it at all).
bool ColumnTest(std::string_view productName, std::string_view firmwareVersion, int column);

// Ports by product name, for replies without a port count; 0 when unknown.
uint8_t PortCountByName(std::string_view productName);

bool IsModemModel(std::string_view productName);

// Support state 1 to 7 from K (known model), F (firmware supported), E
// (reply level at least 1) and whether the device named its product.
int SupportState(bool known, bool firmwareSupported, bool extended, bool hasProductName);

// The firmware text as the discovery page shows it.
std::string FormatFirmwareVersion(std::string_view firmwareVersion);

}  // namespace catalogue
