/*
 * Reads the host name into a zeroed buffer whose last byte stays the terminator.
 */
#include "platform/SystemInfo.h"

#include <unistd.h>

std::string ComputerName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}
