/*
 * Drives the UDP destination page with simulated mouse and keyboard input and checks what its list
 * shows, what the selected ports store and which messages appear. A test builds a device, passes
 * it to Open, acts through Enter, Add and the click helpers, then compares two snapshots in the
 * same text format: Rows for the list and Entries for a port. The device and page pointers are set
 * by Open and cleared in cleanup, so the helpers work only between those two calls.
 */
#include "pages/ScenarioOutgoingUdpPage.h"

#include "PageTestSupport.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QTreeWidget>

#include <memory>

namespace {

using zvtest::FocusedControlId;

const char* const PRODUCT = "Termora KX 4";

// Fills the record directly, without going through the page's input checks, so tests can seed a
// port or change it while the page is not showing.
CDestinationData Destination(const std::string& description, const std::string& address,
                             uint32_t port) {
    CDestinationData destination;
    destination.m_strDescription = description;
    destination.m_strAddress = address;
    destination.m_nPort = port;
    return destination;
}

// A picked device; dns: its reply carried a DNS server. Ports 2 and 4 are
// being configured; port 1 has a destination of its own.
std::unique_ptr<CDeviceData> Device(bool dns) {
    auto device = std::make_unique<CDeviceData>(4);
    CDiscoveredDevice found;
    found.m_productName = PRODUCT;
    // This flag decides which destination control the page shows: edit 1062 for a host name when
    // true, address field 1103 when false. addChecks asserts both cases.
    found.m_dnsReported = dns;
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = PRODUCT;
    // GetPort counts from zero, so indexes 1 and 3 are the ports 2 and 4 mentioned above.
    device->GetPort(1).m_nState = PORT_SELECTED;
    device->GetPort(3).m_nState = PORT_SELECTED;
    // This entry is a sentinel: the port is not selected, so tests compare it after Add and Remove
    // to prove that other ports stay untouched.
    device->GetPort(0).m_udpClient.AddDestination(Destination("Other", "10.9.9.9", 9));
    return device;
}

// "description|address|port" per entry, in list order.
QStringList Entries(const CPortData& port) {
    QStringList entries;
    for (const auto& d : port.m_udpClient.m_destinations) {
        entries << QStringLiteral("%1|%2|%3")
                       .arg(QString::fromStdString(d->m_strDescription),
                            QString::fromStdString(d->m_strAddress))
                       .arg(d->m_nPort);
    }
    return entries;
}

// The older systems' way of showing the sort direction.
class COwnArrowsUdpPage : public CScenarioOutgoingUdpPage {
protected:
    // With false, the page marks the sorted column with an icon in the header item and leaves the
    // header's own indicator hidden; the sorting test checks both styles.
    bool HeaderDrawsSortMarks() const override { return false; }
};

}  // namespace

class CScenarioOutgoingUdpPageTest : public QObject {
    Q_OBJECT

private:
    // The device is moved into the harness, so the raw pointers below must not be used once it has
    // been reset.
    std::unique_ptr<zvtest::CPageHarness> m_h;
    CDeviceData* m_pDevice = nullptr;
    CScenarioOutgoingUdpPage* m_pPage = nullptr;

    // Pass a page only when a test needs a subclass; with null a plain one is created. The
    // scenario is set before Push so that the page already has it when it is shown.
    void Open(std::unique_ptr<CDeviceData> device, CScenarioOutgoingUdpPage* page = nullptr) {
        m_pDevice = m_h->AddDevice(std::move(device));
        m_pPage = page ? page : new CScenarioOutgoingUdpPage;
        m_pPage->SetScenario(SCENARIO_UDP_CLIENT);
        m_h->Push(m_pPage, m_pDevice);
        QApplication::setActiveWindow(&m_h->m_sheet);
        // Focus checks and focusWidget depend on an active window, so the test waits for
        // activation before it sends input.
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
        QCoreApplication::processEvents();
    }
    // The ids used with this helper are 1061 for the description, 1062 for the host name and 1063
    // for the port.
    CFilterEdit* Edit(int id) const { return m_h->ControlAs<CFilterEdit>(id); }
    QTreeWidget* List() const { return m_h->ControlAs<QTreeWidget>(1064); }
    // Id 113 is Add and 1060 is Remove. Next and Back belong to the sheet and have their own
    // helpers below.
    QWidget* Button(int id) const { return m_h->Control(id); }
    bool NextEnabled() const { return m_h->m_sheet.Button(CWizardSheet::ID_NEXT)->isEnabled(); }
    bool BackEnabled() const { return m_h->m_sheet.Button(CWizardSheet::ID_BACK)->isEnabled(); }
    // Reads the rows from top to bottom as displayed, so a comparison checks the sort order as
    // well as the contents.
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = List()->topLevelItem(i);
            rows << QStringLiteral("%1|%2|%3").arg(item->text(0), item->text(1), item->text(2));
        }
        return rows;
    }
    // "=" followed by text pastes it, which is how characters the keys refuse get in.
    void Enter(int id, const QString& text) {
        CFilterEdit* edit = Edit(id);
        QTest::mouseClick(edit, Qt::LeftButton);
        // Old text is deleted first, so the new text replaces it. With an empty text no key
        // follows and the field stays empty, which the "no destination" and "no port" rows need.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        if (text.startsWith(QLatin1Char('='))) {
            // The marker is cut off, so "=Log_1" pastes Log_1. Pasting goes round the key filter,
            // which leaves the check made by Add as the one under test.
            QApplication::clipboard()->setText(text.mid(1));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    void TypeAddress(const QString& text) {
        auto* field = m_h->ControlAs<CIpAddressEdit>(1103);
        // Nothing is cleared here. Repeated calls rely on a successful Add leaving the field
        // blank, which addChecks verifies.
        QTest::mouseClick(field->PartEdit(0), Qt::LeftButton);
        for (QChar ch : text) {
            // The focus is looked up again for each character because typing an address can move
            // it from one part to the next.
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        }
    }
    void Add(const QString& description, const QString& destination, const QString& port) {
        Enter(1061, description);
        // Uses whichever destination control the device made visible, so tests for both kinds of
        // device can share this helper.
        if (Edit(1062)->isVisible()) {
            Enter(1062, destination);
        } else {
            TypeAddress(destination);
        }
        Enter(1063, port);
        QTest::mouseClick(Button(113), Qt::LeftButton);
    }
    void ClickRow(int row) {
        // The row must be scrolled into view first, because visualItemRect is in viewport
        // coordinates and a click outside the viewport would miss. Row 40 of a 64-row list may
        // need this.
        List()->scrollToItem(List()->topLevelItem(row));
        const QRect rect = List()->visualItemRect(List()->topLevelItem(row));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void ClickHeader(int column) {
        QHeaderView* header = List()->header();
        // Aims at the middle of the section, away from the edges where a drag would resize
        // columns. A section at 100 that is 60 wide is clicked at 130.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

private slots:
    // Qt Test calls init and cleanup around every data row as well as every plain test, so
    // messages and stored destinations never carry over.
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    // A message of 0 means the entry is accepted; otherwise it is the string id of the expected
    // message. The focus column names the control to correct, or 1061 after success, ready for the
    // next entry.
    void addChecks_data() {
        QTest::addColumn<bool>("dns");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("destination");  // typed into the edit or the IP field
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("row");  // empty: refused
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("focus");
        // clang-format off
        QTest::newRow("host name") << true << "Log 1" << "loghost.example" << "514" << "Log 1|loghost.example|514" << 0 << 1061;
        // 65535 is the upper bound of the accepted range; the "port 65536" row below tests the
        // first value beyond it.
        QTest::newRow("address, highest port") << false << "" << "10.1.0.9" << "65535" << "|10.1.0.9|65535" << 0 << 1061;
        // The port is stored as a number, so the typed "0080" is listed as 80.
        QTest::newRow("leading zeros read as stored") << true << "Log" << "10.1.0.9" << "0080" << "Log|10.1.0.9|80" << 0 << 1061;
        QTest::newRow("pasted underscore in description") << true << "=Log_1" << "host" << "514" << "" << 5061 << 1061;
        QTest::newRow("no destination") << true << "Log" << "" << "514" << "" << 5062 << 1062;
        QTest::newRow("pasted hyphen in destination") << true << "Log" << "=log-host" << "514" << "" << 5062 << 1062;
        // "10.1" fills two of the four parts, so the field is neither blank nor a complete
        // address.
        QTest::newRow("incomplete address") << false << "Log" << "10.1" << "514" << "" << 5081 << 1103;
        QTest::newRow("port 0") << true << "Log" << "host" << "0" << "" << 5063 << 1063;
        // Five digits pass the length limit of the edit, so this value can be typed in full and
        // has to be refused by the range check in Add.
        QTest::newRow("port 65536") << true << "Log" << "host" << "65536" << "" << 5063 << 1063;
        QTest::newRow("no port") << true << "Log" << "host" << "" << "" << 5063 << 1063;
        // clang-format on
    }
    void addChecks() {
        QFETCH(bool, dns);
        QFETCH(QString, description);
        QFETCH(QString, destination);
        QFETCH(QString, port);
        QFETCH(QString, row);
        QFETCH(int, message);
        QFETCH(int, focus);
        Open(Device(dns));
        QCOMPARE(Edit(1062)->isVisible(), dns);
        QCOMPARE(m_h->Control(1103)->isVisible(), !dns);
        Add(description, destination, port);
        QCOMPARE(FocusedControlId(), focus);

        if (message == 0) {
            QVERIFY(m_h->m_ui.m_messages.empty());
            QCOMPARE(Rows(), QStringList{row});
            // Both selected ports must hold the new entry, and nothing else.
            for (int i : {1, 3}) {
                QCOMPARE(Entries(m_pDevice->GetPort(i)), QStringList{row});
            }
            QCOMPARE(Entries(m_pDevice->GetPort(0)), QStringList{"Other|10.9.9.9|9"});
            // The inputs are ready for the next destination.
            QVERIFY(Edit(1061)->text().isEmpty() && Edit(1062)->text().isEmpty() &&
                    Edit(1063)->text().isEmpty());
            // The address field must be blank as well, including when it is the hidden one.
            QVERIFY(m_h->ControlAs<CIpAddressEdit>(1103)->IsBlank());
            return;
        }
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        // The text for 5063 takes the protocol name as an argument; the other messages are loaded
        // unchanged.
        const std::string wanted =
            message == 5063 ? FormatString(message, "UDP") : LoadString(message);
        QCOMPARE(m_h->m_ui.m_messages[0].text, QString::fromStdString(wanted));
        // A refused entry must leave no trace, neither in the list nor in either selected port.
        QVERIFY(Rows().isEmpty());
        QVERIFY(m_pDevice->GetPort(1).m_udpClient.m_destinations.empty());
        QVERIFY(m_pDevice->GetPort(3).m_udpClient.m_destinations.empty());
    }

    void keysRefused_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("no hyphen in the destination") << 1062 << "log-host.lan" << "loghost.lan";
        // Hyphen and blank are accepted here while the underscore is dropped, so "a_b" ends up as
        // "ab". The destination above drops the hyphen but keeps the dot.
        QTest::newRow("hyphen and blank in the description") << 1061 << "Log-1 a_b" << "Log-1 ab";
        QTest::newRow("letters in the port") << 1063 << "5x1y4" << "514";
        // The limit is on length, not value: the sixth digit is ignored.
        QTest::newRow("port limit") << 1063 << "123456" << "12345";
        // clang-format on
    }
    void keysRefused() {
        QFETCH(int, control);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Open(Device(true));
        Enter(control, typed);
        QCOMPARE(Edit(control)->text(), shown);
    }

    void twoSelectedPortsGetAndLoseTheSameDestination() {
        Open(Device(true));
        Add(QStringLiteral("A"), QStringLiteral("host1"), QStringLiteral("1001"));
        Add(QStringLiteral("B"), QStringLiteral("host2"), QStringLiteral("1002"));
        Add(QStringLiteral("C"), QStringLiteral("host3"), QStringLiteral("1003"));
        const QStringList all{"A|host1|1001", "B|host2|1002", "C|host3|1003"};
        QCOMPARE(Entries(m_pDevice->GetPort(1)), all);
        QCOMPARE(Entries(m_pDevice->GetPort(3)), all);

        // Row 1 is B, the middle entry, so a removal that took the first or last row would be
        // noticed.
        ClickRow(1);
        QTest::mouseClick(Button(1060), Qt::LeftButton);
        const QStringList left{"A|host1|1001", "C|host3|1003"};
        QCOMPARE(Rows(), left);
        QCOMPARE(Entries(m_pDevice->GetPort(1)), left);
        QCOMPARE(Entries(m_pDevice->GetPort(3)), left);
        QCOMPARE(Entries(m_pDevice->GetPort(0)), QStringList{"Other|10.9.9.9|9"});
        // The first row is selected for the next Remove.
        QCOMPARE(List()->selectedItems().size(), 1);
        QCOMPARE(List()->indexOfTopLevelItem(List()->selectedItems().front()), 0);
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page153.png"));

        // Next clears the inputs; coming back shows what is stored.
        Enter(1061, QStringLiteral("typed"));
        m_h->Next();
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SETTINGS});
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
        QCOMPARE(m_h->Active()->GetScenario(), uint(SCENARIO_UDP_CLIENT));
        CWizardPage* next = m_h->Active();
        // Changes the stored data while the page is hidden. The row for host0 can appear after
        // Back only if the page reads the port again, and it must be sorted in between A and C.
        m_pDevice->GetPort(1).m_udpClient.AddDestination(Destination("B", "host0", 7));
        m_h->Back();
        QCOMPARE(Rows(), (QStringList{"A|host1|1001", "B|host0|7", "C|host3|1003"}));
        QVERIFY(Edit(1061)->text().isEmpty());
        m_h->Next();
        QCOMPARE(m_h->Active(), next);
        // The second Next returned to the same page object, so no further page was requested.
        QCOMPARE(m_h->m_requested.size(), size_t{1});
    }

    void buttonRules() {
        auto device = Device(false);
        Open(std::move(device));
        // Empty: only Add and Back.
        QVERIFY(Button(113)->isEnabled() && !Button(1060)->isEnabled());
        QVERIFY(BackEnabled() && !NextEnabled());
        m_h->Next();
        // The page must stay even when Next is triggered with an empty list. The cast gives
        // QCOMPARE two operands of the same type.
        QCOMPARE(m_h->Active(), static_cast<CWizardPage*>(m_pPage));

        Add(QStringLiteral("First"), QStringLiteral("10.1.0.1"), QStringLiteral("2000"));
        QVERIFY(Button(113)->isEnabled() && Button(1060)->isEnabled());
        QVERIFY(BackEnabled() && NextEnabled());

        // Up to 64 through the page, then Add goes off.
        for (int i = 2; i <= 64; ++i) {
            // "First" is already in the list, so counting from 2 to 64 adds 63 more and ends
            // exactly at the limit.
            Add(QStringLiteral("D%1").arg(i), QStringLiteral("10.1.0.%1").arg(i),
                QStringLiteral("2000"));
        }
        QCOMPARE(List()->topLevelItemCount(), 64);
        QCOMPARE(m_pDevice->GetPort(3).m_udpClient.m_destinations.size(), size_t{64});
        QVERIFY(!Button(113)->isEnabled() && Button(1060)->isEnabled());
        QVERIFY(NextEnabled());

        // Removing without a selection changes nothing.
        List()->clearSelection();
        QTest::mouseClick(Button(1060), Qt::LeftButton);
        QCOMPARE(List()->topLevelItemCount(), 64);

        // The list takes the focus with nothing selected, which selects the
        // first row; the click must still remove the row it was on.
        ClickRow(40);
        // The text is read from the list instead of being worked out from the loop, so the check
        // holds whatever order the rows are in.
        const QString clicked = Rows().at(40);
        QTest::mouseClick(Button(1060), Qt::LeftButton);
        QCOMPARE(List()->topLevelItemCount(), 63);
        QVERIFY(!Rows().contains(clicked));
        QVERIFY(!Entries(m_pDevice->GetPort(1)).contains(clicked));
        // One removal takes the list from 64 to 63, which must switch Add on again.
        QVERIFY(Button(113)->isEnabled());
        // Needs each Remove to leave a row selected; without a selection the click would change
        // nothing and the loop would not end.
        while (List()->topLevelItemCount() > 0) {
            QTest::mouseClick(Button(1060), Qt::LeftButton);
        }
        QVERIFY(m_pDevice->GetPort(1).m_udpClient.m_destinations.empty());
        QVERIFY(!Button(1060)->isEnabled() && !NextEnabled() && BackEnabled());
    }

    // The list taking the focus with nothing selected selects the first row.
    void focusSelectsFirstRow() {
        auto device = Device(true);
        // B is stored before A, so finding A selected below shows that the first displayed row is
        // taken, not the first stored one.
        device->GetPort(1).m_udpClient.AddDestination(Destination("B", "b", 2));
        device->GetPort(1).m_udpClient.AddDestination(Destination("A", "a", 1));
        Open(std::move(device));
        QVERIFY(List()->selectedItems().isEmpty());
        Edit(1063)->setFocus();
        // Tab is sent twice, from the port edit to Add and from there to the list, so the list
        // gets its focus from the keyboard and no click can select a row.
        QTest::keyClick(Edit(1063), Qt::Key_Tab);  // Add
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List()));
        QCOMPARE(List()->selectedItems().size(), 1);
        QCOMPARE(List()->selectedItems().front()->text(0), QStringLiteral("A"));
    }

    void sorting_data() {
        QTest::addColumn<bool>("headerMarks");
        QTest::newRow("header's own marks") << true;
        QTest::newRow("own arrow pictures") << false;
    }
    void sorting() {
        QFETCH(bool, headerMarks);
        auto device = Device(true);
        // The values separate the possible sort rules. Ports by value run 9, 10, 100, but as text
        // 10, 100, 9. By bytes "Zeta" comes before "alpha", while ignoring case would put it last.
        for (const auto& d : {Destination("b", "Zeta", 100), Destination("B", "alpha", 9),
                              Destination("a", "beta", 10)}) {
            device->GetPort(1).m_udpClient.AddDestination(d);
        }
        Open(std::move(device), headerMarks ? new CScenarioOutgoingUdpPage : new COwnArrowsUdpPage);
        QHeaderView* header = List()->header();
        QTreeWidgetItem* titles = List()->headerItem();
        // The description alone identifies a row here, since "b" and "B" differ in case.
        auto order = [this] {
            QStringList keys;
            for (const QString& row : Rows()) {
                keys << row.section(QLatin1Char('|'), 0, 0);
            }
            return keys.join(QLatin1Char(','));
        };
        QCOMPARE(titles->text(0), QStringLiteral("Description"));
        QCOMPARE(titles->text(1), QStringLiteral("Destination"));
        QCOMPARE(titles->text(2), QStringLiteral("UDP Port"));
        // Descriptions byte by byte: capitals first.
        QCOMPARE(order(), QStringLiteral("B,a,b"));
        // Checks that the page's sort state and the visible mark agree, and that just one of the
        // two mark styles is in use, on the sorted column only.
        auto checkMark = [&](int column, bool descending) {
            QCOMPARE(m_pPage->GetSortColumn(), column);
            QCOMPARE(m_pPage->IsSortDescending(), descending);
            QCOMPARE(header->isSortIndicatorShown(), headerMarks);
            if (headerMarks) {
                QCOMPARE(header->sortIndicatorSection(), column);
                QCOMPARE(header->sortIndicatorOrder(),
                         descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            }
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(!titles->icon(c).isNull(), !headerMarks && c == column);
            }
        };
        checkMark(0, false);

        // Selects "b" with destination Zeta, which is in the last row now; the sorts below move it
        // and the selection has to follow.
        ClickRow(2);
        ClickHeader(2);  // ports by value, not as text
        QCOMPARE(order(), QStringLiteral("B,a,b"));
        checkMark(2, false);
        ClickHeader(2);
        QCOMPARE(order(), QStringLiteral("b,a,B"));
        checkMark(2, true);
        ClickHeader(1);  // another column starts ascending
        // Ascending by bytes gives Zeta, alpha, beta, hence b, B, a. Keeping the previous
        // descending order would give a, B, b.
        QCOMPARE(order(), QStringLiteral("b,B,a"));
        checkMark(1, false);
        // The selected row moves with its destination.
        QCOMPARE(List()->selectedItems().front()->text(1), QStringLiteral("Zeta"));

        // Coming back sorts the stored rows the same way.
        m_h->Next();
        m_h->Back();
        QCOMPARE(order(), QStringLiteral("b,B,a"));
        checkMark(1, false);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated .moc has to be included
// after it.
QTEST_MAIN(CScenarioOutgoingUdpPageTest)
#include "ScenarioOutgoingUdpPageTest.moc"
