#pragma once

#include <span>
#include <string>

// 238 names in a fixed order; a device's country setting indexes it from 0.
std::span<const char* const> CountryNames();
// The name at index, or "" outside the list.
std::string CountryName(int index);
