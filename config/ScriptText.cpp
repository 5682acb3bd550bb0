/*
 * Tests text for device commands byte by byte, with IsAllowed as the one rule behind checking,
 * cleaning and the warning. Whatever SanitizeScriptText returns therefore passes
 * IsValidScriptText, and so does an empty text.
 */
#include "config/ScriptText.h"

#include <algorithm>

#include "util/StringTable.h"

namespace {

// The string table entries of the two reasons.
constexpr int IDS_QUOTED_TEXT_PROBLEM = 5601;
constexpr int IDS_TOKEN_TEXT_PROBLEM = 5602;

bool IsAllowed(char c, ScriptTextKind kind) {
    // Without the cast, a signed char from 0x80 up would be negative and fail the test against
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
        return false;
    }
    // Token adds to the shared bans: "a b" passes as Quoted but not as Token.
    return kind != ScriptTextKind::Token || (c != ' ' && c != '=');
}

}  // namespace

bool IsValidScriptText(std::string_view text, ScriptTextKind kind) {
    return std::all_of(text.begin(), text.end(), [kind](char c) { return IsAllowed(c, kind); });
}

std::string SanitizeScriptText(std::string_view text, ScriptTextKind kind) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (IsAllowed(c, kind)) {
            clean.push_back(c);
        }
    }
    return clean;
}

std::string ScriptTextProblem(std::string_view text, ScriptTextKind kind) {
    if (IsValidScriptText(text, kind)) {
        return {};
    }
    return LoadString(kind == ScriptTextKind::Token ? IDS_TOKEN_TEXT_PROBLEM
                                                    : IDS_QUOTED_TEXT_PROBLEM);
}
