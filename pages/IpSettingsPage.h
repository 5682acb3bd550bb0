// How the picked device gets its IP settings: by DHCP or from static values
// entered here and checked as an IPv4 configuration.
#pragma once

#include "devices/MacAddress.h"
#include "wizard/WizardPage.h"

#include <QPointer>

class CFilterEdit;
class CIpAddressEdit;
class QRadioButton;

class CIpSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 120;

    enum Mode { MODE_DHCP = 0, MODE_STATIC = 1 };

    explicit CIpSettingsPage(CDeviceData* device);

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

private:
    void OnDhcpMode();
    void OnStaticMode();
    void OnSubnetMaskFocus();
    // The first failing check shows its warning and takes the focus there.
    bool Validate();
    bool Reject(int stringId, QWidget* control);
    bool DeviceNamesEnabled() const;
    void FocusIpAddress();

    int m_nMode = MODE_DHCP;
    CMacAddress m_mac;

    QPointer<QRadioButton> m_radioDhcp;
    QPointer<QRadioButton> m_radioStatic;
    QPointer<CIpAddressEdit> m_ipAddress;
    QPointer<CIpAddressEdit> m_ipSubnetMask;
    QPointer<CIpAddressEdit> m_ipGateway;
    QPointer<CIpAddressEdit> m_ipDnsServer;
    QPointer<CFilterEdit> m_editDomain;
    QPointer<CFilterEdit> m_editHostName;
};
