/*
 * Checks the device catalogue in three ways: written-out cases with their results, a second copy
 * of the table in PUBLISHED that is compared row by row, and cut-off or odd texts that probe reads
 * near the end of a buffer. A product name and a firmware text go into ColumnTest for one column
 * at a time; the column 0 result and IsKnownModel together feed SupportState. The tests share no
 * changing state and can run in any order. Row numbers in comments and messages count from 1 and
 * follow the table's order, so a row moved there must move in PUBLISHED too.
 */
#include "devices/Catalogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace std::string_view_literals;

namespace {

// One character per column 0 to 10: '1' the column passes, '0' it fails.
std::string ColumnsPassing(std::string_view name, std::string_view firmware) {
    // The character at index c belongs to column c. A row of "* * * - * * * * - - -" thus gives
    // "11101111000": columns 3 and 8 to 10 fail.
    std::string mask;
    for (int c = 0; c < catalogue::COLUMN_COUNT; ++c) {
        mask += catalogue::ColumnTest(name, firmware, c) ? '1' : '0';
    }
    return mask;
}

// A copy of the text in a heap block of exactly its size, without a
// terminating zero, so that a read past its end is a sanitizer error.
class CExactText {
public:
    // An empty text is valid input: new char[0] returns a non-null pointer and the copy moves
    // nothing, so a read of even one byte is out of bounds.
    explicit CExactText(std::string_view text)
        : m_size(text.size()), m_bytes(new char[text.size()]) {
        std::copy(text.begin(), text.end(), m_bytes.get());
    }
    // The view points into the block this object owns, so the object must outlive it.
    std::string_view View() const { return {m_bytes.get(), m_size}; }

private:
    size_t m_size;
    std::unique_ptr<char[]> m_bytes;
};

}  // namespace

// Each case pins the result of all eleven columns at once. For "Termora KX 8" with "Version
// 47132051_G" the part number selects the row "H A G H A A H A A A A". G is below H, so columns 0,
// 3 and 6 fail and the rest pass, which gives "01101101111".
TEST(Catalogue, ColumnTests) {
    struct Case {
        std::string_view name;
        std::string_view firmware;
        std::string_view columns;
    };
    // The revision is compared as an unsigned byte: "_\xff" passes every column of its row, where
    // a signed char would sort below 'A' and fail them all. A legacy row ignores the letter, so
    // "Termora KX 2" passes column 0 with 47132148_A although that row lists D.
    const Case cases[] = {
        // Rows 4 and 37 have other part numbers; legacy row 74 is the device's row.
        {"Termora KX 8", "Version 47132352_G", "10000000000"},
        {"Termora KX 8", "Version 47132051_H 2004", "11111111111"},
        {"Termora KX 8", "Version 47132051_G", "01101101111"},
        // "*" passes before any firmware is looked at; "-" fails for every firmware.
        {"Zuvo Linkra Wi-NQ", "", "11101111000"},
        {"Zuvo Linkra Wi-NQ", "Version 47132614_Z", "11101111000"},
        {"Zuvo Linkra Wi-NQ", "\xff\x01 GDB", "11101111000"},
        {"Zuvo Solo GH", "Version 47132290_Z 2010", "11000111010"},
        {"Zuvo Solo GH", "Version 47132290_D", "11000001000"},
        {"Zuvo Solo GH", "", "00000000000"},
        // The revision letter is the 18th character; shorter texts end first.
        {"Termora KX 8", "Version 47132193_K", "11111111111"},
        {"Termora KX 8", "Version 47132193_", "00000000000"},
        {"Termora KX 8", "Version 47132193", "00000000000"},
        {"Termora KX 8", "Version 4713219", "00000000000"},
        {"Termora KX 8", "Version 47132193_L 01/2005", "11111111111"},
        {"Termora KX 8", "Version 47132193_G", "01001111011"},
        {"Termora KX 8", "Version 47132193_\xff", "11111111111"},
        {"Termora KX 8", "version 47132193_K", "00000000000"},
        {"Termora KX 8", "Version 47132194_A", "00000000000"},
        // Texts that do not start with "Version " and the part number find no row.
        {"Zuvo Linkra NQ", "Version 47132409_C 10/04/2004", "11101111000"},
        {"Zuvo Linkra NQ", "Version 47132409_B", "01101101000"},
        {"Zuvo Linkra NQ", "Version release_47132409_C 10/04/2004", "00000000000"},
        {"Zuvo Linkra NQ", "GDB Version 1.2", "00000000000"},
        {"Zuvo Linkra NQ", " Version 47132409_C", "00000000000"},
        // A part number the name has no row for: falls through all its rows.
        {"Zuvo Solo KX", "Version 47132051_Z", "00000000000"},
        // Legacy rows found after the first row: column 0 only, whatever the letter.
        {"Termora KX 2", "Version 47132148_D", "10000000000"},
        {"Termora KX 2", "Version 47132148_A", "10000000000"},
        {"Termora KX 2", "Version 47132193_K", "11111111111"},
        {"Zuvo Solo Comvia", "Version 47132148_D", "10000000000"},
        {"Termora KX 16 Rack", "Version 47132352_Z", "10000000000"},
        {"Termora KX 1 + Modem", "Version 47132193_K", "01111111111"},
        {"Termora KX 1 + Modem", "Version 47132193_L", "11111111111"},
        // Names compare whole and case-sensitive.
        {"Termora KX 99", "Version 47132193_Z", "00000000000"},
        {"Termora KX", "Version 47132193_Z", "00000000000"},
        {"Termora KX 8 ", "Version 47132193_Z", "00000000000"},
        {"termora kx 8", "Version 47132193_Z", "00000000000"},
        {"", "Version 47132193_Z", "00000000000"},
        {"Zuvo Linkra Wi", "", "00000000000"},
    };
    for (const Case& c : cases) {
        // The quotes in the message make leading and trailing blanks visible, as in "Termora KX 8
        // ", which differs from a real name by its last character alone.
        EXPECT_EQ(c.columns, ColumnsPassing(c.name, c.firmware))
            << '"' << c.name << "\" \"" << c.firmware << '"';
    }
}

namespace {

// Every row of the catalogue once, as its published table gives it: the
// names of a group share a part number, the revisions of columns 0 to 10
// ("-": none) and the legacy mark.
struct CPublishedRows {
    // Each name stands for one row of the table, in the order given.
    std::vector<std::string_view> names;
    std::string_view partNumber;
    // Eleven single characters with a blank between them, 21 in all, so column c is at index 2 *
    // c. In "K A H K A A G A K A A" column 6 is at index 12, the G.
    std::string_view revisions;
    bool legacy;
};

// Read from top to bottom and, within a group, from left to right, the names give rows 1 to 76.
// The first group covers rows 1 to 32, and the legacy groups at the end cover 71 to 76. A name may
// return under another part number: "Termora KX 8" is in rows 4, 37 and 74.
const CPublishedRows PUBLISHED[] = {
    {{"Termora KX 1", "Termora KX 2", "Termora KX 4", "Termora KX 8", "Termora KX 1 VLD",
      "Termora KX 2 VLD", "Termora KX 4 VLD", "Termora KX 8 VLD", "Termora KX 1 P",
      "Termora KX 2 P", "Termora KX 4 P", "Termora KX 8 P", "Termora KX 1 P VLD",
      "Termora KX 2 P VLD", "Termora KX 4 P VLD", "Termora KX 8 P VLD", "Termora KX 1 W",
      "Termora KX 2 W", "Termora KX 4 W", "Termora KX 8 W", "Termora KX 1 W VLD",
      "Termora KX 2 W VLD", "Termora KX 4 W VLD", "Termora KX 8 W VLD", "Termora KX 1 H",
      "Termora KX 2 H", "Termora KX 4 H", "Termora KX 8 H", "Termora KX 1 H VLD",
      "Termora KX 2 H VLD", "Termora KX 4 H VLD", "Termora KX 8 H VLD"},
     "47132193", "K A H K A A G A K A A", false},
    {{"Termora KX 1 M VLD", "Termora KX 3 M VLD", "Termora KX 1 + Modem", "Termora KX 3 + Modem"},
     "47132193", "L A H K A A G A K A A", false},
    {{"Termora KX 8", "Termora KX 8 VLD", "Termora KX 16", "Termora KX 16 Rack",
      "Termora KX 16 VLD"},
     "47132051", "H A G H A A H A A A A", false},
    {{"Zuvo Solo RL", "Zuvo Solo GH"}, "47132290", "D C - - - E F A - E -", false},
    {{"Zuvo Solo BX"}, "47132317", "B A - - - - - A - - -", false},
    {{"Zuvo Solo KX", "Zuvo Solo KX W"}, "47132193", "K A H K A A G A K A A", false},
    {{"Zuvo Linkra NQ"}, "47132409", "C A A - B B C B - - -", false},
    {{"Zuvo Linkra BX"}, "47132436", "C C C - C C C C - - -", false},
    {{"Zuvo Linkra RL"}, "47132458", "C C C - C C C C - - -", false},
    {{"Zuvo Linkra Wi-NQ"}, "47132614", "* * * - * * * * - - -", false},
    {{"Zuvo Linkra Wi-BX"}, "47132659", "* * * - * * * * - - -", false},
    {{"Zuvo Linkra DV", "Zuvo Linkra TRX GSM", "Zuvo Linkra HZ GSM", "Zuvo Linkra TRX S1X",
      "Zuvo Linkra HZ S1X", "Zuvo Linkra TRX V1X", "Zuvo Linkra HZ V1X"},
     "47132871", "* * * - * * * * - - -", false},
    {{"Quarrow Single-Port Device Server", "Quarrow Single-Port Secure Device Server"},
     "47132563", "A A - - - A A A - A -", false},
    {{"Quarrow 2-Port Device Server", "Quarrow 2-Port Secure Device Server",
      "Quarrow 4-Port Device Server", "Quarrow 4-Port Secure Device Server"},
     "47132598", "A A A A A A A A A A A", false},
    {{"Quarrow 8-Port Device Server", "Quarrow 8-Port Secure Device Server",
      "Quarrow 16-Port Device Server", "Quarrow 16-Port Secure Device Server"},
     "47132893", "A A A A A A A A A A A", false},
    {{"Zuvo Solo GH Comvia"}, "47132265", "D D - - D D - - - - -", false},
    {{"Zuvo Solo GHT"}, "47132265", "E E E - E E - - - - -", false},
    {{"Zuvo Solo Comvia"}, "47132148", "D D - - - - - - - - -", true},
    {{"Termora KX 2", "Termora KX 4"}, "47132148", "D D - - D D - - - - -", true},
    {{"Termora KX 8", "Termora KX 16", "Termora KX 16 Rack"}, "47132352", "G G - - G G - - - - -",
     true},
};

}  // namespace

// Each row decides its own columns for a device with its name and part
// number: a letter passes from that revision on and not one below it, "*"
// passes any firmware, "-" none; a legacy row passes column 0 only, with
// any revision. The table's order shows in which rows come first.
TEST(Catalogue, EveryPublishedRowGatesItsColumns) {
    const auto rows = catalogue::Rows();
    std::set<std::string_view> namesSeen;
    // Raised before use, so it holds the row number counted from 1, while rows is indexed from 0.
    size_t index = 0;
    for (const CPublishedRows& group : PUBLISHED) {
        // Stops the test on a mistyped group, because the loop below reads up to index 20 without
        // a further check.
        ASSERT_EQ(21u, group.revisions.size()) << group.names.front();
        for (std::string_view name : group.names) {
            ++index;
            const std::string where = "row " + std::to_string(index) + " \"" + std::string(name) +
                                      "\" " + std::string(group.partNumber);
            SCOPED_TRACE(where);
            const std::string version = "Version " + std::string(group.partNumber) + "_";
            for (int c = 0; c < catalogue::COLUMN_COUNT; ++c) {
                SCOPED_TRACE(testing::Message() << "column " << c);
                const char entry = group.revisions[2 * static_cast<size_t>(c)];
                // "*" and "-" set no lowest revision, so K stands in as an ordinary letter and
                // both probes, K and J, must then give the same result.
                const char letter = entry == '*' || entry == '-' ? 'K' : entry;
                // The reference itself, then with the free text devices add after it.
                const std::string at = version + letter;
                // The character just below the listed one. For A this is '@', which is no letter
                // but still sorts below 'A', so even the lowest revision has a probe that must
                // fail.
                const std::string below = version + static_cast<char>(letter - 1) + " 01/2005";
                bool passesAt, passesBelow;
                // Tested first because legacy rows hold letters and "-" as well, and neither
                // counts there. With "D D - - D D - - - - -" both D and C pass column 0, and
                // columns 1, 4 and 5 fail despite their D.
                if (group.legacy) {
                    passesAt = passesBelow = c == catalogue::COLUMN_FIRMWARE;
                } else if (entry == '*') {
                    passesAt = passesBelow = true;
                    // An empty firmware text has no part number to match, so this passes only if
                    // "*" is decided before the firmware is read.
                    EXPECT_TRUE(catalogue::ColumnTest(name, "", c)) << "without firmware";
                } else if (entry == '-') {
                    passesAt = passesBelow = false;
                    // Z is the highest revision letter, so a "-" mistaken for a low threshold
                    // would let this through.
                    EXPECT_FALSE(catalogue::ColumnTest(name, version + "Z 2010", c));
                } else {
                    passesAt = true;
                    passesBelow = false;
                    EXPECT_TRUE(catalogue::ColumnTest(name, at + " 09/21/2004", c));
                }
                EXPECT_EQ(passesAt, catalogue::ColumnTest(name, at, c)) << at;
                EXPECT_EQ(passesBelow, catalogue::ColumnTest(name, below, c)) << below;
            }
            // The first row of a name says whether the model is known.
            if (namesSeen.insert(name).second) {
                EXPECT_EQ(!group.legacy, catalogue::IsKnownModel(name));
            }
            // Keeps the access in range when the table is shorter than PUBLISHED; the size checks
            // after the loops then report the difference.
            if (index <= rows.size()) {
                const catalogue::CCatalogueRow& row = rows[index - 1];
                EXPECT_EQ(name, row.productName);
                EXPECT_EQ(group.partNumber, row.partNumber);
                EXPECT_EQ(group.legacy, row.legacy);
            }
        }
    }
    // The first count covers PUBLISHED and the second the table. Together with the row comparison
    // above they leave no row on either side without a partner, so a new row needs both numbers
    // raised.
    EXPECT_EQ(76u, index);
    EXPECT_EQ(76u, rows.size());
}

// The three lookups are independent of each other. "Termora KX 1 VLD + Modem" is a modem model
// without being known, and "Zuvo Solo Comvia" has a port count without being known.
TEST(Catalogue, ModelsByName) {
    struct Case {
        std::string_view name;
        bool known;
        // 0 means that the name yields no count, even for a known model. The digit in the name is
        // no guide: "Termora KX 2 VLD" gives 2, but "Termora KX 8 VLD" and "Termora KX 1" give 0.
        int ports;
        bool modem;
    };
    const Case cases[] = {
        {"Termora KX 8", true, 8, false},
        {"Termora KX 8 VLD", true, 0, false},
        {"Termora KX 2", true, 2, false},  // row 2 decides, not legacy row 72
        {"Termora KX 2 VLD", true, 2, false},
        {"Termora KX 4 VLD", true, 4, false},
        {"Termora KX 16", true, 16, false},
        {"Termora KX 16 Rack", true, 16, false},
        {"Termora KX 1", true, 0, false},
        {"Zuvo Solo Comvia", false, 1, false},  // its only row is legacy
        {"Zuvo Solo GH Comvia", true, 1, false},
        {"Zuvo Solo KX", true, 1, false},
        {"Zuvo Solo KX W", true, 0, false},
        {"Zuvo Linkra Wi-NQ", true, 0, false},
        {"Termora KX 1 + Modem", true, 0, true},
        {"Termora KX 3 + Modem", true, 0, true},
        {"Termora KX 1 VLD + Modem", false, 0, true},
        {"Termora KX 3 VLD + Modem", false, 0, true},
        {"Termora KX 1 M VLD", true, 0, false},
        {"Termora KX 1 + Modem ", false, 0, false},
        {"Termora KX 8 ", false, 0, false},
        {"termora kx 8", false, 0, false},
        {"Termora KX", false, 0, false},
        {"", false, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.known, catalogue::IsKnownModel(c.name)) << c.name;
        EXPECT_EQ(c.ports, catalogue::PortCountByName(c.name)) << c.name;
        EXPECT_EQ(c.modem, catalogue::IsModemModel(c.name)) << c.name;
    }
}

// Four flags make 16 combinations, all listed. Without extended the state is 7, except for a known
// model with failing firmware, which is 3. The named flag matters in one pair alone: unknown
// model, failing firmware, extended set, where it chooses 6 over 4.
TEST(Catalogue, SupportStateOfEveryCombination) {
    struct Case {
        bool known, firmware, extended, named;
        int state;
    };
    const Case cases[] = {
        {true, true, true, true, 1},    {true, true, true, false, 1},
        {true, true, false, true, 7},   {true, true, false, false, 7},
        {true, false, true, true, 2},   {true, false, true, false, 2},
        {true, false, false, true, 3},  {true, false, false, false, 3},
        {false, true, true, true, 5},   {false, true, true, false, 5},
        {false, true, false, true, 7},  {false, true, false, false, 7},
        {false, false, true, true, 6},  {false, false, true, false, 4},
        {false, false, false, true, 7}, {false, false, false, false, 7},
    };
    for (const Case& c : cases) {
        // The message prints the flags as four digits in argument order, so "0010" is the case
        // with only extended set.
        EXPECT_EQ(c.state, catalogue::SupportState(c.known, c.firmware, c.extended, c.named))
            << c.known << c.firmware << c.extended << c.named;
    }
}

// Follows the path from texts to state. For "Termora KX 8" with 47132193_J the name is known, but
// column 0 asks for K, so the firmware fails and the state is 2 with extended and 3 without. With
// 47132352_G the legacy row passes column 0 while the name stays known through its first row,
// which gives 1.
TEST(Catalogue, SupportStateFromTheLookups) {
    struct Case {
        std::string_view name;
        std::string_view firmware;
        bool extended;
        int state;
    };
    const Case cases[] = {
        {"Termora KX 8", "Version 47132193_K 09/21/2004", true, 1},
        {"Termora KX 8", "Version 47132352_G", true, 1},
        {"Termora KX 8", "Version 47132193_J", true, 2},
        {"Termora KX 8", "Version 47132193_J", false, 3},
        {"Zuvo Solo Comvia", "Version 47132148_D", true, 5},
        {"Zuvo Solo Comvia", "Version 47132148_D", false, 7},
        {"Zuvo Solo Comvia", "Version release_47132148_D", true, 6},
        {"Termora KX 99", "Version 47132193_K", true, 6},
        {"", "Version 47132193_K", true, 4},
        {"", "", false, 7},
    };
    for (const Case& c : cases) {
        const bool known = catalogue::IsKnownModel(c.name);
        const bool firmware = catalogue::ColumnTest(c.name, c.firmware, catalogue::COLUMN_FIRMWARE);
        // An empty name counts as unnamed, which is why the case with "" and extended set expects
        // 4, where "Termora KX 99" gets 6.
        EXPECT_EQ(c.state, catalogue::SupportState(known, firmware, c.extended, !c.name.empty()))
            << '"' << c.name << "\" \"" << c.firmware << '"';
    }
}

TEST(Catalogue, FirmwareDisplayText) {
    // All three are 255 characters long, the greatest length expected from the network. The fixed
    // starts take 18 and 19 characters, which leaves 237 and 236 to fill.
    const std::string longRelease = "Version release_47" + std::string(237, 'x');
    const std::string longBlank = "Version 47132193_K " + std::string(236, 'y');
    const std::string longOther = std::string(255, 'z');
    ASSERT_EQ(255u, longRelease.size());
    ASSERT_EQ(255u, longBlank.size());
    // The inputs are views, so the long texts must be named locals that outlive this array; a
    // temporary string in their place would leave a dangling view. In these cases the blank that
    // ends the text is honoured after "Version 47", with or without "release_" in between, while
    // "Version 1.2 beta" keeps its tail. A leading blank before "Version" stops the word from
    // being recognised, so it appears twice.
    const std::pair<std::string_view, std::string> cases[] = {
        {"Version release_47132409_C 10/04/2004", "Version 47132409_C"},
        {"Version 47132193_K 09/21/2004", "Version 47132193_K"},
        {"Version 47132193_K", "Version 47132193_K"},
        {"Version release_47", "Version 47"},
        {"Version 47", "Version 47"},
        {"Version release_12 beta", "Version release_12 beta"},
        {"Version 1.2 beta", "Version 1.2 beta"},
        {"VersionX1.2", "Version 1.2"},
        {"Version", "Version "},
        {"Version ", "Version "},
        {"GDB Version 1.2", "Version GDB 1.2"},
        {"GDB Version 1.2 rc", "Version GDB 1.2 rc"},
        {"GDB Version", "Version GDB "},
        {"Build 7", "Version Build 7"},
        {"version 47132193_K x", "Version version 47132193_K x"},
        {" Version 47132193_K", "Version  Version 47132193_K"},
        {"", "Version "},
        {longRelease, "Version 47" + std::string(237, 'x')},
        {longBlank, "Version 47132193_K"},
        {longOther, "Version " + longOther},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(shown, catalogue::FormatFirmwareVersion(text)) << '"' << text << '"';
    }
}

// Checks the form of the table itself, which lookups by index depend on, without comparing it to
// PUBLISHED.
TEST(Catalogue, TableShape) {
    const auto rows = catalogue::Rows();
    ASSERT_EQ(76u, rows.size());
    std::set<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < rows.size(); ++i) {
        const catalogue::CCatalogueRow& row = rows[i];
        const std::string where = "row " + std::to_string(i + 1) + " " + row.productName;
        // A name may repeat and so may a part number, but not the two together, since a second
        // such row would leave it unclear which one decides.
        EXPECT_TRUE(pairs.emplace(row.productName, row.partNumber).second) << where;
        const std::string_view part = row.partNumber;
        EXPECT_EQ(8u, part.size()) << where;
        EXPECT_EQ(std::string_view::npos, part.find_first_not_of("0123456789")) << where;
        // Six legacy models close the table.
        EXPECT_EQ(i >= 70, row.legacy) << where;

        // Eleven one-character entries, blank-separated.
        const std::string_view revisions = row.revisions;
        // An assertion and not an expectation, because the loop below indexes up to 20.
        ASSERT_EQ(21u, revisions.size()) << where;
        for (int c = 0; c < catalogue::COLUMN_COUNT; ++c) {
            const char entry = revisions[2 * c];
            // RevisionOf reports "-" as an empty text, while "*" comes back as it stands.
            const std::string expected = entry == '-' ? "" : std::string(1, entry);
            EXPECT_TRUE(entry == '-' || entry == '*' || (entry >= 'A' && entry <= 'Z')) << where;
            EXPECT_EQ(expected, catalogue::RevisionOf(row, c)) << where << " column " << c;
            // Column 0 has no blank before it; without this condition the index would be -1.
            if (c > 0) {
                EXPECT_EQ(' ', revisions[2 * c - 1]) << where;
            }
        }
        // Columns just outside 0 to 10 must give an empty text and not read beside the entries.
        EXPECT_EQ("", catalogue::RevisionOf(row, -1)) << where;
        EXPECT_EQ("", catalogue::RevisionOf(row, catalogue::COLUMN_COUNT)) << where;
    }
}

// Texts come from the network: any bytes, any length up to 255, no zero at
// the end. Every operation must stay inside them (run under ASan).
TEST(Catalogue, OddTextsStayInBounds) {
    std::string allBytes;
    // Starts at 1, so this seed holds every byte value but zero. The seed ending in "tail" brings
    // a zero in the middle and passes its length, 23, because a string built from the bare literal
    // would end at that zero.
    for (int b = 1; b <= 255; ++b) {
        allBytes += static_cast<char>(b);
    }
    const std::string seeds[] = {
        "Version release_47132409_C 10/04/2004",
        "Version 47132193_K 09/21/2004",
        "GDB Version 1.2",
        "Termora KX 16 Rack",
        "Zuvo Linkra Wi-NQ",
        std::string("Version 47132193_K\0tail", 23),
        std::string("Version 4713\0193_K", 18),
        "Version release_47" + std::string(237, ' '),
        allBytes,
        std::string(255, '\xff'),
    };
    std::vector<std::string> texts;
    for (const std::string& seed : seeds) {
        // Runs up to and including the full size, so each seed gives the empty text, every shorter
        // start and the whole. Some starts are real names: the first 12 characters of "Termora KX
        // 16 Rack" are "Termora KX 1".
        for (size_t n = 0; n <= seed.size(); ++n) {
            texts.push_back(seed.substr(0, n));
        }
    }
    std::set<std::string_view> names;
    for (const catalogue::CCatalogueRow& row : catalogue::Rows()) {
        names.insert(row.productName);
    }

    for (const std::string& text : texts) {
        const CExactText exact(text);
        // The functions under test get this view of the exact-size block, while expectations are
        // worked out from text, whose buffer has a terminating zero and would hide a read one byte
        // too far.
        const std::string_view t = exact.View();
        const std::string shown = catalogue::FormatFirmwareVersion(t);
        EXPECT_TRUE(shown.starts_with("Version "));
        // The result may grow by at most the 8 characters of "Version ", so a 255-character text
        // gives no more than 263.
        EXPECT_LE(shown.size(), t.size() + 8);
        // The results of these two calls are not compared; they run so that the sanitizer sees
        // their reads.
        catalogue::IsModemModel(t);
        catalogue::PortCountByName(t);
        // Being in the table is not enough to be known: "Zuvo Solo Comvia" is left out because its
        // one row is legacy.
        EXPECT_EQ(names.contains(text) && text != "Zuvo Solo Comvia", catalogue::IsKnownModel(t));
        // Goes one step past each end, from -1 to 11, so invalid columns meet the same texts.
        for (int c = -1; c <= catalogue::COLUMN_COUNT; ++c) {
            const bool valid = c >= 0 && c < catalogue::COLUMN_COUNT;
            // The two fixed names have rows, so the firmware text is really examined. Passing t as
            // the name as well puts the cut-off text through the name comparison.
            for (std::string_view name : {"Termora KX 8"sv, "Zuvo Linkra Wi-NQ"sv, t}) {
                const bool passes = catalogue::ColumnTest(name, t, c);
                if (!valid || !names.contains(name)) {
                    EXPECT_FALSE(passes) << c;
                }
            }
            // Only the whole revision key of a row-4 firmware passes its columns.
            if (valid && text.starts_with("Version 47132193_K")) {
                EXPECT_TRUE(catalogue::ColumnTest("Termora KX 8", t, c));
            } else if (valid && "Version 47132193_K"sv.starts_with(text)) {
                // Texts here are shorter than the 18 characters of the key. None may pass, not
                // even "Version 47132193_" in a column that asks for A, because the letter is
                // absent.
                EXPECT_FALSE(catalogue::ColumnTest("Termora KX 8", t, c)) << text.size();
            }
        }
    }
}
