/*
 * Gathers one device's network, PPP and port settings into a tree that a visitor walks through
 * Accept. The model tests forward to the discovered device kept in m_network, so they do not
 * depend on m_strProductName. The counts by state scan the ports on each call, while HasOnePort
 * and HasSeveralPorts rely on the stored m_nPortCount.
 */
#pragma once

#include <string>
#include <vector>

#include "config/BaseData.h"
#include "config/NetworkData.h"
#include "config/PPPData.h"
#include "config/PortData.h"
#include "util/IpAddress.h"

// Everything the wizard will write to one device.
class CDeviceData : public CBaseData {
public:
    CDeviceData() = default;
    explicit CDeviceData(int portCount);

    const char* ClassName() const override { return "CDeviceData"; }
    void Accept(CDataVisitor& visitor) override;

    int GetPortCount() const { return m_nPortCount; }
    // index is one less than the port's number and must be below the size of m_ports, as
    // operator[] does not check it.
    CPortData& GetPort(int index) { return m_ports[static_cast<size_t>(index)]; }
    const CPortData& GetPort(int index) const { return m_ports[static_cast<size_t>(index)]; }
    int CountPortsNotConfigured() const { return CountPortsIn(PORT_NOT_CONFIGURED); }
    int CountPortsSelected() const { return CountPortsIn(PORT_SELECTED); }
    bool HasOnePort() const { return m_nPortCount == 1; }
    bool HasSeveralPorts() const { return m_nPortCount > 1; }
    bool IsComPortNameFree(const std::string& name) const;
    bool NeedsComviaInstall() const;

    // The catalogue tests of the device as discovered.
    const CDiscoveredDevice& Discovered() const { return m_network.m_discovered; }
    bool IsKnownSerialModel() const { return Discovered().IsKnownModel(); }
    bool IsWirelessModel() const { return Discovered().IsWirelessModel(); }
    bool IsMobileModel() const { return Discovered().IsMobileModel(); }
    bool IsManagedModel() const { return Discovered().IsManagedModel(); }
    bool IsModemModel() const { return Discovered().IsModemModel(); }
    bool IsFirmwareSupported() const { return Discovered().IsFirmwareSupported(); }
    bool SupportsFeature(int column) const { return Discovered().SupportsFeature(column); }

    CNetworkData m_network;
    std::vector<CPortData> m_ports;
    std::string m_strProductName;
    CPPPData m_ppp;
    bool m_bFinishOnServer = false;
    CIpAddress m_ipServer;
    // A default-built device has 0 here and no ports, so HasOnePort and HasSeveralPorts are both
    // false.
    int m_nPortCount = 0;

private:
    int CountPortsIn(int state) const;
};
