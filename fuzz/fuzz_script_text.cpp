// Text the user types into the pages ends up in device command scripts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/ScriptText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (ScriptTextKind kind : {ScriptTextKind::Quoted, ScriptTextKind::Token}) {
        const bool valid = IsValidScriptText(text, kind);
        const std::string problem = ScriptTextProblem(text, kind);
        if (valid != problem.empty()) __builtin_trap();
        // Whatever sanitizing leaves must itself be valid.
        if (!IsValidScriptText(SanitizeScriptText(text, kind), kind)) __builtin_trap();
    }
    return 0;
}
