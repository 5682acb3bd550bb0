// The wireless page against simulated devices: the country list each device
// reports, a device that does not give one, leaving while the page waits,
// the SSID and key checks, what Next stores and where Next and Skip go.
#include "pages/WirelessSettingsPage.h"

#include "LabPageTestSupport.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/PageFlow.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

#include <memory>
#include <vector>

namespace {

using zvtest::Text;

using json = nlohmann::json;

// The addresses tie each test to one simulated device in Devices(). MAC_ABSENT is left out of that
// list on purpose, so a request sent to it is never answered.
const char* const MAC_KX4 = "02:00:00:56:00:01";
const char* const MAC_SOLO = "02:00:00:56:00:02";
const char* const MAC_HZ = "02:00:00:56:00:03";
const char* const MAC_FOREIGN = "02:00:00:56:00:04";
const char* const MAC_NO_LIST = "02:00:00:56:00:05";
const char* const MAC_LATE = "02:00:00:56:00:06";
const char* const MAC_ABSENT = "02:00:00:56:00:07";

// The pages find their controls by these numbers, so they must match the ids the page gives its
// widgets. A wrong id makes the lookups below fail, not the page.
const int IDC_SSID = 1078;
const int IDC_ANY_NETWORK = 1084;
const int IDC_NAMED_NETWORK = 1085;
const int IDC_KEY = 1086;
const int IDC_COUNTRY = 1087;
const int IDC_AUTHENTICATION = 1088;
const int IDC_ENCRYPTION = 1090;

// The delay has to stay below the 1500 ms of ShortTiming(), or the slow device would time out
// instead of answering late. The waits in backLeavesAtOnceAndLateAnswersAreDropped are all
// computed from it.
const int LATE_MS = 800;

// What the devices report: a named network with shared WEP in Sweden.
json Wireless(int country = 204) {
    // Authentication 2 appears on the page as "Shared" and encryption 2 as "WEP"; both use 1 for
    // the other choice, "Open" and "Disabled". The tests rely on these values as the state that
    // Skip must bring back.
    return {{"ssid", "lab-net"}, {"anyNetwork", 0}, {"authentication", 2},
            {"encryption", 2},   {"key", "0123456789"}, {"country", country}};
}

// Each entry serves one situation. The first lists 300, a code the page has no name for, to show
// that it is dropped from the choices. The fifth has a list but ignores the request for it, while
// still answering the lookup that PickDevice needs. The last answers everything, but late.
std::vector<json> Devices() {
    return {
        zvlab::SimDevice(MAC_KX4, "Termora KX 4 W", "10.1.0.21",
                         {{"ports", 4}, {"wireless", Wireless()}, {"countries", {13, 0, 204, 300}}}),
        zvlab::SimDevice(MAC_SOLO, "Zuvo Solo KX W", "10.1.0.22",
                         {{"ports", 1}, {"wireless", Wireless()}, {"countries", {0, 38}}}),
        zvlab::SimDevice(MAC_HZ, "Zuvo Linkra HZ GSM", "10.1.0.23",
                         {{"ports", 1}, {"wireless", Wireless()}, {"countries", {0, 81}}}),
        zvlab::SimDevice(MAC_FOREIGN, "Acme Wireless Box", "10.1.0.24",
                         {{"ports", 2}, {"wireless", Wireless()}, {"countries", {0, 74}}}),
        zvlab::SimDevice(MAC_NO_LIST, "Termora KX 2 W", "10.1.0.25",
                         {{"ports", 2}, {"wireless", Wireless()}, {"countries", {13, 204}},
                          {"misbehave", {{"ignore", {11}}}}}),
        zvlab::SimDevice(MAC_LATE, "Termora KX 2 W", "10.1.0.26",
                         {{"ports", 2}, {"wireless", Wireless(38)}, {"countries", {38, 74}},
                          {"misbehave", {{"replyDelayMs", LATE_MS}}}}),
    };
}

// Short waits: no test here is about the real ones.
CDiscoveryTiming ShortTiming() {
    CDiscoveryTiming timing;
    // Both limits stay above LATE_MS, 800 against 1500, so a late answer is still an answer. A
    // silent device costs a test a second or two rather than the full default wait.
    timing.lookupTimeoutMs = 1500;
    timing.commandTimeoutMs = 1500;
    timing.pollIntervalMs = 50;
    return timing;
}

// A null combo gives an empty list, so a missing control shows up as a failed comparison instead
// of a crash.
QStringList Items(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i) {
        texts << combo->itemText(i);
    }
    return texts;
}

// An item without data also gives 0, which is the code of United States. That is why the tests
// compare the texts from Items() along with these numbers.
QList<int> Values(const QComboBox* combo) {
    QList<int> values;
    for (int i = 0; combo && i < combo->count(); ++i) {
        values << combo->itemData(i).toInt();
    }
    return values;
}

}  // namespace

// Every test starts with a new set of simulated devices and a new wizard sheet. A test calls
// Open(), which looks the device up and pushes the page, then WaitForList() before it touches any
// control, because the page keeps them disabled until its country read ends. A check that fails
// inside a helper leaves only that helper, so the test goes on with the failure recorded; Open()
// and WaitForList() return bool so that the test itself can stop.
class CWirelessSettingsPageLabTest : public QObject {
    Q_OBJECT

private:
    // The lab must outlive the harness, since pages may still be talking to the simulated devices.
    // Declared in this order, the harness is also destroyed first.
    std::unique_ptr<zvtest::CPageLab> m_lab;
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Plain pointers into objects the harness looks after. They are valid only while m_h exists,
    // and cleanup() clears them for the next test.
    CDeviceData* m_pDevice = nullptr;
    CWirelessSettingsPage* m_pPage = nullptr;

    // The device as the discovery page leaves it, from its own answer. Its
    // country list is emptied: only the page's read may fill it. An absent
    // device is played by another one's record under its MAC.
    CDeviceData* PickDevice(const char* mac) {
        // The lookup runs to its end here, before the page exists, so the only request open
        // afterwards is the page's own.
        CDeviceLocator locator(ShortTiming());
        // The text is compared, not the pointer: the data-driven tests pass a converted QString,
        // whose address never equals that of the constant.
        const bool absent = std::string(mac) == MAC_ABSENT;
        auto record = locator.LookupDevice(CMacAddress(absent ? MAC_KX4 : mac));
        if (!record) {
            return nullptr;
        }
        if (absent) {
            // Only the MAC is exchanged, so the record still describes a four-port wireless model,
            // but the page now asks for a device that nobody plays.
            record->m_mac = CMacAddress(std::string_view(MAC_ABSENT));
        }
        // This has to happen before LoadFromDiscovery, which hands the record to the device data.
        // Otherwise the tests could not tell a list read by the page from one left by the lookup.
        record->m_countryCount = 0;
        auto device = std::make_unique<CDeviceData>(record->GetPortCount());
        device->m_strProductName = record->m_productName;
        device->m_network.LoadFromDiscovery(*record);
        // Ownership goes to the harness; the returned pointer is for looking at the device only.
        return m_h->AddDevice(std::move(device));
    }
    // Pushed as the IP settings page would; nothing is handled in between,
    // so the caller sees the page before any answer.
    bool Open(const char* mac) {
        m_pDevice = PickDevice(mac);
        if (!m_pDevice) {
            return false;
        }
        // The same page object is pushed again after Back in a later test, so the page outlives
        // its widget and m_pPage stays usable between the two.
        m_pPage = m_h->Push(new CWirelessSettingsPage(ShortTiming()), m_pDevice);
        return true;
    }
    bool WaitForList() {
        // qWaitFor runs the event loop, without which no answer would be handled. The 5000 ms
        // leave room for a lookup and a list request that each use up their 1500 ms, 3000
        // together.
        return QTest::qWaitFor([this] { return !m_pPage->IsReadingCountries(); }, 5000);
    }
    QComboBox* Combo(int id) const { return m_h->ControlAs<QComboBox>(id); }
    CFilterEdit* Edit(int id) const { return m_h->ControlAs<CFilterEdit>(id); }
    QRadioButton* Radio(int id) const { return m_h->ControlAs<QRadioButton>(id); }
    bool ButtonEnabled(int id) const { return m_h->m_sheet.Button(id)->isEnabled(); }
    bool OnPage() const { return m_h->Active() == m_pPage; }

    void ClickRadio(int id) {
        // The click goes near the left edge, on the round button itself. The default is the middle
        // of the widget, which can lie beyond the label's end, where a radio button does not
        // react.
        QTest::mouseClick(Radio(id), Qt::LeftButton, {}, QPoint(8, Radio(id)->height() / 2));
    }
    // From the list's popup, as with the mouse.
    void Choose(int id, const QString& text) {
        QComboBox* combo = Combo(id);
        const int index = combo->findText(text);
        // findText gives -1 for a text that is not offered; going on would click an invalid
        // rectangle.
        QVERIFY2(index >= 0, qPrintable(text));
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The popup is a window of its own. Until it is exposed its layout is not settled and a
        // click could miss the item.
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        // visualRect is in the viewport's coordinates, so the click below must go to the viewport
        // and not to the view.
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(combo->currentText(), text);
    }
    // "=" followed by text pastes it, which is how characters the keys
    // refuse get in; otherwise the text is typed over what was there.
    void Enter(int id, const QString& text) {
        CFilterEdit* edit = Edit(id);
        QVERIFY(edit->isEnabled());
        QTest::mouseClick(edit, Qt::LeftButton);
        // Selecting the old text lets typing, pasting and Delete all replace it, so no case
        // inherits characters from the one before.
        edit->selectAll();
        if (text.startsWith(QLatin1Char('='))) {
            // "=lab net" pastes "lab net": the marker is cut off before the text reaches the
            // clipboard.
            QApplication::clipboard()->setText(text.mid(1));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (text.isEmpty()) {
            // keyClicks with an empty text would press nothing and leave the old content in place.
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    // While the device is asked: Back only, nothing to choose yet.
    void VerifyWaiting() {
        // Right after Open() this holds because no event has been handled yet. Later in a test it
        // holds only while a read is still out, so the caller must time it.
        QVERIFY(m_pPage->IsReadingCountries());
        QCOMPARE(Items(Combo(IDC_COUNTRY)), QStringList({Text(53)}));
        for (int id : {IDC_ANY_NETWORK, IDC_NAMED_NETWORK, IDC_SSID, IDC_AUTHENTICATION,
                       IDC_ENCRYPTION, IDC_KEY, IDC_COUNTRY}) {
            QVERIFY2(!m_h->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QVERIFY(ButtonEnabled(CWizardSheet::ID_BACK));
        QVERIFY(!ButtonEnabled(CWizardSheet::ID_NEXT));
        QVERIFY(!ButtonEnabled(CWizardSheet::ID_SKIP));
    }

private slots:
    void init() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        // A lab or simulator that does not start ends the test here with its own error text,
        // before a page can fail for want of an answer.
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        QVERIFY2(m_lab->Sim(Devices()) >= 0, m_lab->LastError().c_str());
        m_h = std::make_unique<zvtest::CPageHarness>();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks and the typed input depend on this.
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
    }
    void cleanup() {
        // The harness goes first, taking the pages with it while the devices they may be asking
        // still run. One test has already reset it; a second reset does nothing.
        m_h.reset();
        m_lab.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    void countryListComesFromTheDevice() {
        QVERIFY(Open(MAC_KX4));
        VerifyWaiting();
        QVERIFY(WaitForList());

        // The items stand in the order the device sent them, 13, 0, 204, and are not sorted by
        // name. The fourth code, 300, gets no item.
        QCOMPARE(Items(Combo(IDC_COUNTRY)),
                 QStringList({"Australia", "United States", "Sweden"}));
        QCOMPARE(Values(Combo(IDC_COUNTRY)), QList<int>({13, 0, 204}));
        // The selection comes from the country the device reported, 204, not from the first entry.
        QCOMPARE(Combo(IDC_COUNTRY)->currentText(), QStringLiteral("Sweden"));
        // The record keeps what the device said, 300 included.
        const CDiscoveredDevice& record = m_pDevice->Discovered();
        QCOMPARE(record.m_countryCount, uint16_t(4));
        QCOMPARE(record.m_countryCodes[3], uint16_t(300));

        // The reported settings: a named network with shared WEP.
        QVERIFY(Radio(IDC_NAMED_NETWORK)->isChecked());
        QCOMPARE(m_pPage->GetNetworkMode(), int(CWirelessSettingsPage::MODE_NAMED));
        QVERIFY(Edit(IDC_SSID)->isEnabled());
        QCOMPARE(Edit(IDC_SSID)->text(), QStringLiteral("lab-net"));
        QCOMPARE(Items(Combo(IDC_AUTHENTICATION)), QStringList({"Open", "Shared"}));
        QCOMPARE(Combo(IDC_AUTHENTICATION)->currentText(), QStringLiteral("Shared"));
        QCOMPARE(Items(Combo(IDC_ENCRYPTION)), QStringList({"Disabled", "WEP"}));
        QCOMPARE(Combo(IDC_ENCRYPTION)->currentText(), QStringLiteral("WEP"));
        QVERIFY(Edit(IDC_KEY)->isEnabled());
        // The device did report a key, yet the field stays empty: the page never shows the stored
        // one.
        QCOMPARE(Edit(IDC_KEY)->text(), QString());
        QVERIFY(m_h->Control(IDC_COUNTRY)->isEnabled());
        QVERIFY(ButtonEnabled(CWizardSheet::ID_NEXT));
        QVERIFY(ButtonEnabled(CWizardSheet::ID_SKIP));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(IDC_SSID)));
        QCOMPARE(m_pPage->GetStep(), 2);
        QCOMPARE(m_h->ControlAs<QLabel>(1029)->text(),
                 QStringLiteral("To continue, click Next. If you do not want to change the "
                                "wireless network settings of your Termora KX 4 W, click Skip."));

        // Saving an image does not create its directory, so that is made first.
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        QVERIFY(m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page156.png")));

        // Any network: no SSID is stored, whatever the device reported.
        ClickRadio(IDC_ANY_NETWORK);
        // Choosing any network both disables the name field and empties it, which is what clears
        // the "lab-net" loaded from the device in the stored data below.
        QVERIFY(!Edit(IDC_SSID)->isEnabled());
        QCOMPARE(Edit(IDC_SSID)->text(), QString());
        Choose(IDC_COUNTRY, QStringLiteral("Australia"));
        Enter(IDC_KEY, QStringLiteral("0123456789"));
        m_h->Next();
        QVERIFY(m_h->m_ui.m_messages.empty());
        QCOMPARE(m_h->ActiveType(), unsigned(PAGE_PORT_SELECTION));
        const CNetworkData& network = m_pDevice->m_network;
        QCOMPARE(network.m_bAutoSsid, 1);
        QCOMPARE(network.m_strSsid, std::string());
        QCOMPARE(network.m_nAuthentication, uint16_t(2));
        QCOMPARE(network.m_nEncryption, uint16_t(2));
        QCOMPARE(network.m_strNetworkKey, std::string("0123456789"));
        // Australia replaced the reported 204 with 13, so the stored value comes from the item's
        // data, not from its position, which is 0.
        QCOMPARE(network.m_nCountry, uint16_t(13));
    }

    void unansweredCountryListOffersUnitedStatesOnly_data() {
        QTest::addColumn<QString>("mac");
        // The two rows fail at different steps: the first device is found but never sends its
        // list, the second is not found at all. The page has to end in the same state after both.
        QTest::newRow("list request ignored") << QString(MAC_NO_LIST);
        QTest::newRow("device absent") << QString(MAC_ABSENT);
    }
    void unansweredCountryListOffersUnitedStatesOnly() {
        QFETCH(QString, mac);
        QVERIFY(Open(qPrintable(mac)));
        VerifyWaiting();
        QVERIFY(WaitForList());
        QCOMPARE(Items(Combo(IDC_COUNTRY)), QStringList({"United States"}));
        QCOMPARE(Values(Combo(IDC_COUNTRY)), QList<int>({0}));
        // The fallback entry exists only in the combo box. The device record keeps its count of 0,
        // so an offered country is not mistaken for one the device reported.
        QCOMPARE(m_pDevice->Discovered().m_countryCount, uint16_t(0));
        QVERIFY(ButtonEnabled(CWizardSheet::ID_NEXT));
        QVERIFY(ButtonEnabled(CWizardSheet::ID_SKIP));

        // The reported settings use WEP, so a key is typed before Next; ten digits is one of the
        // accepted lengths.
        Enter(IDC_KEY, QStringLiteral("0123456789"));
        m_h->Next();
        QVERIFY(!OnPage());
        // The device reported 204, which the fallback list does not offer, so Next stores the 0 of
        // the only entry.
        QCOMPARE(m_pDevice->m_network.m_nCountry, uint16_t(0));
    }

    // Back does not wait for the device. An answer that comes while the
    // page is away, or after its widget was made again, is dropped; the new
    // widget asks again; a page gone before its answer is not touched by it.
    void backLeavesAtOnceAndLateAnswersAreDropped() {
        // One read takes two late answers: the lookup and the list.
        const int read = 2 * LATE_MS;
        QVERIFY(Open(MAC_LATE));
        VerifyWaiting();
        m_h->Back();
        QCOMPARE(m_h->m_sheet.CurrentIndex(), 0);
        QVERIFY(!m_pPage->HasWidget());
        // A read needs 1600 ms and the wait is 2400, so its answer would surely have come by now.
        // The count must still be 0.
        QTest::qWait(read + LATE_MS);
        QCOMPARE(m_pDevice->Discovered().m_countryCount, uint16_t(0));

        // Again, but the page is back before the first answer.
        m_h->Push(m_pPage, m_pDevice);
        VerifyWaiting();
        m_h->Back();
        // This makes 1000 ms. The first read ends at 1600, so the page is back, with a new read of
        // its own, while the old one is still open.
        QTest::qWait(LATE_MS + LATE_MS / 4);
        m_h->Push(m_pPage, m_pDevice);
        // The first read has answered by now; the second is still out.
        QTest::qWait(read - LATE_MS / 2);
        VerifyWaiting();
        QCOMPARE(m_pDevice->Discovered().m_countryCount, uint16_t(0));
        QVERIFY(WaitForList());
        QCOMPARE(Items(Combo(IDC_COUNTRY)), QStringList({"Canada", "France"}));
        QCOMPARE(Combo(IDC_COUNTRY)->currentText(), QStringLiteral("Canada"));

        m_h->Back();
        m_h->Push(m_pPage, m_pDevice);
        // The list was read a moment ago, but Back removed the widget, and pushing the page again
        // asks the device anew.
        QVERIFY(m_pPage->IsReadingCountries());
        // The page is destroyed while its read is out. No check follows; the wait below gives the
        // answer time to arrive with nobody left to receive it, and touching the dead page would
        // bring the test down.
        m_h.reset();
        m_pPage = nullptr;
        QTest::qWait(read + LATE_MS);
    }

    void keyAndNetworkNameChecks() {
        QVERIFY(Open(MAC_KX4));
        QVERIFY(WaitForList());
        // An accepted case, with message 0, needs a storedKey that is not null, because a
        // std::string is built from it. A refused case never reaches that line.
        struct Case {
            const char* name;
            const char* authentication;
            const char* encryption;
            int mode;             // radio to click
            const char* ssid;     // nullptr: left as it is
            const char* key;      // nullptr: left as it is
            int message;          // 0: accepted
            int focus;            // control that takes the focus after a refusal
            const char* storedKey;
        };
        // A typed "abcdefg123" loses its g in the field and becomes nine digits, so it fails on
        // length with 5115. A pasted "12345678zz" keeps all ten characters, passes the length and
        // fails on the letters with 5114. In the last case both fields are bad, and only the
        // name's message may appear.
        const Case cases[] = {
            {"open and disabled need no key", "Open", "Disabled", IDC_NAMED_NETWORK, nullptr,
             nullptr, 0, 0, ""},
            {"12 digits", "Open", "WEP", IDC_NAMED_NETWORK, nullptr, "0123456789ab", 5115,
             IDC_KEY, nullptr},
            {"26 digits in both cases", "Shared", "WEP", IDC_NAMED_NETWORK, nullptr,
             "0123456789abcdefABCDEF0123", 0, 0, "0123456789abcdefABCDEF0123"},
            {"10 digits", "Shared", "Disabled", IDC_NAMED_NETWORK, nullptr, "ABCDEF0123", 0, 0,
             "ABCDEF0123"},
            {"a typed letter beyond f is refused", "Shared", "WEP", IDC_NAMED_NETWORK, nullptr,
             "abcdefg123", 5115, IDC_KEY, nullptr},
            {"pasted key with other letters", "Shared", "WEP", IDC_NAMED_NETWORK, nullptr,
             "=12345678zz", 5114, IDC_KEY, nullptr},
            {"no network name", "Open", "Disabled", IDC_NAMED_NETWORK, "", nullptr, 5124,
             IDC_SSID, nullptr},
            {"pasted name with a blank", "Open", "Disabled", IDC_NAMED_NETWORK, "=lab net",
             nullptr, 5113, IDC_SSID, nullptr},
            {"pasted name with a quote", "Open", "Disabled", IDC_NAMED_NETWORK, "=lab\"net",
             nullptr, 5113, IDC_SSID, nullptr},
            {"name checked before key", "Shared", "WEP", IDC_NAMED_NETWORK, "=a b", "01", 5113,
             IDC_SSID, nullptr},
        };
        // All cases run on one page in turn, so each must set what it depends on and end with the
        // page active again: a refusal stays there, an accepted case returns with Back.
        for (const Case& c : cases) {
            m_h->m_ui.m_messages.clear();
            QVERIFY2(OnPage(), c.name);
            ClickRadio(c.mode);
            Choose(IDC_AUTHENTICATION, QString::fromLatin1(c.authentication));
            Choose(IDC_ENCRYPTION, QString::fromLatin1(c.encryption));
            // The key field is off for one pair only, Open with Disabled. Shared without
            // encryption still wants a key, as the "10 digits" case shows.
            const bool keyWanted =
                QByteArray(c.authentication) != "Open" || QByteArray(c.encryption) != "Disabled";
            QCOMPARE(Edit(IDC_KEY)->isEnabled(), keyWanted);
            if (!keyWanted) {
                QCOMPARE(Edit(IDC_KEY)->text(), QString());
            }
            if (c.ssid) {
                Enter(IDC_SSID, QString::fromLatin1(c.ssid));
            } else {
                // A case without a name of its own gets a valid one, so it does not depend on what
                // the case before left. Typed by keys, it also shows that an underscore, a hyphen
                // and a digit get through the field's filter.
                Enter(IDC_SSID, QStringLiteral("lab_net-2"));
            }
            if (c.key) {
                Enter(IDC_KEY, QString::fromLatin1(c.key));
            }
            m_h->Next();
            if (c.message != 0) {
                QVERIFY2(OnPage(), c.name);
                // Exactly one message: the page stops at the first field it refuses.
                QCOMPARE(m_h->m_ui.m_messages.size(), size_t(1));
                QCOMPARE(m_h->m_ui.m_messages[0].text, Text(c.message));
                QCOMPARE(m_h->m_ui.m_messages[0].caption, Text(10));
                QCOMPARE(m_h->m_ui.m_messages[0].icon, QMessageBox::Warning);
                QCOMPARE(QApplication::focusWidget(), m_h->Control(c.focus));
                continue;
            }
            QVERIFY2(m_h->m_ui.m_messages.empty(), c.name);
            QVERIFY2(!OnPage(), c.name);
            const CNetworkData& network = m_pDevice->m_network;
            QCOMPARE(network.m_bAutoSsid, 0);
            QCOMPARE(network.m_strSsid, std::string("lab_net-2"));
            QCOMPARE(network.m_strNetworkKey, std::string(c.storedKey));
            QCOMPARE(network.m_nAuthentication,
                     uint16_t(QByteArray(c.authentication) == "Open" ? 1 : 2));
            QCOMPARE(network.m_nEncryption,
                     uint16_t(QByteArray(c.encryption) == "Disabled" ? 1 : 2));
            m_h->Back();
        }
    }

    // Next by the model; Skip puts back what the device reported and goes
    // to the port stage, also after Next made a page of another type.
    void nextAndSkipFollowTheModel_data() {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<unsigned>("nextType");
        QTest::addColumn<unsigned>("skipType");
        // Only the cellular row tells the two buttons apart: Next opens the mobile settings, Skip
        // passes them by. The unknown model has two ports and still goes to the scenarios, so the
        // port count alone does not decide.
        QTest::newRow("four ports") << QString(MAC_KX4) << unsigned(PAGE_PORT_SELECTION)
                                    << unsigned(PAGE_PORT_SELECTION);
        QTest::newRow("one port") << QString(MAC_SOLO) << unsigned(PAGE_SCENARIO_MAIN)
                                  << unsigned(PAGE_SCENARIO_MAIN);
        QTest::newRow("cellular") << QString(MAC_HZ) << unsigned(PAGE_MOBILE_SETTINGS)
                                  << unsigned(PAGE_SCENARIO_MAIN);
        QTest::newRow("unknown model") << QString(MAC_FOREIGN) << unsigned(PAGE_SCENARIO_MAIN)
                                       << unsigned(PAGE_SCENARIO_MAIN);
    }
    void nextAndSkipFollowTheModel() {
        QFETCH(QString, mac);
        QFETCH(unsigned, nextType);
        QFETCH(unsigned, skipType);
        QVERIFY(Open(qPrintable(mac)));
        QVERIFY(WaitForList());

        // Each choice differs from what the device reported, so the checks after Skip can only
        // pass if the values were really put back. United States is in the list of all four
        // devices.
        ClickRadio(IDC_ANY_NETWORK);
        Choose(IDC_AUTHENTICATION, QStringLiteral("Open"));
        Choose(IDC_ENCRYPTION, QStringLiteral("Disabled"));
        Choose(IDC_COUNTRY, QStringLiteral("United States"));
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), nextType);
        QCOMPARE(m_pDevice->m_network.m_bAutoSsid, 1);
        QCOMPARE(m_pDevice->m_network.m_nCountry, uint16_t(0));

        m_h->Back();
        QVERIFY(OnPage());
        // Coming back from a later page does not ask the device again, unlike a page pushed anew
        // after Back. The list read before is still there.
        QVERIFY(!m_pPage->IsReadingCountries());
        m_h->Skip();
        QCOMPARE(m_h->ActiveType(), skipType);
        // The sheet holds its first page, this one and the one Skip opened. For the cellular model
        // the mobile page made by Next must have been replaced, not kept beside it.
        QCOMPARE(m_h->m_sheet.Pages().size(), size_t(3));
        const CNetworkData& network = m_pDevice->m_network;
        QCOMPARE(network.m_bAutoSsid, 0);
        QCOMPARE(network.m_strSsid, std::string("lab-net"));
        QCOMPARE(network.m_nAuthentication, uint16_t(2));
        QCOMPARE(network.m_nEncryption, uint16_t(2));
        QCOMPARE(network.m_strNetworkKey, std::string("0123456789"));
        QCOMPARE(network.m_nCountry, uint16_t(204));
        // Putting the values back also has to clear their changed state, or they would count as
        // edits of the user.
        QVERIFY(!network.IsAutoSsidChanged() && !network.IsSsidChanged() &&
                !network.IsCountryChanged());

        // The page shows them again, the key not.
        m_h->Back();
        QVERIFY(OnPage());
        QVERIFY(Radio(IDC_NAMED_NETWORK)->isChecked());
        QCOMPARE(Edit(IDC_SSID)->text(), QStringLiteral("lab-net"));
        QCOMPARE(Combo(IDC_AUTHENTICATION)->currentText(), QStringLiteral("Shared"));
        QCOMPARE(Combo(IDC_ENCRYPTION)->currentText(), QStringLiteral("WEP"));
        QCOMPARE(Edit(IDC_KEY)->text(), QString());
        // Sweden where the device offers it, else the first entry.
        const int sweden = Combo(IDC_COUNTRY)->findData(204);
        QCOMPARE(Combo(IDC_COUNTRY)->currentIndex(), sweden >= 0 ? sweden : 0);
    }
};

ZV_LAB_QTEST_MAIN(CWirelessSettingsPageLabTest)
#include "WirelessSettingsPageLabTest.moc"
