/*
 * Lets the user decide whether a management server looks after the device, and carries the answer
 * into the device's record. DoDataExchange copies between controls and members, UpdateControls
 * greys out entries that the current choices leave unused, and Validate checks the rest. Next
 * saves the controls, validates, writes the record and only then picks the following page, since
 * that pick depends on what was written. Skip moves on without writing to the record. Both return
 * -1, which keeps the wizard where it is, when there is no device.
 */
#include "pages/VelmaraSettingsPage.h"

#include "config/DeviceData.h"
#include "config/EntryRules.h"
#include "devices/MacAddress.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <initializer_list>

namespace {

const int IDS_ENTER_CUSTOM_VALUE = 32;
const int IDS_DEVICE_ID_LENGTH = 55;
const int IDS_DEVICE_ID_DIGITS = 73;
const int IDS_INCOMPLETE_IP_ADDRESS = 5081;

const int IDC_SUBTITLE = 1003;
const int IDC_USE_SERVER = 1025;
const int IDC_FINISH_WITH_SERVER = 1026;
const int IDC_USE_PROXY = 1027;
const int IDC_FOOTER = 1029;
const int IDC_SERVER_ADDRESS = 1157;
const int IDC_SERVER_ADDRESS_LABEL = 1158;
const int IDC_DEFAULT_ID = 1159;
const int IDC_CUSTOM_ID_RADIO = 1160;
const int IDC_CUSTOM_ID = 1161;
const int IDC_CUSTOM_ID_LABEL = 1162;


// Spelled out as ASCII ranges because QChar::isDigit also accepts the digits of other scripts,
// which would pass the length check and still not be hexadecimal.
bool IsHexDigit(QChar ch) {
    return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
           (ch >= QLatin1Char('A') && ch <= QLatin1Char('F')) ||
           (ch >= QLatin1Char('a') && ch <= QLatin1Char('f'));
}

void Enable(std::initializer_list<QWidget*> controls, bool enable) {
    for (QWidget* control : controls) {
        if (control) {
            control->setEnabled(enable);
        }
    }
}

}  // namespace

CVelmaraSettingsPage::CVelmaraSettingsPage() : CWizardPage(IDD) {}

// Drops the colons and puts FFFF between the two halves of the MAC address, behind sixteen zeros.
// With the digits 001122AABBCC the result ends in 001122FFFFAABBCC: 16 + 6 + 4 + 6 = 32 digits.
// Fewer than six digits would make substr(6) throw.
std::string CVelmaraSettingsPage::DefaultDeviceId(const CMacAddress& mac) {
    std::string digits;
    for (char c : mac.ToString()) {
        if (c != ':') {
            digits.push_back(c);
        }
    }
    return "0000000000000000" + digits.substr(0, 6) + "FFFF" + digits.substr(6);
}

// Looks the controls up again on each call, in both directions, so the pointers follow a widget
// that was made anew. Saving copies the entries as they stand, without judging them; that is left
// to Validate.
void CVelmaraSettingsPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_checkUseServer = GetDlgItemAs<QCheckBox>(IDC_USE_SERVER);
    m_ipServer = GetDlgItemAs<CIpAddressEdit>(IDC_SERVER_ADDRESS);
    m_checkUseProxy = GetDlgItemAs<QCheckBox>(IDC_USE_PROXY);
    m_radioDefaultId = GetDlgItemAs<QRadioButton>(IDC_DEFAULT_ID);
    m_radioCustomId = GetDlgItemAs<QRadioButton>(IDC_CUSTOM_ID_RADIO);
    m_editCustomId = GetDlgItemAs<QLineEdit>(IDC_CUSTOM_ID);
    m_checkFinishWithServer = GetDlgItemAs<QCheckBox>(IDC_FINISH_WITH_SERVER);
    if (bSaveAndValidate) {
        m_bUseServer = m_checkUseServer && m_checkUseServer->isChecked();
        m_bUseProxy = m_checkUseProxy && m_checkUseProxy->isChecked();
        m_bFinishWithServer = m_checkFinishWithServer && m_checkFinishWithServer->isChecked();
        // Default is the fallback: a missing or unchecked custom radio counts as the default ID.
        m_nDeviceIdMode =
            m_radioCustomId && m_radioCustomId->isChecked() ? DEVICE_ID_CUSTOM : DEVICE_ID_DEFAULT;
        if (m_ipServer) {
            for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
                m_serverParts[static_cast<size_t>(i)] = m_ipServer->Part(i);
            }
        }
        if (m_editCustomId) {
            m_strCustomId = m_editCustomId->text();
        }
        return;
    }
    if (m_checkUseServer) {
        m_checkUseServer->setChecked(m_bUseServer != 0);
    }
    if (m_checkUseProxy) {
        m_checkUseProxy->setChecked(m_bUseProxy != 0);
    }
    if (m_checkFinishWithServer) {
        m_checkFinishWithServer->setChecked(m_bFinishWithServer != 0);
    }
    if (m_radioDefaultId) {
        m_radioDefaultId->setChecked(m_nDeviceIdMode == DEVICE_ID_DEFAULT);
    }
    if (m_radioCustomId) {
        // Qt does not let the checked radio of an exclusive group be cleared directly, so in
        // custom mode it is this call, checking the sibling, that takes the mark off the default
        // radio.
        m_radioCustomId->setChecked(m_nDeviceIdMode == DEVICE_ID_CUSTOM);
    }
    if (m_ipServer) {
        for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
            m_ipServer->SetPart(i, m_serverParts[static_cast<size_t>(i)]);
        }
    }
    if (m_editCustomId) {
        m_editCustomId->setText(m_strCustomId);
    }
}

bool CVelmaraSettingsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    // Keys move the check of a radio too, so follow the state, not clicks.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_checkUseServer.data()),
                                    static_cast<QAbstractButton*>(m_radioDefaultId.data()),
                                    static_cast<QAbstractButton*>(m_radioCustomId.data())}) {
        // The pointers are set in DoDataExchange, so it has to have run by now; a control that is
        // missing is passed over.
        if (button) {
            connect(button, &QAbstractButton::toggled, this, &CVelmaraSettingsPage::UpdateControls);
        }
    }
    // The signals report later changes only, so the starting state has to be applied by hand.
    UpdateControls();
    return true;
}

bool CVelmaraSettingsPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetWizardButtonsEx(BUTTONS_BACK_NEXT_SKIP);
    FormatItemWithProductName(IDC_SUBTITLE);
    FormatItemWithProductName(IDC_FOOTER);
    SetTitleFont(IDC_FOOTER);
    // Filled only while the edit is empty, so an ID typed earlier survives coming back to the
    // page. The ID in the record wins over the one derived from the MAC address.
    if (m_editCustomId && m_editCustomId->text().isEmpty() && m_pDevice) {
        const CDiscoveredDevice& record = m_pDevice->Discovered();
        const std::string id = record.m_customDeviceId.empty() ? DefaultDeviceId(record.m_mac)
                                                               : record.m_customDeviceId;
        m_editCustomId->setText(QString::fromStdString(id));
    }
    UpdateControls();
    return true;
}

// Keeps the entries in the members, even unfinished ones, and never holds the user back. Without a
// widget there is nothing to read, and null controls would be saved as unchecked.
bool CVelmaraSettingsPage::OnKillActive() {
    if (HasWidget()) {
        DoDataExchange(true);
    }
    return true;
}

// Reads the check boxes rather than the members, which are still old when a toggle arrives. With
// the server ticked and the default ID chosen, the address is enabled and the custom ID is not.
// Disabling leaves the entries in place, so ticking the server again brings them back.
void CVelmaraSettingsPage::UpdateControls() {
    const bool useServer = m_checkUseServer && m_checkUseServer->isChecked();
    const bool customId = m_radioCustomId && m_radioCustomId->isChecked();
    Enable({GetDlgItem(IDC_SERVER_ADDRESS_LABEL), m_ipServer, m_checkUseProxy,
            m_checkFinishWithServer, m_radioDefaultId, m_radioCustomId},
           useServer);
    Enable({GetDlgItem(IDC_CUSTOM_ID_LABEL), m_editCustomId}, useServer && customId);
}

// Returns false so that Validate can warn, move the focus to the field and refuse in one
// statement.
bool CVelmaraSettingsPage::Reject(int stringId, QWidget* control) {
    ShowWarning(stringId);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// Stops at the first entry that fails. It takes the ID mode from the member but the texts from the
// controls, so DoDataExchange(true) has to come first.
bool CVelmaraSettingsPage::Validate() {
    if (!m_ipServer || !m_ipServer->IsComplete()) {
        return Reject(IDS_INCOMPLETE_IP_ADDRESS, m_ipServer);
    }
    // Zero means the address is accepted; another value is the string to show.
    if (const int message = CheckServerAddress(m_ipServer->GetAddress())) {
        return Reject(message, m_ipServer);
    }
    if (m_nDeviceIdMode == DEVICE_ID_CUSTOM) {
        const QString id = m_editCustomId ? m_editCustomId->text() : QString();
        if (id.isEmpty()) {
            return Reject(IDS_ENTER_CUSTOM_VALUE, m_editCustomId);
        }
        if (id.size() != DEVICE_ID_LENGTH) {
            return Reject(IDS_DEVICE_ID_LENGTH, m_editCustomId);
        }
        // Whatever is not a hexadecimal digit, not only printable ASCII:
        // the ID goes to the device as one hexadecimal number.
        for (QChar ch : id) {
            if (!IsHexDigit(ch)) {
                return Reject(IDS_DEVICE_ID_DIGITS, m_editCustomId);
            }
        }
    }
    return true;
}

// Dereferences m_pDevice, so callers check it first. Without an application object, the device
// stands alone in the list.
PortStage CVelmaraSettingsPage::ChoosePortStageForDevice() {
    CSetupWizardApp* app = GetApp();
    return ChoosePortStage(*m_pDevice, m_nScenario, true,
                           app ? app->Devices() : std::vector<CDeviceData*>{m_pDevice});
}

int CVelmaraSettingsPage::OnWizardNext() {
    if (!m_pDevice) {
        return -1;
    }
    DoDataExchange(true);
    CDiscoveredDevice& record = m_pDevice->m_network.m_discovered;
    if (m_bUseServer) {
        // All checks first: a refused page leaves the device as it was.
        if (!Validate()) {
            return -1;
        }
        record.m_useManagementServer = true;
        record.m_managementServer = m_ipServer->GetAddress();
        // The address is held both in the record and in the device itself; the two are set
        // together here, as is the finish flag below.
        m_pDevice->m_ipServer = record.m_managementServer;
        record.m_useCustomDeviceId = m_nDeviceIdMode == DEVICE_ID_CUSTOM;
        // In default mode an ID already in the record stays there; m_useCustomDeviceId tells
        // whether it counts.
        if (record.m_useCustomDeviceId) {
            record.m_customDeviceId = m_strCustomId.toStdString();
        }
        record.m_finishWithServer = m_bFinishWithServer != 0;
        m_pDevice->m_bFinishOnServer = record.m_finishWithServer;
        record.m_useProxy = m_bUseProxy != 0;
    } else {
        // Members and boxes are cleared along with the record, so the page does not show a proxy
        // or finish choice that was dropped. The address and the ID stay as entered.
        m_bUseProxy = 0;
        m_bFinishWithServer = 0;
        if (m_checkUseProxy) {
            m_checkUseProxy->setChecked(false);
        }
        if (m_checkFinishWithServer) {
            m_checkFinishWithServer->setChecked(false);
        }
        record.m_useProxy = false;
        record.m_useManagementServer = false;
        // Without a server there is nothing to finish the configuration.
        record.m_finishWithServer = false;
        m_pDevice->m_bFinishOnServer = false;
    }

    PortStage next{PAGE_VELMARA_PROXY_SETTINGS, m_pDevice};
    if (!record.m_useProxy) {
        next = ChoosePortStageForDevice();
    }
    // The stage names its own device, so the page is made for and shown with next.pDevice, not
    // m_pDevice.
    EnsureNextPageForDevice(next.nType, CACHE_BY_TYPE, next.pDevice);
    return PushPageForDevice(m_pNextPage, next.pDevice);
}

// Goes straight to the port stage, even if the record asks for a proxy.
int CVelmaraSettingsPage::OnWizardSkip() {
    if (!m_pDevice) {
        return -1;
    }
    const PortStage next = ChoosePortStageForDevice();
    // The link may still hold the proxy page from an earlier Next: that one
    // is never the page to skip to.
    EnsureNextPageForDevice(next.nType, CACHE_BY_TYPE, next.pDevice);
    return PushPageForDevice(m_pNextPage, next.pDevice);
}
