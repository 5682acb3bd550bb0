/*
 * Carries a save run through its devices one at a time on a worker thread and ends it at the first
 * device that fails. The decision functions compare the entered network data with the discovered
 * record and choose how the device gets its address; configuration over HTTP, a reboot and the
 * redirector installer follow where they apply. Each successful search refreshes that record, so
 * later decisions and steps for the same device work on the newest answer. Progress leaves as
 * posted messages, while summary and log are plain strings without a lock: read them only after
 * the completion message.
 */
#include "comm/SaveWorkflow.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "comm/DeviceConnection.h"
#include "platform/Process.h"
#include "util/Settings.h"
#include "util/StringTable.h"

namespace {

// Step texts.
enum : int {
    TEXT_SAVING_IP = 26,
    TEXT_SAVING_DEVICE = 28,
    TEXT_SUCCESS = 34,
    TEXT_FAILED = 35,
    TEXT_REBOOTING = 36,
    TEXT_SET_IP_FAILED = 46,
    TEXT_RESET_FAILED = 48,
    TEXT_SAVE_FAILED = 49,
    TEXT_REBOOT_FAILED = 50,
    TEXT_NOT_FOUND = 52,
    TEXT_WAITING = 53,
    TEXT_CONNECT_TO = 54,
    TEXT_ADVICE_WEB = 58,
    TEXT_ENABLING_DHCP = 75,
    TEXT_DHCP_FAILED = 98,
    TEXT_NVDX_ERROR = 5050,
    TEXT_NETWORK_ERROR = 5051,
    TEXT_NO_RESPONSE = 5052,
    TEXT_ACCESS_DENIED = 5053,
    TEXT_BAD_CREDENTIALS = 5098,
    TEXT_ADVICE_CUSTOM = 5104,
    TEXT_ADVICE_COMVIA_OLD = 5105,
    TEXT_MISCONFIGURED = 5106,
    TEXT_ADVICE_BRIDGE = 5109,
    TEXT_INSTALLING_COMVIA = 5151,
    TEXT_LINK_LOCAL_ONLY = 5603,
    TEXT_ANSWERS_ELSEWHERE = 5606,
    TEXT_NO_ADDRESS = 5607,
    TEXT_POSTED_TWICE = 5609,
};

// Seconds that EstimateProgressTotal adds up for the progress range. They limit no step; the real
// waits come from m_timing.
constexpr int EXPECTED_IP_CHANGE = 15;
constexpr int EXPECTED_CONFIGURATION = 15;
constexpr int EXPECTED_REBOOT = 30;
constexpr int EXPECTED_REDIRECTOR = 60;

const char* const RESET_SUCCESS = "Reset factory defaults successfully.";

bool IsLinkLocal(const CIpAddress& address) {
    return address.ToString().rfind("169.254", 0) == 0;
}

// The advice texts that show the factory credentials take the password
// from the settings.
std::string WithDefaultPassword(std::string text) {
    // Only the first placeholder is replaced; a text without one comes back unchanged.
    static const std::string PLACEHOLDER = "@DEFAULT_PASSWORD@";
    const size_t at = text.find(PLACEHOLDER);
    if (at != std::string::npos) {
        text.replace(at, PLACEHOLDER.size(), CSettings::Instance().DefaultDevicePassword());
    }
    return text;
}

// The settings the pages entered that a discovery answer does not carry.
void KeepEnteredSettings(CDiscoveredDevice& record, const CDiscoveredDevice& entered) {
    // SearchStep calls this after every refresh of the record. A new field that the pages fill in
    // and discovery does not report has to be added here, or it is lost after the first successful
    // search.
    record.m_mobileProvider = entered.m_mobileProvider;
    record.m_mobileApn = entered.m_mobileApn;
    record.m_mobileCustomApn = entered.m_mobileCustomApn;
    record.m_mobileInitString = entered.m_mobileInitString;
    record.m_mobileDialString = entered.m_mobileDialString;
    record.m_mobileUserName = entered.m_mobileUserName;
    record.m_mobilePassword = entered.m_mobilePassword;
    record.m_mobileProviderId = entered.m_mobileProviderId;
    record.m_useManagementServer = entered.m_useManagementServer;
    record.m_managementServer = entered.m_managementServer;
    record.m_useCustomDeviceId = entered.m_useCustomDeviceId;
    record.m_customDeviceId = entered.m_customDeviceId;
    record.m_finishWithServer = entered.m_finishWithServer;
    record.m_useProxy = entered.m_useProxy;
    record.m_proxyAddress = entered.m_proxyAddress;
    record.m_proxyPort = entered.m_proxyPort;
    record.m_proxyUserName = entered.m_proxyUserName;
    record.m_proxyPassword = entered.m_proxyPassword;
    record.m_persistentConnection = entered.m_persistentConnection;
    // The record stays with the locator that built it: the worker's own
    // locator is gone when the run ends.
    record.m_pLocator = entered.m_pLocator;
}

}  // namespace

// LOCATOR_OK has no case of its own and would come out as a numbered error, so ask only for the
// text of a failure.
std::string LocatorErrorText(int code) {
    switch (code) {
        case LOCATOR_FAILED:
            return LoadString(TEXT_NETWORK_ERROR);
        case LOCATOR_NO_ANSWER:
            return LoadString(TEXT_NO_RESPONSE);
        case LOCATOR_ACCESS_DENIED:
            return LoadString(TEXT_ACCESS_DENIED);
        default:
            return FormatString(TEXT_NVDX_ERROR, code);
    }
}

zv::MessageId CSaveWorkflow::UpdateProgressMessage() {
    static const zv::MessageId id = zv::RegisterMessage("wmSaveConfigUpdateProgress");
    return id;
}

zv::MessageId CSaveWorkflow::CompleteMessage() {
    static const zv::MessageId id = zv::RegisterMessage("wmSaveConfigComplete");
    return id;
}

// The device pointers are kept, not owned, so the devices must outlive the run. The prompt may be
// null, which counts as a cancelled login.
CSaveWorkflow::CSaveWorkflow(std::vector<CDeviceData*> devices, int scenario, int versionKind,
                             zv::CMessageTarget* target, ICredentialsPrompt* prompt,
                             const CSaveTiming& timing)
    : m_devices(std::move(devices)),
      m_nScenario(scenario),
      m_versionKind(versionKind),
      m_target(target),
      m_prompt(prompt),
      m_timing(timing),
      m_locator(timing.discovery) {
    // Both message ids are registered here, before a worker can post either of them.
    UpdateProgressMessage();
    CompleteMessage();
}

// A std::thread destroyed while joinable ends the program, and the worker uses this object
// throughout. The destructor therefore blocks until the run is over; nothing cancels it early.
CSaveWorkflow::~CSaveWorkflow() { Join(); }

// ---- decisions ----

bool CSaveWorkflow::IsConfigurable(const CDeviceData& device) {
    // Decides whether the HTTP configuration is sent. A device that fails this test can still go
    // through the network steps and the redirector installer, and the run can still succeed.
    const CDiscoveredDevice& r = device.Discovered();
    return r.IsKnownModel() && r.IsFirmwareSupported();
}

bool CSaveWorkflow::UsesDhcpPath(const CDeviceData& device) {
    const CDiscoveredDevice& r = device.Discovered();
    return device.m_network.IsDhcpChanged() && device.m_network.m_bDhcp != 0 &&
           (r.IsMisconfigured() || r.m_ipAddress.IsZero() ||
            (!IsConfigurable(device) && r.m_replyLevel >= 1));
}

// Needs m_bDhcp to be 0 where UsesDhcpPath needs it nonzero, so the two never hold together. A
// device that is not configurable but has a reply level of at least 1 gets its address settings
// written even when its present address is fine.
bool CSaveWorkflow::NeedsIpChange(const CDeviceData& device) {
    const CDiscoveredDevice& r = device.Discovered();
    return device.m_network.m_bDhcp == 0 &&
           (r.m_ipAddress.IsZero() || r.IsMisconfigured() ||
            (!IsConfigurable(device) && r.m_replyLevel >= 1));
}

// The second half does not look at m_bDhcp, so ask NeedsIpChange first, as both callers do. A
// configurable device that merely had address zero needs no reboot: the search follows the address
// change directly.
bool CSaveWorkflow::NeedsRebootAfterIpChange(const CDeviceData& device) {
    const CDiscoveredDevice& r = device.Discovered();
    return (NeedsIpChange(device) && r.IsMisconfigured()) ||
           (!IsConfigurable(device) && r.m_replyLevel >= 1);
}

// Typical case: DHCP was already on and stays on, and no address has arrived. IsDhcpChanged rules
// out the DHCP path and m_bDhcp the fixed one, which leaves the address check to decide.
bool CSaveWorkflow::NeedsAddressSearch(const CDeviceData& device) {
    return !UsesDhcpPath(device) && !NeedsIpChange(device) &&
           !CDeviceConnection::CanBeDeviceAddress(device.Discovered().m_ipAddress);
}

// InstallerArguments picks its ports by the same three conditions. Keep them alike, or the
// installer could be started with no port to map.
bool CSaveWorkflow::HasPortToRedirect(const CDeviceData& device) {
    for (const CPortData& port : device.m_ports) {
        if (port.IsConfigured() && port.m_nScenario == SCENARIO_COMVIA && port.m_bMapComPort) {
            return true;
        }
    }
    return false;
}

// A device that needs no address change and has no mapped port counts 15 + 30 = 45. One that is
// misconfigured, gets a fixed address and has a mapped port counts 15 + 30 + 45 + 60 = 150.
int CSaveWorkflow::EstimateProgressTotal() const {
    int total = 0;
    for (const CDeviceData* device : m_devices) {
        if (NeedsIpChange(*device)) {
            total += EXPECTED_IP_CHANGE;
            if (NeedsRebootAfterIpChange(*device)) {
                total += EXPECTED_REBOOT;
            }
        }
        total += EXPECTED_CONFIGURATION + EXPECTED_REBOOT;
        if (HasPortToRedirect(*device)) {
            total += EXPECTED_REDIRECTOR;
        }
    }
    return total;
}

// ---- the run ----

void CSaveWorkflow::Start() {
    // A run still going must end first: it writes the two strings cleared below, and assigning to
    // a joinable std::thread would end the program.
    Join();
    m_strSummary.clear();
    m_strLog.clear();
    // Set before the thread exists. Set afterwards, it could overwrite the false of a worker that
    // had already finished.
    m_running = true;
    m_worker = std::thread([this] { SaveThreadProc(); });
}

void CSaveWorkflow::Join() {
    // Not joinable before the first Start and after an earlier Join, so repeated calls do no harm.
    // The worker must not call this itself, as a thread cannot join itself.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

int CSaveWorkflow::SaveThreadProc() {
    if (m_target != nullptr) {
        m_target->SetTimer(PROGRESS_TIMER_ID, std::chrono::milliseconds(PROGRESS_TIMER_MS));
    }
    const bool saved = SaveAllDevices();
    // Cleared before the message goes out, so a receiver that asks IsRunning sees the run as
    // ended. The thread may still be returning at that moment, which is why Join is needed as
    // well.
    m_running = false;
    // The page reads summary and log once this has arrived.
    zv::CMessageTarget::Post(m_target, CompleteMessage(), 0, saved ? 1 : 0);
    return saved ? 0 : 1;
}

// A failure leaves the devices already handled as they are, skips the remaining ones and writes no
// closing advice. An empty list succeeds without advice.
bool CSaveWorkflow::SaveAllDevices() {
    CDeviceData* last = nullptr;
    for (CDeviceData* device : m_devices) {
        CDeviceData& d = *device;
        bool ok;
        if (UsesDhcpPath(d)) {
            // The && chain stops at the first step that fails, so no reboot is sent after a
            // refused change and no search follows a failed reboot.
            ok = EnableDhcpStep(d) && RebootStep(d) && WaitForDeviceStep(d);
        } else if (NeedsIpChange(d)) {
            ok = SetIpSettingsStep(d);
            if (ok && NeedsRebootAfterIpChange(d)) {
                ok = RebootStep(d);
            }
            ok = ok && WaitForDeviceStep(d);
        } else if (NeedsAddressSearch(d)) {
            ok = WaitForAddressStep(d);
        } else {
            PostProgress(TEXT_SAVING_DEVICE, d);
            Pause(m_timing.pauseNoChangeMs);
            ok = true;
        }
        // Asked only now because the search above may have replaced the record: the answer can
        // differ from the one that chose the path.
        if (ok && IsConfigurable(d)) {
            ok = SaveConfigurationStep(d) && RebootStep(d) && WaitForDeviceStep(d);
        }
        if (ok && HasPortToRedirect(d)) {
            ok = InstallRedirectorStep(d);
        }
        if (!ok) {
            return false;
        }
        last = &d;
    }
    // The closing advice covers the last device only and goes to the summary, not to the log.
    if (last != nullptr) {
        m_strSummary += ClosingAdvice(*last) + "\r\n";
    }
    return true;
}

std::string CSaveWorkflow::ClosingAdvice(CDeviceData& last) const {
    const std::string name = last.m_strProductName;
    // Read after the final search, so the advice names the address at which the device answered
    // last.
    const std::string address = last.Discovered().m_ipAddress.ToString();
    switch (m_nScenario) {
        case SCENARIO_COMVIA:
            if (m_versionKind == 2 || m_versionKind == 3) {
                return FormatString(TEXT_ADVICE_COMVIA_OLD, name.c_str());
            }
            return FormatString(TEXT_ADVICE_WEB, name.c_str(), address.c_str());
        case SCENARIO_SERIAL_BRIDGE:
            return WithDefaultPassword(LoadString(TEXT_ADVICE_BRIDGE));
        case SCENARIO_CUSTOM:
            // The password goes in after formatting, so a percent sign in it cannot be taken for a
            // format specifier.
            return WithDefaultPassword(
                FormatString(TEXT_ADVICE_CUSTOM, name.c_str(), address.c_str()));
        default:
            return FormatString(TEXT_ADVICE_WEB, name.c_str(), address.c_str());
    }
}

// ---- helpers ----

void CSaveWorkflow::PostProgress(int textId, CDeviceData& device) {
    // The device travels as a bare pointer inside the message and must still exist when the
    // receiver handles it.
    zv::CMessageTarget::Post(m_target, UpdateProgressMessage(), static_cast<uintptr_t>(textId),
                             reinterpret_cast<uintptr_t>(&device));
}

void CSaveWorkflow::Pause(unsigned int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CSaveWorkflow::AppendBothLines(const std::string& text) {
    m_strSummary += text + "\r\n";
    m_strLog += text + "\r\n";
}

// Confirmed credentials are stored in the device's record, where the next attempt finds them;
// after a cancel the record keeps the old ones. The worker waits here for the answer, with the
// progress timer stopped, and the timer starts again either way.
bool CSaveWorkflow::AskCredentials(CDeviceData& device) {
    CDiscoveredDevice& r = device.m_network.m_discovered;
    if (m_target != nullptr) {
        m_target->KillTimer(PROGRESS_TIMER_ID);
    }
    // A device without an IP address is shown to the user by its MAC address.
    const std::string address = r.HasIpAddress() ? r.m_ipAddress.ToString() : r.m_mac.ToString();
    std::string userName = r.m_userName;
    std::string password;
    const bool confirmed =
        m_prompt != nullptr &&
        m_prompt->AskCredentials(FormatString(TEXT_CONNECT_TO, address.c_str()), address,
                                 userName, password);
    if (confirmed) {
        r.m_userName = userName;
        r.m_password = password;
    }
    if (m_target != nullptr) {
        m_target->SetTimer(PROGRESS_TIMER_ID, std::chrono::milliseconds(PROGRESS_TIMER_MS));
    }
    return confirmed;
}

// ---- steps ----

bool CSaveWorkflow::DiscoveryStep(CDeviceData& device, int progressText, int logText,
                                  const DeviceOperation& operation, int failureText) {
    CDiscoveredDevice& r = device.m_network.m_discovered;
    PostProgress(progressText, device);
    // Written without a line end, so that the success or failure text completes the same log line.
    AppendLog(LoadString(logText));
    int code = 0;
    bool refused = false;
    // With a limit of 3, a device that keeps refusing gets three calls and the user sees two
    // dialogs. Any other result, good or bad, leaves the loop at once. The operation works on the
    // record that AskCredentials changes, so each retry uses the new credentials.
    for (int calls = 1;; ++calls) {
        code = operation(r);
        if (code != LOCATOR_ACCESS_DENIED) {
            break;
        }
        // No dialog after the last refusal: its answer would not be used.
        if (calls == REQUESTS_PER_STEP || !AskCredentials(device)) {
            refused = true;
            break;
        }
    }
    if (!refused && code == LOCATOR_OK) {
        AppendLogLine(LoadString(TEXT_SUCCESS));
        Pause(m_timing.pauseAfterStepMs);
        return true;
    }
    // A refusal is reported as bad credentials in place of the step's own failure text. The
    // reasons go to the summary too, the outcome word only to the log.
    AppendLogLine(LoadString(TEXT_FAILED));
    if (refused) {
        AppendBothLines(LoadString(TEXT_BAD_CREDENTIALS));
        AppendBothLines(LocatorErrorText(LOCATOR_ACCESS_DENIED));
    } else {
        AppendBothLines(LoadString(failureText));
        AppendBothLines(LocatorErrorText(code));
    }
    return false;
}

bool CSaveWorkflow::SetIpSettingsStep(CDeviceData& device) {
    const CNetworkData& n = device.m_network;
    // Capturing by reference is fine because DiscoveryStep runs the operation before it returns.
    // The new values are set again on every attempt, which changes nothing on a retry.
    return DiscoveryStep(
        device, TEXT_SAVING_IP, TEXT_SAVING_IP,
        [&](CDiscoveredDevice& r) {
            r.SetNewIpAddress(n.m_ipAddress);
            r.SetNewSubnetMask(n.m_ipSubnetMask);
            r.SetNewGateway(n.m_ipGateway);
            return m_locator.SetNetwork(r);
        },
        TEXT_SET_IP_FAILED);
}

bool CSaveWorkflow::EnableDhcpStep(CDeviceData& device) {
    return DiscoveryStep(
        device, TEXT_SAVING_IP, TEXT_ENABLING_DHCP,
        [&](CDiscoveredDevice& r) { return m_locator.EnableDhcp(r); }, TEXT_DHCP_FAILED);
}

// Success means that the locator reported the reboot request as OK, not that the device is back.
// SaveAllDevices therefore follows it with WaitForDeviceStep.
bool CSaveWorkflow::RebootStep(CDeviceData& device) {
    return DiscoveryStep(
        device, TEXT_REBOOTING, TEXT_REBOOTING,
        [&](CDiscoveredDevice& r) { return m_locator.RebootDevice(r); }, TEXT_REBOOT_FAILED);
}

bool CSaveWorkflow::SaveConfigurationStep(CDeviceData& device) {
    PostProgress(TEXT_SAVING_DEVICE, device);
    AppendLog(LoadString(TEXT_SAVING_DEVICE));
    CDeviceConnection connection;
    connection.Attach(&device);

    int result = SEND_FAILED;
    // Same limit as in DiscoveryStep: up to three resets with two dialogs between them. Only the
    // reset asks for credentials; a refusal during SendConfiguration fails the step.
    for (int resets = 1;; ++resets) {
        result = connection.ResetToFactoryDefaults();
        if (result != SEND_ACCESS_DENIED || resets == REQUESTS_PER_STEP ||
            !AskCredentials(device)) {
            break;
        }
    }
    // The step's requests are the reset and then one per line; those that
    // had to go twice are noted after the outcome they belong to.
    std::vector<std::string> lines;
    connection.GetConfigurationLines(lines);
    // The reset counts as request 1, so four configuration lines make five requests.
    const int requests = static_cast<int>(lines.size()) + 1;
    auto notePostedTwice = [&](size_t request) {
        AppendLogLine(FormatString(TEXT_POSTED_TWICE, static_cast<int>(request), requests));
    };
    if (result != SEND_OK) {
        AppendLogLine(LoadString(TEXT_FAILED));
        if (connection.WasPostedTwice()) {
            notePostedTwice(1);
        }
        AppendBothLines(LoadString(TEXT_RESET_FAILED));
        AppendBothLines(connection.GetErrorText());
        return false;
    }
    AppendLogLine(RESET_SUCCESS);
    if (connection.WasPostedTwice()) {
        notePostedTwice(1);
    }
    AppendLogLine(connection.GetReplyText());

    const bool sent = connection.SendConfiguration() == SEND_OK;
    AppendLogLine(LoadString(sent ? TEXT_SUCCESS : TEXT_FAILED));
    for (size_t line : connection.LinesPostedTwice()) {
        // The line index starts at 0 and the reset comes first: index 0 is request 2, index 3
        // request 5. These notes are written for a failed send as well.
        notePostedTwice(line + 2);
    }
    if (!sent) {
        AppendBothLines(LoadString(TEXT_SAVE_FAILED));
        AppendBothLines(connection.GetErrorText());
        return false;
    }
    AppendLogLine(connection.GetReplyText());
    return true;
}

bool CSaveWorkflow::WaitForDeviceStep(CDeviceData& device) {
    return SearchStep(device, true);
}

bool CSaveWorkflow::WaitForAddressStep(CDeviceData& device) {
    return SearchStep(device, false);
}

// Finds the device by its MAC address and accepts it only with the expected settings. A fixed
// device must answer at exactly the entered address; a DHCP device must report DHCP on and a
// usable address that is not link-local. The caller's flag changes only the wording of a failure.
bool CSaveWorkflow::SearchStep(CDeviceData& device, bool afterReboot) {
    CNetworkData& n = device.m_network;
    PostProgress(TEXT_WAITING, device);
    AppendLog(LoadString(TEXT_WAITING));
    std::unique_ptr<CDiscoveredDevice> answer;
    std::unique_ptr<CDiscoveredDevice> linkLocal;  // a DHCP device without a server's address yet
    std::optional<CIpAddress> answeredAt;          // where it last answered, not as it should
    for (int attempt = 0; attempt < m_timing.searchAttempts && !answer; ++attempt) {
        Pause(m_timing.pauseBeforeSearchMs);
        auto found = m_locator.FindDevice(n.m_mac, m_timing.searchTimeoutSeconds);
        // One search without an answer ends the wait, whatever attempts remain. The further
        // attempts serve a device that answers but does not have the right address yet.
        if (!found) {
            break;
        }
        // Overwritten on each round, so a failure text names the address of the latest answer.
        answeredAt = found->m_ipAddress;
        if (n.m_bDhcp == 0) {
            if (found->m_ipAddress == n.m_ipAddress) {
                answer = std::move(found);
            }
        } else if (found->m_dhcpEnabled &&
                   CDeviceConnection::CanBeDeviceAddress(found->m_ipAddress)) {
            if (IsLinkLocal(found->m_ipAddress)) {
                // Kept for the error text only. The loop goes on, since a DHCP server may still
                // hand out an address in a later round.
                linkLocal = std::move(found);
            } else {
                answer = std::move(found);
            }
        }
    }
    const std::string mac = n.m_mac.ToString();
    if (!answer) {
        AppendLogLine(LoadString(TEXT_FAILED));
        if (linkLocal) {
            // Found, but no DHCP server gave it an address: the device cannot
            // be reached from here, so the run must not report success.
            AppendBothLines(FormatString(TEXT_LINK_LOCAL_ONLY, mac.c_str(),
                                         linkLocal->m_ipAddress.ToString().c_str()));
        } else if (afterReboot) {
            AppendBothLines(FormatString(TEXT_NOT_FOUND, mac.c_str()));
            // A device that answers, only not where it should, did respond:
            // it kept its old settings, say, when the reboot never reached it.
            AppendBothLines(
                answeredAt ? FormatString(TEXT_ANSWERS_ELSEWHERE, answeredAt->ToString().c_str())
                           : LocatorErrorText(LOCATOR_NO_ANSWER));
        } else {
            AppendBothLines(FormatString(TEXT_NO_ADDRESS, mac.c_str()));
            // When the device did answer, the line above says enough; a "no response" line would
            // be untrue.
            if (!answeredAt) {
                AppendBothLines(LocatorErrorText(LOCATOR_NO_ANSWER));
            }
        }
        return false;
    }
    // The right address alone is not enough. On this failure the old record stays, because the
    // refresh comes further down.
    if (answer->IsMisconfigured()) {
        AppendLogLine(LoadString(TEXT_FAILED));
        AppendBothLines(FormatString(TEXT_MISCONFIGURED, mac.c_str()));
        return false;
    }
    AppendLogLine(LoadString(TEXT_SUCCESS));
    // Has to be a copy, taken before the refresh: a reference would show the refreshed record, and
    // the entered settings would be gone.
    const CDiscoveredDevice entered = n.m_discovered;
    n.RefreshFromDiscovery(*answer);
    KeepEnteredSettings(n.m_discovered, entered);
    return true;
}

std::vector<std::string> CSaveWorkflow::InstallerArguments(const std::string& installer,
                                                           const CDeviceData& device) {
    const CDiscoveredDevice& r = device.Discovered();
    // One argument each: the quotes a Windows command line puts around the
    // name are not part of it.
    std::vector<std::string> args = {
        installer,
        "/install-device",
        "/silent",
        "/ip=" + r.m_ipAddress.ToString(),
        "/mac=" + device.m_network.m_mac.ToString(),
        "/name=" + device.m_strProductName,
        "/numports=" + std::to_string(device.GetPortCount()),
    };
    for (const CPortData& port : device.m_ports) {
        if (port.IsConfigured() && port.m_nScenario == SCENARIO_COMVIA && port.m_bMapComPort) {
            // Port 2 mapped to COM5 becomes "/port=2:COM5", with one such argument for each mapped
            // port.
            args.push_back("/port=" + std::to_string(port.m_nPort) + ":" + port.m_strComPort);
        }
    }
    return args;
}

bool CSaveWorkflow::InstallRedirectorStep(CDeviceData& device) {
    if (!HasPortToRedirect(device)) {
        return true;
    }
    namespace fs = std::filesystem;
    // Without a set directory the search is relative to the process's current directory.
    const fs::path base = m_installerDirectory.empty() ? fs::path(".") : fs::path(m_installerDirectory);
    std::string installer;
    // The first file found wins, so the setup.exe in the subdirectory goes before the one beside
    // it.
    for (const fs::path& candidate : {base / "comvia-Win2K" / "setup.exe", base / "setup.exe"}) {
        // With an error code passed in, is_regular_file does not throw; a path that cannot be
        // examined counts as no installer there.
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            installer = candidate.string();
            break;
        }
    }
    if (installer.empty()) {
        AppendLog(LoadString(TEXT_INSTALLING_COMVIA));
        AppendLogLine(LoadString(TEXT_FAILED));
        return false;
    }
    PostProgress(TEXT_INSTALLING_COMVIA, device);
    AppendLog(LoadString(TEXT_INSTALLING_COMVIA));
    const int exitCode = RunProgram(InstallerArguments(installer, device));
    if (exitCode < 0) {
        return false;  // could not be started: the log ends with the step text
    }
    AppendLogLine(LoadString(exitCode == 0 ? TEXT_SUCCESS : TEXT_FAILED));
    // Any exit code other than 0 fails the step, and with it the whole run.
    return exitCode == 0;
}
