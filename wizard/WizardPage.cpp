/*
 * Builds the frame that wizard pages share and gives them their buttons, warnings and links to the
 * pages that follow. The sheet calls CreateWidget, which fills a new widget from the template and
 * runs OnInitDialog, and then OnSetActive whenever the page comes up. DestroyWidget ends the
 * widget but leaves the page object, so what the page holds outlives its controls. Moves such as
 * OnWizardBack and PushPage are passed to the sheet through m_pSheet. Follow-up pages hang from
 * m_pNextPage as a chain, which is freed by DeleteNextChain and not by the destructor.
 */
#include "wizard/WizardPage.h"

#include "config/DeviceData.h"
#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/UiServices.h"
#include "wizard/WizardSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QGroupBox>

namespace {

const int IDS_PRODUCT = 10;
const int IDS_DEVICE_WORD = 12;
const int IDS_STEP_DISCOVER = 5070;
const int IDS_STEP_CONFIGURE = 5071;
const int IDS_STEP_SAVE = 5072;
const int kVisibleSteps = 3;  // the frame's fourth step is never shown

const int IDC_LOGO = 1011;
const int IDC_TITLE = 1002;
const int IDC_SUBTITLE = 1003;
// First of four consecutive ids: the icon of step k is 1020 + k, so 1021 to 1024.
const int IDC_STEP_ICON_FIRST = 1021;
const int IDC_STEP_LABEL_FIRST = 1013;

const QColor kStepLabelCurrent(0xFF, 0xFF, 0xFF);
const QColor kStepLabelPassed(0xE0, 0xE0, 0xE0);

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// A null pointer fails every cast and ends as an empty string, so callers may pass the result of a
// failed lookup. Widgets of other classes give their window title.
QString ControlText(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        return edit->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        return group->title();
    }
    return w ? w->windowTitle() : QString();
}

}  // namespace

CWizardPage::CWizardPage(int dialogId) : m_strTitle(Text(IDS_PRODUCT)), m_nDialogId(dialogId) {}

CWizardPage::~CWizardPage() {
    DestroyWidget();
}

QWidget* CWizardPage::CreateWidget(CWizardSheet* sheet, QWidget* parent) {
    // A page has one widget at a time; a second call replaces the first widget instead of leaving
    // it under the parent.
    DestroyWidget();
    m_pSheet = sheet;
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("page%1").arg(m_nDialogId));
    SetupPageFrame(widget);
    SetupDialogTemplate(m_nDialogId, widget);
    // Must be set before OnInitDialog, because GetDlgItem searches m_pWidget and would otherwise
    // find none of the new controls.
    m_pWidget = widget;
    OnInitDialog();
    return widget;
}

void CWizardPage::DestroyWidget() {
    // m_pWidget is a QPointer and turns null if the Qt parent has already deleted the widget, so
    // it is not deleted twice.
    if (m_pWidget) {
        delete m_pWidget.data();
    }
    m_pWidget = nullptr;
    // The icons and the logo are children of the deleted widget and are held as plain pointers, so
    // they must be cleared with it.
    m_stepIcons.fill(nullptr);
    m_logo = nullptr;
}

void CWizardPage::DoDataExchange(bool) {
    for (int k = 0; k < 4; ++k) {
        // Null when the template has no such control or it is of another class; the users of
        // m_stepIcons and m_logo test for that.
        m_stepIcons[k] = GetDlgItemAs<CDibStatic>(IDC_STEP_ICON_FIRST + k);
    }
    m_logo = GetDlgItemAs<CDibStatic>(IDC_LOGO);
}

bool CWizardPage::OnInitDialog() {
    DoDataExchange(false);
    // OnInitDialog runs for every new widget, but fonts and pictures stay with the page object and
    // are prepared only the first time.
    if (m_bFirstInit) {
        m_bFirstInit = 0;
        if (QWidget* title = GetDlgItem(IDC_TITLE)) {
            m_fontTitle = title->font();
        } else {
            m_fontTitle = DialogFont();
        }
        m_fontTitle.setBold(true);
        m_fontStep = DialogFont();
        m_fontStep.setPixelSize(11);
        m_fontStep.setBold(true);
        m_dibLogo.LoadPicture(QStringLiteral("bitmap129"));
        m_dibLogo.SetTransparentFromPixel(0, 0);
        m_dibStepPending.LoadPicture(QStringLiteral("bitmap137"));
        m_dibStepPending.SetTransparentFromPixel(0, 0);
        m_dibStepCurrent.LoadPicture(QStringLiteral("bitmap138"));
        m_dibStepCurrent.SetTransparentFromPixel(0, 0);
        m_dibStepDone.LoadPicture(QStringLiteral("bitmap168"));
        m_dibStepDone.SetTransparentFromPixel(0, 0);
    }
    if (m_logo) {
        m_logo->SetDib(m_dibLogo);
    }
    // Only a starting state: UpdateStepIcons sets the real pictures when the page is activated.
    for (CDibStatic* icon : m_stepIcons) {
        if (icon) {
            icon->SetDib(m_dibStepPending);
        }
    }
    for (int id : {IDC_TITLE, IDC_SUBTITLE}) {
        if (QWidget* w = GetDlgItem(id)) {
            w->setAutoFillBackground(false);
        }
    }
    return true;
}

bool CWizardPage::OnSetActive() {
    // 3 is Back (1) plus Next (2). A page that needs other buttons must set them after calling
    // this base method, or they are overwritten here.
    SetWizardButtonsEx(3);
    SetTitleFont(IDC_TITLE);
    const int steps[] = {IDS_STEP_DISCOVER, IDS_STEP_CONFIGURE, IDS_STEP_SAVE};
    for (int k = 0; k < 3; ++k) {
        if (QWidget* label = GetDlgItem(IDC_STEP_LABEL_FIRST + k)) {
            label->setFont(m_fontStep);
        }
        SetDlgItemText(IDC_STEP_LABEL_FIRST + k, Text(steps[k]));
    }
    UpdateStepIcons();
    return true;
}

// Compares each step k with m_nStep. With m_nStep = 2, icon 1 is done, icon 2 current and icons 3
// and 4 pending, while label 1 turns grey and label 2 is described as "Step 2 of 3, current step".
// Missing icons and labels are passed over.
void CWizardPage::UpdateStepIcons() {
    for (int k = 1; k <= 4; ++k) {
        if (CDibStatic* icon = m_stepIcons[k - 1]) {
            icon->SetDib(k < m_nStep ? m_dibStepDone
                                     : (k == m_nStep ? m_dibStepCurrent : m_dibStepPending));
            icon->repaint();
        }
        if (QWidget* label = GetDlgItem(IDC_STEP_LABEL_FIRST + k - 1)) {
            // Passed steps grey, the current and later ones white.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText,
                             m_nStep <= k ? kStepLabelCurrent : kStepLabelPassed);
            label->setPalette(palette);
            // What the colours and icons say, for those who cannot see them.
            const QString state = k < m_nStep    ? QObject::tr("done")
                                  : k == m_nStep ? QObject::tr("current step")
                                                 : QObject::tr("to come");
            label->setAccessibleDescription(
                QObject::tr("Step %1 of %2, %3").arg(k).arg(kVisibleSteps).arg(state));
        }
    }
    if (m_pWidget) {
        m_pWidget->update();
    }
}

int CWizardPage::OnWizardBack() {
    if (m_pSheet) {
        m_pSheet->GoBack();
    }
    // The sheet's OnBack goes back itself on 0, so returning 0 here would go back twice.
    return -1;
}

int CWizardPage::OnWizardNext() {
    if (m_pSheet) {
        m_pSheet->AdvancePage();
    }
    // Runs after the sheet has moved, so when that move activates m_pNextPage, its OnSetActive
    // still sees the scenario it had before.
    if (m_pNextPage) {
        m_pNextPage->SetScenarioForSelectedPorts(m_pDevice, m_nScenario);
    }
    return -1;
}

int CWizardPage::RestartWizard() {
    if (m_pSheet) {
        m_pSheet->RestartWizard();
    }
    return -1;
}

int CWizardPage::GoBackToPage(const QMetaObject* pageClass) {
    if (m_pSheet) {
        m_pSheet->GoBackToPage(pageClass);
    }
    return -1;
}

int CWizardPage::PushPageForDevice(CWizardPage*& page, CDeviceData* device) {
    if (m_pSheet) {
        m_pSheet->PushPageForDevice(page, device);
    }
    return -1;
}

int CWizardPage::PushPage(CWizardPage*& page) {
    if (m_pSheet) {
        m_pSheet->PushPage(page);
    }
    return -1;
}

void CWizardPage::FocusFirstControl() {
    QWidget* page = m_pWidget;
    if (!page) {
        return;
    }
    // The focus chain is a ring through the whole window, so it also passes the sheet's buttons;
    // the walk ends when it is back at the page.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        // isVisibleTo asks whether the control would show along with the page. That also works for
        // the first page, which is activated before the dialog is on screen.
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    page->setFocus();
}

void CWizardPage::SetButtonsBackNext() {
    SetWizardButtonsEx(3);
}

void CWizardPage::SetButtonsBackOnly() {
    SetWizardButtonsEx(1);
}

void CWizardPage::SetWizardButtonsEx(uint32_t flags) {
    if (m_pSheet) {
        m_pSheet->SetWizardButtonsEx(flags);
    }
}

void CWizardPage::SetStep(int step) {
    // May be called while the page has no widget: the number is kept and OnSetActive shows it
    // later.
    m_nStep = step;
    UpdateStepIcons();
}

CWizardPage* CWizardPage::CreateNextPage(unsigned int type) {
    return CreateNextPageWithScenario(type, m_nScenario);
}

CWizardPage* CWizardPage::CreateNextPageWithScenario(unsigned int type, unsigned int scenario) {
    // m_pSheet is set by CreateWidget, so a page that was never put on the sheet cannot create
    // followers and gives null.
    if (!m_pSheet) {
        return nullptr;
    }
    // The new page is only returned, not stored in m_pNextPage; DeleteNextChain will not find it
    // unless the caller links it.
    CWizardPage* page = m_pSheet->CreatePage(type, m_pDevice);
    if (page) {
        page->m_nScenario = scenario;
    }
    return page;
}

CWizardPage* CWizardPage::CreateNextPageForDevice(unsigned int type, CDeviceData* device) {
    if (!m_pSheet) {
        return nullptr;
    }
    CWizardPage* page = m_pSheet->CreatePage(type, device);
    if (page) {
        page->m_nScenario = m_nScenario;
    }
    return page;
}

CWizardPage* CWizardPage::EnsureNextPage(unsigned int type, CachePolicy policy) {
    return EnsureNextPageForDevice(type, policy, m_pDevice);
}

CWizardPage* CWizardPage::EnsureNextPageForDevice(unsigned int type, CachePolicy policy,
                                                  CDeviceData* device) {
    switch (policy) {
    case CACHE_ONCE:
        // The type is not compared: once a page of type 5 exists, a request for type 6 still
        // returns the type 5 page.
        if (!m_pNextPage) {
            m_pNextPage = CreateNextPageForDevice(type, device);
            m_nNextType = type;
        }
        break;
    case CACHE_BY_TYPE:
        // Same type: the existing page is kept along with its data, and device is ignored.
        // Otherwise it is replaced as under CACHE_ALWAYS.
        if (m_pNextPage && m_nNextType == type) {
            break;
        }
        [[fallthrough]];
    case CACHE_ALWAYS: {
        // The new page first, then the old chain goes.
        CWizardPage* page = CreateNextPageForDevice(type, device);
        // The old chain goes even if creation failed; m_pNextPage is then null and so is the
        // result.
        DeleteNextChain();
        m_pNextPage = page;
        m_nNextType = type;
        break;
    }
    }
    return m_pNextPage;
}

void CWizardPage::DeleteNextChain() {
    CWizardPage* page = m_pNextPage;
    m_pNextPage = nullptr;
    while (page) {
        // Read the link before the page is deleted. From A with chain A, B, C this frees B, then
        // C, and leaves A.
        CWizardPage* next = page->m_pNextPage;
        // A page must leave the stack before it is deleted, or the sheet would keep a pointer to
        // freed memory. For a page no longer on the stack the call does nothing.
        if (m_pSheet) {
            m_pSheet->RemovePageFromStack(page);
        }
        delete page;
        page = next;
    }
}

// Writes the scenario to the selected ports of device and to this page; with a null device only
// the page changes.
void CWizardPage::SetScenarioForSelectedPorts(CDeviceData* device, unsigned int scenario) {
    if (device) {
        for (CPortData& port : device->m_ports) {
            if (port.IsSelected()) {
                port.m_nScenario = static_cast<int>(scenario);
            }
        }
    }
    m_nScenario = scenario;
}

void CWizardPage::SetTitleFont(int controlId) {
    if (QWidget* control = GetDlgItem(controlId)) {
        control->setFont(m_fontTitle);
    }
}

void CWizardPage::FormatItemWithProductName(int controlId) {
    const QString product =
        m_pDevice ? QString::fromStdString(m_pDevice->m_strProductName) : QString();
    // The placeholder is replaced in the control's current text, so it is gone after the first
    // call. A widget made anew from the template needs the call again. Without a device the
    // placeholder becomes empty.
    SetDlgItemText(controlId, GetDlgItemText(controlId).replace(QStringLiteral("%s"), product));
}

void CWizardPage::FormatItemWithDeviceWord(int controlId) {
    SetDlgItemText(controlId,
                   GetDlgItemText(controlId).replace(QStringLiteral("%s"), Text(IDS_DEVICE_WORD)));
}

void CWizardPage::ShowWarning(int stringId) {
    ShowWarningText(Text(stringId));
}

void CWizardPage::ShowWarningFormatted(int formatId, const std::string& argument) {
    ShowWarningText(QString::fromStdString(FormatString(formatId, argument.c_str())));
}

void CWizardPage::ShowWarningText(const QString& text) {
    CUiServices::Get().MessageBox(m_pWidget ? m_pWidget->window() : nullptr, text,
                                  Text(IDS_PRODUCT), QMessageBox::Warning, QMessageBox::Ok);
}

bool CWizardPage::CheckFieldText(QLineEdit* edit, int labelId, const std::string& problem) {
    if (problem.empty() || !edit) {
        return true;
    }
    // The label "&Name:" becomes "Name", so with the problem "must not be blank" the warning reads
    // "Name must not be blank".
    QString name = GetDlgItemText(labelId).remove(QLatin1Char('&')).trimmed();
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    ShowWarningText(name + QLatin1Char(' ') + QString::fromStdString(problem));
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

QWidget* CWizardPage::GetDlgItem(int controlId) const {
    return FindControl(m_pWidget, controlId);
}

QString CWizardPage::GetDlgItemText(int controlId) const {
    return ControlText(GetDlgItem(controlId));
}

// Counterpart of ControlText, except that a missing control or one of another class is silently
// left alone; no window title is set.
void CWizardPage::SetDlgItemText(int controlId, const QString& text) {
    QWidget* w = GetDlgItem(controlId);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(text);
    }
}
