// Facts about the computer the wizard runs on.
#pragma once

#include <string>

// This computer's name (the host name); "" when it cannot be had.
std::string ComputerName();
