// The wizard program's application object: single instance, command line,
// the devices of this run and the services the pages share.
#pragma once

#include "wizard/WinAppEx.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CComDB;
class CDeviceData;
class CDiscoveryManager;
class CWizardSheet;
class QApplication;

class CSetupWizardApp : public CWinAppEx {
    Q_OBJECT

public:
    static constexpr const char* SINGLE_INSTANCE_NAME = "{3B8E51A6-C20F-4D97-A5E4-6F0D19C2B7E8}";

    // There is one at a time; GetApp() finds it.
    CSetupWizardApp(int argc, char** argv);
    ~CSetupWizardApp() override;

    // The program's life: InitInstance, then ExitInstance; the exit code.
    int Run();
    // False always once the sheet has run, as there is no message loop after it.
    bool InitInstance();
    int ExitInstance();

    CDeviceData* FindDeviceByMac(const uint8_t mac[6]) const;
    int GetWindowsVersionKind() const;
    bool OpenUrlInBrowser(const std::string& address, int showMode = 1);
    bool StartTelnet(const std::string& host, int showMode = 1);
    void ShowRedirectorHelp();
    std::string GetProductVersionText() const;
    // Help by topic or dialog help id, through the sheet's mapping.
    void WinHelp(unsigned int data);

    // The devices in the order the pages walk them, first one first.
    std::vector<CDeviceData*> Devices() const;
    CDeviceData* AddDevice(std::unique_ptr<CDeviceData> device);
    // Deletes it; false when it is not in the list.
    bool RemoveDevice(CDeviceData* device);
    void DeleteAllDevices();

    std::vector<std::unique_ptr<CDeviceData>> m_devices;
    std::unique_ptr<CDiscoveryManager> m_pDiscoveryManager;
    int m_bDebug = 0;
    std::unique_ptr<CComDB> m_pComPortDatabase;
    CWizardSheet* m_pMainWnd = nullptr;

private:
    void InitGui();

    int m_argc;
    char** m_argv;
    std::unique_ptr<QApplication> m_pQtApp;
};

CSetupWizardApp* GetApp();
