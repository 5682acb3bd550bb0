/*
 * Runs the wizard dialog: a stack of pages in m_pages, one shown at a time above a fixed row of
 * buttons. Back, Next, Finish and Skip first ask the active page; for Back and Next a result of 0
 * lets the sheet move, while anything else means the page has dealt with it, often by calling
 * PushPage or GoBack here. Moves end in SetActivePage, which closes the old page and prepares the
 * new one. m_nCurrent is the position on the stack, -1 before Start, and m_pActive the page shown;
 * code that removes pages must keep both in step.
 */
#include "wizard/WizardSheet.h"

#include "util/StringTable.h"
#include "wizard/AboutBox.h"
#include "wizard/DialogTemplate.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardPage.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

const int IDS_ABOUT_ENTRY = 5130;
const int IDC_PAGE_TITLE = 1002;
const int IDC_PAGE_SUBTITLE = 1003;
const QSize kPageSize(675, 431);

const uint32_t WIZB_BACK = 1;
const uint32_t WIZB_NEXT = 2;
const uint32_t WIZB_FINISH = 4;
// Shows Finish in place of Next but greyed, for a page that ends the wizard and is not ready yet.
const uint32_t WIZB_DISABLEDFINISH = 8;
// The top four bits say whether the flags speak about Skip at all; without them its state is left
// alone.
const uint32_t SKIP_BITS = 0xF0000000u;
const uint32_t SKIP_ENABLE = 0x10000000u;
const uint32_t SKIP_OFFERED = 0x200u;

QPushButton* MakeButton(const QString& text, int id, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("controlId", id);
    // QDialog makes its push buttons auto-default, and such a button takes Enter itself when
    // focused. Switched off, Enter reaches keyPressEvent of the sheet.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CWizardSheet::CWizardSheet(int captionId, QWidget* parent, int, const QString& watermark)
    : QDialog(parent), m_pPageArea(new QWidget(this)), m_strWatermark(watermark) {
    setWindowTitle(QString::fromStdString(LoadString(captionId)));
    setProperty("mainWindow", true);
    setObjectName(QStringLiteral("wizardSheet"));
    m_pPageArea->setFixedSize(kPageSize);

    // Made in the order Tab visits them after the page's controls: Back,
    // Next or Finish, Skip, Cancel, Help, and About last, wherever it sits.
    m_pBack = MakeButton(QStringLiteral("< &Back"), ID_BACK, this);
    m_pNext = MakeButton(QStringLiteral("&Next >"), ID_NEXT, this);
    m_pFinish = MakeButton(QStringLiteral("Finish"), ID_FINISH, this);
    m_wndSkip = MakeButton(QStringLiteral(" &Skip >>"), ID_SKIP, this);
    m_pCancel = MakeButton(QStringLiteral("Cancel"), ID_CANCEL, this);
    m_pHelp = MakeButton(QStringLiteral("&Help"), ID_HELP, this);
    m_pAbout = MakeButton(QString::fromStdString(LoadString(IDS_ABOUT_ENTRY)), ID_ABOUT, this);
    m_pNext->setDefault(true);
    m_pFinish->hide();
    m_wndSkip->setEnabled(false);
    // With no text in the string table there is no About button.
    m_pAbout->setVisible(!m_pAbout->text().isEmpty());

    // Back, Next or Finish in one place, Skip, then Cancel and Help.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pAbout);
    buttons->addStretch();
    buttons->addWidget(m_pBack);
    // Applies to the whole row, so the gaps between buttons come only from the addSpacing calls.
    buttons->setSpacing(0);
    buttons->addWidget(m_pNext);
    buttons->addWidget(m_pFinish);
    buttons->addSpacing(6);
    buttons->addWidget(m_wndSkip);
    buttons->addSpacing(12);
    buttons->addWidget(m_pCancel);
    buttons->addSpacing(6);
    buttons->addWidget(m_pHelp);
    buttons->setContentsMargins(11, 8, 11, 11);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pPageArea);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(m_pBack, &QPushButton::clicked, this, &CWizardSheet::OnBack);
    connect(m_pNext, &QPushButton::clicked, this, &CWizardSheet::OnNext);
    connect(m_pFinish, &QPushButton::clicked, this, &CWizardSheet::OnFinish);
    connect(m_wndSkip, &QPushButton::clicked, this, &CWizardSheet::OnSkip);
    connect(m_pCancel, &QPushButton::clicked, this, &CWizardSheet::reject);
    connect(m_pHelp, &QPushButton::clicked, this, &CWizardSheet::OnHelp);
    connect(m_pAbout, &QPushButton::clicked, this, [this] { OnSysCommand(ID_ABOUT); });
    // F1 wherever the focus is.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &CWizardSheet::OnHelp);

    // Must follow the layout setup, as the size is computed from it.
    setFixedSize(sizeHint());

    // CreatePage returns null without a factory, so this comes before the first page is made. That
    // page gets its widget only when Start activates it.
    m_factory = CreateWizardPage;
    AppendPage(CreatePage(1, nullptr));
}

CWizardSheet::~CWizardSheet() {
    // Pages still on the stack are ours; the rest belong to their creators.
    std::vector<CWizardPage*> pages;
    // The stack is emptied first, so a page that calls back into the sheet while being deleted
    // finds nothing on it. The pages go before QDialog deletes the widgets they were placed in.
    pages.swap(m_pages);
    for (CWizardPage* page : pages) {
        delete page;
    }
}

CWizardPage* CWizardSheet::CreatePage(unsigned int type, CDeviceData* device) {
    CWizardPage* page = m_factory ? m_factory(type, device) : nullptr;
    if (page) {
        page->SetPageType(type);
    }
    return page;
}

int CWizardSheet::IndexOf(const CWizardPage* page) const {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] == page) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CWizardSheet::AppendPage(CWizardPage* page) {
    // A page can be on the stack only once. Pushing one that is already there adds nothing, and
    // PushPage then merely advances.
    if (!page || IndexOf(page) >= 0) {
        return false;
    }
    m_pages.push_back(page);
    return true;
}

void CWizardSheet::AddToSheet(CWizardPage* page) {
    QWidget* widget = page->CreateWidget(this, m_pPageArea);
    // The page area has no layout, so the page must be given its place and size by hand.
    widget->setGeometry(QRect(QPoint(0, 0), kPageSize));
    widget->hide();
}

void CWizardSheet::AdvancePage() {
    const int next = m_nCurrent + 1;
    // On the last page there is nothing to advance to and the current page stays.
    if (next >= static_cast<int>(m_pages.size())) {
        return;
    }
    CWizardPage* page = m_pages[static_cast<size_t>(next)];
    if (m_nCurrent == -1 || !page->HasWidget()) {
        AddToSheet(page);
    }
    // Set before activation, so that a page which searches or pushes from OnSetActive counts from
    // its own position.
    m_nCurrent = next;
    SetActivePage(page);
}

void CWizardSheet::PushPage(CWizardPage*& page) {
    if (!page) {
        return;
    }
    AppendPage(page);
    AdvancePage();
}

void CWizardSheet::PushPageForDevice(CWizardPage*& page, CDeviceData* device) {
    if (!page) {
        return;
    }
    AppendPage(page);
    // The device must be set before AdvancePage, which may build the page's widget and runs its
    // OnSetActive.
    page->SetDevice(device);
    AdvancePage();
}

void CWizardSheet::GoBack() {
    if (m_nCurrent <= 0) {
        return;
    }
    CWizardPage* current = m_pages[static_cast<size_t>(m_nCurrent)];
    if (current->HasWidget()) {
        // Only the widget is destroyed. The page object remains with its creator, so a cached page
        // still has its data when Next brings it back.
        RemovePageFromStack(current);
        --m_nCurrent;
    }
    SetActivePage(m_pages[static_cast<size_t>(m_nCurrent)]);
}

void CWizardSheet::GoBackToPage(const QMetaObject* pageClass) {
    if (m_nCurrent <= 0) {
        return;
    }
    int found = -1;
    // The nearest match wins, subclasses included, and the first page, index 0, is never matched.
    // With pages 0 to 4, page 4 current and a match at 2, pages 4 and 3 are removed. Without a
    // match the current page is activated again.
    for (int i = m_nCurrent; i >= 1; --i) {
        if (m_pages[static_cast<size_t>(i)]->metaObject()->inherits(pageClass)) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        while (m_nCurrent > found) {
            RemovePageFromStack(m_pages[static_cast<size_t>(m_nCurrent)]);
            --m_nCurrent;
        }
    }
    SetActivePage(m_pages[static_cast<size_t>(m_nCurrent)]);
}

CWizardPage* CWizardSheet::FindPageOnStack(const QMetaObject* pageClass) const {
    // RemovePageFromStack shortens the stack before its caller lowers m_nCurrent, and OnKillActive
    // runs in between. With three pages and m_nCurrent = 2, a search made then sees two pages and
    // starts at min(2, 1) = 1.
    const int current = std::min(m_nCurrent, static_cast<int>(m_pages.size()) - 1);
    for (int i = current; i >= 1; --i) {
        if (m_pages[static_cast<size_t>(i)]->metaObject()->inherits(pageClass)) {
            return m_pages[static_cast<size_t>(i)];
        }
    }
    return nullptr;
}

CWizardPage* CWizardSheet::FindPageOnStack(const char* className) const {
    const int current = std::min(m_nCurrent, static_cast<int>(m_pages.size()) - 1);
    for (int i = current; i >= 1; --i) {
        // Walks up the inheritance chain by class name, so a base class name finds derived pages
        // too, as inherits does above.
        for (const QMetaObject* meta = m_pages[static_cast<size_t>(i)]->metaObject(); meta;
             meta = meta->superClass()) {
            if (std::strcmp(meta->className(), className) == 0) {
                return m_pages[static_cast<size_t>(i)];
            }
        }
    }
    return nullptr;
}

// Takes the page off and destroys its widget but does not delete the page or change m_nCurrent;
// both are up to the caller. False if the page is not on the stack.
bool CWizardSheet::RemovePageFromStack(CWizardPage* page) {
    const int index = IndexOf(page);
    if (index < 0) {
        return false;
    }
    m_pages.erase(m_pages.begin() + index);
    if (m_pActive == page) {
        // What the user entered stays with the page.
        page->OnKillActive();
        m_pActive = nullptr;
    }
    page->DestroyWidget();
    return true;
}

void CWizardSheet::RestartWizard() {
    while (m_pages.size() > 1) {
        RemovePageFromStack(m_pages.back());
    }
    m_nCurrent = 0;
    if (!m_pages.empty()) {
        if (!m_pages[0]->HasWidget()) {
            AddToSheet(m_pages[0]);
        }
        SetActivePage(m_pages[0]);
    }
    // The devices go last, so that the OnKillActive calls above run while they still exist.
    if (CSetupWizardApp* app = GetApp()) {
        app->DeleteAllDevices();
    }
}

void CWizardSheet::OnSkip() {
    // Pages beyond the current one would stand in the way: AppendPage adds at the end, but
    // AdvancePage opens m_nCurrent + 1. With three pages and m_nCurrent = 1, page 2 is removed, so
    // a page pushed by OnWizardSkip lands at 2 and is the one opened.
    while (static_cast<int>(m_pages.size()) > m_nCurrent + 1) {
        RemovePageFromStack(m_pages.back());
    }
    if (m_pActive) {
        m_pActive->OnWizardSkip();
    }
}

// Flags 3 enable Back and Next and hide Finish; 8 shows a greyed Finish; 0x10000203 is 3 with Skip
// enabled. 0x10000003 disables Skip, because SKIP_OFFERED is missing.
void CWizardSheet::SetWizardButtonsEx(uint32_t flags) {
    m_nButtonFlags = flags;
    const uint32_t buttons = flags & 0x0FFFFFFFu;
    m_pBack->setEnabled(buttons & WIZB_BACK);
    const bool finish = buttons & (WIZB_FINISH | WIZB_DISABLEDFINISH);
    m_pNext->setVisible(!finish);
    m_pNext->setEnabled(buttons & WIZB_NEXT);
    m_pFinish->setVisible(finish);
    m_pFinish->setEnabled(buttons & WIZB_FINISH);
    // The default follows the visible button, as QDialog may click it on Enter.
    m_pNext->setDefault(!finish);
    m_pFinish->setDefault(finish);
    if (flags & SKIP_BITS) {
        if ((flags & SKIP_ENABLE) && (flags & SKIP_OFFERED)) {
            m_wndSkip->setEnabled(true);
            m_wndSkip->show();
        } else {
            m_wndSkip->setEnabled(false);
        }
    }
}

void CWizardSheet::DisableSkipButton() {
    m_wndSkip->setEnabled(false);
}

void CWizardSheet::SetActivePage(CWizardPage* page) {
    // The old page is hidden, not destroyed, so it is still there after GoBack. Activating the
    // same page again skips this but still runs OnSetActive.
    if (m_pActive && m_pActive != page) {
        m_pActive->OnKillActive();
        if (m_pActive->Widget()) {
            m_pActive->Widget()->hide();
        }
    }
    m_pActive = page;
    if (!page) {
        return;
    }
    if (!page->HasWidget()) {
        AddToSheet(page);
    }
    setWindowTitle(page->GetTitle());
    page->Widget()->show();
    // Skip is the page's to offer: a page that does not handle it must not
    // show the one an earlier page enabled.
    m_wndSkip->setEnabled(false);
    page->OnSetActive();
    // Controls the page made or relabelled since its template was set up get
    // their names; the page itself is known by its title.
    NameControls(page->Widget());
    SetRadioTabStops(page->Widget());
    if (auto* title = qobject_cast<QLabel*>(page->GetDlgItem(IDC_PAGE_TITLE))) {
        page->Widget()->setAccessibleName(title->text());
    }
    if (auto* subtitle = qobject_cast<QLabel*>(page->GetDlgItem(IDC_PAGE_SUBTITLE))) {
        page->Widget()->setAccessibleDescription(subtitle->text());
    }
    // A page that put the focus somewhere itself keeps it there.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !page->Widget()->isAncestorOf(focus)) {
        page->FocusFirstControl();
    }
}

void CWizardSheet::Start() {
    // -1 means not started, so a second call does nothing.
    if (m_nCurrent == -1) {
        AdvancePage();
    }
}

int CWizardSheet::DoModal() {
    if (m_pages.empty()) {
        // 0 equals QDialog::Rejected, so an empty wizard ends as if cancelled.
        return 0;
    }
    Start();
    return exec();
}

void CWizardSheet::OnSysCommand(unsigned int command) {
    // The low four bits of the command are ignored, as is usual for Windows system commands;
    // ID_ABOUT must have them clear to match.
    if ((command & 0xFFF0u) == ID_ABOUT) {
        CAboutBox about(this);
        CUiServices::Get().ExecDialog(&about);
    }
}

uint32_t CWizardSheet::ScenarioHelpTopic(unsigned int scenario) {
    static const uint32_t kTopics[] = {509, 510, 511, 512, 513, 514, 519, 515, 516, 517, 518,
                                       500, 505, 501, 506, 502, 503, 508, 504, 507, 520};
    // Scenarios count from 1 and the table from 0: 1 gives 509, 7 gives 519 and 21 gives 520.
    // Outside 1 to 21, such as 0 or 22, the general topic 400 is used.
    if (scenario >= 1 && scenario <= 21) {
        return kTopics[scenario - 1];
    }
    return 400;
}

uint32_t CWizardSheet::MapHelpTopic(uint32_t data) const {
    // Small values are topic numbers already. The others are taken as HELP_BASE plus a dialog id,
    // some of which depend on the state of the current page.
    if (data < 4096) {
        return data;
    }
    const CWizardPage* page = (m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_pages.size()))
                                  ? m_pages[static_cast<size_t>(m_nCurrent)]
                                  : nullptr;
    if (page) {
        switch (data) {
        case HELP_BASE + 118:
            return page->GetScenario() == 18 ? 1000 : 200;
        case HELP_BASE + 121:
            return ScenarioHelpTopic(page->HelpScenario());
        case HELP_BASE + 122:
            return page->SaveFailed() ? 1600 : 1630;
        case HELP_BASE + 124:
            return 1620;
        case HELP_BASE + 158:
            return 1610;
        case HELP_BASE + 183:
            return page->GetPageType() == 26 ? 700 : 800;
        case HELP_BASE + 189:
            return 1640;
        case HELP_BASE + 190:
            return 1650;
        case HELP_BASE + 191:
            return 1660;
        default:
            break;
        }
    }
    // Below the dialog base there is no topic.
    return data > HELP_BASE ? data - HELP_BASE : 0;
}

void CWizardSheet::WinHelp(uint32_t data, unsigned int command) {
    if (command == HELP_QUIT) {
        return;
    }
    const uint32_t topic = MapHelpTopic(data);
    if (topic != 0) {
        CUiServices::Get().ShowHelp(this, static_cast<int>(topic));
    }
}

void CWizardSheet::OnHelp() {
    if (m_pActive) {
        WinHelp(HELP_BASE + static_cast<uint32_t>(m_pActive->GetDialogId()));
    }
}

void CWizardSheet::OnBack() {
    if (m_pActive && m_pBack->isEnabled() && m_pActive->OnWizardBack() == 0) {
        GoBack();
    }
}

void CWizardSheet::OnNext() {
    // Enter calls this directly rather than through a click, so a disabled or hidden Next must be
    // refused here.
    if (m_pActive && m_pNext->isEnabled() && m_pNext->isVisible() &&
        m_pActive->OnWizardNext() == 0) {
        AdvancePage();
    }
}

void CWizardSheet::OnFinish() {
    if (m_pActive && m_pFinish->isEnabled() && m_pActive->OnWizardFinish()) {
        accept();
    }
}

// QDialog also comes here for Escape and for closing the window, so the page can refuse those as
// well as Cancel.
void CWizardSheet::reject() {
    if (m_pActive && !m_pActive->OnQueryCancel()) {
        return;
    }
    QDialog::reject();
}

void CWizardSheet::keyPressEvent(QKeyEvent* event) {
    // Enter is Next or Finish, whichever is shown, unless the focus is on
    // another button of the row: then it presses that one, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        for (QPushButton* button : {m_pBack, m_wndSkip, m_pCancel, m_pHelp, m_pAbout}) {
            if (button->hasFocus()) {
                if (button->isEnabled()) {
                    button->click();
                }
                // Enter on a disabled button of the row is swallowed and does not fall through to
                // Next.
                return;
            }
        }
        if (m_pFinish->isVisible()) {
            OnFinish();
        } else {
            OnNext();
        }
        return;
    }
    // Enter on the keypad carries a modifier and so ends up here; QDialog then clicks the default
    // button, which SetWizardButtonsEx keeps on Next or Finish.
    QDialog::keyPressEvent(event);
}

// Takes the ids given to MakeButton; the result is null for others, and the buttons stay owned by
// the sheet.
QPushButton* CWizardSheet::Button(int id) const {
    switch (id) {
    case ID_BACK:
        return m_pBack;
    case ID_NEXT:
        return m_pNext;
    case ID_FINISH:
        return m_pFinish;
    case ID_SKIP:
        return m_wndSkip;
    case ID_CANCEL:
        return m_pCancel;
    case ID_HELP:
        return m_pHelp;
    case ID_ABOUT:
        return m_pAbout;
    default:
        return nullptr;
    }
}
