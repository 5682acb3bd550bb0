// The save page against simulated devices: the run as the user watches it
// (status line, progress, Cancel and closing refused), the result page after
// success with what Finish opens or restarts, after failure with the report
// and Back saving again, and the login dialog when the device refuses the
// credentials.
#include "pages/SaveConfigPage.h"

#include "LabPageTestSupport.h"
#include "tests/wizard/ScreenshotSupport.h"
#include "util/Settings.h"
#include "util/StringTable.h"
#include "wizard/ReportEdit.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using zvtest::Text;

using json = nlohmann::json;

// The simulated device carries this address, Picked() finds the device by it, and the expected
// failure text and installer arguments repeat it, so all of them have to agree.
const char* const MAC = "02:00:00:62:00:01";

// Control ids as the tests look them up. IDC_REPORT is searched for in the report dialog, and the
// user name, password, OK and Cancel ids in the login dialog; the others belong to the wizard
// sheet.
const int IDC_TITLE = 1002;
const int IDC_HEADER = 1003;
const int IDC_BODY = 1028;
const int IDC_BOTTOM_LINE = 1029;
const int IDC_LOG_ON_WEB = 1032;
const int IDC_LOG_ON_COMMAND_LINE = 1033;
const int IDC_PROGRESS = 1039;
const int IDC_STATUS = 1047;
const int IDC_REGISTER = 1048;
const int IDC_CONFIGURE_ANOTHER = 1049;
const int IDC_RESULT_MESSAGE = 1053;
const int IDC_RESULT_ICON = 1054;
const int IDC_RESULT_TITLE = 1056;
const int IDC_LOGGED_NOTE = 1057;
const int IDC_VIEW_REPORT = 113;
const int IDC_NEXT_STEPS = 1123;
const int IDC_REPORT = 1000;
const int IDC_USER_NAME = 1037;
const int IDC_PASSWORD = 1044;
const int IDC_OK = 1;
const int IDC_CANCEL = 2;

// init() stores this as the registration address, and successfulSave() expects Finish to open
// exactly this text as its second address.
const char* const REGISTRATION = "https://register.zuvo.example/";

CSaveTiming Fast() { return zvlab::FastSaveTiming(); }

// A "\r\n" text as a label or the report shows it.
QString Shown(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The summary and the log separate their texts with "\r\n", so a string table text needs that
// ending before it can be compared with part of them.
std::string Line(int id) {
    return LoadString(id) + "\r\n";
}

}  // namespace

class CSaveConfigPageLabTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_h, so that the harness and its pages are destroyed first even if cleanup()
    // has not run; the pages talk to the devices simulated here.
    std::unique_ptr<zvtest::CPageLab> m_lab;
    std::unique_ptr<zvtest::CPageHarness> m_h;
    // Set by Open() and not deleted by the tests. It stays valid across Back, which lets
    // NextFromSummary() show the same object again.
    CSaveConfigPage* m_pPage = nullptr;
    CWizardPage* m_pSummary = nullptr;
    // Index of the simulated device within the lab, -1 until StartDevice() has succeeded.
    // ResetRequests() and the journal check in login() depend on it.
    int m_sim = -1;

    // Top-level keys in extra are added to the basic device or replace its values:
    // {{"rebootSeconds", 600}} keeps the name, address and four ports and changes just the reboot
    // time. A negative index from the lab means the device did not start.
    bool StartDevice(json extra = json::object()) {
        json device = zvlab::SimDevice(MAC, "Termora KX 4", "10.1.0.20", {{"ports", 4}});
        device.update(extra);
        m_sim = m_lab->Sim({device});
        return m_sim >= 0;
    }
    // The device as the discovery page leaves it, in the run's device list.
    CDeviceData* Picked() {
        // Needs StartDevice() first. A failed discovery gives null, which the tests check before
        // they touch the device. The list takes over the object, and the returned pointer only
        // borrows it.
        auto device = zvlab::PickedDevice(MAC, Fast().discovery);
        return device ? m_h->AddDevice(std::move(device)) : nullptr;
    }
    static void Static(CDeviceData& d, CIpAddress ip) {
        d.m_network.m_bDhcp = 0;
        d.m_network.m_ipAddress = ip;
        d.m_network.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
        d.m_network.m_ipGateway = CIpAddress(10, 1, 0, 1);
    }
    // Ports count from 0 here.
    static void Configure(CDeviceData& d, int port, int scenario) {
        CPortData& p = d.GetPort(port);
        p.m_nState = PORT_CONFIGURED;
        p.m_nScenario = scenario;
    }
    // From the summary page (a stand-in) to the save page, which starts saving.
    void Open(CDeviceData* device, unsigned int scenario) {
        // The summary page goes in first so that Back has a page to return to. Pushing the save
        // page starts the run, so the scenario, the installer directory, the device's settings and
        // any dialog handler must be in place before that.
        m_pSummary = m_h->Push(new zvtest::CStubPage(28), device);
        auto* page = new CSaveConfigPage(Fast());
        page->SetScenario(scenario);
        page->SetInstallerDirectory(m_lab->Lab().Dir() + "/installer");
        m_pPage = m_h->Push(page, device);
    }
    // The summary page's Next once more: the cached save page again.
    void NextFromSummary(CDeviceData* device) { m_h->Push(m_pPage, device); }
    // Runs the event loop while it waits, which the page needs for its timer and for results to
    // arrive. False means 90 seconds passed without an outcome; true says only that the run ended,
    // so the tests then ask IsSaved().
    bool WaitForResult() {
        return QTest::qWaitFor([this] { return !m_pPage->IsSavePending(); }, 90000);
    }

    QString Label(int id) const {
        auto* label = m_h->ControlAs<QLabel>(id);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // A control that does not exist counts as not visible, so a check for absence passes for it
    // too. QWidget::isVisible() also requires the sheet itself to be showing.
    bool Visible(int id) const {
        QWidget* w = m_h->Control(id);
        return w && w->isVisible();
    }
    QCheckBox* Check(int id) const { return m_h->ControlAs<QCheckBox>(id); }
    QProgressBar* Progress() const { return m_h->ControlAs<QProgressBar>(IDC_PROGRESS); }
    QPushButton* Button(int id) const { return m_h->m_sheet.Button(id); }
    // Clicks near the left edge, on the box itself, because the middle of a wide check box can lie
    // beyond its text, where Qt ignores the click. A failed QVERIFY2 leaves only this helper, and
    // the calling test runs on.
    void ClickCheck(int id) {
        QCheckBox* box = Check(id);
        QVERIFY2(box && box->isVisible(), qPrintable(QString::number(id)));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Each call presses Help again and reads the newest recorded topic, so it also proves that
    // Help still works at that moment. 0 means no topic was ever recorded.
    int LastHelpTopic() {
        m_h->Click(CWizardSheet::ID_HELP);
        return m_h->m_ui.m_helpTopics.empty() ? 0 : m_h->m_ui.m_helpTopics.back();
    }
    void Screenshot(const char* name) {
        QVERIFY(zvtest::SaveScreenshot(&m_h->m_sheet, QLatin1String(name)));
    }
    // A stand-in redirector installer that writes its arguments to a file.
    std::string Installer(int exitCode) {
        // Has to be the directory that Open() hands to the page.
        const std::string dir = m_lab->Lab().Dir() + "/installer";
        mkdir(dir.c_str(), 0755);
        const std::string args = dir + "/args.txt";
        const std::string path = dir + "/setup.exe";
        // Writes one argument per line, so a test can match whole arguments by their line ends.
        // The temporary stream is closed at the end of this statement; the script could not be run
        // while it was still open for writing.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                            << args << "'\nexit " << exitCode << "\n";
        // A newly created file has no execute permission, so without this the script could not be
        // started as a program. The caller gets the path of the argument file, not of the script.
        chmod(path.c_str(), 0755);
        return args;
    }
    // The device's web requests to the reset, oldest first.
    std::vector<json> ResetRequests() const {
        // The defaults given to value() let journal entries without these fields drop out instead
        // of throwing. The body must match in full, so other web requests are not counted.
        std::vector<json> lines;
        for (const json& line : m_lab->Lab().Journal(m_sim)) {
            if (line.value("http", false) && line.value("body", "") == "revert all=factory") {
                lines.push_back(line);
            }
        }
        return lines;
    }

private slots:
    void initTestCase() { QVERIFY(zvtest::ApplyScreenshotPalette()); }
    // Runs before every test and every data row, giving each a new lab and harness. The settings
    // object is shared by the whole process, so the registration address is stored again here
    // after configureAnotherDevice() has changed it.
    void init() {
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        m_h = std::make_unique<zvtest::CPageHarness>();
        CSettings::Instance().Set(CSettings::REGISTRATION_URL, REGISTRATION);
        m_pPage = nullptr;
    }
    // Also runs after a failed test, when a save may still be under way, so the page has to go
    // before the devices it is talking to.
    void cleanup() {
        m_h.reset();
        m_lab.reset();
    }

    // Redirected ports and a management server to finish on: the run
    // includes the installer, the estimate has its minute, and Finish opens
    // the server, the registration page, the web interface and telnet.
    void successfulSave() {
        QVERIFY(StartDevice());
        // The script must exist before Open() starts the run that calls it.
        const std::string argsFile = Installer(0);
        CDeviceData* device = Picked();
        QVERIFY(device);
        Static(*device, CIpAddress(10, 1, 0, 40));
        // Mapping ports to COM ports is what brings the installer into the run.
        for (int port : {0, 1}) {
            Configure(*device, port, SCENARIO_COMVIA);
            device->GetPort(port).m_bMapComPort = 1;
            device->GetPort(port).m_strComPort = port == 0 ? "COM5" : "COM6";
        }
        device->m_bFinishOnServer = true;
        device->m_ipServer = CIpAddress(10, 1, 0, 5);
        Open(device, SCENARIO_COMVIA);

        // Saving: the estimate as the range, the progress texts, no way out.
        QCOMPARE(Progress()->maximum(), 15 + 30 + 60);
        QCOMPARE(Progress()->value(), 0);
        QCOMPARE(Label(IDC_TITLE), QStringLiteral("Save Settings"));
        QCOMPARE(Label(IDC_HEADER), QStringLiteral("The configuration is being saved to your Termora KX 4."));
        QCOMPARE(Label(IDC_BODY), QString::fromStdString(FormatString(56, "Termora KX 4")));
        QCOMPARE(Label(IDC_BOTTOM_LINE), Text(33));
        for (int id : {IDC_BODY, IDC_PROGRESS, IDC_STATUS}) {
            QVERIFY(Visible(id));
        }
        for (int id : {IDC_RESULT_ICON, IDC_RESULT_TITLE, IDC_RESULT_MESSAGE, IDC_NEXT_STEPS,
                       IDC_REGISTER, IDC_LOG_ON_WEB, IDC_LOG_ON_COMMAND_LINE,
                       IDC_CONFIGURE_ANOTHER, IDC_VIEW_REPORT, IDC_LOGGED_NOTE}) {
            QVERIFY2(!Visible(id), qPrintable(QString::number(id)));
        }
        // Finish is already shown in place of Next but cannot be pressed until the save has
        // succeeded.
        QVERIFY(Button(CWizardSheet::ID_FINISH)->isVisible());
        QVERIFY(!Button(CWizardSheet::ID_FINISH)->isEnabled());
        QVERIFY(!Button(CWizardSheet::ID_BACK)->isEnabled());
        QVERIFY(!Button(CWizardSheet::ID_CANCEL)->isEnabled());
        QCOMPARE(m_pPage->GetStep(), 3);
        // Waits until the run is well under way, so that the screenshot and the attempts to leave
        // below hit a save in progress and not its first moment.
        QTRY_COMPARE_WITH_TIMEOUT(Label(IDC_STATUS), QStringLiteral("Termora KX 4: Waiting for device..."),
                                  30000);
        Screenshot("page122-saving");
        QCOMPARE(LastHelpTopic(), 1630);

        // Four separate ways out: the button, the Escape key, closing the window, and the dialog's
        // own reject(), to which Qt also leads Escape and closing. The sheet must stay open on the
        // same page, with the save still running.
        m_h->Click(CWizardSheet::ID_CANCEL);
        QTest::keyClick(&m_h->m_sheet, Qt::Key_Escape);
        m_h->m_sheet.close();
        m_h->m_sheet.reject();
        QVERIFY(m_h->m_sheet.isVisible());
        // QCOMPARE wants the same type on both sides, hence the cast to the base class.
        QCOMPARE(m_h->Active(), static_cast<CWizardPage*>(m_pPage));
        QVERIFY(m_pPage->IsSavePending());

        // The result.
        QVERIFY(WaitForResult());
        QVERIFY2(m_pPage->IsSaved(), (m_pPage->Summary() + m_pPage->Log()).c_str());
        QCOMPARE(Label(IDC_TITLE), QStringLiteral("Congratulations!"));
        QCOMPARE(Label(IDC_HEADER), QStringLiteral("You have successfully completed the Zuvo Device Setup Wizard."));
        QCOMPARE(Label(IDC_RESULT_TITLE), QStringLiteral("Saved configuration successfully."));
        QCOMPARE(Label(IDC_RESULT_MESSAGE), Shown(m_pPage->Summary()));
        // The result names the address the device has after the save, not the one it was found at.
        QVERIFY(Label(IDC_RESULT_MESSAGE).contains(QStringLiteral("http://10.1.0.40")));
        QCOMPARE(Label(IDC_BOTTOM_LINE), Text(30));
        QCOMPARE(Progress()->value(), Progress()->maximum());
        // Together these two lists are the success layout: the progress controls are gone, the
        // follow-up choices are there, and the report button and its note stay hidden because they
        // belong to failure.
        for (int id : {IDC_RESULT_ICON, IDC_RESULT_TITLE, IDC_RESULT_MESSAGE, IDC_NEXT_STEPS,
                       IDC_REGISTER, IDC_LOG_ON_WEB, IDC_LOG_ON_COMMAND_LINE,
                       IDC_CONFIGURE_ANOTHER}) {
            QVERIFY2(Visible(id), qPrintable(QString::number(id)));
        }
        for (int id : {IDC_BODY, IDC_PROGRESS, IDC_STATUS, IDC_VIEW_REPORT, IDC_LOGGED_NOTE}) {
            QVERIFY2(!Visible(id), qPrintable(QString::number(id)));
        }
        QCOMPARE(Check(IDC_REGISTER)->text(), QStringLiteral("Register my Termora KX 4 on the Zuvo website"));
        // Registration is offered checked. The web interface is not, unlike in
        // configureAnotherDevice(), where the scenario is the custom one.
        QVERIFY(Check(IDC_REGISTER)->isChecked());
        QVERIFY(!Check(IDC_LOG_ON_WEB)->isChecked());
        QVERIFY(Button(CWizardSheet::ID_FINISH)->isEnabled());
        // A saved configuration cannot be gone back on, while Cancel, locked during the run, works
        // again.
        QVERIFY(!Button(CWizardSheet::ID_BACK)->isEnabled());
        QVERIFY(Button(CWizardSheet::ID_CANCEL)->isEnabled());
        // The step moves from 3 to 4 only with success; failedSaveAndRetry() still finds 3 at its
        // end.
        QCOMPARE(m_pPage->GetStep(), 4);
        QCOMPARE(LastHelpTopic(), 1630);
        std::ifstream args(argsFile);
        std::stringstream installed;
        installed << args.rdbuf();
        // Both arguments are searched for as neighbouring whole lines, so others may stand before
        // or after them.
        QVERIFY2(installed.str().find("/ip=10.1.0.40\n/mac=02:00:00:62:00:01\n") != std::string::npos,
                 installed.str().c_str());
        Screenshot("page122-success");

        ClickCheck(IDC_LOG_ON_WEB);
        ClickCheck(IDC_LOG_ON_COMMAND_LINE);
        m_h->Click(CWizardSheet::ID_FINISH);
        // The order counts: first the server, then the registration page, then the device's own
        // web interface at its new address. Telnet is recorded in a list of its own.
        QCOMPARE(m_h->m_ui.m_urls, (QStringList{QStringLiteral("http://10.1.0.5"),
                                                QString::fromLatin1(REGISTRATION),
                                                QStringLiteral("http://10.1.0.40")}));
        QCOMPARE(m_h->m_ui.m_telnetHosts, QStringList{QStringLiteral("10.1.0.40")});
        QCOMPARE(m_h->m_sheet.result(), int(QDialog::Accepted));
        QVERIFY(!m_h->m_sheet.isVisible());
    }

    // Custom configuration: the web interface comes checked. Without a
    // registration address there is no such box and nothing to open; the
    // wizard starts over with no devices and stays open.
    void configureAnotherDevice() {
        QVERIFY(StartDevice());
        // Replaces what init() stored, before the page is opened; the next init() puts it back.
        CSettings::Instance().Set(CSettings::REGISTRATION_URL, "");
        CDeviceData* device = Picked();
        QVERIFY(device);
        Static(*device, CIpAddress(10, 1, 0, 20));
        Configure(*device, 0, SCENARIO_CUSTOM);
        Open(device, SCENARIO_CUSTOM);
        QVERIFY(WaitForResult());
        QVERIFY2(m_pPage->IsSaved(), (m_pPage->Summary() + m_pPage->Log()).c_str());
        QVERIFY(!Visible(IDC_REGISTER));
        QVERIFY(Check(IDC_LOG_ON_WEB)->isChecked());
        QVERIFY(!Check(IDC_CONFIGURE_ANOTHER)->isChecked());
        // Checked in addition to the web interface, so Finish has to open that first and start
        // over as well.
        ClickCheck(IDC_CONFIGURE_ANOTHER);
        m_h->Click(CWizardSheet::ID_FINISH);

        QCOMPARE(m_h->m_ui.m_urls, QStringList{QStringLiteral("http://10.1.0.20")});
        QVERIFY(m_h->m_ui.m_telnetHosts.isEmpty());
        QVERIFY(m_h->m_sheet.isVisible());
        QCOMPARE(m_h->m_sheet.CurrentIndex(), 0);
        QCOMPARE(m_h->Active(), m_h->m_sheet.Pages().front());
        // The list owned the device, so the local pointer must not be used from here on.
        QVERIFY(m_h->m_app.m_devices.empty());
        QVERIFY(m_h->m_sheet.Button(CWizardSheet::ID_CANCEL)->isEnabled());
    }

    // The device never comes back from its reboot. The bar rests one short
    // of its end however long the run takes; the report holds the log; Back
    // and Next run the whole save again with fresh texts.
    void failedSaveAndRetry() {
        // Ten minutes is far beyond the 90 seconds WaitForResult() allows, so the device stays
        // away through the first run and the retry.
        QVERIFY(StartDevice({{"rebootSeconds", 600}}));
        CDeviceData* device = Picked();
        QVERIFY(device);
        Static(*device, CIpAddress(10, 1, 0, 20));
        Configure(*device, 0, SCENARIO_TCP_SERVER);
        Open(device, SCENARIO_TCP_SERVER);
        // 15 + 30: no port is mapped to a COM port, so the installer's 60 is not part of the range
        // as it is in successfulSave().
        QCOMPARE(Progress()->maximum(), 45);
        // Sends 60 ticks at once against a range of 45, more than enough to reach the end. The bar
        // must hold at 44, since a full bar would announce a result that is not there yet.
        for (int i = 0; i < 60; ++i) {
            m_pPage->MessageTarget().PostMessage(zv::MSG_TIMER, CSaveWorkflow::PROGRESS_TIMER_ID, 0);
        }
        // The ticks are only queued, so the value has to be awaited with the event loop running.
        QTRY_COMPARE(Progress()->value(), 44);
        QVERIFY(m_pPage->IsSavePending());

        QVERIFY(WaitForResult());
        QVERIFY(!m_pPage->IsSaved());
        // Compared in full: the text naming the device, then one line with the reason, and nothing
        // else.
        QCOMPARE(m_pPage->Summary(), FormatString(52, MAC) + "\r\n" + Line(5052));
        QCOMPARE(Label(IDC_RESULT_TITLE), QStringLiteral("Failed to save configuration."));
        QCOMPARE(Label(IDC_RESULT_MESSAGE), Shown(m_pPage->Summary()));
        QCOMPARE(Label(IDC_BOTTOM_LINE), QStringLiteral("To retry, click Back."));
        QCOMPARE(Label(IDC_TITLE), QStringLiteral("Save Settings"));
        QCOMPARE(Label(IDC_HEADER),
                 QStringLiteral("The configuration could not be saved to your Termora KX 4."));
        // The end of the run fills the bar even after a failure, although it is hidden by then.
        QCOMPARE(Progress()->value(), 45);
        for (int id : {IDC_RESULT_ICON, IDC_RESULT_TITLE, IDC_RESULT_MESSAGE, IDC_VIEW_REPORT,
                       IDC_LOGGED_NOTE}) {
            QVERIFY2(Visible(id), qPrintable(QString::number(id)));
        }
        for (int id : {IDC_BODY, IDC_PROGRESS, IDC_STATUS, IDC_NEXT_STEPS, IDC_REGISTER,
                       IDC_LOG_ON_WEB, IDC_LOG_ON_COMMAND_LINE, IDC_CONFIGURE_ANOTHER}) {
            QVERIFY2(!Visible(id), qPrintable(QString::number(id)));
        }
        // After a failure Back is the way on, and Finish stays visible but locked. After success
        // it is the other way round.
        QVERIFY(Button(CWizardSheet::ID_BACK)->isEnabled());
        QVERIFY(Button(CWizardSheet::ID_FINISH)->isVisible());
        QVERIFY(!Button(CWizardSheet::ID_FINISH)->isEnabled());
        QVERIFY(Button(CWizardSheet::ID_CANCEL)->isEnabled());
        QCOMPARE(m_pPage->GetStep(), 3);
        QCOMPARE(LastHelpTopic(), 1600);
        Screenshot("page122-failure");

        QString reportTitle, report;
        // Called in place of waiting for a user, so it must be set before the click that opens the
        // dialog. If the edit is not found, report stays empty and the comparison below fails.
        m_h->m_ui.m_dialogHandler = [&](QDialog* dialog) {
            reportTitle = dialog->windowTitle();
            if (auto* edit = FindControlAs<CReportEdit>(dialog, IDC_REPORT)) {
                report = edit->toPlainText();
            }
            zvtest::SaveScreenshot(dialog, QStringLiteral("dialog148"));
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(m_h->Control(IDC_VIEW_REPORT), Qt::LeftButton);
        QCOMPARE(reportTitle, QStringLiteral("Error Report"));
        QCOMPARE(report, Shown(m_pPage->Log()));
        // The log of this run begins with a reset that worked, so the failure came after it. The
        // retry below fails at the reset itself.
        QVERIFY(report.startsWith(Text(28) + QStringLiteral("Reset factory defaults successfully.\n")));
        // The handler refers to local variables of this test, while the harness that holds it
        // lives on until cleanup().
        m_h->m_ui.m_dialogHandler = nullptr;

        m_h->Back();
        QCOMPARE(m_h->Active(), m_pSummary);
        // Leaving the page drops the old outcome at once. Otherwise WaitForResult() would return
        // immediately on the retry with the result of the first run.
        QVERIFY(m_pPage->IsSavePending());
        NextFromSummary(device);
        QCOMPARE(m_h->Active(), static_cast<CWizardPage*>(m_pPage));
        QCOMPARE(Progress()->value(), 0);
        QCOMPARE(Label(IDC_HEADER), QStringLiteral("The configuration is being saved to your Termora KX 4."));
        // Texts from the first run must be gone before the second adds its own.
        QVERIFY(m_pPage->Log().empty() && m_pPage->Summary().empty());
        QVERIFY(!Visible(IDC_RESULT_TITLE));
        QVERIFY(!Button(CWizardSheet::ID_CANCEL)->isEnabled());
        // Still rebooting: this time the reset is what fails.
        QVERIFY(WaitForResult());
        QVERIFY(!m_pPage->IsSaved());
        // rfind() from position 0 can match only at the start, so this means "begins with". The
        // text about the device not coming back must not appear, because the retry did not get
        // that far.
        QCOMPARE(m_pPage->Summary().rfind(Line(48), 0), size_t(0));
        QVERIFY(m_pPage->Summary().find(FormatString(52, MAC)) == std::string::npos);
    }

    void login_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("right password after a refusal") << true;
        QTest::newRow("cancelled") << false;
    }
    // The device refuses the factory password: the login dialog comes up on
    // the UI thread, the password box focused, and is asked once.
    void login() {
        QFETCH(bool, answer);
        // Any password but the factory one makes the device refuse the first reset.
        QVERIFY(StartDevice({{"password", "secret"}}));
        CDeviceData* device = Picked();
        QVERIFY(device);
        Static(*device, CIpAddress(10, 1, 0, 20));
        Configure(*device, 0, SCENARIO_TCP_SERVER);
        QThread* dialogThread = nullptr;
        QString caption;
        QString shownUserName;
        bool passwordFocused = false;
        // Returns a value, so QVERIFY and QCOMPARE, which leave with a plain return, cannot be
        // used inside. It stores what it sees, and the test checks that after the run.
        m_h->m_ui.m_dialogHandler = [&](QDialog* dialog) {
            dialogThread = QThread::currentThread();
            caption = dialog->windowTitle();
            auto* user = FindControlAs<QLineEdit>(dialog, IDC_USER_NAME);
            auto* pass = FindControlAs<QLineEdit>(dialog, IDC_PASSWORD);
            // Rejecting ends the login instead of crashing, and passwordFocused stays false, so
            // the test fails further down.
            if (!user || !pass) {
                return int(QDialog::Rejected);
            }
            shownUserName = user->text();
            // Read before typing, while the box is still empty.
            passwordFocused = dialog->focusWidget() == pass && pass->text().isEmpty();
            // The right password is typed in the cancelled row too, so that row shows that Cancel
            // discards it.
            QTest::keyClicks(pass, QStringLiteral("secret"));
            // A real button click, so the returned result is the one the dialog set itself.
            QTest::mouseClick(FindControlAs<QPushButton>(dialog, answer ? IDC_OK : IDC_CANCEL),
                              Qt::LeftButton);
            return dialog->result();
        };
        Open(device, SCENARIO_TCP_SERVER);
        QVERIFY(WaitForResult());

        QCOMPARE(m_h->m_ui.m_dialogTitles.size(), size_t(1));
        QCOMPARE(caption, QStringLiteral("Connect to 10.1.0.20"));
        QCOMPARE(dialogThread, QThread::currentThread());
        // The web login names its user, so only the password is asked for.
        QCOMPARE(shownUserName, QStringLiteral("root"));
        QVERIFY(passwordFocused);
        const std::vector<json> resets = ResetRequests();
        // Guards front() and back(), which need at least one entry.
        QVERIFY(!resets.empty());
        QCOMPARE(resets.front().value("status", 0), 401);
        if (answer) {
            QVERIFY2(m_pPage->IsSaved(), (m_pPage->Summary() + m_pPage->Log()).c_str());
            // Refused with the factory password, then accepted with the typed one.
            QCOMPARE(resets.back().value("status", 0), 200);
            QCOMPARE(resets.back().value("user", ""), std::string("root"));
        } else {
            QVERIFY(!m_pPage->IsSaved());
            QCOMPARE(m_pPage->Summary().rfind(Line(48), 0), size_t(0));
            // After Cancel no reset may have been accepted, so every recorded one still carries
            // the refusal.
            for (const json& line : resets) {
                QCOMPARE(line.value("status", 0), 401);
            }
        }
        // The password reaches neither the texts nor the device's journal.
        QVERIFY(m_pPage->Log().find("secret") == std::string::npos);
        QVERIFY(m_pPage->Summary().find("secret") == std::string::npos);
        // Reads the journal as raw text and not through Journal(), so the password would be found
        // in whichever field it stood.
        std::ifstream journal(m_lab->Lab().JournalPath(m_sim));
        std::stringstream lines;
        lines << journal.rdbuf();
        // A missing or empty journal would make the next check pass without having searched
        // anything.
        QVERIFY(!lines.str().empty());
        QVERIFY(lines.str().find("secret") == std::string::npos);
    }
};

ZV_LAB_QTEST_MAIN(CSaveConfigPageLabTest)
#include "SaveConfigPageLabTest.moc"
