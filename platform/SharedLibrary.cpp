/*
 * Wraps dlopen and dlsym for code that binds to a library at run time.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* LoadSharedLibrary(const char* name, std::string* why) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && why != nullptr) {
        // dlerror clears the error it returns, so it is read once.
        const char* error = dlerror();
        *why = error != nullptr ? error : std::string("cannot load ") + name;
    }
    return library;
}

void* SharedLibrarySymbol(void* library, const char* symbol) {
    return library != nullptr ? dlsym(library, symbol) : nullptr;
}
