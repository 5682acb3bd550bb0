// Sets up (or checks) the devices of a plan from one profile, several at a
// time: each device is looked up by its MAC address, checked against the
// profile, and saved by its own save workflow. A device that fails does not
// stop the others.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/SaveWorkflow.h"
#include "config/Profile.h"
#include "tools/zvsetup/Plan.h"

// A device's outcome; the words are the tool's report vocabulary.
enum SetupResult : int {
    SETUP_PENDING = 0,
    SETUP_SUCCEEDED,   // configured (apply) or fits the profile (check)
    SETUP_FAILED,      // the save workflow failed
    SETUP_NOT_FOUND,   // no answer to a lookup by its MAC address
    SETUP_UNFIT,       // the device or its values do not fit the profile
};
const char* SetupResultName(int result);

// The step a device is at, between the save workflow's own (its progress
// text ids, e.g. 26 or 53) and the tool's.
enum SetupStep : int {
    STEP_WAITING = -1,
    STEP_SEARCHING = -2,
    STEP_CHECKING = -3,
    STEP_DONE = -4,
};
std::string SetupStepText(int step);

struct CSetupDevice {
    CPlanRow row;
    int step = STEP_WAITING;
    int result = SETUP_PENDING;
    std::string address;  // where the device answers now (after the run)
    std::string product;
    std::string message;  // one line for the table
    std::string summary;  // the save workflow's summary and log
    std::string log;
    std::vector<std::string> problems;
};

struct CSetupOptions {
    // Most of a device's time is spent waiting for its reboots and searches,
    // so by default every device of the plan runs at once, up to this many.
    static constexpr int DEFAULT_JOBS_LIMIT = 64;
    int jobs = 0;  // 0: the default
    CSaveTiming timing;
    // The device login for the rows without one; none: the record's own (the
    // factory default a new record carries).
    std::optional<std::string> password;
    std::string installerDirectory;
};

class CSetupRun {
public:
    enum Mode { MODE_APPLY, MODE_CHECK };

    CSetupRun(const CProfile& profile, std::vector<CPlanRow> rows, Mode mode,
              const CSetupOptions& options);

    // Runs every device and returns once all are done; another thread may
    // watch the steps meanwhile through Snapshot.
    void Run();
    bool Done() const { return m_done; }

    // A copy of the devices' state, any thread.
    std::vector<CSetupDevice> Snapshot() const;
    bool AllSucceeded() const;

private:
    class CStepTarget;
    class CKnownPasswordPrompt;
    void SetUp(size_t index);
    void SetStep(size_t index, int step);
    void Finish(size_t index, CSetupDevice&& done);

    const CProfile& m_profile;
    Mode m_mode;
    CSetupOptions m_options;
    mutable std::mutex m_lock;
    std::vector<CSetupDevice> m_devices;
    std::atomic<bool> m_done{false};
};

// The scenario the save page would run with: the first configured port's
// (it picks the closing advice).
int SaveScenario(const CDeviceData& device);
