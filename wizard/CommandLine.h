// The command line shared by the wizard and its launcher: options start with
// "/" ("/debug", "/?"); a "/" followed by a digit is a plain value. Besides
// them, both programs answer --help and --version as Linux programs do.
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
bool ProcessCommandLine(int& bDebug, int argc, const char* const* argv,
                        std::ostream& out = std::cout);

// Product name, version and copyright, each line flushed.
void PrintBanner(std::ostream& out = std::cout);

// What --help and --version say about one of the two programs.
struct CProgramText {
    const char* name;   // the file name, first word of --version
    const char* usage;  // the --help text, with %s for the name
};
extern const CProgramText PROGRAM_TEXT_WIZARD;
extern const CProgramText PROGRAM_TEXT_LAUNCHER;

// ProcessGnuOptions found nothing: go on with the "/" rules.
inline constexpr int COMMAND_LINE_GO_ON = -1;
// Exit code for an option neither program knows.
inline constexpr int EXIT_USAGE = 2;

// Whether text is a "-" option: "-" and one more character that is not a
// digit ("-5" stays a value, as "/5" does). "--" is one too.
bool IsDashOption(const char* text);

// The "-" options, read before the "/" rules and up to a "--"; the first one
// decides. --help and --version (or a unique abbreviation) write to out and
// give 0; any other writes a message to err and gives EXIT_USAGE. Without
// any, COMMAND_LINE_GO_ON.
int ProcessGnuOptions(const CProgramText& program, int argc, const char* const* argv,
                      std::ostream& out = std::cout, std::ostream& err = std::cerr);

void PrintHelp(const CProgramText& program, std::ostream& out = std::cout);
// "<name> <version>" and the copyright line.
void PrintVersion(const CProgramText& program, std::ostream& out = std::cout);
