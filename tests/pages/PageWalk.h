// Every page type the factory makes and every dialog, each opened as a user
// reaches it, on a few simulated devices of the lab: for the tests that walk
// all of them (keyboard, layout).
#pragma once

#include "tests/pages/LabPageTestSupport.h"

#include "devices/DiscoveryManager.h"
#include "pages/DeviceListCtrl.h"
#include "pages/DiscoveryPage.h"
#include "pages/ErrorReportDialog.h"
#include "pages/IncomingPPPDialog.h"
#include "pages/LoginDialog.h"
#include "pages/OutgoingPPPDialog.h"
#include "pages/SaveConfigPage.h"
#include "pages/WirelessSettingsPage.h"
#include "wizard/AboutBox.h"
#include "wizard/PageFlow.h"

#include <QRadioButton>

#include <functional>
#include <map>
#include <memory>

namespace zvtest {

// Maps page names to functions that bring a harness to that page, and builds the dialogs by
// number. A caller hands over its harness pointer, calls Begin() to fill it, then runs an entry of
// Pages() with this object. An entry typically picks a device, lets the application own it, and
// pushes a page for it; some entries also wait for background work to end. The helpers dereference
// the shared harness, so Begin() has to come before them. Dialogs do not go through the sheet:
// MakeDialog() gives them to the caller.
class CPageWalk {
public:
    static constexpr const char* MAC_KX4 = "02:00:00:45:00:01";
    static constexpr const char* MAC_WIRELESS = "02:00:00:45:00:02";
    static constexpr const char* MAC_CELLULAR = "02:00:00:45:00:03";
    static constexpr const char* MAC_MODEM = "02:00:00:45:00:04";
    static constexpr int IDC_DHCP = 114;
    static constexpr int IDC_STATIC = 1045;
    static constexpr int IDC_DEVICE_LIST = 112;
    static constexpr int IDC_REFRESH = 1039;

    using Open = std::function<CWizardPage*(CPageWalk&)>;

    // Shared by the discovery manager, the device lookup and the wireless page. The waits in
    // MakePages(), 5000 and 8000 ms, are longer than each value here; check them when raising one.
    static CDiscoveryTiming ShortTiming() {
        CDiscoveryTiming timing;
        timing.lookupTimeoutMs = 1500;
        timing.commandTimeoutMs = 1500;
        timing.pollIntervalMs = 50;
        timing.searchTimeMs = 1500;
        return timing;
    }

    // The devices the pages are opened for.
    static std::vector<nlohmann::json> Devices() {
        // A braced list whose elements are all pairs starting with a string becomes a JSON object.
        // Country 204 is also in the "countries" array of the wireless device below, so change
        // both together.
        const nlohmann::json wireless = {{"ssid", "lab-net"}, {"anyNetwork", 0},
                                         {"authentication", 1}, {"encryption", 2},
                                         {"country", 204}};
        return {zvlab::SimDevice(MAC_KX4, "Termora KX 4", "10.1.0.21", {{"ports", 4}}),
                zvlab::SimDevice(MAC_WIRELESS, "Termora KX 4 W", "10.1.0.22",
                                 {{"ports", 4}, {"wireless", wireless}, {"countries", {13, 0, 204}}}),
                zvlab::SimDevice(MAC_CELLULAR, "Zuvo Linkra TRX GSM", "10.1.0.23",
                                 {{"ports", 1}, {"firmware", "Version 47132871_A"}}),
                zvlab::SimDevice(MAC_MODEM, "Termora KX 3 + Modem", "10.1.0.24", {{"ports", 3}})};
    }

    explicit CPageWalk(std::unique_ptr<CPageHarness>& harness) : m_h(harness) {}

    // A fresh sheet on the welcome page, shown and active.
    bool Begin() {
        // The new harness is built before the assignment destroys the old one; page pointers from
        // an earlier run are invalid afterwards. With the default argument the sheet's own factory
        // makes stubs, so a page that the page under test leads to is only recorded by type.
        m_h = std::make_unique<CPageHarness>();
        m_h->m_app.m_pDiscoveryManager = std::make_unique<CDiscoveryManager>(nullptr, ShortTiming());
        return Activate(&m_h->m_sheet);
    }
    // Key events follow the focus, which needs an active window, hence the wait. False means the
    // window did not become active in time.
    static bool Activate(QWidget* window) {
        window->show();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window);
    }
    CPageHarness& H() { return *m_h; }

    // The device as the discovery page leaves it, from its own answer.
    CDeviceData* Pick(const char* mac) {
        // A lookup without a result gives null and adds nothing to the application.
        auto device = zvlab::PickedDevice(mac, ShortTiming());
        return device ? m_h->AddDevice(std::move(device)) : nullptr;
    }
    CWizardPage* PushReal(unsigned int type, CDeviceData* device) {
        // Calls the real factory directly, because the sheet's own factory makes stubs in this
        // harness. The type is set before the push, so ActiveType() can report it once the page is
        // shown. The device may be null, as for the discovery page.
        CWizardPage* page = CreateWizardPage(type, device);
        page->SetPageType(type);
        return m_h->Push(page, device);
    }

    // By name: how to open the page; null when it could not be opened.
    static const std::map<QString, Open>& Pages() {
        // Built once, on the first call. The entries hold no harness and receive the walker as an
        // argument, so one table serves every run. Iteration follows the sorted names, not the
        // order of insertion.
        static const std::map<QString, Open> pages = MakePages();
        return pages;
    }

    // The dialogs by template number.
    static std::vector<int> DialogIds() { return {155, 185, 188, 178, 148}; }
    static std::unique_ptr<QDialog> MakeDialog(int dialog, CDeviceData* device) {
        switch (dialog) {
        case 155:
            return std::make_unique<CLoginDialog>(QStringLiteral("10.1.0.21"), QStringLiteral("root"));
        case 185:
            return std::make_unique<CIncomingPPPDialog>(device);
        case 188:
            return std::make_unique<COutgoingPPPDialog>(device);
        case 178:
            return std::make_unique<CAboutBox>();
        // Takes 148 and also any number without a case of its own, so a new entry in DialogIds()
        // needs a case here too.
        default:
            return std::make_unique<CErrorReportDialog>("Saving...\r\nFAILED!\r\n");
        }
    }

private:
    static std::map<QString, Open> MakePages() {
        std::map<QString, Open> pages;
        auto real = [](unsigned int type, const char* mac) {
            // Captured by value, since the parameters of the outer lambda are gone when the entry
            // runs.
            return [type, mac](CPageWalk& w) { return w.PushReal(type, w.Pick(mac)); };
        };
        auto ipSettings = [](int radio) {
            return [radio](CPageWalk& w) {
                CWizardPage* page = w.PushReal(PAGE_IP_SETTINGS, w.Pick(MAC_KX4));
                // Clicks near the left edge, where the radio indicator is: a radio button reacts
                // only on its indicator and label, and the centre of a wide control can lie beyond
                // both. The page must already be pushed, as the control is looked up on the active
                // page.
                QTest::mouseClick(w.H().ControlAs<QRadioButton>(radio), Qt::LeftButton, {},
                                  QPoint(8, 8));
                return page;
            };
        };
        pages[QStringLiteral("welcome")] = [](CPageWalk& w) { return w.H().Active(); };
        pages[QStringLiteral("ip settings, static")] = ipSettings(IDC_STATIC);
        pages[QStringLiteral("ip settings, DHCP")] = ipSettings(IDC_DHCP);
        pages[QStringLiteral("wireless")] = [](CPageWalk& w) -> CWizardPage* {
            // Constructed here instead of through PushReal() to pass in the short timing, so the
            // type has to be set by hand.
            auto* page = new CWirelessSettingsPage(ShortTiming());
            page->SetPageType(PAGE_WIRELESS_SETTINGS);
            w.H().Push(page, w.Pick(MAC_WIRELESS));
            return QTest::qWaitFor([page] { return !page->IsReadingCountries(); }, 5000) ? page
                                                                                        : nullptr;
        };
        pages[QStringLiteral("mobile")] = real(PAGE_MOBILE_SETTINGS, MAC_CELLULAR);
        pages[QStringLiteral("management server")] = real(PAGE_VELMARA_SETTINGS, MAC_KX4);
        pages[QStringLiteral("management-server proxy")] = real(PAGE_VELMARA_PROXY_SETTINGS, MAC_KX4);
        pages[QStringLiteral("port selection")] = real(PAGE_PORT_SELECTION, MAC_KX4);
        for (unsigned int type : {PAGE_SCENARIO_MAIN, PAGE_SCENARIO_MODEM, PAGE_SCENARIO_INCOMING,
                                  PAGE_SCENARIO_OUTGOING}) {
            // The type number in the name keeps the four keys distinct; with equal names, later
            // entries would replace earlier ones.
            pages[QStringLiteral("scenarios %1").arg(type)] = [type](CPageWalk& w) {
                CDeviceData* device = w.Pick(type == PAGE_SCENARIO_MODEM ? MAC_MODEM : MAC_KX4);
                // Selected before the page is created, so the page finds port 0 already chosen.
                device->GetPort(0).m_nState = PORT_SELECTED;
                return w.PushReal(type, device);
            };
        }
        pages[QStringLiteral("outgoing TCP")] = real(PAGE_OUTGOING_TCP, MAC_KX4);
        pages[QStringLiteral("outgoing UDP")] = real(PAGE_OUTGOING_UDP, MAC_KX4);
        pages[QStringLiteral("serial settings")] = real(PAGE_PORT_SETTINGS, MAC_KX4);
        pages[QStringLiteral("redirector")] = real(PAGE_COMVIA_SETTINGS, MAC_KX4);
        pages[QStringLiteral("PPP incoming")] = real(PAGE_PPP_INCOMING, MAC_MODEM);
        pages[QStringLiteral("PPP outgoing")] = real(PAGE_PPP_OUTGOING, MAC_MODEM);
        pages[QStringLiteral("summary")] = real(PAGE_SUMMARY, MAC_KX4);
        pages[QStringLiteral("summary, unclassified")] = real(PAGE_SUMMARY_UNCLASSIFIED, MAC_KX4);
        pages[QStringLiteral("discovery")] = [](CPageWalk& w) -> CWizardPage* {
            CWizardPage* page = w.PushReal(PAGE_DISCOVERY, nullptr);
            auto* list = w.H().ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
            CPageHarness& h = w.H();
            // Rows come first, then the refresh button: at least three rows must appear, and the
            // button must be enabled again. Each wait has its own 8 seconds, and the second is
            // skipped when the first fails.
            if (!QTest::qWaitFor([list] { return list->topLevelItemCount() > 2; }, 8000) ||
                !QTest::qWaitFor([&h] { return h.Control(IDC_REFRESH)->isEnabled(); }, 8000)) {
                return nullptr;
            }
            list->setFocus();
            return page;
        };
        pages[QStringLiteral("save, finished")] = [](CPageWalk& w) -> CWizardPage* {
            CDeviceData* device = w.Pick(MAC_KX4);
            // The port gets its state and scenario before the page is pushed, so the save has a
            // configured port to work on.
            device->GetPort(0).m_nState = PORT_CONFIGURED;
            device->GetPort(0).m_nScenario = SCENARIO_TERMINAL;
            auto* page = new CSaveConfigPage(zvlab::FastSaveTiming());
            page->SetPageType(PAGE_SAVE);
            w.H().Push(page, device);
            // Waits up to 90 seconds for the save to stop pending, processing events meanwhile.
            // Only the end is checked here, not the outcome.
            return QTest::qWaitFor([page] { return !page->IsSavePending(); }, 90000) ? page
                                                                                    : nullptr;
        };
        return pages;
    }

    // A reference to the caller's pointer, so the harness made by Begin() is the caller's to use
    // and destroy; that pointer must outlive this object.
    std::unique_ptr<CPageHarness>& m_h;
};

}  // namespace zvtest
