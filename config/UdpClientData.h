/*
 * Owns a list of UDP destinations and passes itself to a visitor; copying duplicates the
 * destinations, while moving transfers the list.
 */
#pragma once

#include <memory>
#include <vector>

#include "config/BaseData.h"
#include "config/DestinationData.h"

// The destinations of a port's outgoing UDP data (scenario 20).
class CUdpClientData : public CBaseData {
public:
    CUdpClientData() = default;
    // m_destinations starts empty here, and the assignment operator makes the deep copy that
    // unique_ptr rules out by default.
    CUdpClientData(const CUdpClientData& other) { *this = other; }
    CUdpClientData& operator=(const CUdpClientData& other);
    CUdpClientData(CUdpClientData&&) = default;
    CUdpClientData& operator=(CUdpClientData&&) = default;

    const char* ClassName() const override { return "CUdpClientData"; }
    void Accept(CDataVisitor& visitor) override { visitor.VisitUdpClient(*this); }
    void Reset() { m_destinations.clear(); }
    void AddDestination(const CDestinationData& destination);

    // The list owns its entries.
    std::vector<std::unique_ptr<CDestinationData>> m_destinations;
};
