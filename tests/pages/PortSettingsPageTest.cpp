/*
 * Checks the page for the serial line settings: which port's values it shows, how Next writes the
 * chosen values to the selected ports and which page follows. A test prepares the ports, calls
 * Open, may pick entries by typing into the combo boxes, and after Next reads the ports through
 * m_pDevice. Port states have to be set before Open, since they decide which port is shown.
 * LineSettings groups the five values of a line in the same order in which Shown() lists their
 * texts.
 */
#include "pages/PortSettingsPage.h"

#include "PageTestSupport.h"
#include "wizard/PageFlow.h"

#include <QComboBox>
#include <QDir>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<CDeviceData> Device(int ports) {
    auto device = std::make_unique<CDeviceData>(ports);
    CDiscoveredDevice found;
    found.m_productName = "Termora KX 4";
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = found.m_productName;
    return device;
}

// The order of the members matters because the tests fill them by position, as in {19200, 7,
// PARITY_EVEN, 2, FLOW_HARDWARE}. They are all plain ints, so the compiler would not notice two
// swapped values.
struct LineSettings {
    int baud, dataBits, parity, stopBits, flow;
};

void SetLine(CPortData& port, const LineSettings& line) {
    port.m_nBaudRate = line.baud;
    port.m_nDataBits = line.dataBits;
    port.m_nParity = line.parity;
    port.m_nStopBits = line.stopBits;
    port.m_nFlowControl = line.flow;
}

LineSettings Line(const CPortData& port) {
    return {port.m_nBaudRate, port.m_nDataBits, port.m_nParity, port.m_nStopBits,
            port.m_nFlowControl};
}

// All five values have to agree, so a single setting written wrongly fails the comparison.
bool operator==(const LineSettings& a, const LineSettings& b) {
    return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity &&
           a.stopBits == b.stopBits && a.flow == b.flow;
}

// The values a port has before anything is written to it; after Next, ports that were not selected
// are compared with them.
const LineSettings kDefaults{9600, 8, CPortData::PARITY_NONE, 1, CPortData::FLOW_SOFTWARE};

}  // namespace

class CPortSettingsPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Borrowed: the harness takes over the device in Open, so the pointer is good until cleanup()
    // drops the harness.
    CDeviceData* m_pDevice = nullptr;
    CPortSettingsPage* m_pPage = nullptr;

    void Open(std::unique_ptr<CDeviceData> device, unsigned int scenario = 0) {
        m_pDevice = m_h->AddDevice(std::move(device));
        m_pPage = new CPortSettingsPage;
        // Set before the page goes on the stack, so it is in place when the page comes up. The
        // following page is expected to receive the same scenario.
        m_pPage->SetScenario(scenario);
        m_h->Push(m_pPage, m_pDevice);
    }
    QComboBox* List(int id) const { return m_h->ControlAs<QComboBox>(id); }
    // Baud, data bits, parity, stop bits, flow control as the lists show them.
    QStringList Shown() const {
        QStringList texts;
        for (int id : {1071, 1054, 1055, 1056, 1057}) {
            // The text is empty when a combo box has no selection, which is how a value missing
            // from its list becomes visible.
            texts << List(id)->currentText();
        }
        return texts;
    }

private slots:
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    void defaultsShownAndSelectedPortsWrittenAlike() {
        auto device = Device(4);
        // Two selected ports lie between two that are not, to show that Next writes to both and
        // leaves their neighbours alone.
        device->GetPort(1).m_nState = PORT_SELECTED;
        device->GetPort(2).m_nState = PORT_SELECTED;
        Open(std::move(device));

        QComboBox* baud = List(1071);
        QCOMPARE(baud->count(), 20);
        for (int i = 0; i < baud->count(); ++i) {
            QCOMPARE(baud->itemText(i), QString::number(CPortSettingsPage::BAUD_RATES[i]));
            // The number is kept beside the text at the same index, so a chosen row leads to the
            // rate without reading the text back.
            QCOMPARE(baud->itemData(i).toInt(), CPortSettingsPage::BAUD_RATES[i]);
        }
        QCOMPARE(baud->itemText(0), QStringLiteral("50"));
        QCOMPARE(baud->itemText(19), QStringLiteral("230400"));
        QVERIFY(!m_h->Control(1000)->isVisible() && !m_h->Control(1000)->isEnabled());
        QCOMPARE(Shown(), (QStringList{"9600", "8", "None", "1", "Software"}));
        QCOMPARE(m_h->Active()->GetDlgItemText(1003),
                 QStringLiteral("Configure the port settings of the Termora KX 4 to match the "
                                "port settings of your serial device."));

        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page128.png"));

        // Picked from the lists by typing, as with the keyboard.
        QTest::keyClicks(List(1071), QStringLiteral("115200"));
        QTest::keyClicks(List(1054), QStringLiteral("7"));
        QTest::keyClicks(List(1055), QStringLiteral("Mark"));
        QTest::keyClicks(List(1056), QStringLiteral("2"));
        QTest::keyClicks(List(1057), QStringLiteral("Hardware"));
        // Typing selects the entry that begins with the typed characters. Checking the texts
        // before Next keeps a missed selection from looking like an error in writing the ports.
        QCOMPARE(Shown(), (QStringList{"115200", "7", "Mark", "2", "Hardware"}));
        m_h->Next();

        const LineSettings wanted{115200, 7, CPortData::PARITY_MARK, 2, CPortData::FLOW_HARDWARE};
        for (int i : {1, 2}) {
            QVERIFY(Line(m_pDevice->GetPort(i)) == wanted);
            QVERIFY(m_pDevice->GetPort(i).IsConfigured());
        }
        for (int i : {0, 3}) {
            QVERIFY(Line(m_pDevice->GetPort(i)) == kDefaults);
            QCOMPARE(m_pDevice->GetPort(i).m_nState, int(PORT_NOT_CONFIGURED));
        }
        // Ports 0 and 3 are still unconfigured, so the port selection is requested next to go on
        // with them.
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SELECTION});
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
    }

    void valuesShownComeFromTheRightPort_data() {
        QTest::addColumn<int>("selectedPort");  // -1: none selected
        QTest::addColumn<QStringList>("shown");
        // clang-format off
        QTest::newRow("first selected port") << 1 << QStringList{"19200", "7", "Even", "2", "Hardware"};
        QTest::newRow("none selected: last port") << -1 << QStringList{"38400", "6", "Odd", "1", "None"};
        // clang-format on
    }
    void valuesShownComeFromTheRightPort() {
        QFETCH(int, selectedPort);
        QFETCH(QStringList, shown);
        auto device = Device(4);
        // Ports 1 and 3 get different values and the others keep the defaults, so the texts tell
        // which port was read.
        SetLine(device->GetPort(1),
                {19200, 7, CPortData::PARITY_EVEN, 2, CPortData::FLOW_HARDWARE});
        SetLine(device->GetPort(3), {38400, 6, CPortData::PARITY_ODD, 1, CPortData::FLOW_NONE});
        if (selectedPort >= 0) {
            device->GetPort(selectedPort).m_nState = PORT_SELECTED;
            // This port is selected too but holds the defaults; a page that read the last selected
            // port instead of the first would show 9600.
            device->GetPort(selectedPort + 1).m_nState = PORT_SELECTED;
        }
        Open(std::move(device));
        QCOMPARE(Shown(), shown);
    }

    // Values no list offers show no selection; Next then leaves the rate
    // alone instead of writing a rate of -1, and parity and flow become 0.
    void valuesNotOffered() {
        auto device = Device(2);
        // The rate, the parity 0 and the flow control 9 are in no list, while 8 data bits and 1
        // stop bit are, so blank and filled lists appear side by side.
        SetLine(device->GetPort(0), {1234567, 8, 0, 1, 9});
        device->GetPort(0).m_nState = PORT_SELECTED;
        Open(std::move(device));
        QCOMPARE(Shown(), (QStringList{"", "8", "", "1", ""}));
        m_h->Next();
        QVERIFY(Line(m_pDevice->GetPort(0)) == (LineSettings{1234567, 8, 0, 1, 0}));
    }

    void nextPage_data() {
        // Port 3 is the selected one. With one port configured before, ports 1 and 2 are still
        // open after Next; with three, none is. The bridge case has the same ports as the second
        // and differs by its scenario alone: the next page gets no device and the port stays
        // selected.
        QTest::addColumn<uint>("scenario");
        QTest::addColumn<int>("configuredBefore");  // ports 1 to n configured already
        QTest::addColumn<uint>("type");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<int>("stateAfter");
        // clang-format off
        QTest::newRow("ports left") << uint(SCENARIO_PRINTER) << 1 << 8u << true << int(PORT_CONFIGURED);
        QTest::newRow("none left") << uint(SCENARIO_PRINTER) << 3 << 28u << true << int(PORT_CONFIGURED);
        QTest::newRow("serial bridge") << uint(SCENARIO_SERIAL_BRIDGE) << 3 << 2u << false << int(PORT_SELECTED);
        // clang-format on
    }
    void nextPage() {
        QFETCH(uint, scenario);
        QFETCH(int, configuredBefore);
        QFETCH(uint, type);
        QFETCH(bool, withDevice);
        QFETCH(int, stateAfter);
        auto device = Device(4);
        for (int i = 0; i < configuredBefore; ++i) {
            device->GetPort(i).m_nState = PORT_CONFIGURED;
        }
        device->GetPort(3).m_nState = PORT_SELECTED;
        Open(std::move(device), scenario);
        QTest::keyClicks(List(1071), QStringLiteral("57600"));
        m_h->Next();

        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{type});
        QCOMPARE(m_h->ActiveType(), type);
        QCOMPARE(m_h->Active()->GetDevice(), withDevice ? m_pDevice : nullptr);
        QCOMPARE(m_h->Active()->GetScenario(), scenario);
        QCOMPARE(m_pDevice->GetPort(3).m_nState, stateAfter);
        // The rate is written in the bridge case as well, although the port is not marked as
        // configured there.
        QCOMPARE(m_pDevice->GetPort(3).m_nBaudRate, 57600);

        // Made on the first Next only.
        CWizardPage* next = m_h->Active();
        m_h->Back();
        QCOMPARE(m_h->Active(), static_cast<CWizardPage*>(m_pPage));
        m_h->Next();
        QCOMPARE(m_h->Active(), next);
        // Going back and forth has to bring up the same page object, so the number of requests
        // stays at one.
        QCOMPARE(m_h->m_requested.size(), size_t{1});
    }
};

QTEST_MAIN(CPortSettingsPageTest)
#include "PortSettingsPageTest.moc"
