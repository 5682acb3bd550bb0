// Texts the user types that end up inside a device command.
//
// The device's command language has no escape we could rely on, so a text
// that would end its quoted value or its command is refused where it is
// entered; the command builder drops the same characters, so a script stays
// well formed whatever reaches it.
#pragma once

#include <string>
#include <string_view>

enum class ScriptTextKind {
    // Written between double quotes: no double quote, no backslash, no
    // control character (below 0x20, or 0x7F).
    Quoted,
    // Written bare as a value: also no blank and no '='.
    Token,
};

// Whether every character of text may stand in a value of that kind.
// Bytes from 0x80 up (non-ASCII text) are allowed.
bool IsValidScriptText(std::string_view text, ScriptTextKind kind);

// text without the characters a value of that kind may not hold.
std::string SanitizeScriptText(std::string_view text, ScriptTextKind kind);

// A short reason for the pages' warning ("must not contain ..."), or an
// empty text when text is valid.
std::string ScriptTextProblem(std::string_view text, ScriptTextKind kind);
