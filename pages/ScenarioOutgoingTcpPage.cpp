/*
 * Edits the settings of a TCP connection that the device opens itself, and stores them in its
 * selected ports. OnInitDialog fills the controls from the first port, and OnWizardNext checks
 * them one after another and writes nothing until all have passed. DoDataExchange binds the
 * control pointers and moves only the connect radio; the other fields are read straight from their
 * controls. Whether the device reported a DNS server decides between a text edit that takes host
 * names and a plain IP address edit.
 */
#include "pages/ScenarioOutgoingTcpPage.h"

#include "config/DeviceData.h"
#include "config/EntryRules.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QStyle>

#include <array>

namespace {

// String table ids: the first four are warnings shown by OnWizardNext, the IDS_SERVICE_ ones are
// entries of the service list.
const int IDS_INVALID_DESCRIPTION = 5061;
const int IDS_INVALID_DESTINATION = 5062;
const int IDS_INVALID_PORT = 5063;
const int IDS_INCOMPLETE_IP_ADDRESS = 5081;
const int IDS_SERVICE_RAW = 88;
const int IDS_SERVICE_RLOGIN = 89;
const int IDS_SERVICE_TELNET = 90;
const int IDS_SERVICE_SSL = 100;

const int IDC_CONNECT_ALWAYS = 101;
const int IDC_CONNECT_ON_DATA = 115;
const int IDC_CONNECT_ON_DCD = 1049;
const int IDC_TCP_PORT = 1000;
const int IDC_FOOTER = 1029;
const int IDC_DESCRIPTION = 1037;
const int IDC_DESTINATION = 1038;
const int IDC_INFO_ICON = 1058;
const int IDC_SERVICE = 1059;
const int IDC_IP_DESTINATION = 1102;

// Radio index to control id, in the group's order.
const std::array<int, 3> CONNECT_RADIOS = {IDC_CONNECT_ALWAYS, IDC_CONNECT_ON_DATA,
                                           IDC_CONNECT_ON_DCD};
// Radio index to the connect mode stored.
const std::array<int, 3> CONNECT_MODES = {CTcpClientData::CONNECT_ALWAYS,
                                          CTcpClientData::CONNECT_ON_DATA,
                                          CTcpClientData::CONNECT_ON_DCD};

// Searched for anywhere in the product name. A match puts SSL in the service list in place of
// Rlogin.
const char* const SSL_FAMILY = "Zuvo Linkra";

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// The characters shared by the destination and the description; OnInitDialog adds the space for
// the description alone.
void AllowNameCharacters(CFilterEdit* edit) {
    edit->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
    edit->AddCharRange(QLatin1Char('a'), QLatin1Char('z'));
    edit->AddCharRange(QLatin1Char('A'), QLatin1Char('Z'));
    edit->AddChar(QLatin1Char('.'));
    edit->AddChar(QLatin1Char('-'));
}

// Digits only, and a port number.
bool ParsePort(const CFilterEdit* edit, int& port) {
    // Empty text is refused before the conversion, and so is text the filter would not have let
    // through, which pasting can bring in.
    if (!edit || edit->text().isEmpty() || !edit->IsTextValid()) {
        return false;
    }
    bool ok = false;
    port = edit->text().toInt(&ok);
    // Five digits can still be too large: 70000 fits the edit and converts without error, so the
    // range is checked separately. The caller may use port only when this returns true.
    return ok && IsSocketPort(port);
}

}  // namespace

CScenarioOutgoingTcpPage::CScenarioOutgoingTcpPage() : CWizardPage(IDD) {}

// Raw TCP and unknown services have no usual port and give 0.
int CScenarioOutgoingTcpPage::DefaultTcpPort(int service) {
    switch (service) {
    case CTcpClientData::SERVICE_RLOGIN:
        return 513;
    case CTcpClientData::SERVICE_TELNET:
        return 23;
    case CTcpClientData::SERVICE_SSL:
        return 443;
    default:
        return 0;
    }
}

QString CScenarioOutgoingTcpPage::DestinationCue() {
    return QStringLiteral("Enter IP address or host name");
}

// Called with false it binds the pointers and shows m_nConnect; with true it binds them and reads
// the checked radio back. The base class goes first.
void CScenarioOutgoingTcpPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_iconInfo = GetDlgItemAs<CDibStatic>(IDC_INFO_ICON);
    m_cboService = GetDlgItemAs<QComboBox>(IDC_SERVICE);
    m_editDestination = GetDlgItemAs<CFilterEdit>(IDC_DESTINATION);
    m_ipDestination = GetDlgItemAs<CIpAddressEdit>(IDC_IP_DESTINATION);
    m_editTcpPort = GetDlgItemAs<CFilterEdit>(IDC_TCP_PORT);
    m_editDescription = GetDlgItemAs<CFilterEdit>(IDC_DESCRIPTION);
    for (size_t i = 0; i < CONNECT_RADIOS.size(); ++i) {
        auto* radio = GetDlgItemAs<QRadioButton>(CONNECT_RADIOS[i]);
        if (!radio) {
            continue;
        }
        if (bSaveAndValidate) {
            // If no radio is checked, m_nConnect keeps its last value, so it stays a valid index
            // into CONNECT_MODES.
            if (radio->isChecked()) {
                m_nConnect = static_cast<int>(i);
            }
        } else {
            radio->setChecked(m_nConnect == static_cast<int>(i));
        }
    }
}

// Both OnInitDialog and OnWizardNext ask this, so the edit that is read is the one that was shown.
bool CScenarioOutgoingTcpPage::HostNamesShown() const {
    // Only a device that was given a DNS server can resolve a host name.
    return m_pDevice && m_pDevice->Discovered().m_dnsReported;
}

// Fills the page in a fixed order: bind the controls, set filters before texts, choose the service
// before the port, and connect the service list's signal last.
bool CScenarioOutgoingTcpPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    // This first call is for the control pointers used below; the radios are set again once the
    // stored mode is known.
    DoDataExchange(false);
    if (m_hInfoIcon.IsEmpty()) {
        m_hInfoIcon.LoadStandardIcon(QStyle::SP_MessageBoxInformation,
                                     m_iconInfo ? m_iconInfo->devicePixelRatioF() : 1.0);
    }
    if (m_iconInfo) {
        m_iconInfo->SetDib(m_hInfoIcon);
    }

    // Always the first port's settings, whichever ports are being configured.
    const CTcpClientData tcp = m_pDevice && !m_pDevice->m_ports.empty()
                                   ? m_pDevice->m_ports.front().m_tcpClient
                                   : CTcpClientData();

    if (m_editDescription) {
        m_editDescription->setMaxLength(DESCRIPTION_LIMIT);
        AllowNameCharacters(m_editDescription);
        m_editDescription->AddChar(QLatin1Char(' '));
        m_editDescription->SetText(QString::fromStdString(tcp.m_destination.m_strDescription));
    }
    if (m_editDestination) {
        m_editDestination->setMaxLength(DESTINATION_LIMIT);
        AllowNameCharacters(m_editDestination);
        m_editDestination->SetCueText(DestinationCue());
        m_editDestination->SetRestoreCue(true);
        m_editDestination->SetText(QString::fromStdString(tcp.m_destination.m_strAddress));
    }
    if (m_ipDestination) {
        m_ipDestination->ClearAddress();
    }
    const bool hostNames = HostNamesShown();
    if (m_editDestination) {
        // Only one of the two destination edits is visible and enabled, depending on whether host
        // names can be used.
        m_editDestination->setVisible(hostNames);
        m_editDestination->setEnabled(hostNames);
    }
    if (m_ipDestination) {
        m_ipDestination->setVisible(!hostNames);
        m_ipDestination->setEnabled(!hostNames);
    }

    if (m_cboService) {
        m_cboService->clear();
        m_cboService->addItem(Text(IDS_SERVICE_RAW), int(CTcpClientData::SERVICE_RAW));
        m_cboService->addItem(Text(IDS_SERVICE_TELNET), int(CTcpClientData::SERVICE_TELNET));
        // The list holds three services: raw and Telnet for every device, and either SSL or Rlogin
        // as the third.
        if (m_pDevice && m_pDevice->m_strProductName.find(SSL_FAMILY) != std::string::npos) {
            m_cboService->addItem(Text(IDS_SERVICE_SSL), int(CTcpClientData::SERVICE_SSL));
        } else {
            m_cboService->addItem(Text(IDS_SERVICE_RLOGIN), int(CTcpClientData::SERVICE_RLOGIN));
        }
        // A service this list does not offer (Rlogin stored for a Linkra)
        // would leave no selection, and Next would store service -1.
        const int stored = m_cboService->findData(tcp.m_nService);
        m_cboService->setCurrentIndex(stored >= 0 ? stored : 0);
    }
    // Puts in the service's default port first, and a stored port then replaces it. With Telnet
    // and a stored 2300 the edit gets 23 and then 2300; with a stored 0 it stays at 23. The other
    // way round the stored port would be lost.
    OnServiceChanged();
    if (m_editTcpPort) {
        m_editTcpPort->setMaxLength(PORT_LIMIT);
        m_editTcpPort->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
        if (tcp.m_destination.m_nPort != 0) {
            m_editTcpPort->SetText(QString::number(tcp.m_destination.m_nPort));
        }
    }

    switch (tcp.m_nConnectMode) {
    case CTcpClientData::CONNECT_ON_DATA:
        m_nConnect = RADIO_ON_DATA;
        break;
    case CTcpClientData::CONNECT_ON_DCD:
        m_nConnect = RADIO_ON_DCD;
        break;
    // An unknown stored mode is shown as "always", so a radio is selected in any case.
    default:
        m_nConnect = RADIO_ALWAYS;
        break;
    }
    // The second call shows the radio that m_nConnect now names.
    DoDataExchange(false);

    if (m_cboService) {
        // Connected after the list is filled and the port is set; earlier, filling the list would
        // already run the slot.
        connect(m_cboService, &QComboBox::currentIndexChanged, this,
                &CScenarioOutgoingTcpPage::OnServiceChanged);
    }
    return true;
}

bool CScenarioOutgoingTcpPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetTitleFont(IDC_FOOTER);
    return true;
}

// Picking another service overwrites the port, even one typed by hand. With no current entry the
// port is left alone.
void CScenarioOutgoingTcpPage::OnServiceChanged() {
    if (!m_cboService || !m_editTcpPort || m_cboService->currentIndex() < 0) {
        return;
    }
    const int service = m_cboService->currentData().toInt();
    m_editTcpPort->SetText(QString::number(DefaultTcpPort(service)));
}

// Shows the warning first and then moves the focus, so the user returns to the field that was
// refused.
bool CScenarioOutgoingTcpPage::Reject(int stringId, QWidget* control) {
    ShowWarning(stringId);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

bool CScenarioOutgoingTcpPage::RejectFormatted(int stringId, const char* argument,
                                               QWidget* control) {
    ShowWarningFormatted(stringId, argument);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// Returns -1 to stay on the page. Each check stops at the first problem, so one warning is shown
// at a time and the ports keep their old settings.
int CScenarioOutgoingTcpPage::OnWizardNext() {
    if (!m_pDevice || !m_editDescription || !m_editTcpPort || !m_cboService) {
        return -1;
    }
    DoDataExchange(true);

    // Pasted text gets past the key filter; the description also goes into
    // the device's configuration as a quoted value.
    const QString description = m_editDescription->text();
    if (!IsConnectionDescriptionText(description.toStdString())) {
        Reject(IDS_INVALID_DESCRIPTION, m_editDescription);
        return -1;
    }

    QString destination;
    if (HostNamesShown() && m_editDestination) {
        destination = m_editDestination->text();
        // The cue is a hint and not an entry, so an edit that still shows it counts as empty.
        if (m_editDestination->IsShowingCue() ||
            !IsDestinationText(destination.toStdString(), true)) {
            Reject(IDS_INVALID_DESTINATION, m_editDestination);
            return -1;
        }
    } else if (m_ipDestination) {
        // A partly filled address is refused here, before it is turned into text.
        if (!m_ipDestination->IsComplete()) {
            Reject(IDS_INCOMPLETE_IP_ADDRESS, m_ipDestination);
            return -1;
        }
        destination = QString::fromStdString(m_ipDestination->GetAddress().ToString());
    } else {
        return -1;
    }

    int tcpPort = 0;
    if (!ParsePort(m_editTcpPort, tcpPort)) {
        RejectFormatted(IDS_INVALID_PORT, "TCP", m_editTcpPort);
        return -1;
    }

    const int service = m_cboService->currentIndex() >= 0 ? m_cboService->currentData().toInt()
                                                           : int(CTcpClientData::SERVICE_RAW);
    // Turns the radio's position into the stored mode: index 2 gives CONNECT_ON_DCD. OnInitDialog
    // and DoDataExchange keep m_nConnect between 0 and 2.
    const int connectMode = CONNECT_MODES[static_cast<size_t>(m_nConnect)];
    for (CPortData& port : m_pDevice->m_ports) {
        // Ports that are not selected keep their settings, even the first one, whose values filled
        // this page.
        if (!port.IsSelected()) {
            continue;
        }
        CTcpClientData& tcp = port.m_tcpClient;
        tcp.m_destination.m_strDescription = description.toStdString();
        tcp.m_destination.m_strAddress = destination.toStdString();
        tcp.m_destination.m_nPort = static_cast<uint32_t>(tcpPort);
        tcp.m_nService = service;
        tcp.m_nConnectMode = connectMode;
    }

    // Comes after the loop, so the next page is pushed for a device that already holds the new
    // settings.
    EnsureNextPage(PAGE_PORT_SETTINGS, CACHE_ONCE);
    return PushPageForDevice(m_pNextPage, m_pDevice);
}
