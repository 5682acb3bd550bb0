/*
 * Runs the summary page in a wizard harness with one or two devices and checks the text in its
 * box, the files written through its link, and where Back and Next lead. The expected text is
 * built from CReportBuilder and CDeviceConnection on the same devices, so the tests cover how the
 * page joins, masks and saves the parts rather than the wording of a report. A test prepares its
 * devices first and then hands them to Run, which moves them into the harness and pushes the
 * pages. Two of the save tests also change limits or rights of the process for a moment and must
 * put them back.
 */
#include "pages/ConfigSummaryPage.h"

#include "PageTestSupport.h"

#include "comm/DeviceConnection.h"
#include "config/ReportBuilder.h"
#include "config/RciDocumentBuilder.h"
#include "config/ScriptText.h"
#include "pages/PortSelectionPage.h"
#include "wizard/HyperLink.h"
#include "wizard/PageFlow.h"
#include "wizard/ReportEdit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>


namespace {

// Builds a device as if it had answered a search. The last byte of the MAC address is the port
// count, so a device with 4 ports ends in 04 and one with a single port in 01, which keeps the two
// devices of a test apart.
std::unique_ptr<CDeviceData> Device(int ports, const std::string& product,
                                    const std::function<void(CDiscoveredDevice&)>& reply = {}) {
    auto device = std::make_unique<CDeviceData>(ports);
    CDiscoveredDevice found;
    found.m_productName = product;
    found.m_mac = CMacAddress(0x02, 0x00, 0x00, 0x12, 0x34, static_cast<uint8_t>(ports));
    found.m_ipAddress = CIpAddress(10, 1, 0, 99);
    found.m_dhcpEnabled = true;
    // The caller's changes have to come before LoadFromDiscovery, or they would not reach the
    // network data.
    if (reply) {
        reply(found);
    }
    device->m_network.LoadFromDiscovery(found);
    device->m_strProductName = product;
    return device;
}

std::string Report(CDeviceData& device) {
    return CReportBuilder().Build(device);
}

// The leading line break ends up as an empty line when the text before it already closes with one;
// the two trailing breaks leave another empty line below the rule. Dashes stand between devices,
// equals signs before the debug block.
const std::string kDeviceSeparator = "\r\n" + std::string(100, '-') + "\r\n\r\n";
const std::string kDebugSeparator = "\r\n" + std::string(73, '=') + "\r\n\r\n";

// The lines the device is sent, each secret (as written into the line)
// swapped for one star per character of its value.
struct Secret {
    // The form found in the line, after quoting or XML escaping. It must not be empty, because the
    // search in ExpectedDebugLines would then match at the same place for ever.
    std::string written;
    // Number of stars to show. It is given apart from the written form because escaping can make
    // that form longer than the value.
    size_t characters;
};

// Attaches a connection to the device just to list its lines and masks them on its own, so that
// the page's masking is compared with a second way of doing it.
std::string ExpectedDebugLines(CDeviceData& device, const std::vector<Secret>& secrets) {
    CDeviceConnection connection;
    connection.Attach(&device);
    std::vector<std::string> lines;
    connection.GetConfigurationLines(lines);
    std::string text;
    for (std::string line : lines) {
        for (const Secret& secret : secrets) {
            // The search goes on from the start of the stars just put in. They do not contain the
            // secret, so it moves on to the next match, and a value that occurs twice in a line is
            // masked twice.
            for (size_t at = line.find(secret.written); at != std::string::npos;
                 at = line.find(secret.written, at)) {
                line.replace(at, secret.written.size(), std::string(secret.characters, '*'));
            }
        }
        text += line + "\r\n";
    }
    return text;
}

// A file that cannot be opened reads as empty, which makes the comparison with a report fail
// instead of stopping the test here.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The box holds plain line feeds while reports and saved files use CR LF, so the expected text is
// converted before it is compared with Box.
QString Shown(const std::string& report) {
    return QString::fromStdString(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Root may write anywhere; for as long as this lives it may not, so that a
// directory without write permission means what it says.
class CWithoutDacOverride {
public:
    CWithoutDacOverride() {
        // Version 3 of the interface passes the capability sets as two 32-bit halves, which is why
        // the data arrays have two elements. The pid in the header stays 0, meaning the calling
        // thread.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &m_header, m_saved) != 0) {
            // When the sets cannot be read, m_bChanged stays false and the destructor leaves the
            // process alone.
            return;
        }
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Both capabilities have numbers below 32 and so sit in the first half. Only the effective
        // set is reduced; the permitted set keeps them, and this is what allows the destructor to
        // switch them on again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_bChanged = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~CWithoutDacOverride() {
        if (m_bChanged) {
            syscall(SYS_capset, &m_header, m_saved);
        }
    }
    // A copy would restore the saved rights a second time, possibly while another object still
    // relies on the reduced ones.
    CWithoutDacOverride(const CWithoutDacOverride&) = delete;
    CWithoutDacOverride& operator=(const CWithoutDacOverride&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_bChanged = false;
};

}  // namespace

class CConfigSummaryPageTest : public QObject {
    Q_OBJECT

private:
    // The summary pushed for the first device of the run, behind a port
    // selection page and one page after it.
    struct Run {
        zvtest::CPageHarness harness;
        CConfigSummaryPage* page = nullptr;
        // Together with before, one of the two places Back may lead to;
        // backGoesWhereTheDeviceCameFrom tells them apart by these pointers.
        CWizardPage* portSelection = nullptr;
        CWizardPage* before = nullptr;

        explicit Run(std::vector<std::unique_ptr<CDeviceData>> devices, bool debug = false) {
            // Set before the pages are pushed, so that the summary already sees it when it builds
            // its text.
            harness.m_app.m_bDebug = debug ? 1 : 0;
            for (auto& device : devices) {
                harness.AddDevice(std::move(device));
            }
            // Taken from the application, since the pointers in devices are empty after the moves.
            // Tests reach their devices through DeviceAt for the same reason.
            CDeviceData* first = harness.m_app.Devices().front();
            portSelection = harness.Push(new CPortSelectionPage, first);
            before = harness.Push(new zvtest::CStubPage(PAGE_PORT_SETTINGS), first);
            // A page before this one may have left Skip on.
            harness.m_sheet.SetWizardButtonsEx(0x10000203);
            page = harness.Push(new CConfigSummaryPage, first);
        }
        CDeviceData& DeviceAt(size_t i) const { return *harness.m_app.Devices().at(i); }
        QString Box() const { return harness.ControlAs<CReportEdit>(1000)->Text(); }
        // The answer is queued before the click because the file dialog is answered during it. An
        // empty answer stands for Cancel.
        void ClickSave(const QString& answer) {
            harness.m_ui.m_fileNames.push_back(answer);
            QTest::mouseClick(harness.Control(1077), Qt::LeftButton);
        }
    };

    // Shared by the tests of this class, so those that save into it use different file names;
    // tests that list a directory make their own.
    QTemporaryDir m_dir;

    QString PathIn(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void oneDeviceShowsItsReportAloneAndSavesIt() {
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(1, "Zuvo Solo KX"));
        devices.back()->GetPort(0).m_nScenario = SCENARIO_TCP_SERVER;
        devices.back()->GetPort(0).m_strDescription = "Scale";
        Run run(std::move(devices));
        const std::string report = Report(run.DeviceAt(0));

        QCOMPARE(run.harness.Active(), run.page);
        QCOMPARE(run.Box(), Shown(report));
        // With one device there is nothing to separate, so no dashed rule may appear.
        QVERIFY(!run.Box().contains(QStringLiteral("----------")));
        QCOMPARE(run.harness.ControlAs<CHyperLink>(1077)->text(), QStringLiteral("click here"));
        QCOMPARE(run.page->GetStep(), 2);

        QDir().mkpath(QStringLiteral(ZV_SCREENSHOT_DIR));
        QVERIFY(run.harness.m_sheet.grab().save(QStringLiteral(ZV_SCREENSHOT_DIR "/page124.png")));

        // Saved byte for byte, also over a longer report saved before.
        const QString path = PathIn(QStringLiteral("one.txt"));
        WriteFile(path, QByteArray(8000, 'x'));
        run.ClickSave(path);
        QCOMPARE(ReadFile(path), QByteArray::fromStdString(report));
        QVERIFY(run.harness.m_ui.m_messages.empty());

        // Cancelled: nothing is written, nothing said.
        run.ClickSave(QString());
        QCOMPARE(ReadFile(path), QByteArray::fromStdString(report));
        QVERIFY(run.harness.m_ui.m_messages.empty());
    }

    // The save dialog completes a name typed without an extension with
    // ".txt"; a name with one is kept.
    void theSaveDialogAddsTxtToANameWithoutAnExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "summary" << "summary.txt";
        QTest::newRow("txt") << "kept.txt" << "kept.txt";
        QTest::newRow("another extension") << "notes.log" << "notes.log";
    }
    void theSaveDialogAddsTxtToANameWithoutAnExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(1, "Zuvo Solo KX"));
        Run run(std::move(devices));
        // A directory of its own, so that the listing below shows exactly what this save created,
        // including a file under the wrong name.
        QTemporaryDir dir;
        run.ClickSave(dir.filePath(typed));

        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{saved});
        QCOMPARE(ReadFile(dir.filePath(saved)), QByteArray::fromStdString(Report(run.DeviceAt(0))));
        QVERIFY(run.harness.m_ui.m_messages.empty());
        QCOMPARE(run.harness.m_ui.m_fileDialogs.size(), size_t(1));
        const CRecordingUiServices::FileDialog& shown = run.harness.m_ui.m_fileDialogs[0];
        QVERIFY(shown.save);
        QVERIFY(shown.confirmOverwrite);
        QCOMPARE(shown.defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(shown.nameFilters,
                 (QStringList{QStringLiteral("Report Files (*.txt)"), QStringLiteral("All Files (*.*)")}));
    }

    void twoDevicesAreSeparatedByOneDashedLine() {
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(4, "Termora KX 4"));
        devices.push_back(Device(1, "Zuvo Solo KX"));
        Run run(std::move(devices));
        // The separator stands between the reports only, with none after the last one.
        const std::string expected =
            Report(run.DeviceAt(0)) + kDeviceSeparator + Report(run.DeviceAt(1));

        QCOMPARE(run.Box(), Shown(expected));
        const QString path = PathIn(QStringLiteral("two.txt"));
        run.ClickSave(path);
        QCOMPARE(ReadFile(path), QByteArray::fromStdString(expected));
        // Debug is off in this run, so the block with the device lines and its rule must be
        // missing.
        QVERIFY(!run.Box().contains(QStringLiteral("=====")));
    }

    void debugBlockListsEachDevicesLinesWithSecretsMasked() {
        // Secrets with blanks, quotes and the text of other values in them.
        const std::string key = "0123456789abcdef0123456789";
        // The quotes are there to be dropped in a command line: these 8 characters become p w d1,
        // which has 6. The next value goes from 15 to 13 and would look like an option of its own
        // if its quotes were kept.
        const std::string dialIn = "p \"w d\"1";
        const std::string dialOut = "a\" chapkey=\"b c";
        const std::string mobile = "m <&> \"x\" y";
        const std::string proxy = "px &amp; q";

        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(4, "Termora KX 4", [](CDiscoveredDevice& r) {
            r.m_isWirelessModel = true;
            r.m_encryption = 1;
        }));
        // The reference stays valid when the vector grows and when Run takes it over, because only
        // the owning pointer moves and the device stays where it is.
        CDeviceData& cli = *devices.back();
        // Differs from the 1 that discovery reported, so the lines carry the edited mode and key.
        cli.m_network.m_nEncryption = 2;
        cli.m_network.m_strNetworkKey = key;
        CPPPConnectionData in;
        in.m_strUsername = "caller";
        in.m_strPassword = dialIn;
        cli.m_ppp.AddConnection(in);
        CPPPConnectionData out;
        out.m_bOutgoing = 1;
        out.m_strUsername = "isp";
        out.m_strPassword = dialOut;
        out.m_strPhoneNumber = "5551234";
        cli.m_ppp.AddConnection(out);
        cli.GetPort(0).m_nScenario = SCENARIO_MODEM_IN_PPP;

        devices.push_back(Device(1, "Zuvo Linkra TRX GSM", [&](CDiscoveredDevice& r) {
            // This device is filled from the discovery reply alone. Its secrets appear in XML
            // elements, where they are escaped instead of stripped of quotes.
            r.m_isMobileModel = true;
            r.m_mobileUserName = "gsm";
            r.m_mobilePassword = mobile;
            r.m_useManagementServer = true;
            r.m_managementServer = CIpAddress(10, 1, 0, 5);
            r.m_useProxy = true;
            r.m_proxyUserName = "proxyuser";
            r.m_proxyPassword = proxy;
        }));
        CDeviceData& rci = *devices.back();

        const auto quoted = [](const std::string& s) {
            return SanitizeScriptText(s, ScriptTextKind::Quoted);
        };
        // The order is both reports, the rule of equals signs, then the lines of both devices with
        // a dashed rule between them. Star counts follow the text without quotes for command
        // lines, 6 and 13, and the unescaped value for XML, 11 and 10.
        const std::string expected =
            Report(cli) + kDeviceSeparator + Report(rci) + kDebugSeparator +
            ExpectedDebugLines(cli, {{key, 26}, {quoted(dialIn), 6}, {quoted(dialOut), 13}}) +
            kDeviceSeparator +
            ExpectedDebugLines(rci, {{XmlEscapeText(mobile), 11}, {XmlEscapeText(proxy), 10}});
        // The stars stand where the values were.
        QVERIFY(expected.find("encryption_mode=128_bit encryption_key=\"" + std::string(26, '*') +
                              "\"") != std::string::npos);
        // These checks guard the expectation itself. If a written form did not match its line,
        // ExpectedDebugLines would leave the value in clear, and a page with the same gap would
        // still compare equal.
        QVERIFY(expected.find(" p2=\"" + std::string(13, '*') + "\"") != std::string::npos);
        QVERIFY(expected.find(" pappasswd=\"" + std::string(6, '*') + "\"") != std::string::npos);
        QVERIFY(expected.find("<proxyPassword>" + std::string(10, '*') + "</proxyPassword>") !=
                std::string::npos);
        // The mobile password is written into two elements, this one and pap_password, and has to
        // be masked in both.
        QVERIFY(expected.find("<chap_key>" + std::string(11, '*') + "</chap_key>") !=
                std::string::npos);

        Run run(std::move(devices), /*debug=*/true);
        QCOMPARE(run.Box(), Shown(expected));
        const QString path = PathIn(QStringLiteral("debug.txt"));
        run.ClickSave(path);
        const QByteArray saved = ReadFile(path);
        QCOMPARE(saved, QByteArray::fromStdString(expected));

        // Raw and written forms are both searched for, since either could slip through. The last
        // two are pieces of the stripped dial passwords and catch a mask that covers only part of
        // a value.
        for (const std::string& secret :
             {key, dialIn, quoted(dialIn), dialOut, quoted(dialOut), mobile, XmlEscapeText(mobile),
              proxy, XmlEscapeText(proxy), std::string("w d1"), std::string("chapkey=b")}) {
            QVERIFY2(!saved.contains(QByteArray::fromStdString(secret)), secret.c_str());
            QVERIFY2(!run.Box().contains(QString::fromStdString(secret)), secret.c_str());
        }
        // What goes to the devices still carries the real values.
        CDeviceConnection connection;
        connection.Attach(&run.DeviceAt(1));
        std::vector<std::string> sent;
        connection.GetConfigurationLines(sent);
        // Joined into one string so that an element is found even if it is spread over several
        // lines.
        std::string all;
        for (const std::string& line : sent) {
            all += line;
        }
        QVERIFY(all.find("<pap_password>" + XmlEscapeText(mobile) + "</pap_password>") !=
                std::string::npos);
    }

    // Two ways for a save to fail: the parent directory is missing, or the path names a directory.
    void failedSavesSayWhereAndLeaveThePage_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("directory that does not exist") << QStringLiteral("missing/dir/report.txt");
        QTest::newRow("a directory") << QStringLiteral("adir");
    }
    void failedSavesSayWhereAndLeaveThePage() {
        QFETCH(QString, name);
        // Made for both rows. On the second row it exists already and mkdir just returns false,
        // which does no harm here.
        QDir(m_dir.path()).mkdir(QStringLiteral("adir"));
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(1, "Zuvo Solo KX"));
        Run run(std::move(devices));
        const QString shown = run.Box();
        const QString path = PathIn(name);

        run.ClickSave(path);
        QCOMPARE(run.harness.m_ui.m_messages.size(), size_t(1));
        QCOMPARE(run.harness.m_ui.m_messages[0].text, QStringLiteral("Failed to save %1.").arg(path));
        QCOMPARE(run.harness.m_ui.m_messages[0].icon, QMessageBox::Warning);
        QCOMPARE(run.harness.Active(), run.page);
        QCOMPARE(run.Box(), shown);
        QVERIFY(QFileInfo(PathIn(QStringLiteral("adir"))).isDir());
        // The page must not create the missing directories on the way to a failed save.
        QVERIFY(!QFileInfo::exists(PathIn(QStringLiteral("missing"))));
    }

    void aWriteThatFailsKeepsTheOldReport() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        const QByteArray old("The report saved yesterday.\r\n");
        WriteFile(path, old);
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(4, "Termora KX 4"));
        Run run(std::move(devices));

        // Files of this process may not grow past 64 bytes: the write fails
        // part way.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // Going past the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write returns an error that the page can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = 64;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        run.ClickSave(path);
        // Restored before the first check, because a failing QCOMPARE returns at once and would
        // leave the limit and the signal setting to the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(run.harness.m_ui.m_messages.size(), size_t(1));
        QCOMPARE(run.harness.m_ui.m_messages[0].text, QStringLiteral("Failed to save %1.").arg(path));
        QCOMPARE(ReadFile(path), old);
        // Hidden files are listed too, so a temporary file left behind by the failed save would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("report.txt")});
    }

    void aWritableFileInAReadOnlyDirectoryIsSaved() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        WriteFile(path, QByteArray(500, 'x'));
        // Without write permission on the directory no new file can be made beside the report, so
        // the page has to write into the existing file.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(1, "Zuvo Solo KX"));
        Run run(std::move(devices));
        {
            // Limited to this block: Run is built before it with full rights, and the destructor
            // gives them back before the directory is opened up again.
            CWithoutDacOverride asUser;
            QFile probe(dir.filePath(QStringLiteral("probe")));
            // If a file can be created here even so, the test would prove nothing. The directory
            // gets its write permission back before QSKIP returns, so that its contents can be
            // removed at the end.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("files can be created in a read-only directory here");
            }
            // The 500 old bytes must be gone completely afterwards; a rest of them behind the
            // report would fail the comparison below.
            run.ClickSave(path);
        }
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(run.harness.m_ui.m_messages.empty());
        QCOMPARE(ReadFile(path), QByteArray::fromStdString(Report(run.DeviceAt(0))));
    }

    void backGoesWhereTheDeviceCameFrom_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("toPortSelection");
        QTest::addColumn<bool>("port1Selected");
        // Only the known model with several ports returns to the port selection. The single port
        // and the unknown model go to the page before with port 1 selected again, and the last two
        // rows go there with port 1 left configured.
        QTest::newRow("one port") << "Zuvo Solo KX" << 1 << false << true;
        QTest::newRow("several ports") << "Termora KX 4" << 4 << true << false;
        QTest::newRow("several ports, unknown model") << "Vendor X Serial Box" << 4 << false << true;
        QTest::newRow("Linkra DV") << "Zuvo Linkra DV" << 1 << false << false;
        QTest::newRow("Linkra TRX, several ports") << "Zuvo Linkra TRX GSM" << 2 << false << false;
    }
    void backGoesWhereTheDeviceCameFrom() {
        QFETCH(QString, product);
        QFETCH(int, ports);
        QFETCH(bool, toPortSelection);
        QFETCH(bool, port1Selected);
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(ports, product.toStdString()));
        // All ports start as configured, so a selected port 1 after Back can only be the work of
        // Back.
        for (CPortData& port : devices.back()->m_ports) {
            port.m_nState = PORT_CONFIGURED;
        }
        Run run(std::move(devices));

        run.harness.Back();
        CWizardPage* expected = toPortSelection ? run.portSelection : run.before;
        QCOMPARE(run.harness.Active(), expected);
        // The target must also be the last page in the sheet's list: going back takes the pages
        // behind it off, both of them when the target is the port selection.
        QCOMPARE(run.harness.m_sheet.Pages().back(), expected);
        QCOMPARE(run.DeviceAt(0).GetPort(0).IsSelected(), port1Selected);
        // Ports after the first stay configured in all rows, whichever page Back leads to.
        for (int i = 1; i < ports; ++i) {
            QVERIFY(run.DeviceAt(0).GetPort(i).IsConfigured());
        }
    }

    void skipIsDisabledAndNextCreatesTheSavePageOnce() {
        std::vector<std::unique_ptr<CDeviceData>> devices;
        devices.push_back(Device(1, "Zuvo Solo KX"));
        Run run(std::move(devices));
        // Run switched the buttons on just before pushing the page, so a disabled Skip shows that
        // the page itself turned it off.
        QVERIFY(!run.harness.m_sheet.Button(CWizardSheet::ID_SKIP)->isEnabled());
        QVERIFY(run.harness.m_sheet.Button(CWizardSheet::ID_NEXT)->isEnabled());
        QVERIFY(run.harness.m_sheet.Button(CWizardSheet::ID_BACK)->isEnabled());

        run.harness.Next();
        QCOMPARE(run.harness.ActiveType(), unsigned(PAGE_SAVE));
        QCOMPARE(run.harness.Active()->GetDevice(), &run.DeviceAt(0));
        CWizardPage* save = run.harness.Active();
        run.harness.Back();
        QCOMPARE(run.harness.Active(), run.page);
        run.harness.Next();
        QCOMPARE(run.harness.Active(), save);
        // The second Next returned the same page object; the count confirms that the page was
        // asked for once and not made again and thrown away.
        QCOMPARE(int(std::count(run.harness.m_requested.begin(), run.harness.m_requested.end(),
                                unsigned(PAGE_SAVE))),
                 1);
    }
};

QTEST_MAIN(CConfigSummaryPageTest)
#include "ConfigSummaryPageTest.moc"
