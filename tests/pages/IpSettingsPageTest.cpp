/*
 * Drives the IP settings page through a real wizard sheet and checks what it accepts, what it
 * refuses and what it stores in the device. A test prepares a device, hands it to the harness
 * through Open, types or pastes into the fields and presses Next or Back. It then looks at three
 * places: the recorded message boxes, the focused control, and the device's network data. Entries
 * reach the device just when Next accepts them all, so a refused page must leave the device as it
 * was. The later tests cover the choice of the next page and the handling of a serial-bridge peer.
 */
#include "pages/IpSettingsPage.h"

#include "PageTestSupport.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

#include <QClipboard>
#include <QDir>
#include <QRadioButton>

#include <algorithm>
#include <memory>

namespace {

using zvtest::FocusedControlId;
using zvtest::Text;

// The known name and the unknown one are given the same firmware text in Device(), so the tests on
// unknown models do not depend on the firmware.
const char* const KNOWN = "Termora KX 4";
const char* const KNOWN_FIRMWARE = "Version 47132193_K";
const char* const UNKNOWN = "Acme Serial Box";

// Stands for two things at once: the product name and whether the device reported DNS support. The
// name fields are locked without that support.
enum DeviceKind { KIND_KNOWN_WITH_DNS, KIND_UNKNOWN };

// A picked device as the discovery page leaves it; dhcp is its chosen mode.
std::unique_ptr<CDeviceData> Device(DeviceKind kind, bool dhcp, int ports = 4) {
    auto device = std::make_unique<CDeviceData>(ports);
    CDiscoveredDevice found;
    found.m_productName = kind == KIND_UNKNOWN ? UNKNOWN : KNOWN;
    found.m_firmwareVersion = KNOWN_FIRMWARE;
    found.m_dnsReported = kind == KIND_KNOWN_WITH_DNS;
    found.m_dhcpEnabled = dhcp;
    found.m_mac = CMacAddress(0x02, 0x00, 0x00, 0x12, 0x34, 0x56);
    // The product name is set separately afterwards because it is a member of the device and not
    // of its network data.
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = found.m_productName;
    return device;
}

}  // namespace

// Each test gets a fresh harness from init(). Open() then sets the device and the page that the
// helpers and checks refer to.
class CIpSettingsPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Neither pointer owns anything: the device belongs to the harness's application state and the
    // page to its sheet. Both are valid until the harness is reset.
    CDeviceData* m_pDevice = nullptr;
    CIpSettingsPage* m_pPage = nullptr;

    // Takes over the device and hands it on to the harness, so a test must use m_pDevice
    // afterwards. The scenario is set before the push, so that the page has it from the start.
    void Open(std::unique_ptr<CDeviceData> device, unsigned int scenario = 0) {
        m_pDevice = m_h->AddDevice(std::move(device));
        m_pPage = new CIpSettingsPage(m_pDevice);
        m_pPage->SetScenario(scenario);
        m_h->Push(m_pPage, m_pDevice);
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
        // Lets events still waiting after the activation take effect, since tests read the focused
        // control right after Open().
        QCoreApplication::processEvents();
    }
    CIpAddressEdit* Field(int id) const { return m_h->ControlAs<CIpAddressEdit>(id); }
    CFilterEdit* Edit(int id) const { return m_h->ControlAs<CFilterEdit>(id); }
    // Gives the address as text, with an empty string for a blank field. A part that is not filled
    // in is negative and leaves its place empty, so an address typed as 10.1.2 reads "10.1.2." and
    // cannot be taken for a complete one.
    QString Address(int id) const {
        CIpAddressEdit* field = Field(id);
        if (field->IsBlank()) {
            return QString();
        }
        QStringList parts;
        for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
            parts << (field->Part(i) < 0 ? QString() : QString::number(field->Part(i)));
        }
        return parts.join(QLatin1Char('.'));
    }

    // Keys go wherever the focus is, so a '.' moves on to the next part.
    void TypeAddress(int id, const QString& text) {
        CIpAddressEdit* field = Field(id);
        // A disabled field would ignore the click, and the keys would then land in whichever
        // control has the focus.
        QVERIFY2(field->isEnabled(), qPrintable(QStringLiteral("field %1 disabled").arg(id)));
        QTest::mouseClick(field->PartEdit(0), Qt::LeftButton);
        for (QChar ch : text) {
            // The focused widget is asked for again for each character, because a '.' moves the
            // focus to another part's edit.
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        }
    }
    // The mask before the address, so that entering it suggests nothing.
    void TypeAddresses(const QString& ip, const QString& mask, const QString& gateway = QString(),
                       const QString& dns = QString()) {
        // An empty text skips its field. With the address typed last, nothing moves the focus out
        // of it before Next, and so the "no mask" row gets to Next with its mask still blank.
        const std::pair<int, QString> fields[] = {
            {1034, mask}, {1035, gateway}, {1036, dns}, {1033, ip}};
        for (const auto& [id, text] : fields) {
            if (!text.isEmpty()) {
                TypeAddress(id, text);
            }
        }
    }
    // Pasting is how a character the edit refuses to take from the keyboard gets in.
    void PasteName(int id, const QString& text) {
        CFilterEdit* edit = Edit(id);
        QVERIFY(edit->isEnabled());
        QTest::mouseClick(edit, Qt::LeftButton);
        // Selecting everything first makes the pasted text replace the old one instead of being
        // added to it.
        edit->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    // On its label: the button is wider than what reacts to a click.
    void ClickRadio(int id) {
        auto* radio = m_h->ControlAs<QRadioButton>(id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(20, radio->height() / 2));
    }
    bool OnPage() const { return m_h->Active() == m_pPage; }

private slots:
    void init() { m_h = std::make_unique<zvtest::CPageHarness>(); }
    void cleanup() {
        // Destroys the page and the device, so the two pointers into the harness are cleared right
        // after it.
        m_h.reset();
        m_pDevice = nullptr;
        m_pPage = nullptr;
    }

    // Each row is one set of entries with the message expected for it and the control that must
    // have the focus afterwards. Several rows break two rules at once and so fix the order of the
    // checks: missing or incomplete entries come before tests of their values, the address before
    // the mask, and the domain before the host name.
    void staticChecks_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("dns");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("message");  // 0: accepted
        QTest::addColumn<int>("focus");
        // Plain int copies, since the column is declared as int and Qt Test insists that the type
        // streamed into a row is the column's type.
        const int K = KIND_KNOWN_WITH_DNS;
        const int U = KIND_UNKNOWN;
        // clang-format off
        QTest::newRow("class A with its gateway") << K << "10.1.2.3" << "255.0.0.0" << "10.255.255.254" << "" << "" << "" << 0 << 0;
        QTest::newRow("gateway off the network") << K << "10.1.2.3" << "255.0.0.0" << "11.0.0.1" << "" << "" << "" << 5138 << 1035;
        // The mask leaves the last part as host part, and 255 sets all of its bits. In the next
        // row the same part is 0, which has a message of its own.
        QTest::newRow("broadcast address") << K << "192.168.1.255" << "255.255.255.0" << "" << "" << "" << "" << 5137 << 1033;
        QTest::newRow("host part zero") << K << "192.168.1.0" << "255.255.255.0" << "" << "" << "" << "" << 18 << 1033;
        // The host part is zero here too, but the all-zero address is recognised first and gets
        // its own message.
        QTest::newRow("four zeros") << K << "0.0.0.0" << "255.0.0.0" << "" << "" << "" << "" << 15 << 1033;
        QTest::newRow("no address") << K << "" << "255.0.0.0" << "" << "" << "" << "" << 5081 << 1033;
        QTest::newRow("three parts, no mask") << K << "10.1.2" << "" << "" << "" << "" << "" << 5081 << 1033;
        QTest::newRow("no mask") << K << "10.1.2.3" << "" << "" << "" << "" << "" << 5082 << 1034;
        // The all-zero address alone would give message 15. The incomplete gateway is reported
        // instead, because completeness is checked for all addresses first.
        QTest::newRow("two-part gateway before address tests") << K << "0.0.0.0" << "255.0.0.0" << "10.1" << "" << "" << "" << 5083 << 1035;
        // All ones leave no bits for the host, and all zeros, in the next row, leave none for the
        // network.
        QTest::newRow("mask all ones") << K << "10.1.2.3" << "255.255.255.255" << "" << "" << "" << "" << 5136 << 1034;
        QTest::newRow("mask zero") << K << "10.1.2.3" << "0.0.0.0" << "" << "" << "" << "" << 5136 << 1034;
        QTest::newRow("mask with holes") << K << "10.1.2.3" << "255.0.255.0" << "" << "" << "" << "" << 0 << 0;
        // A first part from 224 to 239 is class D. The two rows after this one start at 240 or
        // above and share one message.
        QTest::newRow("class D") << K << "230.1.1.1" << "255.0.0.0" << "" << "" << "" << "" << 5079 << 1033;
        QTest::newRow("class E") << K << "240.1.1.1" << "255.0.0.0" << "" << "" << "" << "" << 5080 << 1033;
        QTest::newRow("leading 255") << K << "255.1.1.1" << "255.0.0.0" << "" << "" << "" << "" << 5080 << 1033;
        QTest::newRow("incomplete DNS") << K << "10.1.2.3" << "255.0.0.0" << "" << "10.1" << "" << "" << 5111 << 1036;
        QTest::newRow("domain with a blank") << K << "10.1.2.3" << "255.0.0.0" << "" << "10.0.0.2" << "lab net" << "kx4" << 5091 << 1037;
        QTest::newRow("host name with a quote") << K << "10.1.2.3" << "255.0.0.0" << "" << "" << "lab.example" << "kx\"4" << 5090 << 1038;
        // Both names contain an underscore and both would be refused; the message and the focus
        // belong to the domain.
        QTest::newRow("domain checked before host") << K << "10.1.2.3" << "255.0.0.0" << "" << "" << "a_b" << "c_d" << 5091 << 1037;
        QTest::newRow("names and DNS complete") << K << "172.16.5.9" << "255.255.0.0" << "172.16.0.1" << "172.16.0.2" << "lab.example" << "kx4-01" << 0 << 0;
        QTest::newRow("unknown model, address only") << U << "192.168.7.20" << "255.255.255.0" << "192.168.7.1" << "" << "" << "" << 0 << 0;
        // clang-format on
    }
    void staticChecks() {
        QFETCH(int, kind);
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, dns);
        QFETCH(QString, domain);
        QFETCH(QString, host);
        QFETCH(int, message);
        QFETCH(int, focus);
        // Opened in static mode, as the fields are locked under DHCP.
        Open(Device(static_cast<DeviceKind>(kind), /*dhcp=*/false));
        TypeAddresses(ip, mask, gateway, dns);
        // An empty name is skipped, not pasted: the unknown model keeps its name fields locked,
        // and PasteName() insists on an enabled field.
        if (!domain.isEmpty()) {
            PasteName(1037, domain);
        }
        if (!host.isEmpty()) {
            PasteName(1038, host);
        }
        m_h->Next();

        if (message == 0) {
            QVERIFY(m_h->m_ui.m_messages.empty());
            QVERIFY(!OnPage());
            // Comparing as text also proves that each typed part ended up in its own place.
            QCOMPARE(QString::fromStdString(m_pDevice->m_network.m_ipAddress.ToString()), ip);
            QCOMPARE(m_pDevice->m_network.m_bDhcp, 0);
            QCOMPARE(QString::fromStdString(m_pDevice->m_network.m_strHostName), host);
            QCOMPARE(QString::fromStdString(m_pDevice->m_network.m_strDomain), domain);
            return;
        }
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QCOMPARE(m_h->m_ui.m_messages[0].text, Text(message));
        QCOMPARE(m_h->m_ui.m_messages[0].caption, QStringLiteral("Zuvo Device Setup Wizard"));
        QCOMPARE(m_h->m_ui.m_messages[0].icon, QMessageBox::Warning);
        QVERIFY(OnPage());
        QCOMPARE(FocusedControlId(), focus);
        // A refused page stores nothing, not even the entries that were right, and asks for no
        // next page.
        QVERIFY(m_pDevice->m_network.m_ipAddress.IsZero());
        QVERIFY(m_h->m_requested.empty());
    }

    // Test 8 on its network half: an address whose network part is zero,
    // with a host part that is not, is refused whatever the mask cuts.
    void aZeroNetworkPartIsRefused_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::newRow("class A, first part zero") << "0.1.2.3" << "255.0.0.0";
        QTest::newRow("class B mask") << "0.0.1.5" << "255.255.0.0";
        QTest::newRow("mask with holes") << "10.1.2.0" << "0.0.0.255";
    }
    void aZeroNetworkPartIsRefused() {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        Open(Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/false));
        TypeAddresses(ip, mask);
        m_h->Next();
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QCOMPARE(m_h->m_ui.m_messages[0].text,
                 QStringLiteral("Invalid network configuration (network or host portion is invalid)."));
        QVERIFY(OnPage());
        QCOMPARE(FocusedControlId(), 1033);
        QVERIFY(m_pDevice->m_network.m_ipAddress.IsZero());
    }

    // The suggestion follows the address class, read from the first part: 10 gives class A, 172
    // class B, 192 class C. Class D has no mask to suggest, an incomplete address gives none
    // either, and a mask already typed is kept.
    void suggestedSubnetMask_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("maskBefore");
        QTest::addColumn<QString>("maskAfter");
        // clang-format off
        QTest::newRow("class A") << "10.1.2.3" << "" << "255.0.0.0";
        QTest::newRow("class B") << "172.16.5.9" << "" << "255.255.0.0";
        QTest::newRow("class C") << "192.168.1.9" << "" << "255.255.255.0";
        QTest::newRow("class D") << "230.1.1.1" << "" << "";
        QTest::newRow("incomplete address") << "10.1.2" << "" << "";
        QTest::newRow("mask already typed") << "10.1.2.3" << "255.255.0.0" << "255.255.0.0";
        // clang-format on
    }
    void suggestedSubnetMask() {
        QFETCH(QString, ip);
        QFETCH(QString, maskBefore);
        QFETCH(QString, maskAfter);
        Open(Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/false));
        if (!maskBefore.isEmpty()) {
            TypeAddress(1034, maskBefore);
        }
        TypeAddress(1033, ip);
        // Leaving the address field is what triggers the suggestion. Tab leaves it as a whole,
        // even from the third part in the row with the incomplete address.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusedControlId(), 1034);
        QCOMPARE(Address(1034), maskAfter);
    }

    // Static mode fills blank fields from what the device is to have, DHCP
    // clears and locks them, and the way back fills them again.
    void modesFillAndClearTheFields() {
        auto device = Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/true);
        // The reference stays good after the device is moved into Open(), because moving a
        // unique_ptr passes on the ownership and leaves the object where it is.
        CNetworkData& chosen = device->m_network;
        chosen.m_ipAddress = CIpAddress(10, 1, 0, 50);
        chosen.m_ipSubnetMask = CIpAddress(255, 255, 0, 0);
        chosen.m_ipDnsServer = CIpAddress(10, 1, 0, 2);
        chosen.m_strHostName = "kx4-lab";
        chosen.m_strDomain.assign(1, ' ');  // not = " ": GCC 12 -O3 warns falsely
        Open(std::move(device));
        // Control 114 is the DHCP choice and 1045 the static one.
        QVERIFY(m_h->ControlAs<QRadioButton>(114)->isChecked());
        for (int id : {1033, 1034, 1035, 1036, 1037, 1038}) {
            QVERIFY(!m_h->Control(id)->isEnabled());
        }
        QCOMPARE(
            m_h->Active()->GetDlgItemText(1003),
            QStringLiteral(
                "Enter the following settings to configure the Termora KX 4 for your network."));

        // The second round shows that a change to DHCP clears just the fields and not the values
        // behind them, for they must all come back.
        for (int round = 0; round < 2; ++round) {
            ClickRadio(1045);
            QCOMPARE(Address(1033), QStringLiteral("10.1.0.50"));
            QCOMPARE(Address(1034), QStringLiteral("255.255.0.0"));
            // No gateway was set for the device, and a zero address is shown as a blank field, not
            // as 0.0.0.0.
            QCOMPARE(Address(1035), QString());
            QCOMPARE(Address(1036), QStringLiteral("10.1.0.2"));
            QCOMPARE(Edit(1038)->text(), QStringLiteral("kx4-lab"));
            QCOMPARE(Edit(1037)->text(), QString());  // a lone blank is no domain
            for (int id : {1033, 1034, 1035, 1036, 1037, 1038}) {
                QVERIFY(m_h->Control(id)->isEnabled());
            }
            QCOMPARE(FocusedControlId(), 1033);
            // DHCP is chosen after the first round only, so the loop ends in static mode with the
            // fields open for the gateway typed next.
            if (round == 0) {
                ClickRadio(114);
                QVERIFY(Field(1033)->IsBlank() && Field(1036)->IsBlank());
                QVERIFY(Edit(1038)->text().isEmpty());
                QVERIFY(!m_h->Control(1033)->isEnabled());
            }
        }
        TypeAddress(1035, QStringLiteral("10.1.0.1"));

        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        m_h->m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page120.png"));

        m_h->Next();
        QVERIFY(!OnPage());
        QCOMPARE(chosen.m_bDhcp, 0);
        QCOMPARE(m_pDevice->m_network.m_ipGateway, CIpAddress(10, 1, 0, 1));
        // The lone blank is not carried through: the empty field is stored, and the domain becomes
        // an empty string.
        QCOMPARE(m_pDevice->m_network.m_strDomain, std::string());
    }

    // The device starts with static values, and choosing DHCP has to remove them from the device
    // on Next, not just from the screen.
    void dhcpStoresNoStaticValues() {
        auto device = Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/false);
        device->m_network.m_ipAddress = CIpAddress(10, 1, 0, 50);
        device->m_network.m_ipSubnetMask = CIpAddress(255, 255, 0, 0);
        device->m_network.m_strHostName = "kx4";
        Open(std::move(device));
        // In static mode the page opens with the focus in the address field.
        QCOMPARE(FocusedControlId(), 1033);
        ClickRadio(114);
        m_h->Next();
        const CNetworkData& stored = m_pDevice->m_network;
        QCOMPARE(stored.m_bDhcp, 1);
        QVERIFY(stored.m_ipAddress.IsZero() && stored.m_ipSubnetMask.IsZero());
        QVERIFY(stored.m_strHostName.empty());
        QVERIFY(m_h->m_ui.m_messages.empty());
    }

    // Without DNS support the names stay locked; what static mode put into
    // them is stored, a long one whole, and one that would break a quoted
    // command value is opened up for correction.
    void lockedNamesOfAnUnknownModel() {
        auto device = Device(KIND_UNKNOWN, /*dhcp=*/false);
        device->m_network.m_ipAddress = CIpAddress(192, 168, 7, 20);
        device->m_network.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
        device->m_network.m_strHostName = "serial-box-in-the-lab-7";
        device->m_network.m_strDomain = "lab\"net";
        Open(std::move(device));
        // Static mode opens the address fields, but these three stay locked because the device
        // reported no DNS support.
        for (int id : {1036, 1037, 1038}) {
            QVERIFY(!m_h->Control(id)->isEnabled());
        }
        QCOMPARE(Edit(1038)->text(), QStringLiteral("serial-box-in-the-lab-7"));

        m_h->Next();
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QCOMPARE(m_h->m_ui.m_messages[0].text, Text(5091));
        QVERIFY(OnPage());
        // Unlocked despite the missing DNS support, as otherwise the user could neither correct
        // the name nor get past the page.
        QVERIFY(Edit(1037)->isEnabled());
        QCOMPARE(FocusedControlId(), 1037);
        QCOMPARE(m_pDevice->m_network.m_strDomain, std::string("lab\"net"));

        // With everything selected, the typed text replaces the refused name.
        Edit(1037)->selectAll();
        QTest::keyClicks(Edit(1037), QStringLiteral("lab.net"));
        m_h->Next();
        // Still the one message from the first attempt, so the second Next raised none.
        QCOMPARE(m_h->m_ui.m_messages.size(), size_t{1});
        QVERIFY(!OnPage());
        QCOMPARE(m_pDevice->m_network.m_strDomain, std::string("lab.net"));
        QCOMPARE(m_pDevice->m_network.m_strHostName, std::string("serial-box-in-the-lab-7"));
    }

    // The rows fix the order of the decisions. The first has all three flags set and wireless
    // wins; each row after it drops the winning flag, so that cellular and then the management
    // server come next. With no flag left, the model and the port count decide.
    void nextPageType_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("wireless");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<uint>("type");
        QTest::addColumn<bool>("port1Selected");
        const int K = KIND_KNOWN_WITH_DNS;
        // clang-format off
        QTest::newRow("wireless first") << K << 4 << true << true << true << 4u << false;
        QTest::newRow("cellular") << K << 4 << false << true << true << 5u << false;
        QTest::newRow("management server") << K << 4 << false << false << true << 6u << false;
        // An unknown model and a known one with a single port lead to the same page type, but just
        // the known one gets its port selected beforehand.
        QTest::newRow("unknown model") << int(KIND_UNKNOWN) << 1 << false << false << false << 9u << false;
        QTest::newRow("one port") << K << 1 << false << false << false << 9u << true;
        QTest::newRow("several ports") << K << 4 << false << false << false << 8u << false;
        // clang-format on
    }
    void nextPageType() {
        QFETCH(int, kind);
        QFETCH(int, ports);
        QFETCH(bool, wireless);
        QFETCH(bool, mobile);
        QFETCH(bool, managed);
        QFETCH(uint, type);
        QFETCH(bool, port1Selected);
        // Under DHCP nothing has to be typed, so Next goes straight to the choice of page.
        auto device = Device(static_cast<DeviceKind>(kind), /*dhcp=*/true, ports);
        device->m_network.m_discovered.m_isWirelessModel = wireless;
        device->m_network.m_discovered.m_isMobileModel = mobile;
        device->m_network.m_discovered.m_isManagedModel = managed;
        Open(std::move(device));
        m_h->Next();
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{type});
        QCOMPARE(m_h->ActiveType(), type);
        QCOMPARE(m_h->Active()->GetDevice(), m_pDevice);
        // Ports are counted from 0 here, so GetPort(0) is port 1.
        QCOMPARE(m_pDevice->GetPort(0).IsSelected(), port1Selected);

        // The page made first is the one shown after Back and Next.
        CWizardPage* next = m_h->Active();
        m_h->Back();
        QVERIFY(OnPage());
        m_h->Next();
        QCOMPARE(m_h->Active(), next);
        // Still one request: the second Next showed the existing page instead of asking for
        // another.
        QCOMPARE(m_h->m_requested.size(), size_t{1});
    }

    // A serial-bridge peer goes on with the first device once both are paired.
    void bridgePeerNextPairsAndGoesOnWithTheFirst() {
        // Added before the peer, so it is the first device of the run. Its port at index 1 is
        // selected and is the one to be paired with the peer.
        CDeviceData* first = m_h->AddDevice(Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/true, 4));
        first->GetPort(1).m_nState = PORT_SELECTED;
        // The peer has one port and uses static mode, so that its address is known and can be
        // entered as the first device's destination.
        Open(Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/false, 1), SCENARIO_SERIAL_BRIDGE);
        TypeAddress(1033, QStringLiteral("10.1.0.77"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // suggests 255.0.0.0
        m_h->Next();
        QVERIFY(m_h->m_ui.m_messages.empty());
        // After the pairing the wizard shows the port selection of the first device, not a page
        // for the peer.
        QCOMPARE(m_h->m_requested, std::vector<unsigned int>{PAGE_PORT_SELECTION});
        QCOMPARE(m_h->Active()->GetDevice(), first);
        // The address typed for the peer has become the destination of the selected port on the
        // first device, and the peer's own port counts as configured too.
        QCOMPARE(first->GetPort(1).m_tcpClient.m_destination.m_strAddress,
                 std::string("10.1.0.77"));
        QVERIFY(m_pDevice->GetPort(0).IsConfigured());
    }

    // Both rows start with two devices. Back removes the one being set up when it is a bridge
    // peer, leaving 1, and keeps it otherwise, leaving 2.
    void backDropsOnlyABridgePeer_data() {
        QTest::addColumn<uint>("scenario");
        QTest::addColumn<int>("devicesLeft");
        // clang-format off
        QTest::newRow("bridge peer") << uint(SCENARIO_SERIAL_BRIDGE) << 1;
        QTest::newRow("first device") << uint(SCENARIO_NONE) << 2;
        // clang-format on
    }
    void backDropsOnlyABridgePeer() {
        QFETCH(uint, scenario);
        QFETCH(int, devicesLeft);
        CDeviceData* first = m_h->AddDevice(Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/true, 4));
        Open(Device(KIND_KNOWN_WITH_DNS, /*dhcp=*/true, 1), scenario);
        m_h->Back();
        // Back returns to the sheet's first page in either scenario.
        QCOMPARE(m_h->m_sheet.CurrentIndex(), 0);
        QCOMPARE(static_cast<int>(m_h->m_app.Devices().size()), devicesLeft);
        // The device added first must survive in both cases; removing the wrong one would leave
        // the right count but fail here.
        QCOMPARE(m_h->m_app.Devices().front(), first);
    }
};

// As with the other tests, the .moc file is included here because the Q_OBJECT class has no header
// of its own.
QTEST_MAIN(CIpSettingsPageTest)
#include "IpSettingsPageTest.moc"
