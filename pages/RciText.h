// Texts typed into fields that reach the device only as element text of an
// RCI document, never inside a command: the document escapes what XML
// escapes, so quotes, backslashes and the like are sent as typed, and only
// what XML cannot carry is refused where it is entered.
#pragma once

#include <QString>

#include <string>

// A short reason for the page's warning ("must not contain ..."), or an
// empty text when every character of text can be sent.
std::string RciTextProblem(const QString& text);
