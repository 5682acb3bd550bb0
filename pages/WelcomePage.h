// The first page: what to have ready, then on to the discovery page.
#pragma once

#include "wizard/WizardPage.h"

class CWelcomePage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 116;

    CWelcomePage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;

private:
    CDibStatic* m_iconNote = nullptr;
    QString m_strWelcome;
};
