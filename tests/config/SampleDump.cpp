// Prints what the wizard would send to two sample devices: the command
// script of a terminal server, the RCI requests of a wireless module, and
// the report of each. A developer's way to read the generators' output.
#include <cstdio>
#include <string>
#include <vector>

#include "config/CommandScriptBuilder.h"
#include "config/DeviceData.h"
#include "config/RciDocumentBuilder.h"
#include "config/ReportBuilder.h"

namespace {

// Both samples start from this record and differ in name, MAC and the wireless flag.
// ComputeSupportState comes last, once the name, firmware and capability fields it may draw on are
// filled in.
CDiscoveredDevice Record(const char* product, const char* mac, bool wireless) {
    CDiscoveredDevice r;
    r.m_productName = product;
    r.m_mac = CMacAddress(mac);
    r.m_ipAddress = CIpAddress(10, 1, 0, 20);
    r.m_subnetMask = CIpAddress(255, 255, 255, 0);
    r.m_gateway = CIpAddress(10, 1, 0, 1);
    r.m_firmwareVersion = "Version 47132193_K 05/2006";
    r.m_isWirelessModel = wireless;
    r.m_anyNetwork = 1;
    r.m_authentication = 1;
    r.m_encryption = 1;
    r.m_replyLevel = 2;
    r.ComputeSupportState();
    return r;
}

// Port indexes run from 0 to 3. Ports 0 to 2 each take a different scenario, and port 3 stays as
// constructed, so the output also shows how an untouched port is treated.
CDeviceData TerminalServer() {
    CDeviceData d(4);
    d.m_strProductName = "Termora KX 4";
    d.m_network.LoadFromDiscovery(Record("Termora KX 4", "02:00:00:11:22:33", false));
    d.m_network.m_ipAddress = CIpAddress(10, 1, 0, 50);
    d.m_network.m_strHostName = "line-4";

    // Bound as a reference, so the assignments change the device's own port; a plain CPortData
    // would be a copy and its settings would be lost on return.
    CPortData& scale = d.GetPort(0);
    scale.m_nState = PORT_CONFIGURED;
    scale.m_nScenario = SCENARIO_TCP_SERVER;
    scale.m_strDescription = "Scale";
    scale.m_nFlowControl = CPortData::FLOW_HARDWARE;

    CPortData& console = d.GetPort(1);
    console.m_nState = PORT_CONFIGURED;
    console.m_nScenario = SCENARIO_TCP_CLIENT;
    console.m_nBaudRate = 115200;
    console.m_tcpClient.m_destination.m_strDescription = "Host";
    console.m_tcpClient.m_destination.m_strAddress = "10.1.0.9";
    console.m_tcpClient.m_destination.m_nPort = 4000;

    CPortData& sensors = d.GetPort(2);
    sensors.m_nState = PORT_CONFIGURED;
    sensors.m_nScenario = SCENARIO_UDP_CLIENT;
    CDestinationData logger;
    logger.m_strDescription = "Logger";
    logger.m_strAddress = "10.1.0.10";
    logger.m_nPort = 5000;
    sensors.m_udpClient.AddDestination(logger);

    CPPPConnectionData dialIn;
    dialIn.m_strUsername = "service";
    dialIn.m_strPassword = "dial-in";
    d.m_ppp.AddConnection(dialIn);
    return d;
}

CDeviceData WirelessModule() {
    CDeviceData d(1);
    d.m_strProductName = "Zuvo Linkra Wi-NQ";
    d.m_network.LoadFromDiscovery(Record("Zuvo Linkra Wi-NQ", "02:00:00:11:22:3B", true));
    // DHCP is switched on although the record carries a fixed address, which lets the output show
    // how the two are combined.
    d.m_network.m_bDhcp = 1;
    d.m_network.m_bAutoSsid = 0;
    d.m_network.m_strSsid = "plant-floor";
    d.m_network.m_nEncryption = 2;
    d.m_network.m_strNetworkKey = "0123456789";
    CPortData& port = d.GetPort(0);
    port.m_nState = PORT_CONFIGURED;
    port.m_nScenario = SCENARIO_TELNET_SERVER;
    port.m_nBaudRate = 19200;
    return d;
}

void PrintLines(const char* title, const std::vector<std::string>& lines) {
    std::printf("== %s (%zu)\n", title, lines.size());
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
    }
    std::printf("\n");
}

// Carriage returns are dropped so that each line ends in '\n' alone. On Windows, stdout in text
// mode would turn "\r\n" into "\r\r\n".
void PrintReport(const char* title, CDeviceData& device) {
    std::string report = CReportBuilder().Build(device);
    std::string plain;
    for (char c : report) {
        if (c != '\r') {
            plain += c;
        }
    }
    std::printf("== %s\n%s\n", title, plain.c_str());
}

}  // namespace

int main() {
    CDeviceData terminal = TerminalServer();
    std::vector<std::string> lines;
    CCommandScriptBuilder().Build(terminal, lines);
    PrintLines("Command script: Termora KX 4", lines);
    PrintReport("Report: Termora KX 4", terminal);

    CDeviceData wireless = WirelessModule();
    // The vector still holds the terminal server's script here, so the listing below relies on
    // Build replacing the content and not appending to it.
    CRciDocumentBuilder().Build(wireless, lines);
    PrintLines("RCI requests: Zuvo Linkra Wi-NQ", lines);
    PrintReport("Report: Zuvo Linkra Wi-NQ", wireless);
    return 0;
}
