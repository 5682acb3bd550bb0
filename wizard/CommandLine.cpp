#include "wizard/CommandLine.h"

#include "util/StringTable.h"
#include "wizard/Version.h"

namespace {

const int IDS_PRODUCT_NAME = 10;
const int IDS_COPYRIGHT = 13;
const int IDS_VERSION_FORMAT = 5097;

}  // namespace

bool CCommandLineArgs::IsOption(const char* text) {
    return text != nullptr && text[0] == '/' && text[1] != '\0' && !(text[1] >= '0' && text[1] <= '9');
}

std::size_t CCommandLineArgs::Parse(int argc, const char* const* argv) {
    m_options.clear();
    std::vector<std::string>* current = nullptr;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        if (IsOption(arg)) {
            const char* value = nullptr;
            if (i + 1 < argc && argv[i + 1] != nullptr && !IsOption(argv[i + 1])) {
                value = argv[++i];
            }
            auto [it, inserted] = m_options.try_emplace(arg);
            // A repeated option keeps what it had the first time.
            if (inserted && value != nullptr && value[0] != '\0') {
                it->second.push_back(value);
            }
            current = &it->second;
        } else if (current != nullptr) {
            current->push_back(arg);
        }
    }
    return m_options.size();
}

bool CCommandLineArgs::HasOption(const std::string& key) const { return m_options.count(key) != 0; }

const std::vector<std::string>* CCommandLineArgs::GetValues(const std::string& key) const {
    auto it = m_options.find(key);
    return it == m_options.end() ? nullptr : &it->second;
}

bool ProcessCommandLine(int& bDebug, int argc, const char* const* argv, std::ostream& out) {
    CCommandLineArgs args;
    if (args.Parse(argc, argv) > 0) {
        if (args.HasOption("/?")) {
            PrintBanner(out);
            return false;
        }
        bDebug = args.HasOption("/debug") ? 1 : 0;
        return true;
    }
    if (argc > 1) {
        PrintBanner(out);
        return false;
    }
    return true;
}

void PrintBanner(std::ostream& out) {
    out << std::endl;
    out << LoadString(IDS_PRODUCT_NAME) << std::endl;
    out << FormatString(IDS_VERSION_FORMAT, VERSION_PRODUCT_TEXT) << std::endl;
    out << LoadString(IDS_COPYRIGHT) << std::endl;
}
