#pragma once

#include <memory>
#include <vector>

#include "config/BaseData.h"
#include "config/PPPConnectionData.h"
#include "util/IpAddress.h"

// A device's modem/PPP accounts and its address pool for callers.
class CPPPData : public CBaseData {
public:
    CPPPData() = default;
    CPPPData(const CPPPData& other) { *this = other; }
    CPPPData& operator=(const CPPPData& other);
    CPPPData(CPPPData&&) = default;
    CPPPData& operator=(CPPPData&&) = default;

    const char* ClassName() const override { return "CPPPData"; }
    void Accept(CDataVisitor& visitor) override { visitor.VisitPPP(*this); }
    void Reset();
    void AddConnection(const CPPPConnectionData& connection);

    std::vector<std::unique_ptr<CPPPConnectionData>> m_connections;
    int m_bPoolEnabled = 0;
    CIpAddress m_ipPoolStart;
    int m_nPoolSize = 0;  // 1 to 4 when the pool is on
};
