/*
 * Works the wizard page that lists a device's PPP accounts, in its incoming and its outgoing form,
 * together with the dialogs it opens for an account. Open pushes the page for a device; the test
 * then sets a dialog handler in the harness, and a click on Add or Edit runs it with the dialog,
 * so the handler has to be in place before the click. Inside it, Fill and PressOk act as the user.
 * The checks compare the list on the page, the accounts in the device's m_ppp and the messages the
 * harness has recorded. An account is in the device as soon as its dialog is confirmed, while the
 * address pool is checked after Next.
 */
#include "pages/PPPConnectionPage.h"

#include "PageTestSupport.h"
#include "config/CommandScriptBuilder.h"
#include "pages/IncomingPPPDialog.h"
#include "pages/OutgoingPPPDialog.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using zvtest::Text;

// Page controls.
const int IDC_POOL_CHECK = 1107;
// Looked up through the harness, which searches the page.
const int IDC_LIST = 1127;
const int IDC_ADD = 1128;
const int IDC_EDIT = 1129;
const int IDC_REMOVE = 1130;
const int IDC_POOL_START = 1131;
const int IDC_POOL_SIZE = 1141;
// Dialog controls.
const int IDC_OK = 1;
const int IDC_CANCEL = 2;
const int IDC_PASSWORD = 1044;
const int IDC_ADDRESS = 1108;
const int IDC_LOCAL_ADDRESS = 1111;
const int IDC_AUTHENTICATION = 1125;
const int IDC_SESSION_TIMEOUT = 1126;
// The same number as IDC_LIST on the page. Dialog controls are therefore looked up with In on the
// dialog itself, and page controls through the harness.
const int IDC_IDLE_TIMEOUT = 1127;
const int IDC_USERNAME = 1133;
const int IDC_PHONE = 1134;
const int IDC_ADDRESS_STATIC = 1143;
const int IDC_LOCAL_ACCESS = 1144;
const int IDC_IDLE_CHECK = 1145;
const int IDC_SESSION_CHECK = 1146;

// The common end of a message; the tests put the name of the field in front, as in "Username must
// not contain ...".
const QString kQuotedProblem =
    QStringLiteral("must not contain double quotes, backslashes, tabs or line breaks.");

// Has no accounts and no pool. Tests that need some add them to m_ppp before they move the device
// into Open.
std::unique_ptr<CDeviceData> Device() {
    auto device = std::make_unique<CDeviceData>(4);
    CDiscoveredDevice found;
    found.m_productName = "Termora KX 4";
    found.m_firmwareVersion = "Version 47132193_K";
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = found.m_productName;
    return device;
}

// What a user types into an account dialog; empty texts leave a box off.
struct Entry {
    QString name;
    QString password;
    // The position in the authentication list, counted from the top: 0 is CHAP/PAP, 1 CHAP, 2 PAP
    // and 3 clear text.
    int authentication = 0;
    QString address;  // static remote (incoming) or requested (outgoing)
    QString local;
    // An empty text leaves the timeout off, so "<empty>" is the way to ask for a ticked box with
    // nothing in its field. The same holds for session.
    QString idle;
    QString session;
    QString phone;
};

// Builds an account as it is stored, without the dialog, so a test can begin with a device that
// has some already.
CPPPConnectionData Account(bool outgoing, const std::string& name, int auth = 0,
                           CIpAddress remote = {}, const std::string& phone = {}) {
    CPPPConnectionData a;
    a.m_bOutgoing = outgoing ? 1 : 0;
    a.m_strUsername = name;
    // Derived from the name, so that a test can tell whose password it finds: "alice" has
    // "s3cret-alice".
    a.m_strPassword = "s3cret-" + name;
    a.m_nAuthentication = auth;
    a.m_ipRemote = remote;
    // The mode follows from the address: a zero address means an automatic one, mode 0, and any
    // other a static one, mode 1.
    a.m_nRemoteAddressMode = remote.IsZero() ? 0 : 1;
    a.m_strPhoneNumber = phone;
    return a;
}

// Finds a control by its number inside the given dialog, in the type the caller names.
template <class T>
T* In(QWidget* dialog, int id) {
    return FindControlAs<T>(dialog, id);
}

int FocusedId(QWidget* window) {
    // The focus may sit in an inner part of a control, such as one box of an address field, which
    // has no number of its own. Going up to the first numbered widget gives the control the user
    // sees; -1 means there is none.
    for (QWidget* w = window->focusWidget(); w; w = w->parentWidget()) {
        if (ControlId(w) != -1) {
            return ControlId(w);
        }
    }
    return -1;
}

void Type(QLineEdit* edit, const QString& text) {
    QVERIFY(edit && edit->isEnabled());
    edit->selectAll();
    // The old text is removed by a key of its own, so an empty text leaves the field empty and not
    // unchanged.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Part by part, as far as the text goes: "10.1.0" leaves the last part blank.
void TypeAddress(CIpAddressEdit* field, const QString& text) {
    QVERIFY(field && field->isEnabled());
    // "10.1.0" splits into three parts, so the fourth box is not touched. What a box already holds
    // is not cleared, so the field should be blank beforehand.
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size(); ++i) {
        QTest::keyClicks(field->PartEdit(i), parts[i]);
    }
}

void Tick(QAbstractButton* button) {
    QVERIFY(button);
    // A check box or radio button reacts on its mark and label, not over its whole width, so the
    // click goes near the left edge. On a check box this toggles: a second Tick turns it off
    // again.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, button->height() / 2));
}

// Goes through the dialog in the order its fields depend on one another, since an address or
// timeout field is enabled by the button next to it.
void Fill(QDialog* d, const Entry& e, bool outgoing) {
    Type(In<QLineEdit>(d, IDC_USERNAME), e.name);
    Type(In<QLineEdit>(d, IDC_PASSWORD), e.password);
    auto* auth = In<QComboBox>(d, IDC_AUTHENTICATION);
    // Home first, so the number of Down presses equals the index whatever was selected.
    QTest::keyClick(auth, Qt::Key_Home);
    for (int i = 0; i < e.authentication; ++i) {
        QTest::keyClick(auth, Qt::Key_Down);
    }
    if (!e.address.isEmpty()) {
        // Comes before the address because TypeAddress fails on a field that is not enabled.
        Tick(In<QRadioButton>(d, IDC_ADDRESS_STATIC));
        TypeAddress(In<CIpAddressEdit>(d, IDC_ADDRESS), e.address);
    }
    // The outgoing dialog ends with the phone number; local address and timeouts are filled for
    // incoming accounts only.
    if (outgoing) {
        Type(In<QLineEdit>(d, IDC_PHONE), e.phone);
        return;
    }
    if (!e.local.isEmpty()) {
        Tick(In<QCheckBox>(d, IDC_LOCAL_ACCESS));
        TypeAddress(In<CIpAddressEdit>(d, IDC_LOCAL_ADDRESS), e.local);
    }
    // Both timeouts work alike, so a check box and its text form a pair and one loop serves the
    // two.
    const std::pair<int, QString> timeouts[] = {{IDC_IDLE_CHECK, e.idle},
                                                {IDC_SESSION_CHECK, e.session}};
    for (const auto& [check, text] : timeouts) {
        if (!text.isEmpty()) {
            Tick(In<QCheckBox>(d, check));
            // The edit field is derived from the check box. The marker becomes an empty text here,
            // so Type clears the field of a ticked box.
            Type(In<QLineEdit>(d, check == IDC_IDLE_CHECK ? IDC_IDLE_TIMEOUT
                                                          : IDC_SESSION_TIMEOUT),
                 text == QLatin1String("<empty>") ? QString() : text);
        }
    }
}

// The dialog has checked its fields by the time this returns. If it refused one it is still
// visible, and that is how the callers tell.
void PressOk(QDialog* d) {
    QTest::mouseClick(In<QPushButton>(d, IDC_OK), Qt::LeftButton);
}

}  // namespace

class CPPPConnectionPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // The device is owned by the harness, and the page is handed to it by Push. Both pointers are
    // cleared with the harness in cleanup.
    CDeviceData* m_pDevice = nullptr;
    CPPPConnectionPage* m_pPage = nullptr;

    // The sheet is active first, as when the page before pressed Next.
    void Open(unsigned int type, std::unique_ptr<CDeviceData> device = Device()) {
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
        // The default argument is evaluated on each call, so every test that names no device gets
        // a new one.
        m_pDevice = m_h->AddDevice(std::move(device));
        m_pPage = m_h->Push(new CPPPConnectionPage(type), m_pDevice);
    }
    bool Outgoing() const { return !m_pPage->IsIncoming(); }
    QTreeWidget* List() const { return m_h->ControlAs<QTreeWidget>(IDC_LIST); }
    QPushButton* Button(int id) const { return m_h->ControlAs<QPushButton>(id); }
    bool NextEnabled() const { return m_h->m_sheet.Button(CWizardSheet::ID_NEXT)->isEnabled(); }
    // Read from top to bottom as displayed, so comparing it checks the sort order too.
    QStringList Column(int column) const {
        QStringList texts;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            texts << List()->topLevelItem(i)->text(column);
        }
        return texts;
    }
    QStringList Row(int row) const {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2)};
    }
    void SelectRow(const QString& name) {
        // Names are unique on a device, so exactly one row must match; two would mean that an
        // account is listed twice.
        const QList<QTreeWidgetItem*> found = List()->findItems(name, Qt::MatchExactly, 0);
        QVERIFY(found.size() == 1);
        const QRect r = List()->visualItemRect(found.front());
        // Item views take mouse events in their viewport, and visualItemRect gives its
        // coordinates, so the click is sent there and not to the list.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(found.front()->isSelected());
    }
    void ClickHeader(int column) {
        QHeaderView* header = List()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10,
                                 header->height() / 2));
    }
    // The next dialog is filled with e and confirmed; false when it stayed open.
    void Answer(const Entry& e, bool* closed = nullptr,
                std::function<void(QDialog*)> more = nullptr) {
        // Read now because the handler runs later, when the click opens the dialog.
        const bool outgoing = Outgoing();
        // Captured by value, as the Entry is often a temporary that is gone when the click comes.
        // The variable behind closed is reached through a pointer and must live until then.
        m_h->m_ui.m_dialogHandler = [=](QDialog* d) {
            Fill(d, e, outgoing);
            // Runs on the filled dialog before OK. It returns nothing, so it may hold QVERIFY and
            // QCOMPARE, which the handler itself cannot because it returns an int.
            if (more) {
                more(d);
            }
            PressOk(d);
            if (closed) {
                *closed = !d->isVisible();
            }
            // Stands in for the value that running the dialog would return, so the page takes it
            // as accepted or cancelled.
            return d->result();
        };
    }
    void AddAccount(const Entry& e) {
        // Stays false as well when the click opens no dialog, for instance because Add is
        // disabled.
        bool closed = false;
        Answer(e, &closed);
        QTest::mouseClick(Button(IDC_ADD), Qt::LeftButton);
        QVERIFY2(closed, qPrintable(e.name));
    }
    // In the order the device stores them and with both directions mixed, unlike the list, which
    // is sorted and shows one direction.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& a : m_pDevice->m_ppp.m_connections) {
            names.push_back(a->m_strUsername);
        }
        return names;
    }

private slots:
    // Runs before each data row too, so the messages and handlers of one row do not reach the
    // next.
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    void incomingAccountsUpToNine() {
        Open(PAGE_PPP_INCOMING);
        QCOMPARE(m_h->Active()->GetDlgItemText(1002), Text(5164));
        QCOMPARE(List()->headerItem()->text(1), QStringLiteral("Remote IP Address"));
        // Next needs at least one account, and Edit and Remove need a selected row.
        QVERIFY(!NextEnabled());
        QVERIFY(Button(IDC_ADD)->isEnabled());
        QVERIFY(!Button(IDC_EDIT)->isEnabled() && !Button(IDC_REMOVE)->isEnabled());

        // Everything on, the timeouts at their limit.
        const Entry full{"alice", "pa$$ word", 2, "10.1.0.201", "10.1.0.1", "65535", "1", {}};
        bool closed = false;
        Answer(full, &closed, [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Incoming Modem/PPP Connection Settings"));
            QCOMPARE(In<QLineEdit>(d, IDC_PASSWORD)->echoMode(), QLineEdit::Password);
            QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
            d->grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/dialog185.png"));
        });
        QTest::mouseClick(Button(IDC_ADD), Qt::LeftButton);
        QVERIFY(closed);
        QVERIFY(m_h->m_ui.m_messages.empty());

        QCOMPARE(m_pDevice->m_ppp.m_connections.size(), size_t(1));
        const CPPPConnectionData& a = *m_pDevice->m_ppp.m_connections.front();
        QCOMPARE(a.m_bOutgoing, 0);
        QCOMPARE(a.m_strUsername, std::string("alice"));
        // Dollar signs and blanks are accepted in a password; quotes and backslashes are refused
        // in dialogChecks.
        QCOMPARE(a.m_strPassword, std::string("pa$$ word"));
        QCOMPARE(a.m_nAuthentication, int(CPPPConnectionData::AUTH_PAP));
        QCOMPARE(a.m_nRemoteAddressMode, 1);
        QCOMPARE(a.m_ipRemote.ToString(), std::string("10.1.0.201"));
        QCOMPARE(a.m_bLocalAccess, 1);
        QCOMPARE(a.m_ipLocal.ToString(), std::string("10.1.0.1"));
        QCOMPARE(a.m_bIdleTimeout, 1);
        // The two timeouts take the ends of the range, 65535 and 1. dialogChecks has the
        // neighbours just outside, 65536 and 0.
        QCOMPARE(a.m_nIdleTimeout, 65535);
        QCOMPARE(a.m_bSessionTimeout, 1);
        QCOMPARE(a.m_nSessionTimeout, 1);
        QCOMPARE(Row(0), (QStringList{"alice", "10.1.0.201", "PAP"}));
        QVERIFY(NextEnabled());

        // Pool addresses, default authentication; the list stays in name order.
        for (const char* name : {"u8", "u2", "u3", "u4", "u5", "u6", "u7"}) {
            // u8 is entered first, so the order of entry cannot pass for the order of names.
            AddAccount({name, "pw", 0, {}, {}, {}, {}, {}});
        }
        QCOMPARE(Column(0), (QStringList{"alice", "u2", "u3", "u4", "u5", "u6", "u7", "u8"}));
        QCOMPARE(Row(1), (QStringList{"u2", "Automatically assigned", "CHAP/PAP"}));
        // The last account stored is u7, although the list shows u8 last.
        const CPPPConnectionData& pooled = *m_pDevice->m_ppp.m_connections.back();
        QVERIFY(pooled.m_ipRemote.IsZero() && pooled.m_ipLocal.IsZero());
        QCOMPARE(pooled.m_nIdleTimeout + pooled.m_nSessionTimeout + pooled.m_bLocalAccess, 0);
        // Eight accounts so far, alice and seven more, so there is room for one.
        QVERIFY(Button(IDC_ADD)->isEnabled());

        // The ninth reaches the limit, and Add must be disabled.
        AddAccount({"u9", "pw", 0, {}, {}, {}, {}, {}});
        QCOMPARE(List()->topLevelItemCount(), CPPPConnectionPage::MAX_CONNECTIONS);
        QVERIFY(!Button(IDC_ADD)->isEnabled());
        QVERIFY(Button(IDC_EDIT)->isEnabled() && Button(IDC_REMOVE)->isEnabled());
        // No password in clear anywhere in the list.
        for (int column = 0; column < 3; ++column) {
            // All cells of a column are joined, so one search covers every row. The fragment
            // belongs to alice's password and occurs in no name.
            QVERIFY(!Column(column).join(QString()).contains(QStringLiteral("pa$$")));
        }
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page183.png"));

        // Remove frees a place and selects the first row.
        SelectRow(QStringLiteral("u5"));
        QTest::mouseClick(Button(IDC_REMOVE), Qt::LeftButton);
        QCOMPARE(List()->topLevelItemCount(), 8);
        const std::vector<std::string> names = Names();
        QCOMPARE(names.size(), size_t(8));
        // The size alone would not tell which account went, so the name is looked for as well.
        QVERIFY(std::find(names.begin(), names.end(), "u5") == names.end());
        QVERIFY(List()->topLevelItem(0)->isSelected());
        QVERIFY(Button(IDC_ADD)->isEnabled());

        // Removing every account takes Next away again.
        while (List()->topLevelItemCount() > 0) {
            // No row is clicked in between: Remove needs a selection, and the removal before
            // leaves the first row selected.
            QTest::mouseClick(Button(IDC_REMOVE), Qt::LeftButton);
        }
        QVERIFY(m_pDevice->m_ppp.m_connections.empty());
        QVERIFY(!NextEnabled());
        QVERIFY(!Button(IDC_EDIT)->isEnabled());
    }

    void outgoingAccount() {
        auto device = Device();
        // There before the page opens, to show that the list leaves out accounts of the other
        // direction while the device keeps them.
        device->m_ppp.AddConnection(Account(false, "dialin"));
        Open(PAGE_PPP_OUTGOING, std::move(device));
        QCOMPARE(m_h->Active()->GetDlgItemText(1002), Text(5166));
        QCOMPARE(List()->headerItem()->text(1), QStringLiteral("Client IP Address"));
        QCOMPARE(List()->headerItem()->text(2), QStringLiteral("Phone Number"));
        // The incoming account is not this page's.
        QCOMPARE(List()->topLevelItemCount(), 0);
        // The pool belongs to incoming calls, so its box, its fields and its labels must all be
        // hidden here.
        for (int id : {IDC_POOL_CHECK, 1140, 1138, IDC_POOL_START, 1139, IDC_POOL_SIZE}) {
            QVERIFY(!m_h->Control(id)->isVisible());
        }

        Answer({"isp", "pw", 1, "10.1.0.77", {}, {}, {}, "0,555 123#"}, nullptr, [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Outgoing Modem/PPP Connection Settings"));
            QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
            d->grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/dialog188.png"));
        });
        QTest::mouseClick(Button(IDC_ADD), Qt::LeftButton);
        // Entered after isp, but listed before it.
        AddAccount({"backup", "pw2", 0, {}, {}, {}, {}, "5550100"});
        QCOMPARE(Row(0), (QStringList{"backup", "Automatically obtained", "5550100"}));
        QCOMPARE(Row(1), (QStringList{"isp", "10.1.0.77", "0,555 123#"}));

        // The device keeps the order of entry, and dialin is still in front, so isp is element 1.
        QCOMPARE(Names(), (std::vector<std::string>{"dialin", "isp", "backup"}));
        const CPPPConnectionData& isp = *m_pDevice->m_ppp.m_connections[1];
        QCOMPARE(isp.m_bOutgoing, 1);
        QCOMPARE(isp.m_nAuthentication, int(CPPPConnectionData::AUTH_CHAP));
        // Stored as typed: the comma, the blank and the # are accepted in a phone number.
        QCOMPARE(isp.m_strPhoneNumber, std::string("0,555 123#"));
        QCOMPARE(isp.m_nRemoteAddressMode, 1);
        QCOMPARE(isp.m_ipRemote.ToString(), std::string("10.1.0.77"));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page183-outgoing.png"));

        m_h->Next();
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SETTINGS});
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
    }

    // Each case starts from a valid entry and spoils one thing.
    void dialogChecks_data() {
        QTest::addColumn<unsigned int>("type");
        // Names the member of Entry that the row spoils; the test turns it into an assignment.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");

        const unsigned in = PAGE_PPP_INCOMING, out = PAGE_PPP_OUTGOING;
        const QString unique = Text(5169), incomplete = Text(5081), timeout = Text(5172);
        // clang-format off
        QTest::newRow("in: no name") << in << "name" << "" << Text(5168) << IDC_USERNAME;
        // Names must be unique over both directions, so an account that this page does not even
        // list still blocks its name.
        QTest::newRow("in: name of an outgoing account") << in << "name" << "isp" << unique << IDC_USERNAME;
        QTest::newRow("in: name of an incoming account") << in << "name" << "dialin" << unique << IDC_USERNAME;
        QTest::newRow("in: quote in name") << in << "name" << "a\"b" << "Username " + kQuotedProblem << IDC_USERNAME;
        QTest::newRow("in: no password") << in << "password" << "" << Text(5170) << IDC_PASSWORD;
        QTest::newRow("in: backslash in password") << in << "password" << "a\\b" << "Password " + kQuotedProblem << IDC_PASSWORD;
        // Three parts out of four, so the last box stays blank.
        QTest::newRow("in: static address incomplete") << in << "address" << "10.1.0" << incomplete << IDC_ADDRESS;
        // The value is not used: the test itself ticks the box and leaves the address alone.
        QTest::newRow("in: local address blank") << in << "local" << "" << incomplete << IDC_LOCAL_ADDRESS;
        QTest::newRow("in: idle timeout 0") << in << "idle" << "0" << timeout << IDC_IDLE_TIMEOUT;
        QTest::newRow("in: idle timeout 65536") << in << "idle" << "65536" << timeout << IDC_IDLE_TIMEOUT;
        // The marker is needed because an empty value would leave the box off, and then there
        // would be nothing to refuse.
        QTest::newRow("in: session timeout empty") << in << "session" << "<empty>" << timeout << IDC_SESSION_TIMEOUT;
        QTest::newRow("out: no name") << out << "name" << "" << Text(5168) << IDC_USERNAME;
        QTest::newRow("out: name of an incoming account") << out << "name" << "dialin" << unique << IDC_USERNAME;
        QTest::newRow("out: no password") << out << "password" << "" << Text(5170) << IDC_PASSWORD;
        QTest::newRow("out: no phone number") << out << "phone" << "" << Text(5173) << IDC_PHONE;
        QTest::newRow("out: quote in phone number") << out << "phone" << "555\"1" << "Phone Number " + kQuotedProblem << IDC_PHONE;
        // An address the outgoing account asks for must be as complete as a static incoming one.
        QTest::newRow("out: requested address incomplete") << out << "address" << "10.1" << incomplete << IDC_ADDRESS;
        // clang-format on
    }
    void dialogChecks() {
        QFETCH(unsigned int, type);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(int, focus);

        auto device = Device();
        // One account of each direction, so that both kinds of duplicate name can be tried on
        // either page.
        device->m_ppp.AddConnection(Account(false, "dialin"));
        device->m_ppp.AddConnection(Account(true, "isp", 0, {}, "555"));
        Open(type, std::move(device));

        // Valid for both pages; Fill does not type the phone number on the incoming one.
        Entry e{"newuser", "pw", 0, {}, {}, {}, {}, "5550100"};
        if (field == QLatin1String("name")) {
            e.name = value;
        } else if (field == QLatin1String("password")) {
            e.password = value;
        } else if (field == QLatin1String("phone")) {
            e.phone = value;
        } else if (field == QLatin1String("address")) {
            e.address = value;
        } else if (field == QLatin1String("idle")) {
            e.idle = value;
        } else if (field == QLatin1String("session")) {
            e.session = value;
        }
        bool stayedOpen = false;
        int focused = -1;
        // Captured by reference, which is fine because the dialog opens and closes within the
        // click below, while these variables exist.
        m_h->m_ui.m_dialogHandler = [&](QDialog* d) {
            Fill(d, e, type == PAGE_PPP_OUTGOING);
            // Fill skips a blank local address along with its check box, so the box is ticked here
            // and the address left blank.
            if (field == QLatin1String("local")) {
                Tick(In<QCheckBox>(d, IDC_LOCAL_ACCESS));
            }
            PressOk(d);
            // Taken before Cancel, which closes the dialog and would hide whether OK had been
            // refused.
            stayedOpen = d->isVisible();
            focused = FocusedId(d);
            // The user gives up.
            QTest::mouseClick(In<QPushButton>(d, IDC_CANCEL), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(Button(IDC_ADD), Qt::LeftButton);

        QVERIFY(stayedOpen);
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t(1));
        QCOMPARE(m_h->m_ui.m_messages[0].text, message);
        QCOMPARE(m_h->m_ui.m_messages[0].caption, Text(10));
        QCOMPARE(m_h->m_ui.m_messages[0].icon, QMessageBox::Warning);
        QCOMPARE(focused, focus);
        // Nothing was written.
        QCOMPARE(Names(), (std::vector<std::string>{"dialin", "isp"}));
        // Two accounts are stored, but the page lists the one of its own direction.
        QCOMPARE(List()->topLevelItemCount(), 1);
    }

    void editKeepsOrRenamesTheSameAccount() {
        auto device = Device();
        // CHAP, a static address and an idle timeout, so the dialog has something other than its
        // defaults to show.
        CPPPConnectionData alice = Account(false, "alice", 1, CIpAddress(10, 1, 0, 9));
        alice.m_bIdleTimeout = 1;
        alice.m_nIdleTimeout = 120;
        device->m_ppp.AddConnection(alice);
        device->m_ppp.AddConnection(Account(false, "bob"));
        device->m_ppp.AddConnection(Account(true, "isp", 0, {}, "555"));
        Open(PAGE_PPP_INCOMING, std::move(device));
        // Kept to prove that an edit changes this very object. The accounts are held by pointer,
        // so it stays where it is.
        const CPPPConnectionData* stored = m_pDevice->m_ppp.m_connections[0].get();

        // The dialog shows the account; its name kept, a timeout turned off.
        SelectRow(QStringLiteral("alice"));
        bool closed = false;
        // A function of its own without a return value, because QCOMPARE cannot stand in a handler
        // that returns an int.
        const auto editAlice = [](QDialog* d) {
            QCOMPARE(In<QLineEdit>(d, IDC_USERNAME)->text(), QStringLiteral("alice"));
            auto* password = In<QLineEdit>(d, IDC_PASSWORD);
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            // displayText is what is drawn, so this shows that the stored password is masked and
            // not just that the mode is set.
            QVERIFY(!password->displayText().contains(QStringLiteral("s3cret")));
            QCOMPARE(In<QComboBox>(d, IDC_AUTHENTICATION)->currentText(), QStringLiteral("CHAP"));
            QVERIFY(In<QRadioButton>(d, IDC_ADDRESS_STATIC)->isChecked());
            QCOMPARE(In<CIpAddressEdit>(d, IDC_ADDRESS)->GetAddress().ToString(),
                     std::string("10.1.0.9"));
            auto* idle = In<QLineEdit>(d, IDC_IDLE_TIMEOUT);
            QVERIFY(idle->isEnabled());
            QCOMPARE(idle->text(), QStringLiteral("120"));
            // Turned off here: the field must be locked and go back to 0, which is also what gets
            // stored.
            Tick(In<QCheckBox>(d, IDC_IDLE_CHECK));
            QVERIFY(!idle->isEnabled());
            QCOMPARE(idle->text(), QStringLiteral("0"));
            // Back to the pool: the address goes.
            Tick(In<QRadioButton>(d, 1142));
            QVERIFY(In<CIpAddressEdit>(d, IDC_ADDRESS)->IsBlank());
        };
        m_h->m_ui.m_dialogHandler = [&](QDialog* d) {
            editAlice(d);
            PressOk(d);
            closed = !d->isVisible();
            return d->result();
        };
        QTest::mouseClick(Button(IDC_EDIT), Qt::LeftButton);
        QVERIFY(closed);
        QVERIFY(m_h->m_ui.m_messages.empty());
        QCOMPARE(Names(), (std::vector<std::string>{"alice", "bob", "isp"}));
        // The name was kept, so the check for duplicates must not count the account being edited,
        // and no second object may be made.
        QCOMPARE(m_pDevice->m_ppp.m_connections[0].get(), stored);
        QCOMPARE(stored->m_bIdleTimeout, 0);
        QCOMPARE(stored->m_nIdleTimeout, 0);
        QCOMPARE(stored->m_nRemoteAddressMode, 0);
        QVERIFY(stored->m_ipRemote.IsZero());
        // The password was never retyped, so confirming the dialog has to write back the one it
        // was opened with.
        QCOMPARE(stored->m_strPassword, std::string("s3cret-alice"));
        QCOMPARE(Row(0), (QStringList{"alice", "Automatically assigned", "CHAP"}));

        // Renaming onto another account's name, of either direction, is refused.
        for (const QString& taken : {QStringLiteral("bob"), QStringLiteral("isp")}) {
            // The harness goes on collecting messages, so the list is emptied for the count of one
            // to hold in each round.
            m_h->m_ui.m_messages.clear();
            m_h->m_ui.m_dialogHandler = [&](QDialog* d) {
                Type(In<QLineEdit>(d, IDC_USERNAME), taken);
                PressOk(d);
                // The refused dialog was never finished, so its result is still Rejected and the
                // page stores nothing.
                return d->result();
            };
            QTest::mouseClick(Button(IDC_EDIT), Qt::LeftButton);
            QCOMPARE(m_h->m_ui.m_messages.size(), size_t(1));
            QCOMPARE(m_h->m_ui.m_messages[0].text, Text(5169));
            QCOMPARE(Names(), (std::vector<std::string>{"alice", "bob", "isp"}));
        }

        // A double-click edits too; a new name moves the row into its place.
        m_h->m_ui.m_messages.clear();
        m_h->m_ui.m_dialogHandler = [&](QDialog* d) {
            Type(In<QLineEdit>(d, IDC_USERNAME), QStringLiteral("carol"));
            PressOk(d);
            return d->result();
        };
        QTreeWidgetItem* row = List()->findItems(QStringLiteral("alice"), Qt::MatchExactly).front();
        // Sent straight to the row, without selecting it first, so the double-click must find its
        // account by itself.
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                           List()->visualItemRect(row).center());
        QVERIFY(m_h->m_ui.m_messages.empty());
        QCOMPARE(stored->m_strUsername, std::string("carol"));
        // carol sorts behind bob where alice was in front, so the row has to move, and the
        // selection with it.
        QCOMPARE(Column(0), (QStringList{"bob", "carol"}));
        QVERIFY(List()->topLevelItem(1)->isSelected());

        // Cancel changes nothing.
        m_h->m_ui.m_dialogHandler = [&](QDialog* d) {
            Type(In<QLineEdit>(d, IDC_USERNAME), QStringLiteral("dave"));
            QTest::mouseClick(In<QPushButton>(d, IDC_CANCEL), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(Button(IDC_EDIT), Qt::LeftButton);
        QCOMPARE(stored->m_strUsername, std::string("carol"));
    }

    void poolOfTheIncomingPage() {
        auto device = Device();
        // Without an account Next would stay disabled, and the pool could never be stored.
        device->m_ppp.AddConnection(Account(false, "dialin"));
        device->m_ppp.m_bPoolEnabled = 1;
        device->m_ppp.m_ipPoolStart = CIpAddress(10, 1, 0, 200);
        device->m_ppp.m_nPoolSize = 3;
        Open(PAGE_PPP_INCOMING, std::move(device));

        auto* check = m_h->ControlAs<QCheckBox>(IDC_POOL_CHECK);
        auto* start = m_h->ControlAs<CIpAddressEdit>(IDC_POOL_START);
        auto* size = m_h->ControlAs<QComboBox>(IDC_POOL_SIZE);
        QVERIFY(check->isChecked() && start->isEnabled() && size->isEnabled());
        QCOMPARE(start->GetAddress().ToString(), std::string("10.1.0.200"));
        QCOMPARE(size->currentText(), QStringLiteral("3"));
        // The sizes go from the top entry to 4, so End further down picks 4.
        QCOMPARE(size->count(), 4);
        QCOMPARE(FocusedId(&m_h->m_sheet), IDC_POOL_START);

        // Off and on again: the controls follow, the focus goes to the address.
        Tick(check);
        QVERIFY(!start->isEnabled() && !size->isEnabled());
        Tick(check);
        QVERIFY(start->isEnabled() && size->isEnabled());
        QCOMPARE(FocusedId(&m_h->m_sheet), IDC_POOL_START);

        // An incomplete first address keeps the page.
        QTest::keyClick(start->PartEdit(3), Qt::Key_Backspace);
        QTest::keyClick(start->PartEdit(3), Qt::Key_Backspace);
        QTest::keyClick(start->PartEdit(3), Qt::Key_Backspace);
        m_h->Next();
        QCOMPARE(m_h->Active(), m_pPage);
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t(1));
        QCOMPARE(m_h->m_ui.m_messages[0].text, Text(5081));
        QCOMPARE(FocusedId(&m_h->m_sheet), IDC_POOL_START);
        // The refused page has not written a partial address over the stored one.
        QCOMPARE(m_pDevice->m_ppp.m_ipPoolStart.ToString(), std::string("10.1.0.200"));

        QTest::keyClicks(start->PartEdit(3), QStringLiteral("240"));
        QTest::keyClick(size, Qt::Key_End);
        m_h->Next();
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SETTINGS});
        QCOMPARE(m_pDevice->m_ppp.m_bPoolEnabled, 1);
        QCOMPARE(m_pDevice->m_ppp.m_ipPoolStart.ToString(), std::string("10.1.0.240"));
        QCOMPARE(m_pDevice->m_ppp.m_nPoolSize, 4);

        // Unchecked on this page, the pool is off.
        m_h->Back();
        Tick(m_h->ControlAs<QCheckBox>(IDC_POOL_CHECK));
        m_h->Next();
        QCOMPARE(m_pDevice->m_ppp.m_bPoolEnabled, 0);
        // Size and address are reset as well, so no old values are left behind a switch that is
        // off.
        QCOMPARE(m_pDevice->m_ppp.m_nPoolSize, 0);
        QVERIFY(m_pDevice->m_ppp.m_ipPoolStart.IsZero());
    }

    // One port answers incoming calls from the pool, another dials out: the
    // dial-out page has no pool of its own and must leave the device's alone.
    void outgoingPageKeepsThePoolOfAnotherPort() {
        Open(PAGE_PPP_INCOMING);
        AddAccount({"dialin", "pw", 0, {}, {}, {}, {}, {}});
        Tick(m_h->ControlAs<QCheckBox>(IDC_POOL_CHECK));
        TypeAddress(m_h->ControlAs<CIpAddressEdit>(IDC_POOL_START), QStringLiteral("10.1.0.200"));
        QTest::keyClick(m_h->ControlAs<QComboBox>(IDC_POOL_SIZE), Qt::Key_End);
        m_h->Next();
        QCOMPARE(m_pDevice->m_ppp.m_bPoolEnabled, 1);

        // Pushed directly with the same device, as if another port had been set up in between.
        auto* outgoing = m_h->Push(new CPPPConnectionPage(PAGE_PPP_OUTGOING), m_pDevice);
        // Answer asks m_pPage for the direction, so it must point to the new page before
        // AddAccount fills in a phone number.
        m_pPage = outgoing;
        QCOMPARE(m_h->Active(), outgoing);
        AddAccount({"isp", "pw", 0, {}, {}, {}, {}, "5550100"});
        m_h->Next();
        QCOMPARE(m_h->m_requested,
                 (std::vector<unsigned int>{PAGE_PORT_SETTINGS, PAGE_PORT_SETTINGS}));

        const CPPPData& ppp = m_pDevice->m_ppp;
        QCOMPARE(ppp.m_bPoolEnabled, 1);
        QCOMPARE(ppp.m_ipPoolStart.ToString(), std::string("10.1.0.200"));
        QCOMPARE(ppp.m_nPoolSize, 4);
        // So the caller of the pooled account still gets an address.
        std::vector<std::string> lines;
        CCommandScriptBuilder().Build(*m_pDevice, lines);
        // The stored pool size of 4 appears as count=5 in the command.
        QVERIFY(std::find(lines.begin(), lines.end(), "set ippool ip=10.1.0.200 count=5") !=
                lines.end());
    }

    // The counterpart of the test before: on a device without a pool, the outgoing page must not
    // switch one on or leave values for it.
    void outgoingPageWithoutPoolLeavesItOff() {
        Open(PAGE_PPP_OUTGOING);
        AddAccount({"isp", "pw", 0, {}, {}, {}, {}, "5550100"});
        m_h->Next();
        QCOMPARE(m_pDevice->m_ppp.m_bPoolEnabled, 0);
        QCOMPARE(m_pDevice->m_ppp.m_nPoolSize, 0);
        QVERIFY(m_pDevice->m_ppp.m_ipPoolStart.IsZero());
    }

    void sortingByColumns() {
        auto device = Device();
        // The order of entry agrees with none of the orders expected below, so each of them has to
        // come from sorting.
        device->m_ppp.AddConnection(Account(false, "carol", 2, CIpAddress(10, 1, 0, 10)));
        device->m_ppp.AddConnection(Account(false, "alice", 1));
        device->m_ppp.AddConnection(Account(false, "bob", 3, CIpAddress(10, 1, 0, 9)));
        device->m_ppp.AddConnection(Account(false, "Zed", 0));
        Open(PAGE_PPP_INCOMING, std::move(device));
        QHeaderView* header = List()->header();
        // Column and direction as the header shows them, to check that the arrow agrees with the
        // rows.
        const auto mark = [header] {
            return std::make_pair(header->sortIndicatorSection(), header->sortIndicatorOrder());
        };

        // Byte order: capitals first. The list, first on the page, got the
        // focus and with it a selected row.
        QCOMPARE(Column(0), (QStringList{"Zed", "alice", "bob", "carol"}));
        QVERIFY(List()->hasFocus());
        QCOMPARE(List()->selectedItems().size(), 1);
        QVERIFY(List()->topLevelItem(0)->isSelected());
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(mark(), std::make_pair(0, Qt::AscendingOrder));

        SelectRow(QStringLiteral("bob"));
        // The list is already sorted by this column, so a click turns the order round.
        ClickHeader(0);
        QCOMPARE(Column(0), (QStringList{"carol", "bob", "alice", "Zed"}));
        QCOMPARE(mark(), std::make_pair(0, Qt::DescendingOrder));
        QVERIFY(m_pPage->IsSortDescending());

        // Addresses by value, the automatic ones first; another column starts ascending.
        ClickHeader(1);
        QCOMPARE(Column(0), (QStringList{"Zed", "alice", "bob", "carol"}));
        QCOMPARE(Column(1), (QStringList{"Automatically assigned", "Automatically assigned",
                                         "10.1.0.9", "10.1.0.10"}));
        QCOMPARE(mark(), std::make_pair(1, Qt::AscendingOrder));

        ClickHeader(2);
        // Sorted by the text shown and not by the stored number, which would put CHAP/PAP, stored
        // as 0, in front.
        QCOMPARE(Column(2), (QStringList{"CHAP", "CHAP/PAP", "Clear text", "PAP"}));
        ClickHeader(2);
        QCOMPARE(Column(2), (QStringList{"PAP", "Clear text", "CHAP/PAP", "CHAP"}));
        QCOMPARE(mark(), std::make_pair(2, Qt::DescendingOrder));

        // The order holds when the page comes back, and the selection stayed.
        QCOMPARE(List()->selectedItems().front()->text(0), QStringLiteral("bob"));
        m_h->Next();
        // Both column and direction must be restored: a page back at its defaults would be sorted
        // by name.
        m_h->Back();
        QCOMPARE(Column(2), (QStringList{"PAP", "Clear text", "CHAP/PAP", "CHAP"}));
    }

    void helpForPageAndDialog_data() {
        QTest::addColumn<unsigned int>("type");
        QTest::addColumn<int>("pageTopic");
        QTest::addColumn<int>("dialogTopic");
        // The topic differs by direction for the page as well as for its dialog.
        QTest::newRow("incoming") << unsigned(PAGE_PPP_INCOMING) << 700 << 185;
        QTest::newRow("outgoing") << unsigned(PAGE_PPP_OUTGOING) << 800 << 188;
    }
    void helpForPageAndDialog() {
        QFETCH(unsigned int, type);
        QFETCH(int, pageTopic);
        QFETCH(int, dialogTopic);
        Open(type);
        // Pressed before the dialog opens, so the page's topic is recorded first and the order in
        // the comparison is fixed.
        QTest::keyClick(&m_h->m_sheet, Qt::Key_F1);
        m_h->m_ui.m_dialogHandler = [](QDialog* d) {
            // The dialog is made the active window so that F1 reaches it as it would in use.
            QApplication::setActiveWindow(d);
            QTest::keyClick(d, Qt::Key_F1);
            // The dialog is given up without OK, so the device must still have no account at the
            // end.
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(Button(IDC_ADD), Qt::LeftButton);
        QCOMPARE(m_h->m_ui.m_helpTopics, (std::vector<int>{pageTopic, dialogTopic}));
        QVERIFY(m_pDevice->m_ppp.m_connections.empty());
    }
};

QTEST_MAIN(CPPPConnectionPageTest)
#include "PPPConnectionPageTest.moc"
