/*
 * Carries the wizard from start to exit code: claims the single instance, reads the command line,
 * brings up Qt, listens for later copies, then runs the modal sheet. The first two steps work from
 * the raw arguments, so a copy that has to end does so before a QApplication exists. The object
 * also owns the devices and hands them out as plain pointers, which die with RemoveDevice or
 * DeleteAllDevices. Browser and telnet requests pass to whichever CUiServices is installed.
 */
#include "wizard/SetupWizardApp.h"

#include "comm/ComDB.h"
#include "config/DeviceData.h"
#include "devices/DiscoveryManager.h"
#include "platform/Process.h"
#include "util/StringTable.h"
#include "wizard/CommandLine.h"
#include "wizard/DialogTemplate.h"
#include "wizard/PictureDraw.h"
#include "wizard/StartupMark.h"
#include "wizard/UiServices.h"
#include "wizard/Version.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace {

CSetupWizardApp* g_app = nullptr;

const int IDS_PRODUCT = 10;
const int IDS_VERSION_FORMAT = 5097;
const int HELP_REDIRECTOR_9X = 2000;
const int HELP_REDIRECTOR_NT4 = 2100;
// Long enough for a browser or terminal to come up under the wait cursor.
const int LAUNCH_WAIT_MS = 5000;

void ShowWaitCursorWhileLaunching() {
    // Override cursors stack, so each call needs its own restore: launches at 0 s and 2 s keep the
    // wait cursor until 7 s.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window keeps working meanwhile; the cursor says something is coming.
    QTimer::singleShot(LAUNCH_WAIT_MS, [] { QApplication::restoreOverrideCursor(); });
}

}  // namespace

CSetupWizardApp* GetApp() {
    return g_app;
}

CSetupWizardApp::CSetupWizardApp(int argc, char** argv) : m_argc(argc), m_argv(argv) {
    for (int i = 0; i < argc; ++i) {
        // InitSingleInstance parses this list from index 1, so the program name must stay at index
        // 0.
        m_arguments << QString::fromLocal8Bit(argv[i]);
    }
    g_app = this;
}

CSetupWizardApp::~CSetupWizardApp() {
    // Cleared while g_app is still set, so GetApp() keeps working during device destructors.
    m_devices.clear();
    if (g_app == this) {
        g_app = nullptr;
    }
}

// InitInstance's result is dropped: a copy that ends early also exits with 0.
int CSetupWizardApp::Run() {
    InitInstance();
    return ExitInstance();
}

void CSetupWizardApp::InitGui() {
    // An application object made elsewhere is used but not owned. QApplication keeps a reference
    // to argc, hence the member.
    if (!QApplication::instance()) {
        m_pQtApp = std::make_unique<QApplication>(m_argc, m_argv);
    }
    CStartupMark::InstallIfAsked("zvcfgwiz");
    QApplication::setWindowIcon(PictureIcon(QStringLiteral(":/pictures/icon1.svg")));
    if (std::getenv("ZV_LAB")) {
        // Static because Set() takes no ownership. The variable's mere presence counts, even as
        // "0".
        static CLabUiServices lab;
        CUiServices::Set(&lab);
    }
}

bool CSetupWizardApp::InitInstance() {
    if (!InitSingleInstance(QString::fromLatin1(SINGLE_INSTANCE_NAME))) {
        return false;
    }
    if (!ProcessCommandLine(m_bDebug, m_argc, m_argv)) {
        return false;
    }
    InitGui();
    // Needs the application object from InitGui; if it fails, the wizard still runs.
    Listen();
    m_pComPortDatabase = std::make_unique<CComDB>();

    CWizardSheet sheet(IDS_PRODUCT, nullptr, 0, QStringLiteral("bitmap106"));
    // Valid only during DoModal, as the sheet lives on this stack frame.
    m_pMainWnd = &sheet;
    sheet.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

int CSetupWizardApp::ExitInstance() {
    m_pComPortDatabase.reset();
    return 0;
}

CDeviceData* CSetupWizardApp::FindDeviceByMac(const uint8_t mac[6]) const {
    for (const auto& device : m_devices) {
        if (std::memcmp(device->m_network.m_mac.Bytes(), mac, 6) == 0) {
            return device.get();
        }
    }
    return nullptr;
}

int CSetupWizardApp::GetWindowsVersionKind() const {
    // Without the leading :: this would call itself forever.
    return ::GetWindowsVersionKind();
}

bool CSetupWizardApp::OpenUrlInBrowser(const std::string& address, int) {
    ShowWaitCursorWhileLaunching();
    return CUiServices::Get().OpenUrl(QString::fromStdString(address));
}

bool CSetupWizardApp::StartTelnet(const std::string& host, int) {
    ShowWaitCursorWhileLaunching();
    return CUiServices::Get().StartTelnet(QString::fromStdString(host));
}

void CSetupWizardApp::ShowRedirectorHelp() {
    switch (GetWindowsVersionKind()) {
    case 2:
        WinHelp(HELP_REDIRECTOR_9X);
        break;
    case 3:
        WinHelp(HELP_REDIRECTOR_NT4);
        break;
    default:
        break;
    }
}

std::string CSetupWizardApp::GetProductVersionText() const {
    const std::string version = VERSION_PRODUCT_TEXT;
    return version.empty() ? std::string() : FormatString(IDS_VERSION_FORMAT, version.c_str());
}

void CSetupWizardApp::WinHelp(unsigned int data) {
    if (m_pMainWnd) {
        // The sheet gets even 0; without a sheet, 0 shows nothing.
        m_pMainWnd->WinHelp(data);
    } else if (data != 0) {
        CUiServices::Get().ShowHelp(nullptr, static_cast<int>(data));
    }
}

std::vector<CDeviceData*> CSetupWizardApp::Devices() const {
    // A separate list, so callers may add or remove devices while walking it.
    std::vector<CDeviceData*> devices;
    for (const auto& device : m_devices) {
        devices.push_back(device.get());
    }
    return devices;
}

CDeviceData* CSetupWizardApp::AddDevice(std::unique_ptr<CDeviceData> device) {
    // Growth moves the owning pointers, not the devices, so pointers handed out earlier stay
    // valid.
    m_devices.push_back(std::move(device));
    return m_devices.back().get();
}

bool CSetupWizardApp::RemoveDevice(CDeviceData* device) {
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->get() == device) {
            m_devices.erase(it);
            return true;
        }
    }
    return false;
}

void CSetupWizardApp::DeleteAllDevices() {
    m_devices.clear();
}
