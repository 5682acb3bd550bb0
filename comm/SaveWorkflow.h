// Writing what the user entered to the devices of the run, on a worker
// thread: IP settings or DHCP and reboots over the discovery protocol,
// finding each device again, the factory reset and configuration over HTTP,
// and the redirector installer. It reports to a message target only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/DeviceData.h"
#include "devices/DeviceLocator.h"
#include "platform/MessageTarget.h"

// Asks the user for the user name and password of a device that refused
// them. The GUI shows the login dialog on the UI thread while the worker
// waits; tests answer directly.
class ICredentialsPrompt {
public:
    virtual ~ICredentialsPrompt() = default;
    // caption is "Connect to <address>"; userName comes in filled, the
    // password empty. False when the user cancelled.
    virtual bool AskCredentials(const std::string& caption, const std::string& address,
                                std::string& userName, std::string& password) = 0;
};

struct CSaveTiming {
    unsigned int pauseAfterStepMs = 2000;     // after a discovery-protocol step
    unsigned int pauseNoChangeMs = 3000;      // a device that needs no network change
    unsigned int pauseBeforeSearchMs = 2000;  // before each search after a reboot
    unsigned int searchTimeoutSeconds = 60;   // one search by MAC
    int searchAttempts = 15;
    CDiscoveryTiming discovery;
};

class CSaveWorkflow {
public:
    static constexpr unsigned int PROGRESS_TIMER_ID = 1;
    static constexpr unsigned int PROGRESS_TIMER_MS = 1000;
    static constexpr int REQUESTS_PER_STEP = 3;  // when the device refuses the credentials

    // "wmSaveConfigUpdateProgress": wParam the step's string id, lParam the device.
    static zv::MessageId UpdateProgressMessage();
    // "wmSaveConfigComplete": lParam 1 when every device was saved.
    static zv::MessageId CompleteMessage();

    // devices: the run's devices in order (one, or two for a serial bridge);
    // scenario: the save page's scenario; versionKind: GetWindowsVersionKind().
    CSaveWorkflow(std::vector<CDeviceData*> devices, int scenario, int versionKind,
                  zv::CMessageTarget* target, ICredentialsPrompt* prompt,
                  const CSaveTiming& timing = {});
    ~CSaveWorkflow();
    CSaveWorkflow(const CSaveWorkflow&) = delete;
    CSaveWorkflow& operator=(const CSaveWorkflow&) = delete;

    // Seconds the run is expected to take; the page's progress range.
    int EstimateProgressTotal() const;

    // Empties summary and log and runs SaveThreadProc on a new thread.
    void Start();
    // Waits for the worker (the page does so after "wmSaveConfigComplete").
    void Join();
    bool IsRunning() const { return m_running; }

    // The worker: timer, SaveAllDevices, completion message. 0 success, 1 failure.
    int SaveThreadProc();
    bool SaveAllDevices();

    // Read them after "wmSaveConfigComplete".
    const std::string& Summary() const { return m_strSummary; }
    const std::string& Log() const { return m_strLog; }

    // Where the redirector installer is looked for; the current directory
    // unless set.
    void SetInstallerDirectory(const std::string& directory) { m_installerDirectory = directory; }

    // The decisions, for the page and the tests.
    static bool IsConfigurable(const CDeviceData& device);
    static bool UsesDhcpPath(const CDeviceData& device);
    static bool NeedsIpChange(const CDeviceData& device);
    static bool NeedsRebootAfterIpChange(const CDeviceData& device);
    static bool HasPortToRedirect(const CDeviceData& device);
    // A device that needs no network change but has no address that can be
    // the device (one on DHCP still waiting for it): it is looked for again
    // before anything is sent to it.
    static bool NeedsAddressSearch(const CDeviceData& device);

    // The steps; each posts its progress and writes log and summary.
    bool SetIpSettingsStep(CDeviceData& device);
    bool EnableDhcpStep(CDeviceData& device);
    bool RebootStep(CDeviceData& device);
    bool SaveConfigurationStep(CDeviceData& device);
    bool WaitForDeviceStep(CDeviceData& device);
    // The same search for a device that was not rebooted but has no usable
    // address yet; it fails with the words that it got none.
    bool WaitForAddressStep(CDeviceData& device);
    bool InstallRedirectorStep(CDeviceData& device);
    bool AskCredentials(CDeviceData& device);

    // The redirector installer's argument vector for a device.
    static std::vector<std::string> InstallerArguments(const std::string& installer,
                                                       const CDeviceData& device);

private:
    using DeviceOperation = std::function<int(CDiscoveredDevice&)>;
    bool DiscoveryStep(CDeviceData& device, int progressText, int logText,
                       const DeviceOperation& operation, int failureText);
    bool SearchStep(CDeviceData& device, bool afterReboot);
    void PostProgress(int textId, CDeviceData& device);
    void Pause(unsigned int ms);
    void AppendLog(const std::string& text) { m_strLog += text; }
    void AppendLogLine(const std::string& text) { m_strLog += text + "\r\n"; }
    void AppendBothLines(const std::string& text);
    std::string ClosingAdvice(CDeviceData& last) const;

    std::vector<CDeviceData*> m_devices;
    int m_nScenario;
    int m_versionKind;
    zv::CMessageTarget* m_target;
    ICredentialsPrompt* m_prompt;
    CSaveTiming m_timing;
    CDeviceLocator m_locator;
    std::string m_installerDirectory;
    std::string m_strSummary;
    std::string m_strLog;
    std::thread m_worker;
    std::atomic<bool> m_running{false};
};

// The text for a locator result code: 1001, 1002, 1003 or any other.
std::string LocatorErrorText(int code);
