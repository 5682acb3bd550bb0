// The page for each page type.
#include "pages/ComviaSettingsPage.h"
#include "pages/ConfigSummaryPage.h"
#include "pages/DiscoveryPage.h"
#include "pages/IpSettingsPage.h"
#include "pages/MobileSettingsPage.h"
#include "pages/PPPConnectionPage.h"
#include "pages/PortSelectionPage.h"
#include "pages/PortSettingsPage.h"
#include "pages/SaveConfigPage.h"
#include "pages/ScenarioOutgoingTcpPage.h"
#include "pages/ScenarioOutgoingUdpPage.h"
#include "pages/ScenarioPage.h"
#include "pages/VelmaraProxySettingsPage.h"
#include "pages/VelmaraSettingsPage.h"
#include "pages/WelcomePage.h"
#include "pages/WirelessSettingsPage.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardSheet.h"

// Builds the page for a page type and returns it as a bare pointer to a new object, so two calls
// with the same type give two separate pages. Some classes serve several types and differ only in
// their constructor arguments. The result is not null even for an unknown type, because the
// default branch also builds a page; a new page type without a case here therefore shows the
// summary and reports no error.
CWizardPage* CreateWizardPage(unsigned int type, CDeviceData* device) {
    switch (type) {
    case PAGE_WELCOME:
        return new CWelcomePage;
    case PAGE_DISCOVERY:
        return new CDiscoveryPage;
    case PAGE_IP_SETTINGS:
        // Of the pages built here, this is the one that is handed the device, and it gets the
        // pointer unchecked, null included.
        return new CIpSettingsPage(device);
    case PAGE_PORT_SELECTION:
        return new CPortSelectionPage;
    case PAGE_SCENARIO_MAIN:
        // The list and its count belong together: change both when pointing a case at another
        // list.
        return new CScenarioPage(SCENARIO_LIST_MAIN, SCENARIO_LIST_MAIN_COUNT);
    case PAGE_SCENARIO_MODEM:
        return new CScenarioPage(SCENARIO_LIST_MODEM, SCENARIO_LIST_MODEM_COUNT);
    case PAGE_SCENARIO_INCOMING:
        return new CScenarioPage(SCENARIO_LIST_INCOMING, SCENARIO_LIST_INCOMING_COUNT);
    case PAGE_SCENARIO_OUTGOING:
        return new CScenarioPage(SCENARIO_LIST_OUTGOING, SCENARIO_LIST_OUTGOING_COUNT);
    case PAGE_PORT_SETTINGS:
        return new CPortSettingsPage;
    case PAGE_COMVIA_SETTINGS:
        return new CComviaSettingsPage;
    case PAGE_OUTGOING_TCP:
        return new CScenarioOutgoingTcpPage;
    case PAGE_OUTGOING_UDP:
        return new CScenarioOutgoingUdpPage;
    case PAGE_WIRELESS_SETTINGS:
        return new CWirelessSettingsPage;
    case PAGE_MOBILE_SETTINGS:
        return new CMobileSettingsPage;
    case PAGE_VELMARA_SETTINGS:
        return new CVelmaraSettingsPage;
    case PAGE_VELMARA_PROXY_SETTINGS:
        return new CVelmaraProxySettingsPage;
    case PAGE_PPP_INCOMING:
        // The type is passed on because one class serves both directions and takes its variant
        // from this argument.
        return new CPPPConnectionPage(PAGE_PPP_INCOMING);
    case PAGE_PPP_OUTGOING:
        return new CPPPConnectionPage(PAGE_PPP_OUTGOING);
    case PAGE_SAVE:
        return new CSaveConfigPage;
    default:
        // The summary, and every type without a page of its own.
        return new CConfigSummaryPage;
    }
}
