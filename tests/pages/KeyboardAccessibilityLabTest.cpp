// Every page the factory makes and every dialog, as a keyboard and
// screen-reader user meets them: each control that can take the focus has an
// accessible name, Tab walks the page's controls and then the button row once
// each and comes back round, no two mnemonics of a page (with the button row)
// share a letter beyond the clashes the texts themselves carry, a label's
// mnemonic reaches its control, and the keys of the pages do their work (F1
// help, F5 refresh, Space and F2 on the port list, Enter and Escape, Alt+N
// and Alt+B). In the lab: the discovery, wireless and save pages talk to
// devices.
#include "tests/pages/LabPageTestSupport.h"

#include "devices/DeviceLocator.h"
#include "devices/DiscoveryManager.h"
#include "pages/DeviceListCtrl.h"
#include "pages/DiscoveryPage.h"
#include "pages/ErrorReportDialog.h"
#include "pages/IncomingPPPDialog.h"
#include "pages/LoginDialog.h"
#include "pages/OutgoingPPPDialog.h"
#include "pages/PortListCtrl.h"
#include "pages/SaveConfigPage.h"
#include "pages/WirelessSettingsPage.h"
#include "wizard/AboutBox.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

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

// The same address constants name the simulated devices in initTestCase and the devices that Pick
// asks for in the page cases, so both ends must stay in step.
const char* const MAC_KX4 = "02:00:00:45:00:01";
const char* const MAC_WIRELESS = "02:00:00:45:00:02";
const char* const MAC_CELLULAR = "02:00:00:45:00:03";
const char* const MAC_MODEM = "02:00:00:45:00:04";

const int IDC_DHCP = 114;
const int IDC_STATIC = 1045;
const int IDC_DEVICE_LIST = 112;
const int IDC_REFRESH = 1039;
const int IDC_PORT_LIST = 1099;

// One set of short times serves Pick, the wireless page and the harness's discovery manager. The
// waits in the tests (5000 ms for the countries, 8000 ms for a search) are meant to outlast these,
// so longer times here need longer waits there.
CDiscoveryTiming ShortTiming() {
    CDiscoveryTiming timing;
    timing.lookupTimeoutMs = 1500;
    timing.commandTimeoutMs = 1500;
    timing.pollIntervalMs = 50;
    timing.searchTimeMs = 1500;
    return timing;
}

// The control a focus widget belongs to: the part of an address field
// stands for the field.
QWidget* ControlOf(QWidget* w) {
    // The climb begins at the widget itself, so a control with a name or an id of its own stands
    // for itself. Only inner parts that have neither are replaced by a parent.
    for (QWidget* up = w; up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() || ControlId(up) >= 0) {
            return up;
        }
    }
    // Nothing up to the window has a name or an id: the widget is handed back rather than null, so
    // Key can still describe it by its class.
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
    // The button row is told by ids, but only for direct children of the sheet. A page's or
    // dialog's own button that happens to have the same id keeps its object name.
    if (qobject_cast<CWizardSheet*>(control->parentWidget())) {
        const auto row = kRow.find(ControlId(control));
        if (row != kRow.end()) {
            return QLatin1String(row->second);
        }
    }
    // Without an object name the class name has to do, so two unnamed controls of one class get
    // the same key. A control that should be told apart in an order needs a name.
    return control->objectName().isEmpty() ? QLatin1String(control->metaObject()->className())
                                           : control->objectName();
}

// An exclusive group of radio buttons is one stop, at its checked button;
// the arrow keys move inside it.
bool PassedOverInGroup(QWidget* w) {
    // A radio button is passed over only while another button of its group is checked. If none is
    // checked, each one remains a stop. With DHCP chosen, for instance, staticRadio drops out and
    // dhcpRadio stays.
    auto* radio = qobject_cast<QRadioButton*>(w);
    if (!radio || radio->isChecked()) {
        return false;
    }
    QList<QAbstractButton*> members;
    // An explicit exclusive group decides first. Otherwise Qt's automatic exclusiveness applies,
    // which works among buttons of the same parent, hence the search through direct children only.
    // If neither holds, the list stays empty and the button counts as a stop.
    if (QButtonGroup* group = radio->group(); group && group->exclusive()) {
        members = group->buttons();
    } else if (radio->autoExclusive() && radio->parentWidget()) {
        members = radio->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    }
    return std::any_of(members.begin(), members.end(),
                       [](const QAbstractButton* b) { return b->isChecked(); });
}

// Predicts from a widget's state whether Tab should stop there; CheckWindow holds this against the
// walk that really took place. A widget with a focus proxy is left out because the proxy receives
// the focus in its place.
bool TakesTab(QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy() && !PassedOverInGroup(w);
}

// A widget without an accessible interface gives the same empty string as one without a name.
// Trimming makes a name of blanks count as missing too.
QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).trimmed() : QString();
}

// The mnemonic letter of a text, lower case; none for "&&" alone.
QChar Mnemonic(const QString& text) {
    // The loop ends one short of the last character, so text[i + 1] always exists and a trailing
    // "&" marks nothing. In "Save && &Next" the first "&" sees a second one and both are skipped,
    // then "&N" gives 'n'. A text without a mark gives the null character.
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

// For buttons and group boxes both pointers are the same widget. For a label without a buddy the
// target is null, and the entry is kept so that CheckWindow can report it.
struct MnemonicOwner {
    QWidget* widget;
    QWidget* target;  // where the focus goes: the buddy of a label
};

// Gathers the letters of all visible descendants, the button row included when the window is the
// sheet. Hidden widgets are left out because their letters cannot clash with what the user sees.
// The map is sorted by letter, which fixes the order of the clash string in CheckWindow.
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

// Runs the tests against one lab that lives for the whole run and a new harness for each test or
// data row. The table m_pages says how to open each page and what its Tab cycle is; everyPage
// opens each entry and hands it to CheckWindow, which everyDialog also uses. The key and name
// tests reuse openers from the same table. Keys go to whatever has the focus, so each test needs
// its window active first.
class CKeyboardAccessibilityLabTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageLab> m_lab;
    std::unique_ptr<zvtest::CPageHarness> m_h;

    // The device as the discovery page leaves it, from its own answer.
    CDeviceData* Pick(const char* mac) {
        // The device is moved into the harness, so the returned pointer is only borrowed. It is
        // null when the lookup gives no device.
        auto device = zvlab::PickedDevice(mac, ShortTiming());
        return device ? m_h->AddDevice(std::move(device)) : nullptr;
    }
    // Qt reports a focus widget only for the active window, and Press and TabCycle depend on it.
    // Hence the wait: a window that is merely shown might not have the focus yet. False means that
    // it did not become active in time.
    bool Activate(QWidget* window) {
        window->show();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window);
    }
    // Looks the target up anew at each press, because the press before may have moved the focus.
    // The active window gets the key when no widget has the focus.
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key(key), modifiers);
    }

    // Tab (or Shift+Tab) from the focus until it comes back; the controls in
    // the order they got the focus. A control that keeps the focus for a
    // few presses (links inside the description) counts once.
    static QStringList TabCycle(bool forward) {
        // Widgets are compared by pointer but recorded by Key. The start is put in first and the
        // walk ends on meeting it again, so it appears once. In the about box the first Tab
        // already lands on the start, and the order is just okButton.
        QWidget* start = QApplication::focusWidget();
        QStringList order{Key(start)};
        QWidget* last = start;
        // The limit keeps a focus trap from hanging the test. After 200 presses the "<never back>"
        // entry makes the comparison with the expected order fail.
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
        // Both Tab walks and the mnemonic presses start from this widget, so it must be a real
        // stop inside the window.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && window->isAncestorOf(focus) && TakesTab(focus),
                 qPrintable(QStringLiteral("focus on ") + Key(focus)));

        // Fields a screen reader names alike cannot be told apart.
        std::map<QString, QString> fields;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Wider than TakesTab on purpose: disabled controls and those that take the focus only
            // by a click need a name as well.
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus) {
                QVERIFY2(!AccessibleName(w).isEmpty(),
                         qPrintable(QStringLiteral("no name: ") + Key(w) + QLatin1Char(' ') +
                                    QLatin1String(w->metaObject()->className())));
                // Only edits, combo boxes and item views must have names of their own; buttons may
                // share one.
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                    qobject_cast<QAbstractItemView*>(w)) {
                    // emplace leaves an earlier entry alone, so on a clash at->second is the
                    // control that had the name first, and the message can show both.
                    const auto [at, added] = fields.emplace(AccessibleName(w), Key(w));
                    QVERIFY2(added, qPrintable(QStringLiteral("same name: ") + Key(w) +
                                               QLatin1Char(' ') + at->second));
                }
            }
        }

        // The walk starts wherever the page put the focus. On the static IP page that is
        // ipAddress, so staticRadio comes last, at index 11 of 12. The rotation below takes the
        // list from index 11 and appends the first 11, which puts staticRadio in front. If the
        // expected first control is not found, the index is -1 and the list stays as it is.
        QStringList forward = TabCycle(true);
        // The cycle as it reads from the page's first control.
        if (const qsizetype at = forward.indexOf(order.value(0)); at > 0) {
            forward = forward.mid(at) + forward.mid(0, at);
        }
        QVERIFY2(forward == order, qPrintable(forward.join(QLatin1Char(' '))));
        // The walk shows what Tab reached, this list what it should be able to reach. findChildren
        // follows the widget tree and not the Tab order, so both are sorted before they are
        // compared.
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
        // The full circle must end where it began, since the backward walk starts from here.
        QCOMPARE(QApplication::focusWidget(), focus);
        // From A in a cycle A B C, Shift+Tab gives A C B. Reversed that is B C A, and the rotation
        // from A's index 2 makes it A B C again, ready to compare with the forward order.
        QStringList backward = TabCycle(false);
        std::reverse(backward.begin(), backward.end());
        if (const qsizetype at = backward.indexOf(forward.value(0)); at > 0) {
            backward = backward.mid(at) + backward.mid(0, at);
        }
        QCOMPARE(backward, forward);

        // Each letter with two or more owners is added once, in alphabetical order. The expected
        // clashes must be written the same way, as in "ai" or "lrt".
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
            // This has to come before the code below uses the target, because a label without a
            // buddy leaves it null.
            for (const MnemonicOwner& owner : list) {
                QVERIFY2(owner.target, qPrintable(QStringLiteral("label without buddy: ") +
                                                  Key(owner.widget)));
            }
            QWidget* target = list.front().target;
            // Only a letter that belongs to a single label is pressed. A shared letter has no one
            // target, a button's letter would click it, a disabled control cannot take the focus,
            // and the key sum below works for a to z only.
            if (list.size() != 1 || !qobject_cast<QLabel*>(list.front().widget) ||
                !target->isEnabled() || letter < QLatin1Char('a') || letter > QLatin1Char('z')) {
                continue;
            }
            // Each letter starts from the same control, so the focus left by the previous letter
            // cannot pass for the result of this one.
            focus->setFocus(Qt::OtherFocusReason);
            // The Qt key codes for letters run on from Key_A: 's' lies 18 after 'a', and Key_A +
            // 18 is Key_S.
            Press(Qt::Key_A + (letter.unicode() - 'a'), Qt::AltModifier);
            QCOMPARE(Key(QApplication::focusWidget()), Key(target));
        }
        // Puts the focus back, so that the F1, Escape and other keys the callers press next start
        // from a known control.
        focus->setFocus(Qt::OtherFocusReason);
    }

    using Open = std::function<CWizardPage*(CKeyboardAccessibilityLabTest&)>;
    // open brings the page up and returns it, or null when its wait runs out. order holds the
    // whole cycle, button row included, and clashes lists the shared letters alphabetically.
    struct PageCase {
        Open open;
        QStringList order;
        QString clashes;
        // Where the focus is when the page shows: its first control unless
        // the page says otherwise.
        QString focus = QString();
    };
    // Filled once in initTestCase. Other tests fetch entries by name with at(), which throws for
    // an unknown name, so renaming an entry means changing those tests too.
    std::map<QString, PageCase> m_pages;

    // The device may be null: the discovery page is opened before any has been picked.
    CWizardPage* PushReal(unsigned int type, CDeviceData* device) {
        CWizardPage* page = CreateWizardPage(type, device);
        page->SetPageType(type);
        return m_h->Push(page, device);
    }
    // Appends the button row in its Tab order. Pass next as false where Next is no stop when the
    // page opens. The port selection, with skip true and next false, becomes portList,
    // selectAllButton, Back, Skip, Cancel, Help, About.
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
        // Makes an opener for pages that need nothing but a device. The device is picked when the
        // opener runs, not when the table is filled, so it goes into the harness of the running
        // test.
        auto real = [](unsigned int type, const char* mac) {
            return [type, mac](CKeyboardAccessibilityLabTest& t) {
                return t.PushReal(type, t.Pick(mac));
            };
        };
        // Nothing is pushed here: the page that a new harness already shows is taken. There is no
        // Back in its order.
        m_pages[QStringLiteral("welcome")] = {
            [](CKeyboardAccessibilityLabTest& t) { return t.m_h->Active(); },
            {QStringLiteral("Next"), QStringLiteral("Cancel"), QStringLiteral("Help"),
             QStringLiteral("About")},
            QString()};
        m_pages[QStringLiteral("ip settings, static")] = {
            [](CKeyboardAccessibilityLabTest& t) {
                CWizardPage* page = t.PushReal(PAGE_IP_SETTINGS, t.Pick(MAC_KX4));
                // The click lands near the top left corner, on the button's indicator. The middle
                // of a wide radio button can lie beyond the area that reacts to clicks.
                QTest::mouseClick(t.m_h->ControlAs<QRadioButton>(IDC_STATIC), Qt::LeftButton, {},
                                  QPoint(8, 8));
                return page;
            },
            Row({"staticRadio", "ipAddress", "subnetMask", "gateway", "dnsServer", "domain",
                 "hostName"}),
            QString(), QStringLiteral("ipAddress")};
        // With DHCP chosen the address and name fields are no stops, so the page adds only its
        // checked radio button to the row.
        m_pages[QStringLiteral("ip settings, DHCP")] = {
            [](CKeyboardAccessibilityLabTest& t) {
                CWizardPage* page = t.PushReal(PAGE_IP_SETTINGS, t.Pick(MAC_KX4));
                QTest::mouseClick(t.m_h->ControlAs<QRadioButton>(IDC_DHCP), Qt::LeftButton, {},
                                  QPoint(8, 8));
                return page;
            },
            Row({"dhcpRadio"}), QString()};
        m_pages[QStringLiteral("wireless")] = {
            [](CKeyboardAccessibilityLabTest& t) {
                // Built directly rather than through the factory, so that it can be given the
                // short times.
                auto* page = new CWirelessSettingsPage(ShortTiming());
                page->SetPageType(PAGE_WIRELESS_SETTINGS);
                t.m_h->Push(page, t.Pick(MAC_WIRELESS));
                // The checks must wait until the page has read its countries from the device. Null
                // after 5 seconds makes everyPage fail at its first check.
                return QTest::qWaitFor([page] { return !page->IsReadingCountries(); }, 5000)
                           ? page
                           : nullptr;
            },
            Row({"namedNetworkRadio", "ssid", "authentication", "encryption", "networkKey",
                 "country"},
                true),
            QStringLiteral("n"), QStringLiteral("ssid")};
        m_pages[QStringLiteral("mobile")] = {real(PAGE_MOBILE_SETTINGS, MAC_CELLULAR),
                                             Row({"provider", "plan"}), QString()};
        m_pages[QStringLiteral("management server")] = {
            real(PAGE_VELMARA_SETTINGS, MAC_KX4), Row({"useServer"}, true), QString()};
        m_pages[QStringLiteral("management-server proxy")] = {
            real(PAGE_VELMARA_PROXY_SETTINGS, MAC_KX4),
            Row({"proxyAddress", "proxyPort", "proxyUser", "proxyPassword",
                 "persistentConnection"},
                true),
            QString()};
        m_pages[QStringLiteral("port selection")] = {
            real(PAGE_PORT_SELECTION, MAC_KX4), Row({"portList", "selectAllButton"}, true, false),
            QString()};
        // The four scenario pages share one opener and differ in type, which is captured by value
        // because the loop is long over when the opener runs.
        for (unsigned int type : {PAGE_SCENARIO_MAIN, PAGE_SCENARIO_MODEM, PAGE_SCENARIO_INCOMING,
                                  PAGE_SCENARIO_OUTGOING}) {
            m_pages[QStringLiteral("scenarios %1").arg(type)] = {
                [type](CKeyboardAccessibilityLabTest& t) {
                    CDeviceData* device = t.Pick(type == PAGE_SCENARIO_MODEM ? MAC_MODEM : MAC_KX4);
                    // Marks a port as selected before the page is made, as the port selection page
                    // would have done by then.
                    device->GetPort(0).m_nState = PORT_SELECTED;
                    return t.PushReal(type, device);
                },
                Row({"scenarioList", "description"}), QString()};
        }
        m_pages[QStringLiteral("outgoing TCP")] = {
            real(PAGE_OUTGOING_TCP, MAC_KX4),
            Row({"descriptionEdit", "destinationEdit", "serviceCombo", "tcpPortEdit",
                 "connectAlways"}),
            QString()};
        m_pages[QStringLiteral("outgoing UDP")] = {
            real(PAGE_OUTGOING_UDP, MAC_KX4),
            Row({"descriptionEdit", "destinationEdit", "udpPortEdit", "addButton",
                 "destinationList"},
                false, false),
            QString()};
        m_pages[QStringLiteral("serial settings")] = {
            real(PAGE_PORT_SETTINGS, MAC_KX4),
            Row({"baudRate", "dataBits", "parity", "stopBits", "flowControl"}), QString()};
        m_pages[QStringLiteral("redirector")] = {real(PAGE_COMVIA_SETTINGS, MAC_KX4),
                                                 Row({"installCheck"}), QString()};
        m_pages[QStringLiteral("PPP incoming")] = {
            real(PAGE_PPP_INCOMING, MAC_MODEM),
            Row({"connectionList", "addButton", "poolCheck"}, false, false), QStringLiteral("ai")};
        m_pages[QStringLiteral("PPP outgoing")] = {
            real(PAGE_PPP_OUTGOING, MAC_MODEM),
            Row({"connectionList", "addButton"}, false, false), QStringLiteral("a")};
        m_pages[QStringLiteral("summary")] = {
            real(PAGE_SUMMARY, MAC_KX4),
            Row({"reportEdit", "saveReportLink", "saveProfileLink"}), QString()};
        m_pages[QStringLiteral("summary, unclassified")] = {
            real(PAGE_SUMMARY_UNCLASSIFIED, MAC_KX4),
            Row({"reportEdit", "saveReportLink", "saveProfileLink"}), QString()};
        m_pages[QStringLiteral("discovery")] = {
            [](CKeyboardAccessibilityLabTest& t) {
                auto* page = t.PushReal(PAGE_DISCOVERY, nullptr);
                auto* list = t.m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
                // Both waits are needed. Refresh is disabled while a search runs, so without the
                // second one refreshButton would be missing from the Tab cycle.
                if (!QTest::qWaitFor([list] { return list->topLevelItemCount() > 2; }, 8000) ||
                    !QTest::qWaitFor([&t] { return t.m_h->Control(IDC_REFRESH)->isEnabled(); },
                                     8000)) {
                    // The cast gives both return statements of the lambda the same type, which its
                    // deduced return type requires.
                    return static_cast<CWizardPage*>(nullptr);
                }
                list->setFocus();
                return page;
            },
            Row({"deviceList", "refreshButton"}), QString()};
        m_pages[QStringLiteral("save, finished")] = {
            [](CKeyboardAccessibilityLabTest& t) {
                CDeviceData* device = t.Pick(MAC_KX4);
                // Gives the save something to do: one port counted as configured, with a scenario.
                // The opener returns only when the save is over, which is when Finish and the
                // check boxes make up the order.
                device->GetPort(0).m_nState = PORT_CONFIGURED;
                device->GetPort(0).m_nScenario = SCENARIO_TERMINAL;
                auto* page = new CSaveConfigPage(zvlab::FastSaveTiming());
                page->SetPageType(PAGE_SAVE);
                t.m_h->Push(page, device);
                return QTest::qWaitFor([page] { return !page->IsSavePending(); }, 90000)
                           ? static_cast<CWizardPage*>(page)
                           : nullptr;
            },
            {QStringLiteral("registerCheck"), QStringLiteral("webInterfaceCheck"),
             QStringLiteral("commandLineCheck"), QStringLiteral("configureAnotherCheck"),
             QStringLiteral("Finish"), QStringLiteral("Cancel"),
             QStringLiteral("Help"), QStringLiteral("About")},
            QString()};
    }

private slots:
    void initTestCase() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        const nlohmann::json wireless = {{"ssid", "lab-net"}, {"anyNetwork", 0},
                                         {"authentication", 1}, {"encryption", 2},
                                         {"country", 204}};
        // A negative result from Sim means that the devices were not set up, and LastError then
        // has the reason.
        QVERIFY2(m_lab->Sim({zvlab::SimDevice(MAC_KX4, "Termora KX 4", "10.1.0.21", {{"ports", 4}}),
                             zvlab::SimDevice(MAC_WIRELESS, "Termora KX 4 W", "10.1.0.22",
                                              {{"ports", 4},
                                               {"wireless", wireless},
                                               {"countries", {13, 0, 204}}}),
                             zvlab::SimDevice(MAC_CELLULAR, "Zuvo Linkra TRX GSM", "10.1.0.23",
                                              {{"ports", 1}, {"firmware", "Version 47132871_A"}}),
                             zvlab::SimDevice(MAC_MODEM, "Termora KX 3 + Modem", "10.1.0.24",
                                              {{"ports", 3}})}) >= 0,
                 m_lab->LastError().c_str());
        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        // Must happen here: Qt Test runs initTestCase before everyPage_data, which makes its rows
        // from this table.
        AddPages();
    }
    void init() {
        // Runs before each data row too, so devices, messages and help topics from one row never
        // reach the next. The check for exactly one message in everyDialog relies on this.
        m_h = std::make_unique<zvtest::CPageHarness>();
        m_h->m_app.m_pDiscoveryManager =
            std::make_unique<CDiscoveryManager>(nullptr, ShortTiming());
        QVERIFY(Activate(&m_h->m_sheet));
    }
    // Drops the harness with its pages and devices, while the lab and its simulated devices stay
    // for the next test.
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
        CWizardPage* shown = row.open(*this);
        QVERIFY(shown && m_h->Active() == shown);
        // Lets focus changes that are still queued arrive before the focus is read.
        QApplication::processEvents();
        // The focus starts on the first control (or where the page put it).
        QCOMPARE(Key(QApplication::focusWidget()),
                 row.focus.isEmpty() ? row.order.value(0) : row.focus);
        CheckWindow(&m_h->m_sheet, row.order, row.clashes);

        // F1 opens the page's help.
        const size_t topics = m_h->m_ui.m_helpTopics.size();
        // The help topics are counted before and after, so the key must open exactly one, whatever
        // was recorded earlier.
        Press(Qt::Key_F1);
        QCOMPARE(m_h->m_ui.m_helpTopics.size(), topics + 1);
    }

    // F5 in the device list starts the search again; Enter on Back goes back.
    void discoveryPageKeys() {
        CWizardPage* page = m_pages.at(QStringLiteral("discovery")).open(*this);
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        QVERIFY(list->hasFocus());
        QVERIFY(m_h->Control(IDC_REFRESH)->isEnabled());
        Press(Qt::Key_F5);
        // Checked without a wait: the key itself must start the search. While it runs, Refresh is
        // off and the list is down to a single item.
        QVERIFY(!m_h->Control(IDC_REFRESH)->isEnabled());
        QCOMPARE(list->topLevelItemCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list->topLevelItemCount() > 2, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->Control(IDC_REFRESH)->isEnabled(), 8000);
        m_h->m_sheet.Button(CWizardSheet::ID_BACK)->setFocus();
        Press(Qt::Key_Return);
        QVERIFY(m_h->Active() != page);
        QCOMPARE(m_h->m_sheet.CurrentIndex(), 0);
    }

    // Space ticks, F2 edits the description, Enter keeps it and Escape
    // drops it; neither leaves the page. Alt+N goes on, Alt+B back.
    void portListKeys() {
        CWizardPage* page = m_pages.at(QStringLiteral("port selection")).open(*this);
        auto* list = m_h->ControlAs<CPortListCtrl>(IDC_PORT_LIST);
        QTRY_VERIFY(list->hasFocus());
        list->SelectRow(1);
        QCOMPARE(list->GetItemImage(1), int(CPortListCtrl::IMAGE_UNCHECKED));
        // The description of a port that is not ticked cannot be edited, so F2 must do nothing
        // yet. The same key opens the editor once Space has ticked the row.
        Press(Qt::Key_F2);
        QVERIFY(!list->IsEditing());
        // The tick is a picture; what a screen reader reads of it follows.
        auto tick = [list](int row) {
            // Reads the cell the way a screen reader does, through the accessible table, so the
            // test notices when the picture changes but its text does not.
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
        // The editor has the focus while it is open, so the text goes there and not to the list.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bench scale"));
        Press(Qt::Key_Return);
        QTRY_VERIFY(!list->IsEditing());
        // Enter must end at the editor. If it went on to the sheet, it could press the default
        // button and leave the page.
        QCOMPARE(m_h->Active(), page);
        QCOMPARE(list->GetItemText(1, CPortListCtrl::COLUMN_DESCRIPTION),
                 QStringLiteral("bench scale"));
        // The list needs the focus back, or the next F2 would not reach it.
        QVERIFY(list->hasFocus());

        Press(Qt::Key_F2);
        QVERIFY(list->IsEditing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typo"));
        Press(Qt::Key_Escape);
        QTRY_VERIFY(!list->IsEditing());
        // Escape must close the editor only and not cancel the whole sheet. The text from the
        // first edit has to survive.
        QVERIFY(m_h->m_sheet.isVisible());
        QCOMPARE(m_h->Active(), page);
        QCOMPARE(list->GetItemText(1, CPortListCtrl::COLUMN_DESCRIPTION),
                 QStringLiteral("bench scale"));

        Press(Qt::Key_Space);
        QCOMPARE(list->GetItemImage(1), int(CPortListCtrl::IMAGE_UNCHECKED));
        // Ticks the row again, because Next needs a selected port for the Alt+N below.
        Press(Qt::Key_Space);

        // A button's letter clicks it the way Qt animates it: a moment later.
        Press(Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(m_h->Active() != page);
        QCOMPARE(m_h->m_requested.back(), unsigned(PAGE_SCENARIO_MAIN));
        Press(Qt::Key_B, Qt::AltModifier);
        // Compares pointers: Back must return to the same page object, not to a new page of the
        // same type.
        QTRY_COMPARE(m_h->Active(), page);
    }

    // Names and descriptions that come from the labels and group boxes
    // around a control rather than from the control itself.
    void derivedNames() {
        auto name = [](QWidget* w) { return w ? AccessibleName(w) : QStringLiteral("<none>"); };
        m_pages.at(QStringLiteral("ip settings, static")).open(*this);
        auto* mask = m_h->ControlAs<CIpAddressEdit>(1034);
        QVERIFY(mask);
        QCOMPARE(name(mask), QStringLiteral("Subnet Mask"));
        // PartEdit counts from 0 but the spoken name from 1, so part 0 reads "part 1 of 4" and
        // part 3 reads "part 4 of 4".
        QCOMPARE(name(mask->PartEdit(0)), QStringLiteral("Subnet Mask, part 1 of 4"));
        QCOMPARE(name(mask->PartEdit(3)), QStringLiteral("Subnet Mask, part 4 of 4"));
        QCOMPARE(name(m_h->Control(1038)), QStringLiteral("Host Name"));
        QCOMPARE(m_h->Active()->Widget()->accessibleName(),
                 QStringLiteral("Configure Network Settings"));

        // Reuses the device that the opener above put into this test's new harness.
        CDeviceData* device = m_h->m_app.m_devices.front().get();
        m_h->Push(CreateWizardPage(PAGE_PPP_INCOMING, device), device);
        QCOMPARE(name(m_h->Control(1131)), QStringLiteral("First IP Address"));
        QCOMPARE(m_h->Control(1141)->accessibleDescription(),
                 QStringLiteral("Enable Dynamic IP Address Pool for Incoming Connections"));

        // The dialog is never shown, so its names and descriptions must already be in place after
        // construction.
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
        // The number picks the dialog in make(). This order is written from the password field,
        // with the user name last, because make() passes a user name in.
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
        // The dialogs need no answer from the lab, so a device object made on the spot is enough.
        CDeviceData* device = m_h->AddDevice(std::make_unique<CDeviceData>(1));
        auto make = [&]() -> std::unique_ptr<QDialog> {
            switch (dialog) {
            case 155:
                return std::make_unique<CLoginDialog>(QStringLiteral("10.1.0.21"),
                                                      QStringLiteral("root"));
            case 185:
                return std::make_unique<CIncomingPPPDialog>(device);
            case 188:
                return std::make_unique<COutgoingPPPDialog>(device);
            case 178:
                return std::make_unique<CAboutBox>();
            default:
                return std::make_unique<CErrorReportDialog>("Saving...\r\nFAILED!\r\n");
            }
        };
        // Each key closes its dialog, so each pass makes a new one. The names, Tab order and
        // mnemonics are checked only in the Escape pass.
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
            std::unique_ptr<QDialog> box = make();
            // -1 is neither Rejected (0) nor Accepted (1), so it shows that the dialog has not
            // finished.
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
                // The typing goes to whatever has the focus, so this also needs the refusal to
                // leave the focus in the user name field.
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dial"));
                Press(Qt::Key_Tab);
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
                // The outgoing account needs a phone number too. From the password, the first Tab
                // reaches authenticationCombo and the second phoneNumberEdit.
                if (dialog == 188) {
                    Press(Qt::Key_Tab);
                    Press(Qt::Key_Tab);
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5551234"));
                }
            } else if (dialog == 155) {
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
            }
            // The about box and the error report come here with no typing at all: Enter alone must
            // accept them.
            Press(key);
            QCOMPARE(result, int(QDialog::Accepted));
        }
    }
};

// The .moc file has to be included after this, because a class with Q_OBJECT is declared in this
// source file rather than in a header.
ZV_LAB_QTEST_MAIN(CKeyboardAccessibilityLabTest)
#include "KeyboardAccessibilityLabTest.moc"
