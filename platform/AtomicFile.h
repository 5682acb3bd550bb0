// Replacing a file's contents so that readers see the old file or the new
// one, never a part of it.
#pragma once

#include <string>

// Writes contents to a new file beside path and renames it over path. With
// ownerOnly the file is readable and writable by its owner alone from the
// moment it exists; otherwise it gets the usual mode for new files. On
// failure path is left as it was and error (when given) says why.
bool WriteFileAtomically(const std::string& path, const std::string& contents, bool ownerOnly,
                         std::string* error);
