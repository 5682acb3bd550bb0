/*
 * Runs the save and then reports its result on one page, driven by two flags: m_bSavePending (a
 * save is due or running) and m_bSaved (how the last one ended). OnSetActive starts a
 * CSaveWorkflow when a save is pending. Its progress, timer and completion messages come back
 * through m_target to OnMessage. OnSaveComplete joins the worker, copies its summary and log, and
 * flips the flags. Handlers change member texts and flags, RefreshLayout picks the visible
 * controls from them, and WriteTexts copies them into the controls, so it has to run last. Finish
 * works only after a successful save, while Back re-arms it.
 */
#include "pages/SaveConfigPage.h"

#include "config/DeviceData.h"
#include "pages/ErrorReportDialog.h"
#include "util/Settings.h"
#include "util/StringTable.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {

// String table ids for LoadString and FormatString. The _BRIDGE ids, and IDS_REGISTER_DEVICES,
// replace their plain counterparts in the serial bridge scenario, where the texts do not take the
// product name.
const int IDS_PRODUCT = 10;
const int IDS_MAKER = 11;
const int IDS_LOG_ON_WEB = 22;
const int IDS_REGISTER_DEVICE = 23;
const int IDS_SAVED = 24;
const int IDS_SAVE_FAILED = 25;
const int IDS_CLOSE_HINT = 30;
const int IDS_RETRY_HINT = 31;
const int IDS_PLEASE_WAIT = 33;
const int IDS_SAVING_BODY = 56;
const int IDS_LOG_ON_COMMAND_LINE = 94;
const int IDS_SAVE_TITLE = 5099;
const int IDS_CONGRATULATIONS = 5100;
const int IDS_SAVING_HEADER = 5101;
const int IDS_COMPLETED = 5102;
const int IDS_SAVING_HEADER_BRIDGE = 5108;
const int IDS_SAVING_BODY_BRIDGE = 5110;
const int IDS_REGISTER_DEVICES = 5112;
const int IDS_FAILED_HEADER = 5620;
const int IDS_FAILED_HEADER_BRIDGE = 5621;

// Control ids of the dialog template. Lookups by these ids are checked for null, so a control that
// is absent is skipped.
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

const uint32_t BUTTONS_SAVING = 8;         // Finish shown disabled, no Back
const uint32_t BUTTONS_SAVED = 4;          // Finish
const uint32_t BUTTONS_FAILED = 1 | 8;     // Back, Finish disabled

const int SHOW_NORMAL = 1;

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// Labels show "\r\n" texts line by line.
QString Shown(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The second argument is a pixel ratio. A fixed 2.0 is used here instead of asking a widget for
// its own.
CDib StandardIcon(QStyle::StandardPixmap which) {
    CDib dib;
    dib.LoadStandardIcon(which, 2.0);
    return dib;
}

// The address the device is reached at after the save: the one chosen for
// it, else the one it was found at; empty when it has neither.
std::string ReachableAddress(const CDeviceData& device) {
    if (!device.m_network.m_ipAddress.IsZero()) {
        return device.m_network.m_ipAddress.ToString();
    }
    if (!device.Discovered().m_ipAddress.IsZero()) {
        return device.Discovered().m_ipAddress.ToString();
    }
    return std::string();
}

// A desktop opener wants a scheme; a bare address means a web page.
std::string WithScheme(const std::string& address) {
    // A text with "://" anywhere in it passes unchanged, so a scheme that is already there is not
    // doubled.
    return address.find("://") == std::string::npos ? "http://" + address : address;
}

// Both conditions must hold for one and the same port: a port whose scenario is SCENARIO_COMVIA
// but which is not configured does not count. A null device gives false.
bool HasRedirectedPort(const CDeviceData* device) {
    if (!device) {
        return false;
    }
    return std::any_of(device->m_ports.begin(), device->m_ports.end(), [](const CPortData& port) {
        return port.IsConfigured() && port.m_nScenario == SCENARIO_COMVIA;
    });
}

}  // namespace

// The prompt asks for its parent window through the lambda each time, because no widget exists yet
// during construction. Until there is one the parent is null.
CSaveConfigPage::CSaveConfigPage(const CSaveTiming& timing)
    : CWizardPage(IDD),
      m_timing(timing),
      m_prompt([this]() -> QWidget* { return Widget() ? Widget()->window() : nullptr; }) {
    m_target.SetHandler([this](const zv::Message& message) { OnMessage(message); });
}

CSaveConfigPage::~CSaveConfigPage() {
    // A worker waiting for the login dialog gets "cancelled" and goes on to
    // its end; only then is it joined.
    m_prompt.Close();
    m_pWorkflow.reset();
    // The handler captures this, so it is dropped once the worker is joined and before the members
    // it would touch are destroyed.
    m_target.SetHandler(nullptr);
}

bool CSaveConfigPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    // The icons are kept as members and loaded once; a repeated initialisation reuses them.
    if (m_iconInformation.IsEmpty()) {
        m_iconInformation = StandardIcon(QStyle::SP_MessageBoxInformation);
        m_iconError = StandardIcon(QStyle::SP_MessageBoxCritical);
    }
    SetTitleFont(IDC_RESULT_TITLE);
    // Product names and device replies are shown as they are, never as markup.
    for (int id : {IDC_TITLE, IDC_HEADER, IDC_BODY, IDC_BOTTOM_LINE, IDC_STATUS, IDC_RESULT_TITLE,
                   IDC_RESULT_MESSAGE}) {
        if (auto* label = GetDlgItemAs<QLabel>(id)) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    m_progress = GetDlgItemAs<QProgressBar>(IDC_PROGRESS);
    m_checkRegister = GetDlgItemAs<QCheckBox>(IDC_REGISTER);
    m_checkWeb = GetDlgItemAs<QCheckBox>(IDC_LOG_ON_WEB);
    m_checkCommandLine = GetDlgItemAs<QCheckBox>(IDC_LOG_ON_COMMAND_LINE);
    m_checkConfigureAnother = GetDlgItemAs<QCheckBox>(IDC_CONFIGURE_ANOTHER);
    // The members follow the boxes at once, so a later refresh keeps what
    // the user ticked.
    const std::pair<QCheckBox*, bool*> boxes[] = {
        {m_checkRegister, &m_bRegister},
        {m_checkWeb, &m_bLogOnWeb},
        {m_checkCommandLine, &m_bLogOnCommandLine},
        {m_checkConfigureAnother, &m_bConfigureAnother},
    };
    for (const auto& [box, member] : boxes) {
        if (box) {
            // A plain copy of the pointer, since C++17 does not let a lambda capture a structured
            // binding. It points at a member of this page, and the page is also the connection's
            // context, so the slot cannot outlive it.
            bool* flag = member;
            connect(box, &QCheckBox::toggled, this, [flag](bool checked) { *flag = checked; });
        }
    }
    if (auto* report = GetDlgItemAs<QPushButton>(IDC_VIEW_REPORT)) {
        connect(report, &QPushButton::clicked, this, &CSaveConfigPage::OnViewReport);
    }
    // Puts the default ticks into the boxes; the title stays as the template has it until
    // OnSetActive sets one.
    WriteTexts();
    return true;
}

// The application's list comes first, then the page's own device. The result can be null when both
// are missing, so callers check it.
CDeviceData* CSaveConfigPage::FirstDevice() const {
    CSetupWizardApp* app = GetApp();
    if (app && !app->m_devices.empty()) {
        return app->m_devices.front().get();
    }
    return m_pDevice;
}

// Compares addresses and never dereferences the argument, so a stale pointer can be passed in.
// Without an application only m_pDevice counts as known; null never does.
bool CSaveConfigPage::DeviceKnown(const CDeviceData* device) const {
    CSetupWizardApp* app = GetApp();
    if (!app) {
        return device != nullptr && device == m_pDevice;
    }
    const std::vector<CDeviceData*> devices = app->Devices();
    return device != nullptr && std::find(devices.begin(), devices.end(), device) != devices.end();
}

// Prepares the texts for the scenario and starts the save if one is due. Coming back to a page
// that already shows a result starts nothing, because m_bSavePending is false by then.
bool CSaveConfigPage::OnSetActive() {
    CWizardPage::OnSetActive();
    const CDeviceData* device = FirstDevice();
    const std::string product = device ? device->m_strProductName : std::string();

    FormatItemWithDeviceWord(IDC_BOTTOM_LINE);
    SetTitleFont(IDC_BOTTOM_LINE);
    m_strHeaderTitle = Text(IDS_SAVE_TITLE);
    if (m_nScenario == SCENARIO_SERIAL_BRIDGE) {
        m_strHeader = Text(IDS_SAVING_HEADER_BRIDGE);
        m_strBody = Text(IDS_SAVING_BODY_BRIDGE);
    } else {
        m_strHeader = QString::fromStdString(FormatString(IDS_SAVING_HEADER, product.c_str()));
        m_strBody = QString::fromStdString(FormatString(IDS_SAVING_BODY, product.c_str()));
    }
    SetDlgItemText(IDC_LOG_ON_COMMAND_LINE, Text(IDS_LOG_ON_COMMAND_LINE));
    SetDlgItemText(IDC_LOG_ON_WEB, Text(IDS_LOG_ON_WEB));
    // The registration box gets its label only when there is a registration address; RefreshLayout
    // hides the box otherwise.
    if (!CSettings::Instance().RegistrationUrl().empty()) {
        const std::string maker = LoadString(IDS_MAKER);
        SetDlgItemText(IDC_REGISTER,
                       QString::fromStdString(
                           m_nScenario == SCENARIO_SERIAL_BRIDGE
                               ? FormatString(IDS_REGISTER_DEVICES, maker.c_str())
                               : FormatString(IDS_REGISTER_DEVICE, product.c_str(), maker.c_str())));
    }
    // Set on every activation, so in this scenario the web box is ticked again even if the user
    // had cleared it earlier.
    if (m_nScenario == SCENARIO_CUSTOM) {
        m_bLogOnWeb = true;
    }
    // The second test keeps one run at a time: a page activated again while the worker is busy
    // must not replace the workflow under it.
    if (m_bSavePending && !m_pWorkflow) {
        StartSave();
    }
    // RefreshLayout also sets the bottom line and, once the save has ended, the result texts, so
    // it has to come before WriteTexts.
    RefreshLayout();
    WriteTexts();
    return true;
}

// Builds a fresh workflow for all devices of the application, or for m_pDevice alone when that
// list is empty, and resets what the previous run left behind. The workflow gets pointers to
// m_target and m_prompt, which must stay alive until it is joined.
void CSaveConfigPage::StartSave() {
    CSetupWizardApp* app = GetApp();
    std::vector<CDeviceData*> devices = app ? app->Devices() : std::vector<CDeviceData*>{};
    if (devices.empty() && m_pDevice) {
        devices.push_back(m_pDevice);
    }
    m_pWorkflow = std::make_unique<CSaveWorkflow>(
        std::move(devices), static_cast<int>(m_nScenario), app ? app->GetWindowsVersionKind() : 0,
        &m_target, &m_prompt, m_timing);
    if (!m_installerDirectory.empty()) {
        m_pWorkflow->SetInstallerDirectory(m_installerDirectory);
    }
    // Taken before the start so that the first timer tick already has an end to count towards.
    m_nProgressTotal = m_pWorkflow->EstimateProgressTotal();
    m_nProgressPos = 0;
    m_bSaved = true;
    m_strSummary.clear();
    m_strLog.clear();
    m_strStatus.clear();
    m_strResultTitle.clear();
    m_strResultMessage.clear();
    // Last, because the worker may report as soon as it runs, and the resets above would otherwise
    // wipe out its first results.
    m_pWorkflow->Start();
}

// Sorts what arrives at m_target. For progress, wParam is a string table id and lParam the
// device's address; for completion, a non-zero lParam means the save succeeded. Other messages are
// ignored.
void CSaveConfigPage::OnMessage(const zv::Message& message) {
    if (message.id == CSaveWorkflow::UpdateProgressMessage()) {
        OnUpdateProgress(static_cast<int>(message.wParam),
                         reinterpret_cast<const CDeviceData*>(message.lParam));
    } else if (message.id == zv::MSG_TIMER && message.wParam == CSaveWorkflow::PROGRESS_TIMER_ID) {
        OnTimer();
    } else if (message.id == CSaveWorkflow::CompleteMessage()) {
        OnSaveComplete(message.lParam != 0);
    }
}

void CSaveConfigPage::OnUpdateProgress(int textId, const CDeviceData* device) {
    // Only devices of this run: the pointer came across a thread.
    if (!m_pWorkflow || !DeviceKnown(device)) {
        return;
    }
    // The status line reads "product: step", which tells apart the devices of a run with several.
    m_strStatus = QString::fromStdString(device->m_strProductName) + QStringLiteral(": ") +
                  Text(textId);
    WriteTexts();
}

void CSaveConfigPage::OnTimer() {
    if (!m_pWorkflow) {
        // A tick that was already queued when the run ended.
        m_target.KillTimer(CSaveWorkflow::PROGRESS_TIMER_ID);
        return;
    }
    const int before = m_nProgressPos;
    // The bar rests one short of its end until the run reports; a timer the
    // worker restarts after the login dialog does not push it further.
    if (before + 1 < m_nProgressTotal) {
        // With a total of 10 the position climbs from 0 to 9. The tick that finds 8 sets 9, and
        // since 8 + 2 reaches 10 it also stops the timer. A restarted timer finds 9, leaves it
        // there and stops again.
        m_nProgressPos = before + 1;
    }
    if (before + 2 >= m_nProgressTotal) {
        m_target.KillTimer(CSaveWorkflow::PROGRESS_TIMER_ID);
    }
    WriteTexts();
}

// Ends the run on the page's side. The worker's results are fetched, then the flags are set, then
// the layout is chosen from them, and only then are the header texts written.
void CSaveConfigPage::OnSaveComplete(bool saved) {
    m_target.KillTimer(CSaveWorkflow::PROGRESS_TIMER_ID);
    if (m_pWorkflow) {
        // The worker ends right after posting this: the join is short.
        m_pWorkflow->Join();
        // Read after the join, when the worker no longer writes them, and copied before the reset,
        // which destroys their source.
        m_strSummary = m_pWorkflow->Summary();
        m_strLog = m_pWorkflow->Log();
        // A null workflow is what tells OnTimer, OnUpdateProgress and OnWizardBack that the run is
        // over.
        m_pWorkflow.reset();
    }
    m_bSaved = saved;
    m_nProgressPos = m_nProgressTotal;
    m_bSavePending = false;
    // Needs the flags, the summary and the log from above: they decide between success and failure
    // and whether the report button appears.
    RefreshLayout();
    if (saved) {
        if (HasRedirectedPort(m_pDevice)) {
            if (CSetupWizardApp* app = GetApp()) {
                app->ShowRedirectorHelp();
            }
        }
        m_strHeaderTitle = Text(IDS_CONGRATULATIONS);
        m_strHeader = QString::fromStdString(
            FormatString(IDS_COMPLETED, LoadString(IDS_PRODUCT).c_str()));
    } else if (m_nScenario == SCENARIO_SERIAL_BRIDGE) {
        // "is being saved" would be a promise the run did not keep.
        m_strHeader = Text(IDS_FAILED_HEADER_BRIDGE);
    } else {
        const CDeviceData* device = FirstDevice();
        m_strHeader = QString::fromStdString(FormatString(
            IDS_FAILED_HEADER, device ? device->m_strProductName.c_str() : ""));
    }
    WriteTexts();
    // While saving the page had nothing to focus; the result has its check
    // boxes or its report button, and a keyboard user starts there.
    QWidget* focus = QApplication::focusWidget();
    // Focus moves only if nobody usable holds it: no widget at all, the page itself, or one that
    // was just disabled or hidden. A page that is not visible leaves the focus alone.
    if (Widget() && Widget()->isVisible() &&
        (!focus || focus == Widget() || !focus->isEnabled() || !focus->isVisible())) {
        FocusFirstControl();
    }
}

// Shows one of three states: saving, saved or failed. It switches controls and buttons directly
// but puts texts only into members, so each caller follows it with WriteTexts.
void CSaveConfigPage::RefreshLayout() {
    auto show = [this](std::initializer_list<int> ids, bool visible) {
        for (int id : ids) {
            if (QWidget* w = GetDlgItem(id)) {
                w->setVisible(visible);
            }
        }
    };
    QPushButton* cancel = GetSheet() ? GetSheet()->Button(CWizardSheet::ID_CANCEL) : nullptr;
    if (m_bSavePending) {
        SetStep(3);
        show({IDC_BODY, IDC_PROGRESS, IDC_STATUS}, true);
        show({IDC_RESULT_ICON, IDC_RESULT_TITLE, IDC_RESULT_MESSAGE, IDC_NEXT_STEPS, IDC_REGISTER,
              IDC_LOG_ON_WEB, IDC_LOG_ON_COMMAND_LINE, IDC_CONFIGURE_ANOTHER, IDC_VIEW_REPORT,
              IDC_LOGGED_NOTE},
             false);
        m_strBottomLine = Text(IDS_PLEASE_WAIT);
        SetWizardButtonsEx(BUTTONS_SAVING);
        if (cancel) {
            // Matches OnQueryCancel, which refuses for as long as the save is pending. Both result
            // states enable the button again.
            cancel->setEnabled(false);
        }
        return;
    }
    show({IDC_BODY, IDC_PROGRESS, IDC_STATUS}, false);
    show({IDC_RESULT_ICON, IDC_RESULT_TITLE, IDC_RESULT_MESSAGE}, true);
    if (cancel) {
        cancel->setEnabled(true);
    }
    auto* icon = GetDlgItemAs<CDibStatic>(IDC_RESULT_ICON);
    m_strResultMessage = Shown(m_strSummary);
    if (m_bSaved) {
        SetStep(4);
        if (icon) {
            icon->SetDib(m_iconInformation);
        }
        const CDeviceData* device = FirstDevice();
        const bool reachable = device && !ReachableAddress(*device).empty();
        show({IDC_NEXT_STEPS, IDC_CONFIGURE_ANOTHER}, true);
        // Hiding a box does not clear its member, so m_bLogOnWeb can stay true for a device
        // without an address; OnWizardFinish therefore checks the address again.
        show({IDC_LOG_ON_WEB, IDC_LOG_ON_COMMAND_LINE}, reachable);
        show({IDC_REGISTER}, !CSettings::Instance().RegistrationUrl().empty());
        show({IDC_VIEW_REPORT, IDC_LOGGED_NOTE}, false);
        m_strResultTitle = Text(IDS_SAVED);
        m_strBottomLine = Text(IDS_CLOSE_HINT);
        SetWizardButtonsEx(BUTTONS_SAVED);
    } else {
        SetStep(3);
        if (icon) {
            icon->SetDib(m_iconError);
        }
        show({IDC_NEXT_STEPS, IDC_CONFIGURE_ANOTHER, IDC_LOG_ON_WEB, IDC_LOG_ON_COMMAND_LINE,
              IDC_REGISTER},
             false);
        // The report button and its note appear only if the run logged something to show.
        show({IDC_VIEW_REPORT, IDC_LOGGED_NOTE}, !m_strLog.empty());
        m_strResultTitle = Text(IDS_SAVE_FAILED);
        m_strBottomLine = Text(IDS_RETRY_HINT);
        // Back is the way to retry: OnWizardBack marks the save as pending, and the next
        // activation runs it.
        SetWizardButtonsEx(BUTTONS_FAILED);
    }
}

// Copies members to controls and can be called at any time, even before the window exists, when it
// does nothing.
void CSaveConfigPage::WriteTexts() {
    if (!Widget()) {
        return;
    }
    if (!m_strHeaderTitle.isEmpty()) {
        SetDlgItemText(IDC_TITLE, m_strHeaderTitle);
    }
    SetDlgItemText(IDC_HEADER, m_strHeader);
    SetDlgItemText(IDC_BODY, m_strBody);
    SetDlgItemText(IDC_BOTTOM_LINE, m_strBottomLine);
    SetDlgItemText(IDC_STATUS, m_strStatus);
    SetDlgItemText(IDC_RESULT_TITLE, m_strResultTitle);
    SetDlgItemText(IDC_RESULT_MESSAGE, m_strResultMessage);
    if (m_progress) {
        // A range of 0 to 0 would turn a QProgressBar into a busy indicator, so the maximum is at
        // least 1.
        m_progress->setRange(0, std::max(m_nProgressTotal, 1));
        m_progress->setValue(m_nProgressPos);
    }
    const std::pair<QCheckBox*, bool> boxes[] = {
        {m_checkRegister, m_bRegister},
        {m_checkWeb, m_bLogOnWeb},
        {m_checkCommandLine, m_bLogOnCommandLine},
        {m_checkConfigureAnother, m_bConfigureAnother},
    };
    for (const auto& [box, checked] : boxes) {
        if (box) {
            // setChecked emits toggled only on a change, and the slot then stores the value the
            // member already has, so this does not loop.
            box->setChecked(checked);
        }
    }
}

// Reads the boxes once more right before Finish acts on them. A box that does not exist leaves its
// member as it was.
void CSaveConfigPage::ReadChecks() {
    if (m_checkRegister) {
        m_bRegister = m_checkRegister->isChecked();
    }
    if (m_checkWeb) {
        m_bLogOnWeb = m_checkWeb->isChecked();
    }
    if (m_checkCommandLine) {
        m_bLogOnCommandLine = m_checkCommandLine->isChecked();
    }
    if (m_checkConfigureAnother) {
        m_bConfigureAnother = m_checkConfigureAnother->isChecked();
    }
}

void CSaveConfigPage::OnViewReport() {
    CErrorReportDialog dialog(m_strLog, Widget() ? Widget()->window() : nullptr);
    CUiServices::Get().ExecDialog(&dialog);
}

// Leaving arms the page again, so coming forward to it saves anew with whatever was changed on the
// earlier pages.
int CSaveConfigPage::OnWizardBack() {
    if (m_pWorkflow) {
        return -1;  // never while the worker runs
    }
    m_bSavePending = true;
    return CWizardPage::OnWizardBack();
}

bool CSaveConfigPage::OnQueryCancel() {
    // Closing now could leave a device between reboot and reconfiguration.
    return !m_bSavePending;
}

// Carries out the ticked next steps. False keeps the wizard open, which also covers a save that is
// pending or has failed.
bool CSaveConfigPage::OnWizardFinish() {
    if (m_bSavePending || !m_bSaved) {
        return false;
    }
    ReadChecks();
    CSetupWizardApp* app = GetApp();
    // Browser and telnet are started through the application, so without one there is nothing to
    // carry out.
    if (!app) {
        return true;
    }
    const std::vector<CDeviceData*> devices = app->Devices();
    const CDeviceData* device = devices.empty() ? nullptr : devices.front();
    if (device) {
        // Independent of the check boxes: a device marked to be finished on its server opens that
        // server's page first.
        if (device->m_bFinishOnServer && !device->m_ipServer.IsZero()) {
            app->OpenUrlInBrowser(WithScheme(device->m_ipServer.ToString()), SHOW_NORMAL);
        }
        const std::string registration = CSettings::Instance().RegistrationUrl();
        if (m_bRegister && !registration.empty()) {
            app->OpenUrlInBrowser(registration, SHOW_NORMAL);
        }
        const std::string address = ReachableAddress(*device);
        if (m_bLogOnWeb) {
            if (!address.empty()) {
                app->OpenUrlInBrowser("http://" + address, SHOW_NORMAL);
            }
            // A serial bridge has a device at each end, so the second one's page opens too, if it
            // has an address. Telnet below goes to the first device only.
            if (m_nScenario == SCENARIO_SERIAL_BRIDGE && devices.size() > 1) {
                const std::string peer = ReachableAddress(*devices[1]);
                if (!peer.empty()) {
                    app->OpenUrlInBrowser("http://" + peer, SHOW_NORMAL);
                }
            }
        }
        if (m_bLogOnCommandLine && !address.empty()) {
            app->StartTelnet(address, SHOW_NORMAL);
        }
    }
    if (m_bConfigureAnother) {
        // Should this page be shown again, it saves again, with the box clear.
        m_bConfigureAnother = false;
        m_bSavePending = true;
        // The chosen pages are already open at this point. False is returned because the wizard
        // starts over instead of closing.
        RestartWizard();
        return false;
    }
    return true;
}
