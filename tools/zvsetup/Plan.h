// A plan: the devices to set up from one profile, as a CSV file (RFC 4180)
// with a header row. Column "mac" is required; the others give per-device
// values that take the profile's place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/Profile.h"
#include "devices/MacAddress.h"

// Where a plan is wrong: "file:line:column: message" (line and column from 1).
struct CPlanError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
    std::string Text() const;
};

struct CPlanRow {
    int line = 0;  // the row's first line in the file
    CMacAddress mac;
    CDeviceValues values;
    std::optional<std::string> password;  // the device login, column "password"
};

class CPlan {
public:
    // All of the text or nothing: rows changes only when errors stays empty.
    // secretNames are the profile's (the columns a secret may come from).
    static bool Parse(const std::string& text, const std::string& fileName,
                      const std::vector<std::string>& secretNames, std::vector<CPlanRow>& rows,
                      std::vector<CPlanError>& errors);
    static bool Load(const std::string& path, const std::vector<std::string>& secretNames,
                     std::vector<CPlanRow>& rows, std::vector<CPlanError>& errors);
    // Every row gives each secret that the profile does not hold.
    static bool CheckSecrets(const std::vector<CPlanRow>& rows,
                             const std::vector<std::string>& requiredSecrets,
                             const std::string& fileName, std::vector<CPlanError>& errors);
};

// The tool's own strict readings of a MAC address (six hex pairs with ':' or
// '-' between them, or twelve hex digits) and of a dotted IPv4 address.
bool ParseMac(const std::string& text, CMacAddress& mac);
bool ParseIp(const std::string& text, CIpAddress& ip);
// yes/no, true/false, on/off, 1/0 in any case.
bool ParseFlag(const std::string& text, bool& flag);
