/*
 * Decides which page comes next at the port stage and writes the settings that join two devices
 * into a serial bridge. ChoosePortStage takes the first case that fits, so the order of its tests
 * matters; it is not a pure query, since it can pair ports or select one on the way.
 */
#include "wizard/PageFlow.h"

#include "config/DeviceData.h"

bool IsDualInterfaceFamily(const CDeviceData& device) {
    const std::string& name = device.m_strProductName;
    // A case-sensitive match anywhere in the product name.
    return name.find("Linkra DV") != std::string::npos ||
           name.find("Linkra TRX") != std::string::npos;
}

std::string DeviceAddressText(const CDeviceData& device) {
    return device.m_network.m_bDhcp ? device.m_network.m_discovered.m_ipAddress.ToString()
                                    : device.m_network.m_ipAddress.ToString();
}

// A peer without ports leaves both devices untouched. Only its first port is used.
void PairSerialBridge(CDeviceData& first, CDeviceData& peer) {
    if (peer.m_ports.empty()) {
        return;
    }
    CPortData& peerPort = peer.m_ports[0];
    const std::string peerAddress = DeviceAddressText(peer);
    const std::string firstAddress = DeviceAddressText(first);
    for (CPortData& port : first.m_ports) {
        if (port.IsSelected()) {
            port.SetupTunnel(peerAddress, 1);
            peerPort.m_nBaudRate = port.m_nBaudRate;
            peerPort.m_nDataBits = port.m_nDataBits;
            peerPort.m_nStopBits = port.m_nStopBits;
            peerPort.m_nParity = port.m_nParity;
            peerPort.m_nFlowControl = port.m_nFlowControl;
        }
    }
    for (size_t j = 0; j < first.m_ports.size(); ++j) {
        CPortData& port = first.m_ports[j];
        if (port.IsSelected()) {
            // Ports are numbered from 1 here: index 2 is passed as 3.
            peerPort.SetupTunnel(firstAddress, static_cast<int>(j) + 1);
            // Done before ChoosePortStage counts the first device's unconfigured ports, so the
            // ports paired here are already marked.
            port.m_nState = PORT_CONFIGURED;
        }
    }
    peerPort.m_nScenario = SCENARIO_SERIAL_BRIDGE;
    peerPort.m_nState = PORT_CONFIGURED;
}

PortStage ChoosePortStage(CDeviceData& device, unsigned int scenario, bool withDualFamilies,
                          const std::vector<CDeviceData*>& devices) {
    if (withDualFamilies && IsDualInterfaceFamily(device)) {
        return {PAGE_SUMMARY, &device};
    }
    if (!device.IsKnownSerialModel()) {
        return {PAGE_SCENARIO_MAIN, &device};
    }
    if (scenario == SCENARIO_SERIAL_BRIDGE && !devices.empty() && devices.front() != &device) {
        // For a peer the flow goes back to the first device, which is why the result names it and
        // not the device passed in.
        CDeviceData& first = *devices.front();
        PairSerialBridge(first, device);
        if (first.HasOnePort()) {
            return {PAGE_SUMMARY, &first};
        }
        return {first.CountPortsNotConfigured() > 0 ? PAGE_PORT_SELECTION : PAGE_SUMMARY,
                &first};
    }
    if (device.HasOnePort()) {
        // With a single port there is nothing to choose, so it is selected here and the selection
        // page is skipped.
        device.m_ports[0].m_nState = PORT_SELECTED;
        return {PAGE_SCENARIO_MAIN, &device};
    }
    return {PAGE_PORT_SELECTION, &device};
}
