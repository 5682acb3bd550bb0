/*
 * Turns raw key, focus and mouse events into the selection rules and signals the discovery page
 * relies on. Mouse and focus events go to the base class first and the selection is corrected
 * afterwards, so rowClicked reports what is selected once the click is done. Rows are found by
 * index and cast to CDeviceListItem.
 */
#include "pages/DeviceListCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

CDeviceListCtrl::CDeviceListCtrl(QWidget* parent) : QTreeWidget(parent) {}

CDeviceListCtrl::~CDeviceListCtrl() {
    // Tearing down the rows changes the selection; the page must not hear
    // of it from a half-destroyed list.
    blockSignals(true);
}

// Only an item of type UserType, which CDeviceListItem passes to its base, is cast. An index out
// of range gives null, because topLevelItem returns null for it.
CDeviceListItem* CDeviceListCtrl::Row(int index) const {
    QTreeWidgetItem* item = topLevelItem(index);
    return item && item->type() == QTreeWidgetItem::UserType ? static_cast<CDeviceListItem*>(item)
                                                             : nullptr;
}

int CDeviceListCtrl::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

CDeviceListItem* CDeviceListCtrl::SelectedRow() const {
    const int index = SelectedIndex();
    return index < 0 ? nullptr : Row(index);
}

void CDeviceListCtrl::SelectRow(int index) {
    if (QTreeWidgetItem* item = topLevelItem(index)) {
        setCurrentItem(item);
        item->setSelected(true);
    }
}

void CDeviceListCtrl::keyPressEvent(QKeyEvent* event) {
    // F5 with a modifier, such as Ctrl+F5, goes to the base class.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        emit refreshKeyPressed();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CDeviceListCtrl::focusInEvent(QFocusEvent* event) {
    // The base class runs first; row 0 is taken only if nothing is selected after that.
    QTreeWidget::focusInEvent(event);
    if (selectedItems().isEmpty() && topLevelItemCount() > 0) {
        SelectRow(0);
    }
}

void CDeviceListCtrl::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // A report view drops its selection when the click hits no row.
    if (event->button() == Qt::LeftButton && !itemAt(event->position().toPoint())) {
        clearSelection();
    }
}

void CDeviceListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit rowClicked(SelectedRow());
    }
}
