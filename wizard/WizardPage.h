// The base of every wizard page: the common frame (side band, logo, step
// indicator, header), the buttons, warnings, and the page's side of the
// page stack. The page object keeps its data; its widget is made from the
// dialog template when the sheet adds the page and destroyed when the sheet
// takes it off.
#pragma once

#include "wizard/DibStatic.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

class CDeviceData;
class CWizardSheet;
class QLabel;
class QLineEdit;

class CWizardPage : public QObject {
    Q_OBJECT

public:
    // Next-page cache policies.
    enum CachePolicy { CACHE_ONCE, CACHE_BY_TYPE, CACHE_ALWAYS };

    explicit CWizardPage(int dialogId = 0);
    ~CWizardPage() override;

    // Called by the sheet.
    QWidget* CreateWidget(CWizardSheet* sheet, QWidget* parent);
    void DestroyWidget();
    bool HasWidget() const { return m_pWidget != nullptr; }
    QWidget* Widget() const { return m_pWidget; }

    // Framework side; pages call the base first.
    virtual void DoDataExchange(bool bSaveAndValidate);
    virtual bool OnInitDialog();
    virtual bool OnSetActive();
    virtual bool OnKillActive() { return true; }
    // -1: the page has moved the sheet itself.
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    // True lets the sheet close.
    virtual bool OnWizardFinish() { return true; }
    // False refuses Cancel and closing the window.
    virtual bool OnQueryCancel() { return true; }
    // Message 2025 after Skip; pages that offer Skip override it.
    virtual int OnWizardSkip() { return 0; }
    // What the sheet's help mapping reads from the current page.
    virtual unsigned int HelpScenario() const { return m_nScenario; }
    virtual bool SaveFailed() const { return false; }

    // Forwarded to the sheet; each returns -1.
    virtual int RestartWizard();
    virtual int GoBackToPage(const QMetaObject* pageClass);
    virtual int PushPageForDevice(CWizardPage*& page, CDeviceData* device);
    virtual int PushPage(CWizardPage*& page);

    // The first control of the page that Tab would reach; the page itself
    // when it has none.
    void FocusFirstControl();

    void SetButtonsBackNext();
    void SetButtonsBackOnly();
    void SetWizardButtonsEx(uint32_t flags);
    void SetStep(int step);
    int GetStep() const { return m_nStep; }

    CWizardPage* CreateNextPage(unsigned int type);
    CWizardPage* CreateNextPageWithScenario(unsigned int type, unsigned int scenario);
    CWizardPage* CreateNextPageForDevice(unsigned int type, CDeviceData* device);
    // m_pNextPage as the policy wants it for a next page of type.
    CWizardPage* EnsureNextPage(unsigned int type, CachePolicy policy);
    CWizardPage* EnsureNextPageForDevice(unsigned int type, CachePolicy policy,
                                         CDeviceData* device);
    // Takes the pages this one created off the stack and deletes them.
    void DeleteNextChain();

    CDeviceData* GetDevice() const { return m_pDevice; }
    void SetDevice(CDeviceData* device) { m_pDevice = device; }
    unsigned int GetScenario() const { return m_nScenario; }
    void SetScenario(unsigned int scenario) { m_nScenario = scenario; }
    unsigned int GetPageType() const { return m_nPageType; }
    void SetPageType(unsigned int type) { m_nPageType = type; }
    int GetDialogId() const { return m_nDialogId; }
    CWizardSheet* GetSheet() const { return m_pSheet; }
    CWizardPage* GetNextPage() const { return m_pNextPage; }
    const QString& GetTitle() const { return m_strTitle; }

    void SetScenarioForSelectedPorts(CDeviceData* device, unsigned int scenario);
    void FormatItemWithProductName(int controlId);
    void FormatItemWithDeviceWord(int controlId);
    // Shows the control (a footer line, say) in the bold title font.
    void SetTitleFont(int controlId);

    void ShowWarning(int stringId);
    void ShowWarningFormatted(int formatId, const std::string& argument);
    void ShowWarningText(const QString& text);
    // With a problem (a "must not contain ..." reason) the text typed into
    // edit is refused: the warning names the field by its label labelId and
    // never repeats the text, which may be a password; the focus goes to the
    // edit. True when problem is empty.
    bool CheckFieldText(QLineEdit* edit, int labelId, const std::string& problem);

    // Controls of the page's widget by id; null while it has none.
    QWidget* GetDlgItem(int controlId) const;
    template <class T>
    T* GetDlgItemAs(int controlId) const {
        return qobject_cast<T*>(GetDlgItem(controlId));
    }
    QString GetDlgItemText(int controlId) const;
    void SetDlgItemText(int controlId, const QString& text);

protected:
    void UpdateStepIcons();

    CWizardSheet* m_pSheet = nullptr;
    CWizardPage* m_pNextPage = nullptr;
    unsigned int m_nPageType = 0;
    // The type of m_pNextPage under the by-type policy.
    unsigned int m_nNextType = 0;
    std::array<CDibStatic*, 4> m_stepIcons{};
    CDibStatic* m_logo = nullptr;
    CDib m_dibLogo, m_dibStepPending, m_dibStepCurrent, m_dibStepDone;
    QFont m_fontTitle;
    QFont m_fontStep;
    int m_nStep = 1;
    QString m_strTitle;
    CDeviceData* m_pDevice = nullptr;
    unsigned int m_nScenario = 0;
    int m_bFirstInit = 1;

private:
    int m_nDialogId;
    QPointer<QWidget> m_pWidget;
};
