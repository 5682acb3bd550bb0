// The product version, one text for the banner of both programs and
// anything else that names the release.
#pragma once

inline constexpr char VERSION_PRODUCT_TEXT[] = "1.7.46.0";
