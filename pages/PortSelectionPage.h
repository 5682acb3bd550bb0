// Which serial ports the next pass configures, and a description for each.
// Ports chosen together get the same scenario and settings; the wizard comes
// back here until no port is left unconfigured or the user skips.
#pragma once

#include "wizard/WizardPage.h"

#include <QIcon>
#include <QPointer>

#include <vector>

class CPortListCtrl;
class QPushButton;

class CPortSelectionPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 158;
    // Sheet button words: Back and Skip, or Back, Next and Skip.
    static constexpr uint32_t BUTTONS_BACK_SKIP = 0x10000201u;
    static constexpr uint32_t BUTTONS_BACK_NEXT_SKIP = 0x10000203u;

    CPortSelectionPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    int OnWizardSkip() override;

    // The check-box pictures of bitmap 177 at the pixel ratio: blank, empty,
    // checked, greyed checked.
    static std::vector<QIcon> LoadStateImages(qreal pixelRatio);

private:
    void OnSelectAll();
    void OnClearAll();
    void UpdateButtons();
    void SetAllImages(int image);
    // The single port of a one-port device is ticked unless configured.
    void SelectSinglePort();
    // A finished edit left a description that is not valid: say so and edit
    // it again; true when there was one.
    bool ReportRejectedDescription();
    void OnDescriptionRejected(int row, const QString& text);
    // The ports take the rows' states; keepSelected false resets every
    // port that is not left configured.
    void StoreStates(bool keepSelected);
    void PostFocusList();

    QPointer<QPushButton> m_btnClearAll;
    QPointer<QPushButton> m_btnSelectAll;
    QPointer<CPortListCtrl> m_listPorts;
    std::vector<QIcon> m_imgStates;
};
