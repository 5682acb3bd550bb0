// The demo's pass through the wizard where there is no display: the real
// sheet with its real pages, offscreen, inside the lab, driven through their
// controls as a user's clicks and keys would. It says what it does on every
// page, watches the save, finds the device again by MAC at its new address,
// prints what the device received (the simulator's journal) and leaves a
// picture of every page. A second, shorter pass saves an RCI model.
// Exits non-zero when the pass does not get where it should.
#include "tests/lab/LabTestSupport.h"
#include "tests/pages/WizardDriver.h"

#include "comm/HttpClient.h"
#include "devices/DeviceLocator.h"
#include "devices/DiscoveryManager.h"
#include "pages/ConfigSummaryPage.h"
#include "pages/PortSettingsPage.h"
#include "pages/SaveConfigPage.h"
#include "pages/ScenarioOutgoingTcpPage.h"
#include "pages/ScenarioOutgoingUdpPage.h"
#include "wizard/PageFlow.h"

#include <QDir>
#include <QLabel>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using json = nlohmann::json;

// The lab's devices (tests/lab/demo-devices.json) and what the passes give them.
const char* const MAC_CLI = "02:00:00:11:22:33";  // Termora KX 8, 8 ports, command line
const char* const MAC_RCI = "02:00:00:11:22:34";  // Zuvo Linkra BX, 1 port, RCI
const char* const NEW_IP_CLI = "10.1.0.120";
const char* const NEW_IP_RCI = "10.1.0.121";

// Controls the passes read or use, by their numbers in the dialog templates.
const int IDC_TITLE = 1002;
const int IDC_WARNING_TEXT = 1151;
const int IDC_TCP_SERVICE = 1059;
const int IDC_TCP_DESCRIPTION = 1037;
const int IDC_TCP_DESTINATION = 1038;
const int IDC_TCP_DESTINATION_IP = 1102;
const int IDC_TCP_PORT = 1000;
const int IDC_CONNECT_ALWAYS = 101;
const int IDC_UDP_DESCRIPTION = 1061;
const int IDC_UDP_DESTINATION = 1062;
const int IDC_UDP_DESTINATION_IP = 1103;
const int IDC_UDP_PORT = 1063;
const int IDC_UDP_ADD = 113;
const int IDC_BAUD_RATE = 1071;
const int IDC_DATA_BITS = 1054;
const int IDC_PARITY = 1055;
const int IDC_STOP_BITS = 1056;
const int IDC_FLOW_CONTROL = 1057;
const int IDC_SAVE_STATUS = 1047;
const int IDC_RESULT_TITLE = 1056;
const int IDC_CONFIGURE_ANOTHER = 1049;

// A discovery-protocol request of the journal, in words.
QString RequestName(int type, bool byMac) {
    switch (type) {
        case 1:
            return byMac ? QStringLiteral("lookup by MAC") : QStringLiteral("discovery");
        case 3:
            return QStringLiteral("set network");
        case 5:
            return QStringLiteral("reboot");
        case 7:
            return QStringLiteral("DHCP on/off");
        case 9:
            return QStringLiteral("wireless settings");
        case 11:
            return QStringLiteral("country list");
        default:
            return QStringLiteral("request of type %1").arg(type);
    }
}

struct COptions {
    bool fast = false;
    QString shots;
    std::string journal;
};
COptions g_options;

void Say(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Each line indented, without the carriage returns of the wizard's texts.
QString Indented(QString text, const QString& indent = QStringLiteral("    ")) {
    text.remove(QLatin1Char('\r'));
    while (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return indent + text.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
}

CDiscoveryTiming SearchTiming() {
    CDiscoveryTiming timing;
    if (g_options.fast) {
        timing = zvlab::FastSaveTiming().discovery;
        timing.searchTimeMs = 1500;
    }
    return timing;
}

CSaveTiming SaveTiming() {
    if (g_options.fast) {
        CSaveTiming timing = zvlab::FastSaveTiming();
        timing.discovery.searchTimeMs = SearchTiming().searchTimeMs;
        // The lab's devices take 3 s to reboot; a search that ends sooner
        // would give up on them.
        timing.searchTimeoutSeconds = 20;
        return timing;
    }
    return CSaveTiming();
}

std::vector<json> JournalLines() {
    std::vector<json> lines;
    std::ifstream in(g_options.journal);
    for (std::string line; std::getline(in, line);) {
        json parsed = json::parse(line, nullptr, false);
        if (!parsed.is_discarded()) {
            lines.push_back(std::move(parsed));
        }
    }
    return lines;
}

}  // namespace

class CDemoPass : public QObject, public zvtest::CWizardDriver {
    Q_OBJECT

private:
    int m_nShot = 0;
    QStringList m_shots;
    size_t m_nJournalMark = 0;
    QString m_posted;

    QString ControlText(int id) const {
        return m_h->Active() ? m_h->Active()->GetDlgItemText(id) : QString();
    }
    QString Chosen(int id) const {
        auto* combo = m_h->ControlAs<QComboBox>(id);
        return combo ? combo->currentText() : QString();
    }
    QString Title() const { return ControlText(IDC_TITLE); }
    // "<page title>: what the user does there".
    void OnPage(const QString& what) { Say(Title() + QStringLiteral(": ") + what); }

    // The sheet as it is on the screen: laid out, its texts and pictures in.
    // settle: let what the last click started finish drawing first (not
    // while the save page changes its status line).
    void Shot(const char* name, bool settle = true) {
        QCoreApplication::sendPostedEvents();
        if (settle) {
            QTest::qWait(30);
        }
        m_shots << QDir(g_options.shots)
                       .filePath(QStringLiteral("%1-%2.png")
                                     .arg(++m_nShot, 2, 10, QLatin1Char('0'))
                                     .arg(QLatin1String(name)));
        Reshoot();
    }
    // The last picture again, as the page is now.
    void Reshoot() {
        QVERIFY2(m_h->m_sheet.grab().save(m_shots.back()), qPrintable(m_shots.back()));
    }

    // Waits out the search, then reads the list as the page shows it, with
    // the warning the page gives each row.
    void ListDevices() {
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        QVERIFY(list);
        QTest::qWait(static_cast<int>(SearchTiming().searchTimeMs) + 500);
        QTRY_VERIFY_WITH_TIMEOUT(Row(list, MAC_CLI) >= 0, 10000);
        Say(QStringLiteral("  %1  %2  %3  %4  %5")
                .arg(QStringLiteral("IP Address"), -16)
                .arg(QStringLiteral("MAC Address"), -17)
                .arg(QStringLiteral("Product Name"), -20)
                .arg(QStringLiteral("Firmware Version"), -19)
                .arg(QStringLiteral("Warning on selecting it")));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            list->scrollToItem(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(row).center());
            Say(QStringLiteral("  %1  %2  %3  %4  %5")
                    .arg(row->text(0), -16)
                    .arg(row->text(1), -17)
                    .arg(row->text(2), -20)
                    .arg(row->text(3), -19)
                    .arg(ControlText(IDC_WARNING_TEXT)));
        }
    }

    void PickRow(const char* mac) {
        auto* list = m_h->ControlAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
        QTRY_VERIFY_WITH_TIMEOUT(Row(list, mac) >= 0, 10000);
        QTreeWidgetItem* row = list->topLevelItem(Row(list, mac));
        list->scrollToTop();
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        Say(QStringLiteral("  picks %1, the %2 at %3.")
                .arg(row->text(1), row->text(2), row->text(0)));
    }

    // An address field as it reads now.
    QString Address(int id) const {
        auto* field = m_h->ControlAs<CIpAddressEdit>(id);
        if (!field) {
            return QString();
        }
        QStringList parts;
        for (int i = 0; i < 4; ++i) {
            parts << field->PartEdit(i)->text();
        }
        return parts.join(QLatin1Char('.'));
    }

    void NetworkSettings(const char* address) {
        StaticAddress(QLatin1String(address));
        OnPage(QStringLiteral("\"Use the following IP settings\": IP address %1, subnet mask %2, "
                              "default gateway %3.")
                   .arg(Address(IDC_IP_ADDRESS), Address(IDC_SUBNET_MASK), Address(IDC_GATEWAY)));
    }

    void SerialSettings(const QString& baud, const QString& dataBits, const QString& parity,
                        const QString& stopBits, const QString& flow) {
        QVERIFY(Current<CPortSettingsPage>());
        Choose(baud, IDC_BAUD_RATE);
        Choose(dataBits, IDC_DATA_BITS);
        Choose(parity, IDC_PARITY);
        Choose(stopBits, IDC_STOP_BITS);
        Choose(flow, IDC_FLOW_CONTROL);
        OnPage(QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bit(s), flow control %5.")
                   .arg(Chosen(IDC_BAUD_RATE), Chosen(IDC_DATA_BITS), Chosen(IDC_PARITY),
                        Chosen(IDC_STOP_BITS), Chosen(IDC_FLOW_CONTROL)));
    }

    // A destination as the page offers it: the edit, or the address field.
    void Destination(int editId, int addressId, const QString& destination) {
        QWidget* edit = m_h->Control(editId);
        if (edit && edit->isVisible()) {
            Type(editId, destination);
        } else {
            TypeAddress(addressId, destination);
        }
    }

    void ChooseScenario(const QString& scenario, const char* shot) {
        Choose(scenario);
        OnPage(QStringLiteral("\"%1\".").arg(scenario));
        Shot(shot);
        Next();
    }

    // On the port list: one port ticked, then an outgoing connection for it.
    void OutgoingPort(int row, const QString& said, const QString& scenario,
                      const std::string& shotSuffix) {
        TickPorts({row});
        OnPage(said);
        Shot(("ports" + shotSuffix).c_str());
        Next();
        ChooseScenario(QStringLiteral("Outgoing Network Connection"),
                       ("scenario" + shotSuffix).c_str());
        ChooseScenario(scenario, ("scenario-outgoing" + shotSuffix).c_str());
    }

    void Summary(const char* shot) {
        QVERIFY(Current<CConfigSummaryPage>());
        OnPage(QStringLiteral("the configuration report:"));
        Say(Indented(Report()));
        Shot(shot);
    }

    // Next on the summary; the save page's status line as it changes, the
    // result and the save log.
    CSaveConfigPage* Save(const char* shotSaving, const char* shotSaved) {
        m_nJournalMark = JournalLines().size();
        Next();
        auto* save = Current<CSaveConfigPage>();
        if (!save) {
            return nullptr;
        }
        OnPage(QStringLiteral("the wizard writes the settings to the device:"));
        // The picture is taken at the first step and again at each step that
        // lasts a while, so that it shows the bar on its way.
        QString status;
        bool shot = false;
        bool reshot = false;
        auto since = std::chrono::steady_clock::now();
        const auto end = since + std::chrono::minutes(10);
        while (save->IsSavePending() && std::chrono::steady_clock::now() < end) {
            QTest::qWait(10);
            const QString now = ControlText(IDC_SAVE_STATUS);
            if (!save->IsSavePending()) {
                break;
            }
            if (now != status && !now.isEmpty()) {
                status = now;
                since = std::chrono::steady_clock::now();
                reshot = false;
                Say(QStringLiteral("  ") + status);
                if (!shot) {
                    Shot(shotSaving, false);
                    shot = true;
                }
            } else if (shot && !reshot &&
                       std::chrono::steady_clock::now() - since > std::chrono::seconds(1)) {
                Reshoot();
                reshot = true;
            }
        }
        if (save->IsSavePending()) {
            return nullptr;
        }
        Say(QStringLiteral("%1 %2").arg(Title(), ControlText(IDC_RESULT_TITLE)));
        Say(Indented(Q(save->Summary())));
        Say(QStringLiteral("  The save log:"));
        Say(Indented(Q(save->Log())));
        Shot(shotSaved);
        return save;
    }

    // From the summary through the save to the device found again, and what
    // it was posted (in m_posted).
    void SaveAndFollow(const char* mac, const char* address, const std::string& shotPrefix) {
        m_posted.clear();
        Summary((shotPrefix + "summary").c_str());
        if (QTest::currentTestFailed()) {
            return;
        }
        CSaveConfigPage* save =
            Save((shotPrefix + "saving").c_str(), (shotPrefix + "saved").c_str());
        QVERIFY2(save && save->IsSaved(), save ? save->Log().c_str() : "the save did not end");
        FindAgain(mac, address);
        m_posted = Received(mac).join(QString());
    }

    // Asked by MAC after the save, as a user would check where it went.
    void FindAgain(const char* mac, const char* address) {
        CDeviceLocator locator(SearchTiming());
        auto record = locator.FindDevice(CMacAddress(std::string_view(mac)), 30);
        QVERIFY2(record, mac);
        const QString found = Q(record->m_ipAddress.ToString());
        Say(QStringLiteral("Searched by MAC after the save: %1 (%2) answers at %3.")
                .arg(QLatin1String(mac), Q(record->m_productName), found));
        QCOMPARE(found, QLatin1String(address));
    }

    // What the device received during the save, from the simulator's journal.
    // Returns the bodies it was posted.
    QStringList Received(const char* mac) {
        Say(QStringLiteral("What the device %1 received during the save (the simulator's journal):")
                .arg(QLatin1String(mac)));
        const std::vector<json> lines = JournalLines();
        QStringList posted;
        QString last;
        int repeats = 0;
        auto flush = [&] {
            if (!last.isEmpty()) {
                Say(repeats > 1 ? QStringLiteral("%1 (%2 times)").arg(last).arg(repeats) : last);
            }
            last.clear();
            repeats = 0;
        };
        for (size_t i = m_nJournalMark; i < lines.size(); ++i) {
            const json& line = lines[i];
            const json device = line.value("device", json());
            if (!device.is_string() || device.get<std::string>() != mac) {
                continue;
            }
            QString text;
            if (line.contains("event")) {
                const std::string event = line.value("event", std::string());
                if (event == "reboot-start" || event == "reboot-end" || event == "factory-reset" ||
                    event == "settings-applied" || event == "address") {
                    text = QStringLiteral("  event: %1").arg(Q(event));
                    const json address = line.value("address", json());
                    if (address.is_object()) {
                        text += QStringLiteral(" (%1, mask %2)")
                                    .arg(Q(address.value("ip", std::string())),
                                         Q(address.value("mask", std::string())));
                    }
                }
            } else if (line.value("http", false)) {
                const QString body = Q(line.value("body", std::string()));
                text =
                    QStringLiteral("  %1 %2 -> %3: %4")
                        .arg(Q(line.value("method", std::string())),
                             Q(line.value("path", std::string())))
                        .arg(line.value("status", 0))
                        .arg(body.trimmed().replace(QLatin1Char('\n'), QStringLiteral("\n      ")));
                if (line.value("status", 0) == 200) {
                    posted << body;
                }
            } else {
                text = QStringLiteral("  NVDX %1 from %2")
                           .arg(RequestName(line.value("type", 0),
                                            line.value("target", json()).is_string()),
                                Q(line.value("from", std::string())));
            }
            if (text.isEmpty()) {
                continue;
            }
            if (text == last) {
                ++repeats;
            } else {
                flush();
                last = text;
                repeats = 1;
            }
        }
        flush();
        return posted;
    }

private slots:
    void initTestCase() {
        m_h = std::make_unique<zvtest::CPageHarness>(/*realPages=*/true);
        m_h->m_sheet.SetPageFactory([](unsigned int type, CDeviceData* device) -> CWizardPage* {
            if (type == PAGE_SAVE) {
                return new CSaveConfigPage(SaveTiming());
            }
            return CreateWizardPage(type, device);
        });
        m_h->m_app.m_pDiscoveryManager =
            std::make_unique<CDiscoveryManager>(nullptr, SearchTiming());
        QApplication::setActiveWindow(&m_h->m_sheet);
        QVERIFY(QTest::qWaitForWindowActive(&m_h->m_sheet));
    }
    void cleanupTestCase() {
        m_h.reset();
        if (!m_shots.isEmpty()) {
            Say(QStringLiteral(
                    "\nPictures of every page of both passes, as the wizard showed them (%1):")
                    .arg(m_shots.size()));
            Say(Indented(m_shots.join(QLatin1Char('\n')), QStringLiteral("  ")));
        }
    }

    // The 8-port command-line model: a new static address, port 1 an
    // outgoing TCP connection, port 2 an outgoing UDP connection to two
    // destinations, the other ports left as they are.
    void commandLineModel() {
        Say(QStringLiteral("== The Termora KX 8 (%1): a new address and two ports ==")
                .arg(QLatin1String(MAC_CLI)));
        OnPage(QStringLiteral("Next."));
        Shot("welcome");
        Next();
        QVERIFY(Current<CDiscoveryPage>());
        OnPage(QStringLiteral("the wizard searches for %1 s and lists what answers:")
                   .arg(SearchTiming().searchTimeMs / 1000.0));
        ListDevices();
        PickRow(MAC_CLI);
        Shot("discovery");
        Next();
        QVERIFY(Current<CIpSettingsPage>());

        NetworkSettings(NEW_IP_CLI);
        Shot("network");
        Next();

        OutgoingPort(0, QStringLiteral("ticks Serial Port 1."),
                     QStringLiteral("Outgoing TCP Connection"), "");
        QVERIFY(Current<CScenarioOutgoingTcpPage>());
        Choose(QStringLiteral("Raw TCP"), IDC_TCP_SERVICE);
        Type(IDC_TCP_DESCRIPTION, QStringLiteral("collector"));
        Destination(IDC_TCP_DESTINATION, IDC_TCP_DESTINATION_IP, QStringLiteral("10.1.0.200"));
        Type(IDC_TCP_PORT, QStringLiteral("4001"));
        Tick(IDC_CONNECT_ALWAYS);
        OnPage(QStringLiteral(
                   "description \"collector\", destination 10.1.0.200, service %1, TCP port "
                   "4001, connect always.")
                   .arg(Chosen(IDC_TCP_SERVICE)));
        Shot("outgoing-tcp");
        Next();
        SerialSettings(QStringLiteral("115200"), QStringLiteral("8"), QStringLiteral("None"),
                       QStringLiteral("1"), QStringLiteral("Hardware"));
        Shot("serial-port1");
        Next();

        OutgoingPort(1, QStringLiteral("port 1 is configured (grey); ticks Serial Port 2."),
                     QStringLiteral("Outgoing UDP Connection"), "-port2");
        QVERIFY(Current<CScenarioOutgoingUdpPage>());
        for (const auto& [name, address, port] : {std::tuple{"monitor", "10.1.0.201", "5000"},
                                                  std::tuple{"backup", "10.1.0.202", "5001"}}) {
            Type(IDC_UDP_DESCRIPTION, QLatin1String(name));
            Destination(IDC_UDP_DESTINATION, IDC_UDP_DESTINATION_IP, QLatin1String(address));
            Type(IDC_UDP_PORT, QLatin1String(port));
            QTest::mouseClick(m_h->ControlAs<QPushButton>(IDC_UDP_ADD), Qt::LeftButton);
            OnPage(QStringLiteral("adds \"%1\", %2, UDP port %3.")
                       .arg(QLatin1String(name), QLatin1String(address), QLatin1String(port)));
        }
        Shot("outgoing-udp");
        Next();
        SerialSettings(QStringLiteral("19200"), QStringLiteral("7"), QStringLiteral("Even"),
                       QStringLiteral("1"), QStringLiteral("None"));
        Shot("serial-port2");
        Next();

        QVERIFY(Current<CPortSelectionPage>());
        OnPage(QStringLiteral("ports 3 to 8 stay as they are: Skip."));
        Shot("ports-done");
        m_h->Skip();
        SaveAndFollow(MAC_CLI, NEW_IP_CLI, "");
        // The script, its new address among its lines, went to the command interface.
        QVERIFY(
            m_posted.contains(QStringLiteral("set config ip=%1").arg(QLatin1String(NEW_IP_CLI))));
        QVERIFY(m_posted.contains(QStringLiteral("revert all=factory")));

        Tick(IDC_CONFIGURE_ANOTHER);
        OnPage(QStringLiteral("ticks \"Configure another device\" and presses Finish."));
        m_h->Click(CWizardSheet::ID_FINISH);
        QTRY_COMPARE(m_h->m_sheet.CurrentIndex(), 0);
        for (const QString& url : m_h->m_ui.m_urls) {
            Say(QStringLiteral(
                    "  Finish opens %1 (the demo only says so: it would open outside the lab).")
                    .arg(url));
        }
        Say(QString());
    }

    // The one-port RCI model: a new address and an incoming Telnet port.
    void rciModel() {
        Say(QStringLiteral("== The Zuvo Linkra BX (%1): an RCI model ==")
                .arg(QLatin1String(MAC_RCI)));
        QVERIFY(Current<CWelcomePage>());
        OnPage(QStringLiteral("Next."));
        Shot("rci-welcome");
        Next();
        QVERIFY(Current<CDiscoveryPage>());
        OnPage(QStringLiteral("the wizard searches again and"));
        PickRow(MAC_RCI);
        Shot("rci-discovery");
        Next();
        QVERIFY(Current<CIpSettingsPage>());
        NetworkSettings(NEW_IP_RCI);
        Shot("rci-network");
        Next();
        // One port: no port list, the scenarios at once.
        ChooseScenario(QStringLiteral("Incoming Network Connection"), "rci-scenario");
        ChooseScenario(QStringLiteral("Incoming Telnet Connection"), "rci-scenario-incoming");
        SerialSettings(QStringLiteral("38400"), QStringLiteral("8"), QStringLiteral("None"),
                       QStringLiteral("1"), QStringLiteral("None"));
        Shot("rci-serial");
        Next();
        SaveAndFollow(MAC_RCI, NEW_IP_RCI, "rci-");
        QVERIFY(m_posted.contains(QStringLiteral("<rci_request")));
        QVERIFY(m_posted.contains(QStringLiteral("<ip>%1</ip>").arg(QLatin1String(NEW_IP_RCI))));
        OnPage(QStringLiteral("Finish; the wizard closes."));
        m_h->Click(CWizardSheet::ID_FINISH);
        QTRY_VERIFY(!m_h->m_sheet.isVisible());
    }
};

int main(int argc, char** argv) {
    const char* lab = std::getenv("ZV_LAB");
    const char* labDir = std::getenv("ZVLAB_DIR");
    if (!lab || std::strcmp(lab, "1") != 0 || !labDir) {
        std::fprintf(stderr, "%s: run me inside the lab (zvlab --sim FILE -- %s)\n", argv[0],
                     argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast") == 0) {
            g_options.fast = true;
        } else if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
            g_options.shots = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--fast] [--shots DIR]\n", argv[0]);
            return 2;
        }
    }
    g_options.journal = std::string(labDir) + "/sim0.jsonl";
    CHttpClient::GlobalInit();  // before any thread starts

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setFont(DialogFont());
    if (g_options.shots.isEmpty()) {
        g_options.shots = QDir::current().filePath(QStringLiteral("demo-pictures"));
    }
    // Pictures of an earlier run would pass for this one's.
    QDir().mkpath(g_options.shots);
    QDir shots(g_options.shots);
    for (const QString& old : shots.entryList({QStringLiteral("[0-9][0-9]-*.png")}, QDir::Files)) {
        shots.remove(old);
    }

    CDemoPass pass;
    // QTest runs the passes: a step that did not work stops its pass. It keeps its own lines in the
    // lab's directory, out of the story; they are shown when a step did not work.
    const std::string checks = std::string(labDir) + "/demo-checks.txt";
    std::string output = checks + ",txt";
    char silent[] = "-silent";
    char dashO[] = "-o";
    char* testArgv[] = {argv[0], silent, dashO, output.data(), nullptr};
    const int failed = QTest::qExec(&pass, 4, testArgv);
    if (failed != 0) {
        std::ifstream in(checks);
        std::fprintf(stderr, "\nThe demo did not get through:\n%s",
                     std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    }
    return failed == 0 ? 0 : 1;
}

#include "demo_wizard.moc"
