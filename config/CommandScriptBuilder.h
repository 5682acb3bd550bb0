// Renders a device's configuration as the command-line script: one "set"
// command per entry, posted one by one after a factory reset, so it states
// only what differs from the factory defaults.
#pragma once

#include <string>
#include <vector>

#include "config/DataVisitor.h"

class CCommandScriptBuilder : public CDataVisitor {
public:
    // Replaces the contents of lines with the device's script.
    void Build(CDeviceData& device, std::vector<std::string>& lines);

    void VisitDevice(CDeviceData&) override {}
    void VisitNetwork(CNetworkData& network) override;
    void VisitPPP(CPPPData& ppp) override;
    void VisitPort(CPortData& port) override;
    void VisitTcpClient(CTcpClientData& client) override;
    void VisitUdpClient(CUdpClientData& client) override;

private:
    void Append(std::string command);
};
