// The plain-English report of what the wizard will configure on a device;
// the summary page shows it and can save it as a text file.
#pragma once

#include <optional>
#include <string>

#include "config/DataVisitor.h"

class CReportBuilder : public CDataVisitor {
public:
    // The computer named in COM-port mapping lines; this computer's name
    // unless one is given.
    explicit CReportBuilder(std::optional<std::string> computerName = std::nullopt);

    // The report of device, built afresh.
    std::string Build(CDeviceData& device);

    void VisitDevice(CDeviceData& device) override;
    void VisitNetwork(CNetworkData& network) override;
    void VisitPort(CPortData& port) override;
    void VisitTcpClient(CTcpClientData& client) override;
    void VisitUdpClient(CUdpClientData& client) override;
    // Modem/PPP accounts are not part of the report.
    void VisitPPP(CPPPData&) override {}

protected:
    // Four blanks per indent level, the text, then CR LF.
    void AddLine(const std::string& text, int indent);
    void AddBlankLine();

    std::string m_strReport;

private:
    std::string m_strComputerName;
};
