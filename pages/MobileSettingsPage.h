// The cellular gateway's mobile service provider and plan, from which the
// modem's initialisation and dial strings follow.
#pragma once

#include "wizard/WizardPage.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QLineEdit;

class CMobileSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 189;

    // Each id is a bit tested against the device's carrier kind.
    enum ProviderId {
        PROVIDER_NONE = -1,
        PROVIDER_CINGULAR_BLUE = 1,
        PROVIDER_CINGULAR_ORANGE = 2,
        PROVIDER_SPRINT_PCS = 4,
        PROVIDER_VERIZON = 8,
        PROVIDER_CUSTOM = 16,
    };

    CMobileSettingsPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;

private:
    void FillProviders();
    void OnProviderChanged();
    void OnPlanChanged();
    // The id of the provider shown in the list; PROVIDER_NONE when none is.
    int SelectedProviderId() const;
    // The first failing check shows its warning and takes the focus there.
    bool Validate(int providerId);
    void Store(int providerId);

    // What the user left on the page, for when its controls are made again.
    int m_nProviderId = 0;  // 0: nothing chosen yet
    int m_nPlan = 0;
    QString m_strCustomName;
    QString m_strUserName;
    QString m_strPassword;

    QPointer<QComboBox> m_comboProvider;
    QPointer<QComboBox> m_comboPlan;
    QPointer<QLineEdit> m_editCustomName;
    QPointer<QLineEdit> m_editUserName;
    QPointer<QLineEdit> m_editPassword;
};
