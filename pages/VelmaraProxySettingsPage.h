// The proxy through which the cellular gateway reaches its Velmara server.
#pragma once

#include "wizard/WizardPage.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

class CFilterEdit;
class CIpAddressEdit;
class QCheckBox;
class QLineEdit;

class CVelmaraProxySettingsPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 191;
    // Back and Next, with Skip.
    static constexpr uint32_t BUTTONS_BACK_NEXT_SKIP = 0x10000203u;

    CVelmaraProxySettingsPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    int OnWizardSkip() override;

private:
    bool Validate();
    bool Reject(int stringId, QWidget* control);
    int GoToPortStage();

    std::array<int, 4> m_proxyParts{-1, -1, -1, -1};
    int m_nProxyPort = 0;
    QString m_strProxyUser;
    // A secret: it lives here and in its password edit, and is never logged.
    QString m_strProxyPassword;
    int m_bPersistent = 0;

    QPointer<CIpAddressEdit> m_ipProxy;
    QPointer<CFilterEdit> m_editPort;
    QPointer<QLineEdit> m_editUser;
    QPointer<QLineEdit> m_editPassword;
    QPointer<QCheckBox> m_checkPersistent;
};
