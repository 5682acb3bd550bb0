/*
 * Collects a device's proxy address, port, login and persistent-connection choice. DoDataExchange
 * moves values between the controls and the page's members without judging them. Next runs
 * Validate on the controls first and then copies the values into the device's record, while Skip
 * leaves the record as it is. Both end in GoToPortStage, which picks the page and the device that
 * follow.
 */
#include "pages/VelmaraProxySettingsPage.h"

#include "config/DeviceData.h"
#include "pages/RciText.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"

#include <QCheckBox>
#include <QLineEdit>

#include <string>
#include <utility>

namespace {

const int IDS_INVALID_IP_ADDRESS = 15;
const int IDS_INVALID_PORT = 29;
const int IDS_INCOMPLETE_IP_ADDRESS = 5081;

const int IDC_SUBTITLE = 1003;
const int IDC_FOOTER = 1029;
const int IDC_PASSWORD = 1163;
const int IDC_PASSWORD_LABEL = 1164;
const int IDC_USER = 1165;
const int IDC_USER_LABEL = 1166;
const int IDC_PROXY_ADDRESS = 1167;
const int IDC_PORT = 1168;
const int IDC_PERSISTENT = 1169;

const int PORT_MAX = 65535;

}  // namespace

CVelmaraProxySettingsPage::CVelmaraProxySettingsPage() : CWizardPage(IDD) {}

void CVelmaraProxySettingsPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_ipProxy = GetDlgItemAs<CIpAddressEdit>(IDC_PROXY_ADDRESS);
    m_editPort = GetDlgItemAs<CFilterEdit>(IDC_PORT);
    m_editUser = GetDlgItemAs<QLineEdit>(IDC_USER);
    m_editPassword = GetDlgItemAs<QLineEdit>(IDC_PASSWORD);
    m_checkPersistent = GetDlgItemAs<QCheckBox>(IDC_PERSISTENT);
    // Saving takes half-finished input as it stands, the address part by part, because
    // OnKillActive also calls it when nothing has been validated.
    if (bSaveAndValidate) {
        if (m_ipProxy) {
            for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
                m_proxyParts[static_cast<size_t>(i)] = m_ipProxy->Part(i);
            }
        }
        if (m_editPort) {
            bool ok = false;
            const int port = m_editPort->text().toInt(&ok);
            // Text that is no number, such as "80x", is kept as 0, which loading turns into an
            // empty field.
            m_nProxyPort = ok ? port : 0;
        }
        m_strProxyUser = m_editUser ? m_editUser->text() : QString();
        m_strProxyPassword = m_editPassword ? m_editPassword->text() : QString();
        m_bPersistent = m_checkPersistent && m_checkPersistent->isChecked();
        return;
    }
    if (m_ipProxy) {
        for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
            m_ipProxy->SetPart(i, m_proxyParts[static_cast<size_t>(i)]);
        }
    }
    if (m_editPort) {
        // No port yet shows as an empty field rather than a refused 0.
        m_editPort->SetText(m_nProxyPort ? QString::number(m_nProxyPort) : QString());
    }
    if (m_editUser) {
        m_editUser->setText(m_strProxyUser);
    }
    if (m_editPassword) {
        m_editPassword->setText(m_strProxyPassword);
    }
    if (m_checkPersistent) {
        m_checkPersistent->setChecked(m_bPersistent != 0);
    }
}

bool CVelmaraProxySettingsPage::OnInitDialog() {
    // Looked up here because m_editPort is not bound until DoDataExchange has run.
    if (CFilterEdit* port = GetDlgItemAs<CFilterEdit>(IDC_PORT)) {
        port->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
    }
    CWizardPage::OnInitDialog();
    return true;
}

bool CVelmaraProxySettingsPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetWizardButtonsEx(BUTTONS_BACK_NEXT_SKIP);
    FormatItemWithProductName(IDC_SUBTITLE);
    FormatItemWithProductName(IDC_FOOTER);
    SetTitleFont(IDC_FOOTER);
    return true;
}

// Keeps what was typed, finished or not, and lets the page go. Checking is left to Next, so an
// incomplete address does not hold up a move away.
bool CVelmaraProxySettingsPage::OnKillActive() {
    if (HasWidget()) {
        DoDataExchange(true);
    }
    return true;
}

// The result is false in each case, so Validate can warn and fail in one statement.
bool CVelmaraProxySettingsPage::Reject(int stringId, QWidget* control) {
    ShowWarning(stringId);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// Stops at the first refusal, in the order address, port, user name, password. It reads the
// controls and not the saved members, so it can run before DoDataExchange(true).
bool CVelmaraProxySettingsPage::Validate() {
    if (!m_ipProxy || !m_ipProxy->IsComplete()) {
        return Reject(IDS_INCOMPLETE_IP_ADDRESS, m_ipProxy);
    }
    const CIpAddress proxy = m_ipProxy->GetAddress();
    if (proxy.IsZero() || proxy.IsAllOnes()) {
        return Reject(IDS_INVALID_IP_ADDRESS, m_ipProxy);
    }
    // Pasted text is not filtered: anything but digits is no port either.
    bool ok = false;
    const int port = m_editPort ? m_editPort->text().toInt(&ok) : 0;
    // A missing port field leaves ok false, so the test ends before m_editPort is used. 1 and
    // 65535 pass; 0 and 65536 do not.
    if (!ok || !m_editPort->IsTextValid() || port < 1 || port > PORT_MAX) {
        return Reject(IDS_INVALID_PORT, m_editPort);
    }
    // The login goes to the device in the RCI document only.
    for (auto [edit, label] : {std::pair{m_editUser, IDC_USER_LABEL},
                               std::pair{m_editPassword, IDC_PASSWORD_LABEL}}) {
        if (edit && !CheckFieldText(edit, label, RciTextProblem(edit->text()))) {
            return false;
        }
    }
    return true;
}

// Needs a device, which both callers test for. The stage chosen may belong to another device, so
// the page is made and pushed for next.pDevice, not m_pDevice. Without the app, this device is the
// whole list to choose from.
int CVelmaraProxySettingsPage::GoToPortStage() {
    CSetupWizardApp* app = GetApp();
    const PortStage next = ChoosePortStage(
        *m_pDevice, m_nScenario, true, app ? app->Devices() : std::vector<CDeviceData*>{m_pDevice});
    EnsureNextPageForDevice(next.nType, CACHE_ONCE, next.pDevice);
    return PushPageForDevice(m_pNextPage, next.pDevice);
}

int CVelmaraProxySettingsPage::OnWizardNext() {
    if (!m_pDevice) {
        return -1;
    }
    if (!Validate()) {
        return -1;
    }
    // Comes after Validate, so the members take over accepted input and the port is 1 to 65535.
    // Validate has also shown that m_ipProxy exists, which the lines below rely on.
    DoDataExchange(true);
    CDiscoveredDevice& record = m_pDevice->m_network.m_discovered;
    record.m_proxyAddress = m_ipProxy->GetAddress();
    record.m_proxyPort = m_nProxyPort;
    record.m_proxyUserName = m_strProxyUser.toStdString();
    record.m_proxyPassword = m_strProxyPassword.toStdString();
    record.m_persistentConnection = m_bPersistent != 0;
    return GoToPortStage();
}

int CVelmaraProxySettingsPage::OnWizardSkip() {
    if (!m_pDevice) {
        return -1;
    }
    return GoToPortStage();
}
