// The Skip button on every page type, against simulated devices: a page
// that offers Skip enables it and Skip moves the wizard on; every other page
// shows it disabled, whatever the page before it left.
#include "tests/pages/LabPageTestSupport.h"

#include "comm/ComDB.h"
#include "devices/DiscoveryManager.h"
#include "pages/SaveConfigPage.h"
#include "wizard/PageFlow.h"

#include <QPushButton>

#include <memory>

namespace {

// The same strings build the simulated devices in initTestCase and pick one in each row that names
// a device, so a changed address stays matched on both sides. Each address belongs to one device
// only.
const char* const MAC_SOLO = "02:00:00:45:00:01";
const char* const MAC_KX4 = "02:00:00:45:00:02";
const char* const MAC_WIRELESS = "02:00:00:45:00:03";
const char* const MAC_CELLULAR = "02:00:00:45:00:04";

// Back and Next with Skip enabled: what the port selection page leaves.
const uint32_t BUTTONS_BACK_NEXT_SKIP = 0x10000203u;

}  // namespace

// The data rows pair a page type with a device and say whether the page offers Skip. One test body
// takes every row: it forces Skip on, pushes the page, then checks either that Skip advances the
// wizard or that it is off and does nothing. The simulated devices are shared by all rows, while
// the wizard around them is built anew for each.
class CSkipButtonLabTest : public QObject {
    Q_OBJECT

private:
    // Lives from initTestCase to cleanupTestCase, so what one row does to a simulated device is
    // still there for the rows after it.
    std::unique_ptr<zvtest::CPageLab> m_lab;
    // Made in init and dropped in cleanup, which Qt Test runs around every data row, so no page or
    // button state passes from one row to the next.
    std::unique_ptr<zvtest::CPageHarness> m_h;

private slots:
    void initTestCase() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        QVERIFY2(m_lab->Sim({zvlab::SimDevice(MAC_SOLO, "Zuvo Solo KX", "10.1.0.20", {{"ports", 1}}),
                             zvlab::SimDevice(MAC_KX4, "Termora KX 4", "10.1.0.21", {{"ports", 4}}),
                             zvlab::SimDevice(MAC_WIRELESS, "Termora KX 4 W", "10.1.0.22",
                                              {{"ports", 4},
                                               {"wireless", {{"ssid", "lab-net"}, {"anyNetwork", 0},
                                                             {"authentication", 1}, {"encryption", 1},
                                                             {"country", 0}}},
                                               {"countries", {0, 13}}}),
                             zvlab::SimDevice(MAC_CELLULAR, "Zuvo Linkra TRX GSM", "10.1.0.23",
                                              {{"ports", 1}, {"firmware", "Version 47132871_A"}})}) >= 0,
                 m_lab->LastError().c_str());
    }
    void cleanupTestCase() { m_lab.reset(); }
    void init() {
        m_h = std::make_unique<zvtest::CPageHarness>(/*realPages=*/true);
        CDiscoveryTiming timing;
        timing.searchTimeMs = 1500;
        m_h->m_app.m_pDiscoveryManager = std::make_unique<CDiscoveryManager>(nullptr, timing);
        m_h->m_app.m_pComPortDatabase = std::make_unique<CComDB>();
        QApplication::setActiveWindow(&m_h->m_sheet);
        // When this fails in init, Qt Test does not run the row's body.
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
    }
    void cleanup() { m_h.reset(); }

    void everyPageLeavesSkipOffOrSkipMovesOn_data() {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("mac");  // empty: pushed without a device
        // Chooses the branch of the test: true expects Skip to come on and move one page ahead,
        // false expects it off and without effect.
        QTest::addColumn<bool>("offers");
        // clang-format off
        QTest::newRow("welcome") << 1u << "" << false;
        QTest::newRow("discovery") << 2u << "" << false;
        QTest::newRow("network settings") << 3u << MAC_SOLO << false;
        QTest::newRow("wireless settings") << 4u << MAC_WIRELESS << true;
        QTest::newRow("mobile settings") << 5u << MAC_CELLULAR << false;
        QTest::newRow("management server") << 6u << MAC_CELLULAR << true;
        QTest::newRow("management-server proxy") << 7u << MAC_CELLULAR << true;
        QTest::newRow("port selection") << 8u << MAC_KX4 << true;
        QTest::newRow("main scenarios") << 9u << MAC_SOLO << false;
        QTest::newRow("modem scenarios") << 13u << MAC_SOLO << false;
        QTest::newRow("incoming network scenarios") << 17u << MAC_SOLO << false;
        QTest::newRow("outgoing network scenarios") << 19u << MAC_SOLO << false;
        QTest::newRow("outgoing TCP") << 20u << MAC_SOLO << false;
        QTest::newRow("outgoing UDP") << 21u << MAC_SOLO << false;
        QTest::newRow("serial settings") << 22u << MAC_SOLO << false;
        QTest::newRow("COM-port redirector") << 23u << MAC_SOLO << false;
        QTest::newRow("incoming PPP") << 26u << MAC_SOLO << false;
        QTest::newRow("outgoing PPP") << 27u << MAC_SOLO << false;
        QTest::newRow("summary") << 28u << MAC_SOLO << false;
        QTest::newRow("summary of an unclassified device") << 30u << MAC_SOLO << false;
        // This type goes through the same steps as the others: CreatePage is asked for it, the
        // result is pushed, and Skip must end up off.
        QTest::newRow("type without a page") << 25u << MAC_SOLO << false;
        // Last: the save run reconfigures and reboots its device.
        QTest::newRow("save") << 29u << MAC_SOLO << false;
        // clang-format on
    }
    void everyPageLeavesSkipOffOrSkipMovesOn() {
        QFETCH(uint, type);
        QFETCH(QString, mac);
        QFETCH(bool, offers);
        CDeviceData* device = nullptr;
        if (!mac.isEmpty()) {
            device = m_h->AddDevice(
                zvlab::PickedDevice(mac.toLatin1().constData(), zvlab::FastSaveTiming().discovery));
            // Stops the row here when the device was not found, before the port below is reached
            // through the pointer.
            QVERIFY(device);
            // The port the scenario and settings pages work on.
            device->GetPort(0).m_nState = PORT_SELECTED;
        }
        // Stays null for all types but the save page, and so also tells the end of the test
        // whether there is a save run to wait for.
        CSaveConfigPage* save = nullptr;
        CWizardPage* page = nullptr;
        if (type == PAGE_SAVE) {
            // Built by hand to pass in the fast timing, which CreatePage has no argument for. The
            // type is then set explicitly.
            save = new CSaveConfigPage(zvlab::FastSaveTiming());
            save->SetPageType(type);
            page = save;
        } else {
            page = m_h->m_sheet.CreatePage(type, device);
        }
        // Turned on before the push, so that an off button afterwards is the work of the pushed
        // page. Without this, a button that merely started disabled would pass.
        m_h->m_sheet.SetWizardButtonsEx(BUTTONS_BACK_NEXT_SKIP);
        m_h->Push(page, device);
        QCOMPARE(m_h->Active(), page);
        // Taken before Skip is used, as the reference for one step forward: a page at index 1 must
        // give way to one at index 2.
        const int index = m_h->m_sheet.CurrentIndex();
        QPushButton* skip = m_h->m_sheet.Button(CWizardSheet::ID_SKIP);

        if (offers) {
            // The wireless page offers it once it has read the device's countries.
            QTRY_VERIFY_WITH_TIMEOUT(skip->isEnabled(), 10000);
            m_h->Skip();
            QVERIFY(m_h->Active() != page);
            QCOMPARE(m_h->m_sheet.CurrentIndex(), index + 1);
            return;
        }
        // Lets events already queued by the push run first, so a page that turns Skip back on
        // through one of them is caught.
        QCoreApplication::processEvents();
        QVERIFY(!skip->isEnabled());
        if (save) {
            // The result page does not bring it back either.
            QTRY_VERIFY_WITH_TIMEOUT(!save->IsSavePending(), 90000);
            QVERIFY(!skip->isEnabled());
        }
        // The harness asks for Skip although the button is off, and the page must still be the
        // active one afterwards.
        m_h->Skip();
        QCOMPARE(m_h->Active(), page);
    }
};

ZV_LAB_QTEST_MAIN(CSkipButtonLabTest)
#include "SkipButtonLabTest.moc"
