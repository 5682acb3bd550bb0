// The step where the user picks the device to configure: the background
// search of the discovery manager lists every device that answers, and Next
// turns the picked one into a device of the run. With scenario 18 the same
// page picks the second device of a serial bridge (the peer).
#pragma once

#include "devices/DeviceLocator.h"
#include "pages/DeviceListCtrl.h"
#include "platform/QtMessageTarget.h"
#include "wizard/WizardPage.h"

#include <QIcon>
#include <QPointer>

#include <array>

class CDiscoveryManager;

class CDiscoveryPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 118;

    CDiscoveryPage();
    ~CDiscoveryPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // Where the search messages and the search timer arrive; it belongs to
    // the page object, since the widget comes and goes.
    zv::CMessageTarget* MessageTarget() { return &m_target; }

private:
    // The run's one manager, made on first use and kept by the application,
    // pointed at this page.
    CDiscoveryManager* AttachManager();
    // The manager while it still reports to this page, else null.
    CDiscoveryManager* AttachedManager() const;
    void StartSearch();
    void StopSearch();

    void OnMessage(const zv::Message& message);
    void OnNewDiscovery();
    void OnFinishDiscovery();
    void OnRefresh();
    void OnRowClicked(CDeviceListItem* row);
    void OnRowDoubleClicked(QTreeWidgetItem* item);
    void OnColumnClick(int column);

    void ShowSearching();
    void ShowSingleRow(CDeviceListItem::Kind kind, int textId, int image);
    void RebuildList();
    CDeviceListItem* MakeDeviceRow(const CDevicePtr& device) const;
    void SortRows();
    void ShowSortArrow();
    void UpdateWarning();
    // What the page says under the list about the device; empty when all is well.
    static QString WarningText(const CDevicePtr& device);
    void EnableRefresh(bool enable);
    // The current record of a row (by its MAC text), else the row's own.
    CDevicePtr DeviceOfRow(const CDeviceListItem* row) const;
    bool IsActive() const;

    CDevicePtr m_pSelectedDevice;
    CDeviceMap m_pDevices;
    unsigned int m_nNextPageType = 0;
    int m_nSortColumn = 0;
    bool m_bSortDescending = false;
    bool m_bDevicesFound = false;
    int m_nListedCount = 0;
    // Messages of a search this page stopped are no longer its business.
    bool m_bSearching = false;

    std::array<QIcon, 5> m_images;
    QPointer<CDeviceListCtrl> m_list;
    zv::CQtMessageTarget m_target;
};
