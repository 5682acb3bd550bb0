// The whole wizard end to end against simulated devices: from the welcome
// page through discovery, the settings and the summary to the save page,
// checked in what the devices received (their journals), the result texts
// and the log.
#include "tests/pages/LabPageTestSupport.h"
#include "tests/pages/WizardDriver.h"

#include "comm/ComDB.h"
#include "pages/ConfigSummaryPage.h"
#include "pages/LoginDialog.h"
#include "devices/DiscoveryManager.h"
#include "pages/PortSettingsPage.h"
#include "pages/SaveConfigPage.h"
#include "util/StringTable.h"
#include "wizard/PageFlow.h"

#include <QLineEdit>
#include <QRadioButton>

#include <sys/stat.h>

#include <fstream>

namespace {

using json = nlohmann::json;

const char* const MAC_KX4 = "02:00:00:66:00:01";
const char* const MAC_NEW = "02:00:00:66:00:02";
const char* const MAC_BX = "02:00:00:66:00:03";
const char* const MAC_LOCKED = "02:00:00:66:00:04";
const char* const MAC_GONE = "02:00:00:66:00:05";
const char* const MAC_PEER = "02:00:00:66:00:06";

const int IDC_DHCP = 114;
const int IDC_USER_NAME = 1037;
const int IDC_PASSWORD = 1044;

// A device that never comes back is given up after three searches.
CSaveTiming Fast() {
    CSaveTiming t = zvlab::FastSaveTiming();
    t.searchAttempts = 3;
    return t;
}

}  // namespace

class CWizardSaveFlowLabTest : public QObject, public zvtest::CWizardDriver {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageLab> m_lab;
    int m_sim = -1;
    std::string m_strInstaller;
    CSaveConfigPage* m_pSave = nullptr;

    // From a scenario that needs only line settings through to the summary.
    void ScenarioToSummary(const QString& scenario) {
        Choose(scenario);
        Next();
        QVERIFY(Current<CPortSettingsPage>());
        Next();
    }
    // Next on the summary, then wait for the save to end.
    void Save(int timeoutMs = 90000) {
        QVERIFY(Current<CConfigSummaryPage>());
        Next();
        m_pSave = Current<CSaveConfigPage>();
        QVERIFY(m_pSave);
        QTRY_VERIFY_WITH_TIMEOUT(!m_pSave->IsSavePending(), timeoutMs);
    }
    std::vector<json> Posts(const char* mac) const {
        std::vector<json> posts;
        for (const json& line : m_lab->Lab().Journal(m_sim)) {
            if (line.value("http", false) && line.value("device", std::string()) == mac) {
                posts.push_back(line);
            }
        }
        return posts;
    }
    size_t NvdxRequests(const char* mac, int type) const {
        size_t n = 0;
        for (const json& line : m_lab->Lab().Journal(m_sim)) {
            n += !line.value("http", false) && line.value("type", 0) == type &&
                 line.value("device", std::string()) == mac;
        }
        return n;
    }
    bool Posted(const char* mac, const std::string& text) const {
        for (const json& post : Posts(mac)) {
            if (post.value("body", std::string()).find(text) != std::string::npos &&
                post.value("status", 0) == 200) {
                return true;
            }
        }
        return false;
    }
    void Screenshot(const char* name) {
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/") + QLatin1String(name));
    }

private slots:
    void init() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        m_sim = m_lab->Sim(
            {zvlab::SimDevice(MAC_KX4, "Termora KX 4", "10.1.0.21", {{"ports", 4}}),
             zvlab::SimDevice(MAC_NEW, "Zuvo Solo KX", "0.0.0.0",
                              {{"ports", 1}, {"mask", "0.0.0.0"}, {"gateway", "0.0.0.0"}}),
             zvlab::SimDevice(MAC_BX, "Zuvo Linkra BX", "10.1.0.22",
                              {{"ports", 1}, {"firmware", "Version 47132436_C"}}),
             zvlab::SimDevice(MAC_LOCKED, "Zuvo Solo KX", "10.1.0.23",
                              {{"ports", 1}, {"password", "lab-secret"}}),
             zvlab::SimDevice(MAC_GONE, "Zuvo Solo KX", "10.1.0.24",
                              {{"ports", 1}, {"rebootSeconds", 600}}),
             zvlab::SimDevice(MAC_PEER, "Zuvo Solo KX", "10.1.0.25", {{"ports", 1}})},
            {{"pool", {{"first", "10.1.0.100"}, {"last", "10.1.0.120"}, {"mask", "255.255.255.0"},
                       {"gateway", "10.1.0.1"}, {"dns", "10.1.0.1"}}}});
        QVERIFY2(m_sim >= 0, m_lab->LastError().c_str());
        m_h = std::make_unique<zvtest::CPageHarness>(/*realPages=*/true);
        // The wizard's own pages; the save page with short pauses and searches.
        m_strInstaller = m_lab->Lab().Dir() + "/installer";
        m_h->m_sheet.SetPageFactory([this](unsigned int type, CDeviceData* device) -> CWizardPage* {
            if (type == PAGE_SAVE) {
                auto* page = new CSaveConfigPage(Fast());
                page->SetInstallerDirectory(m_strInstaller);
                return page;
            }
            return CreateWizardPage(type, device);
        });
        CDiscoveryTiming timing;
        timing.searchTimeMs = 1500;
        m_h->m_app.m_pDiscoveryManager = std::make_unique<CDiscoveryManager>(nullptr, timing);
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
    }
    void cleanup() {
        m_pSave = nullptr;
        m_h.reset();
        m_lab.reset();
    }

    // A CLI device with a new static address and two scenarios set in two
    // passes: the address over the discovery protocol, the scripts over HTTP
    // to its new address, found again there.
    void staticCliDeviceWithTwoScenarios() {
        PickDevice(MAC_KX4);
        StaticAddress(QStringLiteral("10.1.0.61"));
        Next();
        TickPorts({0, 1});
        Next();
        ScenarioToSummary(QStringLiteral("Printer"));
        TickPorts({2, 3});
        Next();
        ScenarioToSummary(QStringLiteral("Terminal"));
        Save();
        QVERIFY2(m_pSave->IsSaved(), m_pSave->Log().c_str());
        QCOMPARE(m_pSave->GetStep(), 4);
        // A configurable device gets its new address in the script, not
        // over the discovery protocol.
        QCOMPARE(NvdxRequests(MAC_KX4, 3), size_t(0));
        QVERIFY(Posted(MAC_KX4, "revert all=factory"));
        QVERIFY(Posted(MAC_KX4, "set config ip=10.1.0.61"));
        QVERIFY(Posted(MAC_KX4, "set profiles range=1 profile=printer"));
        QVERIFY(Posted(MAC_KX4, "set profiles range=2 profile=printer"));
        QVERIFY(Posted(MAC_KX4, "set profiles range=3 profile=terminal"));
        QVERIFY(Posted(MAC_KX4, "set profiles range=4 profile=terminal"));
        // Found again at its new address after the reboot.
        QCOMPARE(QString::fromStdString(TheDevice().m_network.m_discovered.m_ipAddress.ToString()),
                 QStringLiteral("10.1.0.61"));
        Screenshot("e2e-success-cli.png");
    }

    // A device without an address first gets one over the discovery
    // protocol, then its configuration over HTTP.
    void unconfiguredDeviceGetsItsAddressFirst() {
        PickDevice(MAC_NEW);
        StaticAddress(QStringLiteral("10.1.0.62"));
        Next();
        ScenarioToSummary(QStringLiteral("Console Management"));
        Save();
        QVERIFY2(m_pSave->IsSaved(), m_pSave->Log().c_str());
        QVERIFY(NvdxRequests(MAC_NEW, 3) >= 1);
        QVERIFY(!Posts(MAC_NEW).empty());
    }

    // An RCI device moved to DHCP: the requests go to /UE/rci.
    void rciDeviceOnDhcp() {
        PickDevice(MAC_BX);
        QTest::mouseClick(m_h->ControlAs<QRadioButton>(IDC_DHCP), Qt::LeftButton, {},
                          QPoint(8, 8));
        Next();
        ScenarioToSummary(QStringLiteral("Terminal"));
        Save();
        QVERIFY2(m_pSave->IsSaved(), m_pSave->Log().c_str());
        bool rci = false;
        for (const json& post : Posts(MAC_BX)) {
            rci = rci || post.value("path", std::string()) == "/UE/rci";
        }
        QVERIFY(rci);
        QVERIFY(Posted(MAC_BX, "<rci_request"));
    }

    // The factory password is refused; the login dialog is answered with the
    // device's own, and the save goes on.
    void refusedPasswordAnsweredInTheLoginDialog() {
        QStringList captions;
        bool hidden = true;
        m_h->m_ui.m_dialogHandler = [&](QDialog* dialog) -> int {
            captions << dialog->windowTitle();
            auto* user = FindControlAs<QLineEdit>(dialog, IDC_USER_NAME);
            auto* password = FindControlAs<QLineEdit>(dialog, IDC_PASSWORD);
            if (!user || !password) {
                return int(QDialog::Rejected);
            }
            hidden = hidden && password->echoMode() == QLineEdit::Password;
            password->setText(QStringLiteral("lab-secret"));
            QTest::mouseClick(FindControlAs<QPushButton>(dialog, 1), Qt::LeftButton);
            return dialog->result();
        };
        PickDevice(MAC_LOCKED);
        Next();
        ScenarioToSummary(QStringLiteral("Terminal"));
        Save();
        QVERIFY2(m_pSave->IsSaved(), m_pSave->Log().c_str());
        QVERIFY(!captions.isEmpty());
        QVERIFY(hidden);
        QVERIFY(captions.front().startsWith(QStringLiteral("Connect to")));
        // Refused with the factory password, accepted with the one typed in.
        QVERIFY(Posted(MAC_LOCKED, "revert all=factory"));
        // The password appears nowhere in what the wizard wrote.
        QVERIFY(m_pSave->Log().find("lab-secret") == std::string::npos);
        QVERIFY(m_pSave->Summary().find("lab-secret") == std::string::npos);
        m_h->m_ui.m_dialogHandler = nullptr;
    }

    // A port redirected to a COM port of this computer: after the device,
    // the redirector installer runs with the device and its COM names.
    void comRedirectionPortRunsTheInstaller() {
        mkdir(m_strInstaller.c_str(), 0755);
        const std::string args = m_strInstaller + "/args.txt";
        const std::string stub = m_strInstaller + "/setup.exe";
        std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                            << args << "'\nexit 0\n";
        chmod(stub.c_str(), 0755);
        m_h->m_app.m_pComPortDatabase = std::make_unique<CComDB>();

        PickDevice(MAC_PEER);
        Next();
        Choose(QStringLiteral("Comvia (COM Port Redirection)"));
        Next();
        Next();  // the redirector page: install, the first free COM name
        Save();
        QVERIFY2(m_pSave->IsSaved(), m_pSave->Log().c_str());
        std::ifstream in(args);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY2(all.find(MAC_PEER) != std::string::npos, all.c_str());
        QVERIFY(all.find(TheDevice().GetPort(0).m_strComPort) != std::string::npos);
    }

    // Both ends of a serial bridge are saved, each tunnelled to the other.
    void serialBridgeOfTwoDevices() {
        PickDevice(MAC_KX4);
        Next();
        TickPorts({0});
        Next();
        Choose(QStringLiteral("Serial Bridge"));
        Next();
        QVERIFY(Current<CDiscoveryPage>());
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        QTRY_VERIFY_WITH_TIMEOUT(Row(list, MAC_PEER) >= 0, 8000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(Row(list, MAC_PEER))).center());
        Next();
        Next();  // the peer's network settings as they are
        QVERIFY(Current<CPortSelectionPage>());
        m_h->Skip();
        Save();
        QVERIFY2(m_pSave->IsSaved(), m_pSave->Log().c_str());
        QVERIFY(!Posts(MAC_KX4).empty());
        QVERIFY(!Posts(MAC_PEER).empty());
        QVERIFY(Posted(MAC_KX4, "10.1.0.25"));
        QVERIFY(Posted(MAC_PEER, "10.1.0.21"));
    }

    // A device that never comes back after its reboot: the save fails and
    // says so; View Report... shows the log.
    void deviceThatNeverComesBack() {
        PickDevice(MAC_GONE);
        Next();
        ScenarioToSummary(QStringLiteral("Terminal"));
        Save(120000);
        QVERIFY(!m_pSave->IsSaved());
        QVERIFY(m_pSave->SaveFailed());
        QVERIFY(!m_pSave->Log().empty());
        Screenshot("e2e-failure.png");
    }
};

ZV_LAB_QTEST_MAIN(CWizardSaveFlowLabTest)
#include "WizardSaveFlowLabTest.moc"
