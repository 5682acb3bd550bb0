/*
 * Holds the settings of one outgoing TCP connection, passes itself to a visitor through Accept and
 * turns its two stored numbers into report texts.
 */
#pragma once

#include <string>

#include "config/BaseData.h"
#include "config/DestinationData.h"

// The outgoing TCP connection of a port (scenarios 15 and 18).
class CTcpClientData : public CBaseData {
public:
    enum Service { SERVICE_RAW = 1, SERVICE_RLOGIN = 2, SERVICE_TELNET = 3, SERVICE_SSL = 4 };
    enum ConnectMode { CONNECT_ALWAYS = 1, CONNECT_ON_DCD = 2, CONNECT_ON_DATA = 3 };

    const char* ClassName() const override { return "CTcpClientData"; }
    void Accept(CDataVisitor& visitor) override { visitor.VisitTcpClient(*this); }
    // Assigns a fresh object, so the member initialisers below supply the defaults and
    // m_destination is reset too.
    void Reset() { *this = CTcpClientData(); }

    // Texts for the report.
    std::string GetConnectModeText() const;
    std::string GetServiceText() const;

    CDestinationData m_destination;
    int m_nService = SERVICE_RAW;
    int m_nConnectMode = CONNECT_ALWAYS;
    int m_bTunnel = 0;
};
