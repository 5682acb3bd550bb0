/*
 * Puts the settings page into a wizard harness on top of a made-up registry and checks which COM
 * names the ports hold afterwards, and which names the port database still counts as free. Machine
 * has to run before Open, because it builds the harness and the database that Open and the helpers
 * use. The tests then press Next, Back or the check box and compare two snapshots, Ports for the
 * device and FreeAmong for the database. The two must agree: a name on a port is claimed, and a
 * name taken off a port is free again.
 */
#include "pages/ComviaSettingsPage.h"

#include "PageTestSupport.h"
#include "comm/ComDB.h"
#include "util/FixtureRegistry.h"
#include "wizard/PageFlow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CDeviceData> Device(int ports) {
    auto device = std::make_unique<CDeviceData>(ports);
    CDiscoveredDevice found;
    found.m_productName = "Termora KX 4";
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = found.m_productName;
    return device;
}

// The machine's serial ports as the registry lists them.
QByteArray SerialComm(int firstInUse, int lastInUse) {
    QByteArray text = "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n";
    // A range that ends below its start, such as 1 to 0, writes the key alone: a machine with no
    // serial ports.
    for (int n = firstInUse; n <= lastInUse; ++n) {
        // Device numbers run one behind the COM numbers: n = 3 pairs Serial2 with COM3.
        text += QStringLiteral("\"\\\\Device\\\\Serial%1\"=sz:\"COM%2\"\n").arg(n - 1).arg(n).toUtf8();
    }
    return text;
}

}  // namespace

// Lets QTest::addColumn and QFETCH carry the port states of a data row.
Q_DECLARE_METATYPE(std::vector<int>)

class CComviaSettingsPageTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class; Machine overwrites registry.txt in it on each call.
    QTemporaryDir m_dir;
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Borrowed: Open moves the device into the harness and keeps this pointer, so it must not be
    // used once m_h is reset.
    CDeviceData* m_pDevice = nullptr;
    CComviaSettingsPage* m_pPage = nullptr;

    // A run on a machine whose registry lists COM<first> to COM<last>.
    void Machine(int firstInUse, int lastInUse) {
        const QString path = m_dir.filePath(QStringLiteral("registry.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(SerialComm(firstInUse, lastInUse));
        file.close();
        // Old database state goes first, then the fixture registry is installed, and only then is
        // the new CComDB made. Whatever it reads therefore comes from this machine and not from
        // the test before.
        CComDB::ResetForTests();
        SetRegistryBackend(std::make_unique<CFixtureRegistry>(path.toStdString()));
        m_h = std::make_unique<zvtest::CPageHarness>();
        m_h->m_app.m_pComPortDatabase = std::make_unique<CComDB>();
    }
    CComDB& Db() { return *m_h->m_app.m_pComPortDatabase; }
    // ports: the state of each port of the device; selected ones get scenario 1.
    void Open(const std::vector<int>& states) {
        m_pDevice = m_h->AddDevice(Device(static_cast<int>(states.size())));
        for (std::size_t i = 0; i < states.size(); ++i) {
            CPortData& port = m_pDevice->GetPort(static_cast<int>(i));
            port.m_nState = states[i];
            if (states[i] == PORT_SELECTED) {
                port.m_nScenario = SCENARIO_COMVIA;
            }
        }
        m_pPage = new CComviaSettingsPage;
        // Port states and scenario are set before the push, so the page finds them complete when
        // it is shown.
        m_pPage->SetScenario(SCENARIO_COMVIA);
        m_h->Push(m_pPage, m_pDevice);
    }
    QCheckBox* Install() const { return m_h->ControlAs<QCheckBox>(1025); }
    // Port name and install flag of every port.
    QStringList Ports() const {
        QStringList out;
        for (const CPortData& port : m_pDevice->m_ports) {
            // Written as state:name:flag. "3:COM3:1" is a configured port that holds COM3 with the
            // flag set, "2::0" a selected port without a name and "1::0" a port not configured
            // yet.
            out << QStringLiteral("%1:%2:%3")
                       .arg(port.m_nState)
                       .arg(QString::fromStdString(port.m_strComPort))
                       .arg(port.m_bMapComPort);
        }
        return out;
    }
    QList<int> FreeAmong(const QList<int>& numbers) {
        QList<int> free;
        for (int n : numbers) {
            if (Db().IsPortFree(n)) {
                free << n;
            }
        }
        return free;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs after each test and each data row. The harness goes first because it holds the device
    // and the database; the registry backend is taken away last, when nothing here uses it any
    // more.
    void cleanup() {
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
        CComDB::ResetForTests();
        SetRegistryBackend(nullptr);
    }

    void lowestFreeNamesInPortOrder_data() {
        QTest::addColumn<std::vector<int>>("states");
        QTest::addColumn<QString>("heldByConfigured");  // a name port 3 already has
        QTest::addColumn<uint>("nextType");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<int>>("freeAfter");  // among COM1 to COM6
        // COM1 and COM2 are in use, so ports 1 and 3 get COM3 and COM4. Ports 2 and 4 are still
        // not configured, which sends the wizard back to the port selection.
        QTest::newRow("ports left: port selection")
            << std::vector<int>{PORT_SELECTED, PORT_NOT_CONFIGURED, PORT_SELECTED, PORT_NOT_CONFIGURED}
            << QString() << uint(PAGE_PORT_SELECTION)
            << QStringList{"3:COM3:1", "1::0", "3:COM4:1", "1::0"} << QList<int>{5, 6};
        // Port 3 already holds COM3, so ports 1 and 2 must pass over it and get COM4 and COM5. No
        // port is left to configure, hence the summary.
        QTest::newRow("all configured: summary")
            << std::vector<int>{PORT_SELECTED, PORT_SELECTED, PORT_CONFIGURED}
            << QStringLiteral("COM3") << uint(PAGE_SUMMARY)
            << QStringList{"3:COM4:1", "3:COM5:1", "3:COM3:1"} << QList<int>{6};
    }
    void lowestFreeNamesInPortOrder() {
        QFETCH(std::vector<int>, states);
        QFETCH(QString, heldByConfigured);
        QFETCH(uint, nextType);
        QFETCH(QStringList, after);
        QFETCH(QList<int>, freeAfter);
        Machine(1, 2);
        if (!heldByConfigured.isEmpty()) {
            // Given to port 3 on an earlier pass.
            QVERIFY(Db().ClaimPort(3, false));
        }
        Open(states);
        // The claim above is known to the database only. The port itself needs the same name, flag
        // and scenario, and Open gives a scenario to selected ports only.
        if (!heldByConfigured.isEmpty()) {
            CPortData& port = m_pDevice->GetPort(2);
            port.m_strComPort = heldByConfigured.toStdString();
            port.m_bMapComPort = 1;
            port.m_nScenario = SCENARIO_COMVIA;
        }
        QVERIFY(Install()->isChecked());
        QCOMPARE(m_h->Active()->GetDlgItemText(1003),
                 QStringLiteral("Install Comvia on this computer."));
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page184.png"));

        m_h->Next();
        QCOMPARE(Ports(), after);
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{nextType});
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
        QVERIFY(m_h->m_ui.m_messages.empty());
        QCOMPARE(FreeAmong({1, 2, 3, 4, 5, 6}), freeAfter);
    }

    void uncheckingGivesNamesBack() {
        Machine(1, 2);
        Open({PORT_SELECTED, PORT_SELECTED});
        m_h->Next();
        QCOMPARE(Ports(), (QStringList{"3:COM3:1", "3:COM4:1"}));
        QCOMPARE(FreeAmong({3, 4, 5}), QList<int>{5});

        // Back from the summary of a device brings its ports back as selected.
        m_h->Back();
        QCOMPARE(m_h->Active(), m_pPage);
        for (CPortData& port : m_pDevice->m_ports) {
            port.m_nState = PORT_SELECTED;
        }
        // A QCheckBox reacts only over its indicator and label. The centre of a wide control can
        // lie beyond the label, so the click goes near the left edge.
        QTest::mouseClick(Install(), Qt::LeftButton, {}, QPoint(8, Install()->height() / 2));
        QVERIFY(!Install()->isChecked());
        QVERIFY(!m_h->Control(1124)->isEnabled());
        m_h->Next();
        // Next with the box cleared still configures the ports, but takes off the names they had
        // from the first pass and frees them in the database.
        QCOMPARE(Ports(), (QStringList{"3::0", "3::0"}));
        QCOMPARE(FreeAmong({3, 4, 5}), (QList<int>{3, 4, 5}));
        QCOMPARE(m_h->ActiveType(), uint(PAGE_SUMMARY));
        QCOMPARE(m_h->m_requested.size(), std::size_t(1));  // the same summary page again
    }

    void morePortsThanFreeNames() {
        // COM256 is the only name left.
        Machine(1, 255);
        Open({PORT_SELECTED, PORT_SELECTED, PORT_NOT_CONFIGURED});
        m_h->Next();
        QCOMPARE(m_h->Active(), m_pPage);
        QCOMPARE(m_h->m_ui.m_messages.size(), std::size_t(1));
        QVERIFY(m_h->m_ui.m_messages[0].text.contains(QStringLiteral("not enough free COM port")));
        QCOMPARE(m_h->m_ui.m_messages[0].caption, QStringLiteral("Zuvo Device Setup Wizard"));
        QCOMPARE(m_h->m_ui.m_messages[0].icon, QMessageBox::Warning);
        // It is all or nothing: the first port does not keep COM256 although that name was there
        // for it, both ports stay selected, and the wizard stays on the page.
        QCOMPARE(Ports(), (QStringList{"2::0", "2::0", "1::0"}));
        QVERIFY(Db().IsPortFree(256));
        QVERIFY(m_h->m_requested.empty());

        // Without the redirector the ports go on.
        QTest::mouseClick(Install(), Qt::LeftButton, {}, QPoint(8, Install()->height() / 2));
        m_h->Next();
        QCOMPARE(Ports(), (QStringList{"3::0", "3::0", "1::0"}));
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SELECTION});
    }

    // The limit from the other side: 254 names in use leave COM255 and COM256, just enough for two
    // ports, so no warning may appear.
    void exactlyAsManyNamesAsPorts() {
        Machine(1, 254);
        Open({PORT_SELECTED, PORT_SELECTED});
        m_h->Next();
        QVERIFY(m_h->m_ui.m_messages.empty());
        QCOMPARE(Ports(), (QStringList{"3:COM255:1", "3:COM256:1"}));
        QCOMPARE(FreeAmong({255, 256}), QList<int>{});
    }

    // A claim that outlived Back would show on the second pass, where the ports would get COM5 and
    // COM6 instead of COM3 and COM4.
    void backAndNextAgainKeepOneClaimPerPort() {
        Machine(1, 2);
        Open({PORT_SELECTED, PORT_SELECTED});
        // Next, then Back from the summary (ports selected again), twice.
        for (int pass = 0; pass < 2; ++pass) {
            m_h->Next();
            QCOMPARE(Ports(), (QStringList{"3:COM3:1", "3:COM4:1"}));
            QCOMPARE(FreeAmong({3, 4, 5, 6}), (QList<int>{5, 6}));
            m_h->Back();
            for (CPortData& port : m_pDevice->m_ports) {
                port.m_nState = PORT_SELECTED;
            }
        }

        // Back to the scenario choice: the ports hold no names there.
        m_h->Back();
        QVERIFY(m_h->Active() != m_pPage);
        // Leaving the page backwards returns the ports to selected and gives their names up,
        // unlike Back from the summary, which only makes this page active again.
        QCOMPARE(Ports(), (QStringList{"2::0", "2::0"}));
        QCOMPARE(FreeAmong({3, 4, 5, 6}), (QList<int>{3, 4, 5, 6}));

        // The scenario page shows the same page again; its list is made anew.
        m_h->Push(m_pPage, m_pDevice);
        QVERIFY(Install()->isChecked());
        m_h->Next();
        QCOMPARE(Ports(), (QStringList{"3:COM3:1", "3:COM4:1"}));
        QCOMPARE(FreeAmong({3, 4, 5, 6}), (QList<int>{5, 6}));
    }

    void withoutSystemPortsEveryNameIsFree() {
        // The empty range leaves the registry key without values, so numbering starts at COM1.
        Machine(1, 0);
        Open({PORT_SELECTED});
        m_h->Next();
        QCOMPARE(Ports(), (QStringList{"3:COM1:1"}));
        QVERIFY(!Db().IsPortFree(1));
    }
};

QTEST_MAIN(CComviaSettingsPageTest)
#include "ComviaSettingsPageTest.moc"
