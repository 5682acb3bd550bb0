// The one source of user-visible texts: numbered strings from
// resources/strings.txt, compiled into the program.
#pragma once

#include <string>

// The text of string id, or "" when there is none.
std::string LoadString(int id);

// The text of string id filled like a printf format ("%s", "%u", "%d").
std::string FormatString(int id, ...);

// printf-style filling of any format.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the table lists id; lines that do not parse are reported here.
bool HasString(int id);
std::string StringTableProblems();
