/*
 * Searches the network for devices, lists what answers, and turns the row the user picks into a
 * device of the run, or into the bridge peer when the scenario is SCENARIO_SERIAL_BRIDGE. The
 * application holds one CDiscoveryManager, and a page works with it while the manager's window is
 * that page's m_target. The manager's messages come in through OnMessage, which refreshes the
 * snapshot m_pDevices, from which the rows are rebuilt. A search is restarted in a fixed order:
 * stop the old one, reset list and state, then start. OnWizardNext creates or updates the
 * CDeviceData for the selected row, and OnWizardBack removes it from the run again.
 */
#include "pages/DiscoveryPage.h"

#include "config/DeviceData.h"
#include "config/Scenarios.h"
#include "devices/DiscoveryManager.h"
#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/PageFlow.h"
#include "wizard/PictureDraw.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {

const int IDS_TITLE_DISCOVER = 5057;
const int IDS_TITLE_PEER = 5058;
const int IDS_SUBTITLE_DISCOVER = 5059;
const int IDS_SUBTITLE_PEER = 5060;
const int IDS_NOT_LISTED = 5064;
const int IDS_SEARCHING = 5065;
const int IDS_NO_DEVICES = 5066;
const int IDS_UNCONFIGURED = 5067;
const int IDS_MISCONFIGURED = 5068;
const int IDS_UPDATE_FIRMWARE = 5174;

const int IDC_TITLE = 1002;
const int IDC_SUBTITLE = 1003;
const int IDC_DEVICE_LIST = 112;
const int IDC_REFRESH = 1039;
const int IDC_WARNING_ICON = 1058;
const int IDC_WARNING_TEXT = 1151;

// The help topic for a device that is not in the list.
const unsigned int HELP_DEVICE_NOT_LISTED = 5;

// Images of the list.
enum Image { IMAGE_DEVICE, IMAGE_UNCONFIGURED, IMAGE_SEARCHING, IMAGE_INFO, IMAGE_WARNING };
// Indexed by Image, so both must keep the same order, which is not the numeric order of the icons:
// IMAGE_SEARCHING (2) gives icon 144 and IMAGE_INFO (3) gives icon 143.
const int kImageIcons[] = {141, 142, 144, 143, 169};

// The values double as header section numbers, as item columns and as indexes into kColumnWidths.
enum Column { COLUMN_IP, COLUMN_MAC, COLUMN_PRODUCT, COLUMN_FIRMWARE, COLUMN_COUNT };
const int kColumnWidths[] = {116, 109, 124, 100};

const QColor kRowRed(255, 0, 0);
const QColor kRowGrey(128, 128, 128);

QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// Devices the user has to give an address first stay on top of the list.
bool NeedsAddress(const CDiscoveredDevice& device) {
    return !device.HasIpAddress() || device.IsMisconfigured();
}

// Reduces a compare() result, whose size means nothing, to -1, 0 or 1: for -7 it is 0 - 1 = -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Where the columns are wider than the list, the address columns give up what
// they have beyond their headers and the device rows' texts, so that the
// names and firmware stay in view.
void FitAddressColumns(QTreeWidget* list) {
    // The room with a vertical scroll bar, which a longer list soon has.
    int overflow = list->verticalScrollBar()->sizeHint().width() -
                   list->maximumViewportSize().width();
    // The sum starts below zero and the column widths bring it up to the excess. With a 16 pixel
    // scroll bar, a 420 pixel viewport and columns of 116, 109, 124 and 100 it is 16 - 420 + 449 =
    // 45 pixels too many.
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        overflow += list->columnWidth(column);
    }
    // The MAC column gives way first and the IP column covers the rest. If 45 pixels are too many
    // and the MAC column can spare 19, the IP column is asked for the remaining 26.
    for (int column : {COLUMN_MAC, COLUMN_IP}) {
        if (overflow <= 0) {
            return;
        }
        int least = list->header()->sectionSizeHint(column);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            // A spanned row's text runs across the columns, so its length must not hold the IP
            // column wide.
            if (!list->topLevelItem(row)->isFirstColumnSpanned()) {
                least = std::max(least,
                                 list->sizeHintForIndex(list->model()->index(row, column)).width());
            }
        }
        // Negative when the column is already narrower than its contents; such a column is left as
        // it is rather than widened.
        const int give = std::min(overflow, list->columnWidth(column) - least);
        if (give > 0) {
            list->setColumnWidth(column, list->columnWidth(column) - give);
            overflow -= give;
        }
    }
}

// Three-way comparison of one column, ascending. An unknown column makes all devices equal, which
// leaves their order to the stable sort in SortRows.
int CompareColumn(const CDiscoveredDevice& a, const CDiscoveredDevice& b, int column) {
    switch (column) {
    case COLUMN_IP:
        return a.m_ipAddress.Compare(b.m_ipAddress);
    case COLUMN_MAC:
        return a.m_mac.Compare(b.m_mac);
    case COLUMN_PRODUCT:
        return Sign(a.m_productName.compare(b.m_productName));
    case COLUMN_FIRMWARE:
        return Sign(CDiscoveredDevice::FormatFirmwareVersion(a.m_firmwareVersion)
                        .compare(CDiscoveredDevice::FormatFirmwareVersion(b.m_firmwareVersion)));
    default:
        return 0;
    }
}

// CDeviceListItem passes UserType to its base, and that is what the downcast relies on: no other
// item class with that type may be put into this list. Null stays null.
CDeviceListItem* AsRow(QTreeWidgetItem* item) {
    return item && item->type() == QTreeWidgetItem::UserType ? static_cast<CDeviceListItem*>(item)
                                                             : nullptr;
}

}  // namespace

CDiscoveryPage::CDiscoveryPage()
    : CWizardPage(IDD), m_target([this](const zv::Message& message) { OnMessage(message); }) {}

CDiscoveryPage::~CDiscoveryPage() {
    // The widget's signals reach this object; it goes first.
    DestroyWidget();
    // Another page may have taken the manager over since; then AttachedManager() is null and that
    // page's search goes on. Otherwise the manager has to let go of m_target, which ends with this
    // object while the application keeps the manager.
    if (CDiscoveryManager* manager = AttachedManager()) {
        manager->StopSearch();
        manager->SetWindow(nullptr);
    }
}

// Creates the manager on first use and otherwise takes it over for this page. Null without an
// application. Code that must not take the manager from another page uses AttachedManager()
// instead.
CDiscoveryManager* CDiscoveryPage::AttachManager() {
    CSetupWizardApp* app = GetApp();
    if (!app) {
        return nullptr;
    }
    if (!app->m_pDiscoveryManager) {
        app->m_pDiscoveryManager = std::make_unique<CDiscoveryManager>(&m_target);
    }
    CDiscoveryManager* manager = app->m_pDiscoveryManager.get();
    // The peer's page reuses the run's manager: whatever it searched for
    // another page stops first.
    if (manager->Window() != &m_target) {
        manager->StopSearch();
        manager->SetWindow(&m_target);
    }
    return manager;
}

// Looks without creating or taking over: null unless the manager currently reports to this page.
CDiscoveryManager* CDiscoveryPage::AttachedManager() const {
    CSetupWizardApp* app = GetApp();
    if (!app || !app->m_pDiscoveryManager ||
        app->m_pDiscoveryManager->Window() != static_cast<const zv::CMessageTarget*>(&m_target)) {
        return nullptr;
    }
    return app->m_pDiscoveryManager.get();
}

void CDiscoveryPage::StartSearch() {
    if (CDiscoveryManager* manager = AttachManager()) {
        // Set before the search starts, because the handlers drop every message that arrives while
        // the flag is false.
        m_bSearching = true;
        manager->StartSearch();
    }
}

void CDiscoveryPage::StopSearch() {
    if (CDiscoveryManager* manager = AttachedManager()) {
        manager->StopSearch();
    }
    // Cleared even when the manager belongs to another page by now. Messages still under way from
    // the stopped search are then ignored, so they cannot replace the rows of a fresh start.
    m_bSearching = false;
}

// The search starts in OnInitDialog and its messages can arrive while another page is shown, whose
// buttons must not be changed. OnSetActive makes up for what was skipped.
bool CDiscoveryPage::IsActive() const {
    return m_pSheet && m_pSheet->GetActivePage() == this;
}

bool CDiscoveryPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    const bool peer = m_nScenario == SCENARIO_SERIAL_BRIDGE;
    // The icons are loaded once and kept if the dialog is set up again; the first one stands for
    // all. m_images must not be longer than kImageIcons, which is read here without a bounds
    // check.
    if (m_images[0].isNull()) {
        for (size_t i = 0; i < m_images.size(); ++i) {
            m_images[i] = PictureIcon(QStringLiteral(":/pictures/icon%1.svg").arg(kImageIcons[i]));
        }
    }

    SetDlgItemText(IDC_TITLE, Text(peer ? IDS_TITLE_PEER : IDS_TITLE_DISCOVER));
    SetDlgItemText(IDC_SUBTITLE, Text(peer ? IDS_SUBTITLE_PEER : IDS_SUBTITLE_DISCOVER));
    FormatItemWithDeviceWord(IDC_SUBTITLE);

    if (auto* icon = GetDlgItemAs<CDibStatic>(IDC_WARNING_ICON)) {
        const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        CDib dib;
        // The size is in logical pixels; the pixel ratio keeps the icon sharp on scaled screens.
        // At a ratio of 2 the image is up to 64 pixels wide.
        dib.Attach(warning.pixmap(QSize(32, 32), icon->devicePixelRatioF()).toImage());
        icon->SetDib(dib);
        icon->hide();
    }

    m_list = GetDlgItemAs<CDeviceListCtrl>(IDC_DEVICE_LIST);
    if (m_list) {
        m_list->setIconSize(QSize(16, 16));
        QHeaderView* header = m_list->header();
        header->setStretchLastSection(false);
        // A tree's header reports no clicks until its sections are clickable. Qt's own sorting
        // stays off, as it would sort the row for unlisted devices in among the others;
        // OnColumnClick does the sorting.
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            m_list->setColumnWidth(column, ScaledWidth(m_list, kColumnWidths[column]));
        }
        ShowSortArrow();
        connect(header, &QHeaderView::sectionClicked, this, &CDiscoveryPage::OnColumnClick);
        connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDiscoveryPage::UpdateWarning);
        connect(m_list, &QTreeWidget::itemDoubleClicked, this,
                &CDiscoveryPage::OnRowDoubleClicked);
        connect(m_list, &CDeviceListCtrl::rowClicked, this, &CDiscoveryPage::OnRowClicked);
        connect(m_list, &CDeviceListCtrl::refreshKeyPressed, this, &CDiscoveryPage::OnRefresh);
    }
    if (auto* refresh = GetDlgItemAs<QPushButton>(IDC_REFRESH)) {
        connect(refresh, &QPushButton::clicked, this, &CDiscoveryPage::OnRefresh);
    }

    // ShowSearching has to come before StartSearch, since it empties the snapshot and the list and
    // would wipe out early results.
    StopSearch();
    ShowSearching();
    StartSearch();
    return true;
}

bool CDiscoveryPage::OnSetActive() {
    CWizardPage::OnSetActive();
    SetStep(m_nScenario == SCENARIO_SERIAL_BRIDGE ? 2 : 1);
    // Devices may have been found before the page was shown, or on an earlier visit, so the
    // buttons follow the remembered result.
    if (m_bDevicesFound) {
        SetButtonsBackNext();
    } else {
        SetButtonsBackOnly();
    }
    return true;
}

void CDiscoveryPage::OnMessage(const zv::Message& message) {
    if (message.id == zv::MSG_TIMER) {
        // The manager's timers are delivered to the page's target and handed back here. A timer
        // that fires after another page took the manager over is dropped.
        if (CDiscoveryManager* manager = AttachedManager()) {
            manager->OnTimer(static_cast<unsigned int>(message.wParam));
        }
    } else if (message.id == CDiscoveryManager::NewDiscoveryMessage()) {
        OnNewDiscovery();
    } else if (message.id == CDiscoveryManager::FinishDiscoveryMessage()) {
        OnFinishDiscovery();
    }
}

void CDiscoveryPage::OnNewDiscovery() {
    CDiscoveryManager* manager = AttachedManager();
    if (!manager || !m_bSearching) {
        return;
    }
    // Comes before GetDevices(), so that whatever the manager changes while handling the message
    // is in the snapshot.
    manager->OnNewDiscovery();
    m_pDevices = manager->GetDevices();
    if (m_pDevices.empty()) {
        return;
    }
    // Repeated answers change nothing that is shown.
    if (static_cast<int>(m_pDevices.size()) != m_nListedCount) {
        // Counts the records of the snapshot, not the rows: with three devices found and one
        // refused as a peer it is 3, though two device rows are shown. A newer record under the
        // same count leaves the row alone, and DeviceOfRow finds the newer one.
        m_nListedCount = static_cast<int>(m_pDevices.size());
        RebuildList();
    }
    if (IsActive()) {
        SetButtonsBackNext();
    }
    m_bDevicesFound = true;
    // The search may still be running. Refresh is offered from the first device on, and OnRefresh
    // stops the running search itself.
    EnableRefresh(true);
}

void CDiscoveryPage::OnFinishDiscovery() {
    CDiscoveryManager* manager = AttachedManager();
    if (!manager || !m_bSearching) {
        return;
    }
    // From here on further discovery messages are ignored until StartSearch sets the flag again.
    m_bSearching = false;
    m_pDevices = manager->GetDevices();
    if (!m_pDevices.empty()) {
        // Catches devices that entered the manager's list without a rebuild since; with an
        // unchanged count the list and its selection stay untouched.
        if (static_cast<int>(m_pDevices.size()) != m_nListedCount) {
            m_nListedCount = static_cast<int>(m_pDevices.size());
            RebuildList();
        }
        m_bDevicesFound = true;
        if (IsActive()) {
            SetButtonsBackNext();
        }
    } else {
        // The buttons need no change here: without devices they are still as ShowSearching or
        // OnSetActive left them, with Back alone.
        ShowSingleRow(CDeviceListItem::ROW_NO_DEVICES, IDS_NO_DEVICES, IMAGE_INFO);
    }
    EnableRefresh(true);
}

// The list's refresh key is connected here directly, so a search can be started over even while
// the button is disabled.
void CDiscoveryPage::OnRefresh() {
    StopSearch();
    ShowSearching();
    StartSearch();
}

void CDiscoveryPage::ShowSearching() {
    m_pDevices.clear();
    m_bDevicesFound = false;
    // Without this reset, a search that finds one device after an earlier one that also found one
    // would see 1 == 1, skip the rebuild and leave the searching row standing.
    m_nListedCount = 0;
    if (IsActive()) {
        SetButtonsBackOnly();
    }
    EnableRefresh(false);
    ShowSingleRow(CDeviceListItem::ROW_SEARCHING, IDS_SEARCHING, IMAGE_SEARCHING);
}

void CDiscoveryPage::ShowSingleRow(CDeviceListItem::Kind kind, int textId, int image) {
    if (!m_list) {
        return;
    }
    {
        // Clearing the list would otherwise call UpdateWarning through the selection signal while
        // the list is half changed. It is called once below instead.
        QSignalBlocker block(m_list.data());
        m_list->clear();
        auto* row = new CDeviceListItem(kind);
        row->setText(COLUMN_IP, Text(textId));
        row->setIcon(COLUMN_IP, m_images[static_cast<size_t>(image)]);
        m_list->addTopLevelItem(row);
        // Has an effect only on an item that is already in the tree, hence after addTopLevelItem.
        row->setFirstColumnSpanned(true);
    }
    UpdateWarning();
}

// Builds the row from the record as it is now; the caller must pass a record that is not null. The
// colour stays invalid for an ordinary row, which then keeps the list's own text colour.
CDeviceListItem* CDiscoveryPage::MakeDeviceRow(const CDevicePtr& device) const {
    auto* row = new CDeviceListItem(CDeviceListItem::ROW_DEVICE, device);
    const int state = device->GetSupportState();
    QString address;
    int image = IMAGE_DEVICE;
    QColor colour;
    if (!device->HasIpAddress()) {
        address = Text(IDS_UNCONFIGURED);
        image = IMAGE_UNCONFIGURED;
        colour = kRowRed;
    } else if (device->IsMisconfigured()) {
        address = Text(IDS_MISCONFIGURED);
        image = IMAGE_UNCONFIGURED;
        colour = kRowRed;
    } else {
        address = QString::fromStdString(device->m_ipAddress.ToString());
        // These two states are also the ones for which WarningText is empty, so the warning image
        // and the warning line go together. A change to one needs the same change in the other.
        image = (state == SUPPORT_OK || state == SUPPORT_UNKNOWN_MODEL) ? IMAGE_DEVICE
                                                                         : IMAGE_WARNING;
    }
    // Red wins over grey: a SUPPORT_LEGACY_DEVICE without an address stays red. States that are
    // neither grey nor red can still carry the warning image.
    if (!colour.isValid() && (state == SUPPORT_UPDATE_FIRMWARE_LEGACY_REPLY ||
                              state == SUPPORT_UNKNOWN_DEVICE || state == SUPPORT_LEGACY_DEVICE)) {
        colour = kRowGrey;
    }
    row->setText(COLUMN_IP, address);
    row->setIcon(COLUMN_IP, m_images[static_cast<size_t>(image)]);
    row->setText(COLUMN_MAC, QString::fromStdString(device->m_mac.ToString()));
    row->setText(COLUMN_PRODUCT, QString::fromStdString(device->m_productName));
    row->setText(COLUMN_FIRMWARE, QString::fromStdString(CDiscoveredDevice::FormatFirmwareVersion(
                                      device->m_firmwareVersion)));
    // The warning line under the list speaks of the selected row only; a
    // screen reader hears it with the row itself.
    const QString warning = WarningText(device);
    // The tool tip repeats the cell's text, so that it can be read in full where the column cuts
    // it off.
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        row->setToolTip(column, row->text(column));
        row->setData(column, Qt::AccessibleDescriptionRole, warning);
        if (colour.isValid()) {
            row->setForeground(column, colour);
        }
    }
    return row;
}

void CDiscoveryPage::RebuildList() {
    if (!m_list) {
        return;
    }
    CDeviceListCtrl* list = m_list;
    // Read before the list is cleared. With nothing selected (-1) the first row is taken, and an
    // index past the end moves to the last row: 5 in a list that now has three rows becomes 2.
    const int selected = list->SelectedIndex();
    list->setUpdatesEnabled(false);
    {
        QSignalBlocker block(list);
        list->clear();
        const bool peer = m_nScenario == SCENARIO_SERIAL_BRIDGE;
        CSetupWizardApp* app = GetApp();
        for (const auto& [mac, device] : m_pDevices) {
            if (!device) {
                continue;
            }
            // A bridge peer is a single-port model the catalogue knows, and
            // no device of this run: the first device cannot bridge to itself.
            if (peer && (!device->IsKnownModel() || device->IsMultiPort() ||
                         (app && app->FindDeviceByMac(mac.Bytes())))) {
                continue;
            }
            list->addTopLevelItem(MakeDeviceRow(device));
        }
        // Sorted before the row for unlisted devices is added, which therefore ends up last.
        SortRows();
        auto* notListed = new CDeviceListItem(CDeviceListItem::ROW_NOT_LISTED);
        notListed->setText(COLUMN_IP, Text(IDS_NOT_LISTED));
        notListed->setIcon(COLUMN_IP, m_images[IMAGE_INFO]);
        list->addTopLevelItem(notListed);
        notListed->setFirstColumnSpanned(true);
        // The row index is kept, not the device.
        list->SelectRow(selected >= 0 ? std::min(selected, list->topLevelItemCount() - 1) : 0);
    }
    // The selection was changed with signals blocked, so the warning line has to be brought up to
    // date by hand.
    UpdateWarning();
    // These two widths are settled first because FitAddressColumns counts all columns to find out
    // how much is too wide.
    list->resizeColumnToContents(COLUMN_PRODUCT);
    list->resizeColumnToContents(COLUMN_FIRMWARE);
    FitAddressColumns(list);
    list->setUpdatesEnabled(true);
}

// Sorts by taking all rows out and adding them back in order. The items themselves survive, so
// pointers to them stay valid, but the view forgets their selection and spanning, and both are
// restored below.
void CDiscoveryPage::SortRows() {
    if (!m_list) {
        return;
    }
    CDeviceListCtrl* list = m_list;
    // Null when called from RebuildList, which has just cleared the list and selects a row itself
    // afterwards.
    CDeviceListItem* current = list->SelectedRow();
    QSignalBlocker block(list);
    const QList<QTreeWidgetItem*> items = list->invisibleRootItem()->takeChildren();
    std::vector<CDeviceListItem*> devices;
    std::vector<QTreeWidgetItem*> others;
    for (QTreeWidgetItem* item : items) {
        CDeviceListItem* row = AsRow(item);
        if (row && row->GetKind() == CDeviceListItem::ROW_DEVICE && row->Device()) {
            devices.push_back(row);
        } else {
            others.push_back(item);
        }
    }
    const int column = m_nSortColumn;
    const bool descending = m_bSortDescending;
    std::stable_sort(devices.begin(), devices.end(),
                     [column, descending](const CDeviceListItem* a, const CDeviceListItem* b) {
                         // Decided before the direction is looked at, so devices that need an
                         // address stay on top in descending order too.
                         const bool aFirst = NeedsAddress(*a->Device());
                         if (aFirst != NeedsAddress(*b->Device())) {
                             return aFirst;
                         }
                         const int order = CompareColumn(*a->Device(), *b->Device(), column);
                         // Equal rows must compare false in both directions, as std::stable_sort
                         // requires. Negating the ascending result would report them as smaller
                         // than each other.
                         return descending ? order > 0 : order < 0;
                     });
    for (CDeviceListItem* row : devices) {
        list->addTopLevelItem(row);
    }
    // "<Device not listed>" stays last. The rows without a device have
    // nothing in the other columns; their text may run across them.
    for (QTreeWidgetItem* item : others) {
        list->addTopLevelItem(item);
        item->setFirstColumnSpanned(true);
    }
    if (current) {
        list->setCurrentItem(current);
        current->setSelected(true);
    }
}

void CDiscoveryPage::ShowSortArrow() {
    if (m_list) {
        m_list->header()->setSortIndicator(
            m_nSortColumn, m_bSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void CDiscoveryPage::OnColumnClick(int column) {
    // A second click on the same column turns the order round; another column starts ascending.
    if (column == m_nSortColumn) {
        m_bSortDescending = !m_bSortDescending;
    } else {
        m_nSortColumn = column;
        m_bSortDescending = false;
    }
    ShowSortArrow();
    SortRows();
    // The selected device may have moved far up or down, so it is brought back into view.
    if (m_list && m_list->currentItem()) {
        m_list->scrollToItem(m_list->currentItem());
    }
}

// Gives null for a row without a device, which UpdateWarning shows as no warning and OnWizardNext
// takes as nothing to go on with.
CDevicePtr CDiscoveryPage::DeviceOfRow(const CDeviceListItem* row) const {
    if (!row || row->GetKind() != CDeviceListItem::ROW_DEVICE || !row->Device()) {
        return nullptr;
    }
    // The latest answer of the device; the row's own record if the
    // snapshot has lost it.
    const auto it = m_pDevices.find(row->Device()->m_mac);
    return (it != m_pDevices.end() && it->second) ? it->second : row->Device();
}

// An empty text means that there is nothing to warn about, and UpdateWarning hides the icon on it.
// Any state not named here counts as not supported.
QString CDiscoveryPage::WarningText(const CDevicePtr& device) {
    if (!device) {
        return {};
    }
    switch (device->GetSupportState()) {
    case SUPPORT_OK:
    case SUPPORT_UNKNOWN_MODEL:
        return {};
    case SUPPORT_UPDATE_FIRMWARE:
    case SUPPORT_UPDATE_FIRMWARE_LEGACY_REPLY:
    case SUPPORT_UNKNOWN_MODEL_UPDATE_FIRMWARE:
        return Text(IDS_UPDATE_FIRMWARE);
    case SUPPORT_UNKNOWN_DEVICE:
        return QStringLiteral("Unknown Device");
    case SUPPORT_LEGACY_DEVICE:
        return QStringLiteral("Legacy Device - Update FW");
    default:
        return QStringLiteral("Default - Not Supported");
    }
}

// Runs on selection changes, and directly after the list was refilled with its signals blocked.
void CDiscoveryPage::UpdateWarning() {
    const CDevicePtr device = DeviceOfRow(m_list ? m_list->SelectedRow() : nullptr);
    const QString text = WarningText(device);
    if (QWidget* icon = GetDlgItem(IDC_WARNING_ICON)) {
        icon->setVisible(!text.isEmpty());
    }
    SetDlgItemText(IDC_WARNING_TEXT, text);
    // Read out with the list, where the focus is while the user picks.
    if (m_list) {
        m_list->setAccessibleDescription(text);
    }
}

void CDiscoveryPage::EnableRefresh(bool enable) {
    if (QWidget* refresh = GetDlgItem(IDC_REFRESH)) {
        refresh->setEnabled(enable);
    }
}

void CDiscoveryPage::OnRowClicked(CDeviceListItem* row) {
    if (!IsActive()) {
        return;
    }
    // The rows that say the list is still empty cannot be picked.
    if (row && (row->GetKind() == CDeviceListItem::ROW_DEVICE ||
                row->GetKind() == CDeviceListItem::ROW_NOT_LISTED)) {
        // Next is also offered on the row for unlisted devices, where OnWizardNext answers it with
        // the help topic instead of another page.
        SetButtonsBackNext();
    } else {
        SetButtonsBackOnly();
    }
}

void CDiscoveryPage::OnRowDoubleClicked(QTreeWidgetItem* item) {
    const CDeviceListItem* row = AsRow(item);
    if (!row || !IsActive()) {
        return;
    }
    if (row->GetKind() == CDeviceListItem::ROW_DEVICE) {
        OnWizardNext();
    } else if (row->GetKind() == CDeviceListItem::ROW_NOT_LISTED) {
        if (CSetupWizardApp* app = GetApp()) {
            app->WinHelp(HELP_DEVICE_NOT_LISTED);
        }
    }
}

// Returns -1 without changing the run or stopping the search when no usable row is selected, so
// further devices can still come in.
int CDiscoveryPage::OnWizardNext() {
    CDeviceListItem* row = m_list ? m_list->SelectedRow() : nullptr;
    if (!row) {
        return -1;
    }
    CSetupWizardApp* app = GetApp();
    if (row->GetKind() == CDeviceListItem::ROW_NOT_LISTED) {
        if (app) {
            app->WinHelp(HELP_DEVICE_NOT_LISTED);
        }
        // The focus goes back to the list, so that the user can pick another row at once.
        m_list->setFocus();
        return -1;
    }
    const CDevicePtr device = DeviceOfRow(row);
    if (!device || !app) {
        return -1;
    }
    m_pSelectedDevice = device;

    const bool peer = m_nScenario == SCENARIO_SERIAL_BRIDGE;
    // A device already in the run keeps its CDeviceData and settings object and is merely
    // refreshed below; a new one is created for an unknown MAC address.
    CDeviceData* data = app->FindDeviceByMac(device->m_mac.Bytes());
    const bool created = data == nullptr;
    if (created) {
        auto fresh = std::make_unique<CDeviceData>(device->GetPortCount());
        if (peer) {
            SetScenarioForSelectedPorts(fresh.get(), SCENARIO_SERIAL_BRIDGE);
            // A peer picked before gives way to this one.
            const std::vector<CDeviceData*> devices = app->Devices();
            // The peer is the second device of the run. The first one is the device being bridged
            // and must stay, hence the check for more than one.
            if (m_pDevice && devices.size() > 1) {
                app->RemoveDevice(devices[1]);
            }
        } else if (m_pDevice) {
            // Outside the bridge scenario the page stands for one device, so the one picked before
            // is replaced.
            app->RemoveDevice(m_pDevice);
        }
        data = app->AddDevice(std::move(fresh));
    }
    m_pDevice = data;
    data->m_strProductName = device->m_productName;
    // Done for a device already in the run as well, so that it takes over what the latest answer
    // says.
    data->m_network.LoadFromDiscovery(*device);

    // A device that told nothing beyond the basics and that the catalogue
    // does not know can only be shown in the summary.
    const unsigned int type = (device->m_replyLevel >= 1 || device->IsKnownModel())
                                  ? PAGE_IP_SETTINGS
                                  : PAGE_SUMMARY_UNCLASSIFIED;
    // A known model goes to the IP settings even at reply level 0; an unknown model needs level 1
    // or higher for that and otherwise ends at PAGE_SUMMARY_UNCLASSIFIED.
    EnsureNextPageForDevice(type, created ? CACHE_ALWAYS : CACHE_BY_TYPE, data);
    m_nNextPageType = type;

    // Stopped here, once the pick is certain, and before the next page may want the shared manager
    // for a search of its own.
    StopSearch();
    return PushPageForDevice(m_pNextPage, data);
}

// Undoes OnWizardNext: the picked device leaves the run before the wizard goes back. As there, the
// bridge scenario removes the second device and keeps the first.
int CDiscoveryPage::OnWizardBack() {
    StopSearch();
    if (CSetupWizardApp* app = GetApp()) {
        if (m_nScenario == SCENARIO_SERIAL_BRIDGE) {
            const std::vector<CDeviceData*> devices = app->Devices();
            if (m_pDevice && devices.size() > 1) {
                app->RemoveDevice(devices[1]);
            }
        } else if (m_pDevice) {
            app->RemoveDevice(m_pDevice);
        }
        // A removed device is deleted: forget it.
        const std::vector<CDeviceData*> devices = app->Devices();
        // Only the addresses are compared, so a device that was just deleted is not accessed. The
        // pointer is kept if its device is still in the run.
        if (std::find(devices.begin(), devices.end(), m_pDevice) == devices.end()) {
            m_pDevice = nullptr;
        }
    }
    return CWizardPage::OnWizardBack();
}
