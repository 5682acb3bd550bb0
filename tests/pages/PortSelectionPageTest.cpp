/*
 * Sends mouse and key events to the port selection page in a test wizard and checks what the list
 * shows, which buttons are enabled, which page follows and what is written to the ports. A typical
 * test prepares a CDeviceData, hands it to Show, works on the list and leaves by Next, Skip or
 * Back. Ticks and typed descriptions stay in the list until Next or Skip, so the checks read the
 * list first and m_pDevice afterwards. In the expected number lists 1 is an unticked port, 2 a
 * ticked one and 3 a configured one; port states and list pictures share these values.
 */
#include "pages/MobileSettingsPage.h"
#include "pages/PortSelectionPage.h"
#include "pages/WirelessSettingsPage.h"

#include "PageTestSupport.h"
#include "config/ComPortNames.h"
#include "pages/IpSettingsPage.h"
#include "pages/PortListCtrl.h"
#include "util/StringTable.h"
#include "wizard/PageFlow.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using zvtest::Text;

const char* const PLAIN = "Termora KX 4";
const char* const MODEM = "Termora KX 3 + Modem";

// Control numbers by which the harness finds the two buttons and the list; they have to match the
// page's own layout.
const int IDC_CLEAR_ALL = 1060;
const int IDC_SELECT_ALL = 1097;
const int IDC_PORT_LIST = 1099;

using Images = std::vector<int>;

// The wireless page as Back finds it, without asking a device for its
// country list: this test runs outside the lab.
class CQuietWirelessSettingsPage : public CWirelessSettingsPage {
    Q_OBJECT

public:
    // Both overrides go straight to CWizardPage, so the versions in CWirelessSettingsPage do not
    // run. The object is still a wireless page on the stack, which is all the Back test needs.
    bool OnInitDialog() override { return CWizardPage::OnInitDialog(); }
    bool OnSetActive() override { return CWizardPage::OnSetActive(); }
};

// Remembers which COM port names ports gave back.
class CRecordingComPortNames : public IComPortNames {
public:
    // Registered for as long as it lives. A test declares it before showing the page, so a release
    // made by Next or Skip lands here. The destructor takes the pointer out again, because the
    // object is a local that dies before cleanup() drops the harness.
    CRecordingComPortNames() { SetComPortNames(this); }
    ~CRecordingComPortNames() override { SetComPortNames(nullptr); }
    // Reports success, so the caller sees a release that worked. Repeated names are kept: a port
    // released twice would give COM7 twice and fail a comparison with a list that holds it once.
    bool ReleasePort(const std::string& name) override {
        m_released.push_back(name);
        return true;
    }
    std::vector<std::string> m_released;
};

std::unique_ptr<CDeviceData> Device(int ports, const char* product = PLAIN) {
    auto device = std::make_unique<CDeviceData>(ports);
    // The name goes into the discovery data and into the device itself, so code that reads either
    // place sees the same model.
    device->m_network.m_discovered.m_productName = product;
    device->m_strProductName = product;
    return device;
}

// A port that an earlier pass configured.
void Configure(CPortData& port, const std::string& description, int scenario,
               const std::string& comPort = std::string()) {
    port.m_nState = PORT_CONFIGURED;
    port.m_strDescription = description;
    port.m_nScenario = scenario;
    // Differs from the 9600 expected of a reset port, so a reset that left the rate alone would be
    // noticed.
    port.m_nBaudRate = 38400;
    port.m_strComPort = comPort;
    // Without a COM port name the mapping flag stays as it was, and a later reset has no name to
    // give back.
    if (!comPort.empty()) {
        port.m_bMapComPort = 1;
    }
}

}  // namespace

class CPortSelectionPageTest : public QObject {
    Q_OBJECT

private:
    // Made anew by init(). The device is moved into it, so m_pDevice is a borrowed pointer that
    // must not be used after the harness is gone.
    std::unique_ptr<zvtest::CPageHarness> m_h;
    CDeviceData* m_pDevice = nullptr;

    // The page for device on top of whatever is on the stack already.
    CPortSelectionPage* Show(std::unique_ptr<CDeviceData> device) {
        m_pDevice = m_h->AddDevice(std::move(device));
        auto* page = new CPortSelectionPage;
        page->SetPageType(PAGE_PORT_SELECTION);
        return m_h->Push(page, m_pDevice);
    }
    CPortListCtrl* List() const { return m_h->ControlAs<CPortListCtrl>(IDC_PORT_LIST); }
    QPushButton* Button(int id) const { return m_h->ControlAs<QPushButton>(id); }
    bool SheetButton(int id) const { return m_h->m_sheet.Button(id)->isEnabled(); }

    // Rows count from 0, so row 1 is the second port. The click goes to the viewport because that
    // is the widget that receives mouse events in a Qt item view, and the cell rectangle is taken
    // in its coordinates.
    void ClickCell(int row, int column) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->CellRect(row, column).center());
    }
    Images RowImages() const {
        Images images;
        for (int row = 0; row < List()->GetItemCount(); ++row) {
            images.push_back(List()->GetItemImage(row));
        }
        return images;
    }
    QString Description(int row) const {
        return List()->GetItemText(row, CPortListCtrl::COLUMN_DESCRIPTION);
    }
    // Types text into the description editor of row and confirms it.
    void TypeDescription(int row, const QString& text) {
        // The row has to be ticked beforehand, otherwise no editor opens. A failing QVERIFY leaves
        // this helper but not the calling test, which carries on with its next statement.
        ClickCell(row, CPortListCtrl::COLUMN_DESCRIPTION);
        QVERIFY(List()->IsEditing());
        QCOMPARE(List()->EditRow(), row);
        // Select all and Delete empty the editor first, so the new text replaces the old one
        // instead of being added to it.
        QTest::keyClick(List()->Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(List()->Editor(), Qt::Key_Delete);
        QTest::keyClicks(List()->Editor(), text);
        QTest::keyClick(List()->Editor(), Qt::Key_Return);
        // Closing the editor can take a turn of the event loop, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(!List()->IsEditing());
    }

private slots:
    // Qt Test calls init() and cleanup() around each test and each of its data rows, so pages,
    // messages and port states do not carry over from one to the next.
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        m_h.reset();
        m_pDevice = nullptr;
    }

    void checkBoxPicturesAreCutSharpWithRealTransparency_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << qreal(1);
        QTest::newRow("2x") << qreal(2);
    }
    void checkBoxPicturesAreCutSharpWithRealTransparency() {
        QFETCH(qreal, ratio);
        const std::vector<QIcon> images = CPortSelectionPage::LoadStateImages(ratio);
        // Picture 0 is blank, which lets the pictures of the three port states sit at the index
        // equal to the state value.
        QCOMPARE(images.size(), size_t(4));
        std::vector<QImage> drawn;
        for (const QIcon& icon : images) {
            // The size is given in logical pixels and the ratio separately: at 2x, 16 by 16 has to
            // come back as 32 by 32 real pixels.
            QImage image = icon.pixmap(QSize(16, 16), ratio).toImage();
            // Drawn at the pixel ratio, not scaled up from 16 pixels.
            QCOMPARE(image.size(), QSize(16, 16) * ratio);
            // No key colour: the corner is see-through.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            drawn.push_back(image);
        }
        // The centre in real pixels, (8, 8) at 1x and (16, 16) at 2x. Picture 0 is empty there,
        // while the unticked box has to be drawn at its centre too.
        const QPoint middle(qRound(8 * ratio), qRound(8 * ratio));
        QCOMPARE(qAlpha(drawn[0].pixel(middle)), 0);
        QVERIFY(qAlpha(drawn[1].pixel(middle)) > 0);
        // The ticked picture has to differ from both the unticked and the configured one, or the
        // user could not tell these states apart.
        QVERIFY(drawn[1] != drawn[2]);
        QVERIFY(drawn[2] != drawn[3]);
    }

    void clicksAndSpaceCycleTheTicks_data() {
        // The two lists hold one expected value per action. A configured port starts at 3, and
        // four clicks give 2, 1, 3, 2: the second click blanks the description, and the third
        // brings back the stored text along with the configured mark.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("space");
        QTest::addColumn<Images>("images");
        QTest::addColumn<QStringList>("descriptions");
        // A configured port: selected, not configured, configured again.
        QTest::newRow("configured, clicks") << int(PORT_CONFIGURED) << false << Images{2, 1, 3, 2}
                                            << QStringList{"Rack 4", "", "Rack 4", "Rack 4"};
        // A port without a stored configuration has no third state to return to, so the clicks
        // alternate between 2 and 1.
        QTest::newRow("unconfigured, clicks") << int(PORT_NOT_CONFIGURED) << false
                                              << Images{2, 1, 2, 1} << QStringList{"", "", "", ""};
        // Space only ever ticks or unticks, and leaves the description.
        QTest::newRow("configured, space") << int(PORT_CONFIGURED) << true << Images{2, 1, 2, 1}
                                           << QStringList{"Rack 4", "Rack 4", "Rack 4", "Rack 4"};
    }
    void clicksAndSpaceCycleTheTicks() {
        QFETCH(int, state);
        QFETCH(bool, space);
        QFETCH(Images, images);
        QFETCH(QStringList, descriptions);
        // Three ports give the tested row a neighbour on either side; the last check uses them to
        // show that the other rows kept their pictures.
        auto device = Device(3);
        if (state == PORT_CONFIGURED) {
            Configure(device->GetPort(1), "Rack 4", SCENARIO_CONSOLE_MANAGEMENT);
        }
        Show(std::move(device));
        QCOMPARE(List()->GetItemImage(1), state);
        // A click on the port number only selects the row.
        ClickCell(1, CPortListCtrl::COLUMN_NUMBER);
        // Space acts on the selected row, so the keyboard cases depend on this selection.
        QCOMPARE(List()->GetSelectedRow(), 1);
        QCOMPARE(List()->GetItemImage(1), state);
        for (size_t i = 0; i < images.size(); ++i) {
            if (space) {
                QTest::keyClick(List(), Qt::Key_Space);
            } else {
                ClickCell(1, CPortListCtrl::COLUMN_CHECK);
            }
            QCOMPARE(List()->GetItemImage(1), images[i]);
            QCOMPARE(Description(1), descriptions[int(i)]);
            QCOMPARE(List()->GetSelectedRow(), 1);
        }
        // The ports learn nothing until Next or Skip.
        QCOMPARE(m_pDevice->GetPort(1).m_nState, state);
        QCOMPARE(RowImages(), (Images{1, images.back(), 1}));
    }

    void buttonsFollowTheTicks_data() {
        // Select All is enabled while some row is not ticked, Clear All while some row is ticked
        // or configured, and Next while some row is ticked. For {3, 1, 3} both list buttons can be
        // used but Next cannot, as configured ports alone leave nothing to set up.
        QTest::addColumn<Images>("states");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<bool>("next");
        QTest::newRow("nothing ticked") << Images{1, 1, 1} << true << false << false;
        QTest::newRow("configured only") << Images{3, 1, 3} << true << true << false;
        QTest::newRow("one ticked") << Images{1, 2, 3} << true << true << true;
        QTest::newRow("all ticked") << Images{2, 2, 2} << false << true << true;
        // The only port is ticked as soon as the page comes up.
        QTest::newRow("single port") << Images{1} << false << true << true;
        // The automatic tick does not apply to a lone port that is configured already, so its
        // configuration is not put at risk by merely opening the page.
        QTest::newRow("single port configured") << Images{3} << true << true << false;
    }
    void buttonsFollowTheTicks() {
        QFETCH(Images, states);
        QFETCH(bool, selectAll);
        QFETCH(bool, clearAll);
        QFETCH(bool, next);
        auto device = Device(int(states.size()));
        for (size_t i = 0; i < states.size(); ++i) {
            device->GetPort(int(i)).m_nState = states[i];
        }
        Show(std::move(device));
        QCOMPARE(Button(IDC_SELECT_ALL)->isEnabled(), selectAll);
        QCOMPARE(Button(IDC_CLEAR_ALL)->isEnabled(), clearAll);
        QCOMPARE(SheetButton(CWizardSheet::ID_NEXT), next);
        QVERIFY(SheetButton(CWizardSheet::ID_BACK));
        QVERIFY(SheetButton(CWizardSheet::ID_SKIP));
        // The flags kept by the sheet are checked beside the buttons themselves, so the two cannot
        // drift apart unnoticed.
        QCOMPARE(m_h->m_sheet.ButtonFlags(), next ? CPortSelectionPage::BUTTONS_BACK_NEXT_SKIP
                                                  : CPortSelectionPage::BUTTONS_BACK_SKIP);
        QCOMPARE(m_h->m_sheet.GetActivePage()->GetStep(), 2);
        // Next refuses without a ticked port, whatever triggers it.
        if (!next) {
            // Return in the list is another way to ask for Next, so a disabled button is not
            // enough. The page has to stay active and must not request a following page.
            QTest::keyClick(List(), Qt::Key_Return);
            QCOMPARE(m_h->ActiveType(), unsigned(PAGE_PORT_SELECTION));
            QVERIFY(m_h->m_requested.empty());
        }
    }

    void selectAllThenNextResetsConfiguredPorts() {
        // Both outcomes of Next are covered. A ticked port loses its old scenario, rate and COM
        // port but takes its description from the list; a port put back to configured keeps its
        // scenario and its COM port.
        CRecordingComPortNames names;
        auto device = Device(3);
        Configure(device->GetPort(0), "Console", SCENARIO_COMVIA, "COM7");
        Configure(device->GetPort(1), "Printer room", SCENARIO_PRINTER, "COM8");
        Show(std::move(device));
        QTest::mouseClick(Button(IDC_SELECT_ALL), Qt::LeftButton);
        QCOMPARE(RowImages(), (Images{2, 2, 2}));
        QVERIFY(!Button(IDC_SELECT_ALL)->isEnabled());
        // Port 2 is left as it was configured: two clicks, via unticked.
        ClickCell(1, CPortListCtrl::COLUMN_CHECK);
        ClickCell(1, CPortListCtrl::COLUMN_CHECK);
        // Select All changed the list and not the stored port, so row 1 could still go from 2
        // through 1 back to 3.
        QCOMPARE(RowImages(), (Images{2, 3, 2}));
        CWizardPage* page = m_h->Active();

        m_h->Next();
        // The request and the active page are both checked: the right type has to be asked for,
        // and the page made for it has to end up on top with the same device.
        QCOMPARE(m_h->m_requested, std::vector<unsigned>{PAGE_SCENARIO_MAIN});
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_SCENARIO_MAIN));
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
        const CPortData& again = m_pDevice->GetPort(0);
        QCOMPARE(again.m_nState, int(PORT_SELECTED));
        QCOMPARE(again.m_nScenario, int(SCENARIO_NONE));
        QCOMPARE(again.m_nBaudRate, 9600);
        QVERIFY(again.m_strComPort.empty());
        QCOMPARE(again.m_strDescription, std::string("Console"));
        const CPortData& kept = m_pDevice->GetPort(1);
        QCOMPARE(kept.m_nState, int(PORT_CONFIGURED));
        QCOMPARE(kept.m_nScenario, int(SCENARIO_PRINTER));
        QCOMPARE(kept.m_strComPort, std::string("COM8"));
        QCOMPARE(m_pDevice->GetPort(2).m_nState, int(PORT_SELECTED));
        // COM8 is absent because its port stayed configured. COM7 has to appear exactly once,
        // since resetting its port gives the name up.
        QCOMPARE(names.m_released, std::vector<std::string>{"COM7"});

        // Back shows what was stored; Next makes a new scenario page.
        CWizardPage* first = m_h->Active();
        m_h->Back();
        QCOMPARE(m_h->Active(), page);
        QCOMPARE(RowImages(), (Images{2, 3, 2}));
        m_h->Next();
        // The second request shows that Next does not reuse the earlier scenario page; GetNextPage
        // then has to name the new one.
        QCOMPARE(m_h->m_requested.size(), size_t(2));
        QVERIFY(m_h->Active() != first);
        QCOMPARE(page->GetNextPage(), m_h->Active());
    }

    void skipResetsEveryPortNotLeftConfigured_data() {
        // Port 0 goes from configured to ticked, port 1 stays configured and port 2 goes from
        // unticked to ticked. Skip turns ticked ports into unconfigured ones, giving 1, 3, 1.
        // Clear All also takes the configured mark from port 1, giving 1, 1, 1.
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<Images>("states");
        QTest::newRow("after Clear All") << true << Images{1, 1, 1};
        QTest::newRow("ticks as they are") << false << Images{1, 3, 1};
    }
    void skipResetsEveryPortNotLeftConfigured() {
        QFETCH(bool, clearAll);
        QFETCH(Images, states);
        CRecordingComPortNames names;
        auto device = Device(3);
        Configure(device->GetPort(0), "Console", SCENARIO_COMVIA, "COM7");
        Configure(device->GetPort(1), "Printer room", SCENARIO_PRINTER);
        Show(std::move(device));
        ClickCell(0, CPortListCtrl::COLUMN_CHECK);
        ClickCell(2, CPortListCtrl::COLUMN_CHECK);
        // Text typed for a ticked port has to be thrown away by Skip, which the empty description
        // checked in the loop below confirms.
        TypeDescription(2, QStringLiteral("Modem bank"));
        QCOMPARE(RowImages(), (Images{2, 3, 2}));
        if (clearAll) {
            QTest::mouseClick(Button(IDC_CLEAR_ALL), Qt::LeftButton);
            QCOMPARE(RowImages(), (Images{1, 1, 1}));
            QVERIFY(!Button(IDC_CLEAR_ALL)->isEnabled());
            QVERIFY(!SheetButton(CWizardSheet::ID_NEXT));
        }

        m_h->Skip();
        QCOMPARE(m_h->m_requested, std::vector<unsigned>{PAGE_SUMMARY});
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_SUMMARY));
        for (int i = 0; i < 3; ++i) {
            const CPortData& port = m_pDevice->GetPort(i);
            QCOMPARE(port.m_nState, states[size_t(i)]);
            // Comparing two truth values covers both cases in one line: a reset port has neither
            // description nor scenario, while a configured port still has both.
            QCOMPARE(port.m_strDescription.empty(), !port.IsConfigured());
            QCOMPARE(port.m_nScenario == SCENARIO_NONE, !port.IsConfigured());
        }
        // The same in both cases: port 1 was configured without a COM port name, so clearing it
        // releases nothing.
        QCOMPARE(names.m_released, std::vector<std::string>{"COM7"});
    }

    void descriptionsAreTrimmedAndEscapeKeepsTheOldOne() {
        Show(Device(2));
        ClickCell(0, CPortListCtrl::COLUMN_CHECK);
        ClickCell(0, CPortListCtrl::COLUMN_DESCRIPTION);
        CInPlaceEdit* editor = List()->Editor();
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), 32);
        const QRect cell = List()->CellRect(0, CPortListCtrl::COLUMN_DESCRIPTION);
        // The editor starts 6 pixels to the right of the cell's left edge, is 184 pixels wide and
        // fills the height of the row.
        QCOMPARE(editor->geometry(), QRect(cell.left() + 6, cell.top(), 184, cell.height()));
        QTest::keyClicks(editor, QStringLiteral("   Line to the PLC   "));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!List()->IsEditing());
        // The three spaces at either end are gone, while those between the words stay.
        QCOMPARE(Description(0), QStringLiteral("Line to the PLC"));
        // Enter only ended the edit.
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_PORT_SELECTION));

        // F2 edits the selected row; Escape restores what it showed before.
        QTest::keyClick(List(), Qt::Key_F2);
        QVERIFY(List()->IsEditing());
        QCOMPARE(List()->Editor()->text(), QStringLiteral("Line to the PLC"));
        QTest::keyClicks(List()->Editor(), QStringLiteral(" and more"));
        QTest::keyClick(List()->Editor(), Qt::Key_Escape);
        QTRY_VERIFY(!List()->IsEditing());
        QCOMPARE(Description(0), QStringLiteral("Line to the PLC"));
        // Escape has to end the edit alone and leave the wizard open.
        QVERIFY(m_h->m_sheet.isVisible());

        // At most 32 characters get in.
        ClickCell(1, CPortListCtrl::COLUMN_CHECK);
        TypeDescription(1, QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"));
        // 36 characters are typed. The ten digits and the letters a to v make 10 + 22 = 32, and
        // the last four are dropped.
        QCOMPARE(Description(1), QStringLiteral("0123456789abcdefghijklmnopqrstuv"));

        // Clicking the tick away while editing keeps nothing of the edit.
        ClickCell(1, CPortListCtrl::COLUMN_DESCRIPTION);
        QTest::keyClicks(List()->Editor(), QStringLiteral("x"));
        // This click ends the edit and does its own work as well: the box is unticked, and that
        // also clears the description accepted earlier.
        ClickCell(1, CPortListCtrl::COLUMN_CHECK);
        QVERIFY(!List()->IsEditing());
        QCOMPARE(List()->GetItemImage(1), int(CPortListCtrl::IMAGE_UNCHECKED));
        QCOMPARE(Description(1), QString());

        m_h->Next();
        QCOMPARE(m_pDevice->GetPort(0).m_strDescription, std::string("Line to the PLC"));
        QCOMPARE(m_pDevice->GetPort(1).m_nState, int(PORT_NOT_CONFIGURED));
        // The texts in this test are all acceptable ones, so trimming, cutting and cancelling must
        // not have raised a message.
        QVERIFY(m_h->m_ui.m_messages.empty());
    }

    void onlyTickedPortsTakeADescription_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("not ticked") << int(PORT_NOT_CONFIGURED);
        QTest::newRow("configured") << int(PORT_CONFIGURED);
    }
    void onlyTickedPortsTakeADescription() {
        QFETCH(int, state);
        // Two ports are needed here: a single unconfigured port would be ticked by the page itself
        // and would then accept a description.
        auto device = Device(2);
        device->GetPort(0).m_nState = state;
        device->GetPort(0).m_strDescription = state == PORT_CONFIGURED ? "Rack 4" : "";
        Show(std::move(device));
        ClickCell(0, CPortListCtrl::COLUMN_DESCRIPTION);
        QVERIFY(!List()->IsEditing());
        // The click still selects the row, so F2 has a row to act on and the edit is refused
        // because of the port's state, not for lack of a selection.
        QCOMPARE(List()->GetSelectedRow(), 0);
        QTest::keyClick(List(), Qt::Key_F2);
        QVERIFY(!List()->IsEditing());
        QCOMPARE(List()->GetItemImage(0), state);
    }

    void descriptionThatWouldBreakACommandIsRefused() {
        Show(Device(2));
        ClickCell(0, CPortListCtrl::COLUMN_CHECK);
        ClickCell(0, CPortListCtrl::COLUMN_DESCRIPTION);
        // The text holds double quotes and a backslash together, so the test shows that the
        // mixture is refused, not which of the characters causes it.
        QTest::keyClicks(List()->Editor(), QStringLiteral("Rack \"A\" \\ 3"));
        QTest::keyClick(List()->Editor(), Qt::Key_Return);
        // The refusal may come with a later event, so the count is awaited before front() is read;
        // front() on an empty vector is undefined.
        QTRY_COMPARE(m_h->m_ui.m_messages.size(), size_t(1));
        const CRecordingUiServices::Message& message = m_h->m_ui.m_messages.front();
        QVERIFY(message.text.startsWith(Text(5061)));
        QVERIFY(message.text.contains(Text(5601)));
        QCOMPARE(message.caption, Text(10));
        QCOMPARE(message.icon, QMessageBox::Warning);
        // Nothing of it reached the list; the user is back in the edit with it.
        QCOMPARE(Description(0), QString());
        QVERIFY(List()->IsEditing());
        QCOMPARE(List()->Editor()->text(), QStringLiteral("Rack \"A\" \\ 3"));

        // Next with the bad text still in the editor refuses it as well.
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_PORT_SELECTION));
        // Next has to finish the open edit first. As that fails, the page stays and a second
        // message joins the first.
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t(2));
        QVERIFY(List()->IsEditing());

        // Selecting everything makes the typed text replace the bad one. Next is then pressed with
        // the editor still open, so it also has to take over a good text that was not confirmed
        // with Return.
        QTest::keyClick(List()->Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(List()->Editor(), QStringLiteral("Rack A 3"));
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_SCENARIO_MAIN));
        QCOMPARE(m_pDevice->GetPort(0).m_strDescription, std::string("Rack A 3"));
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t(2));
    }

    void portNumbersNameTheModemLine_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("modem model")
            << QString(MODEM) << QStringList{"Modem Line 1", "Serial Port 2", "Serial Port 3"};
        QTest::newRow("serial model")
            << QString(PLAIN) << QStringList{"Serial Port 1", "Serial Port 2", "Serial Port 3"};
    }
    void portNumbersNameTheModemLine() {
        QFETCH(QString, product);
        QFETCH(QStringList, numbers);
        const std::string name = product.toStdString();
        Show(Device(3, name.c_str()));
        QStringList shown;
        for (int row = 0; row < List()->GetItemCount(); ++row) {
            shown << List()->GetItemText(row, CPortListCtrl::COLUMN_NUMBER);
        }
        QCOMPARE(shown, numbers);
    }

    void backReturnsToTheSettingsPageOfTheModel_data() {
        // The index counts from the bottom of the stack, with the welcome page at 0. A wireless
        // model goes back to the wireless page, a merely cellular one to the mobile page and any
        // other to the IP settings, so a model with both ends at 2.
        QTest::addColumn<bool>("wireless");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<int>("index");
        // The stack: welcome, IP settings, wireless, mobile, a scenario page.
        QTest::newRow("wireless model") << true << false << 2;
        QTest::newRow("cellular model") << false << true << 3;
        QTest::newRow("wireless and cellular") << true << true << 2;
        QTest::newRow("neither") << false << false << 1;
    }
    void backReturnsToTheSettingsPageOfTheModel() {
        QFETCH(bool, wireless);
        QFETCH(bool, mobile);
        QFETCH(int, index);
        auto device = Device(4);
        // The flags are set by hand because the product name from Device() is the same in all four
        // cases.
        device->m_network.m_discovered.m_isWirelessModel = wireless;
        device->m_network.m_discovered.m_isMobileModel = mobile;
        m_pDevice = m_h->AddDevice(std::move(device));
        // The whole stack is built in each case, even with pages the model has no use for, so Back
        // has to choose by the flags. The stub lies directly below the port page, so going back a
        // single page would be wrong.
        std::vector<CWizardPage*> pages = {new CIpSettingsPage(m_pDevice), new CQuietWirelessSettingsPage,
                                           new CMobileSettingsPage,
                                           new zvtest::CStubPage(PAGE_SCENARIO_MAIN),
                                           new CPortSelectionPage};
        for (CWizardPage* page : pages) {
            m_h->Push(page, m_pDevice);
        }
        ClickCell(0, CPortListCtrl::COLUMN_CHECK);

        m_h->Back();
        // The vector leaves out the welcome page, so a stack index is one higher: index 2 is
        // pages[1], the wireless page.
        CWizardPage* target = pages[size_t(index) - 1];
        QCOMPARE(m_h->Active(), target);
        QCOMPARE(m_h->m_sheet.CurrentIndex(), index);
        // The pages above the target have to be gone. For index 1 two pages remain, welcome and IP
        // settings.
        QCOMPARE(int(m_h->m_sheet.Pages().size()), index + 1);
        // Unconfirmed ticks are lost.
        QCOMPARE(m_pDevice->GetPort(0).m_nState, int(PORT_NOT_CONFIGURED));
    }

    void configuredPortsReadGreyAndScreenshot() {
        auto device = Device(4, MODEM);
        Configure(device->GetPort(0), "Dial-in line", SCENARIO_MODEM_IN);
        Configure(device->GetPort(2), "Label printer", SCENARIO_PRINTER);
        Show(std::move(device));
        ClickCell(1, CPortListCtrl::COLUMN_CHECK);
        TypeDescription(1, QStringLiteral("Door controller"));
        ClickCell(3, CPortListCtrl::COLUMN_CHECK);
        const QColor grey(0x80, 0x80, 0x80);
        for (int row = 0; row < 4; ++row) {
            const QVariant colour =
                List()->topLevelItem(row)->data(CPortListCtrl::COLUMN_NUMBER, Qt::ForegroundRole);
            // Both sides are truth values, so the check works in both directions: rows 0 and 2
            // have to be grey, and the ticked rows 1 and 3 must not be, whether they have another
            // colour or none.
            QCOMPARE(colour.isValid() && colour.value<QBrush>().color() == grey,
                     List()->GetItemImage(row) == CPortListCtrl::IMAGE_CONFIGURED);
        }
        // Selects a row for the picture without changing its tick.
        ClickCell(3, CPortListCtrl::COLUMN_NUMBER);
        QVERIFY(QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR)));
        // The folder macro is a string literal, so the file name is joined to it at compile time.
        // A picture that cannot be saved fails the test.
        QVERIFY(m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page158.png")));
    }
};

// Supplies a main() with the application object that widgets need. The .moc file is included below
// because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(CPortSelectionPageTest)
#include "PortSelectionPageTest.moc"
