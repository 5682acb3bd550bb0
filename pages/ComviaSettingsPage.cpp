/*
 * Lets the user choose whether the selected ports of a device get COM port names, and hands those
 * names out. FillPortList offers the names that can be given, and OnWizardNext claims them in the
 * COM port database, stores them in the ports and marks the ports configured. OnWizardBack returns
 * the names of ports still selected. The database and each port's m_strComPort have to agree, so a
 * name is stored only after a successful claim and is cleared together with its release.
 */
#include "pages/ComviaSettingsPage.h"

#include "comm/ComDB.h"
#include "config/DeviceData.h"
#include "util/StringTable.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>

#include <algorithm>
#include <string>

namespace {

const int IDC_SUBTITLE = 1003;
const int IDC_INSTALL = 1025;
const int IDC_FOOTER = 1029;
const int IDC_INFO_ICON = 1058;
const int IDC_FIRST_PORT = 1124;

const int IDS_NOT_ENOUGH_COM_PORTS = 5604;

// The state matters to the caller: a name held by a configured port is taken, while one held by a
// selected port may be handed out again.
bool HeldByPortIn(const CDeviceData& device, const std::string& name, int state) {
    for (const CPortData& port : device.m_ports) {
        if (port.m_nState == state && port.m_strComPort == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

CComviaSettingsPage::CComviaSettingsPage() : CWizardPage(IDD) {}

// Null when there is no application object or it has no database, so callers test the result.
CComDB* CComviaSettingsPage::Database() {
    CSetupWizardApp* app = GetApp();
    return app ? app->m_pComPortDatabase.get() : nullptr;
}

void CComviaSettingsPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_chkInstall = GetDlgItemAs<QCheckBox>(IDC_INSTALL);
    m_cboFirstPort = GetDlgItemAs<QComboBox>(IDC_FIRST_PORT);
    m_iconInfo = GetDlgItemAs<CDibStatic>(IDC_INFO_ICON);
}

bool CComviaSettingsPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    if (m_chkInstall) {
        // Set before the signal is connected, so this does not call OnInstallToggled; the call at
        // the end of this method brings the port list in line with the box.
        m_chkInstall->setChecked(true);
        connect(m_chkInstall.data(), &QCheckBox::toggled, this,
                &CComviaSettingsPage::OnInstallToggled);
    }
    FillPortList();
    // The icon is loaded once and scaled for the control's screen, or at 1.0 when the control is
    // absent.
    if (m_hInfoIcon.IsEmpty()) {
        m_hInfoIcon.LoadStandardIcon(QStyle::SP_MessageBoxInformation,
                                     m_iconInfo ? m_iconInfo->devicePixelRatioF() : 1.0);
    }
    if (m_iconInfo) {
        m_iconInfo->SetDib(m_hInfoIcon);
        m_iconInfo->show();
    }
    OnInstallToggled(m_chkInstall && m_chkInstall->isChecked());
    return true;
}

bool CComviaSettingsPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetTitleFont(IDC_FOOTER);
    FormatItemWithProductName(IDC_SUBTITLE);
    return true;
}

void CComviaSettingsPage::OnInstallToggled(bool checked) {
    if (m_cboFirstPort) {
        m_cboFirstPort->setEnabled(checked);
    }
}

// Without a database or a device the list stays empty, which OnWizardNext then treats as having no
// names to give.
void CComviaSettingsPage::FillPortList() {
    QComboBox* list = m_cboFirstPort;
    if (!list) {
        return;
    }
    list->clear();
    CComDB* db = Database();
    if (!db || !m_pDevice) {
        return;
    }
    int first = 0;
    int last = 0;
    CComDB::GetPortRange(first, last);
    for (int n = first; n <= last; ++n) {
        const std::string name = CComDB::FormatPortName(n);
        // Tested before the database is asked, so a name already given to a configured port of
        // this device is left out whatever the database says.
        if (HeldByPortIn(*m_pDevice, name, PORT_CONFIGURED)) {
            continue;
        }
        // A selected port's own name may still be claimed in the database, so it is offered even
        // when IsPortFree says no.
        if (HeldByPortIn(*m_pDevice, name, PORT_SELECTED) || db->IsPortFree(n)) {
            // The port number travels as item data; OnWizardNext claims by that number and stores
            // the item's text as the name.
            list->addItem(QString::fromStdString(name), n);
        }
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

void CComviaSettingsPage::ReleaseName(CPortData& port) {
    if (port.m_strComPort.empty()) {
        return;
    }
    if (CComDB* db = Database()) {
        db->ReleasePort(port.m_strComPort);
    }
    // Cleared even when there is no database, so the port never keeps a name that was meant to be
    // given up.
    port.m_strComPort.clear();
}

void CComviaSettingsPage::ReleaseSelectedPorts() {
    if (!m_pDevice) {
        return;
    }
    // Configured ports are passed over, so names settled for them survive both Next and Back.
    for (CPortData& port : m_pDevice->m_ports) {
        if (port.IsSelected()) {
            ReleaseName(port);
            port.m_bMapComPort = 0;
        }
    }
}

int CComviaSettingsPage::OnWizardNext() {
    if (!m_pDevice) {
        return -1;
    }
    DoDataExchange(true);
    const bool install = m_chkInstall && m_chkInstall->isChecked();
    CComDB* db = Database();

    if (install) {
        // Names given out on an earlier visit are handed out anew, so a
        // second Next neither skips them nor keeps them claimed twice.
        FillPortList();
        QComboBox* list = m_cboFirstPort;
        const int k0 = list ? std::max(0, list->currentIndex()) : 0;
        const int names = list ? list->count() - k0 : 0;
        // Checked before anything is released or claimed, so staying on the page leaves the ports
        // as they were. A missing list counts as zero names.
        if (!db || m_pDevice->CountPortsSelected() > names) {
            // A port left without a name would silently go without the
            // redirector the user asked for.
            ShowWarning(IDS_NOT_ENOUGH_COM_PORTS);
            if (m_chkInstall) {
                m_chkInstall->setFocus(Qt::OtherFocusReason);
            }
            return -1;
        }
        // Comes after the list is filled and before the first claim: names held by selected ports
        // are already listed, and releasing them lets the loop below claim them afresh.
        ReleaseSelectedPorts();
        int k = k0;
        for (CPortData& port : m_pDevice->m_ports) {
            if (!port.IsSelected()) {
                continue;
            }
            port.m_nState = PORT_CONFIGURED;
            // Only a name this port really holds; the list was made a moment
            // ago, so a refusal means someone else took the name meanwhile.
            while (k < list->count() && !db->ClaimPort(list->itemData(k).toInt(), false)) {
                ++k;
            }
            if (k < list->count()) {
                port.m_strComPort = list->itemText(k).toStdString();
                port.m_bMapComPort = 1;
                // Steps past the name just used. If the first of three names is refused, the first
                // port gets the second name and the next port tries the third.
                ++k;
            } else {
                port.m_bMapComPort = 0;
            }
        }
    } else {
        // Without the install option the ports are still configured, but they give up any name
        // from before and are not mapped.
        for (CPortData& port : m_pDevice->m_ports) {
            if (port.IsSelected()) {
                port.m_nState = PORT_CONFIGURED;
                port.m_bMapComPort = 0;
                ReleaseName(port);
            }
        }
    }

    // Counted after the loops above have changed the states, so ports just configured no longer
    // count. Any port left over leads back to port selection, otherwise the summary follows.
    const unsigned int type =
        m_pDevice->CountPortsNotConfigured() > 0 ? PAGE_PORT_SELECTION : PAGE_SUMMARY;
    EnsureNextPage(type, CACHE_ONCE);
    return PushPageForDevice(m_pNextPage, m_pDevice);
}

int CComviaSettingsPage::OnWizardBack() {
    // The ports go back to the scenario choice: a name kept now would stay
    // claimed under whatever scenario they get there.
    ReleaseSelectedPorts();
    return CWizardPage::OnWizardBack();
}
