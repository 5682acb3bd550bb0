// Where a port sends its data over UDP: a list of up to 64 destinations,
// each with a description, an address and a UDP port. Every selected port
// gets each destination added and loses each one removed.
#pragma once

#include "config/EntryRules.h"
#include "wizard/DibStatic.h"
#include "wizard/WizardPage.h"

#include <QIcon>
#include <QPointer>

#include <vector>

class CDestinationData;
class CFilterEdit;
class CIpAddressEdit;
class CPortData;
class QPushButton;
class QTreeWidget;

class CScenarioOutgoingUdpPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 153;

    enum Column { COLUMN_DESCRIPTION = 0, COLUMN_DESTINATION = 1, COLUMN_PORT = 2 };
    static constexpr int MAX_DESTINATIONS = MAX_UDP_DESTINATIONS;
    static constexpr int DESCRIPTION_LIMIT = 16;
    static constexpr int DESTINATION_LIMIT = 32;
    static constexpr int PORT_LIMIT = 5;

    CScenarioOutgoingUdpPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortDescending() const { return m_bSortDescending != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Systems from XP on draw sort marks in the header themselves; older
    // ones get the page's own arrow pictures.
    virtual bool HeaderDrawsSortMarks() const;

private:
    void OnAdd();
    void OnRemove();
    void OnColumnClick(int column);
    void UpdateButtons();
    void ShowSortMark();
    void SortItems();
    void AppendRow(const CDestinationData& destination);
    void ClearInputs();
    bool Reject(int stringId, QWidget* control);
    bool HostNamesShown() const;
    CPortData* FirstSelectedPort() const;
    void LoadImages(qreal pixelRatio);

    QPointer<CDibStatic> m_iconInfo;
    QPointer<CFilterEdit> m_editDestination;
    QPointer<CIpAddressEdit> m_ipDestination;
    QPointer<CFilterEdit> m_editDescription;
    QPointer<CFilterEdit> m_editUdpPort;
    QPointer<QTreeWidget> m_listDestinations;
    QPointer<QPushButton> m_btnAdd;
    QPointer<QPushButton> m_btnRemove;
    QIcon m_imgRows;
    // 0 descending, 1 ascending.
    std::vector<QIcon> m_imgSortArrows;
    CDib m_hInfoIcon;
    int m_nSortColumn = COLUMN_DESCRIPTION;
    int m_bSortDescending = 0;
};
