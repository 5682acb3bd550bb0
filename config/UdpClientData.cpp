/*
 * Deep-copies the destination list of a UDP client, so two objects do not share entries.
 */
#include "config/UdpClientData.h"

CUdpClientData& CUdpClientData::operator=(const CUdpClientData& other) {
    if (this != &other) {
        // The new list is complete before m_destinations changes, so an exception while copying
        // leaves the old entries intact.
        std::vector<std::unique_ptr<CDestinationData>> copies;
        copies.reserve(other.m_destinations.size());
        for (const auto& destination : other.m_destinations) {
            // Entries must not be null.
            copies.push_back(std::make_unique<CDestinationData>(*destination));
        }
        m_destinations = std::move(copies);
    }
    return *this;
}

void CUdpClientData::AddDestination(const CDestinationData& destination) {
    m_destinations.push_back(std::make_unique<CDestinationData>(destination));
}
