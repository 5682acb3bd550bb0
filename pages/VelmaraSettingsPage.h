// Whether a Velmara server manages the cellular gateway: the server's
// address, the device ID the device gives it, finishing the configuration
// through the server, and whether a proxy lies on the way.
#pragma once

#include "wizard/WizardPage.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

class CIpAddressEdit;
class CMacAddress;
class QCheckBox;
class QLineEdit;
class QRadioButton;
struct PortStage;

class CVelmaraSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 190;
    // Back and Next, with Skip.
    static constexpr uint32_t BUTTONS_BACK_NEXT_SKIP = 0x10000203u;

    enum DeviceIdMode { DEVICE_ID_DEFAULT = 0, DEVICE_ID_CUSTOM = 1 };

    CVelmaraSettingsPage();

    // The ID a device goes by when given none: 32 hexadecimal digits made
    // from its MAC address.
    static std::string DefaultDeviceId(const CMacAddress& mac);

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    int OnWizardSkip() override;

private:
    void UpdateControls();
    bool Validate();
    bool Reject(int stringId, QWidget* control);
    PortStage ChoosePortStageForDevice();

    int m_bUseServer = 0;
    int m_nDeviceIdMode = DEVICE_ID_DEFAULT;
    int m_bUseProxy = 0;
    int m_bFinishWithServer = 0;
    // The address as typed, a blank part as -1.
    std::array<int, 4> m_serverParts{-1, -1, -1, -1};
    QString m_strCustomId;

    QPointer<QCheckBox> m_checkUseServer;
    QPointer<CIpAddressEdit> m_ipServer;
    QPointer<QCheckBox> m_checkUseProxy;
    QPointer<QRadioButton> m_radioDefaultId;
    QPointer<QRadioButton> m_radioCustomId;
    QPointer<QLineEdit> m_editCustomId;
    QPointer<QCheckBox> m_checkFinishWithServer;
};
