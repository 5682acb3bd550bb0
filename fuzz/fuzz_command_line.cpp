// The input is an argv: arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "wizard/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"setupwizard"};
    std::string current;
    // An input of "a", NUL, "b" gives the words setupwizard, a and b. Two NULs in a row give an
    // empty argument.
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    // The last word has no NUL after it, so it is added here. An empty input still yields one
    // empty argument.
    words.push_back(current);
    std::vector<const char*> argv;
    // Pointers are taken only once words is complete, because a growing vector may move its
    // strings and leave earlier pointers dangling.
    for (const auto& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    CCommandLineArgs args;
    const size_t count = args.Parse(argc, argv.data());
    if (count != args.GetOptionCount()) __builtin_trap();
    for (int i = 1; i < argc; ++i) {
        if (CCommandLineArgs::IsOption(argv[i]) && !args.HasOption(argv[i])) {
            (void)args.GetValues(argv[i]);
        }
    }
    int debug = -1;
    std::ostringstream out;
    (void)ProcessCommandLine(debug, argc, argv.data(), out);
    return 0;
}
