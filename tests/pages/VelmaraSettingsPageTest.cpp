/*
 * Drives the management-server page and the proxy page through a test wizard with real clicks,
 * keys and pastes, then looks at what the user and the device record get. Each test opens one page
 * on a made-up device, fills it in and leaves by Next, Skip or Back. Next checks the entries and
 * stores them before asking for a following page; Skip and Back do neither check nor store. The
 * harness collects messages and requested page types over a whole test, so later checks in a test
 * count the earlier ones too.
 */
#include "pages/VelmaraProxySettingsPage.h"
#include "pages/VelmaraSettingsPage.h"

#include "PageTestSupport.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>
#include <string>

namespace {

using zvtest::FocusedControlId;
using zvtest::Text;

// The product name takes part in choosing the page after the server page: with one port and no
// proxy, this one leads to type 9 and the other to type 28.
const char* const HZ = "Zuvo Linkra HZ GSM";
const char* const TRX = "Zuvo Linkra TRX GSM";

// The harness finds controls by these numbers, so they must equal the IDs the two pages give their
// controls.
const int IDC_USE_SERVER = 1025;
const int IDC_FINISH_WITH_SERVER = 1026;
const int IDC_USE_PROXY = 1027;
const int IDC_SERVER_ADDRESS = 1157;
const int IDC_SERVER_ADDRESS_LABEL = 1158;
const int IDC_DEFAULT_ID = 1159;
const int IDC_CUSTOM_ID_RADIO = 1160;
const int IDC_CUSTOM_ID = 1161;
const int IDC_CUSTOM_ID_LABEL = 1162;

const int IDC_PROXY_PASSWORD = 1163;
const int IDC_PROXY_USER = 1165;
const int IDC_PROXY_ADDRESS = 1167;
const int IDC_PROXY_PORT = 1168;
const int IDC_PERSISTENT = 1169;

// The ID expected for the MAC address set in Device(): sixteen zeros, then 02005E, FFFF and
// 224F01, that is, the address 02:00:5E:22:4F:01 split in the middle by FFFF. Change one and the
// other has to follow.
const QString DEFAULT_ID = QStringLiteral("000000000000000002005EFFFF224F01");

// Makes a device as discovery would report it, without any network. The caller owns it until Open
// hands it to the harness. No server, proxy or custom ID is set, so the tests can take empty
// fields in the record as proof that a page stored nothing.
std::unique_ptr<CDeviceData> Device(const char* product = HZ, int ports = 1) {
    auto device = std::make_unique<CDeviceData>(ports);
    CDiscoveredDevice found;
    found.m_productName = product;
    found.m_mac = CMacAddress(0x02, 0x00, 0x5E, 0x22, 0x4F, 0x01);
    found.m_isMobileModel = true;
    found.m_isManagedModel = true;
    found.m_carrierKind = 3;
    found.m_dhcpEnabled = true;
    device->m_network.LoadFromDiscovery(found);
    // The name is set on the device as well as in the discovery record, so both agree whichever
    // one is read.
    device->m_strProductName = product;
    return device;
}

}  // namespace

class CVelmaraSettingsPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Points to the device given to the harness by Open, and is cleared with it in cleanup.
    CDeviceData* m_pDevice = nullptr;
    // The page under test, kept as a plain pointer so OnPage can tell whether the wizard is still
    // on it, and so the same object can be pushed a second time after Back.
    CWizardPage* m_pPage = nullptr;

    // Adds the device before the page is pushed, because Show passes both on together. A test that
    // only wants to show a page again calls Show, which adds no second device.
    template <class Page>
    void Open(std::unique_ptr<CDeviceData> device) {
        m_pDevice = m_h->AddDevice(std::move(device));
        m_pPage = new Page;
        Show();
    }
    // Puts the current page on the wizard and waits for an active window. TypeAddress sends its
    // keys to the application's focus widget, which needs one.
    void Show() {
        m_h->Push(m_pPage, m_pDevice);
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
        QCoreApplication::processEvents();
    }
    bool OnPage() const { return m_h->Active() == m_pPage; }
    // A control that does not exist counts as disabled. A check for disabled therefore proves
    // little alone; the tests also see the same control enabled at some point.
    bool Enabled(int id) const { return m_h->Control(id) && m_h->Control(id)->isEnabled(); }
    QLineEdit* Edit(int id) const { return m_h->ControlAs<QLineEdit>(id); }
    const CDiscoveredDevice& Record() const { return m_pDevice->Discovered(); }

    // On the box and its text: the button is wider than what reacts to a click.
    void Click(int id) {
        auto* button = m_h->ControlAs<QAbstractButton>(id);
        // A disabled button swallows the click without a sign, so the failure is reported here
        // with the control's ID.
        QVERIFY2(button->isEnabled(), qPrintable(QStringLiteral("button %1 disabled").arg(id)));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, button->height() / 2));
    }
    // Keys go wherever the focus is, so a '.' moves on to the next part.
    void TypeAddress(int id, const QString& text) {
        auto* field = m_h->ControlAs<CIpAddressEdit>(id);
        QVERIFY(field->isEnabled());
        QTest::mouseClick(field->PartEdit(0), Qt::LeftButton);
        for (QChar ch : text) {
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        }
    }
    // Replaces whatever the edit holds. Empty text just leaves it cleared, which is how the rows
    // without a port or with an empty custom ID are entered.
    void Type(int id, const QString& text) {
        QLineEdit* edit = Edit(id);
        QVERIFY(edit->isEnabled());
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        bool ascii = true;
        // One character outside ASCII sends the whole text through the clipboard, not just that
        // character, so the edit receives it in a single piece.
        for (QChar ch : text) {
            ascii = ascii && ch.unicode() < 0x80;
        }
        if (ascii) {
            QTest::keyClicks(edit, text);
            return;
        }
        // The test keyboard has ASCII keys only.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    // A server in use, with the ID as given ("" for the default one).
    void EnterServer(const QString& address, const QString& customId = QString()) {
        // This click toggles the box, so the method expects a page where the server is still off.
        // It has to come first, because the address and ID controls are disabled until then.
        Click(IDC_USE_SERVER);
        if (!address.isEmpty()) {
            TypeAddress(IDC_SERVER_ADDRESS, address);
        }
        // Null and empty differ here: a null string leaves the default ID chosen, while an empty
        // one picks the custom ID and leaves its edit blank, which Next must refuse.
        if (!customId.isNull()) {
            Click(IDC_CUSTOM_ID_RADIO);
            Type(IDC_CUSTOM_ID, customId);
        }
    }
    // Checks a refused Next: one message with the right text, the same page still active, the
    // focus on the field at fault and no page asked for. It counts over the whole test, so it fits
    // only the first refusal, and only while no Next or Skip has gone through.
    void ExpectRefused(int message, int focus) {
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QCOMPARE(m_h->m_ui.m_messages[0].text, Text(message));
        QCOMPARE(m_h->m_ui.m_messages[0].caption, QStringLiteral("Zuvo Device Setup Wizard"));
        QVERIFY(OnPage());
        QCOMPARE(FocusedControlId(), focus);
        QVERIFY(m_h->m_requested.empty());
    }

private slots:
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        // The harness goes first, and the two pointers into it are cleared afterwards so that none
        // is left over for the next row.
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    void deviceIdShownAndControlsEnabled_data() {
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("made from the MAC address") << "" << DEFAULT_ID;
        // Mixed case on purpose: a stored ID must be shown exactly as it is, not brought to one
        // case.
        QTest::newRow("stored before") << "0123456789abcdef0123456789ABCDEF"
                                       << "0123456789abcdef0123456789ABCDEF";
    }
    void deviceIdShownAndControlsEnabled() {
        QFETCH(QString, storedId);
        QFETCH(QString, shown);
        auto device = Device();
        // Set before the page is opened, since the page takes the ID it shows from the record.
        device->m_network.m_discovered.m_customDeviceId = storedId.toStdString();
        Open<CVelmaraSettingsPage>(std::move(device));
        // The ID is visible even while its edit is disabled and the default ID is the one chosen.
        QCOMPARE(Edit(IDC_CUSTOM_ID)->text(), shown);
        QCOMPARE(m_pPage->GetStep(), 2);
        QVERIFY(m_h->m_sheet.Button(CWizardSheet::ID_SKIP)->isEnabled());
        QVERIFY(m_h->m_sheet.Button(CWizardSheet::ID_NEXT)->isEnabled());
        QVERIFY(m_h->ControlAs<QRadioButton>(IDC_DEFAULT_ID)->isChecked());

        // The controls that depend on the server box alone. The custom ID edit and its label are
        // left out because they also need the custom ID button, and are checked separately at each
        // stage.
        const int serverControls[] = {
            IDC_SERVER_ADDRESS_LABEL, IDC_SERVER_ADDRESS, IDC_USE_PROXY,
            IDC_FINISH_WITH_SERVER,   IDC_DEFAULT_ID,     IDC_CUSTOM_ID_RADIO};
        for (int id : serverControls) {
            QVERIFY(!Enabled(id));
        }
        QVERIFY(!Enabled(IDC_CUSTOM_ID) && !Enabled(IDC_CUSTOM_ID_LABEL));
        Click(IDC_USE_SERVER);
        for (int id : serverControls) {
            QVERIFY(Enabled(id));
        }
        // Switching the server on is not enough for the custom ID: the default one is still
        // selected.
        QVERIFY(!Enabled(IDC_CUSTOM_ID) && !Enabled(IDC_CUSTOM_ID_LABEL));
        Click(IDC_CUSTOM_ID_RADIO);
        QVERIFY(Enabled(IDC_CUSTOM_ID) && Enabled(IDC_CUSTOM_ID_LABEL));
        // Only the row without a stored ID takes the picture, so the file is written once per run.
        // The address is typed just to fill the page for it.
        if (storedId.isEmpty()) {
            TypeAddress(IDC_SERVER_ADDRESS, QStringLiteral("10.1.0.5"));
            QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
            m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page190.png"));
        }
        // The second click takes the tick away again. The custom ID edit must go off with the
        // rest, although its button was picked a moment ago.
        Click(IDC_USE_SERVER);
        for (int id : serverControls) {
            QVERIFY(!Enabled(id));
        }
        QVERIFY(!Enabled(IDC_CUSTOM_ID));
    }

    void serverAndIdChecks_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("customId");  // null: the default ID
        QTest::addColumn<int>("message");       // 0: accepted
        QTest::addColumn<int>("focus");
        // One digit short of the 32 an ID needs. By itself it tests the length; with one more
        // character added the length is right and only that character can be refused.
        const QString hex31 = QStringLiteral("0123456789ABCDEF0123456789ABCDE");
        // clang-format off
        QTest::newRow("no address") << "" << QString() << 5081 << IDC_SERVER_ADDRESS;
        QTest::newRow("three parts") << "10.1.0" << QString() << 5081 << IDC_SERVER_ADDRESS;
        QTest::newRow("all zero") << "0.0.0.0" << QString() << 15 << IDC_SERVER_ADDRESS;
        QTest::newRow("all ones") << "255.255.255.255" << QString() << 15 << IDC_SERVER_ADDRESS;
        QTest::newRow("default ID") << "10.1.0.5" << QString() << 0 << 0;
        // The custom ID has three refusals: 32 for an empty one, 55 for a wrong length and 73 for
        // a character that is not a hex digit.
        QTest::newRow("custom ID empty") << "10.1.0.5" << "" << 32 << IDC_CUSTOM_ID;
        QTest::newRow("31 digits") << "10.1.0.5" << hex31 << 55 << IDC_CUSTOM_ID;
        QTest::newRow("32 with a g") << "10.1.0.5" << hex31 + "g" << 73 << IDC_CUSTOM_ID;
        // Sixteen digits, a blank and fifteen digits make 32 characters, so the length passes and
        // the blank has to be caught as a character.
        QTest::newRow("32 with a blank") << "10.1.0.5" << "0123456789ABCDEF 123456789ABCDEF" << 73 << IDC_CUSTOM_ID;
        QTest::newRow("32 with a non-ASCII letter") << "10.1.0.5" << hex31 + QChar(0xE9) << 73 << IDC_CUSTOM_ID;
        // Both entries are wrong here: the ID has 31 digits and would give 55. Seeing 15 and the
        // focus on the address proves the order of the checks.
        QTest::newRow("address checked first") << "0.0.0.0" << hex31 << 15 << IDC_SERVER_ADDRESS;
        QTest::newRow("lower case digits") << "10.1.0.5" << "0123456789abcdef0123456789abcdef" << 0 << 0;
        // clang-format on
    }
    void serverAndIdChecks() {
        QFETCH(QString, address);
        QFETCH(QString, customId);
        QFETCH(int, message);
        QFETCH(int, focus);
        Open<CVelmaraSettingsPage>(Device());
        EnterServer(address, customId);
        // Ticked in every row, so an accepted row must switch finishing through the server on, and
        // a refused row must leave it off in spite of the tick.
        Click(IDC_FINISH_WITH_SERVER);
        m_h->Next();
        if (message != 0) {
            ExpectRefused(message, focus);
            // Nothing half stored that a later Skip would send.
            QVERIFY(!Record().m_useManagementServer && !Record().m_useCustomDeviceId);
            QVERIFY(Record().m_customDeviceId.empty() && Record().m_managementServer.IsZero());
            QVERIFY(!m_pDevice->m_bFinishOnServer);
            return;
        }
        QVERIFY(m_h->m_ui.m_messages.empty());
        QVERIFY(!OnPage());
        QVERIFY(Record().m_useManagementServer);
        QCOMPARE(Record().m_managementServer, CIpAddress(10, 1, 0, 5));
        // The address is kept twice, in the discovery record and on the device itself, and Next
        // has to fill both.
        QCOMPARE(m_pDevice->m_ipServer, CIpAddress(10, 1, 0, 5));
        QCOMPARE(Record().m_useCustomDeviceId, !customId.isNull());
        // The custom ID is stored as typed, lower case included. With the default ID the stored
        // text stays empty, although the page shows the ID made from the MAC address.
        QCOMPARE(QString::fromStdString(Record().m_customDeviceId),
                 customId.isNull() ? QString() : customId);
        QVERIFY(Record().m_finishWithServer && m_pDevice->m_bFinishOnServer);
        QVERIFY(!Record().m_useProxy);
    }

    void nextPageType_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<uint>("type");
        // Whether Next itself marks the first port, index 0, as selected. That is expected only
        // where a one-port device goes straight to type 9 and the user gets no port to choose.
        QTest::addColumn<bool>("port1Selected");
        // clang-format off
        QTest::newRow("proxy") << HZ << 1 << true << 7u << false;
        QTest::newRow("one port") << HZ << 1 << false << 9u << true;
        QTest::newRow("several ports") << HZ << 4 << false << 8u << false;
        // One port like the row for type 9, but this product goes to type 28 and its port stays
        // unselected.
        QTest::newRow("dual family") << TRX << 1 << false << 28u << false;
        // clang-format on
    }
    void nextPageType() {
        QFETCH(QString, product);
        QFETCH(int, ports);
        QFETCH(bool, proxy);
        QFETCH(uint, type);
        QFETCH(bool, port1Selected);
        const std::string name = product.toStdString();
        Open<CVelmaraSettingsPage>(Device(name.c_str(), ports));
        EnterServer(QStringLiteral("10.1.0.5"));
        if (proxy) {
            Click(IDC_USE_PROXY);
        }
        m_h->Next();
        // Compares the whole list, so a second page asked for along the way would fail too.
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{type});
        QCOMPARE(m_h->ActiveType(), type);
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
        QCOMPARE(Record().m_useProxy, proxy);
        QCOMPARE(m_pDevice->GetPort(0).IsSelected(), port1Selected);
    }

    // Without the server there is no proxy page and nothing to finish
    // through it, whatever was ticked before.
    void noServerNoProxyPage() {
        Open<CVelmaraSettingsPage>(Device());
        EnterServer(QStringLiteral("10.1.0.5"));
        Click(IDC_USE_PROXY);
        Click(IDC_FINISH_WITH_SERVER);
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), 7u);
        QVERIFY(m_pDevice->m_bFinishOnServer);

        m_h->Back();
        QVERIFY(OnPage());
        // Takes the server away but leaves the proxy and finish boxes as the user ticked them;
        // Next has to ignore both.
        Click(IDC_USE_SERVER);
        m_h->Next();
        // The list holds both Nexts: the first asked for the proxy page, 7. The second must ask
        // for 9 and not go back to the page already made.
        QCOMPARE(m_h->m_requested, (std::vector<unsigned int>{7u, 9u}));
        QCOMPARE(m_h->ActiveType(), 9u);
        QVERIFY(!Record().m_useManagementServer && !Record().m_useProxy);
        QVERIFY(!Record().m_finishWithServer && !m_pDevice->m_bFinishOnServer);
        m_h->Back();
        // The ticks are gone from the page as well as from the record, so switching the server on
        // again later does not silently bring them back.
        QVERIFY(!m_h->ControlAs<QCheckBox>(IDC_USE_PROXY)->isChecked());
        QVERIFY(!m_h->ControlAs<QCheckBox>(IDC_FINISH_WITH_SERVER)->isChecked());
    }

    // Skip goes to the port stage as it is, checks and stores nothing, and
    // never to a proxy page an earlier Next made.
    void skipStoresNothing() {
        Open<CVelmaraSettingsPage>(Device(HZ, 4));
        EnterServer(QStringLiteral("10.1.0.5"));
        Click(IDC_USE_PROXY);
        m_h->Next();
        QCOMPARE(m_h->ActiveType(), 7u);
        m_h->Back();
        Click(IDC_CUSTOM_ID_RADIO);
        // An entry Next would refuse with a message. Skip must pass over it without one.
        Type(IDC_CUSTOM_ID, QStringLiteral("not an id"));
        // The earlier Next has already stored the proxy choice, so the test compares with this
        // value and not with a fixed one: Skip must neither set nor clear it.
        const bool proxyBefore = Record().m_useProxy;

        m_h->Skip();
        QVERIFY(m_h->m_ui.m_messages.empty());
        // Four ports, so the port stage is the port selection page, type 8, even with the proxy
        // box still ticked.
        QCOMPARE(m_h->ActiveType(), 8u);
        QCOMPARE(m_h->m_requested, (std::vector<unsigned int>{7u, 8u}));
        QVERIFY(!Record().m_useCustomDeviceId && Record().m_customDeviceId.empty());
        QCOMPARE(Record().m_useProxy, proxyBefore);

        // The page skipped to is kept for the next time.
        CWizardPage* next = m_h->Active();
        m_h->Back();
        m_h->Skip();
        QCOMPARE(m_h->Active(), next);
        // Still the two requests from before: the second Skip showed the same page object and did
        // not have another made.
        QCOMPARE(m_h->m_requested.size(), size_t{2});
    }

    void proxyChecks_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("message");  // 0: accepted
        QTest::addColumn<int>("focus");
        // clang-format off
        QTest::newRow("port 65535") << "10.1.0.9" << "65535" << "relay" << 0 << 0;
        QTest::newRow("port 1, no login") << "10.1.0.9" << "1" << "" << 0 << 0;
        // The valid ports run from 1 to 65535. The rows test both ends and the first value beyond
        // each, and an empty port gets the same message as one out of range.
        QTest::newRow("port 0") << "10.1.0.9" << "0" << "" << 29 << IDC_PROXY_PORT;
        QTest::newRow("port 65536") << "10.1.0.9" << "65536" << "" << 29 << IDC_PROXY_PORT;
        QTest::newRow("no port") << "10.1.0.9" << "" << "" << 29 << IDC_PROXY_PORT;
        QTest::newRow("no address") << "" << "8080" << "" << 5081 << IDC_PROXY_ADDRESS;
        QTest::newRow("two parts") << "10.1" << "8080" << "" << 5081 << IDC_PROXY_ADDRESS;
        QTest::newRow("all zero") << "0.0.0.0" << "8080" << "" << 15 << IDC_PROXY_ADDRESS;
        QTest::newRow("all ones") << "255.255.255.255" << "8080" << "" << 15 << IDC_PROXY_ADDRESS;
        // clang-format on
    }
    void proxyChecks() {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(int, message);
        QFETCH(int, focus);
        // With four ports, an accepted proxy page must go on to port selection, which is checked
        // at the end.
        Open<CVelmaraProxySettingsPage>(Device(HZ, 4));
        QCOMPARE(m_pPage->GetStep(), 2);
        QVERIFY(m_h->m_sheet.Button(CWizardSheet::ID_SKIP)->isEnabled());
        QVERIFY(Edit(IDC_PROXY_PORT)->text().isEmpty());
        if (!address.isEmpty()) {
            TypeAddress(IDC_PROXY_ADDRESS, address);
        }
        Type(IDC_PROXY_PORT, port);
        // A user name in the row stands for a full login: it brings the fixed password and the
        // tick for a persistent connection with it. The row without one leaves all three alone, so
        // the expectations below can be worked out from the user name only.
        if (!user.isEmpty()) {
            Type(IDC_PROXY_USER, user);
            Type(IDC_PROXY_PASSWORD, QStringLiteral("pr0xy!pw"));
            Click(IDC_PERSISTENT);
        }
        // True for the row with port 65535 only, so the picture shows a fully filled page and is
        // not overwritten by later rows.
        if (message == 0 && !user.isEmpty()) {
            QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
            m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page191.png"));
        }
        m_h->Next();
        if (message != 0) {
            ExpectRefused(message, focus);
            QVERIFY(Record().m_proxyAddress.IsZero() && Record().m_proxyPort == 0);
            return;
        }
        QVERIFY(m_h->m_ui.m_messages.empty());
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SELECTION});
        QCOMPARE(Record().m_proxyAddress, CIpAddress(10, 1, 0, 9));
        // Compared as text, so 65535 must come back whole from the numeric field.
        QCOMPARE(QString::number(Record().m_proxyPort), port);
        QCOMPARE(QString::fromStdString(Record().m_proxyUserName), user);
        QCOMPARE(QString::fromStdString(Record().m_proxyPassword),
                 user.isEmpty() ? QString() : QStringLiteral("pr0xy!pw"));
        QCOMPARE(Record().m_persistentConnection, !user.isEmpty());
    }

    // What the port edit refuses from the keyboard can still be pasted.
    void pastedPortAndCredentials() {
        Open<CVelmaraProxySettingsPage>(Device(HZ, 4));
        TypeAddress(IDC_PROXY_ADDRESS, QStringLiteral("10.1.0.9"));
        // Typed key by key, the letter is dropped and the digits around it stay, giving 80.
        QTest::keyClicks(Edit(IDC_PROXY_PORT), QStringLiteral("8a0"));
        QCOMPARE(Edit(IDC_PROXY_PORT)->text(), QStringLiteral("80"));
        Edit(IDC_PROXY_PORT)->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("80 80"));
        QTest::keyClick(Edit(IDC_PROXY_PORT), Qt::Key_V, Qt::ControlModifier);
        m_h->Next();
        // The pasted blank gets past the edit, so it is Next that has to find it.
        ExpectRefused(29, IDC_PROXY_PORT);

        Type(IDC_PROXY_PORT, QStringLiteral("3128"));
        const QString secret = QStringLiteral("pw\twith-tab");
        // Pasted because a typed Tab would normally move the focus on instead of entering the
        // edit.
        zvtest::Paste(Edit(IDC_PROXY_PASSWORD), secret);
        m_h->Next();
        // The refusal of the port is still in the list, so the one about the password is the
        // second.
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{2});
        // The message may name the field but must not repeat the password, not even in part.
        QVERIFY(!m_h->m_ui.m_messages[1].text.contains(QStringLiteral("with-tab")));
        QCOMPARE(FocusedControlId(), IDC_PROXY_PASSWORD);
        QCOMPARE(Edit(IDC_PROXY_PASSWORD)->echoMode(), QLineEdit::Password);
        QVERIFY(Record().m_proxyPassword.empty());
    }

    // The proxy login reaches the device only in the RCI document: what XML
    // carries is taken as typed and sent so, control characters are refused.
    void proxyLoginCharacters_data() { zvtest::AddLoginTextRows(IDC_PROXY_USER, IDC_PROXY_PASSWORD); }
    // Starts from a valid login and replaces one field with the row's text, so the outcome depends
    // on that text alone.
    void proxyLoginCharacters() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        Open<CVelmaraProxySettingsPage>(Device(HZ, 4));
        TypeAddress(IDC_PROXY_ADDRESS, QStringLiteral("10.1.0.9"));
        Type(IDC_PROXY_PORT, QStringLiteral("3128"));
        Type(IDC_PROXY_USER, QStringLiteral("relay"));
        Type(IDC_PROXY_PASSWORD, QStringLiteral("pr0xy!pw"));
        zvtest::Paste(Edit(field), text);
        // Makes sure the edit kept every character. If it dropped some, Next would be judging a
        // different text from the one in the row.
        QCOMPARE(Edit(field)->text(), text);
        m_h->Next();

        const QString user = field == IDC_PROXY_USER ? text : QStringLiteral("relay");
        const QString password = field == IDC_PROXY_PASSWORD ? text : QStringLiteral("pr0xy!pw");
        if (accepted) {
            QVERIFY(m_h->m_ui.m_messages.empty());
            QVERIFY(!OnPage());
            QCOMPARE(QString::fromStdString(Record().m_proxyUserName), user);
            QCOMPARE(QString::fromStdString(Record().m_proxyPassword), password);
            // Sent with the management server the page before switched on.
            m_pDevice->m_network.m_discovered.m_useManagementServer = true;
            // This test opens the proxy page directly, so the values the server page would have
            // stored are put into the record by hand before the RCI document is read.
            m_pDevice->m_network.m_discovered.m_managementServer = CIpAddress(10, 1, 0, 5);
            // Read back from the document, so characters that XML has to escape must come out
            // again as they were typed.
            QCOMPARE(zvtest::RciElementText(*m_pDevice, QStringLiteral("proxyLogin")), user);
            QCOMPARE(zvtest::RciElementText(*m_pDevice, QStringLiteral("proxyPassword")), password);
            return;
        }
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QCOMPARE(m_h->m_ui.m_messages[0].text,
                 (field == IDC_PROXY_USER ? QStringLiteral("Username") : QStringLiteral("Password")) +
                     QStringLiteral(" must not contain tabs, line breaks or other control characters."));
        QVERIFY(OnPage());
        QCOMPARE(FocusedControlId(), field);
        // Both stay empty when only one field is at fault; the good half of the login is not
        // stored on its own.
        QVERIFY(Record().m_proxyUserName.empty() && Record().m_proxyPassword.empty());
    }

    void proxySkipStoresNothing() {
        Open<CVelmaraProxySettingsPage>(Device(TRX, 1));
        TypeAddress(IDC_PROXY_ADDRESS, QStringLiteral("10.1.0.9"));
        // Above 65535, so Next would refuse it. The address is a good one, which shows that Skip
        // stores nothing even of valid entries.
        Type(IDC_PROXY_PORT, QStringLiteral("99999"));
        m_h->Skip();
        QVERIFY(m_h->m_ui.m_messages.empty());
        // This product goes from the proxy page straight to the summary, as it does from the
        // server page without a proxy.
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_SUMMARY});
        QVERIFY(Record().m_proxyAddress.IsZero() && Record().m_proxyPort == 0);
    }

    // Back off the pages and forward again: the controls are made anew and
    // show what the user left; Back itself stores nothing.
    void entriesSurviveBack() {
        Open<CVelmaraProxySettingsPage>(Device(HZ, 4));
        TypeAddress(IDC_PROXY_ADDRESS, QStringLiteral("10.1.0.9"));
        Type(IDC_PROXY_PORT, QStringLiteral("3128"));
        Type(IDC_PROXY_USER, QStringLiteral("relay"));
        Type(IDC_PROXY_PASSWORD, QStringLiteral("pr0xy!pw"));
        Click(IDC_PERSISTENT);
        m_h->Back();
        QCOMPARE(m_h->m_sheet.CurrentIndex(), 0);
        // Back removes the page's controls but keeps the page object. The entries have to live in
        // that object to be there when Show pushes it again.
        QVERIFY(!m_pPage->HasWidget());
        Show();
        QCOMPARE(m_h->ControlAs<CIpAddressEdit>(IDC_PROXY_ADDRESS)->GetAddress(),
                 CIpAddress(10, 1, 0, 9));
        QCOMPARE(Edit(IDC_PROXY_PORT)->text(), QStringLiteral("3128"));
        QCOMPARE(Edit(IDC_PROXY_USER)->text(), QStringLiteral("relay"));
        QCOMPARE(Edit(IDC_PROXY_PASSWORD)->text(), QStringLiteral("pr0xy!pw"));
        QVERIFY(m_h->ControlAs<QCheckBox>(IDC_PERSISTENT)->isChecked());
        // The user name shown above came from the page and not from the record, which is still
        // empty.
        QVERIFY(Record().m_proxyUserName.empty());
        // Leaves the proxy page before m_pPage is turned to the server page, so the next Show
        // starts from the first page again.
        m_h->Back();

        auto* server = new CVelmaraSettingsPage;
        // Set here directly instead of through Open, which would add another device. The server
        // page works on the one already in the harness.
        m_pPage = server;
        Show();
        // Four digits are far too few for an ID. Back must keep them unchecked, and they must be
        // shown again as typed.
        EnterServer(QStringLiteral("10.1.0.5"), QStringLiteral("0123"));
        Click(IDC_USE_PROXY);
        m_h->Back();
        Show();
        QVERIFY(m_h->ControlAs<QCheckBox>(IDC_USE_SERVER)->isChecked());
        QVERIFY(m_h->ControlAs<QCheckBox>(IDC_USE_PROXY)->isChecked());
        QVERIFY(m_h->ControlAs<QRadioButton>(IDC_CUSTOM_ID_RADIO)->isChecked());
        // Enabled only if both the server box and the custom ID button have taken effect again,
        // not just their marks.
        QVERIFY(Enabled(IDC_CUSTOM_ID));
        QCOMPARE(Edit(IDC_CUSTOM_ID)->text(), QStringLiteral("0123"));
        QCOMPARE(m_h->ControlAs<CIpAddressEdit>(IDC_SERVER_ADDRESS)->GetAddress(),
                 CIpAddress(10, 1, 0, 5));
        QVERIFY(!Record().m_useManagementServer);
    }
};

QTEST_MAIN(CVelmaraSettingsPageTest)
#include "VelmaraSettingsPageTest.moc"
