// Starting other programs: always from an argument vector, never through a
// shell, so that no text of a device or a user can change what runs.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] (a path, or a name looked up on PATH) with the rest as its
// arguments, in the current directory and environment, and waits for it.
// Returns its exit code, or 128 plus the signal number when a signal ended
// it (as a shell reports it): either way it ran, and anything but 0 is a
// failure. -1 only when it could not be started, or when its end could not
// be learned; why says which.
int RunProgram(const std::vector<std::string>& argv, std::string* why = nullptr);

// The Windows version kind the wizard asks for (2 and 3 are Windows 9x and
// NT 4); on Linux 0: a current system, so that no feature is switched off.
int GetWindowsVersionKind();

// The Windows major version some pages test (4 and lower is NT 4 and older,
// 0 when unknown); on Linux a current system's.
int GetWindowsMajorVersion();
