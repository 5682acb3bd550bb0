#pragma once

#include <cstdint>
#include <string>

#include "config/Object.h"

// One destination of an outgoing connection.
class CDestinationData : public CObject {
public:
    const char* ClassName() const override { return "CDestinationData"; }
    std::string m_strDescription;
    std::string m_strAddress;  // host name or dotted address
    uint32_t m_nPort = 0;
};
