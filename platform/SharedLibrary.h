// Loading a shared library while the program runs, for a part that only
// some runs of it need.
#pragma once

#include <string>

// The library found under name by the system's usual search, loaded with
// all its symbols bound; it stays loaded until the process ends. Null when
// it cannot be loaded (why says why).
void* LoadSharedLibrary(const char* name, std::string* why = nullptr);

// The address of symbol in a loaded library; null when it has none.
void* SharedLibrarySymbol(void* library, const char* symbol);
