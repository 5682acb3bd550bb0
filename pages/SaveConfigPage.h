// The last page: saves the configuration to the devices of the run on a
// worker thread and shows its progress, then turns into the result: success
// with the next steps that Finish carries out, or failure with the report.
#pragma once

#include "comm/SaveWorkflow.h"
#include "pages/LoginDialog.h"
#include "platform/QtMessageTarget.h"
#include "wizard/WizardPage.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class QCheckBox;
class QProgressBar;
class QPushButton;

class CSaveConfigPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 122;

    explicit CSaveConfigPage(const CSaveTiming& timing = CSaveTiming());
    ~CSaveConfigPage() override;

    // For the next run; tests shorten the pauses and time-outs.
    void SetSaveTiming(const CSaveTiming& timing) { m_timing = timing; }
    // Where the redirector installer is looked for (the current directory
    // unless set).
    void SetInstallerDirectory(const std::string& directory) { m_installerDirectory = directory; }

    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;
    bool OnQueryCancel() override;
    bool SaveFailed() const override { return !m_bSavePending && !m_bSaved; }

    bool IsSavePending() const { return m_bSavePending; }
    bool IsSaved() const { return m_bSaved; }
    int ProgressTotal() const { return m_nProgressTotal; }
    // Read once the run has ended.
    const std::string& Summary() const { return m_strSummary; }
    const std::string& Log() const { return m_strLog; }
    // Where the worker's messages and the progress timer arrive.
    zv::CMessageTarget& MessageTarget() { return m_target; }

private:
    void OnMessage(const zv::Message& message);
    void OnUpdateProgress(int textId, const CDeviceData* device);
    void OnTimer();
    void OnSaveComplete(bool saved);
    void OnViewReport();
    void StartSave();
    void RefreshLayout();
    // The members into the controls, and the check boxes back.
    void WriteTexts();
    void ReadChecks();
    CDeviceData* FirstDevice() const;
    bool DeviceKnown(const CDeviceData* device) const;

    CSaveTiming m_timing;
    std::string m_installerDirectory;
    std::string m_strSummary;
    std::string m_strLog;

    bool m_bSavePending = true;
    bool m_bSaved = true;
    int m_nProgressTotal = 0;
    int m_nProgressPos = 0;
    CDib m_iconInformation;
    CDib m_iconError;

    bool m_bConfigureAnother = false;
    bool m_bRegister = true;
    bool m_bLogOnWeb = false;
    bool m_bLogOnCommandLine = false;

    QString m_strHeaderTitle;
    QString m_strHeader;
    QString m_strBody;
    QString m_strBottomLine;
    QString m_strStatus;
    QString m_strResultTitle;
    QString m_strResultMessage;

    QPointer<QProgressBar> m_progress;
    QPointer<QCheckBox> m_checkRegister;
    QPointer<QCheckBox> m_checkWeb;
    QPointer<QCheckBox> m_checkCommandLine;
    QPointer<QCheckBox> m_checkConfigureAnother;

    // Declared before the workflow: the worker reports to them until it is
    // joined, which the workflow's destruction does.
    zv::CQtMessageTarget m_target;
    CLoginDialogPrompt m_prompt;
    std::unique_ptr<CSaveWorkflow> m_pWorkflow;
};
