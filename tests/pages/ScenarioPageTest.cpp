/*
 * Checks the scenario page: which entries it offers for a product, firmware and set of port
 * states, whether its drop-down, scroll bar and description stay in step, and what Next records
 * and opens. Device builds a discovery record with one port per given state, and Open puts a page
 * over one of four scenario tables on top of it. The tests then operate the controls and read the
 * outcome from the page, the ports and the harness's record of requested pages and help topics.
 * Indexes refer to the offered entries, which can be fewer than those in the table.
 */
#include "pages/ScenarioPage.h"

#include "PageTestSupport.h"
#include "config/Scenarios.h"
#include "wizard/HtmlDescriptionCtrl.h"
#include "wizard/PageFlow.h"
#include "wizard/ScenarioLists.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {

// Firmware texts that pass every column of their product's row.
const char kQuarrow[] = "Quarrow 4-Port Device Server";
const char kQuarrowFirmware[] = "Version 47132598_A 06/2006";
const char kModemModel[] = "Termora KX 3 + Modem";
const char kModemFirmware[] = "Version 47132193_L 01/2005";

// Keeps a table's pointer together with its length, which the pointer alone does not carry. It
// refers to the table and copies nothing.
struct ListRef {
    const SCENARIO_ENTRY* entries;
    std::size_t count;
};

// The data rows choose a table by number: 1 modem, 2 incoming, 3 outgoing. Zero, like any other
// number, gives the main table.
ListRef List(int list) {
    switch (list) {
    case 1:
        return {SCENARIO_LIST_MODEM, SCENARIO_LIST_MODEM_COUNT};
    case 2:
        return {SCENARIO_LIST_INCOMING, SCENARIO_LIST_INCOMING_COUNT};
    case 3:
        return {SCENARIO_LIST_OUTGOING, SCENARIO_LIST_OUTGOING_COUNT};
    default:
        return {SCENARIO_LIST_MAIN, SCENARIO_LIST_MAIN_COUNT};
    }
}

// Returns the whole table in its own order, which is the expected drop-down content when no entry
// is filtered out.
QStringList Names(int list) {
    QStringList names;
    const ListRef ref = List(list);
    for (std::size_t k = 0; k < ref.count; ++k) {
        names << QString::fromUtf8(ref.entries[k].pszName);
    }
    return names;
}

// states: one per port (PORT_*).
std::unique_ptr<CDeviceData> Device(const char* product, const char* firmware,
                                    const QList<int>& states) {
    // The length of states sets the number of ports, so states[k] and GetPort(k) always belong
    // together.
    auto device = std::make_unique<CDeviceData>(static_cast<int>(states.size()));
    device->m_strProductName = product;
    CDiscoveredDevice& record = device->m_network.m_discovered;
    record.m_productName = product;
    record.m_firmwareVersion = firmware;
    record.m_replyLevel = 2;
    record.m_portCount = static_cast<uint8_t>(states.size());
    // Takes no arguments and so depends on what the record holds; the product, firmware and reply
    // fields have to be filled in before this call.
    record.ComputeSupportState();
    for (int k = 0; k < states.size(); ++k) {
        device->GetPort(k).m_nState = states[k];
    }
    return device;
}

// Reports the platform as NT 4 or older, or as unknown.
class COldWindowsScenarioPage : public CScenarioPage {
public:
    COldWindowsScenarioPage(int major, const SCENARIO_ENTRY* list, std::size_t count)
        : CScenarioPage(list, count), m_nMajor(major) {}

protected:
    // Replaces the version lookup with a fixed number, so the result does not depend on the
    // machine running the test. A value of 5 is also passed, to cover the branch for a current
    // system.
    int WindowsMajorVersion() const override { return m_nMajor; }

private:
    // Zero stands for a version that could not be determined.
    int m_nMajor;
};

}  // namespace

class CScenarioPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageHarness> m_h;
    CDeviceData* m_device = nullptr;
    CScenarioPage* m_page = nullptr;

    // When a page is passed in it already has its table, so the list number has no effect.
    void Open(std::unique_ptr<CDeviceData> device, int list = 0, CScenarioPage* page = nullptr) {
        m_device = m_h->AddDevice(std::move(device));
        const ListRef ref = List(list);
        m_page = m_h->Push(page ? page : new CScenarioPage(ref.entries, ref.count), m_device);
        QCOMPARE(m_h->Active(), m_page);
    }
    // The three controls that must agree are the drop-down 1125, the scroll bar 1119 and the
    // description 1112.
    QComboBox* Combo() const { return m_h->ControlAs<QComboBox>(1125); }
    QScrollBar* Scroll() const { return m_h->ControlAs<QScrollBar>(1119); }
    CHtmlDescriptionCtrl* Description() const {
        return m_h->ControlAs<CHtmlDescriptionCtrl>(1112);
    }
    QStringList ComboItems() const {
        QStringList items;
        for (int k = 0; k < Combo()->count(); ++k) {
            items << Combo()->itemText(k);
        }
        return items;
    }
    // Picks the entry from the open drop-down with the mouse.
    void Choose(const QString& name) {
        QComboBox* combo = Combo();
        // findText compares the whole text and returns -1 when there is no match, so "Modem"
        // cannot pick a longer name, and an entry that is not offered fails with its name in the
        // message.
        const int index = combo->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The popup has to be on screen before the click, since the item's position is taken from
        // its laid-out view.
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        // The popup may close a little after the click, so this polls until it is hidden instead
        // of checking once.
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentIndex(), index);
    }
    // Drop-down, scroll bar and description all on entry index.
    void VerifyShown(int index) const {
        // The index counts within the entries offered for this device, not within the full table.
        const auto& shown = m_page->Shown();
        QCOMPARE(Combo()->currentIndex(), index);
        QCOMPARE(Scroll()->value(), index);
        QVERIFY(Description());
        QCOMPARE(Description()->source().fileName(), QString::fromUtf8(shown[index].pszHtml));
        // Looking for the heading in the document proves that the right text was loaded, which the
        // source name alone would not show. find returns a null cursor when the text is absent.
        QVERIFY(!Description()
                     ->document()
                     ->find(QStringLiteral("Scenario: ") + QString::fromUtf8(shown[index].pszName))
                     .isNull());
    }
    QPoint MoreLink() const {
        QTextDocument* document = Description()->document();
        const QTextCursor found = document->find(QStringLiteral("More..."));
        QTextCursor middle(document);
        // Takes a position inside the link text so that the click lands on it. A selection from
        // 100 to 107 gives 103.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        // cursorRect is in viewport coordinates, so the point can go straight to a click on the
        // viewport.
        return Description()->cursorRect(middle).center();
    }

private slots:
    // Runs before every data row too, so each one starts with no requested pages and no help
    // topics.
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        m_page = nullptr;
        m_device = nullptr;
        m_h.reset();
    }

    // The expected column holds the exact entries in display order; the title depends on the table
    // alone, not on what was filtered out.
    void offeredScenariosAndTitles_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("title");

        const int N = PORT_NOT_CONFIGURED, S = PORT_SELECTED;
        const QStringList custom{QStringLiteral("Custom Configuration")};
        const QString mainTitle = QStringLiteral("Select Scenario");
        const QString modemTitle = QStringLiteral("Select Modem Scenario");
        const QString inTitle = QStringLiteral("Select Incoming Network Scenario");
        const QString outTitle = QStringLiteral("Select Outgoing Network Scenario");

        // Row 3 wants revision K for column 0.
        QTest::newRow("firmware fails column 0, main")
            << "Termora KX 4" << "Version 47132193_G 03/2003" << QList<int>{S, N, N, N} << 0
            << custom << mainTitle;
        // The same failing firmware reduces the modem table to the custom entry as well, under
        // that table's own title.
        QTest::newRow("firmware fails column 0, modem")
            << "Termora KX 4" << "Version 47132193_G 03/2003" << QList<int>{S, N, N, N} << 1
            << custom << modemTitle;
        // The firmware is one that passes for the modem model, so it is the unknown product name
        // that leaves just the custom entry.
        QTest::newRow("unknown model") << "Acme Serial Box" << kModemFirmware
                                       << QList<int>{S} << 0 << custom << mainTitle;
        // With port index 0 selected, this model's main list shrinks to three entries, even though
        // a second port is selected too.
        QTest::newRow("modem line selected, main")
            << kModemModel << kModemFirmware << QList<int>{S, S, N} << 0
            << QStringList{"Comvia (COM Port Redirection)", "Modem", "Custom Configuration"}
            << mainTitle;
        QTest::newRow("modem line selected, modem") << kModemModel << kModemFirmware
                                                    << QList<int>{S, N, N} << 1 << Names(1)
                                                    << modemTitle;
        // For the modem line the incoming and outgoing tables have nothing to offer but the custom
        // entry.
        QTest::newRow("modem line selected, incoming")
            << kModemModel << kModemFirmware << QList<int>{S, N, N} << 2 << custom << inTitle;
        QTest::newRow("modem line selected, outgoing")
            << kModemModel << kModemFirmware << QList<int>{S, N, N} << 3 << custom << outTitle;
        // Same model and firmware as above, but port index 0 is not selected, and the main table
        // comes back in full. The selection makes the difference, not the model.
        QTest::newRow("modem model, port 2 only") << kModemModel << kModemFirmware
                                                  << QList<int>{N, S, N} << 0 << Names(0)
                                                  << mainTitle;
        // Adds one row per table for a product that passes every column, so nothing may be
        // filtered and each table must appear whole under its own title.
        for (int list = 0; list < 4; ++list) {
            QTest::addRow("full model, list %d", list)
                << kQuarrow << kQuarrowFirmware << QList<int>{S, N, N, N} << list << Names(list)
                << QStringList{mainTitle, modemTitle, inTitle, outTitle}[list];
        }
        // Columns 1 and 7 pass; 2 to 6 and 8 to 10 do not.
        QTest::newRow("partial model, main")
            << "Zuvo Solo GH" << "Version 47132290_D 2005" << QList<int>{S} << 0
            << QStringList{"Comvia (COM Port Redirection)", "Modem", "Serial Bridge",
                           "Incoming Network Connection", "Outgoing Network Connection",
                           "Custom Configuration"}
            << mainTitle;
        // The same device as in the row before, now with the incoming table: three connection
        // types remain beside the custom entry.
        QTest::newRow("partial model, incoming")
            << "Zuvo Solo GH" << "Version 47132290_D 2005" << QList<int>{S} << 2
            << QStringList{"Incoming TCP Connection", "Incoming Telnet Connection",
                           "Incoming UDP Connection", "Custom Configuration"}
            << inTitle;
        // "*" rows pass whatever the firmware says; columns 3, 8, 9 and 10 are empty.
        QTest::newRow("any firmware, modem") << "Zuvo Linkra Wi-NQ" << "" << QList<int>{S} << 1
                                             << QStringList{"Comvia (COM Port Redirection)",
                                                            "Custom Configuration"}
                                             << modemTitle;
    }
    void offeredScenariosAndTitles() {
        QFETCH(QString, product);
        QFETCH(QString, firmware);
        QFETCH(QList<int>, states);
        QFETCH(int, list);
        QFETCH(QStringList, expected);
        QFETCH(QString, title);

        // The temporary byte arrays live until the end of this full statement, so the pointers
        // stay valid while Device copies the text.
        Open(Device(product.toUtf8().constData(), firmware.toUtf8().constData(), states), list);
        QCOMPARE(ComboItems(), expected);
        QCOMPARE(Scroll()->minimum(), 0);
        // The scroll bar has one position per entry. With the custom entry alone the range is 0 to
        // 0, and with six entries it is 0 to 5.
        QCOMPARE(Scroll()->maximum(), expected.size() - 1);
        VerifyShown(0);
        QCOMPARE(m_page->GetDlgItemText(1002), title);
        QVERIFY(m_page->GetDlgItemText(1003).endsWith(
            QStringLiteral("best describes how you will use your Zuvo device.")));
        QCOMPARE(m_page->GetStep(), 2);
    }

    void dropDownAndScrollBarInStep() {
        Open(Device(kQuarrow, kQuarrowFirmware, {PORT_SELECTED, 1, 1, 1}));
        // Taking the last index from the table is valid here because this product has no entries
        // filtered out.
        const int last = static_cast<int>(SCENARIO_LIST_MAIN_COUNT) - 1;

        QTest::keyClick(Combo(), Qt::Key_Down);
        VerifyShown(1);
        // A page step moves by a single entry, just like the arrow keys, so this goes from 1 to 2.
        QTest::keyClick(Scroll(), Qt::Key_PageDown);
        VerifyShown(2);
        QTest::keyClick(Scroll(), Qt::Key_End);
        VerifyShown(last);
        // Past either end nothing moves.
        QTest::keyClick(Scroll(), Qt::Key_Down);
        VerifyShown(last);
        QTest::keyClick(Scroll(), Qt::Key_Home);
        VerifyShown(0);
        QTest::keyClick(Scroll(), Qt::Key_Up);
        VerifyShown(0);
        // The arrow at the bottom of the bar.
        QTest::mouseClick(Scroll(), Qt::LeftButton, {},
                          QPoint(Scroll()->width() / 2, Scroll()->height() - 4));
        VerifyShown(1);
        Choose(QStringLiteral("Serial Bridge"));
        // Serial Bridge is at index 6 in the unfiltered main table; for the partial model above it
        // would be at 2.
        VerifyShown(6);

        // Saving an image does not create folders, so the directory has to exist first.
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        QVERIFY(m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page121.png")));
    }

    void helpOpensTheShownScenario() {
        Open(Device(kQuarrow, kQuarrowFirmware, {PORT_SELECTED, 1, 1, 1}));
        m_h->m_sheet.activateWindow();
        // The key press and the click below are meant for an active window, so the test waits
        // until the sheet is one.
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));

        Choose(QStringLiteral("Serial Bridge"));
        // F1 goes to the sheet, not to a control of the page, and must still open the topic of the
        // scenario on display.
        QTest::keyClick(&m_h->m_sheet, Qt::Key_F1);
        QCOMPARE(m_h->m_ui.m_helpTopics, std::vector<int>{508});

        QTest::keyClick(Scroll(), Qt::Key_End);
        QTest::mouseClick(Description()->viewport(), Qt::LeftButton, {}, MoreLink());
        // The harness appends each topic, so the F1 topic stays first and the one opened by the
        // link follows.
        QCOMPARE(m_h->m_ui.m_helpTopics, (std::vector<int>{508, 520}));
        // Nothing was followed: the description still shows its page.
        VerifyShown(static_cast<int>(SCENARIO_LIST_MAIN_COUNT) - 1);
    }

    // Covers entries that finish the selected ports at once. The page that comes next depends on
    // whether ports are left to configure and on the product.
    void directEntries_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<unsigned int>("nextType");

        const int N = PORT_NOT_CONFIGURED, S = PORT_SELECTED, C = PORT_CONFIGURED;
        const QString custom = QStringLiteral("Custom Configuration");
        // Indexes 1 and 3 become configured and 0 already was, but 2 is still not configured, so
        // the user is sent back to choose ports.
        QTest::newRow("ports left") << kQuarrow << QList<int>{C, S, N, S} << 0 << custom
                                    << int(SCENARIO_CUSTOM) << unsigned(PAGE_PORT_SELECTION);
        // Here the two selected ports were the last ones open. Once they are configured none is
        // left, and the summary follows.
        QTest::newRow("none left") << kQuarrow << QList<int>{C, S, C, S} << 0 << custom
                                   << int(SCENARIO_CUSTOM) << unsigned(PAGE_SUMMARY);
        // An unknown product goes to the summary even though its second port is not configured.
        QTest::newRow("unknown model") << "Acme Serial Box" << QList<int>{S, N} << 0 << custom
                                       << int(SCENARIO_CUSTOM) << unsigned(PAGE_SUMMARY);
        QTest::newRow("modem comvia") << kQuarrow << QList<int>{S, N, N, N} << 1
                                      << "Comvia (COM Port Redirection)" << int(SCENARIO_COMVIA)
                                      << unsigned(PAGE_PORT_SELECTION);
        QTest::newRow("outgoing custom") << kQuarrow << QList<int>{S, C, C, C} << 3 << custom
                                         << int(SCENARIO_CUSTOM) << unsigned(PAGE_SUMMARY);
    }
    void directEntries() {
        QFETCH(QString, product);
        QFETCH(QList<int>, states);
        QFETCH(int, list);
        QFETCH(QString, entry);
        QFETCH(int, scenario);
        QFETCH(unsigned int, nextType);

        // The firmware is the same for every row, so the product name decides whether the device
        // is recognised.
        Open(Device(product.toUtf8().constData(), kQuarrowFirmware, states), list);
        Choose(entry);
        m_h->Next();

        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{nextType});
        QCOMPARE(m_h->ActiveType(), nextType);
        QCOMPARE(m_h->Active()->GetDevice(), m_device);
        QCOMPARE(m_h->Active()->GetScenario(), unsigned(scenario));
        QCOMPARE(m_page->GetScenario(), unsigned(scenario));
        for (int k = 0; k < states.size(); ++k) {
            const CPortData& port = m_device->GetPort(k);
            // Only ports selected at the start may change. The others must keep their state and
            // have no scenario, including those that were already configured.
            if (states[k] == PORT_SELECTED) {
                QCOMPARE(port.m_nState, int(PORT_CONFIGURED));
                QCOMPARE(port.m_nScenario, scenario);
            } else {
                QCOMPARE(port.m_nState, states[k]);
                QCOMPARE(port.m_nScenario, int(SCENARIO_NONE));
            }
        }
        // A direct choice is not remembered for the next visit.
        QCOMPARE(m_page->GetSelected(), 0);
    }

    void nonDirectEntryKeepsPortsSelected() {
        Open(Device(kModemModel, kModemFirmware, {PORT_SELECTED, PORT_NOT_CONFIGURED, 1}));
        Choose(QStringLiteral("Modem"));
        m_h->Next();

        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_SCENARIO_MODEM));
        QCOMPARE(m_h->Active()->GetScenario(), unsigned(SCENARIO_MODEM));
        // The scenario is recorded on the port at once, but its state stays at selected, unlike
        // with the direct entries above.
        QCOMPARE(m_device->GetPort(0).m_nState, int(PORT_SELECTED));
        QCOMPARE(m_device->GetPort(0).m_nScenario, int(SCENARIO_MODEM));
        QCOMPARE(m_device->GetPort(1).m_nScenario, int(SCENARIO_NONE));

        // Coming back shows the entry chosen last, wherever the user had
        // moved the drop-down before.
        m_h->Back();
        QCOMPARE(m_h->Active(), m_page);
        // Modem is at index 1 because this model offers three entries while its port index 0 is
        // selected: Comvia, Modem and the custom one.
        VerifyShown(1);
    }

    void nextPageCachedByType() {
        Open(Device(kQuarrow, kQuarrowFirmware, {PORT_SELECTED, 1, 1, 1}));
        Choose(QStringLiteral("Printer"));
        m_h->Next();
        // QPointer turns null when the page is deleted, so the test can tell a kept page from a
        // destroyed one without touching freed memory.
        QPointer<CWizardPage> settings = m_h->Active();
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_PORT_SETTINGS));

        // Same type: the page is kept, and now works for the new choice.
        m_h->Back();
        // Printer is not a direct entry, so its index is remembered and shown again.
        VerifyShown(3);
        Choose(QStringLiteral("Terminal"));
        m_h->Next();
        // Printer and Terminal both lead to the port settings page, so the same object is used
        // again and must take over the new scenario.
        QCOMPARE(m_h->Active(), settings.data());
        QCOMPARE(settings->GetScenario(), unsigned(SCENARIO_TERMINAL));
        QCOMPARE(m_device->GetPort(0).m_nScenario, int(SCENARIO_TERMINAL));

        // Another type: a new page, the old one is gone.
        m_h->Back();
        Choose(QStringLiteral("Outgoing Network Connection"));
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_SCENARIO_OUTGOING));
        // The choice led to a different page type, so the settings page must have been destroyed,
        // not merely hidden.
        QVERIFY(settings.isNull());
        QPointer<CWizardPage> outgoing = m_h->Active();

        // A direct choice replaces it too.
        m_h->Back();
        Choose(QStringLiteral("Custom Configuration"));
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_PORT_SELECTION));
        QVERIFY(outgoing.isNull());
        // Next was used four times but only three pages were requested, because Terminal reused
        // the one made for Printer.
        QCOMPARE(m_h->m_requested, (std::vector<unsigned int>{PAGE_PORT_SETTINGS,
                                                              PAGE_SCENARIO_OUTGOING,
                                                              PAGE_PORT_SELECTION}));
    }

    // The first entry leads either to its own settings page or straight on, depending on the major
    // version. The state column shows whether the port was finished on the spot.
    void redirectorPageNeedsCurrentWindows_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<unsigned int>("nextType");
        QTest::addColumn<int>("state");
        QTest::newRow("NT 4") << 4 << unsigned(PAGE_PORT_SELECTION) << int(PORT_CONFIGURED);
        // An unknown version is treated like an old one: the port is configured directly and the
        // settings page is skipped.
        QTest::newRow("unknown") << 0 << unsigned(PAGE_PORT_SELECTION) << int(PORT_CONFIGURED);
        // From 5 on the settings page opens, and the port stays selected in the meantime.
        QTest::newRow("2000") << 5 << unsigned(PAGE_COMVIA_SETTINGS) << int(PORT_SELECTED);
    }
    void redirectorPageNeedsCurrentWindows() {
        QFETCH(int, major);
        QFETCH(unsigned int, nextType);
        QFETCH(int, state);
        Open(Device(kQuarrow, kQuarrowFirmware, {PORT_SELECTED, 1, 1, 1}), 0,
             new COldWindowsScenarioPage(major, SCENARIO_LIST_MAIN, SCENARIO_LIST_MAIN_COUNT));
        // The entry under test is the first in the main table and is shown on opening, so no
        // choice has to be made before Next.
        VerifyShown(0);
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), nextType);
        QCOMPARE(m_device->GetPort(0).m_nState, state);
        // The scenario is recorded on the port in either case; the version affects just the port
        // state and the next page.
        QCOMPARE(m_device->GetPort(0).m_nScenario, int(SCENARIO_COMVIA));
    }
};

QTEST_MAIN(CScenarioPageTest)
#include "ScenarioPageTest.moc"
