/*
 * Runs the outgoing TCP page inside a wizard harness with real key presses, mouse clicks and
 * pastes, then reads back what reached the device's ports. Device() builds a four-port device with
 * two ports selected, Open() shows the page for it, and the tests fill in description,
 * destination, service and port before pressing Next. Good input must be copied to the selected
 * ports and lead to the port settings page; bad input must give one message, move the focus to the
 * control at fault and leave the ports unchanged. The device has to be complete before Open(),
 * because the page shows stored values as it appears.
 */
#include "pages/ScenarioOutgoingTcpPage.h"

#include "PageTestSupport.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>

#include <memory>

namespace {

using zvtest::FocusedControlId;

// The product name decides the service list: this one offers Rlogin, while the other offers SSL in
// its place.
const char* const TERMORA = "Termora KX 4";
const char* const LINKRA = "Zuvo Linkra 2";

// A picked device; dns: its reply carried a DNS server. Ports 2 and 3 are
// being configured.
std::unique_ptr<CDeviceData> Device(const char* product, bool dns) {
    // The name is set both in the discovery reply and on the device itself. Ports count from 0, so
    // indexes 1 and 2 are selected, and 0 and 3 must stay untouched when the page stores its
    // values.
    auto device = std::make_unique<CDeviceData>(4);
    CDiscoveredDevice found;
    found.m_productName = product;
    found.m_dnsReported = dns;
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = product;
    device->GetPort(1).m_nState = PORT_SELECTED;
    device->GetPort(2).m_nState = PORT_SELECTED;
    return device;
}

}  // namespace

class CScenarioOutgoingTcpPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Borrowed from the harness, which takes over the device in Open(); cleared in cleanup()
    // together with the page.
    CDeviceData* m_pDevice = nullptr;
    CScenarioOutgoingTcpPage* m_pPage = nullptr;

    // The scenario is set before the page is shown. A QVERIFY that fails in here ends only this
    // helper, not the test that called it.
    void Open(std::unique_ptr<CDeviceData> device) {
        m_pDevice = m_h->AddDevice(std::move(device));
        m_pPage = new CScenarioOutgoingTcpPage;
        m_pPage->SetScenario(SCENARIO_TCP_CLIENT);
        m_h->Push(m_pPage, m_pDevice);
        // Focus, and with it the cue text, works only in an active window. Handling the waiting
        // events lets the first focus change settle before a test looks at it.
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
        QCoreApplication::processEvents();
    }
    CFilterEdit* Edit(int id) const { return m_h->ControlAs<CFilterEdit>(id); }
    QComboBox* Services() const { return m_h->ControlAs<QComboBox>(1059); }
    QRadioButton* Radio(int id) const { return m_h->ControlAs<QRadioButton>(id); }
    // Gives the entries in list order, so a comparison covers their order as well as their texts.
    QStringList ServiceTexts() const {
        QStringList texts;
        for (int i = 0; i < Services()->count(); ++i) {
            texts << Services()->itemText(i);
        }
        return texts;
    }
    // Empty text leaves the edit as it is; "=" followed by text pastes the
    // text, which is how characters the keys refuse get in.
    void Enter(int id, const QString& text) {
        // Everything is selected first, so typed or pasted text replaces the old content. With
        // empty text, Delete removes the selection and the edit ends up empty, which is how the
        // row without a port gets rid of the 23.
        CFilterEdit* edit = Edit(id);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        // The "=" is only a mark and is cut off: "=80a" pastes "80a" into the port, where typing
        // the same would leave "80".
        if (text.startsWith(QLatin1Char('='))) {
            QApplication::clipboard()->setText(text.mid(1));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    // Each key goes to whichever part has the focus at that moment, so the field itself can move
    // on at a dot. "10.1.0" fills three parts and leaves the last one empty; an empty text types
    // nothing.
    void TypeAddress(const QString& text) {
        auto* field = m_h->ControlAs<CIpAddressEdit>(1102);
        QTest::mouseClick(field->PartEdit(0), Qt::LeftButton);
        for (QChar ch : text) {
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        }
    }
    // With the arrow keys, as from the keyboard.
    void ChooseService(const QString& text) {
        // Home goes to the first entry and Down moves on from there, passing the services in
        // between: SSL is reached by way of Raw TCP and Telnet. The count limits the loop, so a
        // service that is not offered ends in a failed comparison and not in an endless loop.
        QComboBox* list = Services();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < list->count() && list->currentText() != text; ++i) {
            QTest::keyClick(list, Qt::Key_Down);
        }
        QCOMPARE(list->currentText(), text);
    }
    // Clicks on the round mark at the left, since the middle of a wide radio button may lie
    // outside its text.
    void ClickRadio(int id) {
        QTest::mouseClick(Radio(id), Qt::LeftButton, {}, QPoint(8, Radio(id)->height() / 2));
    }
    bool OnPage() const { return m_h->Active() == m_pPage; }

private slots:
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    // Each row gives the full list for the product, the service to choose and the port that choice
    // must bring up.
    void servicesAndTheirPorts_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("port");
        const QStringList plain{"Raw TCP", "Telnet", "Rlogin"};
        const QStringList linkra{"Raw TCP", "Telnet", "SSL"};
        // clang-format off
        QTest::newRow("telnet") << TERMORA << plain << "Telnet" << "23";
        QTest::newRow("rlogin") << TERMORA << plain << "Rlogin" << "513";
        QTest::newRow("raw after telnet") << TERMORA << plain << "Raw TCP" << "0";
        QTest::newRow("linkra: ssl in place of rlogin") << LINKRA << linkra << "SSL" << "443";
        // clang-format on
    }
    // Choosing a service overwrites the port, even one the user typed: 7000 becomes 23 for Telnet,
    // 513 for Rlogin, 443 for SSL and 0 for Raw TCP. The Telnet row is a change as well, because
    // ChooseService() passes through Raw TCP on its way.
    void servicesAndTheirPorts() {
        QFETCH(QString, product);
        QFETCH(QStringList, services);
        QFETCH(QString, chosen);
        QFETCH(QString, port);
        Open(Device(product.toLatin1().constData(), true));
        QCOMPARE(ServiceTexts(), services);
        QCOMPARE(Services()->currentText(), QStringLiteral("Raw TCP"));
        QCOMPARE(Edit(1000)->text(), QStringLiteral("0"));
        // Through another service first, so that each choice is a change.
        ChooseService(QStringLiteral("Telnet"));
        Enter(1000, QStringLiteral("7000"));
        ChooseService(chosen);
        QCOMPARE(Edit(1000)->text(), port);
    }

    // The port rows sit on both sides of each limit: 1 and 65535 are accepted, 0 and 65536
    // refused. The pasted rows bring in characters that the keys would not let through, so they
    // reach the check behind Next. For refused rows, focus is the control that must have it
    // afterwards.
    void nextChecks_data() {
        QTest::addColumn<bool>("dns");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("destination");  // typed into the edit or the IP field
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("message");  // 0: accepted
        QTest::addColumn<int>("focus");
        // clang-format off
        QTest::newRow("host name, highest port") << true << "Scale 1" << "log-host.example" << "65535" << 0 << 0;
        QTest::newRow("no description") << true << "" << "10.1.0.9" << "23" << 0 << 0;
        QTest::newRow("address field") << false << "Scale" << "10.1.0.9" << "1" << 0 << 0;
        QTest::newRow("pasted underscore in description") << true << "=Scale_1" << "host" << "23" << 5061 << 1037;
        QTest::newRow("pasted quote in description") << true << "=Sc\"ale" << "host" << "23" << 5061 << 1037;
        QTest::newRow("cue left showing") << true << "Scale" << "" << "23" << 5062 << 1038;
        QTest::newRow("pasted blank in destination") << true << "Scale" << "=log host" << "23" << 5062 << 1038;
        QTest::newRow("three address parts") << false << "Scale" << "10.1.0" << "23" << 5081 << 1102;
        QTest::newRow("no address") << false << "Scale" << "" << "23" << 5081 << 1102;
        QTest::newRow("port 65536") << true << "Scale" << "host" << "65536" << 5063 << 1000;
        QTest::newRow("port 0") << true << "Scale" << "host" << "0" << 5063 << 1000;
        QTest::newRow("no port") << true << "Scale" << "host" << "" << 5063 << 1000;
        QTest::newRow("pasted letters in port") << true << "Scale" << "host" << "=80a" << 5063 << 1000;
        // clang-format on
    }
    void nextChecks() {
        QFETCH(bool, dns);
        QFETCH(QString, description);
        QFETCH(QString, destination);
        QFETCH(QString, port);
        QFETCH(int, message);
        QFETCH(int, focus);
        Open(Device(TERMORA, dns));
        // One of the two destination controls shows, never both: with a DNS server the edit that
        // also takes host names, without one the field for an address alone.
        QCOMPARE(Edit(1038)->isVisible(), dns);
        QCOMPARE(m_h->Control(1102)->isVisible(), !dns);

        Enter(1037, description);
        if (dns) {
            Enter(1038, destination);
        } else {
            TypeAddress(destination);
        }
        // Has to come before the port is entered, because the choice of service replaces the port
        // with its own default.
        ChooseService(QStringLiteral("Telnet"));
        Enter(1000, port);
        m_h->Next();

        if (message == 0) {
            QVERIFY(m_h->m_ui.m_messages.empty());
            // The harness records each page that the flow asks it to create.
            QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SETTINGS});
            QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
            QCOMPARE(m_h->Active()->GetScenario(), uint(SCENARIO_TCP_CLIENT));
            // Both selected ports get the same values. No radio button was clicked, so the mode is
            // the default, connecting always.
            for (int i : {1, 2}) {
                const CTcpClientData& tcp = m_pDevice->GetPort(i).m_tcpClient;
                QCOMPARE(QString::fromStdString(tcp.m_destination.m_strDescription), description);
                QCOMPARE(QString::fromStdString(tcp.m_destination.m_strAddress), destination);
                QCOMPARE(tcp.m_destination.m_nPort, port.toUInt());
                QCOMPARE(tcp.m_nService, int(CTcpClientData::SERVICE_TELNET));
                QCOMPARE(tcp.m_nConnectMode, int(CTcpClientData::CONNECT_ALWAYS));
            }
            // Ports that were not selected keep their empty destination.
            for (int i : {0, 3}) {
                QVERIFY(m_pDevice->GetPort(i).m_tcpClient.m_destination.m_strAddress.empty());
            }
            // Created once: Back and Next again show the same page.
            CWizardPage* next = m_h->Active();
            m_h->Back();
            QVERIFY(OnPage());
            m_h->Next();
            QCOMPARE(m_h->Active(), next);
            QCOMPARE(m_h->m_requested.size(), size_t{1});
            return;
        }
        QVERIFY(OnPage());
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        // Only the port message has a placeholder, filled with the protocol name; the others are
        // used as they stand in the string table.
        const std::string wanted =
            message == 5063 ? FormatString(message, "TCP") : LoadString(message);
        QCOMPARE(m_h->m_ui.m_messages[0].text, QString::fromStdString(wanted));
        QCOMPARE(m_h->m_ui.m_messages[0].caption, QStringLiteral("Zuvo Device Setup Wizard"));
        QCOMPARE(FocusedControlId(), focus);
        QVERIFY(m_h->m_requested.empty());
        // Telnet was chosen on the page, yet the ports still hold the raw service: nothing is
        // written until every check has passed.
        for (const CPortData& p : m_pDevice->m_ports) {
            QVERIFY(p.m_tcpClient.m_destination.m_strAddress.empty());
            QCOMPARE(p.m_tcpClient.m_nService, int(CTcpClientData::SERVICE_RAW));
        }
    }

    // The last row types 19 letters and keeps 16, "a" to "p". In the second, the hyphen stays and
    // the underscore is dropped, giving "my-host1".
    void keysRefused_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("letters in the port") << 1000 << "8a0b" << "80";
        QTest::newRow("hyphen in the destination") << 1038 << "my-host_1" << "my-host1";
        QTest::newRow("no blank in the destination") << 1038 << "a b" << "ab";
        QTest::newRow("blank in the description") << 1037 << "Line 2/x" << "Line 2x";
        QTest::newRow("description limit") << 1037 << "abcdefghijklmnopqrs" << "abcdefghijklmnop";
        // clang-format on
    }
    // The edit is emptied first, since the port starts as "0" and the typed characters would
    // otherwise mix with it. The keys then go in directly, one by one, as the filter sees them
    // from a user.
    void keysRefused() {
        QFETCH(int, control);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Open(Device(TERMORA, true));
        Enter(control, QString());
        QTest::keyClicks(Edit(control), typed);
        QCOMPARE(Edit(control)->text(), shown);
    }

    // The cue stands in for an empty destination while the edit has no focus.
    void destinationCue() {
        // Follows the cue through its states: shown at first, hidden by the click, and back once
        // the typed text is erased and the focus has moved on. The text "ab" takes two Backspaces.
        // The cue never counts as content, as the row "cue left showing" in nextChecks_data()
        // confirms.
        Open(Device(TERMORA, true));
        CFilterEdit* edit = Edit(1038);
        QVERIFY(edit->text().isEmpty());
        QVERIFY(edit->IsShowingCue());
        QCOMPARE(edit->placeholderText(), QStringLiteral("Enter IP address or host name"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(!edit->IsShowingCue());
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        Edit(1037)->setFocus();
        QVERIFY(edit->IsShowingCue());
        QCOMPARE(edit->placeholderText(), QStringLiteral("Enter IP address or host name"));
    }

    // Shown from the first port whichever ports are selected; the radio a
    // user clicks is the mode every selected port gets.
    void storedValuesAndConnectModes_data() {
        // Stored modes 1, 2 and 3 belong to the buttons 101, 1049 and 115, and the unknown mode 7
        // falls back to 101. A stored port of 0 shows the service's default, so Rlogin comes up
        // with 513. A service the product does not offer is shown as Raw TCP.
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("storedService");
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<QString>("shownService");
        QTest::addColumn<QString>("shownPort");
        QTest::addColumn<int>("shownRadio");
        QTest::addColumn<int>("clickedRadio");
        QTest::addColumn<int>("modeAfter");
        // clang-format off
        QTest::newRow("telnet, own port, on data") << TERMORA << 3 << 2323 << 3 << "Telnet" << "2323" << 115 << 1049 << 2;
        QTest::newRow("rlogin default, on dcd") << TERMORA << 2 << 0 << 2 << "Rlogin" << "513" << 1049 << 101 << 1;
        QTest::newRow("ssl, odd mode") << LINKRA << 4 << 8443 << 7 << "SSL" << "8443" << 101 << 115 << 3;
        QTest::newRow("rlogin on a linkra") << LINKRA << 2 << 0 << 1 << "Raw TCP" << "0" << 101 << 101 << 1;
        // clang-format on
    }
    void storedValuesAndConnectModes() {
        QFETCH(QString, product);
        QFETCH(int, storedService);
        QFETCH(int, storedPort);
        QFETCH(int, storedMode);
        QFETCH(QString, shownService);
        QFETCH(QString, shownPort);
        QFETCH(int, shownRadio);
        QFETCH(int, clickedRadio);
        QFETCH(int, modeAfter);
        auto device = Device(product.toLatin1().constData(), true);
        // Written to port 0, which is not selected, to show that the page takes its values from
        // the first port all the same.
        CTcpClientData& stored = device->GetPort(0).m_tcpClient;
        stored.m_destination.m_strDescription = "Scale";
        stored.m_destination.m_strAddress = "10.1.0.7";
        stored.m_destination.m_nPort = static_cast<uint32_t>(storedPort);
        stored.m_nService = storedService;
        stored.m_nConnectMode = storedMode;
        Open(std::move(device));

        QCOMPARE(Edit(1037)->text(), QStringLiteral("Scale"));
        QCOMPARE(Edit(1038)->text(), QStringLiteral("10.1.0.7"));
        QCOMPARE(Services()->currentText(), shownService);
        QCOMPARE(Edit(1000)->text(), shownPort);
        // Checks all three buttons, so exactly one may be set.
        for (int id : {101, 115, 1049}) {
            QCOMPARE(Radio(id)->isChecked(), id == shownRadio);
        }
        // One row is enough for the picture. The directory is created first because saving an
        // image does not create it.
        if (QTest::currentDataTag() == QByteArray("telnet, own port, on data")) {
            QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
            m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page152.png"));
        }

        ClickRadio(clickedRadio);
        // Next refuses port 0, so the Raw TCP row needs a real port before the connect mode can be
        // checked.
        if (shownPort == QLatin1String("0")) {
            Enter(1000, QStringLiteral("4000"));
        }
        m_h->Next();
        QVERIFY(m_h->m_ui.m_messages.empty());
        // The service compared is the one that was shown, not the one stored at the start: on the
        // Linkra the selected ports get Raw TCP although port 0 began with Rlogin.
        for (int i : {1, 2}) {
            const CTcpClientData& tcp = m_pDevice->GetPort(i).m_tcpClient;
            QCOMPARE(tcp.m_nConnectMode, modeAfter);
            QCOMPARE(QString::fromStdString(tcp.GetServiceText()), shownService);
        }
    }
};

QTEST_MAIN(CScenarioOutgoingTcpPageTest)
#include "ScenarioOutgoingTcpPageTest.moc"
