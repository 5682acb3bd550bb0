// The program's main window: a wizard whose pages are not fixed in advance.
// It keeps the stack of pages the user came through, creates pages by type,
// moves back and forth for them, and owns the button row (Back, Next or
// Finish, Skip, Cancel, Help) and the About entry.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CDeviceData;
class CWizardPage;
class QGridLayout;
class QPushButton;

// The page for a type; unknown types give the configuration summary.
CWizardPage* CreateWizardPage(unsigned int type, CDeviceData* device);

class CWizardSheet : public QDialog {
    Q_OBJECT

public:
    enum ButtonId {
        ID_CANCEL = 2,
        ID_HELP = 9,
        ID_BACK = 12323,
        ID_NEXT = 12324,
        ID_FINISH = 12325,
        ID_SKIP = 2000,
        ID_ABOUT = 32,
    };
    // Sent to the active page after Skip.
    static constexpr int MSG_SKIP = 2025;
    static constexpr uint32_t HELP_BASE = 0x20000;
    static constexpr unsigned int HELP_CONTEXT = 1;
    static constexpr unsigned int HELP_QUIT = 2;

    using PageFactory = std::function<CWizardPage*(unsigned int type, CDeviceData* device)>;

    // Creates the welcome page. The start page and the watermark are kept
    // for the frame of the pages.
    CWizardSheet(int captionId, QWidget* parent, int startPage, const QString& watermark);
    ~CWizardSheet() override;

    // Tests build their own pages.
    void SetPageFactory(PageFactory factory) { m_factory = std::move(factory); }
    CWizardPage* CreatePage(unsigned int type, CDeviceData* device);

    bool AppendPage(CWizardPage* page);
    void AdvancePage();
    void PushPage(CWizardPage*& page);
    void PushPageForDevice(CWizardPage*& page, CDeviceData* device);
    void GoBack();
    void GoBackToPage(const QMetaObject* pageClass);
    bool RemovePageFromStack(CWizardPage* page);
    // The most recent page from the current one down to index 1 of that class
    // (or derived from it); null when there is none.
    CWizardPage* FindPageOnStack(const QMetaObject* pageClass) const;
    CWizardPage* FindPageOnStack(const char* className) const;
    void RestartWizard();
    void OnSkip();
    void SetWizardButtonsEx(uint32_t flags);
    void DisableSkipButton();

    // Makes the welcome page current: what DoModal does before it runs.
    void Start();
    int DoModal();
    void OnSysCommand(unsigned int command);

    // Help by dialog help id or topic number.
    void WinHelp(uint32_t data, unsigned int command = HELP_CONTEXT);
    // The topic for data on the current page; 0 opens nothing.
    uint32_t MapHelpTopic(uint32_t data) const;
    static uint32_t ScenarioHelpTopic(unsigned int scenario);

    const std::vector<CWizardPage*>& Pages() const { return m_pages; }
    int CurrentIndex() const { return m_nCurrent; }
    CWizardPage* GetActivePage() const { return m_pActive; }
    QPushButton* Button(int id) const;
    uint32_t ButtonFlags() const { return m_nButtonFlags; }

    void reject() override;
    // Remembers the window's size for the next start.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetActivePage(CWizardPage* page);
    void RestoreSize();
    void ShowPage(CWizardPage* page);
    void MoveFocusInto(CWizardPage* page);
    // Makes the entry at index current, then takes the pages above it, up
    // to top (all when -1), off the stack.
    void ShowAndDrop(int index, int top = -1);
    static void ParkItemViews(QWidget* pageWidget, bool park);
    void AddToSheet(CWizardPage* page);
    void OnBack();
    void OnNext();
    void OnFinish();
    void OnHelp();
    int IndexOf(const CWizardPage* page) const;

    std::vector<CWizardPage*> m_pages;
    int m_nCurrent = -1;
    CWizardPage* m_pActive = nullptr;
    QWidget* m_pPageArea;
    QGridLayout* m_pPageGrid;
    QPushButton* m_pBack;
    QPushButton* m_pNext;
    QPushButton* m_pFinish;
    QPushButton* m_wndSkip;
    QPushButton* m_pCancel;
    QPushButton* m_pHelp;
    QPushButton* m_pAbout;
    uint32_t m_nButtonFlags = 0;
    QString m_strWatermark;
    PageFactory m_factory;
};
