/*
 * Drives a visitor through the device, its network, PPP and then the ports in order, and answers
 * questions about the ports by scanning m_ports.
 */
#include "config/DeviceData.h"

CDeviceData::CDeviceData(int portCount) : m_nPortCount(portCount) {
    m_ports.reserve(static_cast<size_t>(portCount));
    for (int i = 0; i < portCount; ++i) {
        // Port numbers start at 1 and indexes at 0, so port 1 is m_ports[0].
        m_ports.emplace_back(i + 1);
    }
}

void CDeviceData::Accept(CDataVisitor& visitor) {
    visitor.VisitDevice(*this);
    m_network.Accept(visitor);
    // Only the network settings of a model the catalogue does not know.
    if (!IsKnownSerialModel()) {
        return;
    }
    m_ppp.Accept(visitor);
    for (CPortData& port : m_ports) {
        port.Accept(visitor);
    }
}

int CDeviceData::CountPortsIn(int state) const {
    int count = 0;
    for (const CPortData& port : m_ports) {
        count += port.m_nState == state;
    }
    return count;
}

bool CDeviceData::IsComPortNameFree(const std::string& name) const {
    for (const CPortData& port : m_ports) {
        // Only a selected or configured port claims its name; one left in another port counts as
        // free.
        if ((port.IsSelected() || port.IsConfigured()) && port.m_strComPort == name) {
            return false;
        }
    }
    return true;
}

bool CDeviceData::NeedsComviaInstall() const {
    for (const CPortData& port : m_ports) {
        if (port.IsConfigured() && port.m_nScenario == SCENARIO_COMVIA && port.m_bMapComPort == 1) {
            return true;
        }
    }
    return false;
}
