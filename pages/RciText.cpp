#include "pages/RciText.h"

#include "util/StringTable.h"

#include <algorithm>

namespace {

const int IDS_CONTROL_CHARACTERS = 5605;

}  // namespace

std::string RciTextProblem(const QString& text) {
    // Tabs and line breaks too: the device would take them into a login.
    const bool control = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
    return control ? LoadString(IDS_CONTROL_CHARACTERS) : std::string();
}
