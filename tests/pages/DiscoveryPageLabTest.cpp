// The discovery page against simulated devices in the lab: what the list
// shows, sorting, the selection across rebuilds, "<Device not listed>",
// Refresh, the bridge-peer variant and the devices Next makes.
#include "pages/DiscoveryPage.h"

#include "LabPageTestSupport.h"
#include "tests/wizard/ScreenshotSupport.h"
#include "config/Scenarios.h"
#include "devices/DiscoveryManager.h"
#include "util/StringTable.h"
#include "wizard/PageFlow.h"

#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using zvtest::Text;

using json = nlohmann::json;

// The tests reach the page's controls through the harness by these dialog IDs, so they have to
// match the ones the page gives its controls.
const int IDC_LIST = 112;
const int IDC_REFRESH = 1039;
const int IDC_WARNING_ICON = 1058;
const int IDC_WARNING_TEXT = 1151;

// The devices of the list test; the MACs and addresses sort differently.
const char* const MAC_MISCONFIGURED = "02:00:00:00:00:01";
const char* const MAC_OLD_FIRMWARE = "02:00:00:00:00:02";
const char* const MAC_BARE_REPLY = "02:00:00:00:00:03";
const char* const MAC_UNCONFIGURED = "02:00:00:00:00:04";
const char* const MAC_SUPPORTED = "02:00:00:00:00:05";
const char* const MAC_FOREIGN = "02:00:00:00:00:06";
const char* const MAC_NAMELESS = "02:00:00:00:00:07";

// Used for the unconfigured device, which is written out as plain JSON rather than built by
// zvlab::SimDevice and so has to bring its own firmware text.
const char* const FIRMWARE_K = "Version 47132193_K 05/2006";

// Changes just the search time; the other members keep whatever CDiscoveryTiming starts with.
CDiscoveryTiming SearchOf(unsigned int ms) {
    CDiscoveryTiming timing;
    timing.searchTimeMs = ms;
    return timing;
}

// A device without any address (the simulator's default).
json Unconfigured(const char* mac, const char* product) {
    return {{"mac", mac}, {"product", product}, {"firmware", FIRMWARE_K}};
}

// Only MAC, addresses and firmware: a reply of the oldest kind.
json BareReply(const char* mac, const char* ip) {
    // The product passed here never reaches the page, because "omit" takes productName and the
    // other descriptive fields out of the reply. The list test therefore expects the grey legacy
    // row for this device and not a model name.
    return zvlab::SimDevice(
        mac, "Termora KX 8", ip,
        {{"omit", {"productName", "hardwareType", "portCount", "dns", "dhcp", "value14"}}});
}

// One device for each state the list can show, with MACs ascending in this order. The addresses
// ascend too, but the fourth device has none and the first reports a configuration error, so
// sorting by address and sorting by MAC give different results. Seven devices make eight rows,
// since the page adds its "not listed" row at the end.
std::vector<json> ListDevices() {
    return {
        zvlab::SimDevice(MAC_MISCONFIGURED, "Termora KX 2", "10.1.0.21", {{"configError", 1}}),
        zvlab::SimDevice(MAC_OLD_FIRMWARE, "Termora KX 4", "10.1.0.22",
                         {{"firmware", "Version 47132193_A 01/2003"}, {"omit", {"portCount"}}}),
        BareReply(MAC_BARE_REPLY, "10.1.0.23"),
        Unconfigured(MAC_UNCONFIGURED, "Zuvo Solo KX"),
        zvlab::SimDevice(MAC_SUPPORTED, "Termora KX 8", "10.1.0.25"),
        zvlab::SimDevice(MAC_FOREIGN, "Acme Serial Box", "10.1.0.26"),
        zvlab::SimDevice(MAC_NAMELESS, "Termora KX 8", "10.1.0.27",
                         {{"omit", {"productName", "hardwareType"}}}),
    };
}

// QIcon has no comparison operator, so icons are compared as pixels. The fixed 16 x 16 size and
// the pixel ratio of 1.0 make both sides render alike on any display.
QImage IconImage(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16), 1.0).toImage();
}

// The number is put into the resource path: 142 gives ":/pictures/icon142.svg".
QImage Picture(int icon) {
    return IconImage(QIcon(QStringLiteral(":/pictures/icon%1.svg").arg(icon)));
}

// The row's own text colour; invalid for the normal one.
QColor RowColour(const QTreeWidgetItem* row) {
    // An item without a foreground of its own returns a default brush, whose style is Qt::NoBrush.
    // The invalid colour returned for it equals a default-constructed QColor, which is what the
    // table in the list test calls normal.
    const QBrush brush = row->foreground(0);
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

}  // namespace

// Every test gets a new lab with simulated devices and a new harness with the wizard's sheet and
// application state. A test starts its simulators with StartSims, shows the page with Open, and
// then works through the helpers as a user would, by clicks and keys. Since answers arrive while
// events are handled, the results are awaited with QTRY_COMPARE_WITH_TIMEOUT rather than read at
// once.
class CDiscoveryPageLabTest : public QObject {
    Q_OBJECT

private:
    // The lab has to outlive the harness. This order of members gives that even without cleanup(),
    // as members are destroyed in reverse.
    std::unique_ptr<zvtest::CPageLab> m_lab;
    std::unique_ptr<zvtest::CPageHarness> m_h;

    // The page as the sheet shows it. searchMs > 0: the run's manager is
    // made beforehand with that search time, which the page then reuses.
    CDiscoveryPage* Open(unsigned int scenario = 0, unsigned int searchMs = 0) {
        // A manager that is already there is left alone, whatever time is asked for. The new one
        // starts with a null window; the page enters its own message target when it takes the
        // manager over.
        if (searchMs > 0 && !m_h->m_app.m_pDiscoveryManager) {
            m_h->m_app.m_pDiscoveryManager =
                std::make_unique<CDiscoveryManager>(nullptr, SearchOf(searchMs));
        }
        // Focus checks and key presses need an active window. A failure is just logged, because
        // QVERIFY contains a plain return and does not compile in a function that returns a value.
        QApplication::setActiveWindow(&m_h->m_sheet);
        if (!QTest::qWaitForWindowActive(&m_h->m_sheet)) {
            qWarning("the sheet did not become the active window");
        }
        // Nothing is handled between the push and the caller's first look.
        auto* page = new CDiscoveryPage;
        // Set before the push, so the page already knows its scenario when it fills its texts and
        // its list.
        page->SetScenario(scenario);
        m_h->Push(page, nullptr);
        return page;
    }
    // Sim() reports failure by a negative number. The reason is logged here and the result
    // returned, so that the calling test can stop with QVERIFY.
    bool StartSims(const std::vector<json>& devices) {
        const int sim = m_lab->Sim(devices);
        if (sim < 0) {
            qWarning("simulator: %s", m_lab->LastError().c_str());
        }
        return sim >= 0;
    }

    // Looked up again on each call, so that after a second discovery page is pushed the helpers
    // work on that page's list.
    CDeviceListCtrl* List() const { return m_h->ControlAs<CDeviceListCtrl>(IDC_LIST); }
    QStringList ColumnTexts(int column) const {
        QStringList texts;
        // Without a list the result is empty, so a waiting comparison goes on polling instead of
        // using a null pointer.
        for (int i = 0; List() && i < List()->topLevelItemCount(); ++i) {
            texts << List()->topLevelItem(i)->text(column);
        }
        return texts;
    }
    // Gives -1 when no row shows this MAC. The number holds just until the next sort or rebuild,
    // so tests ask again instead of keeping it.
    int RowOf(const char* mac) const { return static_cast<int>(ColumnTexts(1).indexOf(mac)); }
    // visualItemRect() answers in viewport coordinates, which is why the row clicks are sent to
    // viewport() and not to the list itself.
    QPoint RowCentre(int row) const {
        return List()->visualItemRect(List()->topLevelItem(row)).center();
    }
    void ClickRow(int row) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(row));
    }
    void DoubleClickRow(int row) {
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(row));
    }
    void ClickHeader(int column) {
        QHeaderView* header = List()->header();
        // The middle of the section, clear of the edges where a press would start resizing the
        // column. A section at 100 that is 80 wide is clicked at x = 140. The viewport position
        // already takes scrolling into account.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    bool NextEnabled() const { return m_h->m_sheet.Button(CWizardSheet::ID_NEXT)->isEnabled(); }
    bool RefreshEnabled() const { return m_h->Control(IDC_REFRESH)->isEnabled(); }
    QString WarningText() const { return m_h->ControlAs<QLabel>(IDC_WARNING_TEXT)->text(); }
    // isVisible() is true just when the icon and all its parents are shown, so this needs the
    // sheet to be on screen.
    bool WarningIconShown() const { return m_h->Control(IDC_WARNING_ICON)->isVisible(); }

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them.
    void initTestCase() { QVERIFY(zvtest::ApplyScreenshotPalette()); }
    // The lab is checked before the harness is built, so a lab that could not start ends the test
    // with its own error text.
    void init() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        m_h = std::make_unique<zvtest::CPageHarness>();
    }
    void cleanup() {
        // The harness goes first: it owns the page and, through m_app, the discovery manager, and
        // both should be gone before the simulated devices they talk to.
        m_h.reset();
        m_lab.reset();
    }

    // The page makes the run's manager itself here and keeps its real
    // search time: the answers arrive long before it is over.
    void listShowsEachDeviceAsItsStateSays() {
        QVERIFY(StartSims(ListDevices()));
        CDiscoveryPage* page = Open();
        QVERIFY(m_h->m_app.m_pDiscoveryManager);
        // The manager reports its answers to this page.
        QCOMPARE(m_h->m_app.m_pDiscoveryManager->Window(), page->MessageTarget());
        QCOMPARE(m_h->m_app.m_pDiscoveryManager->Timing().searchTimeMs, 10000u);

        // Seven devices and the "not listed" row. The wait of at most 5 s ends well inside the 10
        // s search, so everything checked from here on holds while the search is still running.
        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 8, 5000);
        QCOMPARE(m_h->ControlAs<QLabel>(1002)->text(), Text(5057));
        QCOMPARE(m_h->ControlAs<QLabel>(1003)->text(),
                 QStringLiteral("Locate your Zuvo device on the network."));
        QCOMPARE(page->GetStep(), 1);
        // Next and Refresh are both usable as soon as devices are listed, not just after the
        // search has ended.
        QVERIFY(NextEnabled());
        QVERIFY(RefreshEnabled());
        // By IP address, the devices without a usable address first.
        QCOMPARE(ColumnTexts(1),
                 QStringList({MAC_UNCONFIGURED, MAC_MISCONFIGURED, MAC_OLD_FIRMWARE, MAC_BARE_REPLY,
                              MAC_SUPPORTED, MAC_FOREIGN, MAC_NAMELESS, QString()}));
        // The "not listed" row carries its text in the address column and has no MAC, hence the
        // empty string that ends the MAC column above.
        QCOMPARE(ColumnTexts(0).last(), Text(5064));
        QCOMPARE(List()->header()->sortIndicatorSection(), 0);
        QCOMPARE(List()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(List()->topLevelItem(RowOf(MAC_SUPPORTED))->text(2),
                 QStringLiteral("Termora KX 8"));
        QCOMPARE(List()->topLevelItem(RowOf(MAC_SUPPORTED))->text(3),
                 QStringLiteral("Version 47132193_K"));
        QCOMPARE(IconImage(List()->topLevelItem(7)->icon(0)), Picture(143));

        // What one device's row must show. The address column holds either the address or a text
        // about the device's state, and an empty warning also means a hidden warning icon.
        struct Row {
            const char* mac;
            QString address;
            int icon;
            QColor colour;
            QString warning;
        };
        // normal stays default-constructed and thus invalid, to match what RowColour() returns for
        // a row without its own colour.
        const QColor red(255, 0, 0), grey(128, 128, 128), normal;
        // Red marks the two rows without a usable address, grey the two whose replies leave out
        // the product name. Those two differ in their warning: the bare reply, which also lacks
        // port count and the rest, counts as legacy, while the one lacking just name and hardware
        // type counts as unknown.
        const Row rows[] = {
            {MAC_UNCONFIGURED, Text(5067), 142, red, QString()},
            {MAC_MISCONFIGURED, Text(5068), 142, red, QString()},
            {MAC_OLD_FIRMWARE, "10.1.0.22", 169, normal, Text(5174)},
            {MAC_BARE_REPLY, "10.1.0.23", 169, grey, "Legacy Device - Update FW"},
            {MAC_SUPPORTED, "10.1.0.25", 141, normal, QString()},
            {MAC_FOREIGN, "10.1.0.26", 169, normal, Text(5174)},
            {MAC_NAMELESS, "10.1.0.27", 169, grey, "Unknown Device"},
        };
        for (const Row& row : rows) {
            const int index = RowOf(row.mac);
            QVERIFY2(index >= 0, row.mac);
            const QTreeWidgetItem* item = List()->topLevelItem(index);
            QCOMPARE(item->text(0), row.address);
            QVERIFY2(IconImage(item->icon(0)) == Picture(row.icon), row.mac);
            QCOMPARE(RowColour(item), row.colour);
            // The warning line belongs to the selected row, so each row is clicked before it is
            // read. Rows with and without a warning both occur in the table, so a text that is not
            // cleared or not replaced shows up.
            ClickRow(index);
            QCOMPARE(List()->SelectedIndex(), index);
            QCOMPARE(WarningText(), row.warning);
            QCOMPARE(WarningIconShown(), !row.warning.isEmpty());
        }
        // The last table row left a warning behind; the "not listed" row has to clear it. Next
        // stays enabled there because it opens the help.
        ClickRow(7);
        QCOMPARE(WarningText(), QString());
        QVERIFY(!WarningIconShown());
        QVERIFY(NextEnabled());

        // A row with a warning is picked so that the picture shows the icon and the text as well.
        ClickRow(RowOf(MAC_OLD_FIRMWARE));
        QVERIFY(zvtest::SaveScreenshot(&m_h->m_sheet, QStringLiteral("page118")));
    }

    // The rows form three groups that sorting never mixes: devices without a usable address on
    // top, the other devices, and the "not listed" row at the bottom. The direction applies inside
    // a group: by the last digit of the MAC, ascending gives 1 4, then 2 3 5 6 7, and descending
    // gives 4 1, then 7 6 5 3 2.
    void sortByMacTwiceKeepsUnconfiguredFirst() {
        QVERIFY(StartSims(ListDevices()));
        Open(0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 8, 5000);
        ClickRow(RowOf(MAC_SUPPORTED));

        // The list starts sorted by column 0, so this is the first click on a new column and sorts
        // ascending; the second click on it turns the order round.
        ClickHeader(1);
        QCOMPARE(List()->header()->sortIndicatorSection(), 1);
        QCOMPARE(List()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(ColumnTexts(1),
                 QStringList({MAC_MISCONFIGURED, MAC_UNCONFIGURED, MAC_OLD_FIRMWARE, MAC_BARE_REPLY,
                              MAC_SUPPORTED, MAC_FOREIGN, MAC_NAMELESS, QString()}));

        ClickHeader(1);
        QCOMPARE(List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(ColumnTexts(1),
                 QStringList({MAC_UNCONFIGURED, MAC_MISCONFIGURED, MAC_NAMELESS, MAC_FOREIGN,
                              MAC_SUPPORTED, MAC_BARE_REPLY, MAC_OLD_FIRMWARE, QString()}));
        QCOMPARE(ColumnTexts(0).last(), Text(5064));
        // Sorting moves the rows; the picked device stays picked.
        QCOMPARE(List()->SelectedRow()->text(1), QString(MAC_SUPPORTED));

        // Another column starts ascending again.
        ClickHeader(2);
        QCOMPARE(List()->header()->sortIndicatorSection(), 2);
        QCOMPARE(List()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        // The top group holds the first two names. After it the replies without a product name
        // come first, as an empty text sorts before any other, and the empty text at the very end
        // is the "not listed" row.
        QCOMPARE(ColumnTexts(2),
                 QStringList({"Termora KX 2", "Zuvo Solo KX", "", "", "Acme Serial Box",
                              "Termora KX 4", "Termora KX 8", ""}));
    }

    // A late answer rebuilds the list; the selection stays on its row number.
    void selectionKeepsItsRowAcrossRebuilds() {
        // The late device's address ends in .35, between .30 and .40, so its row goes in between
        // the two early ones and pushes the second one down.
        const char* const early1 = "02:00:00:00:01:01";
        const char* const early2 = "02:00:00:00:01:02";
        const char* const late = "02:00:00:00:01:03";
        QVERIFY(StartSims({zvlab::SimDevice(early1, "Termora KX 8", "10.1.0.30"),
                           zvlab::SimDevice(early2, "Termora KX 8", "10.1.0.40"),
                           zvlab::SimDevice(late, "Termora KX 4", "10.1.0.35",
                                            {{"firmware", "Version 47132193_A"},
                                             {"misbehave", {{"replyDelayMs", 1500}}}})}));
        // The search of 5 s outlasts the reply delay of 1.5 s, so the late answer still counts.
        Open(0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 3, 5000);
        // Row 1 is the device at .40 for now, since the late one has not answered.
        ClickRow(1);
        QCOMPARE(List()->SelectedRow()->text(1), QString(early2));
        QCOMPARE(WarningText(), QString());

        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 4, 5000);
        QCOMPARE(ColumnTexts(1), QStringList({early1, late, early2, QString()}));
        // Row 1 is now the late device, and the device clicked before has moved to row 2. This
        // differs from sorting, where the selection goes with the device.
        QCOMPARE(List()->SelectedIndex(), 1);
        // The current item must agree with the selection, as keyboard navigation starts from the
        // current item.
        QCOMPARE(List()->currentItem(), List()->topLevelItem(1));
        // The warning line follows the row now selected.
        QCOMPARE(WarningText(), Text(5174));
    }

    void deviceNotListedOpensHelp() {
        QVERIFY(StartSims({zvlab::SimDevice(MAC_SUPPORTED, "Termora KX 8", "10.1.0.25")}));
        CDiscoveryPage* page = Open(0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 2, 5000);
        // With a single device listed, row 1 is the "not listed" row.
        ClickRow(1);
        QVERIFY(NextEnabled());
        m_h->Next();
        QCOMPARE(m_h->m_ui.m_helpTopics, std::vector<int>({5}));
        // Next does not leave the page here: the focus returns to the list, no next page is asked
        // for and no device is made.
        QCOMPARE(m_h->Active(), page);
        QCOMPARE(QApplication::focusWidget(), List());
        QVERIFY(m_h->m_requested.empty());
        QVERIFY(m_h->m_app.m_devices.empty());

        // A double-click does the same as selecting the row and pressing Next, so the same help
        // topic is recorded a second time.
        DoubleClickRow(1);
        QCOMPARE(m_h->m_ui.m_helpTopics, std::vector<int>({5, 5}));
        QCOMPARE(m_h->Active(), page);
    }

    // Each pick replaces the one before; the next page is made again for a
    // new device and reused for the same one.
    void nextCreatesTheDevice() {
        const char* const macSolo = "02:00:00:00:02:01";
        QVERIFY(StartSims({zvlab::SimDevice(MAC_OLD_FIRMWARE, "Termora KX 4", "10.1.0.22",
                                            {{"omit", {"portCount"}}}),
                           BareReply(MAC_BARE_REPLY, "10.1.0.23"),
                           zvlab::SimDevice(macSolo, "Zuvo Solo KX", "10.1.0.24",
                                            {{"ports", 1}})}));
        CDiscoveryPage* page = Open(0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 4, 5000);

        // The expected outcome of one pick. pagesMade counts over the whole loop, so it stays at 1
        // when the first device is picked twice and grows with each other device.
        struct Pick {
            const char* mac;
            int ports;
            unsigned int type;
            size_t pagesMade;  // stub pages made so far
        };
        const Pick picks[] = {
            // The model name tells the ports the reply left out.
            {MAC_OLD_FIRMWARE, 4, PAGE_IP_SETTINGS, 1},
            {MAC_OLD_FIRMWARE, 4, PAGE_IP_SETTINGS, 1},
            // Neither known nor described beyond the basics: the summary.
            {MAC_BARE_REPLY, 0, PAGE_SUMMARY_UNCLASSIFIED, 2},
            {macSolo, 1, PAGE_IP_SETTINGS, 3},
        };
        for (const Pick& pick : picks) {
            ClickRow(RowOf(pick.mac));
            m_h->Next();
            QCOMPARE(m_h->ActiveType(), pick.type);
            QCOMPARE(m_h->m_requested.size(), pick.pagesMade);
            // Still one device after every pick, since a new pick takes the place of the old one
            // instead of being added.
            QCOMPARE(m_h->m_app.m_devices.size(), size_t(1));
            // Fetched anew in each round, because a different pick replaces the object and an
            // older pointer would dangle.
            CDeviceData* device = m_h->m_app.m_devices.front().get();
            QCOMPARE(m_h->Active()->GetDevice(), device);
            QCOMPARE(page->GetDevice(), device);
            QCOMPARE(device->GetPortCount(), pick.ports);
            // The port objects have to match the reported count, including none at all for the
            // bare reply.
            QCOMPARE(static_cast<int>(device->m_ports.size()), pick.ports);
            QCOMPARE(QString::fromStdString(device->m_network.m_mac.ToString()), QString(pick.mac));
            QCOMPARE(device->m_network.m_discovered.m_mac, CMacAddress(pick.mac));
            QCOMPARE(device->m_strProductName, device->m_network.m_discovered.m_productName);
            m_h->Back();
            QCOMPARE(m_h->Active(), page);
            QVERIFY(NextEnabled());
        }
        // Going Back to the list kept the device. It is dropped only by the next Back, which
        // leaves the list, so this pointer must not be used after that.
        CDeviceData* last = m_h->m_app.m_devices.front().get();
        QCOMPARE(last->m_strProductName, std::string("Zuvo Solo KX"));
        QCOMPARE(last->m_network.m_ipAddress, CIpAddress(10, 1, 0, 24));

        // Back leaves the device behind.
        m_h->Back();
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_WELCOME));
        QVERIFY(m_h->m_app.m_devices.empty());
    }

    // Follows the list through its states: searching (text 5065), nothing found (5066), then a
    // device. The first two are a single row of text without the "not listed" row, and Next stays
    // disabled in both.
    void noAnswerThenRefreshByF5() {
        Open(0, 800);
        QCOMPARE(ColumnTexts(0), QStringList({Text(5065)}));
        QVERIFY(!NextEnabled());
        QVERIFY(!RefreshEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ColumnTexts(0), QStringList({Text(5066)}), 5000);
        QVERIFY(RefreshEnabled());
        QVERIFY(!NextEnabled());
        // Clicking the row that says nothing was found must not enable Next, as there is no device
        // behind it.
        ClickRow(0);
        QVERIFY(!NextEnabled());

        // Started only now, so that the first search was certain to find nothing.
        QVERIFY(StartSims({zvlab::SimDevice(MAC_SUPPORTED, "Termora KX 8", "10.1.0.25")}));
        List()->setFocus();
        QTest::keyClick(List(), Qt::Key_F5);
        // The old rows are gone as soon as the key is handled, before any answer can arrive.
        QCOMPARE(ColumnTexts(0), QStringList({Text(5065)}));
        QVERIFY(!RefreshEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ColumnTexts(1), QStringList({MAC_SUPPORTED, QString()}), 5000);
        QVERIFY(NextEnabled());
        QVERIFY(RefreshEnabled());
        // The end of the search keeps what was found.
        QTest::qWait(1200);
        // The wait of 1200 ms is longer than the 800 ms search begun by F5, so its end has passed
        // by now and has not put the "nothing found" text over the device.
        QCOMPARE(ColumnTexts(1), QStringList({MAC_SUPPORTED, QString()}));
        QVERIFY(NextEnabled());

        // The button starts a new search like F5, this time from a filled list, which must be
        // emptied first.
        QTest::mouseClick(m_h->ControlAs<QPushButton>(IDC_REFRESH), Qt::LeftButton);
        QCOMPARE(ColumnTexts(0), QStringList({Text(5065)}));
        QVERIFY(!NextEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ColumnTexts(1), QStringList({MAC_SUPPORTED, QString()}), 5000);
    }

    // The second page of the run, for the bridge peer, reuses the manager
    // and lists only single-port known models that are not picked yet.
    void bridgePeerListsOnlyFittingDevices() {
        const char* const macFirst = "02:00:00:00:03:01";
        const char* const macPeer = "02:00:00:00:03:02";
        const char* const macMultiPort = "02:00:00:00:03:03";
        const char* const macForeign = "02:00:00:00:03:04";
        const char* const macLegacyModel = "02:00:00:00:03:05";
        // All but macPeer miss one condition of the peer list: macFirst gets picked on the first
        // page, macMultiPort has more than one port, and the last two are not of a model that
        // fits.
        QVERIFY(StartSims(
            {zvlab::SimDevice(macFirst, "Zuvo Solo KX", "10.1.0.31", {{"ports", 1}}),
             zvlab::SimDevice(macPeer, "Zuvo Solo KX", "10.1.0.32", {{"ports", 1}}),
             zvlab::SimDevice(macMultiPort, "Termora KX 8", "10.1.0.33"),
             zvlab::SimDevice(macForeign, "Acme Serial Box", "10.1.0.34", {{"ports", 1}}),
             zvlab::SimDevice(macLegacyModel, "Zuvo Solo Comvia", "10.1.0.35",
                              {{"ports", 1}, {"firmware", "Version 47132148_D"}})}));
        // The first page does not filter: five devices and the "not listed" row.
        CDiscoveryPage* first = Open(0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 6, 5000);
        ClickRow(RowOf(macFirst));
        m_h->Next();
        QCOMPARE(m_h->m_app.m_devices.size(), size_t(1));
        CDiscoveryManager* manager = m_h->m_app.m_pDiscoveryManager.get();
        QCOMPARE(manager->Window(), first->MessageTarget());

        // As the serial settings page pushes it: without a device.
        CDiscoveryPage* peer = Open(SCENARIO_SERIAL_BRIDGE);
        // Open() was given no search time and a manager exists, so the page must take over that
        // same object and direct its answers to itself.
        QCOMPARE(m_h->m_app.m_pDiscoveryManager.get(), manager);
        QCOMPARE(manager->Window(), peer->MessageTarget());
        QCOMPARE(m_h->ControlAs<QLabel>(1002)->text(), Text(5058));
        QCOMPARE(m_h->ControlAs<QLabel>(1003)->text(),
                 QStringLiteral("Select the second Zuvo device you would like to connect to."));
        QCOMPARE(peer->GetStep(), 2);
        // Once the page has taken every answer, only the peer is listed.
        QTRY_COMPARE_WITH_TIMEOUT(manager->GetDevices().size(), size_t(5), 5000);
        // The manager holds all five devices; the page leaves four of them out when it fills the
        // list.
        QCOMPARE(ColumnTexts(1), QStringList({macPeer, QString()}));

        ClickRow(0);
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_IP_SETTINGS));
        // The scenario has to travel on to the next page, which treats a bridge peer differently
        // on Next and Back.
        QCOMPARE(m_h->Active()->GetScenario(), unsigned(SCENARIO_SERIAL_BRIDGE));
        // The peer is added after the first device instead of replacing it, and so sits at index
        // 1.
        QCOMPARE(m_h->m_app.m_devices.size(), size_t(2));
        CDeviceData* peerDevice = m_h->m_app.m_devices[1].get();
        QCOMPARE(peerDevice->m_network.m_mac, CMacAddress(macPeer));
        QCOMPARE(peerDevice->GetPortCount(), 1);
        QCOMPARE(m_h->Active()->GetDevice(), peerDevice);

        // Back from the peer's page drops the peer, not the first device.
        m_h->Back();
        QCOMPARE(m_h->Active(), peer);
        // The Back before this one returned to the peer list; this one leaves that list and
        // removes the peer, so just the first device remains.
        m_h->Back();
        QCOMPARE(m_h->m_app.m_devices.size(), size_t(1));
        QCOMPARE(m_h->m_app.m_devices.front()->m_network.m_mac, CMacAddress(macFirst));
    }
};

// The .moc file included below is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
ZV_LAB_QTEST_MAIN(CDiscoveryPageLabTest)
#include "DiscoveryPageLabTest.moc"
