/*
 * Edits one dial-out account on top of CPPPAccountDialog, which handles the user name, password
 * and authentication. The owner calls Load, runs the dialog and calls Store after OK; in between,
 * StoreDetails moves the controls into the members once ValidateDetails has passed. Address mode 1
 * goes with an address, and other modes leave it zero.
 */
#include "pages/OutgoingPPPDialog.h"

#include "config/PPPConnectionData.h"
#include "wizard/IpAddressEdit.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

const int IDS_INCOMPLETE_IP_ADDRESS = 5081;
const int IDS_ENTER_PHONE_NUMBER = 5173;

const int IDC_ADDRESS = 1108;
const int IDC_PHONE_NUMBER = 1134;
const int IDC_FROM_PEER = 1142;
const int IDC_REQUESTED = 1143;
const int IDC_ADDRESS_LABEL = 1149;

}  // namespace

COutgoingPPPDialog::COutgoingPPPDialog(CDeviceData* device, QWidget* parent)
    : CPPPAccountDialog(IDD, device, parent) {
    // Both buttons share one handler that reads the state of the "requested" button. clicked comes
    // from the user and not from setChecked, so OnInitDialog does not move the focus through it.
    for (int id : {IDC_FROM_PEER, IDC_REQUESTED}) {
        if (auto* radio = ItemAs<QRadioButton>(id)) {
            connect(radio, &QRadioButton::clicked, this, [this] {
                auto* requested = ItemAs<QRadioButton>(IDC_REQUESTED);
                OnAddressMode(IDC_ADDRESS_LABEL, IDC_ADDRESS, requested && requested->isChecked());
            });
        }
    }
}

// Call before showing the dialog: OnInitDialog fills the controls from these members.
void COutgoingPPPDialog::Load(const CPPPConnectionData& account) {
    m_strUsername = account.m_strUsername;
    m_strPassword = account.m_strPassword;
    m_nAuthentication = account.m_nAuthentication;
    m_strPhoneNumber = account.m_strPhoneNumber;
    m_nAddressMode = account.m_nRemoteAddressMode;
    m_address = account.m_ipRemote;
    m_strInitialUsername = account.m_strUsername;
}

void COutgoingPPPDialog::Store(CPPPConnectionData& account) const {
    account.m_bOutgoing = 1;
    account.m_strUsername = m_strUsername;
    account.m_strPassword = m_strPassword;
    account.m_nAuthentication = m_nAuthentication;
    account.m_strPhoneNumber = m_strPhoneNumber;
    account.m_nRemoteAddressMode = m_nAddressMode;
    // An address without mode 1 is dropped, because the account list shows a zero address as
    // automatically obtained.
    account.m_ipRemote = m_nAddressMode == 1 ? m_address : CIpAddress();
}

void COutgoingPPPDialog::OnInitDialog() {
    CPPPAccountDialog::OnInitDialog();
    if (auto* phone = ItemAs<QLineEdit>(IDC_PHONE_NUMBER)) {
        phone->setText(QString::fromStdString(m_strPhoneNumber));
    }
    const bool requested = m_nAddressMode == 1;
    // Modes other than 1 select "from peer".
    if (auto* radio = ItemAs<QRadioButton>(requested ? IDC_REQUESTED : IDC_FROM_PEER)) {
        radio->setChecked(true);
    }
    ShowAddress(IDC_ADDRESS_LABEL, IDC_ADDRESS, requested, m_address);
}

// A missing phone control counts as an empty number, and so does not get past this check.
bool COutgoingPPPDialog::ValidateDetails() {
    auto* phone = ItemAs<QLineEdit>(IDC_PHONE_NUMBER);
    if (!phone || phone->text().isEmpty()) {
        return Reject(IDS_ENTER_PHONE_NUMBER, phone);
    }
    if (!CheckScriptText(phone)) {
        return false;
    }
    auto* requested = ItemAs<QRadioButton>(IDC_REQUESTED);
    auto* address = ItemAs<CIpAddressEdit>(IDC_ADDRESS);
    if (requested && requested->isChecked() && (!address || !address->IsComplete())) {
        return Reject(IDS_INCOMPLETE_IP_ADDRESS, address);
    }
    return true;
}

void COutgoingPPPDialog::StoreDetails() {
    // Used without a null check: accept() comes here only after ValidateDetails has found the
    // control.
    m_strPhoneNumber = ItemAs<QLineEdit>(IDC_PHONE_NUMBER)->text().toStdString();
    auto* requested = ItemAs<QRadioButton>(IDC_REQUESTED);
    m_nAddressMode = requested && requested->isChecked() ? 1 : 0;
    auto* address = ItemAs<CIpAddressEdit>(IDC_ADDRESS);
    // A cleared address control reads 0.0.0.0.
    m_address = address && m_nAddressMode == 1 ? address->GetAddress() : CIpAddress();
}
