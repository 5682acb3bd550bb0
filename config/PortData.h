#pragma once

#include <string>

#include "config/BaseData.h"
#include "config/Scenarios.h"
#include "config/TcpClientData.h"
#include "config/UdpClientData.h"

// One serial port: its scenario, line settings and outgoing connection.
class CPortData : public CBaseData {
public:
    enum Parity { PARITY_NONE = 1, PARITY_EVEN = 2, PARITY_ODD = 3, PARITY_MARK = 4, PARITY_SPACE = 5 };
    enum FlowControl { FLOW_NONE = 1, FLOW_HARDWARE = 2, FLOW_SOFTWARE = 3 };

    explicit CPortData(int number = 0) : m_nPort(number) {}
    CPortData(const CPortData&) = default;
    CPortData& operator=(const CPortData&) = default;
    CPortData(CPortData&&) = default;
    CPortData& operator=(CPortData&&) = default;

    const char* ClassName() const override { return "CPortData"; }
    void Accept(CDataVisitor& visitor) override;

    // Back to the defaults; the number stays, a reserved COM name is given back.
    void Reset();
    bool IsSelected() const { return m_nState == PORT_SELECTED; }
    bool IsConfigured() const { return m_nState == PORT_CONFIGURED; }
    // Makes the port's TCP connection the serial bridge to the peer at address.
    void SetupTunnel(const std::string& address, int n);

    int m_nPort = 0;
    int m_nState = PORT_NOT_CONFIGURED;
    std::string m_strDescription;
    int m_nBaudRate = 9600;
    int m_nDataBits = 8;
    int m_nStopBits = 1;
    int m_bMapComPort = 0;
    std::string m_strComPort;
    int m_nParity = PARITY_NONE;
    int m_nFlowControl = FLOW_SOFTWARE;
    int m_nScenario = SCENARIO_NONE;
    CUdpClientData m_udpClient;
    CTcpClientData m_tcpClient;
    std::string m_strTerminalType = "vt100";
};
