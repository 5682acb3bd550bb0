#include "pages/RciText.h"

#include "config/EntryRules.h"

std::string RciTextProblem(const QString& text) {
    // Tabs and line breaks too: the device would take them into a login.
    return RciTextProblem(std::string_view(text.toStdString()));
}
