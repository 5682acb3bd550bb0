/*
 * Lets the user build a list of UDP destinations and gives each one to every selected port of the
 * device. OnAdd and OnRemove change the rows and the ports' records together, so by the time Next
 * is pressed the destinations are already in the device. OnInitDialog looks up and prepares the
 * controls; OnSetActive then refills the rows from the first selected port each time the page
 * comes up. UpdateButtons follows each change in the number of rows and decides whether Add,
 * Remove and Next can be used. The sort column and direction are page members that the header
 * click, the sort mark and the sorting share.
 */
#include "pages/ScenarioOutgoingUdpPage.h"

#include "config/DeviceData.h"
#include "config/EntryRules.h"
#include "pages/SortMarks.h"
#include "util/StringTable.h"
#include "wizard/FilterEdit.h"
#include "wizard/IpAddressEdit.h"
#include "wizard/PageFlow.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <array>

namespace {

const int IDS_INVALID_DESCRIPTION = 5061;
const int IDS_INVALID_DESTINATION = 5062;
const int IDS_INVALID_PORT = 5063;
const int IDS_INCOMPLETE_IP_ADDRESS = 5081;
const int IDS_COLUMN_DESCRIPTION = 5133;
const int IDS_COLUMN_DESTINATION = 5134;
const int IDS_COLUMN_PORT = 5135;

const int IDC_ADD = 113;
const int IDC_FOOTER = 1029;
const int IDC_INFO_ICON = 1058;
const int IDC_REMOVE = 1060;
const int IDC_DESCRIPTION = 1061;
const int IDC_DESTINATION = 1062;
const int IDC_UDP_PORT = 1063;
const int IDC_LIST = 1064;
const int IDC_IP_DESTINATION = 1103;

// The position is the column number: the title at 0 heads column 0, which also takes the width at
// 0 below. Both arrays must keep the same length and the order in which the rows fill their
// columns.
const std::array<int, 3> COLUMN_TITLES = {IDS_COLUMN_DESCRIPTION, IDS_COLUMN_DESTINATION,
                                          IDS_COLUMN_PORT};
const std::array<int, 3> COLUMN_WIDTHS = {94, 160, 86};


QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

QString PortText(uint32_t port) {
    return QString::number(port);
}

// A row keeps a copy of the destination it shows: one Add makes one record
// per selected port, so no single record could stand for the row.
class CDestinationItem : public QTreeWidgetItem {
public:
    // The texts are set once from the copy and not refreshed later, so a changed destination needs
    // a new row.
    explicit CDestinationItem(const CDestinationData& destination)
        : m_destination(destination) {
        setText(CScenarioOutgoingUdpPage::COLUMN_DESCRIPTION,
                QString::fromStdString(destination.m_strDescription));
        setText(CScenarioOutgoingUdpPage::COLUMN_DESTINATION,
                QString::fromStdString(destination.m_strAddress));
        setText(CScenarioOutgoingUdpPage::COLUMN_PORT, PortText(destination.m_nPort));
    }

    const CDestinationData& Destination() const { return m_destination; }

    // Texts byte by byte, ports by value.
    bool operator<(const QTreeWidgetItem& other) const override {
        // The cast holds because AppendRow is the one place that fills this list, and it adds
        // nothing but CDestinationItem rows.
        const auto& that = static_cast<const CDestinationItem&>(other).m_destination;
        switch (treeWidget() ? treeWidget()->sortColumn() : 0) {
        case CScenarioOutgoingUdpPage::COLUMN_DESTINATION:
            return m_destination.m_strAddress < that.m_strAddress;
        case CScenarioOutgoingUdpPage::COLUMN_PORT:
            return m_destination.m_nPort < that.m_nPort;
        default:
            return m_destination.m_strDescription < that.m_strDescription;
        }
    }

private:
    CDestinationData m_destination;
};

// All three fields must match exactly, upper and lower case included. Two entries with the same
// address and port but different descriptions are different destinations, so removing one leaves
// the other.
bool SameDestination(const CDestinationData& a, const CDestinationData& b) {
    return a.m_strDescription == b.m_strDescription && a.m_strAddress == b.m_strAddress &&
           a.m_nPort == b.m_nPort;
}

}  // namespace

CScenarioOutgoingUdpPage::CScenarioOutgoingUdpPage() : CWizardPage(IDD) {}

// The click, mark and sort helpers are all given this answer, so they agree on who draws the mark.
bool CScenarioOutgoingUdpPage::HeaderDrawsSortMarks() const {
    return SystemHeaderDrawsSortMarks();
}

// Here both directions only look the controls up; no value of this page is copied. It has to run
// before anything uses the members, which is why OnInitDialog calls it ahead of its own setup.
void CScenarioOutgoingUdpPage::DoDataExchange(bool bSaveAndValidate) {
    CWizardPage::DoDataExchange(bSaveAndValidate);
    m_iconInfo = GetDlgItemAs<CDibStatic>(IDC_INFO_ICON);
    m_editDestination = GetDlgItemAs<CFilterEdit>(IDC_DESTINATION);
    m_ipDestination = GetDlgItemAs<CIpAddressEdit>(IDC_IP_DESTINATION);
    m_editDescription = GetDlgItemAs<CFilterEdit>(IDC_DESCRIPTION);
    m_editUdpPort = GetDlgItemAs<CFilterEdit>(IDC_UDP_PORT);
    m_listDestinations = GetDlgItemAs<QTreeWidget>(IDC_LIST);
    m_btnAdd = GetDlgItemAs<QPushButton>(IDC_ADD);
    m_btnRemove = GetDlgItemAs<QPushButton>(IDC_REMOVE);
}

void CScenarioOutgoingUdpPage::LoadImages(qreal pixelRatio) {
    m_imgRows = LoadRowIcon(pixelRatio);
    m_imgSortArrows = LoadSortArrows(pixelRatio);
}

bool CScenarioOutgoingUdpPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    DoDataExchange(false);
    // Loaded once and kept for later calls; without the icon control the pixel ratio falls back to
    // 1.0.
    if (m_hInfoIcon.IsEmpty()) {
        m_hInfoIcon.LoadStandardIcon(QStyle::SP_MessageBoxInformation,
                                     m_iconInfo ? m_iconInfo->devicePixelRatioF() : 1.0);
    }
    if (m_iconInfo) {
        m_iconInfo->SetDib(m_hInfoIcon);
    }

    if (QTreeWidget* list = m_listDestinations) {
        // The pictures must be there before ShowSortMark below hands the arrows on, and before
        // AppendRow puts the row icon on a row.
        if (m_imgSortArrows.empty()) {
            LoadImages(list->devicePixelRatioF());
        }
        list->clear();
        list->setIconSize(QSize(LIST_IMAGE_SIZE, LIST_IMAGE_SIZE));
        list->setColumnCount(static_cast<int>(COLUMN_TITLES.size()));
        for (int column = 0; column < list->columnCount(); ++column) {
            list->headerItem()->setText(column, Text(COLUMN_TITLES[static_cast<size_t>(column)]));
            list->setColumnWidth(column, COLUMN_WIDTHS[static_cast<size_t>(column)]);
        }
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setAllColumnsShowFocus(true);
        list->setSortingEnabled(false);
        // Must follow setSortingEnabled(false), which also makes the header sections unclickable.
        // Without clickable sections sectionClicked is not emitted and OnColumnClick would not
        // run.
        list->header()->setSectionsClickable(true);
        connect(list->header(), &QHeaderView::sectionClicked, this,
                &CScenarioOutgoingUdpPage::OnColumnClick);
        // Lets eventFilter see the list receive the focus.
        list->installEventFilter(this);
        ShowSortMark();
    }

    if (m_editDescription) {
        m_editDescription->setMaxLength(DESCRIPTION_LIMIT);
        m_editDescription->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
        m_editDescription->AddCharRange(QLatin1Char('a'), QLatin1Char('z'));
        m_editDescription->AddCharRange(QLatin1Char('A'), QLatin1Char('Z'));
        m_editDescription->AddChar(QLatin1Char('.'));
        m_editDescription->AddChar(QLatin1Char('-'));
        m_editDescription->AddChar(QLatin1Char(' '));
    }
    if (m_editDestination) {
        m_editDestination->setMaxLength(DESTINATION_LIMIT);
        m_editDestination->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
        m_editDestination->AddCharRange(QLatin1Char('a'), QLatin1Char('z'));
        m_editDestination->AddCharRange(QLatin1Char('A'), QLatin1Char('Z'));
        m_editDestination->AddChar(QLatin1Char('.'));
    }
    if (m_ipDestination) {
        m_ipDestination->ClearAddress();
    }
    // Exactly one of the two destination fields is shown and enabled: the host name edit or the IP
    // address field. OnAdd asks HostNamesShown again to choose the field it reads, so both places
    // must use the same test.
    const bool hostNames = HostNamesShown();
    if (m_editDestination) {
        m_editDestination->setVisible(hostNames);
        m_editDestination->setEnabled(hostNames);
    }
    if (m_ipDestination) {
        m_ipDestination->setVisible(!hostNames);
        m_ipDestination->setEnabled(!hostNames);
    }
    if (m_editUdpPort) {
        m_editUdpPort->setMaxLength(PORT_LIMIT);
        m_editUdpPort->AddCharRange(QLatin1Char('0'), QLatin1Char('9'));
    }

    if (m_btnAdd) {
        connect(m_btnAdd, &QPushButton::clicked, this, &CScenarioOutgoingUdpPage::OnAdd);
    }
    if (m_btnRemove) {
        m_btnRemove->setEnabled(false);
        connect(m_btnRemove, &QPushButton::clicked, this, &CScenarioOutgoingUdpPage::OnRemove);
    }
    return true;
}

bool CScenarioOutgoingUdpPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(2);
    SetTitleFont(IDC_FOOTER);
    if (m_listDestinations) {
        m_listDestinations->clear();
        // The selected ports share their destinations; the first stands for all.
        if (const CPortData* port = FirstSelectedPort()) {
            // Rebuilding from the records picks up a different choice of ports made since the last
            // visit. With no device or no selected port the list stays empty, and UpdateButtons
            // then leaves only Back.
            for (const auto& destination : port->m_udpClient.m_destinations) {
                AppendRow(*destination);
            }
        }
        // AppendRow puts rows at the end, so the order the user chose has to be applied again
        // after filling.
        SortItems();
    }
    UpdateButtons();
    return true;
}

bool CScenarioOutgoingUdpPage::HostNamesShown() const {
    // Only a device that was given a DNS server can resolve a host name.
    return m_pDevice && m_pDevice->Discovered().m_dnsReported;
}

// The result points into the device's own m_ports, in port order, and is null when no port is
// selected.
CPortData* CScenarioOutgoingUdpPage::FirstSelectedPort() const {
    if (!m_pDevice) {
        return nullptr;
    }
    for (CPortData& port : m_pDevice->m_ports) {
        if (port.IsSelected()) {
            return &port;
        }
    }
    return nullptr;
}

// The list owns the row once it is added. The callers have already checked that the list exists; a
// new row goes to the end without being sorted in.
void CScenarioOutgoingUdpPage::AppendRow(const CDestinationData& destination) {
    auto* item = new CDestinationItem(destination);
    item->setIcon(COLUMN_DESCRIPTION, m_imgRows);
    m_listDestinations->addTopLevelItem(item);
}

// Call this after every change in the number of rows. A missing list counts as zero rows.
void CScenarioOutgoingUdpPage::UpdateButtons() {
    const int rows = m_listDestinations ? m_listDestinations->topLevelItemCount() : 0;
    if (m_btnAdd) {
        m_btnAdd->setEnabled(rows < MAX_DESTINATIONS);
    }
    if (m_btnRemove) {
        m_btnRemove->setEnabled(rows > 0);
    }
    if (rows == 0) {
        SetButtonsBackOnly();
    } else {
        SetButtonsBackNext();
    }
}

bool CScenarioOutgoingUdpPage::Reject(int stringId, QWidget* control) {
    ShowWarning(stringId);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void CScenarioOutgoingUdpPage::ClearInputs() {
    for (CFilterEdit* edit : {m_editDescription.data(), m_editDestination.data(),
                              m_editUdpPort.data()}) {
        if (edit) {
            edit->SetText(QString());
        }
    }
    if (m_ipDestination) {
        m_ipDestination->ClearAddress();
    }
}

// The checks run in the order description, destination, port, and the first that fails warns and
// returns. Nothing is written to the list or the ports until all have passed, so a refused entry
// leaves both as they were and the typed texts in place.
void CScenarioOutgoingUdpPage::OnAdd() {
    if (!m_pDevice || !m_listDestinations || !m_editDescription || !m_editUdpPort) {
        return;
    }
    // The button is off at the limit; Enter or a queued click must not get past it.
    if (m_listDestinations->topLevelItemCount() >= MAX_DESTINATIONS) {
        UpdateButtons();
        return;
    }

    // Pasted text gets past the key filter, and both texts go into the
    // device's configuration: the description quoted, the address bare.
    const QString description = m_editDescription->text();
    if (!IsConnectionDescriptionText(description.toStdString())) {
        Reject(IDS_INVALID_DESCRIPTION, m_editDescription);
        return;
    }

    QString address;
    if (HostNamesShown() && m_editDestination) {
        address = m_editDestination->text();
        // A cue on display means nothing has been entered, so it is refused like an invalid name.
        if (m_editDestination->IsShowingCue() || !IsDestinationText(address.toStdString(), false)) {
            Reject(IDS_INVALID_DESTINATION, m_editDestination);
            return;
        }
    } else if (m_ipDestination) {
        if (!m_ipDestination->IsComplete()) {
            Reject(IDS_INCOMPLETE_IP_ADDRESS, m_ipDestination);
            return;
        }
        address = QString::fromStdString(m_ipDestination->GetAddress().ToString());
    } else {
        return;
    }

    const QString portText = m_editUdpPort->text();
    bool ok = false;
    // ok turns false for text that is no number or does not fit an int. The cast to uint32_t
    // further down relies on IsSocketPort having accepted the value first.
    const int port = portText.toInt(&ok);
    if (portText.isEmpty() || !m_editUdpPort->IsTextValid() || !ok || !IsSocketPort(port)) {
        ShowWarningFormatted(IDS_INVALID_PORT, "UDP");
        m_editUdpPort->setFocus(Qt::OtherFocusReason);
        return;
    }

    CDestinationData destination;
    destination.m_strDescription = description.toStdString();
    destination.m_strAddress = address.toStdString();
    destination.m_nPort = static_cast<uint32_t>(port);
    // The row shows the port as stored ("0080" typed reads 80), so that
    // Remove finds the records by what the row shows.
    AppendRow(destination);
    for (CPortData& selected : m_pDevice->m_ports) {
        if (selected.IsSelected()) {
            selected.m_udpClient.AddDestination(destination);
        }
    }

    ClearInputs();
    // Back to the first field, ready for the next destination.
    m_editDescription->setFocus(Qt::OtherFocusReason);
    UpdateButtons();
}

void CScenarioOutgoingUdpPage::OnRemove() {
    if (!m_listDestinations) {
        return;
    }
    // The list allows a single selection, so front() is the only selected row.
    const QList<QTreeWidgetItem*> selected = m_listDestinations->selectedItems();
    if (!selected.isEmpty() && m_pDevice) {
        auto* item = static_cast<CDestinationItem*>(selected.front());
        for (CPortData& port : m_pDevice->m_ports) {
            if (!port.IsSelected()) {
                continue;
            }
            auto& list = port.m_udpClient.m_destinations;
            // The search stops at the first match, so each port loses at most one record for the
            // one row removed. If the same destination was added twice, the second row and its
            // records remain. A port without a match is left alone.
            const auto found = std::find_if(list.begin(), list.end(), [item](const auto& entry) {
                return SameDestination(*entry, item->Destination());
            });
            if (found != list.end()) {
                list.erase(found);
            }
        }
        // Only now, because the search above reads the destination out of the row. Deleting the
        // item also takes it out of the tree.
        delete item;
        // The top row becomes current, so Remove can be pressed again at once; there is none when
        // the last row has gone.
        if (QTreeWidgetItem* first = m_listDestinations->topLevelItem(0)) {
            m_listDestinations->setCurrentItem(first);
        }
    }
    UpdateButtons();
}

void CScenarioOutgoingUdpPage::OnColumnClick(int column) {
    if (!m_listDestinations) {
        return;
    }
    // Comes before the mark and the sort, which both read the column and direction handed over
    // here.
    ClickSortColumn(m_listDestinations, column, m_nSortColumn, m_bSortDescending, HeaderDrawsSortMarks());
    ShowSortMark();
    SortItems();
    // Sorting can move the selected row out of view, so it is scrolled back.
    const QList<QTreeWidgetItem*> selected = m_listDestinations->selectedItems();
    if (!selected.isEmpty()) {
        m_listDestinations->scrollToItem(selected.front());
    }
}

// The leading :: in the call is needed: inside the class the plain name finds this member, which
// takes no arguments, and hides the shared function.
void CScenarioOutgoingUdpPage::ShowSortMark() {
    if (m_listDestinations) {
        ::ShowSortMark(m_listDestinations, m_nSortColumn, m_bSortDescending != 0, HeaderDrawsSortMarks(),
                       m_imgSortArrows);
    }
}

void CScenarioOutgoingUdpPage::SortItems() {
    if (m_listDestinations) {
        SortList(m_listDestinations, m_nSortColumn, m_bSortDescending != 0, HeaderDrawsSortMarks());
    }
}

// When the focus arrives and nothing is selected, the top row is selected, so keyboard users have
// a row to act on. The event still goes on to the base class and is not swallowed.
bool CScenarioOutgoingUdpPage::eventFilter(QObject* watched, QEvent* event) {
    // The event type first: the list sends events while it is destroyed,
    // when it is no longer a tree widget to compare with.
    if (event->type() == QEvent::FocusIn && watched == m_listDestinations &&
        m_listDestinations->selectedItems().isEmpty()) {
        if (QTreeWidgetItem* first = m_listDestinations->topLevelItem(0)) {
            // Without scrolling: a click that brought the focus must still
            // land on the row that was under the pointer.
            const bool autoScroll = m_listDestinations->hasAutoScroll();
            m_listDestinations->setAutoScroll(false);
            m_listDestinations->setCurrentItem(first);
            m_listDestinations->setAutoScroll(autoScroll);
        }
    }
    return CWizardPage::eventFilter(watched, event);
}

int CScenarioOutgoingUdpPage::OnWizardNext() {
    // Next is off without rows; a page without destinations does not go on.
    if (!m_pDevice || !m_listDestinations || m_listDestinations->topLevelItemCount() == 0) {
        return -1;
    }
    DoDataExchange(true);
    // Text typed but not yet added is dropped here; only destinations entered with Add go along.
    ClearInputs();
    // Has to come before the push, which takes its page from m_pNextPage.
    EnsureNextPage(PAGE_PORT_SETTINGS, CACHE_ONCE);
    return PushPageForDevice(m_pNextPage, m_pDevice);
}
