/*
 * Edits one dial-in account through plain member fields that stand between the account record and
 * the controls. Load copies a record into the fields and OnInitDialog shows them; ValidateDetails
 * checks the controls, StoreDetails reads them back into the fields, and Store writes the fields
 * to a record. So Load has to come before the dialog is initialized, and Store returns what was
 * entered only once StoreDetails has run. Both addresses and both timeouts depend on a radio
 * button or check box and are stored blank or 0 when it is off.
 */
#include "pages/IncomingPPPDialog.h"

#include "config/PPPConnectionData.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

const int IDS_INCOMPLETE_IP_ADDRESS = 5081;
const int IDS_INVALID_TIMEOUT = 5172;

const int IDC_REMOTE_ADDRESS = 1108;
const int IDC_LOCAL_ADDRESS = 1111;
const int IDC_SESSION_TIMEOUT = 1126;
const int IDC_IDLE_TIMEOUT = 1127;
const int IDC_REMOTE_FROM_POOL = 1142;
const int IDC_REMOTE_STATIC = 1143;
const int IDC_LOCAL_ACCESS = 1144;
const int IDC_IDLE_CHECK = 1145;
const int IDC_SESSION_CHECK = 1146;
const int IDC_IDLE_LABEL = 1147;
const int IDC_SESSION_LABEL = 1148;
const int IDC_REMOTE_LABEL = 1149;
const int IDC_LOCAL_LABEL = 1150;

// Null counts as not checked, so an option whose control is not found reads as off.
bool IsChecked(const QAbstractButton* button) {
    return button && button->isChecked();
}

}  // namespace

CIncomingPPPDialog::CIncomingPPPDialog(CDeviceData* device, QWidget* parent)
    : CPPPAccountDialog(IDD, device, parent) {
    // Both radios share one handler, which asks the static radio for its state instead of asking
    // which one was clicked. Qt has already updated the check when clicked arrives.
    for (int id : {IDC_REMOTE_FROM_POOL, IDC_REMOTE_STATIC}) {
        if (auto* radio = ItemAs<QRadioButton>(id)) {
            connect(radio, &QRadioButton::clicked, this, [this] {
                OnAddressMode(IDC_REMOTE_LABEL, IDC_REMOTE_ADDRESS,
                              IsChecked(ItemAs<QRadioButton>(IDC_REMOTE_STATIC)));
            });
        }
    }
    if (auto* local = ItemAs<QCheckBox>(IDC_LOCAL_ACCESS)) {
        connect(local, &QCheckBox::clicked, this, &CIncomingPPPDialog::OnLocalAccess);
    }
    // The signal is clicked and not toggled because setChecked does not emit clicked. With
    // toggled, ShowTimeout would run OnTimeoutCheck while loading and move the focus.
    if (auto* idle = ItemAs<QCheckBox>(IDC_IDLE_CHECK)) {
        connect(idle, &QCheckBox::clicked, this,
                [this] { OnTimeoutCheck(IDC_IDLE_CHECK, IDC_IDLE_LABEL, IDC_IDLE_TIMEOUT); });
    }
    if (auto* session = ItemAs<QCheckBox>(IDC_SESSION_CHECK)) {
        connect(session, &QCheckBox::clicked, this, [this] {
            OnTimeoutCheck(IDC_SESSION_CHECK, IDC_SESSION_LABEL, IDC_SESSION_TIMEOUT);
        });
    }
    // Only digits can be typed, so no sign gets in; the range is left to TimeoutSeconds.
    for (int id : {IDC_IDLE_TIMEOUT, IDC_SESSION_TIMEOUT}) {
        if (auto* edit = ItemAs<CFilterEdit>(id)) {
            edit->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
        }
    }
}

void CIncomingPPPDialog::Load(const CPPPConnectionData& account) {
    m_strUsername = account.m_strUsername;
    m_strPassword = account.m_strPassword;
    m_nAuthentication = account.m_nAuthentication;
    m_nRemoteAddressMode = account.m_nRemoteAddressMode;
    m_remoteAddress = account.m_ipRemote;
    m_bLocalAccess = account.m_bLocalAccess;
    m_localAddress = account.m_ipLocal;
    m_bIdleTimeout = account.m_bIdleTimeout;
    m_nIdleTimeout = account.m_nIdleTimeout;
    m_bSessionTimeout = account.m_bSessionTimeout;
    m_nSessionTimeout = account.m_nSessionTimeout;
    // Keeps the name the account had when loaded; Store writes m_strUsername and leaves this one
    // alone.
    m_strInitialUsername = account.m_strUsername;
}

// A value whose option is off is not carried over: with m_bIdleTimeout 0 and m_nIdleTimeout 600
// the account gets 0. Account members not assigned here keep what they had.
void CIncomingPPPDialog::Store(CPPPConnectionData& account) const {
    account.m_bOutgoing = 0;
    account.m_strUsername = m_strUsername;
    account.m_strPassword = m_strPassword;
    account.m_nAuthentication = m_nAuthentication;
    account.m_nRemoteAddressMode = m_nRemoteAddressMode;
    account.m_ipRemote = m_nRemoteAddressMode == 1 ? m_remoteAddress : CIpAddress();
    account.m_bLocalAccess = m_bLocalAccess;
    account.m_ipLocal = m_bLocalAccess ? m_localAddress : CIpAddress();
    account.m_bIdleTimeout = m_bIdleTimeout;
    account.m_nIdleTimeout = m_bIdleTimeout ? m_nIdleTimeout : 0;
    account.m_bSessionTimeout = m_bSessionTimeout;
    account.m_nSessionTimeout = m_bSessionTimeout ? m_nSessionTimeout : 0;
}

void CIncomingPPPDialog::OnInitDialog() {
    CPPPAccountDialog::OnInitDialog();
    // Any mode other than 1 is shown as the pool, and StoreDetails then turns it into 0.
    const bool fixed = m_nRemoteAddressMode == 1;
    if (auto* radio = ItemAs<QRadioButton>(fixed ? IDC_REMOTE_STATIC : IDC_REMOTE_FROM_POOL)) {
        radio->setChecked(true);
    }
    ShowAddress(IDC_REMOTE_LABEL, IDC_REMOTE_ADDRESS, fixed, m_remoteAddress);
    if (auto* local = ItemAs<QCheckBox>(IDC_LOCAL_ACCESS)) {
        local->setChecked(m_bLocalAccess != 0);
    }
    ShowAddress(IDC_LOCAL_LABEL, IDC_LOCAL_ADDRESS, m_bLocalAccess != 0, m_localAddress);
    ShowTimeout(IDC_IDLE_CHECK, IDC_IDLE_LABEL, IDC_IDLE_TIMEOUT, m_bIdleTimeout != 0,
                m_nIdleTimeout);
    ShowTimeout(IDC_SESSION_CHECK, IDC_SESSION_LABEL, IDC_SESSION_TIMEOUT,
                m_bSessionTimeout != 0, m_nSessionTimeout);
}

// The number is shown even when the option is off, greyed out. A loaded number outside the range
// is shown as it is and refused by ValidateDetails once its box is checked.
void CIncomingPPPDialog::ShowTimeout(int checkId, int labelId, int editId, bool enable,
                                     int seconds) {
    if (auto* check = ItemAs<QCheckBox>(checkId)) {
        check->setChecked(enable);
    }
    if (QWidget* label = Item(labelId)) {
        label->setEnabled(enable);
    }
    if (auto* edit = ItemAs<CFilterEdit>(editId)) {
        edit->setEnabled(enable);
        edit->SetText(QString::number(seconds));
    }
}

void CIncomingPPPDialog::OnLocalAccess() {
    OnAddressMode(IDC_LOCAL_LABEL, IDC_LOCAL_ADDRESS,
                  IsChecked(ItemAs<QCheckBox>(IDC_LOCAL_ACCESS)));
}

// Switching off resets the text to 0. Switching on selects the text so that typing replaces it; a
// 0 left standing there is refused by ValidateDetails.
void CIncomingPPPDialog::OnTimeoutCheck(int checkId, int labelId, int editId) {
    const bool enable = IsChecked(ItemAs<QCheckBox>(checkId));
    if (QWidget* label = Item(labelId)) {
        label->setEnabled(enable);
    }
    auto* edit = ItemAs<CFilterEdit>(editId);
    if (!edit) {
        return;
    }
    edit->setEnabled(enable);
    if (enable) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    } else {
        edit->SetText(QStringLiteral("0"));
    }
}

// 0 can mean failure because valid timeouts start at 1. The check box is not looked at here, so
// both callers test it first.
int CIncomingPPPDialog::TimeoutSeconds(int editId) const {
    auto* edit = ItemAs<CFilterEdit>(editId);
    // Pasted text gets past the digit filter.
    if (!edit || edit->text().isEmpty() || !edit->IsTextValid()) {
        return 0;
    }
    bool ok = false;
    // toInt also fails on overflow: "99999999999" leaves ok false and gives 0, while "090" gives
    // 90.
    const int seconds = edit->text().toInt(&ok);
    return ok && seconds >= 1 && seconds <= MAX_TIMEOUT ? seconds : 0;
}

// Only options that are on are checked, and the first failure ends the checks. An address option
// that is on without its address control fails as well.
bool CIncomingPPPDialog::ValidateDetails() {
    auto* remote = ItemAs<CIpAddressEdit>(IDC_REMOTE_ADDRESS);
    if (IsChecked(ItemAs<QRadioButton>(IDC_REMOTE_STATIC)) && (!remote || !remote->IsComplete())) {
        return Reject(IDS_INCOMPLETE_IP_ADDRESS, remote);
    }
    auto* local = ItemAs<CIpAddressEdit>(IDC_LOCAL_ADDRESS);
    if (IsChecked(ItemAs<QCheckBox>(IDC_LOCAL_ACCESS)) && (!local || !local->IsComplete())) {
        return Reject(IDS_INCOMPLETE_IP_ADDRESS, local);
    }
    const std::pair<int, int> timeouts[] = {{IDC_IDLE_CHECK, IDC_IDLE_TIMEOUT},
                                            {IDC_SESSION_CHECK, IDC_SESSION_TIMEOUT}};
    for (const auto& [checkId, editId] : timeouts) {
        if (IsChecked(ItemAs<QCheckBox>(checkId)) && TimeoutSeconds(editId) == 0) {
            return Reject(IDS_INVALID_TIMEOUT, Item(editId));
        }
    }
    return true;
}

// Relies on ValidateDetails having passed: a timeout that is out of range would be stored here as
// 0 with its flag still at 1.
void CIncomingPPPDialog::StoreDetails() {
    m_nRemoteAddressMode = IsChecked(ItemAs<QRadioButton>(IDC_REMOTE_STATIC)) ? 1 : 0;
    // A cleared address control reads 0.0.0.0.
    auto* remote = ItemAs<CIpAddressEdit>(IDC_REMOTE_ADDRESS);
    m_remoteAddress = remote && m_nRemoteAddressMode == 1 ? remote->GetAddress() : CIpAddress();
    m_bLocalAccess = IsChecked(ItemAs<QCheckBox>(IDC_LOCAL_ACCESS)) ? 1 : 0;
    auto* local = ItemAs<CIpAddressEdit>(IDC_LOCAL_ADDRESS);
    m_localAddress = local && m_bLocalAccess ? local->GetAddress() : CIpAddress();
    m_bIdleTimeout = IsChecked(ItemAs<QCheckBox>(IDC_IDLE_CHECK)) ? 1 : 0;
    m_nIdleTimeout = m_bIdleTimeout ? TimeoutSeconds(IDC_IDLE_TIMEOUT) : 0;
    m_bSessionTimeout = IsChecked(ItemAs<QCheckBox>(IDC_SESSION_CHECK)) ? 1 : 0;
    m_nSessionTimeout = m_bSessionTimeout ? TimeoutSeconds(IDC_SESSION_TIMEOUT) : 0;
}
