// Page types and the decisions several pages share about what follows them.
#pragma once

#include <string>
#include <vector>

class CDeviceData;

enum PageType : unsigned int {
    PAGE_WELCOME = 1,
    PAGE_DISCOVERY = 2,
    PAGE_IP_SETTINGS = 3,
    PAGE_WIRELESS_SETTINGS = 4,
    PAGE_MOBILE_SETTINGS = 5,
    PAGE_VELMARA_SETTINGS = 6,
    PAGE_VELMARA_PROXY_SETTINGS = 7,
    PAGE_PORT_SELECTION = 8,
    PAGE_SCENARIO_MAIN = 9,
    PAGE_SCENARIO_MODEM = 13,
    PAGE_SCENARIO_INCOMING = 17,
    PAGE_SCENARIO_OUTGOING = 19,
    PAGE_OUTGOING_TCP = 20,
    PAGE_OUTGOING_UDP = 21,
    PAGE_PORT_SETTINGS = 22,
    PAGE_COMVIA_SETTINGS = 23,
    PAGE_PPP_INCOMING = 26,
    PAGE_PPP_OUTGOING = 27,
    PAGE_SUMMARY = 28,
    PAGE_SAVE = 29,
    PAGE_SUMMARY_UNCLASSIFIED = 30,
};

// Where the port stage goes on: the next page's type and the device it is for.
struct PortStage {
    unsigned int nType;
    CDeviceData* pDevice;
};

// The port-stage choice for device and scenario; withDualFamilies makes
// step (a) (the two dual-interface families go to the summary). devices is
// the run's device list, the first device first. A serial-bridge peer
// (scenario 18) is paired with the first device here.
PortStage ChoosePortStage(CDeviceData& device, unsigned int scenario, bool withDualFamilies,
                          const std::vector<CDeviceData*>& devices);

// Both ends of a serial bridge: the first device's selected ports tunnel to
// the peer's port 1 and back.
void PairSerialBridge(CDeviceData& first, CDeviceData& peer);

// The address others reach the device at: the one it has now when it keeps
// DHCP, else the static one entered.
std::string DeviceAddressText(const CDeviceData& device);

// "Linkra DV" and "Linkra TRX" devices skip the port pages.
bool IsDualInterfaceFamily(const CDeviceData& device);
