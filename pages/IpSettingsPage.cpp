/*
 * Lets the user choose between DHCP and static IPv4 settings and writes the choice into the
 * device's m_network record. OnInitDialog takes the mode from the record; from then on the radios
 * switch between OnDhcpMode, which empties and disables the fields, and OnStaticMode, which fills
 * empty fields from the record and enables them. The record stays as it was until OnWizardNext,
 * which validates static entries, stores the fields or blanks, and chooses the next page by the
 * kind of device. That is why switching to DHCP and back brings the record's values up again.
 */
#include "pages/IpSettingsPage.h"

#include "config/DeviceData.h"
#include "config/EntryRules.h"
#include "config/ScriptText.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"

#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace {

const int IDS_INCOMPLETE_IP_ADDRESS = 5081;
const int IDS_INCOMPLETE_SUBNET_MASK = 5082;
const int IDS_INCOMPLETE_GATEWAY = 5083;
const int IDS_INVALID_HOST_NAME = 5090;
const int IDS_INVALID_DOMAIN = 5091;
const int IDS_INCOMPLETE_DNS = 5111;

const int IDC_DHCP = 114;
const int IDC_STATIC = 1045;
const int IDC_IP_ADDRESS = 1033;
const int IDC_SUBNET_MASK = 1034;
const int IDC_GATEWAY = 1035;
const int IDC_DNS_SERVER = 1036;
const int IDC_DOMAIN = 1037;
const int IDC_HOST_NAME = 1038;
const int IDC_SUBTITLE = 1003;
const int IDC_FOOTER = 1029;


// Typing is limited to letters, digits, dot and hyphen, so a blank or an underscore cannot be
// typed.
void SetUpNameEdit(CFilterEdit* edit, int limit) {
    if (!edit) {
        return;
    }
    edit->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
    edit->AddCharRange(QLatin1Char('a'), QLatin1Char('z'));
    edit->AddCharRange(QLatin1Char('A'), QLatin1Char('Z'));
    edit->AddChar(QLatin1Char('.'));
    edit->AddChar(QLatin1Char('-'));
    edit->SetText(QString());
    edit->setMaxLength(limit);
}

// The limit is for typing: a longer name the device already has is shown
// whole, since a line edit would cut it and we would then store it cut.
void FillNameEdit(CFilterEdit* edit, const std::string& value, int limit) {
    const QString text = QString::fromStdString(value);
    // The limit has to be raised before the text is set. With a limit of 10, a reported name of 14
    // characters raises it to 14.
    edit->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    edit->SetText(text);
}

// Only a blank field is filled, so what the user typed survives. A zero address in the record
// leaves the field blank instead of showing 0.0.0.0.
void FillBlankAddress(CIpAddressEdit* field, const CIpAddress& value) {
    if (field && field->IsBlank() && !value.IsZero()) {
        field->SetAddress(value);
    }
}

void EnableControls(std::initializer_list<QWidget*> controls, bool enable) {
    for (QWidget* control : controls) {
        if (control) {
            control->setEnabled(enable);
        }
    }
}

// Null counts as disabled, so Validate skips the checks for a control that is not there.
bool IsEnabled(const QWidget* control) {
    return control && control->isEnabled();
}

}  // namespace

// The MAC is all FF until OnInitDialog copies the device's own, and stays so without a device.
CIpSettingsPage::CIpSettingsPage(CDeviceData* device)
    : CWizardPage(IDD), m_mac(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF) {
    m_pDevice = device;
}

// The control pointers are looked up again on each call, in both directions, before the mode is
// moved.
void CIpSettingsPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_radioDhcp = GetDlgItemAs<QRadioButton>(IDC_DHCP);
    m_radioStatic = GetDlgItemAs<QRadioButton>(IDC_STATIC);
    m_ipAddress = GetDlgItemAs<CIpAddressEdit>(IDC_IP_ADDRESS);
    m_ipSubnetMask = GetDlgItemAs<CIpAddressEdit>(IDC_SUBNET_MASK);
    m_ipGateway = GetDlgItemAs<CIpAddressEdit>(IDC_GATEWAY);
    m_ipDnsServer = GetDlgItemAs<CIpAddressEdit>(IDC_DNS_SERVER);
    m_editDomain = GetDlgItemAs<CFilterEdit>(IDC_DOMAIN);
    m_editHostName = GetDlgItemAs<CFilterEdit>(IDC_HOST_NAME);
    if (bSaveAndValidate) {
        // Static needs its radio checked; everything else, a missing radio included, counts as
        // DHCP.
        m_nMode = m_radioStatic && m_radioStatic->isChecked() ? MODE_STATIC : MODE_DHCP;
    } else {
        if (m_radioDhcp) {
            m_radioDhcp->setChecked(m_nMode == MODE_DHCP);
        }
        if (m_radioStatic) {
            m_radioStatic->setChecked(m_nMode == MODE_STATIC);
        }
    }
}

bool CIpSettingsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    for (CIpAddressEdit* field :
         {m_ipAddress.data(), m_ipSubnetMask.data(), m_ipGateway.data(), m_ipDnsServer.data()}) {
        if (field) {
            field->ClearAddress();
        }
    }
    SetUpNameEdit(m_editDomain, DOMAIN_LIMIT);
    SetUpNameEdit(m_editHostName, HOST_NAME_LIMIT);

    // Without a device the page starts in DHCP mode.
    m_nMode = m_pDevice && !m_pDevice->m_network.m_bDhcp ? MODE_STATIC : MODE_DHCP;
    DoDataExchange(false);
    // The mode is applied by a direct call because the radio signals are connected only further
    // down. That order also keeps the setChecked calls in DoDataExchange from running the handlers
    // a second time.
    if (m_nMode == MODE_DHCP) {
        OnDhcpMode();
    } else {
        OnStaticMode();
    }
    if (m_pDevice) {
        m_mac = m_pDevice->m_network.m_mac;
    }

    // Arrow keys move the check between the radios too, so follow the check
    // rather than the clicks.
    if (m_radioDhcp) {
        connect(m_radioDhcp, &QRadioButton::toggled, this, [this](bool checked) {
            // One switch emits toggled from both radios, with false from the one that loses the
            // check, so only the one that gains it acts.
            if (checked) {
                OnDhcpMode();
            }
        });
    }
    if (m_radioStatic) {
        connect(m_radioStatic, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) {
                OnStaticMode();
            }
        });
    }
    if (m_ipSubnetMask) {
        connect(m_ipSubnetMask, &CIpAddressEdit::focusEntered, this,
                &CIpSettingsPage::OnSubnetMaskFocus);
    }
    return true;
}

bool CIpSettingsPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    FormatItemWithProductName(IDC_SUBTITLE);
    SetTitleFont(IDC_FOOTER);
    // The sheet puts the focus on the first control once this returns, so
    // the address field takes it from there afterwards.
    QTimer::singleShot(0, Widget(), [page = QPointer<CIpSettingsPage>(this)] {
        // The widget is the timer's context, so Qt drops the call if the widget is destroyed
        // first; the QPointer covers the page object itself.
        if (page) {
            page->FocusIpAddress();
        }
    });
    return true;
}

void CIpSettingsPage::FocusIpAddress() {
    if (m_ipAddress && m_ipAddress->isEnabled()) {
        m_ipAddress->setFocus(Qt::OtherFocusReason);
    }
}

void CIpSettingsPage::OnDhcpMode() {
    for (CIpAddressEdit* field :
         {m_ipAddress.data(), m_ipSubnetMask.data(), m_ipGateway.data(), m_ipDnsServer.data()}) {
        if (field) {
            field->ClearAddress();
        }
    }
    for (CFilterEdit* edit : {m_editDomain.data(), m_editHostName.data()}) {
        if (edit) {
            edit->SetText(QString());
        }
    }
    // FillNameEdit may have raised the limits for a long reported name; with the text gone the
    // typing limits apply again.
    if (m_editDomain) {
        m_editDomain->setMaxLength(DOMAIN_LIMIT);
    }
    if (m_editHostName) {
        m_editHostName->setMaxLength(HOST_NAME_LIMIT);
    }
    EnableControls(
        {m_ipAddress, m_ipSubnetMask, m_ipGateway, m_ipDnsServer, m_editDomain, m_editHostName},
        false);
    m_nMode = MODE_DHCP;
}

void CIpSettingsPage::OnStaticMode() {
    if (m_pDevice) {
        const CNetworkData& network = m_pDevice->m_network;
        FillBlankAddress(m_ipAddress, network.m_ipAddress);
        FillBlankAddress(m_ipSubnetMask, network.m_ipSubnetMask);
        FillBlankAddress(m_ipGateway, network.m_ipGateway);
        FillBlankAddress(m_ipDnsServer, network.m_ipDnsServer);
        if (m_editHostName && m_editHostName->text().isEmpty()) {
            FillNameEdit(m_editHostName, network.m_strHostName, HOST_NAME_LIMIT);
        }
        // Devices without a domain report a single blank.
        if (m_editDomain && m_editDomain->text().isEmpty() && network.m_strDomain != " ") {
            FillNameEdit(m_editDomain, network.m_strDomain, DOMAIN_LIMIT);
        }
    }
    EnableControls({m_ipAddress, m_ipSubnetMask, m_ipGateway}, true);
    // When these three stay disabled they still show the record's values, and OnWizardNext writes
    // them back from the controls.
    EnableControls({m_ipDnsServer, m_editDomain, m_editHostName}, DeviceNamesEnabled());
    m_nMode = MODE_STATIC;
    // Has to follow the enabling, since FocusIpAddress passes over a disabled field.
    FocusIpAddress();
}

bool CIpSettingsPage::DeviceNamesEnabled() const {
    if (!m_pDevice) {
        return false;
    }
    const CDiscoveredDevice& found = m_pDevice->Discovered();
    return found.IsKnownModel() && found.IsFirmwareSupported() && found.m_dnsReported;
}

void CIpSettingsPage::OnSubnetMaskFocus() {
    if (!m_ipSubnetMask || !m_ipAddress || !m_ipSubnetMask->IsBlank() ||
        !m_ipAddress->IsComplete()) {
        return;
    }
    const CIpAddress address = m_ipAddress->GetAddress();
    if (address.IsClassA()) {
        m_ipSubnetMask->SetAddress(CIpAddress(255, 0, 0, 0));
    } else if (address.IsClassB()) {
        m_ipSubnetMask->SetAddress(CIpAddress(255, 255, 0, 0));
    } else if (address.IsClassC()) {
        m_ipSubnetMask->SetAddress(CIpAddress(255, 255, 255, 0));
    }
}

// Returns false in every case, so that a check can warn, move the focus and fail in one return
// statement.
bool CIpSettingsPage::Reject(int stringId, QWidget* control) {
    ShowWarning(stringId);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

bool CIpSettingsPage::Validate() {
    if (!m_ipAddress || !m_ipSubnetMask || !m_ipGateway) {
        return false;
    }
    if (!m_ipAddress->IsComplete()) {
        return Reject(IDS_INCOMPLETE_IP_ADDRESS, m_ipAddress);
    }
    if (!m_ipSubnetMask->IsComplete()) {
        return Reject(IDS_INCOMPLETE_SUBNET_MASK, m_ipSubnetMask);
    }
    // The gateway is optional: blank passes, but one that is only partly filled in is refused.
    if (!m_ipGateway->IsBlank() && !m_ipGateway->IsComplete()) {
        return Reject(IDS_INCOMPLETE_GATEWAY, m_ipGateway);
    }
    EIpSettingsField field = EIpSettingsField::ADDRESS;
    const int message = CheckIpSettings(m_ipAddress->GetAddress(), m_ipSubnetMask->GetAddress(),
                                        m_ipGateway->GetAddress(), field);
    if (message != MSG_ENTRY_OK) {
        // CheckIpSettings reports through field which entry is at fault; anything but mask or
        // gateway sends the focus to the address.
        CIpAddressEdit* at = field == EIpSettingsField::MASK      ? m_ipSubnetMask.data()
                             : field == EIpSettingsField::GATEWAY ? m_ipGateway.data()
                                                                  : m_ipAddress.data();
        return Reject(message, at);
    }
    // A disabled DNS field is not checked for completeness, as the user could not correct it; an
    // enabled one may be blank.
    if (IsEnabled(m_ipDnsServer) && !m_ipDnsServer->IsBlank() && !m_ipDnsServer->IsComplete()) {
        return Reject(IDS_INCOMPLETE_DNS, m_ipDnsServer);
    }
    if (IsEnabled(m_editDomain) && !m_editDomain->IsTextValid()) {
        return Reject(IDS_INVALID_DOMAIN, m_editDomain);
    }
    if (IsEnabled(m_editHostName) && !m_editHostName->IsTextValid()) {
        return Reject(IDS_INVALID_HOST_NAME, m_editHostName);
    }
    // A disabled edit holds what the device reported, which nobody checked
    // yet and which goes into a quoted command value; let it be corrected.
    const std::pair<CFilterEdit*, int> names[] = {{m_editDomain, IDS_INVALID_DOMAIN},
                                                  {m_editHostName, IDS_INVALID_HOST_NAME}};
    for (const auto& [edit, message] : names) {
        if (edit && !IsValidScriptText(edit->text().toStdString(), ScriptTextKind::Quoted)) {
            // A disabled control cannot take the focus, so it is enabled before Reject. From then
            // on the stricter IsTextValid check above applies to it too.
            edit->setEnabled(true);
            return Reject(message, edit);
        }
    }
    return true;
}

// Returns -1 to stay on the page. Validate runs before the first assignment, so refused entries
// leave the record unchanged. It also guarantees the address, mask and gateway controls, which is
// why only the other three are tested for null below.
int CIpSettingsPage::OnWizardNext() {
    if (!m_pDevice) {
        return -1;
    }
    DoDataExchange(true);
    CNetworkData& network = m_pDevice->m_network;
    if (m_nMode == MODE_STATIC) {
        if (!Validate()) {
            return -1;
        }
        network.m_ipAddress = m_ipAddress->GetAddress();
        network.m_ipSubnetMask = m_ipSubnetMask->GetAddress();
        network.m_ipGateway = m_ipGateway->GetAddress();
        network.m_ipDnsServer = m_ipDnsServer ? m_ipDnsServer->GetAddress() : CIpAddress();
        network.m_strHostName = m_editHostName ? m_editHostName->text().toStdString() : "";
        network.m_strDomain = m_editDomain ? m_editDomain->text().toStdString() : "";
    } else {
        // Earlier static values do not outlive a choice of DHCP, so after this OnStaticMode finds
        // nothing in the record to fill in.
        network.m_ipAddress = CIpAddress();
        network.m_ipSubnetMask = CIpAddress();
        network.m_ipGateway = CIpAddress();
        network.m_ipDnsServer = CIpAddress();
        network.m_strHostName.clear();
        network.m_strDomain.clear();
    }
    network.m_bDhcp = m_nMode == MODE_DHCP ? 1 : 0;

    // The order of the tests decides: the first kind that matches sets the page, and the device
    // stays the same. Only the last branch replaces the whole stage, the device included, so the
    // calls below use next.pDevice and not m_pDevice.
    PortStage next{0, m_pDevice};
    if (m_pDevice->IsWirelessModel()) {
        next.nType = PAGE_WIRELESS_SETTINGS;
    } else if (m_pDevice->IsMobileModel()) {
        next.nType = PAGE_MOBILE_SETTINGS;
    } else if (m_pDevice->IsManagedModel()) {
        next.nType = PAGE_VELMARA_SETTINGS;
    } else {
        CSetupWizardApp* app = GetApp();
        next = ChoosePortStage(*m_pDevice, m_nScenario, false,
                               app ? app->Devices() : std::vector<CDeviceData*>{m_pDevice});
    }
    EnsureNextPageForDevice(next.nType, CACHE_ONCE, next.pDevice);
    return PushPageForDevice(m_pNextPage, next.pDevice);
}

// Going back in the serial bridge scenario takes the second device out of the run. With fewer than
// two devices nothing is removed.
int CIpSettingsPage::OnWizardBack() {
    CSetupWizardApp* app = GetApp();
    if (m_nScenario == SCENARIO_SERIAL_BRIDGE && app) {
        const std::vector<CDeviceData*> devices = app->Devices();
        if (devices.size() >= 2) {
            // The page lets go of its pointer before the device is removed; OnWizardNext then
            // refuses to go on because m_pDevice is null.
            if (devices[1] == m_pDevice) {
                m_pDevice = nullptr;
            }
            app->RemoveDevice(devices[1]);
        }
    }
    return CWizardPage::OnWizardBack();
}
