#include "pages/PPPConnectionPage.h"

#include "config/DeviceData.h"
#include "config/ScriptText.h"
#include "pages/IncomingPPPDialog.h"
#include "pages/OutgoingPPPDialog.h"
#include "pages/SortMarks.h"
#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include <algorithm>
#include <array>

namespace {

const int IDS_PRODUCT = 10;
const int IDS_INCOMPLETE_IP_ADDRESS = 5081;
const int IDS_COLUMN_USERNAME = 5159;
const int IDS_COLUMN_REMOTE_ADDRESS = 5160;
const int IDS_COLUMN_AUTHENTICATION = 5161;
const int IDS_COLUMN_CLIENT_ADDRESS = 5162;
const int IDS_COLUMN_PHONE_NUMBER = 5163;
const int IDS_INCOMING_TITLE = 5164;
const int IDS_INCOMING_SUBTITLE = 5165;
const int IDS_OUTGOING_TITLE = 5166;
const int IDS_OUTGOING_SUBTITLE = 5167;
const int IDS_ENTER_USERNAME = 5168;
const int IDS_UNIQUE_USERNAME = 5169;
const int IDS_ENTER_PASSWORD = 5170;

const int IDC_TITLE = 1002;
const int IDC_SUBTITLE = 1003;
const int IDC_FOOTER = 1029;
const int IDC_POOL_CHECK = 1107;
const int IDC_LIST = 1127;
const int IDC_ADD = 1128;
const int IDC_EDIT = 1129;
const int IDC_REMOVE = 1130;
const int IDC_POOL_START = 1131;
const int IDC_POOL_START_LABEL = 1138;
const int IDC_POOL_SIZE_LABEL = 1139;
const int IDC_POOL_GROUP = 1140;
const int IDC_POOL_SIZE = 1141;

const int IDC_OK = 1;
const int IDC_CANCEL = 2;
const int IDC_PASSWORD = 1044;
const int IDC_AUTHENTICATION = 1125;
const int IDC_USERNAME = 1133;

// In the same column order as the titles in OnInitDialog.
const std::array<int, 3> COLUMN_WIDTHS = {94, 140, 106};

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A row stands for its account; the texts are what the account holds.
class CConnectionItem : public QTreeWidgetItem {
public:
    // The account must outlive the row, or at least not be read through it afterwards; the row
    // does not own it.
    CConnectionItem(CPPPConnectionData* account, const QIcon& icon)
        : m_pAccount(account) {
        setIcon(CPPPConnectionPage::COLUMN_USERNAME, icon);
        Refresh();
    }

    CPPPConnectionData* Account() const { return m_pAccount; }

    // The texts are copies, so this has to run again after the account changes.
    void Refresh() {
        const CPPPConnectionData& a = *m_pAccount;
        setText(CPPPConnectionPage::COLUMN_USERNAME, Qs(a.m_strUsername));
        // The system's own wording for an address left to the pool or the peer.
        const QString automatic = a.m_bOutgoing ? QStringLiteral("Automatically obtained")
                                                : QStringLiteral("Automatically assigned");
        // A zero address stands for "automatic" in both directions.
        setText(CPPPConnectionPage::COLUMN_ADDRESS,
                a.m_ipRemote.IsZero() ? automatic : Qs(a.m_ipRemote.ToString()));
        setText(CPPPConnectionPage::COLUMN_DETAIL,
                a.m_bOutgoing ? Qs(a.m_strPhoneNumber)
                              : CPPPAccountDialog::AuthenticationName(a.m_nAuthentication));
    }

    // Texts byte by byte, addresses by value (automatic first); equal keys
    // fall back to the user name, which is unique.
    bool operator<(const QTreeWidgetItem& other) const override {
        // The cast relies on the list holding CConnectionItem rows only, which is what AppendRow
        // adds.
        const CPPPConnectionData& a = *m_pAccount;
        const CPPPConnectionData& b = *static_cast<const CConnectionItem&>(other).m_pAccount;
        // An item outside a tree has no sort column and compares by user name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Two automatic addresses are equal, so such rows go on to the user name below.
        if (column == CPPPConnectionPage::COLUMN_ADDRESS && a.m_ipRemote != b.m_ipRemote) {
            return a.m_ipRemote < b.m_ipRemote;
        }
        if (column == CPPPConnectionPage::COLUMN_DETAIL) {
            // Compares the text shown, not the number behind it: the authentications sort as CHAP,
            // CHAP/PAP, Clear text, PAP, and the phone number 10 comes before 9.
            const std::string x = text(column).toStdString();
            const std::string y = other.text(column).toStdString();
            if (x != y) {
                return x < y;
            }
        }
        return a.m_strUsername < b.m_strUsername;
    }

private:
    CPPPConnectionData* m_pAccount;
};

// "&Phone Number:" names the field "Phone Number" in a warning.
QString FieldName(const QWidget* dialog, const QWidget* edit) {
    // Finds the label through its buddy link. An edit that is no label's buddy gets an empty name.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->buddy() == edit) {
            QString name = label->text().remove(QLatin1Char('&')).trimmed();
            if (name.endsWith(QLatin1Char(':'))) {
                name.chop(1);
            }
            return name;
        }
    }
    return QString();
}

}  // namespace

// ---------------------------------------------------------------------------
// The page

CPPPConnectionPage::CPPPConnectionPage(unsigned int type)
    : CWizardPage(IDD), m_nConnectionType(static_cast<int>(type)) {
    // The help topic depends on the variant, also for a page not made by type.
    SetPageType(type);
}

// Each type other than PAGE_PPP_INCOMING is handled as outgoing.
bool CPPPConnectionPage::IsIncoming() const {
    return m_nConnectionType == PAGE_PPP_INCOMING;
}

bool CPPPConnectionPage::HeaderDrawsSortMarks() const {
    return SystemHeaderDrawsSortMarks();
}

// Only looks the controls up, whichever way the exchange goes. OnSetActive fills them and
// OnWizardNext reads the pool back.
void CPPPConnectionPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_cboPoolSize = GetDlgItemAs<QComboBox>(IDC_POOL_SIZE);
    m_ipPoolStart = GetDlgItemAs<CIpAddressEdit>(IDC_POOL_START);
    m_chkPool = GetDlgItemAs<QCheckBox>(IDC_POOL_CHECK);
    m_listConnections = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    m_btnAdd = GetDlgItemAs<QPushButton>(IDC_ADD);
    m_btnEdit = GetDlgItemAs<QPushButton>(IDC_EDIT);
    m_btnRemove = GetDlgItemAs<QPushButton>(IDC_REMOVE);
}

void CPPPConnectionPage::LoadImages(qreal pixelRatio) {
    m_imgRows = LoadRowIcon(pixelRatio);
    m_imgSortArrows = LoadSortArrows(pixelRatio);
}

bool CPPPConnectionPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    DoDataExchange(false);

    if (QTreeWidget* list = m_listConnections) {
        // Loaded once, with the pixel ratio of the screen the list is on. It has to happen before
        // the first row is made, because AppendRow hands the icon to each row.
        if (m_imgSortArrows.empty()) {
            LoadImages(list->devicePixelRatioF());
        }
        const bool incoming = IsIncoming();
        // The first column is the same in both variants; the other two depend on the direction.
        const std::array<int, 3> titles = {
            IDS_COLUMN_USERNAME, incoming ? IDS_COLUMN_REMOTE_ADDRESS : IDS_COLUMN_CLIENT_ADDRESS,
            incoming ? IDS_COLUMN_AUTHENTICATION : IDS_COLUMN_PHONE_NUMBER};
        list->clear();
        list->setIconSize(QSize(LIST_IMAGE_SIZE, LIST_IMAGE_SIZE));
        list->setColumnCount(static_cast<int>(titles.size()));
        for (int column = 0; column < list->columnCount(); ++column) {
            list->headerItem()->setText(column, Text(titles[static_cast<size_t>(column)]));
            list->setColumnWidth(column, COLUMN_WIDTHS[static_cast<size_t>(column)]);
        }
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setAllColumnsShowFocus(true);
        // Keeps Qt from moving rows on its own as they are inserted. The order is made by
        // SortItems, and the header is made clickable separately so that OnColumnClick still hears
        // of clicks.
        list->setSortingEnabled(false);
        list->header()->setSectionsClickable(true);
        connect(list->header(), &QHeaderView::sectionClicked, this,
                &CPPPConnectionPage::OnColumnClick);
        // OnEdit works on the selection, so the row under the double click is selected first.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            SelectRow(item);
            OnEdit();
        });
        // For eventFilter, which selects a row when the list gets the focus.
        list->installEventFilter(this);
        ShowSortMark();
    }

    if (IsIncoming()) {
        SetDlgItemText(IDC_TITLE, Text(IDS_INCOMING_TITLE));
        SetDlgItemText(IDC_SUBTITLE, Text(IDS_INCOMING_SUBTITLE));
        if (m_cboPoolSize) {
            m_cboPoolSize->clear();
            // Sizes start at 1, so a size sits at index size - 1. OnSetActive and OnWizardNext
            // convert with the same offset.
            for (int size = 1; size <= MAX_POOL_SIZE; ++size) {
                m_cboPoolSize->addItem(QString::number(size));
            }
            m_cboPoolSize->setCurrentIndex(0);
        }
        if (m_chkPool) {
            connect(m_chkPool, &QCheckBox::clicked, this, &CPPPConnectionPage::OnPoolCheck);
        }
    } else {
        SetDlgItemText(IDC_TITLE, Text(IDS_OUTGOING_TITLE));
        SetDlgItemText(IDC_SUBTITLE, Text(IDS_OUTGOING_SUBTITLE));
        // The outgoing variant has no pool, so its controls are disabled as well as hidden.
        for (int id : {IDC_POOL_CHECK, IDC_POOL_GROUP, IDC_POOL_START_LABEL, IDC_POOL_START,
                       IDC_POOL_SIZE_LABEL, IDC_POOL_SIZE}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->hide();
                w->setEnabled(false);
            }
        }
    }

    if (m_btnAdd) {
        connect(m_btnAdd, &QPushButton::clicked, this, &CPPPConnectionPage::OnAdd);
    }
    if (m_btnEdit) {
        // Off until UpdateButtons has counted the rows.
        m_btnEdit->setEnabled(false);
        connect(m_btnEdit, &QPushButton::clicked, this, &CPPPConnectionPage::OnEdit);
    }
    if (m_btnRemove) {
        m_btnRemove->setEnabled(false);
        connect(m_btnRemove, &QPushButton::clicked, this, &CPPPConnectionPage::OnRemove);
    }
    return true;
}

bool CPPPConnectionPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetTitleFont(IDC_FOOTER);

    if (m_listConnections) {
        // Deletes the rows but not the accounts. The list is built anew from the device each time
        // the page is activated, so it shows what the device holds now.
        m_listConnections->clear();
        if (m_pDevice) {
            const int outgoing = IsIncoming() ? 0 : 1;
            for (const auto& account : m_pDevice->m_ppp.m_connections) {
                // Both sides are compared as yes or no, so a direction flag other than 0 or 1
                // still counts as outgoing.
                if ((account->m_bOutgoing != 0) == (outgoing != 0)) {
                    AppendRow(account.get());
                }
            }
        }
    }

    if (IsIncoming() && m_pDevice) {
        const CPPPData& ppp = m_pDevice->m_ppp;
        const bool enabled = ppp.m_bPoolEnabled != 0;
        if (m_chkPool) {
            m_chkPool->setChecked(enabled);
        }
        // The start address and size follow the check box. With the pool off, they are not filled
        // from the device below.
        EnablePoolControls(enabled);
        if (enabled) {
            if (m_cboPoolSize) {
                // Size 5 selects index 4. A stored size outside 1 to MAX_POOL_SIZE is brought to
                // the nearer end, so 0 shows as 1.
                m_cboPoolSize->setCurrentIndex(std::clamp(ppp.m_nPoolSize, 1, MAX_POOL_SIZE) - 1);
            }
            if (m_ipPoolStart) {
                m_ipPoolStart->SetAddress(ppp.m_ipPoolStart);
                m_ipPoolStart->setFocus(Qt::OtherFocusReason);
            }
        }
    }

    // After the rows are in, since appending adds at the end. UpdateButtons counts the rows and so
    // comes last.
    SortItems();
    UpdateButtons();
    return true;
}

// The tree takes ownership of the row, while the account stays with the device. Callers have
// checked that the list exists.
QTreeWidgetItem* CPPPConnectionPage::AppendRow(CPPPConnectionData* account) {
    auto* item = new CConnectionItem(account, m_imgRows);
    m_listConnections->addTopLevelItem(item);
    return item;
}

// A null item is ignored. Call it after sorting, so that the scrolling goes to the row's final
// place.
void CPPPConnectionPage::SelectRow(QTreeWidgetItem* item) {
    if (m_listConnections && item) {
        m_listConnections->setCurrentItem(item);
        item->setSelected(true);
        m_listConnections->scrollToItem(item);
    }
}

// Has to run after each change in the number of rows. Edit and Remove depend on there being rows
// and not on a selection, so their handlers cope with none being selected. Next is available only
// with at least one account.
void CPPPConnectionPage::UpdateButtons() {
    const int rows = m_listConnections ? m_listConnections->topLevelItemCount() : 0;
    if (m_btnAdd) {
        // Counts the rows on this page, so the limit applies to this direction alone.
        m_btnAdd->setEnabled(rows < MAX_CONNECTIONS);
    }
    for (QPushButton* button : {m_btnEdit.data(), m_btnRemove.data()}) {
        if (button) {
            button->setEnabled(rows > 0);
        }
    }
    if (rows == 0) {
        SetButtonsBackOnly();
    } else {
        SetButtonsBackNext();
    }
}

void CPPPConnectionPage::EnablePoolControls(bool enable) {
    for (int id : {IDC_POOL_START_LABEL, IDC_POOL_START, IDC_POOL_SIZE_LABEL, IDC_POOL_SIZE}) {
        if (QWidget* w = GetDlgItem(id)) {
            w->setEnabled(enable);
        }
    }
}

// Follows the user's click. On enabling, the focus goes to the start address, which Next will
// require.
void CPPPConnectionPage::OnPoolCheck() {
    const bool enable = m_chkPool && m_chkPool->isChecked();
    EnablePoolControls(enable);
    if (enable && m_ipPoolStart) {
        m_ipPoolStart->setFocus(Qt::OtherFocusReason);
    }
}

// Gives the account of the selected row, or null without a selection, a list or a device.
CPPPConnectionData* CPPPConnectionPage::SelectedAccount() const {
    if (!m_listConnections || !m_pDevice) {
        return nullptr;
    }
    const QList<QTreeWidgetItem*> selected = m_listConnections->selectedItems();
    if (selected.isEmpty()) {
        return nullptr;
    }
    CPPPConnectionData* account = static_cast<CConnectionItem*>(selected.front())->Account();
    const auto& list = m_pDevice->m_ppp.m_connections;
    // Only compares pointers, so a row whose account has left the device's list yields null
    // without the account being touched.
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [account](const auto& entry) { return entry.get() == account; });
    return listed ? account : nullptr;
}

// Runs the dialog that fits the page's direction. On cancel it returns false and the account is
// unchanged; Store runs only after OK.
bool CPPPConnectionPage::EditInDialog(CPPPConnectionData& account) {
    if (IsIncoming()) {
        CIncomingPPPDialog dialog(m_pDevice, Widget());
        dialog.Load(account);
        if (CUiServices::Get().ExecDialog(&dialog) != QDialog::Accepted) {
            return false;
        }
        dialog.Store(account);
    } else {
        COutgoingPPPDialog dialog(m_pDevice, Widget());
        dialog.Load(account);
        if (CUiServices::Get().ExecDialog(&dialog) != QDialog::Accepted) {
            return false;
        }
        dialog.Store(account);
    }
    return true;
}

void CPPPConnectionPage::OnAdd() {
    if (!m_pDevice || !m_listConnections) {
        return;
    }
    // The button is off at the limit; Enter or a queued click must not get past it.
    if (m_listConnections->topLevelItemCount() >= MAX_CONNECTIONS) {
        UpdateButtons();
        return;
    }
    CPPPConnectionData account;
    // Decides which variant of the page will list the account.
    account.m_bOutgoing = IsIncoming() ? 0 : 1;
    if (!EditInDialog(account)) {
        return;
    }
    m_pDevice->m_ppp.AddConnection(account);
    // The row must point at the entry in the device's list: the local account is gone when this
    // method returns.
    QTreeWidgetItem* item = AppendRow(m_pDevice->m_ppp.m_connections.back().get());
    // Sorted first, then selected, because selecting also scrolls to the row.
    SortItems();
    SelectRow(item);
    UpdateButtons();
}

// Edits a copy and assigns it back into the same account, so the row's pointer stays valid and a
// cancelled dialog leaves no trace.
void CPPPConnectionPage::OnEdit() {
    CPPPConnectionData* account = SelectedAccount();
    if (!account) {
        return;
    }
    // Nothing changes until the dialog's checks have passed.
    CPPPConnectionData edited = *account;
    if (!EditInDialog(edited)) {
        return;
    }
    *account = edited;
    QTreeWidgetItem* item = m_listConnections->selectedItems().front();
    // Sorting by the third column compares the row's texts, so they are renewed before SortItems.
    static_cast<CConnectionItem*>(item)->Refresh();
    SortItems();
    SelectRow(item);
    UpdateButtons();
}

// Without a selected account, only the buttons are brought up to date.
void CPPPConnectionPage::OnRemove() {
    CPPPConnectionData* account = SelectedAccount();
    if (account) {
        auto& list = m_pDevice->m_ppp.m_connections;
        // The row goes before its account, so that no row is left pointing at a deleted one.
        // Deleting the item also takes it out of the tree.
        delete m_listConnections->selectedItems().front();
        // The search cannot fail: SelectedAccount has just found this pointer in the list.
        list.erase(std::find_if(list.begin(), list.end(),
                                [account](const auto& entry) { return entry.get() == account; }));
        // Moves the selection to the top row, so that Edit and Remove have something to work on.
        if (QTreeWidgetItem* first = m_listConnections->topLevelItem(0)) {
            SelectRow(first);
        }
    }
    UpdateButtons();
}

// The mark and the order are renewed once ClickSortColumn has dealt with the click. The selected
// row may have moved, so it is scrolled back into view.
void CPPPConnectionPage::OnColumnClick(int column) {
    if (!m_listConnections) {
        return;
    }
    ClickSortColumn(m_listConnections, column, m_nSortColumn, m_bSortDescending, HeaderDrawsSortMarks());
    ShowSortMark();
    SortItems();
    const QList<QTreeWidgetItem*> selected = m_listConnections->selectedItems();
    if (!selected.isEmpty()) {
        m_listConnections->scrollToItem(selected.front());
    }
}

// The leading :: reaches the free function of the same name; without it the call would find this
// method.
void CPPPConnectionPage::ShowSortMark() {
    if (m_listConnections) {
        ::ShowSortMark(m_listConnections, m_nSortColumn, m_bSortDescending != 0, HeaderDrawsSortMarks(),
                       m_imgSortArrows);
    }
}

void CPPPConnectionPage::SortItems() {
    if (m_listConnections) {
        SortList(m_listConnections, m_nSortColumn, m_bSortDescending != 0, HeaderDrawsSortMarks());
    }
}

bool CPPPConnectionPage::eventFilter(QObject* watched, QEvent* event) {
    // The event type first, as in the outgoing UDP page: a list being
    // destroyed is no longer a tree widget to compare with.
    if (event->type() == QEvent::FocusIn && watched == m_listConnections &&
        m_listConnections->selectedItems().isEmpty()) {
        if (QTreeWidgetItem* first = m_listConnections->topLevelItem(0)) {
            SelectRow(first);
        }
    }
    return CWizardPage::eventFilter(watched, event);
}

// Returns -1 when there is nothing to go on with or the pool address is incomplete. The pool is
// written only after that check, so a refused Next leaves the device's pool as it was.
int CPPPConnectionPage::OnWizardNext() {
    // Next is off without rows; a page without accounts does not go on.
    if (!m_pDevice || !m_listConnections || m_listConnections->topLevelItemCount() == 0) {
        return -1;
    }
    // Renews the control pointers that are read below.
    DoDataExchange(true);
    // The outgoing variant neither shows nor owns the pool: a pool set up on
    // an incoming page of another port must survive passing it.
    if (IsIncoming()) {
        CPPPData& ppp = m_pDevice->m_ppp;
        if (m_chkPool && m_chkPool->isChecked()) {
            // A missing address control is treated like an incomplete address.
            if (!m_ipPoolStart || !m_ipPoolStart->IsComplete()) {
                ShowWarning(IDS_INCOMPLETE_IP_ADDRESS);
                if (m_ipPoolStart) {
                    m_ipPoolStart->setFocus(Qt::OtherFocusReason);
                }
                return -1;
            }
            ppp.m_bPoolEnabled = 1;
            // Index 4 gives size 5. No selection is index -1, which comes to 0 and is raised to 1.
            ppp.m_nPoolSize = m_cboPoolSize ? std::clamp(m_cboPoolSize->currentIndex() + 1, 1,
                                                         MAX_POOL_SIZE)
                                            : 1;
            ppp.m_ipPoolStart = m_ipPoolStart->GetAddress();
        } else {
            // An unchecked pool is cleared completely, so no old size or start address stays
            // behind.
            ppp.m_bPoolEnabled = 0;
            ppp.m_nPoolSize = 0;
            ppp.m_ipPoolStart = CIpAddress();
        }
    }
    EnsureNextPage(PAGE_PORT_SETTINGS, CACHE_ONCE);
    return PushPageForDevice(m_pNextPage, m_pDevice);
}

// ---------------------------------------------------------------------------
// The account dialogs' common part

QStringList CPPPAccountDialog::AuthenticationNames() {
    // The position is the value kept in m_nAuthentication: 0 CHAP/PAP, 1 CHAP, 2 PAP, 3 Clear
    // text. Reordering the names would change the meaning of stored accounts.
    return {QStringLiteral("CHAP/PAP"), QStringLiteral("CHAP"), QStringLiteral("PAP"),
            QStringLiteral("Clear text")};
}

// An index outside the names gives an empty text.
QString CPPPAccountDialog::AuthenticationName(int index) {
    const QStringList names = AuthenticationNames();
    return index >= 0 && index < names.size() ? names[index] : QString();
}

CPPPAccountDialog::CPPPAccountDialog(int dialogId, CDeviceData* device, QWidget* parent)
    : QDialog(parent), m_pDevice(device), m_nDialogId(dialogId) {
    SetupDialogTemplate(dialogId, this);
    setFixedSize(size());
    setModal(true);
    if (auto* ok = ItemAs<QPushButton>(IDC_OK)) {
        ok->setDefault(true);
        // accept is overridden here, so OK runs the checks before the dialog closes. Cancel goes
        // straight to QDialog.
        connect(ok, &QPushButton::clicked, this, &CPPPAccountDialog::accept);
    }
    if (auto* cancel = ItemAs<QPushButton>(IDC_CANCEL)) {
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CPPPAccountDialog::OnHelp);
}

QWidget* CPPPAccountDialog::Item(int controlId) const {
    return FindControl(this, controlId);
}

void CPPPAccountDialog::setVisible(bool visible) {
    // The owner fills the fields between construction and showing.
    if (visible && !m_bInitDone) {
        m_bInitDone = true;
        // Called here and not in the constructor, where a virtual call would not reach the derived
        // class. It runs on the first showing only, so showing the dialog again keeps what was
        // typed.
        OnInitDialog();
        SetRadioTabStops(this);
    }
    QDialog::setVisible(visible);
}

void CPPPAccountDialog::OnInitDialog() {
    // Kept for ValidateAccount, which has to tell a changed name from the account's own.
    m_strInitialUsername = m_strUsername;
    if (auto* name = ItemAs<QLineEdit>(IDC_USERNAME)) {
        name->setText(Qs(m_strUsername));
    }
    if (auto* password = ItemAs<QLineEdit>(IDC_PASSWORD)) {
        // A secret: never shown, never copied out of the edit.
        password->setEchoMode(QLineEdit::Password);
        password->setText(Qs(m_strPassword));
    }
    if (auto* authentication = ItemAs<QComboBox>(IDC_AUTHENTICATION)) {
        authentication->clear();
        authentication->addItems(AuthenticationNames());
        // The names must be in the list by now, since the upper limit comes from their count: with
        // four of them a stored 7 selects index 3.
        authentication->setCurrentIndex(
            std::clamp(m_nAuthentication, 0, static_cast<int>(authentication->count()) - 1));
    }
}

// Shows the warning, takes the user to the field and returns false, so that a check can end with
// "return Reject(...)". A null control gets the message only.
bool CPPPAccountDialog::Reject(int stringId, QWidget* control) {
    CUiServices::Get().MessageBox(this, Text(stringId), Text(IDS_PRODUCT), QMessageBox::Warning,
                                  QMessageBox::Ok);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->selectAll();
        }
    }
    return false;
}

// The edit must not be null. An empty problem text means that the text is acceptable.
bool CPPPAccountDialog::CheckScriptText(QLineEdit* edit) {
    const std::string problem = ScriptTextProblem(edit->text().toStdString(),
                                                  ScriptTextKind::Quoted);
    if (problem.empty()) {
        return true;
    }
    // Names the field, never repeats what was typed: it may be a password.
    CUiServices::Get().MessageBox(this, FieldName(this, edit) + QLatin1Char(' ') + Qs(problem),
                                  Text(IDS_PRODUCT), QMessageBox::Warning, QMessageBox::Ok);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

// Checks the user name, then the password, and stops at the first failure, so the user gets one
// message at a time. If either control is missing, the dialog cannot be accepted.
bool CPPPAccountDialog::ValidateAccount() {
    auto* name = ItemAs<QLineEdit>(IDC_USERNAME);
    auto* password = ItemAs<QLineEdit>(IDC_PASSWORD);
    if (!name || !password) {
        return false;
    }
    const std::string user = name->text().toStdString();
    if (user.empty()) {
        return Reject(IDS_ENTER_USERNAME, name);
    }
    if (!CheckScriptText(name)) {
        return false;
    }
    // An unchanged name is skipped, because an existing account would find itself in the list and
    // be refused.
    if (m_pDevice && user != m_strInitialUsername) {
        const auto& list = m_pDevice->m_ppp.m_connections;
        // Searches both directions, so an incoming and an outgoing account cannot share a name
        // either.
        if (std::any_of(list.begin(), list.end(),
                        [&user](const auto& entry) { return entry->m_strUsername == user; })) {
            return Reject(IDS_UNIQUE_USERNAME, name);
        }
    }
    if (password->text().isEmpty()) {
        return Reject(IDS_ENTER_PASSWORD, password);
    }
    return CheckScriptText(password);
}

// Nothing is copied into the members until both checks have passed, so a refused OK leaves them
// alone. The derived details are stored before the dialog closes, ready for the owner's Store.
void CPPPAccountDialog::accept() {
    if (!ValidateAccount() || !ValidateDetails()) {
        return;
    }
    // ValidateAccount has made sure that both edits exist.
    m_strUsername = ItemAs<QLineEdit>(IDC_USERNAME)->text().toStdString();
    m_strPassword = ItemAs<QLineEdit>(IDC_PASSWORD)->text().toStdString();
    if (auto* authentication = ItemAs<QComboBox>(IDC_AUTHENTICATION)) {
        // No selection is -1 and is stored as 0.
        m_nAuthentication = std::max(authentication->currentIndex(), 0);
    }
    StoreDetails();
    QDialog::accept();
}

// For filling the dialog: puts the address in or clears it, and leaves the focus alone.
void CPPPAccountDialog::ShowAddress(int labelId, int editId, bool enable,
                                    const CIpAddress& address) {
    if (QWidget* label = Item(labelId)) {
        label->setEnabled(enable);
    }
    if (auto* edit = ItemAs<CIpAddressEdit>(editId)) {
        edit->setEnabled(enable);
        if (enable) {
            edit->SetAddress(address);
        } else {
            edit->ClearAddress();
        }
    }
}

// For the user's switch between the modes. Unlike ShowAddress it puts no address in, but gives the
// enabled field the focus for typing. Switching off clears what was there.
void CPPPAccountDialog::OnAddressMode(int labelId, int editId, bool enable) {
    if (QWidget* label = Item(labelId)) {
        label->setEnabled(enable);
    }
    if (auto* edit = ItemAs<CIpAddressEdit>(editId)) {
        edit->setEnabled(enable);
        if (enable) {
            edit->setFocus(Qt::OtherFocusReason);
        } else {
            edit->ClearAddress();
        }
    }
}

void CPPPAccountDialog::OnHelp() {
    if (CSetupWizardApp* app = GetApp()) {
        // Each dialog has its own topic, offset by its template id: the outgoing dialog, 188, asks
        // for HELP_BASE + 188.
        app->WinHelp(CWizardSheet::HELP_BASE + static_cast<unsigned int>(m_nDialogId));
    }
}
