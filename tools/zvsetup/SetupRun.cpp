/*
 * Sets up a list of devices from one profile on several threads, while other threads may watch.
 * Run's workers each take the next index and call SetUp, which works on its own copy of the entry:
 * search, check against the profile and, unless only checking, save. During the work just the step
 * is published through SetStep; Finish then replaces the entry with the result. m_lock guards the
 * entries between the workers and the readers, Snapshot and AllSucceeded.
 */
#include "tools/zvsetup/SetupRun.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "devices/DeviceLocator.h"
#include "platform/Process.h"
#include "util/StringTable.h"

const char* SetupResultName(int result) {
    switch (result) {
        case SETUP_SUCCEEDED:
            return "succeeded";
        case SETUP_FAILED:
            return "failed";
        case SETUP_NOT_FOUND:
            return "not found";
        case SETUP_UNFIT:
            return "does not fit";
        default:
            return "pending";
    }
}

std::string SetupStepText(int step) {
    switch (step) {
        case STEP_WAITING:
            return "waiting";
        case STEP_SEARCHING:
            return "looking for the device";
        case STEP_CHECKING:
            return "checking against the profile";
        case STEP_DONE:
            return "done";
        default:
            // Other numbers are string ids that the save workflow sent as progress and CStepTarget
            // passed on unchanged.
            return LoadString(step);
    }
}

// The first configured port decides for the whole device and later ones are not looked at; 0 comes
// back when no port is configured.
int SaveScenario(const CDeviceData& device) {
    for (int i = 0; i < device.GetPortCount(); ++i) {
        if (device.GetPort(i).IsConfigured()) {
            return device.GetPort(i).m_nScenario;
        }
    }
    return 0;
}

// Takes the save workflow's progress messages as the device's step.
class CSetupRun::CStepTarget : public zv::CMessageTarget {
public:
    CStepTarget(CSetupRun& run, size_t index) : m_run(run), m_index(index) { Enlist(); }
    ~CStepTarget() override { Retire(); }
    bool SetTimer(unsigned int, std::chrono::milliseconds) override { return true; }
    bool KillTimer(unsigned int) override { return true; }

protected:
    // Called with the message registry locked: only note the step.
    void Enqueue(const zv::Message& message) override {
        if (message.id == CSaveWorkflow::UpdateProgressMessage()) {
            // SetStep takes m_lock inside the registry's lock, so code holding m_lock must not
            // call into the message registry, or the two could deadlock.
            m_run.SetStep(m_index, static_cast<int>(message.wParam));
        }
    }

private:
    CSetupRun& m_run;
    size_t m_index;
};

// No one to ask in the middle of a run: the password the run was given is
// tried again when the record has lost it (after a search, a record logs in
// as a new one), and a refusal of that password is final.
class CSetupRun::CKnownPasswordPrompt : public ICredentialsPrompt {
public:
    CKnownPasswordPrompt(const CDeviceData& device, std::optional<std::string> password)
        : m_device(device), m_password(std::move(password)) {}
    bool AskCredentials(const std::string&, const std::string&, std::string& userName,
                        std::string& password) override {
        const CDiscoveredDevice& record = m_device.Discovered();
        // Once the record holds the run's password there is nothing new to offer, and giving up
        // here prevents an endless retry.
        if (!m_password || record.m_password == *m_password) {
            return false;
        }
        if (userName.empty()) {
            userName = "root";
        }
        password = *m_password;
        return true;
    }

private:
    const CDeviceData& m_device;
    std::optional<std::string> m_password;
};

CSetupRun::CSetupRun(const CProfile& profile, std::vector<CPlanRow> rows, Mode mode,
                     const CSetupOptions& options)
    : m_profile(profile), m_mode(mode), m_options(options) {
    for (CPlanRow& row : rows) {
        CSetupDevice device;
        device.row = std::move(row);
        m_devices.push_back(std::move(device));
    }
    // A job count below 1 means one worker per device, up to DEFAULT_JOBS_LIMIT. The outer max
    // keeps it at 1 for an empty list.
    if (m_options.jobs < 1) {
        m_options.jobs = std::max(1, std::min(static_cast<int>(m_devices.size()),
                                              CSetupOptions::DEFAULT_JOBS_LIMIT));
    }
}

void CSetupRun::Run() {
    std::atomic<size_t> next{0};
    const size_t count = m_devices.size();
    const size_t workers = std::min(count, static_cast<size_t>(m_options.jobs));
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            // The atomic next++ hands out each index once, so no two workers get the same device
            // and a slow one holds up just its own thread.
            for (size_t i = next++; i < count; i = next++) {
                SetUp(i);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Set after the joins, when the workers have finished their entries. With an empty list no
    // thread starts and this is reached at once.
    m_done = true;
}

std::vector<CSetupDevice> CSetupRun::Snapshot() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_devices;
}

// A device without a result yet counts as not succeeded; an empty list counts as succeeded.
bool CSetupRun::AllSucceeded() const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const CSetupDevice& device : m_devices) {
        if (device.result != SETUP_SUCCEEDED) {
            return false;
        }
    }
    return true;
}

void CSetupRun::SetStep(size_t index, int step) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_devices[index].step = step;
}

// Step and result change together under one lock, so a snapshot cannot show done with an old
// result. The caller's copy is moved from and must not be used afterwards.
void CSetupRun::Finish(size_t index, CSetupDevice&& done) {
    done.step = STEP_DONE;
    std::lock_guard<std::mutex> hold(m_lock);
    m_devices[index] = std::move(done);
}

namespace {

// The summary's lines as one line for the table.
std::string OneLine(const std::string& text) {
    // Empty parts add no blank, so A, CRLF, CRLF, B becomes "A B". Single carriage returns or line
    // feeds are not split points and turn into spaces at the end.
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            if (!line.empty()) {
                line += ' ';
            }
            line += part;
        }
        start = end + 2;
    }
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

std::string ProblemsLine(const std::vector<std::string>& problems) {
    std::string line;
    for (const std::string& p : problems) {
        line += (line.empty() ? "" : "; ") + p;
    }
    return line;
}

}  // namespace

void CSetupRun::SetUp(size_t index) {
    CSetupDevice device;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        device = m_devices[index];
    }
    SetStep(index, STEP_SEARCHING);
    std::unique_ptr<CDiscoveredDevice> record;
    {
        CDeviceLocator locator(m_options.timing.discovery);
        record = locator.LookupDevice(device.row.mac);
    }
    if (!record) {
        device.result = SETUP_NOT_FOUND;
        device.message = "no answer to a search for " + device.row.mac.ToString();
        Finish(index, std::move(device));
        return;
    }
    record->m_pLocator = nullptr;  // that locator is gone
    device.product = record->m_productName;
    device.address = record->m_ipAddress.ToString();

    SetStep(index, STEP_CHECKING);
    std::vector<CProfileProblem> problems;
    CDeviceData data(record->GetPortCount());
    // Apply runs just when CheckDevice passed, and fills data from the profile and the row's
    // values. A failure in either ends the work before anything is saved.
    if (!m_profile.CheckDevice(*record, problems) ||
        !m_profile.Apply(*record, device.row.values, data, problems)) {
        for (const CProfileProblem& p : problems) {
            device.problems.push_back(p.Text());
        }
        if (device.problems.empty()) {
            device.problems.push_back("the device does not fit the profile");
        }
        device.result = SETUP_UNFIT;
        device.message = ProblemsLine(device.problems);
        Finish(index, std::move(device));
        return;
    }
    // Comes after Apply, so a check covers the row's own values too, but stops before a save
    // workflow exists.
    if (m_mode == MODE_CHECK) {
        device.result = SETUP_SUCCEEDED;
        device.message = "fits the profile";
        Finish(index, std::move(device));
        return;
    }

    // The row's password wins over the one given for the whole run.
    std::optional<std::string> password = device.row.password ? device.row.password
                                                               : m_options.password;
    CDiscoveredDevice& login = data.m_network.m_discovered;
    if (password) {
        login.m_password = *password;
    } else {
        password = login.m_password;  // the factory default a new record carries
    }
    CStepTarget target(*this, index);
    CKnownPasswordPrompt prompt(data, password);
    // The workflow is given the addresses of data, target and prompt. They are declared before it
    // because locals are destroyed in reverse order, so they outlive it.
    CSaveWorkflow workflow({&data}, SaveScenario(data), GetWindowsVersionKind(), &target, &prompt,
                           m_options.timing);
    if (!m_options.installerDirectory.empty()) {
        workflow.SetInstallerDirectory(m_options.installerDirectory);
    }
    const bool saved = workflow.SaveAllDevices();
    device.summary = workflow.Summary();
    device.log = workflow.Log();
    // Read again after the save, since the device may have moved to the address from its row.
    device.address = data.Discovered().m_ipAddress.ToString();
    device.result = saved ? SETUP_SUCCEEDED : SETUP_FAILED;
    device.message = saved ? "configured" : OneLine(device.summary);
    Finish(index, std::move(device));
}
