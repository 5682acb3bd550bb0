// The modem/PPP accounts of a device, in two variants: dial-in accounts with
// the device's address pool for callers (type 26), or dial-out accounts
// (type 27). Accounts and pool belong to the device, both directions in one
// list; each variant shows and edits the accounts of its own direction.
#pragma once

#include "config/EntryRules.h"
#include "wizard/WizardPage.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QStringList>

#include <string>
#include <vector>

class CIpAddress;
class CIpAddressEdit;
class CPPPConnectionData;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CPPPConnectionPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 183;

    enum Column { COLUMN_USERNAME = 0, COLUMN_ADDRESS = 1, COLUMN_DETAIL = 2 };
    // Add stops at this many rows.
    static constexpr int MAX_CONNECTIONS = MAX_PPP_ACCOUNTS;
    static constexpr int MAX_POOL_SIZE = ::MAX_POOL_SIZE;

    // type: PAGE_PPP_INCOMING or PAGE_PPP_OUTGOING.
    explicit CPPPConnectionPage(unsigned int type);

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    bool IsIncoming() const;
    int GetConnectionType() const { return m_nConnectionType; }
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortDescending() const { return m_bSortDescending != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Systems from XP on draw sort marks in the header themselves; older
    // ones get the page's own arrow pictures.
    virtual bool HeaderDrawsSortMarks() const;

private:
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnPoolCheck();
    void OnColumnClick(int column);
    void UpdateButtons();
    void EnablePoolControls(bool enable);
    void ShowSortMark();
    void SortItems();
    void SelectRow(QTreeWidgetItem* item);
    QTreeWidgetItem* AppendRow(CPPPConnectionData* account);
    // The account of the selected row while it is still in the device's list.
    CPPPConnectionData* SelectedAccount() const;
    // Runs the variant's dialog on account; true when OK stored into it.
    bool EditInDialog(CPPPConnectionData& account);
    void LoadImages(qreal pixelRatio);

    QPointer<QComboBox> m_cboPoolSize;
    QPointer<CIpAddressEdit> m_ipPoolStart;
    QPointer<QCheckBox> m_chkPool;
    QPointer<QTreeWidget> m_listConnections;
    QPointer<QPushButton> m_btnAdd;
    QPointer<QPushButton> m_btnEdit;
    QPointer<QPushButton> m_btnRemove;
    QIcon m_imgRows;
    // 0 descending, 1 ascending.
    std::vector<QIcon> m_imgSortArrows;
    int m_nSortColumn = COLUMN_USERNAME;
    int m_bSortDescending = 0;
    int m_nConnectionType;
};

// What the incoming and the outgoing account dialogs share: user name,
// password and authentication with their checks, the warnings, F1 help.
// The controls are filled from the fields when the dialog is first shown and
// read back into them by OK once every check has passed.
class CPPPAccountDialog : public QDialog {
    Q_OBJECT

public:
    // By authentication index (CPPPConnectionData::Authentication).
    static QStringList AuthenticationNames();
    static QString AuthenticationName(int index);

    int GetDialogId() const { return m_nDialogId; }

    std::string m_strUsername;
    std::string m_strPassword;
    int m_nAuthentication = 0;
    // For the user-name check: the names already taken.
    CDeviceData* m_pDevice = nullptr;
    // The name when the dialog opened: keeping it is no clash.
    std::string m_strInitialUsername;

    void setVisible(bool visible) override;
    void accept() override;

protected:
    CPPPAccountDialog(int dialogId, CDeviceData* device, QWidget* parent);

    virtual void OnInitDialog();
    // The checks after the common ones, in their order; false with the
    // warning shown and the focus moved.
    virtual bool ValidateDetails() = 0;
    // The controls into the fields once the checks have passed.
    virtual void StoreDetails() = 0;

    bool Reject(int stringId, QWidget* control);
    // Text typed into edit must fit a quoted device command value.
    bool CheckScriptText(QLineEdit* edit);
    // Radios: the address and its label follow the mode, blank in mode 0.
    void ShowAddress(int labelId, int editId, bool enable, const CIpAddress& address);
    void OnAddressMode(int labelId, int editId, bool enable);
    QWidget* Item(int controlId) const;
    template <class T>
    T* ItemAs(int controlId) const {
        return qobject_cast<T*>(Item(controlId));
    }

private:
    bool ValidateAccount();
    void OnHelp();

    int m_nDialogId;
    bool m_bInitDone = false;
};
