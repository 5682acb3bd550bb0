/*
 * Fills the combo boxes from one port and, on Next, writes the chosen values to every selected
 * port. Apart from the baud rate, values and list positions are converted by a fixed offset, the
 * same one in OnInitDialog and OnWizardNext. The scenario decides whether the ports become
 * configured here or stay selected while the wizard goes on to pick a peer.
 */
#include "pages/PortSettingsPage.h"

#include "config/DeviceData.h"
#include "wizard/FilterEdit.h"
#include "wizard/PageFlow.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>

namespace {

const int IDC_BAUD_RATE_EDIT = 1000;
const int IDC_SUBTITLE = 1003;
const int IDC_FOOTER = 1029;
const int IDC_DATA_BITS = 1054;
const int IDC_PARITY = 1055;
const int IDC_STOP_BITS = 1056;
const int IDC_FLOW_CONTROL = 1057;
const int IDC_INFO_ICON = 1058;
const int IDC_BAUD_RATE = 1071;

// The data bits at list position 0; the entries must rise by one from here.
const int MIN_DATA_BITS = 5;

// The port whose values the page starts from: the first selected one, else the last.
CPortData ShownPort(const CDeviceData* device) {
    if (!device || device->m_ports.empty()) {
        return CPortData();
    }
    for (const CPortData& port : device->m_ports) {
        if (port.IsSelected()) {
            return port;
        }
    }
    return device->m_ports.back();
}

// A position outside the list clears the selection, which OnWizardNext later sees as -1.
void Select(QComboBox* list, int position) {
    if (list) {
        list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
    }
}

int Position(const QComboBox* list) {
    return list ? list->currentIndex() : -1;
}

}  // namespace

CPortSettingsPage::CPortSettingsPage() : CWizardPage(IDD) {}

void CPortSettingsPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_cboBaudRate = GetDlgItemAs<QComboBox>(IDC_BAUD_RATE);
    m_editBaudRate = GetDlgItemAs<CFilterEdit>(IDC_BAUD_RATE_EDIT);
    m_iconInfo = GetDlgItemAs<CDibStatic>(IDC_INFO_ICON);
    m_cboStopBits = GetDlgItemAs<QComboBox>(IDC_STOP_BITS);
    m_cboParity = GetDlgItemAs<QComboBox>(IDC_PARITY);
    m_cboFlowControl = GetDlgItemAs<QComboBox>(IDC_FLOW_CONTROL);
    m_cboDataBits = GetDlgItemAs<QComboBox>(IDC_DATA_BITS);
}

bool CPortSettingsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    // Loaded once and kept in the member for later calls.
    if (m_hInfoIcon.IsEmpty()) {
        m_hInfoIcon.LoadStandardIcon(QStyle::SP_MessageBoxInformation,
                                     m_iconInfo ? m_iconInfo->devicePixelRatioF() : 1.0);
    }
    if (m_iconInfo) {
        m_iconInfo->SetDib(m_hInfoIcon);
    }

    const CPortData port = ShownPort(m_pDevice);
    if (m_cboBaudRate) {
        m_cboBaudRate->clear();
        for (int rate : BAUD_RATES) {
            // The rate is stored as item data too, so OnWizardNext reads a number and need not
            // parse the text.
            m_cboBaudRate->addItem(QString::number(rate), rate);
        }
        // The first rate whose text begins with the port's.
        m_cboBaudRate->setCurrentIndex(
            m_cboBaudRate->findText(QString::number(port.m_nBaudRate), Qt::MatchStartsWith));
    }
    // The rate comes from the combo box alone; the edit field is kept out of sight and out of the
    // tab order.
    if (m_editBaudRate) {
        m_editBaudRate->hide();
        m_editBaudRate->setEnabled(false);
    }
    // Eight data bits select position 8 - 5 = 3, and one stop bit selects position 0.
    Select(m_cboDataBits, port.m_nDataBits - MIN_DATA_BITS);
    Select(m_cboStopBits, port.m_nStopBits - 1);
    Select(m_cboParity, port.m_nParity - CPortData::PARITY_NONE);
    Select(m_cboFlowControl, port.m_nFlowControl - CPortData::FLOW_NONE);
    return true;
}

bool CPortSettingsPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetTitleFont(IDC_FOOTER);
    FormatItemWithProductName(IDC_SUBTITLE);
    return true;
}

int CPortSettingsPage::OnWizardNext() {
    if (!m_pDevice) {
        return -1;
    }
    DoDataExchange(true);
    // Read once before the loop, as all selected ports get the same values.
    const int baudPosition = Position(m_cboBaudRate);
    const int dataBitsPosition = Position(m_cboDataBits);
    const int stopBitsPosition = Position(m_cboStopBits);
    const int parityPosition = Position(m_cboParity);
    const int flowPosition = Position(m_cboFlowControl);
    const bool bridge = m_nScenario == SCENARIO_SERIAL_BRIDGE;

    for (CPortData& port : m_pDevice->m_ports) {
        if (!port.IsSelected()) {
            continue;
        }
        // In the bridge scenario the ports stay selected, since the peer is still to be chosen.
        if (!bridge) {
            port.m_nState = PORT_CONFIGURED;
        }
        // A list left without a selection (a value it does not offer) keeps
        // the port's own value rather than writing a rate or size of -1.
        if (baudPosition >= 0) {
            port.m_nBaudRate = m_cboBaudRate->itemData(baudPosition).toInt();
        }
        if (dataBitsPosition >= 0) {
            port.m_nDataBits = dataBitsPosition + MIN_DATA_BITS;
        }
        if (stopBitsPosition >= 0) {
            port.m_nStopBits = stopBitsPosition + 1;
        }
        // Without a selection these two are written as 0, unlike the three values above.
        port.m_nParity = parityPosition >= 0 ? parityPosition + CPortData::PARITY_NONE : 0;
        port.m_nFlowControl = flowPosition >= 0 ? flowPosition + CPortData::FLOW_NONE : 0;
    }

    // Chosen after the loop, so the ports just configured no longer count as open. With four
    // ports, one configured earlier and two now, one is left and the wizard returns to the port
    // selection; with none left it goes to the summary.
    unsigned int type = PAGE_SUMMARY;
    if (bridge) {
        // On to the discovery page, with no device, to pick the peer.
        type = PAGE_DISCOVERY;
    } else if (m_pDevice->CountPortsNotConfigured() > 0) {
        type = PAGE_PORT_SELECTION;
    }
    CDeviceData* device = bridge ? nullptr : m_pDevice;
    EnsureNextPageForDevice(type, CACHE_ONCE, device);
    return PushPageForDevice(m_pNextPage, device);
}
