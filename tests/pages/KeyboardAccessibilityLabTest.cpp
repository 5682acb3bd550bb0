// Every page the factory makes and every dialog, as a keyboard and
// screen-reader user meets them: each control that can take the focus has an
// accessible name, Tab walks the page's controls and then the button row once
// each and comes back round, no two mnemonics of a page (with the button row)
// share a letter beyond the clashes the texts themselves carry, a label's
// mnemonic reaches its control, and the keys of the pages do their work (F1
// help, F5 refresh, Space and F2 on the port list, Enter and Escape, Alt+N
// and Alt+B). In the lab: the discovery, wireless and save pages talk to
// devices.
#include "tests/pages/PageWalk.h"

#include "devices/DeviceLocator.h"
#include "pages/PortListCtrl.h"
#include "wizard/IpAddressEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

using zvtest::CPageWalk;

const int IDC_REFRESH = CPageWalk::IDC_REFRESH;
const int IDC_DEVICE_LIST = CPageWalk::IDC_DEVICE_LIST;
const int IDC_PORT_LIST = 1099;

// The control a focus widget belongs to: the part of an address field
// stands for the field.
QWidget* ControlOf(QWidget* w) {
    for (QWidget* up = w; up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() || ControlId(up) >= 0) {
            return up;
        }
    }
    return w;
}

QString Key(QWidget* w) {
    if (!w) {
        return QStringLiteral("<none>");
    }
    static const std::map<int, const char*> kRow = {
        {CWizardSheet::ID_BACK, "Back"},     {CWizardSheet::ID_NEXT, "Next"},
        {CWizardSheet::ID_FINISH, "Finish"}, {CWizardSheet::ID_SKIP, "Skip"},
        {CWizardSheet::ID_CANCEL, "Cancel"}, {CWizardSheet::ID_HELP, "Help"},
        {CWizardSheet::ID_ABOUT, "About"}};
    QWidget* control = ControlOf(w);
    if (qobject_cast<CWizardSheet*>(control->parentWidget())) {
        const auto row = kRow.find(ControlId(control));
        if (row != kRow.end()) {
            return QLatin1String(row->second);
        }
    }
    return control->objectName().isEmpty() ? QLatin1String(control->metaObject()->className())
                                           : control->objectName();
}

// An exclusive group of radio buttons is one stop, at its checked button;
// the arrow keys move inside it.
bool PassedOverInGroup(QWidget* w) {
    auto* radio = qobject_cast<QRadioButton*>(w);
    if (!radio || radio->isChecked()) {
        return false;
    }
    QList<QAbstractButton*> members;
    if (QButtonGroup* group = radio->group(); group && group->exclusive()) {
        members = group->buttons();
    } else if (radio->autoExclusive() && radio->parentWidget()) {
        members = radio->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    }
    return std::any_of(members.begin(), members.end(),
                       [](const QAbstractButton* b) { return b->isChecked(); });
}

bool TakesTab(QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy() && !PassedOverInGroup(w);
}

QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).trimmed() : QString();
}

// The mnemonic letter of a text, lower case; none for "&&" alone.
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
    }
    return {};
}

struct MnemonicOwner {
    QWidget* widget;
    QWidget* target;  // where the focus goes: the buddy of a label
};

std::map<QChar, std::vector<MnemonicOwner>> Mnemonics(QWidget* window) {
    std::map<QChar, std::vector<MnemonicOwner>> owners;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) {
            continue;
        }
        QString text;
        QWidget* target = w;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            target = label->buddy();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            text = group->title();
        }
        const QChar letter = Mnemonic(text);
        if (!letter.isNull()) {
            owners[letter].push_back({w, target});
        }
    }
    return owners;
}

}  // namespace

class CKeyboardAccessibilityLabTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageLab> m_lab;
    std::unique_ptr<zvtest::CPageHarness> m_h;
    CPageWalk m_walk{m_h};

    static bool Activate(QWidget* window) { return CPageWalk::Activate(window); }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key(key), modifiers);
    }

    // Tab (or Shift+Tab) from the focus until it comes back; the controls in
    // the order they got the focus. A control that keeps the focus for a
    // few presses (links inside the description) counts once.
    static QStringList TabCycle(bool forward) {
        QWidget* start = QApplication::focusWidget();
        QStringList order{Key(start)};
        QWidget* last = start;
        for (int press = 0; press < 200; ++press) {
            Press(forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QWidget* now = QApplication::focusWidget();
            if (now == start) {
                return order;
            }
            if (now != last) {
                order << Key(now);
                last = now;
            }
        }
        return order << QStringLiteral("<never back>");
    }

    // What every page and dialog must do. order: the expected Tab cycle
    // from the first control; clashes: the letters the texts themselves
    // give twice.
    void CheckWindow(QWidget* window, const QStringList& order, const QString& clashes) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && window->isAncestorOf(focus) && TakesTab(focus),
                 qPrintable(QStringLiteral("focus on ") + Key(focus)));

        // Fields a screen reader names alike cannot be told apart.
        std::map<QString, QString> fields;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus) {
                QVERIFY2(!AccessibleName(w).isEmpty(),
                         qPrintable(QStringLiteral("no name: ") + Key(w) + QLatin1Char(' ') +
                                    QLatin1String(w->metaObject()->className())));
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                    qobject_cast<QAbstractItemView*>(w)) {
                    const auto [at, added] = fields.emplace(AccessibleName(w), Key(w));
                    QVERIFY2(added, qPrintable(QStringLiteral("same name: ") + Key(w) +
                                               QLatin1Char(' ') + at->second));
                }
            }
        }

        QStringList forward = TabCycle(true);
        // The cycle as it reads from the page's first control.
        if (const qsizetype at = forward.indexOf(order.value(0)); at > 0) {
            forward = forward.mid(at) + forward.mid(0, at);
        }
        QVERIFY2(forward == order, qPrintable(forward.join(QLatin1Char(' '))));
        QStringList stops;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (TakesTab(w)) {
                stops << Key(w);
            }
        }
        QStringList sortedStops = stops, sortedForward = forward;
        sortedStops.sort();
        sortedForward.sort();
        QCOMPARE(sortedForward, sortedStops);
        QCOMPARE(QApplication::focusWidget(), focus);
        QStringList backward = TabCycle(false);
        std::reverse(backward.begin(), backward.end());
        if (const qsizetype at = backward.indexOf(forward.value(0)); at > 0) {
            backward = backward.mid(at) + backward.mid(0, at);
        }
        QCOMPARE(backward, forward);

        QString clashing;
        const auto owners = Mnemonics(window);
        for (const auto& [letter, list] : owners) {
            if (list.size() > 1) {
                clashing += letter;
            }
        }
        QCOMPARE(clashing, clashes);
        // A label's letter takes the focus to its control.
        for (const auto& [letter, list] : owners) {
            for (const MnemonicOwner& owner : list) {
                QVERIFY2(owner.target, qPrintable(QStringLiteral("label without buddy: ") +
                                                  Key(owner.widget)));
            }
            QWidget* target = list.front().target;
            if (list.size() != 1 || !qobject_cast<QLabel*>(list.front().widget) ||
                !target->isEnabled() || letter < QLatin1Char('a') || letter > QLatin1Char('z')) {
                continue;
            }
            focus->setFocus(Qt::OtherFocusReason);
            Press(Qt::Key_A + (letter.unicode() - 'a'), Qt::AltModifier);
            QCOMPARE(Key(QApplication::focusWidget()), Key(target));
        }
        focus->setFocus(Qt::OtherFocusReason);
    }

    struct PageCase {
        CPageWalk::Open open;
        QStringList order;
        QString clashes;
        // Where the focus is when the page shows: its first control unless
        // the page says otherwise.
        QString focus = QString();
    };
    std::map<QString, PageCase> m_pages;

    static QStringList Row(const QStringList& page, bool skip = false, bool next = true) {
        QStringList order = page;
        order << QStringLiteral("Back");
        if (next) {
            order << QStringLiteral("Next");
        }
        if (skip) {
            order << QStringLiteral("Skip");
        }
        return order << QStringLiteral("Cancel") << QStringLiteral("Help") << QStringLiteral("About");
    }

    void AddPages() {
        auto page = [](const char* name, QStringList order, QString clashes = QString(),
                       QString focus = QString()) {
            return std::make_pair(QString::fromLatin1(name),
                                  PageCase{CPageWalk::Pages().at(QString::fromLatin1(name)),
                                           std::move(order), std::move(clashes), std::move(focus)});
        };
        m_pages.insert(page("welcome", {QStringLiteral("Next"), QStringLiteral("Cancel"),
                                        QStringLiteral("Help"), QStringLiteral("About")}));
        m_pages.insert(page("ip settings, static",
                            Row({"staticRadio", "ipAddress", "subnetMask", "gateway", "dnsServer",
                                 "domain", "hostName"}),
                            QString(), QStringLiteral("ipAddress")));
        m_pages.insert(page("ip settings, DHCP", Row({"dhcpRadio"})));
        m_pages.insert(page("wireless",
                            Row({"namedNetworkRadio", "ssid", "authentication", "encryption",
                                 "networkKey", "country"},
                                true),
                            QStringLiteral("n"), QStringLiteral("ssid")));
        m_pages.insert(page("mobile", Row({"provider", "plan"})));
        m_pages.insert(page("management server", Row({"useServer"}, true)));
        m_pages.insert(page("management-server proxy",
                            Row({"proxyAddress", "proxyPort", "proxyUser", "proxyPassword",
                                 "persistentConnection"},
                                true)));
        m_pages.insert(
            page("port selection", Row({"portList", "selectAllButton"}, true, false)));
        for (unsigned int type : {PAGE_SCENARIO_MAIN, PAGE_SCENARIO_MODEM, PAGE_SCENARIO_INCOMING,
                                  PAGE_SCENARIO_OUTGOING}) {
            const QByteArray name = QStringLiteral("scenarios %1").arg(type).toLatin1();
            m_pages.insert(page(name.constData(), Row({"scenarioList", "description"})));
        }
        m_pages.insert(page("outgoing TCP", Row({"descriptionEdit", "destinationEdit",
                                                 "serviceCombo", "tcpPortEdit", "connectAlways"})));
        m_pages.insert(page("outgoing UDP", Row({"descriptionEdit", "destinationEdit",
                                                 "udpPortEdit", "addButton", "destinationList"},
                                                false, false)));
        m_pages.insert(page("serial settings",
                            Row({"baudRate", "dataBits", "parity", "stopBits", "flowControl"})));
        m_pages.insert(page("redirector", Row({"installCheck"})));
        m_pages.insert(page("PPP incoming",
                            Row({"connectionList", "addButton", "poolCheck"}, false, false),
                            QStringLiteral("ai")));
        m_pages.insert(page("PPP outgoing", Row({"connectionList", "addButton"}, false, false),
                            QStringLiteral("a")));
        m_pages.insert(page("summary", Row({"reportEdit", "saveReportLink", "saveProfileLink"})));
        m_pages.insert(page("summary, unclassified", Row({"reportEdit", "saveReportLink", "saveProfileLink"})));
        m_pages.insert(page("discovery", Row({"deviceList", "refreshButton"})));
        m_pages.insert(page("save, finished",
                            {QStringLiteral("registerCheck"), QStringLiteral("webInterfaceCheck"),
                             QStringLiteral("commandLineCheck"),
                             QStringLiteral("configureAnotherCheck"), QStringLiteral("Finish"),
                             QStringLiteral("Cancel"), QStringLiteral("Help"),
                             QStringLiteral("About")}));
        QCOMPARE(m_pages.size(), CPageWalk::Pages().size());
    }

private slots:
    void initTestCase() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        QVERIFY2(m_lab->Sim(CPageWalk::Devices()) >= 0, m_lab->LastError().c_str());
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        AddPages();
    }
    void init() { QVERIFY(m_walk.Begin()); }
    void cleanup() { m_h.reset(); }

    void everyPage_data() {
        QTest::addColumn<QString>("page");
        for (const auto& [name, row] : m_pages) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void everyPage() {
        QFETCH(QString, page);
        const PageCase& row = m_pages.at(page);
        CWizardPage* shown = row.open(m_walk);
        QVERIFY(shown && m_h->Active() == shown);
        QApplication::processEvents();
        // The focus starts on the first control (or where the page put it).
        QCOMPARE(Key(QApplication::focusWidget()),
                 row.focus.isEmpty() ? row.order.value(0) : row.focus);
        CheckWindow(&m_h->m_sheet, row.order, row.clashes);

        // F1 opens the page's help.
        const size_t topics = m_h->m_ui.m_helpTopics.size();
        Press(Qt::Key_F1);
        QCOMPARE(m_h->m_ui.m_helpTopics.size(), topics + 1);
    }

    // A page change takes the focus from the button that made it straight
    // to the new page's first control, though the new page disables the
    // button that had it (Next, before the search has found a device): no
    // other button of the row gets it on the way.
    void pageChangeFocus() {
        struct FocusLog : QObject {
            QStringList got;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
                    got << Key(static_cast<QWidget*>(watched));
                }
                return false;
            }
        } log;
        m_h->m_sheet.Button(CWizardSheet::ID_NEXT)->setFocus();
        QCOMPARE(Key(QApplication::focusWidget()), QStringLiteral("Next"));
        qApp->installEventFilter(&log);
        CWizardPage* page = m_walk.PushReal(PAGE_DISCOVERY, nullptr);
        qApp->removeEventFilter(&log);
        QCOMPARE(m_h->Active(), page);
        QVERIFY(!m_h->m_sheet.Button(CWizardSheet::ID_NEXT)->isEnabled());
        QCOMPARE(Key(QApplication::focusWidget()), QStringLiteral("deviceList"));
        QCOMPARE(log.got, QStringList{QStringLiteral("deviceList")});
        // The search ends before the page goes.
        QTRY_VERIFY_WITH_TIMEOUT(m_h->Control(CPageWalk::IDC_REFRESH)->isEnabled(), 8000);
    }

    // F5 in the device list starts the search again; Enter on Back goes back.
    void discoveryPageKeys() {
        CWizardPage* page = m_pages.at(QStringLiteral("discovery")).open(m_walk);
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        QVERIFY(list->hasFocus());
        QVERIFY(m_h->Control(IDC_REFRESH)->isEnabled());
        Press(Qt::Key_F5);
        QVERIFY(!m_h->Control(IDC_REFRESH)->isEnabled());
        QCOMPARE(list->topLevelItemCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list->topLevelItemCount() > 2, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->Control(CPageWalk::IDC_REFRESH)->isEnabled(), 8000);
        m_h->m_sheet.Button(CWizardSheet::ID_BACK)->setFocus();
        Press(Qt::Key_Return);
        QVERIFY(m_h->Active() != page);
        QCOMPARE(m_h->m_sheet.CurrentIndex(), 0);
    }

    // Space ticks, F2 edits the description, Enter keeps it and Escape
    // drops it; neither leaves the page. Alt+N goes on, Alt+B back.
    void portListKeys() {
        CWizardPage* page = m_pages.at(QStringLiteral("port selection")).open(m_walk);
        auto* list = m_h->ControlAs<CPortListCtrl>(IDC_PORT_LIST);
        QTRY_VERIFY(list->hasFocus());
        list->SelectRow(1);
        QCOMPARE(list->GetItemImage(1), int(CPortListCtrl::IMAGE_UNCHECKED));
        Press(Qt::Key_F2);
        QVERIFY(!list->IsEditing());
        // The tick is a picture; what a screen reader reads of it follows.
        auto tick = [list](int row) {
            QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
            QAccessibleInterface* cell =
                view && view->tableInterface() ? view->tableInterface()->cellAt(row, 0) : nullptr;
            return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
        };
        QCOMPARE(tick(1), QStringLiteral("not selected"));
        Press(Qt::Key_Space);
        QCOMPARE(list->GetItemImage(1), int(CPortListCtrl::IMAGE_CHECKED));
        QCOMPARE(tick(1), QStringLiteral("selected"));
        QVERIFY(m_h->m_sheet.Button(CWizardSheet::ID_NEXT)->isEnabled());

        Press(Qt::Key_F2);
        QVERIFY(list->IsEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bench scale"));
        Press(Qt::Key_Return);
        QTRY_VERIFY(!list->IsEditing());
        QCOMPARE(m_h->Active(), page);
        QCOMPARE(list->GetItemText(1, CPortListCtrl::COLUMN_DESCRIPTION),
                 QStringLiteral("bench scale"));
        QVERIFY(list->hasFocus());

        Press(Qt::Key_F2);
        QVERIFY(list->IsEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typo"));
        Press(Qt::Key_Escape);
        QTRY_VERIFY(!list->IsEditing());
        QVERIFY(m_h->m_sheet.isVisible());
        QCOMPARE(m_h->Active(), page);
        QCOMPARE(list->GetItemText(1, CPortListCtrl::COLUMN_DESCRIPTION),
                 QStringLiteral("bench scale"));

        Press(Qt::Key_Space);
        QCOMPARE(list->GetItemImage(1), int(CPortListCtrl::IMAGE_UNCHECKED));
        Press(Qt::Key_Space);

        // A button's letter clicks it the way Qt animates it: a moment later.
        Press(Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(m_h->Active() != page);
        QCOMPARE(m_h->m_requested.back(), unsigned(PAGE_SCENARIO_MAIN));
        Press(Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(m_h->Active(), page);
    }

    // Names and descriptions that come from the labels and group boxes
    // around a control rather than from the control itself.
    void derivedNames() {
        auto name = [](QWidget* w) { return w ? AccessibleName(w) : QStringLiteral("<none>"); };
        m_pages.at(QStringLiteral("ip settings, static")).open(m_walk);
        auto* mask = m_h->ControlAs<CIpAddressEdit>(1034);
        QVERIFY(mask);
        QCOMPARE(name(mask), QStringLiteral("Subnet Mask"));
        QCOMPARE(name(mask->PartEdit(0)), QStringLiteral("Subnet Mask, part 1 of 4"));
        QCOMPARE(name(mask->PartEdit(3)), QStringLiteral("Subnet Mask, part 4 of 4"));
        QCOMPARE(name(m_h->Control(1038)), QStringLiteral("Host Name"));
        QCOMPARE(m_h->Active()->Widget()->accessibleName(),
                 QStringLiteral("Configure Network Settings"));

        CDeviceData* device = m_h->m_app.m_devices.front().get();
        m_h->Push(CreateWizardPage(PAGE_PPP_INCOMING, device), device);
        QCOMPARE(name(m_h->Control(1131)), QStringLiteral("First IP Address"));
        QCOMPARE(m_h->Control(1141)->accessibleDescription(),
                 QStringLiteral("Enable Dynamic IP Address Pool for Incoming Connections"));

        CIncomingPPPDialog account(device);
        QCOMPARE(name(FindControl(&account, 1125)), QStringLiteral("Authentication"));
        QCOMPARE(FindControl(&account, 1125)->accessibleDescription(),
                 QStringLiteral("Authentication Settings"));
        QCOMPARE(FindControl(&account, 1142)->accessibleDescription(), QStringLiteral("Peer Settings"));
        QCOMPARE(name(FindControlAs<CIpAddressEdit>(&account, 1108)->PartEdit(1)),
                 QStringLiteral("Remote IP Address, part 2 of 4"));
        // Without the mnemonic mark and the colon.
        QCOMPARE(name(FindControl(&account, 1133)), QStringLiteral("Username"));

        // The description view keeps the name its placeholder had.
        m_h->Push(CreateWizardPage(PAGE_SCENARIO_MAIN, device), device);
        QCOMPARE(name(m_h->Control(1112)), QStringLiteral("Scenario description"));
    }

    void everyDialog_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("clashes");
        QTest::newRow("login") << 155
                               << QStringList{"passwordEdit", "okButton", "cancelButton",
                                              "userNameEdit"}
                               << QString();
        QTest::newRow("PPP incoming account")
            << 185
            << QStringList{"userNameEdit",     "passwordEdit",     "authenticationCombo",
                           "remoteFromPool",   "localAccessCheck", "idleTimeoutCheck",
                           "sessionTimeoutCheck", "okButton",      "cancelButton"}
            << QStringLiteral("lrt");
        QTest::newRow("PPP outgoing account")
            << 188
            << QStringList{"userNameEdit", "passwordEdit", "authenticationCombo",
                           "phoneNumberEdit", "addressFromPeer", "okButton", "cancelButton"}
            << QString();
        QTest::newRow("about") << 178 << QStringList{"okButton"} << QString();
        QTest::newRow("error report") << 148 << QStringList{"reportEdit", "closeButton"}
                                      << QString();
    }
    // Each dialog: names, Tab, mnemonics; Escape cancels, Enter takes the
    // default (OK after the checks of the dialog).
    void everyDialog() {
        QFETCH(int, dialog);
        QFETCH(QStringList, order);
        QFETCH(QString, clashes);
        CDeviceData* device = m_h->AddDevice(std::make_unique<CDeviceData>(1));
        auto make = [&] { return CPageWalk::MakeDialog(dialog, device); };
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
            std::unique_ptr<QDialog> box = make();
            int result = -1;
            connect(box.get(), &QDialog::finished, this, [&result](int r) { result = r; });
            QVERIFY(Activate(box.get()));
            if (key == Qt::Key_Escape) {
                CheckWindow(box.get(), order, clashes);
                if (dialog == 185 || dialog == 188) {
                    const size_t topics = m_h->m_ui.m_helpTopics.size();
                    Press(Qt::Key_F1);
                    QCOMPARE(m_h->m_ui.m_helpTopics.size(), topics + 1);
                }
                Press(key);
                QCOMPARE(result, int(QDialog::Rejected));
                continue;
            }
            if (dialog == 185 || dialog == 188) {
                // Enter is OK: the empty user name is refused and the box stays.
                Press(key);
                QCOMPARE(result, -1);
                QCOMPARE(m_h->m_ui.m_messages.size(), size_t(1));
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dial"));
                Press(Qt::Key_Tab);
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
                if (dialog == 188) {
                    Press(Qt::Key_Tab);
                    Press(Qt::Key_Tab);
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5551234"));
                }
            } else if (dialog == 155) {
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
            }
            Press(key);
            QCOMPARE(result, int(QDialog::Accepted));
        }
    }
};

ZV_LAB_QTEST_MAIN(CKeyboardAccessibilityLabTest)
#include "KeyboardAccessibilityLabTest.moc"
