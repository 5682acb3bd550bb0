/*
 * Offers one scenario at a time from a list given at construction and decides which page follows.
 * BuildShown filters the list when the dialog is set up, and one index then serves the drop-down,
 * the scroll bar and m_shown; ShowEntry keeps the views in step and ShownIndex reads the choice
 * back. OnWizardNext either goes on to the entry's settings page or stores the scenario in the
 * selected ports and moves to port selection or the summary.
 */
#include "pages/ScenarioPage.h"

#include "config/DeviceData.h"
#include "config/EntryRules.h"
#include "config/Scenarios.h"
#include "platform/Process.h"
#include "util/StringTable.h"
#include "wizard/HtmlDescriptionCtrl.h"
#include "wizard/PageFlow.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Title and subtitle of list k are strings 5139 + 2k and 5140 + 2k.
const int IDS_TITLE_FIRST = 5139;
const int LIST_COUNT = 4;

const int IDC_TITLE = 1002;
const int IDC_SUBTITLE = 1003;
const int IDC_FOOTER = 1029;
const int IDC_DESCRIPTION = 1112;
const int IDC_SCROLL = 1119;
const int IDC_SCENARIO_LIST = 1125;

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

}  // namespace

// The list is not copied, so it must outlive the page. A null list counts as length 0, which keeps
// the loop in BuildShown and the use of m_pList[0] from touching it.
CScenarioPage::CScenarioPage(const SCENARIO_ENTRY* list, std::size_t count)
    : CWizardPage(IDD), m_pList(list), m_nListCount(list ? count : 0) {}

// Without the :: the call would find this static method again and recurse without end.
bool CScenarioPage::IsScenarioOffered(const CDeviceData& device, unsigned int scenario) {
    return ::IsScenarioOffered(device, static_cast<int>(scenario));
}

void CScenarioPage::BuildShown() {
    m_shown.clear();
    const CDeviceData* device = m_pDevice;
    const bool usable = device && OffersScenarios(*device);
    for (std::size_t k = 0; k < m_nListCount; ++k) {
        const SCENARIO_ENTRY& entry = m_pList[k];
        // Without a usable device just the custom scenario stays. Refused entries leave no gap: if
        // the second of three is refused, the third gets index 1 in m_shown, so an index into
        // m_shown does not fit m_pList.
        const bool offered = usable ? IsScenarioOffered(*device, entry.nScenario)
                                    : entry.nScenario == SCENARIO_CUSTOM;
        if (offered) {
            m_shown.push_back(entry);
        }
    }
}

void CScenarioPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_cboScenario = GetDlgItemAs<QComboBox>(IDC_SCENARIO_LIST);
    m_scrollScenario = GetDlgItemAs<QScrollBar>(IDC_SCROLL);
}

bool CScenarioPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    BuildShown();

    // Filled and set before the connect below, so that ShowEntry is not called while the entries
    // are still being added.
    if (m_cboScenario) {
        m_cboScenario->clear();
        for (const SCENARIO_ENTRY& entry : m_shown) {
            m_cboScenario->addItem(QString::fromUtf8(entry.pszName));
        }
        m_cboScenario->setCurrentIndex(InitialIndex());
        connect(m_cboScenario, &QComboBox::currentIndexChanged, this,
                &CScenarioPage::ShowEntry);
    }
    if (m_scrollScenario) {
        // One entry per step, whichever way the user scrolls.
        m_scrollScenario->setSingleStep(1);
        m_scrollScenario->setPageStep(1);
        connect(m_scrollScenario, &QScrollBar::valueChanged, this, &CScenarioPage::ShowEntry);
    }

    // With no entry to show, the captions still come from the list's first entry; an empty list
    // gives -1 and sets none. List 2, for example, takes strings 5143 and 5144.
    const int list = m_shown.empty() ? (m_nListCount ? m_pList[0].nList : -1) : m_shown[0].nList;
    if (list >= 0 && list < LIST_COUNT) {
        SetDlgItemText(IDC_TITLE, Text(IDS_TITLE_FIRST + 2 * list));
        SetDlgItemText(IDC_SUBTITLE, Text(IDS_TITLE_FIRST + 2 * list + 1));
    }
    FormatItemWithDeviceWord(IDC_SUBTITLE);
    return true;
}

bool CScenarioPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetTitleFont(IDC_FOOTER);
    if (m_scrollScenario) {
        // A smaller range can move the value, which would call ShowEntry before the description
        // view is made anew. Five entries give the range 0 to 4.
        const QSignalBlocker blocker(m_scrollScenario);
        m_scrollScenario->setRange(0, std::max(0, static_cast<int>(m_shown.size()) - 1));
    }
    // Made anew each time: it takes the place of the view made last time.
    m_htmlDescription = CHtmlDescriptionCtrl::CreateFromPlaceholderIn(Widget(), IDC_DESCRIPTION);
    ShowEntry(InitialIndex());
    return true;
}

int CScenarioPage::InitialIndex() const {
    // A choice the list no longer holds falls back to the first entry.
    return (m_nSelected >= 1 && m_nSelected < static_cast<int>(m_shown.size())) ? m_nSelected
                                                                                : 0;
}

// The scroll bar holds the current choice, since ShowEntry moves it along with the drop-down. An
// empty m_shown gives -1, which OnWizardNext takes as a reason to stay.
int CScenarioPage::ShownIndex() const {
    const int index = m_scrollScenario ? m_scrollScenario->value() : InitialIndex();
    return (index >= 0 && index < static_cast<int>(m_shown.size())) ? index : -1;
}

// The drop-down, the scroll bar and the description always show the same
// entry, whichever of them the user moved.
void CScenarioPage::ShowEntry(int index) {
    if (index < 0 || index >= static_cast<int>(m_shown.size())) {
        return;
    }
    if (m_cboScenario) {
        // Blocked, because setting the index would signal straight back into ShowEntry.
        const QSignalBlocker blocker(m_cboScenario);
        m_cboScenario->setCurrentIndex(index);
    }
    if (m_scrollScenario) {
        const QSignalBlocker blocker(m_scrollScenario);
        m_scrollScenario->setValue(index);
    }
    if (m_htmlDescription) {
        m_htmlDescription->NavigateResource(
            QString::fromUtf8(m_shown[static_cast<std::size_t>(index)].pszHtml));
    }
}

unsigned int CScenarioPage::HelpScenario() const {
    const int index = ShownIndex();
    return index >= 0 ? m_shown[static_cast<std::size_t>(index)].nScenario : m_nScenario;
}

int CScenarioPage::WindowsMajorVersion() const {
    return GetWindowsMajorVersion();
}

int CScenarioPage::OnWizardNext() {
    DoDataExchange(true);
    const int index = ShownIndex();
    if (index < 0) {
        return -1;
    }
    const SCENARIO_ENTRY entry = m_shown[static_cast<std::size_t>(index)];
    CDeviceData* device = m_pDevice;
    const bool known = device && device->IsKnownSerialModel();
    // NT 4 and older get no redirector page; the choice is stored at once.
    const bool noRedirectorPage =
        entry.nNextType == PAGE_COMVIA_SETTINGS && WindowsMajorVersion() <= 4;

    unsigned int type;
    // On the way to a settings page just the index is kept, for a return to this page. A direct
    // entry, an unknown model or a left-out redirector page has no such step, so the ports are
    // marked configured right away.
    if (!entry.bDirect && known && !noRedirectorPage) {
        m_nSelected = index;
        type = entry.nNextType;
    } else {
        if (device) {
            for (CPortData& port : device->m_ports) {
                if (port.IsSelected()) {
                    port.m_nScenario = static_cast<int>(entry.nScenario);
                    port.m_nState = PORT_CONFIGURED;
                }
            }
        }
        // Counted after the loop above has marked the selected ports. With two of four ports still
        // open, port selection follows; at zero the summary does. A null device makes known false,
        // so device is not read then.
        type = (!known || device->CountPortsNotConfigured() == 0) ? PAGE_SUMMARY
                                                                   : PAGE_PORT_SELECTION;
    }

    // The ports still selected and this page work for the entry from now on.
    SetScenarioForSelectedPorts(device, entry.nScenario);
    EnsureNextPage(type, CACHE_BY_TYPE);
    if (m_pNextPage) {
        // Also a page kept from an earlier choice of the same type.
        m_pNextPage->SetScenario(entry.nScenario);
    }
    return PushPageForDevice(m_pNextPage, device);
}
