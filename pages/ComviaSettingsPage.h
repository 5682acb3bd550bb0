// Whether the Comvia redirector is to be installed on this computer for the
// ports being configured, and which COM port name of this computer each of
// them gets: the lowest free names, in port order, from the COM port
// database.
#pragma once

#include "wizard/DibStatic.h"
#include "wizard/WizardPage.h"

#include <QPointer>

class CComDB;
class CPortData;
class QCheckBox;
class QComboBox;

class CComviaSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 184;

    CComviaSettingsPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

private:
    static CComDB* Database();
    // The names the selected ports may get, lowest first; names the selected
    // ports hold already count as free, as they are handed out anew.
    void FillPortList();
    void OnInstallToggled(bool checked);
    // The selected ports give back the names they hold.
    void ReleaseSelectedPorts();
    static void ReleaseName(CPortData& port);

    QPointer<QCheckBox> m_chkInstall;
    QPointer<QComboBox> m_cboFirstPort;
    QPointer<CDibStatic> m_iconInfo;
    CDib m_hInfoIcon;
};
