// The interface of the generators that walk a device's configuration.
#pragma once

#include <string>
#include <vector>

class CDeviceData;
class CNetworkData;
class CPortData;
class CTcpClientData;
class CUdpClientData;
class CPPPData;

class CDataVisitor {
public:
    virtual ~CDataVisitor() = default;
    virtual void VisitDevice(CDeviceData&) {}
    virtual void VisitNetwork(CNetworkData&) {}
    virtual void VisitPort(CPortData&) {}
    virtual void VisitTcpClient(CTcpClientData&) {}
    virtual void VisitUdpClient(CUdpClientData&) {}
    virtual void VisitPPP(CPPPData&) {}

protected:
    // Where the script and document generators append their lines.
    std::vector<std::string>* m_pLines = nullptr;
    // The port visited last; its TCP and UDP visits follow right after it.
    int m_nCurrentPort = 0;
};
