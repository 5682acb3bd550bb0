/*
 * Plays a user at the mobile settings page of the wizard and checks what the page shows, what it
 * refuses and what it leaves in the device record. A test calls Open, which gives a device to the
 * harness and pushes a new page for it, then works the controls through Choose and Type and ends
 * with Next or Back. The harness, device and page pointers are members shared by the helpers, and
 * init and cleanup renew them around each test and each data row. Expected values are read from
 * Record after Next, because that is when the page stores its entries; Back stores nothing.
 */
#include "pages/MobileSettingsPage.h"

#include "PageTestSupport.h"
#include "util/StringTable.h"
#include "wizard/PageFlow.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <memory>
#include <string>

namespace {

using zvtest::FocusedControlId;
using zvtest::Text;

// The default product of Device. UNKNOWN stands for a model the wizard has no knowledge of, which
// changes the page that follows in nextPageType.
const char* const GSM = "Zuvo Linkra HZ GSM";
const char* const UNKNOWN = "Acme Cell Router";

// As the chat script on the device wants them, backslashes and all.
const std::string CINGULAR_PREFIX = R"('' AT\046FE1\046K3Q0\046C1+cgdcont=1,\042IP\042,\042)";
const std::string CINGULAR_SUFFIX = R"(\042 OK \c)";
// The whole script for the CDMA providers: they have no APN, so nothing is inserted.
const std::string CDMA_INIT = R"(ATE1V1\046C1)";

// The numbers by which the harness finds the controls, so they must agree with the ids the page
// gives them.
const int IDC_PROVIDER = 1152;
const int IDC_PLAN = 1153;
const int IDC_CUSTOM_NAME = 1154;
const int IDC_CUSTOM_NAME_LABEL = 1155;
const int IDC_USER_NAME = 1172;
const int IDC_PASSWORD = 1173;
const int IDC_PLAN_LABEL = 1175;

// A cellular gateway as the discovery page leaves it.
std::unique_ptr<CDeviceData> Device(int carrierKind, const char* product = GSM, int ports = 1,
                                    bool managed = true) {
    // The port count is fixed at construction and later decides, with the managed flag, which page
    // comes next.
    auto device = std::make_unique<CDeviceData>(ports);
    CDiscoveredDevice found;
    found.m_productName = product;
    found.m_mac = CMacAddress(0x02, 0x00, 0x5E, 0x22, 0x4F, 0x01);
    found.m_isMobileModel = true;
    found.m_isManagedModel = managed;
    // A bit mask rather than a running number: 3 means the two bits 1 and 2.
    found.m_carrierKind = carrierKind;
    found.m_dhcpEnabled = true;
    device->m_network.LoadFromDiscovery(found);
    // The name is held twice, in the discovery record and in the device itself, and both are set
    // so that they agree.
    device->m_strProductName = product;
    return device;
}

// Texts in list order, so one comparison covers content, order and count. An empty combo box gives
// an empty list, as the "no carrier" row expects.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

}  // namespace

// The helpers that contain QVERIFY or QCOMPARE return void because those macros leave the function
// with a plain return when a check fails.
class CMobileSettingsPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Neither pointer owns anything: the device is moved into the harness, and the page is handed
    // to it by Push.
    CDeviceData* m_pDevice = nullptr;
    CMobileSettingsPage* m_pPage = nullptr;

    // The page must exist before Show runs, because Show pushes whatever m_pPage points to.
    void Open(std::unique_ptr<CDeviceData> device) {
        m_pDevice = m_h->AddDevice(std::move(device));
        m_pPage = new CMobileSettingsPage;
        Show();
    }
    // Kept apart from Open so that a test can push the same page object a second time, as
    // entriesSurviveBack does.
    void Show() {
        m_h->Push(m_pPage, m_pDevice);
        // Keyboard focus belongs to the active window, so the focus checks would fail if the sheet
        // were not active before the test goes on.
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
        QCoreApplication::processEvents();
    }
    QComboBox* Combo(int id) const { return m_h->ControlAs<QComboBox>(id); }
    QLineEdit* Edit(int id) const { return m_h->ControlAs<QLineEdit>(id); }
    // A control that does not exist counts as not shown, and in Enabled as not enabled, so the
    // negative checks need no null test of their own.
    bool Shown(int id) const { return m_h->Control(id) && m_h->Control(id)->isVisible(); }
    bool Enabled(int id) const { return m_h->Control(id) && m_h->Control(id)->isEnabled(); }
    bool OnPage() const { return m_h->Active() == m_pPage; }
    // A reference into the device, so each call sees what the page has stored by then.
    const CDiscoveredDevice& Record() const { return m_pDevice->Discovered(); }

    // With the keyboard, as from the top of a closed list.
    void Choose(int id, int index) {
        QComboBox* combo = Combo(id);
        QVERIFY(combo->isVisible() && combo->isEnabled());
        combo->setFocus(Qt::TabFocusReason);
        // Home makes the start independent of the present selection, and each Down then moves one
        // entry: index 3 takes Home and three presses. If the list is too short, the last
        // comparison fails.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(combo, Qt::Key_Down);
        }
        QCOMPARE(combo->currentIndex(), index);
    }
    void Type(int id, const QString& text) {
        QLineEdit* edit = Edit(id);
        // The id goes into the message because one test fills several fields and the line number
        // alone would not tell which one was locked.
        QVERIFY2(edit->isVisible() && edit->isEnabled(),
                 qPrintable(QStringLiteral("edit %1 not usable").arg(id)));
        QTest::mouseClick(edit, Qt::LeftButton);
        // With the old text selected, the first key replaces it.
        edit->selectAll();
        // keyClicks sends nothing for an empty text and would leave the old entry in place, so the
        // selection is deleted instead.
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, text);
        }
    }

private slots:
    // Qt Test calls init and cleanup around each data row as well, so no row sees the device or
    // messages of another.
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        // The pointers refer to what was given to the harness, so they are cleared along with it.
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    // The providers are those that share a bit with the carrier kind;
    // "Custom" has a bit no carrier kind has.
    void providersByCarrierKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("providers");
        QTest::addColumn<QStringList>("plans");
        // clang-format off
        QTest::newRow("GSM") << 3 << QStringList{"Cingular Wireless - Blue", "Cingular Wireless - Orange"}
                             << QStringList{"Proxy APN", "Public APN", "Internet APN", "Custom APN"};
        // 4 shares a bit with Sprint PCS alone, just as 3 above shares bit 1 with Blue and bit 2
        // with Orange. The CDMA providers have no plans, so an empty plan list here means that the
        // plan controls are hidden.
        QTest::newRow("S1X") << 4 << QStringList{"Sprint PCS"} << QStringList{};
        QTest::newRow("V1X") << 8 << QStringList{"Verizon"} << QStringList{};
        // 0 shares a bit with nothing, so the provider list stays empty.
        QTest::newRow("no carrier") << 0 << QStringList{} << QStringList{};
        // clang-format on
    }
    void providersByCarrierKind() {
        QFETCH(int, kind);
        QFETCH(QStringList, providers);
        QFETCH(QStringList, plans);
        Open(Device(kind));
        QCOMPARE(Items(Combo(IDC_PROVIDER)), providers);
        // An empty combo box has index -1; otherwise the first provider is preselected without any
        // action by the user.
        QCOMPARE(Combo(IDC_PROVIDER)->currentIndex(), providers.isEmpty() ? -1 : 0);
        QCOMPARE(Shown(IDC_PLAN), !plans.isEmpty());
        QCOMPARE(Shown(IDC_PLAN_LABEL), !plans.isEmpty());
        if (!plans.isEmpty()) {
            QCOMPARE(Items(Combo(IDC_PLAN)), plans);
            QCOMPARE(Combo(IDC_PLAN)->currentIndex(), 0);
        }
        // Only Cingular Blue's first plan is up: the name is there but locked.
        QCOMPARE(Shown(IDC_CUSTOM_NAME), kind == 3);
        QVERIFY(!Shown(IDC_CUSTOM_NAME) || !Enabled(IDC_CUSTOM_NAME));
        // A login is asked for with Orange only, and Orange is not the preselected provider.
        QVERIFY(!Shown(IDC_USER_NAME) && !Shown(IDC_PASSWORD));
    }

    // The provider and plan decide which fields are open.
    void fieldsFollowProviderAndPlan() {
        // Set before Open, so that the page itself has to turn Skip off when it is pushed.
        m_h->m_sheet.SetWizardButtonsEx(0x10000203u);  // an earlier page offered Skip
        Open(Device(3));
        QVERIFY(!m_h->m_sheet.Button(CWizardSheet::ID_SKIP)->isEnabled());
        QCOMPARE(m_pPage->GetStep(), 2);
        QVERIFY(m_h->Control(1029)->font().bold());

        // Index 3 is "Custom APN", the one plan of Blue for which the user supplies the name.
        // Index 2, "Internet APN", brings its own and locks the field again.
        Choose(IDC_PLAN, 3);
        QVERIFY(Enabled(IDC_CUSTOM_NAME) && Enabled(IDC_CUSTOM_NAME_LABEL));
        Choose(IDC_PLAN, 2);
        QVERIFY(!Enabled(IDC_CUSTOM_NAME));

        // Orange has a single plan, and that is the custom one, so the name field opens without a
        // choice in the plan list.
        Choose(IDC_PROVIDER, 1);
        QCOMPARE(Items(Combo(IDC_PLAN)), QStringList{"Custom APN"});
        QVERIFY(Enabled(IDC_PLAN) && Enabled(IDC_CUSTOM_NAME));
        QVERIFY(Shown(IDC_USER_NAME) && Enabled(IDC_USER_NAME));
        QVERIFY(Shown(IDC_PASSWORD) && Enabled(IDC_PASSWORD));
        QCOMPARE(Edit(IDC_PASSWORD)->echoMode(), QLineEdit::Password);
        Type(IDC_CUSTOM_NAME, QStringLiteral("m2m.fleet"));
        Type(IDC_USER_NAME, QStringLiteral("fleet"));
        Type(IDC_PASSWORD, QStringLiteral("s3cret"));

        // Saving an image does not create folders, so the path is made first. The picture is taken
        // here because all the fields are open and filled.
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page189.png"));

        // Going back to Blue must rebuild the four plans with the first one selected, which locks
        // the name field although it was typed in before.
        Choose(IDC_PROVIDER, 0);
        QCOMPARE(Items(Combo(IDC_PLAN)).size(), 4);
        QCOMPARE(Combo(IDC_PLAN)->currentIndex(), 0);
        QVERIFY(Shown(IDC_CUSTOM_NAME) && !Enabled(IDC_CUSTOM_NAME));
        QVERIFY(!Shown(IDC_USER_NAME) && !Shown(IDC_PASSWORD));
    }

    void storedStrings_data() {
        // The columns up to the password are what the user does; those from providerId on are what
        // the record must hold after Next.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("provider");  // index in the list
        QTest::addColumn<int>("plan");      // -1: left as it is
        QTest::addColumn<QString>("customName");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("providerId");
        QTest::addColumn<QString>("providerName");
        QTest::addColumn<QString>("apn");
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("dial");
        const QString prefix = QString::fromStdString(CINGULAR_PREFIX);
        const QString suffix = QString::fromStdString(CINGULAR_SUFFIX);
        const QString cdma = QString::fromStdString(CDMA_INIT);
        // clang-format off
        QTest::newRow("Internet APN") << 3 << 0 << 2 << "" << "" << ""
            << 1 << "Cingular Wireless - Blue" << "Internet APN" << prefix + "internet" + suffix << "*99#";
        // With -1 the plan list is not touched, which shows that the preselected plan is stored
        // like a chosen one. The script gets "proxy", not the plan's title "Proxy APN".
        QTest::newRow("first plan as shown") << 3 << 0 << -1 << "" << "" << ""
            << 1 << "Cingular Wireless - Blue" << "Proxy APN" << prefix + "proxy" + suffix << "*99#";
        // The name typed by the user appears twice in the record, alone in m_mobileCustomApn and
        // inside the init string, while m_mobileApn holds the plan's title.
        QTest::newRow("Blue, custom APN") << 3 << 0 << 3 << "apn.example" << "" << ""
            << 1 << "Cingular Wireless - Blue" << "Custom APN" << prefix + "apn.example" + suffix << "*99#";
        QTest::newRow("Orange with a login") << 3 << 1 << -1 << "m2m.fleet" << "fleet" << "s3cret"
            << 2 << "Cingular Wireless - Orange" << "Custom APN" << prefix + "m2m.fleet" + suffix << "*99#";
        // Without plans the APN stays empty, and both init and dial string are fixed: #777 in
        // place of *99#.
        QTest::newRow("Sprint PCS") << 4 << 0 << -1 << "" << "" << ""
            << 4 << "Sprint PCS" << "" << cdma << "#777";
        QTest::newRow("Verizon") << 8 << 0 << -1 << "" << "" << ""
            << 8 << "Verizon" << "" << cdma << "#777";
        // The first -1 is a list index and means no choice; the later one is the id expected in
        // the record. It differs from the 0 of a record on which the page has stored nothing.
        QTest::newRow("no provider offered") << 0 << -1 << -1 << "" << "" << ""
            << -1 << "" << "" << "" << "";
        // clang-format on
    }
    void storedStrings() {
        QFETCH(int, kind);
        QFETCH(int, provider);
        QFETCH(int, plan);
        QFETCH(QString, customName);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(int, providerId);
        QFETCH(QString, providerName);
        QFETCH(QString, apn);
        QFETCH(QString, init);
        QFETCH(QString, dial);
        Open(Device(kind));
        // A negative index skips the step, as Choose needs an enabled list with an entry to pick.
        if (provider >= 0) {
            Choose(IDC_PROVIDER, provider);
        }
        if (plan >= 0) {
            Choose(IDC_PLAN, plan);
        }
        // Skipped when empty, because the name field is locked or hidden in those rows and Type
        // would fail on it.
        if (!customName.isEmpty()) {
            Type(IDC_CUSTOM_NAME, customName);
        }
        // The password is typed together with the user name, so a row with a password needs a user
        // name too.
        if (!userName.isEmpty()) {
            Type(IDC_USER_NAME, userName);
            Type(IDC_PASSWORD, password);
        }
        m_h->Next();
        QVERIFY(m_h->m_ui.m_messages.empty());
        QVERIFY(!OnPage());
        QCOMPARE(Record().GetMobileProviderId(), providerId);
        QCOMPARE(QString::fromStdString(Record().m_mobileProvider), providerName);
        QCOMPARE(QString::fromStdString(Record().m_mobileApn), apn);
        QCOMPARE(QString::fromStdString(Record().m_mobileCustomApn), customName);
        QCOMPARE(QString::fromStdString(Record().m_mobileInitString), init);
        QCOMPARE(QString::fromStdString(Record().m_mobileDialString), dial);
        QCOMPARE(QString::fromStdString(Record().m_mobileUserName), userName);
        QCOMPARE(QString::fromStdString(Record().m_mobilePassword), password);
    }

    void refusedEntries_data() {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("customName");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // The common end of the messages about characters the script cannot carry; the rows put
        // the name of the field in front.
        const QString token = Text(5602);
        // clang-format off
        QTest::newRow("Blue, no custom name") << 0 << "" << "" << "" << Text(27) << IDC_CUSTOM_NAME;
        // The login is filled in, so the missing name is the one thing wrong.
        QTest::newRow("Orange, no custom name") << 1 << "" << "fleet" << "pw" << Text(27) << IDC_CUSTOM_NAME;
        QTest::newRow("a blank would split the script") << 0 << "my apn" << "" << "" << "Custom Name " + token << IDC_CUSTOM_NAME;
        // Five characters: a, p, n, a backslash and r. It is not a carriage return.
        QTest::newRow("a backslash is an escape there") << 1 << "apn\\r" << "" << "" << "Custom Name " + token << IDC_CUSTOM_NAME;
        // clang-format on
    }
    void refusedEntries() {
        QFETCH(int, provider);
        QFETCH(QString, customName);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(int, focus);
        Open(Device(3));
        Choose(IDC_PROVIDER, provider);
        // On Blue the name field opens only with the custom plan; on Orange it is open already.
        if (provider == 0) {
            Choose(IDC_PLAN, 3);
        }
        Type(IDC_CUSTOM_NAME, customName);
        if (provider == 1) {
            Type(IDC_USER_NAME, userName);
            Type(IDC_PASSWORD, password);
        }
        m_h->Next();
        // The count comes first: if it fails, the test ends before element 0 of an empty list is
        // read.
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QCOMPARE(m_h->m_ui.m_messages[0].text, message);
        QCOMPARE(m_h->m_ui.m_messages[0].caption, QStringLiteral("Zuvo Device Setup Wizard"));
        QVERIFY(OnPage());
        QCOMPARE(FocusedControlId(), focus);
        QVERIFY(m_h->m_requested.empty());
        // A refused page leaves the device alone.
        QCOMPARE(Record().GetMobileProviderId(), 0);
        QVERIFY(Record().m_mobileInitString.empty());
    }

    // The login reaches the device only in the RCI document: what XML
    // carries is taken as typed and sent so, control characters are refused.
    void loginCharacters_data() { zvtest::AddLoginTextRows(IDC_USER_NAME, IDC_PASSWORD); }
    void loginCharacters() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        Open(Device(3));
        Choose(IDC_PROVIDER, 1);
        Type(IDC_CUSTOM_NAME, QStringLiteral("m2m.fleet"));
        Type(IDC_USER_NAME, QStringLiteral("fleet"));
        Type(IDC_PASSWORD, QStringLiteral("s3cret"));
        // Pasted because the rows hold characters that key presses do not enter into a line edit.
        // The comparison after it makes sure the page really gets the text, as otherwise a refusal
        // or an acceptance would prove nothing.
        zvtest::Paste(Edit(field), text);
        QCOMPARE(Edit(field)->text(), text);
        m_h->Next();

        // One field was replaced and the other keeps what was typed, so both expected values
        // follow from the field id.
        const QString user = field == IDC_USER_NAME ? text : QStringLiteral("fleet");
        const QString password = field == IDC_PASSWORD ? text : QStringLiteral("s3cret");
        if (accepted) {
            QVERIFY(m_h->m_ui.m_messages.empty());
            QVERIFY(!OnPage());
            QCOMPARE(QString::fromStdString(Record().m_mobileUserName), user);
            QCOMPARE(QString::fromStdString(Record().m_mobilePassword), password);
            // Compared with the text as typed, so a character changed or lost on its way into the
            // document shows up here.
            QCOMPARE(zvtest::RciElementText(*m_pDevice, QStringLiteral("pap_id")), user);
            QCOMPARE(zvtest::RciElementText(*m_pDevice, QStringLiteral("pap_password")), password);
            return;
        }
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QCOMPARE(m_h->m_ui.m_messages[0].text,
                 (field == IDC_USER_NAME ? QStringLiteral("Username") : QStringLiteral("Password")) +
                     QStringLiteral(" must not contain tabs, line breaks or other control characters."));
        QVERIFY(OnPage());
        QCOMPARE(FocusedControlId(), field);
        // Both must be empty, although one of the two was acceptable: the login is stored as a
        // whole or not at all.
        QVERIFY(Record().m_mobileUserName.empty() && Record().m_mobilePassword.empty());
    }

    // A second choice replaces the first one whole: no login or custom APN
    // of another provider is left to reach the device.
    void anotherChoiceReplacesTheFirst() {
        Open(Device(3));
        Choose(IDC_PROVIDER, 1);
        Type(IDC_CUSTOM_NAME, QStringLiteral("m2m.fleet"));
        Type(IDC_USER_NAME, QStringLiteral("fleet"));
        Type(IDC_PASSWORD, QStringLiteral("s3cret"));
        m_h->Next();
        // Shows that the first login did reach the record, without which the empty fields at the
        // end would mean nothing.
        QCOMPARE(Record().m_mobilePassword, std::string("s3cret"));
        CWizardPage* next = m_h->Active();

        m_h->Back();
        QVERIFY(OnPage());
        Choose(IDC_PROVIDER, 0);
        Choose(IDC_PLAN, 2);
        m_h->Next();
        // The page after this one is reused, not made again, when the user passes forward a second
        // time.
        QCOMPARE(m_h->Active(), next);
        QCOMPARE(Record().GetMobileProviderId(), 1);
        QCOMPARE(Record().m_mobileInitString, CINGULAR_PREFIX + "internet" + CINGULAR_SUFFIX);
        // Blue has no use for these three fields, so they must be cleared and not just ignored.
        QVERIFY(Record().m_mobileCustomApn.empty());
        QVERIFY(Record().m_mobileUserName.empty() && Record().m_mobilePassword.empty());
    }

    // Back off the page and forward again: the controls are made anew and
    // show what the user left.
    void entriesSurviveBack() {
        Open(Device(3));
        Choose(IDC_PROVIDER, 1);
        Type(IDC_CUSTOM_NAME, QStringLiteral("m2m.fleet"));
        Type(IDC_USER_NAME, QStringLiteral("fleet"));
        Type(IDC_PASSWORD, QStringLiteral("s3cret"));
        m_h->Back();
        QCOMPARE(m_h->m_sheet.CurrentIndex(), 0);
        // Back destroys the controls but not the page object, which is why m_pPage can be used
        // again and has to carry the entries itself.
        QVERIFY(!m_pPage->HasWidget());

        // Show and not Open, since Open would make a new page that knows nothing of the entries.
        Show();
        QCOMPARE(Combo(IDC_PROVIDER)->currentText(), QStringLiteral("Cingular Wireless - Orange"));
        QCOMPARE(Edit(IDC_CUSTOM_NAME)->text(), QStringLiteral("m2m.fleet"));
        QCOMPARE(Edit(IDC_USER_NAME)->text(), QStringLiteral("fleet"));
        QCOMPARE(Edit(IDC_PASSWORD)->text(), QStringLiteral("s3cret"));
        QVERIFY(Shown(IDC_USER_NAME) && Enabled(IDC_PASSWORD));
        QVERIFY(Record().m_mobileProvider.empty());  // Back stores nothing
    }

    void nextPageType_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<uint>("type");
        QTest::addColumn<bool>("port1Selected");
        // clang-format off
        QTest::newRow("management server") << GSM << 1 << true << 6u << false;
        // With a single port there is nothing to choose: port 1 is selected for the user and page
        // 9 follows. With four ports page 8 comes first and none is selected yet.
        QTest::newRow("one port") << GSM << 1 << false << 9u << true;
        QTest::newRow("several ports") << GSM << 4 << false << 8u << false;
        // Only the management-server pages send these to the summary.
        QTest::newRow("dual family, one port") << "Zuvo Linkra TRX GSM" << 1 << false << 9u << true;
        // Managed and with four ports, yet neither 6 nor 8 follows: an unknown model is decided
        // before the other two are looked at, and no port is selected.
        QTest::newRow("unknown model") << UNKNOWN << 4 << true << 9u << false;
        // clang-format on
    }
    void nextPageType() {
        QFETCH(QString, product);
        QFETCH(int, ports);
        QFETCH(bool, managed);
        QFETCH(uint, type);
        QFETCH(bool, port1Selected);
        const std::string name = product.toStdString();
        Open(Device(3, name.c_str(), ports, managed));
        m_h->Next();
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{type});
        QCOMPARE(m_h->ActiveType(), type);
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
        QCOMPARE(m_pDevice->GetPort(0).IsSelected(), port1Selected);

        // Back and Next again must lead to the same page object, and the list of requested pages
        // must not grow, so a page is made once per pass.
        CWizardPage* next = m_h->Active();
        m_h->Back();
        QVERIFY(OnPage());
        m_h->Next();
        QCOMPARE(m_h->Active(), next);
        QCOMPARE(m_h->m_requested.size(), size_t{1});
    }
};

// Builds the main function with an application object, which widgets need. The moc output is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(CMobileSettingsPageTest)
#include "MobileSettingsPageTest.moc"
