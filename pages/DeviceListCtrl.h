// The device list of the discovery page: a report view whose rows hold the
// discovered records, with the notifications the page needs (F5, clicks)
// and the list view's own habits (a click on empty space deselects, the
// first row is taken when the list gets the focus with nothing selected).
#pragma once

#include "devices/DeviceLocator.h"

#include <QTreeWidget>

// One row: a device, or one of the rows without a device.
class CDeviceListItem : public QTreeWidgetItem {
public:
    enum Kind { ROW_DEVICE, ROW_SEARCHING, ROW_NO_DEVICES, ROW_NOT_LISTED };

    CDeviceListItem(Kind kind, CDevicePtr device = nullptr)
        : QTreeWidgetItem(QTreeWidgetItem::UserType), m_kind(kind), m_pDevice(std::move(device)) {}

    Kind GetKind() const { return m_kind; }
    // The row's own hold on the record; null for the other rows.
    const CDevicePtr& Device() const { return m_pDevice; }

private:
    Kind m_kind;
    CDevicePtr m_pDevice;
};

class CDeviceListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CDeviceListCtrl(QWidget* parent = nullptr);
    ~CDeviceListCtrl() override;

    CDeviceListItem* Row(int index) const;
    // -1 when no row is selected.
    int SelectedIndex() const;
    CDeviceListItem* SelectedRow() const;
    // Selects the row and makes it the current one.
    void SelectRow(int index);

signals:
    void refreshKeyPressed();
    // After a click; null when the click left no row selected.
    void rowClicked(CDeviceListItem* row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
