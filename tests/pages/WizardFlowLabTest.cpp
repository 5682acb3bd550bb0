// Whole passes through the wizard's pages, from the welcome page to the
// summary, against simulated devices: a one-port model and a four-port
// model whose ports are set up in two passes. Checked against the device
// data the pages left and the report the summary shows.
#include "tests/pages/LabPageTestSupport.h"
#include "tests/pages/WizardDriver.h"

#include "config/ReportBuilder.h"
#include "devices/DiscoveryManager.h"
#include "pages/ConfigSummaryPage.h"
#include "pages/DeviceListCtrl.h"
#include "pages/DiscoveryPage.h"
#include "pages/IpSettingsPage.h"
#include "pages/MobileSettingsPage.h"
#include "pages/VelmaraProxySettingsPage.h"
#include "pages/VelmaraSettingsPage.h"
#include "pages/WelcomePage.h"
#include "pages/WirelessSettingsPage.h"
#include <QCheckBox>
#include "comm/ComDB.h"
#include "pages/ComviaSettingsPage.h"
#include "pages/ScenarioOutgoingTcpPage.h"
#include "wizard/FilterEdit.h"
#include "pages/PortListCtrl.h"
#include "pages/PortSelectionPage.h"
#include "pages/PortSettingsPage.h"
#include "pages/ScenarioPage.h"
#include "wizard/PageFlow.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/ReportEdit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QRadioButton>

namespace {

const char* const MAC_SOLO = "02:00:00:44:00:01";
const char* const MAC_KX4 = "02:00:00:44:00:02";
const char* const MAC_BX = "02:00:00:44:00:03";
const char* const MAC_WIRELESS = "02:00:00:44:00:04";
const char* const MAC_CELLULAR = "02:00:00:44:00:05";
const char* const MAC_SOLO_2 = "02:00:00:44:00:06";

const int IDC_DHCP = 114;
const int IDC_BAUD_RATE = 1071;

}  // namespace

// Each test walks the real pages with the driver's mouse and key helpers and then compares three
// things: the page that is active, the device data in m_app and the text of the summary. The
// helpers check the page they need before they act, so a call such as Choose() or TickPorts() also
// proves where Next led. QObject has to stay the first base class, as moc requires.
class CWizardFlowLabTest : public QObject, public zvtest::CWizardDriver {
    Q_OBJECT

private:
    // The harness lives in the base class, and a base is destroyed after the members of the class
    // derived from it. Left to the destructors, the lab would go before the pages that use it;
    // cleanup() sets the right order.
    std::unique_ptr<zvtest::CPageLab> m_lab;

private slots:
    void init() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        // All six devices run in every test, so each discovery page has to find the right one
        // among the others. The second one-port device of the same model is there as a bridge
        // peer, and a test counts all six, so a device added here changes that number too.
        QVERIFY2(m_lab->Sim({zvlab::SimDevice(MAC_SOLO, "Zuvo Solo KX", "10.1.0.20", {{"ports", 1}}),
                             zvlab::SimDevice(MAC_KX4, "Termora KX 4", "10.1.0.21", {{"ports", 4}}),
                             zvlab::SimDevice(MAC_BX, "Zuvo Linkra BX", "10.1.0.22",
                                              {{"ports", 1}, {"firmware", "Version 47132436_C"}}),
                             zvlab::SimDevice(MAC_WIRELESS, "Termora KX 4 W", "10.1.0.23",
                                              {{"ports", 4},
                                               {"wireless", {{"ssid", "lab-net"}, {"anyNetwork", 0},
                                                             {"authentication", 1}, {"encryption", 2},
                                                             {"country", 204}}},
                                               {"countries", {13, 0, 204}}}),
                             zvlab::SimDevice(MAC_CELLULAR, "Zuvo Linkra TRX GSM", "10.1.0.24",
                                              {{"ports", 1}, {"firmware", "Version 47132871_A"}}),
                             zvlab::SimDevice(MAC_SOLO_2, "Zuvo Solo KX", "10.1.0.25", {{"ports", 1}})}) >= 0,
                 m_lab->LastError().c_str());
        // With real pages, Next opens the page the wizard would choose, and the sheet starts on
        // the welcome page that PickDevice() leaves first.
        m_h = std::make_unique<zvtest::CPageHarness>(/*realPages=*/true);
        // A short search: the devices answer at once.
        CDiscoveryTiming timing;
        timing.searchTimeMs = 1500;
        // The manager gets its timing when it is made, and it must be in place before the first
        // discovery page opens, which PickDevice() does.
        m_h->m_app.m_pDiscoveryManager = std::make_unique<CDiscoveryManager>(nullptr, timing);
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
    }
    void cleanup() {
        // Pages before devices, so that nothing is still asking when the simulator stops.
        m_h.reset();
        m_lab.reset();
    }

    void onePortModelOnDhcpToTheSummary() {
        PickDevice(MAC_SOLO);
        // A click near the corner hits the button itself; the middle of a wide radio button may
        // not react.
        QTest::mouseClick(m_h->ControlAs<QRadioButton>(IDC_DHCP), Qt::LeftButton, {},
                          QPoint(8, 8));
        Next();
        // One port: straight to the scenarios, the port selected.
        Choose(QStringLiteral("Console Management"));
        Next();
        QVERIFY(Current<CPortSettingsPage>());
        auto* baud = m_h->ControlAs<QComboBox>(IDC_BAUD_RATE);
        baud->setFocus();
        // A speed that is not offered would give index -1 and an empty selection, and the check of
        // the stored 115200 below would then fail.
        baud->setCurrentIndex(baud->findText(QStringLiteral("115200")));
        Next();
        QVERIFY(Current<CConfigSummaryPage>());

        QCOMPARE(m_h->m_app.m_devices.size(), size_t(1));
        CDeviceData& device = TheDevice();
        QCOMPARE(QString::fromStdString(device.m_strProductName), QStringLiteral("Zuvo Solo KX"));
        QCOMPARE(device.m_network.m_bDhcp, 1);
        QCOMPARE(device.GetPortCount(), 1);
        QCOMPARE(device.GetPort(0).m_nScenario, int(SCENARIO_CONSOLE_MANAGEMENT));
        QVERIFY(device.GetPort(0).IsConfigured());
        QCOMPARE(device.GetPort(0).m_nBaudRate, 115200);

        // The page shows exactly the report of that device.
        QCOMPARE(Report(), Shown(CReportBuilder().Build(device)));
        QVERIFY(Report().contains(QStringLiteral("Zuvo Solo KX")));
        QVERIFY(Report().contains(QStringLiteral("115200")));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/flow-summary-solo.png"));
    }

    // An RCI model in debug mode: the summary adds the requests it will send.
    void rciModelWithTheDebugBlock() {
        // Debug mode is turned on before any page is opened, so the summary finds it set when it
        // puts its text together.
        m_h->m_app.m_bDebug = 1;
        PickDevice(MAC_BX);
        Next();
        Choose(QStringLiteral("Terminal"));
        Next();
        QVERIFY(Current<CPortSettingsPage>());
        Next();
        QVERIFY(Current<CConfigSummaryPage>());
        CDeviceData& device = TheDevice();
        QCOMPARE(device.GetPort(0).m_nScenario, int(SCENARIO_TERMINAL));
        const QString report = Report();
        // Only the beginning can be compared here, since the debug block follows the normal
        // report. The line of 73 equals signs and the request element show that the block is
        // really there.
        QVERIFY(report.startsWith(Shown(CReportBuilder().Build(device))));
        QVERIFY(report.contains(QString(73, QLatin1Char('='))));
        QVERIFY(report.contains(QStringLiteral("<rci_request")));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/flow-summary-rci.png"));
    }

    // Port 1 redirected to a COM port of this computer: the redirector page
    // hands out a free COM name.
    void comRedirectionPort() {
        // The page of this scenario takes the free COM name from this database, so it has to be in
        // place before that page opens.
        m_h->m_app.m_pComPortDatabase = std::make_unique<CComDB>();
        PickDevice(MAC_SOLO);
        Next();
        Choose(QStringLiteral("Comvia (COM Port Redirection)"));
        Next();
        QVERIFY(Current<CComviaSettingsPage>());
        Next();
        QVERIFY(Current<CConfigSummaryPage>());
        const CPortData& port = TheDevice().GetPort(0);
        QCOMPARE(port.m_nScenario, int(SCENARIO_COMVIA));
        QVERIFY(port.IsConfigured());
        QCOMPARE(port.m_bMapComPort, 1);
        // Which number is free depends on the computer that runs the test, so only the prefix is
        // fixed here. The report is then checked for the very name that was stored.
        QVERIFY(QString::fromStdString(port.m_strComPort).startsWith(QStringLiteral("COM")));
        QCOMPARE(Report(), Shown(CReportBuilder().Build(TheDevice())));
        QVERIFY(Report().contains(QString::fromStdString(port.m_strComPort)));
    }

    // The first device of a serial bridge: port 1 an outgoing TCP connection,
    // port 2 bridged to a one-port peer picked on a second discovery page.
    void serialBridgeWithAnOutgoingTcpPort() {
        PickDevice(MAC_KX4);
        Next();
        // Rows count from 0, so this is port 1; the tick for port 2 further down is row 1.
        TickPorts({0});
        Next();
        // Two choices in a row: the first opens a narrower list of outgoing connections, again on
        // a scenario page, and the second picks the TCP one from it.
        Choose(QStringLiteral("Outgoing Network Connection"));
        Next();
        Choose(QStringLiteral("Outgoing TCP Connection"));
        Next();
        QVERIFY(Current<CScenarioOutgoingTcpPage>());
        Type(1037, QStringLiteral("collector"));
        // The address is typed into whichever field the page shows, a plain edit or the four-part
        // IP field. Both ways must lead to the same stored address.
        if (m_h->Control(1038) && m_h->Control(1038)->isVisible()) {
            Type(1038, QStringLiteral("10.1.0.200"));
        } else {
            auto* ip = m_h->ControlAs<CIpAddressEdit>(1102);
            QTest::mouseClick(ip->PartEdit(0), Qt::LeftButton);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10.1.0.200"));
        }
        // Ids are unique only within a page: 1000 is the port number here and the report on the
        // summary page.
        Type(1000, QStringLiteral("4001"));
        Next();
        QVERIFY(Current<CPortSettingsPage>());
        Next();
        // TickPorts() needs the port selection page, so this also shows that the wizard came back
        // for the ports not yet set up.
        TickPorts({1});
        Next();
        Choose(QStringLiteral("Serial Bridge"));
        Next();
        // The peer, on a second discovery page that shows one-port devices only.
        QVERIFY(Current<CDiscoveryPage>());
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        QTRY_VERIFY_WITH_TIMEOUT(Row(list, MAC_SOLO) >= 0, 8000);
        // The device being bridged has four ports and must not appear among its possible peers.
        QCOMPARE(Row(list, MAC_KX4), -1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(Row(list, MAC_SOLO))).center());
        Next();
        // The peer gets its own network settings page. Next accepts them as discovered and returns
        // to the first device.
        QVERIFY(Current<CIpSettingsPage>());
        Next();
        // Back with the first device: ports 3 and 4 are left.
        QVERIFY(Current<CPortSelectionPage>());
        // Skip leaves ports 3 and 4 without a scenario and goes to the summary.
        m_h->Skip();
        QVERIFY(Current<CConfigSummaryPage>());

        QCOMPARE(m_h->m_app.m_devices.size(), size_t(2));
        // The devices are kept in the order they were picked, so the peer comes second.
        CDeviceData& first = *m_h->m_app.m_devices[0];
        CDeviceData& peer = *m_h->m_app.m_devices[1];
        const CTcpClientData& tcp = first.GetPort(0).m_tcpClient;
        QCOMPARE(first.GetPort(0).m_nScenario, int(SCENARIO_TCP_CLIENT));
        QCOMPARE(QString::fromStdString(tcp.m_destination.m_strAddress), QStringLiteral("10.1.0.200"));
        QCOMPARE(tcp.m_destination.m_nPort, 4001u);
        QCOMPARE(first.GetPort(1).m_nScenario, int(SCENARIO_SERIAL_BRIDGE));
        QCOMPARE(QString::fromStdString(first.GetPort(1).m_tcpClient.m_destination.m_strAddress),
                 QStringLiteral("10.1.0.20"));
        QCOMPARE(peer.GetPort(0).m_nScenario, int(SCENARIO_SERIAL_BRIDGE));
        QCOMPARE(QString::fromStdString(peer.GetPort(0).m_tcpClient.m_destination.m_strAddress),
                 QStringLiteral("10.1.0.21"));
        // The number follows the port on the far side: 2102 leads to port 2 of the first device.
        // In the next test both sides use port 1 and get 2101.
        QCOMPARE(peer.GetPort(0).m_tcpClient.m_destination.m_nPort, 2102u);
        // Both devices in the report, the peer after the dashes.
        const QString report = Report();
        QVERIFY(report.startsWith(Shown(CReportBuilder().Build(first))));
        QVERIFY(report.contains(QString(100, QLatin1Char('-'))));
        QVERIFY(report.contains(QStringLiteral("Connect to remote device collector (10.1.0.200, TCP port 4001)")));
        // The report counts ports from 1, so the peer's GetPort(0) is serial port 1 and the first
        // device's GetPort(1) is serial port 2.
        QVERIFY(report.contains(QStringLiteral("Connect to serial port 1 on remote device 10.1.0.20")));
        QVERIFY(report.contains(QStringLiteral("Connect to serial port 2 on remote device 10.1.0.21")));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/flow-summary-bridge.png"));
    }

    // Two one-port devices: the first one's only port bridged to the second.
    // The peer list never offers the first device itself.
    void serialBridgeBetweenTwoOnePortDevices() {
        PickDevice(MAC_SOLO);
        Next();
        Choose(QStringLiteral("Serial Bridge"));
        Next();
        QVERIFY(Current<CDiscoveryPage>());
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        // Every device has answered the peer search and the list shows it.
        QTRY_COMPARE_WITH_TIMEOUT(m_h->m_app.m_pDiscoveryManager->GetDevices().size(), size_t(6),
                                  8000);
        QTRY_VERIFY(Row(list, MAC_SOLO_2) >= 0);
        // Having one port is not enough to be listed: the first device would fit, but cannot be
        // its own peer.
        QCOMPARE(Row(list, MAC_SOLO), -1);
        QCOMPARE(Row(list, MAC_KX4), -1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(Row(list, MAC_SOLO_2))).center());
        Next();
        QVERIFY(Current<CIpSettingsPage>());
        // Both devices are of the same model, so the page's device is compared by pointer. It must
        // be the one added last, not the first shown again.
        QCOMPARE(Current<CIpSettingsPage>()->GetDevice(), m_h->m_app.m_devices.back().get());
        Next();
        // The first device has no other port: the summary of both.
        QVERIFY(Current<CConfigSummaryPage>());

        QCOMPARE(m_h->m_app.m_devices.size(), size_t(2));
        CDeviceData& first = *m_h->m_app.m_devices[0];
        CDeviceData& peer = *m_h->m_app.m_devices[1];
        QCOMPARE(first.m_network.m_discovered.m_mac.ToString(), std::string(MAC_SOLO));
        QCOMPARE(peer.m_network.m_discovered.m_mac.ToString(), std::string(MAC_SOLO_2));
        // With one port on each side the two records mirror each other and differ only in the
        // address, which is checked after the loop.
        for (CDeviceData* device : {&first, &peer}) {
            QCOMPARE(device->GetPort(0).m_nScenario, int(SCENARIO_SERIAL_BRIDGE));
            QVERIFY(device->GetPort(0).IsConfigured());
            QCOMPARE(device->GetPort(0).m_tcpClient.m_destination.m_nPort, 2101u);
        }
        QCOMPARE(QString::fromStdString(first.GetPort(0).m_tcpClient.m_destination.m_strAddress),
                 QStringLiteral("10.1.0.25"));
        QCOMPARE(QString::fromStdString(peer.GetPort(0).m_tcpClient.m_destination.m_strAddress),
                 QStringLiteral("10.1.0.20"));
        const QString report = Report();
        // The whole text is fixed here: the first report, a line of 100 dashes, an empty line,
        // then the peer's report.
        QCOMPARE(report, Shown(CReportBuilder().Build(first) + "\r\n" + std::string(100, '-') +
                               "\r\n\r\n" + CReportBuilder().Build(peer)));
        QVERIFY(report.contains(QStringLiteral("Connect to serial port 1 on remote device 10.1.0.25")));
        QVERIFY(report.contains(QStringLiteral("Connect to serial port 1 on remote device 10.1.0.20")));
    }

    // A wireless model: the country list comes from the device, the network
    // it reported stays, the key is typed in.
    void wirelessModel() {
        PickDevice(MAC_WIRELESS);
        Next();
        QVERIFY(Current<CWirelessSettingsPage>());
        auto* countries = m_h->ControlAs<QComboBox>(1087);
        // The country box is enabled when the page has finished its read, so this is the sign that
        // the other fields can be used. The wait is longer than in the page's own tests because
        // the wizard makes the page without their short timing.
        QTRY_VERIFY_WITH_TIMEOUT(countries->isEnabled(), 10000);
        // Three entries show that the list came from the device; a read without an answer would
        // leave United States alone.
        QCOMPARE(countries->count(), 3);
        QCOMPARE(countries->currentText(), QStringLiteral("Sweden"));
        // The device reports encryption 2, which is WEP, so the key field is in use, and it starts
        // empty.
        Type(1086, QStringLiteral("0123456789"));
        Next();
        TickPorts({0});
        Next();
        Choose(QStringLiteral("Terminal"));
        Next();
        QVERIFY(Current<CPortSettingsPage>());
        Next();
        QVERIFY(Current<CPortSelectionPage>());
        // Three ports are still free, so the wizard returned to the port selection, and Skip ends
        // the setup there.
        m_h->Skip();
        QVERIFY(Current<CConfigSummaryPage>());

        CDeviceData& device = TheDevice();
        QCOMPARE(QString::fromStdString(device.m_network.m_strSsid), QStringLiteral("lab-net"));
        QCOMPARE(QString::fromStdString(device.m_network.m_strNetworkKey), QStringLiteral("0123456789"));
        QCOMPARE(int(device.m_network.m_nCountry), 204);
        QCOMPARE(device.GetPort(0).m_nScenario, int(SCENARIO_TERMINAL));
        const QString report = Report();
        QCOMPARE(report, Shown(CReportBuilder().Build(device)));
        QVERIFY(report.contains(QStringLiteral("Country/Region: Sweden")));
        QVERIFY(!report.contains(QStringLiteral("0123456789")));  // the key is masked
    }

    // A cellular gateway with the management server reached through a proxy.
    void cellularModelWithManagementServerAndProxy() {
        PickDevice(MAC_CELLULAR);
        Next();
        QVERIFY(Current<CMobileSettingsPage>());
        Next();
        QVERIFY(Current<CVelmaraSettingsPage>());
        // This button has to come first: it enables the address field, and TypeAddress() refuses a
        // disabled one.
        Tick(1025);
        TypeAddress(1157, QStringLiteral("10.1.0.250"));
        // Ticking this puts the proxy page between the server settings and the summary.
        Tick(1027);
        Next();
        QVERIFY(Current<CVelmaraProxySettingsPage>());
        TypeAddress(1167, QStringLiteral("10.1.0.251"));
        Type(1168, QStringLiteral("8080"));
        Type(1165, QStringLiteral("proxyuser"));
        Type(1163, QStringLiteral("s3cret"));
        Next();
        // The dual-interface family goes straight to the summary.
        QVERIFY(Current<CConfigSummaryPage>());

        // These two pages write into the discovery record kept in the network data, so the entered
        // values are looked up there.
        const CDiscoveredDevice& record = TheDevice().m_network.m_discovered;
        QVERIFY(record.m_useManagementServer);
        QCOMPARE(QString::fromStdString(record.m_managementServer.ToString()), QStringLiteral("10.1.0.250"));
        QVERIFY(record.m_useProxy);
        QCOMPARE(QString::fromStdString(record.m_proxyAddress.ToString()), QStringLiteral("10.1.0.251"));
        QCOMPARE(int(record.m_proxyPort), 8080);
        const QString report = Report();
        QCOMPARE(report, Shown(CReportBuilder().Build(TheDevice())));
        QVERIFY(report.contains(QStringLiteral("Velmara Settings:")));
        QVERIFY(report.contains(QStringLiteral("proxyuser")));
        // The user name appears in the report but the password must not.
        QVERIFY(!report.contains(QStringLiteral("s3cret")));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/flow-summary-cellular.png"));
    }

    void fourPortModelInTwoPasses() {
        PickDevice(MAC_KX4);
        // Keeps its static settings as discovered.
        Next();
        // Both ticked ports go through the scenario and settings pages together, so one pass sets
        // up two ports.
        TickPorts({0, 1});
        Next();
        Choose(QStringLiteral("Printer"));
        Next();
        QVERIFY(Current<CPortSettingsPage>());
        Next();
        // Ports 3 and 4 are left: the port selection again.
        QVERIFY(Current<CPortSelectionPage>());
        // Row numbers stay those of the device: the ports done in the first pass do not move the
        // others up.
        TickPorts({2, 3});
        Next();
        Choose(QStringLiteral("Custom Configuration"));
        Next();
        // The custom scenario has no port settings page, and no port is left, so the summary
        // follows at once.
        QVERIFY(Current<CConfigSummaryPage>());

        CDeviceData& device = TheDevice();
        QCOMPARE(device.GetPortCount(), 4);
        // Next on the network page without a change must leave the static address exactly as it
        // was discovered.
        QCOMPARE(device.m_network.m_bDhcp, 0);
        QCOMPARE(QString::fromStdString(device.m_network.m_ipAddress.ToString()),
                 QStringLiteral("10.1.0.21"));
        const int scenarios[] = {SCENARIO_PRINTER, SCENARIO_PRINTER, SCENARIO_CUSTOM,
                                 SCENARIO_CUSTOM};
        // Every port must be configured, also those of the first pass, which the second one must
        // not overwrite.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(device.GetPort(i).m_nScenario, scenarios[i]);
            QVERIFY(device.GetPort(i).IsConfigured());
        }
        QCOMPARE(Report(), Shown(CReportBuilder().Build(device)));

        // Back from the summary of a four-port model: the port selection.
        m_h->Back();
        QVERIFY(Current<CPortSelectionPage>());
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/flow-ports-kx4.png"));
    }
};

ZV_LAB_QTEST_MAIN(CWizardFlowLabTest)
#include "WizardFlowLabTest.moc"
