// The serial line settings of the ports being configured: one set of values
// written to every selected port.
#pragma once

#include "wizard/DibStatic.h"
#include "config/EntryRules.h"
#include "wizard/WizardPage.h"

#include <QPointer>

#include <array>

class CFilterEdit;
class QComboBox;

class CPortSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 128;

    // The rates offered, lowest first.
    static constexpr const std::array<int, 20>& BAUD_RATES = SERIAL_BAUD_RATES;

    CPortSettingsPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;

private:
    QPointer<QComboBox> m_cboBaudRate;
    QPointer<CFilterEdit> m_editBaudRate;
    QPointer<CDibStatic> m_iconInfo;
    QPointer<QComboBox> m_cboStopBits;
    QPointer<QComboBox> m_cboParity;
    QPointer<QComboBox> m_cboFlowControl;
    QPointer<QComboBox> m_cboDataBits;
    CDib m_hInfoIcon;
};
