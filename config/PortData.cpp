/*
 * Sends a visitor through a port and the one client its scenario uses, resets the port, and
 * prepares its tunnel.
 */
#include "config/PortData.h"

#include "config/ComPortNames.h"

void CPortData::Accept(CDataVisitor& visitor) {
    visitor.VisitPort(*this);
    if (m_nScenario == SCENARIO_TCP_CLIENT || m_nScenario == SCENARIO_SERIAL_BRIDGE) {
        m_tcpClient.Accept(visitor);
    } else if (m_nScenario == SCENARIO_UDP_CLIENT) {
        m_udpClient.Accept(visitor);
    }
}

void CPortData::Reset() {
    // The name is given back first, as the assignment below empties m_strComPort.
    if (!m_strComPort.empty()) {
        if (IComPortNames* names = GetComPortNames()) {
            names->ReleasePort(m_strComPort);
        }
    }
    *this = CPortData(m_nPort);
}

void CPortData::SetupTunnel(const std::string& address, int n) {
    m_tcpClient.m_destination.m_strDescription = "tunnel to " + address;
    m_tcpClient.m_destination.m_strAddress = address;
    // The peer's port follows from n: 1 gives 2101, 3 gives 2103.
    m_tcpClient.m_destination.m_nPort = static_cast<uint32_t>(2100 + n);
    m_tcpClient.m_nService = CTcpClientData::SERVICE_RAW;
    m_tcpClient.m_nConnectMode = CTcpClientData::CONNECT_ALWAYS;
    m_tcpClient.m_bTunnel = 1;
}
