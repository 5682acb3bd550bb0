/*
 * Shows the device's serial ports as list rows, lets the user tick and describe them, and writes
 * the rows back to the ports on the way forward. OnInitDialog builds the rows and hangs a pointer
 * to its port on each; OnSetActive refreshes them from the ports whenever the page is shown. From
 * then on the rows hold the user's choice, and StoreStates carries it to the ports only on Next or
 * Skip. Image changes in the list drive UpdateButtons. A refused description arrives either by the
 * list's signal or by Next asking for it, and both ways end in OnDescriptionRejected.
 */
#include "pages/PortSelectionPage.h"

#include "config/DeviceData.h"
#include "config/ScriptText.h"
#include "pages/IpSettingsPage.h"
#include "pages/MobileSettingsPage.h"
#include "pages/WirelessSettingsPage.h"
#include "pages/PortListCtrl.h"
#include "util/StringTable.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardSheet.h"

#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

const int IDS_INVALID_DESCRIPTION = 5061;
const int IDS_DESCRIPTION = 5133;

const int IDC_FOOTER = 1029;
const int IDC_CLEAR_ALL = 1060;
const int IDC_SELECT_ALL = 1097;
const int IDC_PORT_LIST = 1099;

// Width of one picture in logical pixels; LoadStateImages scales it by the strip's pixel ratio.
const int IMAGE_WIDTH = 16;
// Indexed by CPortListCtrl::Column, so the order must match that enum.
const int COLUMN_WIDTHS[] = {25, 80, 190};

// Back returns to these by name: they are not built yet, and the name is
// all that ties this page to them.

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

}  // namespace

CPortSelectionPage::CPortSelectionPage() : CWizardPage(IDD) {}

// Cuts one horizontal strip into square-width cells, the position in the strip being the image
// index. At a ratio of 2 a cell is 32 pixels wide, so a strip of 128 pixels gives four icons.
std::vector<QIcon> CPortSelectionPage::LoadStateImages(qreal pixelRatio) {
    std::vector<QIcon> images;
    CDib dib;
    if (!dib.LoadPicture(QStringLiteral("bitmap177"), pixelRatio)) {
        // Four empty icons keep the image indexes 0 to 3 valid when the picture cannot be loaded.
        images.resize(4);
        return images;
    }
    const QImage& strip = dib.Image();
    const qreal ratio = strip.devicePixelRatio();
    const int cell = qRound(IMAGE_WIDTH * ratio);
    const int count = cell > 0 ? strip.width() / cell : 0;
    for (int i = 0; i < count; ++i) {
        QImage part = strip.copy(i * cell, 0, cell, strip.height());
        // The copy needs the ratio of the strip, or a 32-pixel cell would be drawn at twice its
        // size.
        part.setDevicePixelRatio(ratio);
        images.emplace_back(QPixmap::fromImage(part));
    }
    return images;
}

void CPortSelectionPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_btnClearAll = GetDlgItemAs<QPushButton>(IDC_CLEAR_ALL);
    m_btnSelectAll = GetDlgItemAs<QPushButton>(IDC_SELECT_ALL);
    m_listPorts = GetDlgItemAs<CPortListCtrl>(IDC_PORT_LIST);
}

bool CPortSelectionPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    CPortListCtrl* list = m_listPorts;
    if (!list) {
        return true;
    }
    m_imgStates = LoadStateImages(list->devicePixelRatioF());
    list->SetImageList(m_imgStates);
    for (int column = 0; column < 3; ++column) {
        list->setColumnWidth(column, COLUMN_WIDTHS[column]);
    }
    list->SetFullRowSelect(true);

    // The list emits this for changes made by code as well as by clicks, so SetAllImages needs no
    // update call of its own.
    connect(list, &CPortListCtrl::itemImageChanged, this, [this] { UpdateButtons(); });
    connect(list, &CPortListCtrl::descriptionRejected, this,
            &CPortSelectionPage::OnDescriptionRejected);
    if (m_btnSelectAll) {
        connect(m_btnSelectAll, &QPushButton::clicked, this, &CPortSelectionPage::OnSelectAll);
    }
    if (m_btnClearAll) {
        connect(m_btnClearAll, &QPushButton::clicked, this, &CPortSelectionPage::OnClearAll);
    }

    // Read before the rows are deleted, as the selection goes with them; an unselected list starts
    // at the first row.
    int selected = list->GetSelectedRow();
    if (selected < 0) {
        selected = 0;
    }
    list->SetRedraw(false);
    list->DeleteAllItems();
    if (m_pDevice) {
        const bool modemLine = m_pDevice->IsModemModel();
        for (int i = 0; i < m_pDevice->GetPortCount(); ++i) {
            CPortData& port = m_pDevice->GetPort(i);
            const int row = list->InsertItem(port.m_nState, QString());
            // A modem model's first port is its built-in modem.
            const QString number = (i == 0 && modemLine) ? QStringLiteral("Modem Line %1")
                                                         : QStringLiteral("Serial Port %1");
            list->SetItemText(row, CPortListCtrl::COLUMN_NUMBER, number.arg(port.m_nPort));
            list->SetItemText(row, CPortListCtrl::COLUMN_DESCRIPTION,
                              QString::fromStdString(port.m_strDescription));
            // The row keeps a bare pointer to the port, so the device's ports must not move or go
            // away while the rows exist.
            list->SetItemData(row, &port);
        }
    }
    list->SelectRow(selected);
    list->resizeColumnToContents(CPortListCtrl::COLUMN_CHECK);
    // Our font runs wider than the one the widths were made for; a port
    // name is never cut.
    list->resizeColumnToContents(CPortListCtrl::COLUMN_NUMBER);
    // The given width is a minimum: contents of 96 pixels widen the column to 96, contents of 60
    // leave it at 80.
    list->setColumnWidth(CPortListCtrl::COLUMN_NUMBER,
                         std::max(COLUMN_WIDTHS[CPortListCtrl::COLUMN_NUMBER],
                                  list->columnWidth(CPortListCtrl::COLUMN_NUMBER)));
    // This changes the port and not the row already built from it; OnSetActive brings the row up
    // to date.
    SelectSinglePort();
    list->SetRedraw(true);
    UpdateButtons();
    return true;
}

bool CPortSelectionPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    UpdateButtons();
    // Before the rows are refreshed, so that a single port shows its tick.
    SelectSinglePort();
    if (CPortListCtrl* list = m_listPorts) {
        // An open editor must not outlive the text it was started with, since the loop rewrites
        // every description.
        list->CancelEdit();
        int first = -1;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const CPortData* port = list->GetItemData(row);
            if (!port) {
                continue;
            }
            list->SetItemImage(row, port->m_nState);
            list->SetItemText(row, CPortListCtrl::COLUMN_DESCRIPTION,
                              QString::fromStdString(port->m_strDescription));
            // Selects the first port still to be done: with ports configured, configured and
            // blank, row 2. When all are configured the selection stays where it was.
            if (first < 0 && !port->IsConfigured()) {
                first = row;
            }
        }
        if (first >= 0) {
            list->SelectRow(first);
        }
    }
    SetTitleFont(IDC_FOOTER);
    // Counted again because the loop may have changed the images.
    UpdateButtons();
    PostFocusList();
    return true;
}

void CPortSelectionPage::SelectSinglePort() {
    if (m_pDevice && m_pDevice->HasOnePort() && !m_pDevice->GetPort(0).IsConfigured()) {
        m_pDevice->GetPort(0).m_nState = PORT_SELECTED;
    }
}

void CPortSelectionPage::PostFocusList() {
    // Once the sheet has finished showing the page.
    if (CPortListCtrl* list = m_listPorts) {
        // The list is the timer's context object, so the call is dropped if the list is destroyed
        // first.
        QTimer::singleShot(0, list, [list] { list->setFocus(Qt::OtherFocusReason); });
    }
}

// Derives the buttons from the row images alone. With four rows, three checked and one configured,
// Select All stays enabled because 3 is not 4, and Clear All is enabled too. Next needs at least
// one checked row; configured rows do not count for it.
void CPortSelectionPage::UpdateButtons() {
    CPortListCtrl* list = m_listPorts;
    if (!list) {
        return;
    }
    const int selected = list->CountItemsWithImage(CPortListCtrl::IMAGE_CHECKED);
    const int configured = list->CountItemsWithImage(CPortListCtrl::IMAGE_CONFIGURED);
    const bool anyTicked = selected + configured > 0;
    if (m_btnSelectAll) {
        m_btnSelectAll->setEnabled(!anyTicked || selected != list->GetItemCount());
    }
    if (m_btnClearAll) {
        m_btnClearAll->setEnabled(anyTicked);
    }
    // The sheet's buttons belong to whichever page is shown.
    if (m_pSheet && m_pSheet->GetActivePage() == this) {
        SetWizardButtonsEx(selected == 0 ? BUTTONS_BACK_SKIP : BUTTONS_BACK_NEXT_SKIP);
    }
}

// Overwrites configured rows as well, so such a port is reset by StoreStates when the user goes
// on.
void CPortSelectionPage::SetAllImages(int image) {
    if (CPortListCtrl* list = m_listPorts) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            list->SetItemImage(row, image);
        }
        list->setFocus(Qt::OtherFocusReason);
    }
}

void CPortSelectionPage::OnSelectAll() {
    SetAllImages(CPortListCtrl::IMAGE_CHECKED);
}

void CPortSelectionPage::OnClearAll() {
    SetAllImages(CPortListCtrl::IMAGE_UNCHECKED);
}

// Taking the refused text also removes it from the list, so it is reported once.
bool CPortSelectionPage::ReportRejectedDescription() {
    int row = -1;
    QString text;
    if (!m_listPorts || !m_listPorts->TakeRejectedEdit(row, text)) {
        return false;
    }
    OnDescriptionRejected(row, text);
    return true;
}

void CPortSelectionPage::OnDescriptionRejected(int row, const QString& text) {
    CPortListCtrl* list = m_listPorts;
    // Unticked meanwhile: the description went with the tick.
    if (!list || list->GetItemImage(row) != CPortListCtrl::IMAGE_CHECKED) {
        return;
    }
    QString message = Text(IDS_INVALID_DESCRIPTION);
    // The check runs on the trimmed text, while the editor gets back exactly what was typed.
    const std::string problem =
        ScriptTextProblem(text.trimmed().toStdString(), ScriptTextKind::Quoted);
    if (!problem.empty()) {
        message += QStringLiteral("\n\n") + Text(IDS_DESCRIPTION) + QLatin1Char(' ') +
                   QString::fromStdString(problem);
    }
    ShowWarningText(message);
    // Back into the edit with what was typed, to be put right.
    if (m_listPorts) {
        m_listPorts->EditDescription(row, &text);
    }
}

// Image numbers are stored directly as port states, so the two enumerations must agree. A port
// left configured keeps all its settings. Any other is reset, and with keepSelected a checked one
// then gets its state and description back from the row.
void CPortSelectionPage::StoreStates(bool keepSelected) {
    CPortListCtrl* list = m_listPorts;
    if (!list) {
        return;
    }
    for (int row = 0; row < list->GetItemCount(); ++row) {
        CPortData* port = list->GetItemData(row);
        if (!port) {
            continue;
        }
        const int image = list->GetItemImage(row);
        port->m_nState = image;
        if (image == PORT_CONFIGURED) {
            continue;
        }
        // Ticked again or not at all: what the port had is gone.
        port->Reset();
        // Must follow Reset, which would otherwise wipe the values written here.
        if (keepSelected && image == PORT_SELECTED) {
            port->m_nState = PORT_SELECTED;
            port->m_strDescription =
                list->GetItemText(row, CPortListCtrl::COLUMN_DESCRIPTION).toStdString();
        }
    }
}

int CPortSelectionPage::OnWizardNext() {
    CPortListCtrl* list = m_listPorts;
    if (!m_pDevice || !list) {
        return -1;
    }
    // The text in an open editor is not in the row yet, and StoreStates reads the row. The checks
    // below come before StoreStates, so a refused description or an empty choice leaves the ports
    // untouched.
    list->CommitEdit();
    if (ReportRejectedDescription()) {
        return -1;
    }
    if (list->CountItemsWithImage(CPortListCtrl::IMAGE_CHECKED) == 0) {
        return -1;
    }
    StoreStates(true);
    EnsureNextPage(PAGE_SCENARIO_MAIN, CACHE_ALWAYS);
    return PushPageForDevice(m_pNextPage, m_pDevice);
}

int CPortSelectionPage::OnWizardSkip() {
    if (CPortListCtrl* list = m_listPorts) {
        // Every port that is not left configured is reset anyway.
        list->CancelEdit();
        int row = -1;
        QString text;
        // Takes a refused description only to drop it, so that no warning about it follows the
        // user to the summary.
        list->TakeRejectedEdit(row, text);
    }
    StoreStates(false);
    EnsureNextPage(PAGE_SUMMARY, CACHE_ALWAYS);
    return PushPageForDevice(m_pNextPage, m_pDevice);
}

// Prefers the settings page that fits the model, then the IP settings page, each only if it is on
// the stack. A wireless model whose wireless page is not there therefore goes back to the IP
// settings.
int CPortSelectionPage::OnWizardBack() {
    const QMetaObject* target = nullptr;
    if (m_pDevice && m_pDevice->IsWirelessModel()) {
        target = &CWirelessSettingsPage::staticMetaObject;
    } else if (m_pDevice && m_pDevice->IsMobileModel()) {
        target = &CMobileSettingsPage::staticMetaObject;
    }
    if (target && m_pSheet && m_pSheet->FindPageOnStack(target)) {
        return GoBackToPage(target);
    }
    if (m_pSheet && m_pSheet->FindPageOnStack(&CIpSettingsPage::staticMetaObject)) {
        return GoBackToPage(&CIpSettingsPage::staticMetaObject);
    }
    // None of them on the stack: Back still goes somewhere.
    return CWizardPage::OnWizardBack();
}
