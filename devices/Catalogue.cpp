/*
 * Answers questions about device models from constant tables: whether a model is known, whether
 * its firmware offers a feature, how many ports it has. A product name may fill several rows with
 * different part numbers, so ColumnTest picks the row by name and firmware text together, while
 * IsKnownModel looks at the first row of the name. SupportState condenses such answers and two
 * facts about the reply into one number. Names are compared whole and case-sensitively. Nothing
 * here changes state, so calls may come in any order.
 */
#include "devices/Catalogue.h"

#include <algorithm>
#include <array>

namespace catalogue {

namespace {

// clang-format off
constexpr std::array<CCatalogueRow, 76> kRows{{
    // rows 1-32
    {"Termora KX 1", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 1 VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2 VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4 VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8 VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 1 P", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2 P", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4 P", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8 P", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 1 P VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2 P VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4 P VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8 P VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 1 W", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2 W", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4 W", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8 W", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 1 W VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2 W VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4 W VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8 W VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 1 H", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2 H", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4 H", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8 H", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 1 H VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 2 H VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 4 H VLD", "47132193", "K A H K A A G A K A A", false},
    {"Termora KX 8 H VLD", "47132193", "K A H K A A G A K A A", false},
    // rows 33-36
    {"Termora KX 1 M VLD", "47132193", "L A H K A A G A K A A", false},
    {"Termora KX 3 M VLD", "47132193", "L A H K A A G A K A A", false},
    {"Termora KX 1 + Modem", "47132193", "L A H K A A G A K A A", false},
    {"Termora KX 3 + Modem", "47132193", "L A H K A A G A K A A", false},
    // rows 37-41
    {"Termora KX 8", "47132051", "H A G H A A H A A A A", false},
    {"Termora KX 8 VLD", "47132051", "H A G H A A H A A A A", false},
    {"Termora KX 16", "47132051", "H A G H A A H A A A A", false},
    {"Termora KX 16 Rack", "47132051", "H A G H A A H A A A A", false},
    {"Termora KX 16 VLD", "47132051", "H A G H A A H A A A A", false},
    // rows 42-43
    {"Zuvo Solo RL", "47132290", "D C - - - E F A - E -", false},
    {"Zuvo Solo GH", "47132290", "D C - - - E F A - E -", false},
    // row 44
    {"Zuvo Solo BX", "47132317", "B A - - - - - A - - -", false},
    // rows 45-46
    {"Zuvo Solo KX", "47132193", "K A H K A A G A K A A", false},
    {"Zuvo Solo KX W", "47132193", "K A H K A A G A K A A", false},
    // row 47
    {"Zuvo Linkra NQ", "47132409", "C A A - B B C B - - -", false},
    // row 48
    {"Zuvo Linkra BX", "47132436", "C C C - C C C C - - -", false},
    // row 49
    {"Zuvo Linkra RL", "47132458", "C C C - C C C C - - -", false},
    // row 50
    {"Zuvo Linkra Wi-NQ", "47132614", "* * * - * * * * - - -", false},
    // row 51
    {"Zuvo Linkra Wi-BX", "47132659", "* * * - * * * * - - -", false},
    // rows 52-58
    {"Zuvo Linkra DV", "47132871", "* * * - * * * * - - -", false},
    {"Zuvo Linkra TRX GSM", "47132871", "* * * - * * * * - - -", false},
    {"Zuvo Linkra HZ GSM", "47132871", "* * * - * * * * - - -", false},
    {"Zuvo Linkra TRX S1X", "47132871", "* * * - * * * * - - -", false},
    {"Zuvo Linkra HZ S1X", "47132871", "* * * - * * * * - - -", false},
    {"Zuvo Linkra TRX V1X", "47132871", "* * * - * * * * - - -", false},
    {"Zuvo Linkra HZ V1X", "47132871", "* * * - * * * * - - -", false},
    // rows 59-60
    {"Quarrow Single-Port Device Server", "47132563", "A A - - - A A A - A -", false},
    {"Quarrow Single-Port Secure Device Server", "47132563", "A A - - - A A A - A -", false},
    // rows 61-64
    {"Quarrow 2-Port Device Server", "47132598", "A A A A A A A A A A A", false},
    {"Quarrow 2-Port Secure Device Server", "47132598", "A A A A A A A A A A A", false},
    {"Quarrow 4-Port Device Server", "47132598", "A A A A A A A A A A A", false},
    {"Quarrow 4-Port Secure Device Server", "47132598", "A A A A A A A A A A A", false},
    // rows 65-68
    {"Quarrow 8-Port Device Server", "47132893", "A A A A A A A A A A A", false},
    {"Quarrow 8-Port Secure Device Server", "47132893", "A A A A A A A A A A A", false},
    {"Quarrow 16-Port Device Server", "47132893", "A A A A A A A A A A A", false},
    {"Quarrow 16-Port Secure Device Server", "47132893", "A A A A A A A A A A A", false},
    // row 69
    {"Zuvo Solo GH Comvia", "47132265", "D D - - D D - - - - -", false},
    // row 70
    {"Zuvo Solo GHT", "47132265", "E E E - E E - - - - -", false},
    // row 71
    {"Zuvo Solo Comvia", "47132148", "D D - - - - - - - - -", true},
    // rows 72-73
    {"Termora KX 2", "47132148", "D D - - D D - - - - -", true},
    {"Termora KX 4", "47132148", "D D - - D D - - - - -", true},
    // rows 74-76
    {"Termora KX 8", "47132352", "G G - - G G - - - - -", true},
    {"Termora KX 16", "47132352", "G G - - G G - - - - -", true},
    {"Termora KX 16 Rack", "47132352", "G G - - G G - - - - -", true},
}};
// clang-format on

struct CNamedCount {
    std::string_view name;
    uint8_t ports;
};

// A name missing here, such as "Termora KX 8 VLD", has no fallback count, and PortCountByName
// returns 0 for it.
constexpr CNamedCount kPortCounts[] = {
    {"Zuvo Solo BX", 1},        {"Zuvo Solo GH", 1},     {"Zuvo Solo GH Comvia", 1},
    {"Zuvo Solo Comvia", 1},    {"Zuvo Solo RL", 1},     {"Zuvo Solo KX", 1},
    {"Termora KX 2", 2},        {"Termora KX 2 VLD", 2}, {"Termora KX 4", 4},
    {"Termora KX 4 VLD", 4},    {"Termora KX 8", 8},     {"Termora KX 16", 16},
    {"Termora KX 16 Rack", 16},
};

constexpr std::string_view kModemModels[] = {
    "Termora KX 1 + Modem",
    "Termora KX 1 VLD + Modem",
    "Termora KX 3 + Modem",
    "Termora KX 3 VLD + Modem",
};

// "Version " and the part number: the part of the reference that picks the row.
constexpr size_t kRowKeyLength = 16;
// ... and "_" with the revision letter: the part compared for the level.
constexpr size_t kRevisionKeyLength = 18;

// strncmp over at most n bytes, with unsigned bytes; the shorter text ends first.
int CompareUpTo(std::string_view a, std::string_view b, size_t n) {
    // Both texts are cut first, so bytes after the n-th cannot matter. With n = 16, "Version
    // 47132193_M" and "Version 47132193_K" compare equal; with n = 18 the M makes the first one
    // greater.
    return a.substr(0, std::min(n, a.size())).compare(b.substr(0, std::min(n, b.size())));
}

// Walks the blank-separated list by cutting off one entry per step. For "K A H K" and column 2 it
// drops "K " and "A " and returns "H". The result is a view into the row's text, not a copy.
std::string_view Entry(const CCatalogueRow& row, int column) {
    if (column < 0 || column >= COLUMN_COUNT) {
        return {};
    }
    std::string_view rest = row.revisions;
    for (int i = 0; i < column; ++i) {
        const size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) {
            // A list too short for the column ends up as no revision, just like "-".
            return {};
        }
        rest.remove_prefix(blank + 1);
    }
    // For the last entry find returns npos, and substr then keeps the rest of the text.
    return rest.substr(0, rest.find(' '));
}

std::string_view KeepToBlank(std::string_view text) {
    // A text without a blank is kept whole.
    return text.substr(0, text.find(' '));
}

std::string_view DropPrefix(std::string_view text, size_t n) {
    // remove_prefix beyond the end is undefined behaviour, hence the cap; a text shorter than n
    // becomes empty.
    text.remove_prefix(std::min(n, text.size()));
    return text;
}

}  // namespace

std::span<const CCatalogueRow> Rows() {
    return kRows;
}

std::string RevisionOf(const CCatalogueRow& row, int column) {
    const std::string_view entry = Entry(row, column);
    // Turning "-" into an empty string leaves callers a single test for a feature that no firmware
    // offers.
    return entry == "-" ? std::string() : std::string(entry);
}

bool IsKnownModel(std::string_view productName) {
    for (const CCatalogueRow& row : kRows) {
        if (productName == row.productName) {
            // "Termora KX 2" counts as known although a later row of that name is legacy, while
            // "Zuvo Solo Comvia" has just a legacy row and does not.
            return !row.legacy;
        }
    }
    return false;
}

// Passes over rows of this name until one has the part number found in the firmware text, then
// compares revision letters. "Termora KX 8" with "Version 47132051_B" skips the 47132193 row and
// stops at the 47132051 row. There column 0 asks for H, so B is too low and the answer is false,
// while column 1 asks for A and gives true.
bool ColumnTest(std::string_view productName, std::string_view firmwareVersion, int column) {
    if (column < 0 || column >= COLUMN_COUNT) {
        return false;
    }
    for (const CCatalogueRow& row : kRows) {
        if (productName != row.productName) {
            continue;
        }
        const std::string revision = RevisionOf(row, column);
        // Tested before the part number, so a "*" column is granted whatever the firmware text
        // says, even an empty one.
        if (revision.starts_with('*')) {
            return true;
        }
        // With an empty revision the reference ends in "_", which does not disturb the row test
        // because that stops after 16 bytes.
        const std::string reference = "Version " + std::string(row.partNumber) + "_" + revision;
        if (CompareUpTo(firmwareVersion, reference, kRowKeyLength) != 0) {
            continue;
        }
        // The device's row decides, whatever the rows after it say.
        if (row.legacy) {
            // A legacy row grants configuration at any revision of its part number and no other
            // feature; its letters are not compared.
            return column == COLUMN_FIRMWARE;
        }
        // This has to precede the comparison. Against a reference ending in "_", a firmware text
        // with a revision letter would compare greater, and the missing feature would be reported
        // as present.
        if (revision.empty()) {
            return false;
        }
        // An equal or later letter passes. Text after the letter is ignored, and a firmware text
        // that ends before the letter counts as too low.
        return CompareUpTo(firmwareVersion, reference, kRevisionKeyLength) >= 0;
    }
    // Reached when the name is not listed, or when none of its rows has the part number of the
    // firmware.
    return false;
}

uint8_t PortCountByName(std::string_view productName) {
    for (const CNamedCount& entry : kPortCounts) {
        if (productName == entry.name) {
            return entry.ports;
        }
    }
    return 0;
}

bool IsModemModel(std::string_view productName) {
    for (std::string_view name : kModemModels) {
        if (productName == name) {
            return true;
        }
    }
    return false;
}

// The tests run in order and cover all eight combinations of the first three flags; hasProductName
// matters just for an unknown model with extended fields and unsupported firmware. "Zuvo Solo
// Comvia" with a firmware of part number 47132148 is not a known model, yet its legacy row
// supports the firmware, so an extended reply gives 5.
int SupportState(bool known, bool firmwareSupported, bool extended, bool hasProductName) {
    if (known && firmwareSupported && extended) {
        return 1;
    }
    if (known && !firmwareSupported) {
        return extended ? 2 : 3;
    }
    if (!known && extended) {
        if (firmwareSupported) {
            return 5;
        }
        // A reply with extended fields but no name says nothing about the
        // device; advising a firmware update (6) would be a guess.
        return hasProductName ? 6 : 4;
    }
    // What remains are replies without extended fields, except for a known model with unsupported
    // firmware, which gave 3 above.
    return 7;
}

std::string FormatFirmwareVersion(std::string_view firmwareVersion) {
    std::string_view kept = firmwareVersion;
    // The two longer prefixes must be tested before plain "Version", which matches them as well
    // and would keep the text after the next blank.
    if (kept.starts_with("Version release_47")) {
        // Drops the 16 characters of "Version release_", so "Version release_47132193_K abc" is
        // shown as "Version 47132193_K".
        kept = KeepToBlank(DropPrefix(kept, 16));
    } else if (kept.starts_with("Version 47")) {
        kept = KeepToBlank(DropPrefix(kept, 8));
    } else if (kept.starts_with("Version")) {
        // "Version" alone has only 7 characters to drop.
        kept = DropPrefix(kept, 8);
    } else if (kept.starts_with("GDB Version")) {
        // The 12 characters are "GDB Version "; what follows is kept whole, blanks included.
        return "Version GDB " + std::string(DropPrefix(kept, 12));
    }
    // A text without a recognised prefix is kept as it is behind "Version "; an empty one leaves
    // just that word and the blank.
    return "Version " + std::string(kept);
}

}  // namespace catalogue
