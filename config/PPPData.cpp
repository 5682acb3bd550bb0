/*
 * Copies the accounts deeply, because a list of unique_ptr cannot be copied by itself, so each
 * object owns its own accounts.
 */
#include "config/PPPData.h"

CPPPData& CPPPData::operator=(const CPPPData& other) {
    if (this != &other) {
        std::vector<std::unique_ptr<CPPPConnectionData>> copies;
        copies.reserve(other.m_connections.size());
        for (const auto& connection : other.m_connections) {
            copies.push_back(std::make_unique<CPPPConnectionData>(*connection));
        }
        // The old accounts go only after the copies are made; if an allocation throws, the target
        // is left as it was.
        m_connections = std::move(copies);
        m_bPoolEnabled = other.m_bPoolEnabled;
        m_ipPoolStart = other.m_ipPoolStart;
        m_nPoolSize = other.m_nPoolSize;
    }
    return *this;
}

void CPPPData::Reset() {
    m_connections.clear();
    m_bPoolEnabled = 0;
    m_ipPoolStart = CIpAddress();
    m_nPoolSize = 0;
}

void CPPPData::AddConnection(const CPPPConnectionData& connection) {
    m_connections.push_back(std::make_unique<CPPPConnectionData>(connection));
}
