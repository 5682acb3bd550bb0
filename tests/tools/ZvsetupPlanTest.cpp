// Reading plans: the CSV dialect, the columns, and every broken plan stopped
// with the place of its fault.
#include <gtest/gtest.h>

#include "tools/zvsetup/Plan.h"

namespace {

// Extra column names that Parse accepts besides its own. A filled cell under one of them ends up
// in values.secrets under that same name.
const std::vector<std::string> SECRETS = {"wireless.networkKey", "ppp.dial.password"};

// Parses a plan that is expected to be good. EXPECT_TRUE is not fatal, and the fatal ASSERT macros
// can't be used in a function that returns a value, so a failed parse still comes back here.
// Callers that index into the rows should therefore check their number first.
std::vector<CPlanRow> Read(const std::string& text) {
    std::vector<CPlanRow> rows;
    std::vector<CPlanError> errors;
    // The text is passed in directly, so "plan.csv" serves as the name shown in error messages.
    // The first error is added to the failure output, with a guard because indexing an empty
    // vector is undefined.
    EXPECT_TRUE(CPlan::Parse(text, "plan.csv", SECRETS, rows, errors))
        << (errors.empty() ? "" : errors[0].Text());
    return rows;
}

TEST(ZvsetupPlan, ReadsEveryColumnAndLeavesEmptyCellsToTheProfile) {
    // The header mixes case and pads " ip " with spaces, and both must still match. The three rows
    // write the MAC address with colons, with hyphens and without separators, while line ends
    // change from CRLF to LF in the last row.
    const auto rows = Read(
        "MAC, ip ,mask,gateway,dhcp,hostname,port2.description,password,wireless.networkKey\r\n"
        "02:00:00:11:22:33,10.1.0.40,255.255.255.0,10.1.0.1,,press-1,\"Scale, left\",s3cret,"
        "\"k\"\"ey\"\r\n"
        "02-00-00-11-22-34,,,,yes,,,,\r\n"
        "\r\n"
        "020000112235,,,,,,\"two\nlines\",,\n");
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("02:00:00:11:22:33", rows[0].mac.ToString());
    EXPECT_EQ(2, rows[0].line);
    EXPECT_EQ("10.1.0.40", rows[0].values.ip->ToString());
    EXPECT_EQ("255.255.255.0", rows[0].values.mask->ToString());
    EXPECT_EQ("10.1.0.1", rows[0].values.gateway->ToString());
    // This tests whether a value is present, not what it is: an empty cell must leave dhcp unset.
    // A stored false would fail here, because it would count as a setting of its own rather than
    // leave the choice to the profile.
    EXPECT_FALSE(rows[0].values.dhcp);
    EXPECT_EQ("press-1", rows[0].values.hostName.value_or(""));
    EXPECT_EQ("Scale, left", rows[0].values.portDescriptions.at(2));
    EXPECT_EQ("s3cret", rows[0].password.value_or(""));
    // The doubled quote inside the quoted field stands for one quote character, so "k""ey" in the
    // plan reads as k"ey.
    EXPECT_EQ("k\"ey", rows[0].values.secrets.at("wireless.networkKey"));

    EXPECT_EQ("02:00:00:11:22:34", rows[1].mac.ToString());
    EXPECT_TRUE(rows[1].values.dhcp.value_or(false));
    EXPECT_FALSE(rows[1].values.ip);
    EXPECT_FALSE(rows[1].password);
    EXPECT_TRUE(rows[1].values.secrets.empty());

    EXPECT_EQ("02:00:00:11:22:35", rows[2].mac.ToString());
    EXPECT_EQ(5, rows[2].line);
    EXPECT_EQ("two\nlines", rows[2].values.portDescriptions.at(2));
}

TEST(ZvsetupPlan, BrokenPlansStopWithFileLineAndColumn) {
    // Positions are line:column, both counted from 1. A MAC address with separators takes columns
    // 1 to 17 and its comma 18, so the second field starts at 19. In "press"x the opening quote is
    // at 19 and the closing one at 25, which puts the stray x at 26. Duplicates are found by
    // parsed value, so 020000112233 clashes with 02:00:00:11:22:33.
    const struct {
        const char* name;
        const char* text;
        const char* error;  // the first error's text
    } CASES[] = {
        {"unclosed quote", "mac,hostname\n02:00:00:11:22:33,\"press\n",
         "plan.csv:2:19: the quoted field is never closed"},
        {"text after a quote", "mac,hostname\n02:00:00:11:22:33,\"press\"x\n",
         "plan.csv:2:26: text after the closing quote of a field"},
        {"stray quote", "mac,hostname\n02:00:00:11:22:33,pr\"ess\n",
         "plan.csv:2:21: a quote inside a field that does not start with one"},
        {"unknown column", "mac,colour\n02:00:00:11:22:33,red\n",
         "plan.csv:1:5: unknown column \"colour\""},
        {"port zero", "mac,port0.description\n02:00:00:11:22:33,x\n",
         "plan.csv:1:5: unknown column \"port0.description\""},
        {"column twice", "mac,ip,IP\n02:00:00:11:22:33,,\n",
         "plan.csv:1:8: column \"ip\" appears twice"},
        {"no mac column", "ip,mask\n10.1.0.4,255.255.255.0\n",
         "plan.csv:1:1: the header has no \"mac\" column"},
        {"bad MAC", "mac\n02:00:00:11:22\n",
         "plan.csv:2:1: \"02:00:00:11:22\" is not a MAC address"},
        {"mixed separators", "mac\n02:00-00:11:22:33\n",
         "plan.csv:2:1: \"02:00-00:11:22:33\" is not a MAC address"},
        {"empty MAC", "mac,ip\n,10.1.0.4\n", "plan.csv:2:1: no MAC address"},
        {"duplicate MAC", "mac\n02:00:00:11:22:33\n02:00:00:11:22:33\n",
         "plan.csv:3:1: MAC address 02:00:00:11:22:33 already on line 2"},
        {"duplicate MAC written otherwise", "mac\n02:00:00:11:22:33\n020000112233\n",
         "plan.csv:3:1: MAC address 02:00:00:11:22:33 already on line 2"},
        {"duplicate address",
         "mac,ip,mask\n02:00:00:11:22:33,10.1.0.4,255.255.255.0\n"
         "02:00:00:11:22:34,10.1.0.4,255.255.255.0\n",
         "plan.csv:3:19: IP address 10.1.0.4 already on line 2"},
        {"bad address", "mac,ip,mask\n02:00:00:11:22:33,10.1.0.256,255.255.255.0\n",
         "plan.csv:2:19: \"10.1.0.256\" is not an IPv4 address"},
        {"address with a sign", "mac,ip,mask\n02:00:00:11:22:33,+10.1.0.4,255.255.255.0\n",
         "plan.csv:2:19: \"+10.1.0.4\" is not an IPv4 address"},
        {"short address", "mac,gateway\n02:00:00:11:22:33,10.1.0\n",
         "plan.csv:2:19: \"10.1.0\" is not an IPv4 address"},
        {"ip without mask", "mac,ip\n02:00:00:11:22:33,10.1.0.4\n",
         "plan.csv:2:19: ip without mask"},
        {"dhcp and ip", "mac,ip,mask,dhcp\n02:00:00:11:22:33,10.1.0.4,255.255.255.0,yes\n",
         "plan.csv:2:19: dhcp and ip both given"},
        {"bad flag", "mac,dhcp\n02:00:00:11:22:33,maybe\n",
         "plan.csv:2:19: \"maybe\" is not yes or no"},
        {"short row", "mac,ip,mask\n02:00:00:11:22:33,10.1.0.4\n",
         "plan.csv:2:19: the row has 2 fields, the header 3"},
        {"long row", "mac,ip\n02:00:00:11:22:33,,x\n",
         "plan.csv:2:20: the row has 3 fields, the header 2"},
        {"lone carriage return", "mac\r02:00:00:11:22:33\n",
         "plan.csv:1:4: a carriage return without a line feed"},
        {"empty file", "", "plan.csv:1:1: the plan is empty: it needs a header row with \"mac\""},
        {"header only", "mac,ip,mask\n", "plan.csv:2:1: the plan lists no device"},
    };
    for (const auto& c : CASES) {
        // Starts with one dummy row so that the size check below notices if a failed parse clears
        // the caller's rows or appends to them.
        std::vector<CPlanRow> rows(1);
        std::vector<CPlanError> errors;
        EXPECT_FALSE(CPlan::Parse(c.text, "plan.csv", SECRETS, rows, errors)) << c.name;
        // Must be fatal, since the next line reads errors[0]. Just the first error is compared, so
        // a plan may report further ones after it.
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(c.error, errors[0].Text()) << c.name;
        EXPECT_EQ(1u, rows.size()) << c.name << ": rows changed";
    }
}

TEST(ZvsetupPlan, ARowWithoutASecretTheProfileLacksIsAnError) {
    const auto rows = Read("mac,wireless.networkKey\n02:00:00:11:22:33,key\n02:00:00:11:22:34,\n");
    std::vector<CPlanError> errors;
    // With no names to demand, the empty cell is fine. The same errors vector goes into the next
    // call, so the count of one also proves that this call added nothing.
    EXPECT_TRUE(CPlan::CheckSecrets(rows, {}, "plan.csv", errors));
    EXPECT_FALSE(CPlan::CheckSecrets(rows, {"wireless.networkKey"}, "plan.csv", errors));
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("plan.csv:3:1: no value for wireless.networkKey, which the profile does not hold",
              errors[0].Text());
}

TEST(ZvsetupPlan, AFileThatCannotBeReadSaysSo) {
    std::vector<CPlanRow> rows;
    std::vector<CPlanError> errors;
    EXPECT_FALSE(CPlan::Load("/nonexistent/plan.csv", SECRETS, rows, errors));
    ASSERT_EQ(1u, errors.size());
    // A result of 0 from find means the message starts with this text. Whatever follows it is left
    // open.
    EXPECT_EQ(0u, errors[0].Text().find("/nonexistent/plan.csv: cannot be read"));
}

}  // namespace
