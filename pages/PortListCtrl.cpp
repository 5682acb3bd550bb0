/*
 * Shows ports as rows with a tick picture and lets the user edit the description of a ticked row
 * in place. A click or F2 leads to EditDescription, which notes the wanted cell and asks Qt for an
 * editor; the delegate creates one only for that cell and records it in m_editInPlace. While that
 * pointer is set, painting, mouse handling and resizing treat the row as being edited. An edit
 * ends through commitData, which stores or rejects the text, and then closeEditor, which clears
 * the state; a cancelled edit goes to closeEditor alone. Rejected text waits in the list until it
 * is fetched or reported by signal from the event loop.
 */
#include "pages/PortListCtrl.h"

#include "config/PortData.h"
#include "config/ScriptText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Both roles are kept on the check column's cell: the picture's index, which is the row's real
// state, and the port pointer.
const int ROLE_IMAGE = Qt::UserRole + 1;
const int ROLE_PORT = Qt::UserRole + 2;
const QColor kConfiguredText(0x80, 0x80, 0x80);

}  // namespace

CInPlaceEdit::CInPlaceEdit(QWidget* parent) : QLineEdit(parent) {}

void CInPlaceEdit::SetPinnedGeometry(const QRect& rect) {
    m_rectPinned = rect;
    Repin();
}

// setGeometry leads back here through moveEvent and resizeEvent; the comparison ends that loop
// once the geometry matches. Until a valid rectangle has been pinned, the editor may be placed
// freely.
void CInPlaceEdit::Repin() {
    if (m_rectPinned.isValid() && geometry() != m_rectPinned) {
        setGeometry(m_rectPinned);
    }
}

void CInPlaceEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    Repin();
}

void CInPlaceEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    Repin();
}

// Makes the description editor only when the list asked for one, puts it
// over the description column, and leaves the edited cell's text out while
// the editor covers it.
class CPortListDelegate : public QStyledItemDelegate {
public:
    // The list is also the Qt parent, so it deletes the delegate and m_list stays valid for the
    // delegate's life.
    explicit CPortListDelegate(CPortListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // Returning null refuses the edit. This turns away requests that did not come through
        // EditDescription, a second editor while one is open, and cells other than the noted one.
        if (m_list->m_nEditSubItem != CPortListCtrl::COLUMN_DESCRIPTION || m_list->IsEditing() ||
            index.column() != CPortListCtrl::COLUMN_DESCRIPTION ||
            index.row() != m_list->m_nEditItem) {
            return nullptr;
        }
        auto* edit = new CInPlaceEdit(parent);
        edit->setMaxLength(CPortListCtrl::DESCRIPTION_LIMIT);
        // Named after the column and the port it edits.
        edit->setAccessibleName(
            QStringLiteral("%1, %2")
                .arg(m_list->headerItem()->text(CPortListCtrl::COLUMN_DESCRIPTION),
                     m_list->GetItemText(index.row(), CPortListCtrl::COLUMN_NUMBER))
                .remove(QLatin1Char('&')));
        // commitData and closeEditor recognise the description editor by this pointer; editors
        // that do not match it get Qt's standard handling.
        m_list->m_editInPlace = edit;
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = qobject_cast<CInPlaceEdit*>(editor);
        if (!edit) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        // Kept so that a cancel can put it back. Qt also calls this function when the cell's data
        // changes under an open editor, and the remembered text then follows the cell.
        m_list->m_strEditOld = index.data().toString();
        edit->setText(m_list->m_bEditStartGiven ? m_list->m_strEditStart : m_list->m_strEditOld);
        edit->selectAll();
    }

    // The list stores the text itself (trimmed and checked).
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        auto* edit = qobject_cast<CInPlaceEdit*>(editor);
        if (!edit) {
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
            return;
        }
        // Width and indent are fixed, so the editor does not follow the column's width; only its
        // position and height come from the cell.
        edit->SetPinnedGeometry(QRect(option.rect.left() + CPortListCtrl::EDIT_INDENT,
                                      option.rect.top(), CPortListCtrl::EDIT_WIDTH,
                                      option.rect.height()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!m_list->IsEditing() || index.row() != m_list->m_nEditItem ||
            index.column() != CPortListCtrl::COLUMN_DESCRIPTION) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell is still drawn, only without its text, so background and selection stay visible
        // around the editor, which may be narrower than the column.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

    // The tick is the row's picture; the check state is there for
    // assistive technology only, so no second box is drawn or clicked.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override {
        return false;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Qt sets this flag as soon as a cell carries a check state, which SetItemImage stores.
        // Clearing it here covers the standard painting as well as the edited cell's.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

private:
    CPortListCtrl* m_list;
};

CPortListCtrl::CPortListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new CPortListDelegate(this));
    // Edits start only from a click on a ticked row's description or F2.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CPortListCtrl::SetImageList(const std::vector<QIcon>& images) {
    m_images = images;
    for (int row = 0; row < GetItemCount(); ++row) {
        const int image = GetItemImage(row);
        // Set directly because SetItemImage returns early when the index is unchanged and would
        // leave the old pictures in place. An index outside the new list gives an empty icon.
        Item(row)->setIcon(COLUMN_CHECK, image >= 0 && image < static_cast<int>(m_images.size())
                                             ? m_images[static_cast<size_t>(image)]
                                             : QIcon());
    }
}

void CPortListCtrl::SetFullRowSelect(bool fullRow) {
    setSelectionBehavior(fullRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setAllColumnsShowFocus(fullRow);
}

int CPortListCtrl::InsertItem(int image, const QString& firstColumn) {
    auto* item = new QTreeWidgetItem(this);
    // Qt opens no editor on an item that lacks the editable flag, not even when asked by code.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    item->setText(COLUMN_CHECK, firstColumn);
    // A role that was never set reads as 0, so SetItemImage would take image 0 for unchanged and
    // skip the icon, the check state and the signal. Starting at -1 makes 0 a real change.
    item->setData(COLUMN_CHECK, ROLE_IMAGE, -1);
    const int row = indexOfTopLevelItem(item);
    SetItemImage(row, image);
    return row;
}

void CPortListCtrl::DeleteAllItems() {
    // Must come before clear(), since cancelling writes the old text back into the edited row. The
    // rejected row is forgotten as well, because its number would mean nothing in a refilled list;
    // a report already queued then finds nothing to send.
    CancelEdit();
    m_nRejectedRow = -1;
    clear();
}

int CPortListCtrl::GetItemImage(int row) const {
    const QTreeWidgetItem* item = Item(row);
    return item ? item->data(COLUMN_CHECK, ROLE_IMAGE).toInt() : -1;
}

void CPortListCtrl::SetItemImage(int row, int image) {
    QTreeWidgetItem* item = Item(row);
    // A missing row or an unchanged image ends here, so itemImageChanged is sent for real changes
    // only.
    if (!item || item->data(COLUMN_CHECK, ROLE_IMAGE).toInt() == image) {
        return;
    }
    item->setData(COLUMN_CHECK, ROLE_IMAGE, image);
    item->setIcon(COLUMN_CHECK, image >= 0 && image < static_cast<int>(m_images.size())
                                    ? m_images[static_cast<size_t>(image)]
                                    : QIcon());
    // The tick is only a picture; a screen reader reads it from here, and
    // from the check state: a configured port is not ticked for this round.
    item->setData(COLUMN_CHECK, Qt::AccessibleTextRole,
                  image == IMAGE_CHECKED      ? tr("selected")
                  : image == IMAGE_CONFIGURED ? tr("configured")
                  : image == IMAGE_UNCHECKED  ? tr("not selected")
                                              : QString());
    const bool checkable = image == IMAGE_CHECKED || image == IMAGE_UNCHECKED ||
                           image == IMAGE_CONFIGURED;
    item->setFlags(checkable ? item->flags() | Qt::ItemIsUserCheckable
                             : item->flags() & ~Qt::ItemIsUserCheckable);
    if (checkable) {
        item->setData(COLUMN_CHECK, Qt::CheckStateRole,
                      image == IMAGE_CHECKED ? Qt::Checked : Qt::Unchecked);
    } else {
        // An empty value removes the check state altogether; Unchecked would still present the row
        // as a check box.
        item->setData(COLUMN_CHECK, Qt::CheckStateRole, QVariant());
    }
    // Configured ports read grey; the background stays the window's.
    for (int column = 0; column < columnCount(); ++column) {
        if (image == IMAGE_CONFIGURED) {
            item->setForeground(column, kConfiguredText);
        } else {
            // Removing the row's own colour brings back the list's normal text colour, for
            // instance when a configured port gets ticked.
            item->setData(column, Qt::ForegroundRole, QVariant());
        }
    }
    // Sent last, so a slot that reads the row finds icon, flags and colours already up to date.
    emit itemImageChanged(row);
}

QString CPortListCtrl::GetItemText(int row, int column) const {
    const QTreeWidgetItem* item = Item(row);
    return item ? item->text(column) : QString();
}

void CPortListCtrl::SetItemText(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = Item(row)) {
        item->setText(column, text);
    }
}

CPortData* CPortListCtrl::GetItemData(int row) const {
    const QTreeWidgetItem* item = Item(row);
    return item ? static_cast<CPortData*>(item->data(COLUMN_CHECK, ROLE_PORT).value<void*>())
                : nullptr;
}

// Only the pointer is stored, and removing the rows does not delete the port. It must outlive its
// row, because a click on the tick reads through it.
void CPortListCtrl::SetItemData(int row, CPortData* port) {
    if (QTreeWidgetItem* item = Item(row)) {
        item->setData(COLUMN_CHECK, ROLE_PORT, QVariant::fromValue(static_cast<void*>(port)));
    }
}

int CPortListCtrl::CountItemsWithImage(int image) const {
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        count += GetItemImage(row) == image ? 1 : 0;
    }
    return count;
}

int CPortListCtrl::GetSelectedRow() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void CPortListCtrl::SelectRow(int row) {
    if (QTreeWidgetItem* item = Item(row)) {
        setCurrentItem(item);
        scrollToItem(item);
    }
}

QRect CPortListCtrl::CellRect(int row, int column) const {
    const QTreeWidgetItem* item = Item(row);
    if (!item) {
        return QRect();
    }
    return visualRect(indexFromItem(item, column));
}

// The length counts UTF-16 units while the script check sees UTF-8 bytes: an "é" is one towards
// the limit but two bytes in the checked string.
bool CPortListCtrl::IsValidDescription(const QString& text) {
    return text.size() <= DESCRIPTION_LIMIT &&
           IsValidScriptText(text.toStdString(), ScriptTextKind::Quoted);
}

// Returns true when an editor is open on the row afterwards. Only ticked rows qualify. A text, if
// given, is offered in place of the cell's own, which lets a rejected entry be shown again for
// correction.
bool CPortListCtrl::EditDescription(int row, const QString* text) {
    if (GetItemImage(row) != IMAGE_CHECKED) {
        return false;
    }
    if (IsEditing()) {
        // Asking again for the row already being edited keeps what was typed so far. Another row,
        // or a given start text, first ends the running edit as confirmed.
        if (m_nEditItem == row && !text) {
            return true;
        }
        CommitEdit();
    }
    SelectRow(row);
    // Row and column must be set before editItem, because createEditor compares the requested cell
    // with them.
    m_nEditItem = row;
    m_nEditSubItem = COLUMN_DESCRIPTION;
    m_bEditStartGiven = text != nullptr;
    m_strEditStart = text ? *text : QString();
    editItem(Item(row), COLUMN_DESCRIPTION);
    // The start text counts for the opening only; later refreshes of the editor load the cell's
    // text.
    m_bEditStartGiven = false;
    m_strEditStart.clear();
    if (!IsEditing()) {
        m_nEditSubItem = 0;
        return false;
    }
    m_editInPlace->setFocus(Qt::OtherFocusReason);
    return true;
}

void CPortListCtrl::CommitEdit() {
    // The local copy is needed because closeEditor clears the member. The editor closes even when
    // commitData has rejected the text.
    if (CInPlaceEdit* editor = m_editInPlace) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    }
}

void CPortListCtrl::CancelEdit() {
    if (CInPlaceEdit* editor = m_editInPlace) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

// Hands out a rejected text once: a second call returns false and leaves the arguments untouched.
bool CPortListCtrl::TakeRejectedEdit(int& row, QString& text) {
    if (m_nRejectedRow < 0) {
        return false;
    }
    row = m_nRejectedRow;
    text = m_strRejected;
    m_nRejectedRow = -1;
    m_strRejected.clear();
    return true;
}

void CPortListCtrl::commitData(QWidget* editor) {
    if (!editor || editor != m_editInPlace) {
        QTreeWidget::commitData(editor);
        return;
    }
    const QString typed = m_editInPlace->text();
    const QString text = typed.trimmed();
    if (!IsValidDescription(text)) {
        // Kept out of the list; the page tells the user once the editor is gone.
        m_nRejectedRow = m_nEditItem;
        // The text is kept as typed, outer blanks included, whereas an accepted one is stored
        // trimmed: "  Pump 3 " becomes "Pump 3". There is room for one rejection, so a later one
        // replaces it and a later accepted edit drops it.
        m_strRejected = typed;
        return;
    }
    m_nRejectedRow = -1;
    SetItemText(m_nEditItem, COLUMN_DESCRIPTION, text);
}

void CPortListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (!editor || editor != m_editInPlace) {
        QTreeWidget::closeEditor(editor, hint);
        return;
    }
    const int row = m_nEditItem;
    const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache;
    // Cleared before the base call, so whatever that call sets off, such as a repaint, already
    // finds the edit over.
    m_editInPlace = nullptr;
    m_nEditSubItem = 0;
    // Tab leaves the edit; it does not walk on to other cells.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem) {
        hint = QAbstractItemDelegate::NoHint;
    }
    QTreeWidget::closeEditor(editor, hint);
    if (cancelled) {
        SetItemText(row, COLUMN_DESCRIPTION, m_strEditOld);
    }
    // The cell was painted without its text during the edit and has to be drawn again.
    viewport()->update();
    if (m_nRejectedRow >= 0) {
        // Not from inside the focus change that ended the edit.
        QTimer::singleShot(0, this, &CPortListCtrl::ReportRejectedEdit);
    }
}

void CPortListCtrl::ReportRejectedEdit() {
    int row = -1;
    QString text;
    // The rejection may have been fetched or dropped between the timer's start and this call; no
    // signal is sent then.
    if (TakeRejectedEdit(row, text)) {
        emit descriptionRejected(row, text);
    }
}

// A configured port goes round three states: configured, ticked, unticked, configured. Other
// ports, and rows without port data, switch between ticked and unticked. Ticking a configured port
// keeps its description, while unticking clears it. Rows with any other picture ignore the click.
void CPortListCtrl::OnCheckColumnClicked(int row) {
    switch (GetItemImage(row)) {
        case IMAGE_UNCHECKED: {
            const CPortData* port = GetItemData(row);
            if (port && port->IsConfigured()) {
                // Back to what was configured, with its description.
                SetItemImage(row, IMAGE_CONFIGURED);
                SetItemText(row, COLUMN_DESCRIPTION,
                            QString::fromStdString(port->m_strDescription));
            } else {
                SetItemImage(row, IMAGE_CHECKED);
                SetItemText(row, COLUMN_DESCRIPTION, QString());
            }
            break;
        }
        case IMAGE_CONFIGURED:
            SetItemImage(row, IMAGE_CHECKED);
            break;
        case IMAGE_CHECKED:
            SetItemImage(row, IMAGE_UNCHECKED);
            SetItemText(row, COLUMN_DESCRIPTION, QString());
            break;
        default:
            break;
    }
}

void CPortListCtrl::mousePressEvent(QMouseEvent* event) {
    m_bPressHandled = false;
    if (event->button() != Qt::LeftButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    const int column = index.isValid() ? index.column() : -1;
    if (IsEditing() && row == m_nEditItem && column == COLUMN_DESCRIPTION) {
        // Beside the editor in its own cell: the edit goes on.
        QTreeWidget::mousePressEvent(event);
        return;
    }
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    // Taking the focus ends a running edit as confirmed.
    CommitEdit();
    // The base class never sees this press, so mouseReleaseEvent has to withhold the matching
    // release too.
    m_bPressHandled = true;
    // A click below the rows ends an edit but leaves the selection alone.
    if (row < 0) {
        return;
    }
    if (column == COLUMN_CHECK) {
        OnCheckColumnClicked(row);
    } else if (column == COLUMN_DESCRIPTION && GetItemImage(row) == IMAGE_CHECKED) {
        // EditDescription selects the row itself and leaves the focus in the editor, hence the
        // return before SelectRow.
        EditDescription(row);
        return;
    }
    SelectRow(row);
}

void CPortListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bPressHandled) {
        m_bPressHandled = false;
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

// On an unconfigured, unticked port a double click therefore ticks and unticks again; a configured
// one ends up unticked.
void CPortListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Each click of a double click counts, as on any check box.
    mousePressEvent(event);
}

void CPortListCtrl::keyPressEvent(QKeyEvent* event) {
    const int row = GetSelectedRow();
    // Keys held with a modifier, and all keys while no row is selected, go to the base class.
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Space) {
            SetItemImage(row, GetItemImage(row) == IMAGE_CHECKED ? IMAGE_UNCHECKED : IMAGE_CHECKED);
            return;
        }
        if (event->key() == Qt::Key_F2 && GetItemImage(row) == IMAGE_CHECKED) {
            EditDescription(row);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CPortListCtrl::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // The editor is pinned to a fixed rectangle, so a resize ends the edit instead of moving it.
    // The text counts as confirmed and passes the usual check.
    if (IsEditing()) {
        setFocus(Qt::OtherFocusReason);
        CommitEdit();
    }
}
