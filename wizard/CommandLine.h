// The command line shared by the wizard and its launcher: options start with
// "/" ("/debug", "/?"); a "/" followed by a digit is a plain value.
#pragma once

#include <cstddef>
#include <iostream>
#include <map>
#include <string>
#include <vector>

class CCommandLineArgs {
public:
    // Walks argv[1..argc-1]; returns the number of distinct options.
    std::size_t Parse(int argc, const char* const* argv);

    // Key is the whole option with its "/", compared case-sensitively.
    bool HasOption(const std::string& key) const;
    // The values of an option in order; null when the option was not given.
    const std::vector<std::string>* GetValues(const std::string& key) const;
    std::size_t GetOptionCount() const { return m_options.size(); }

    // Whether text counts as an option rather than a value.
    static bool IsOption(const char* text);

private:
    std::map<std::string, std::vector<std::string>> m_options;
};

// Reads the command line; false when the program is to end at once (the
// banner has then been written to out). bDebug becomes 1 or 0 when an option
// was given and is left alone otherwise.
bool ProcessCommandLine(int& bDebug, int argc, const char* const* argv, std::ostream& out = std::cout);

// Product name, version and copyright, each line flushed.
void PrintBanner(std::ostream& out = std::cout);
