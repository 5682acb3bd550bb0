// The port list of the port selection page: one row per serial port with a
// check-box picture in the first column, which the mouse and the space bar
// cycle, and a description column that is edited in place.
#pragma once

#include <QAbstractItemDelegate>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTreeWidget>

#include <vector>

class CPortData;

// The description editor. It keeps the place the list gave it, over the
// description column, whatever else tries to move it.
class CInPlaceEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CInPlaceEdit(QWidget* parent = nullptr);

    void SetPinnedGeometry(const QRect& rect);
    QRect PinnedGeometry() const { return m_rectPinned; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Repin();

    QRect m_rectPinned;
};

class CPortListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    // Image indexes are the port states the user is choosing.
    enum Image { IMAGE_BLANK = 0, IMAGE_UNCHECKED = 1, IMAGE_CHECKED = 2, IMAGE_CONFIGURED = 3 };
    enum Column { COLUMN_CHECK = 0, COLUMN_NUMBER = 1, COLUMN_DESCRIPTION = 2 };
    static constexpr int DESCRIPTION_LIMIT = 32;
    // Where the editor sits inside the description column.
    static constexpr int EDIT_INDENT = 6;
    static constexpr int EDIT_WIDTH = 184;

    explicit CPortListCtrl(QWidget* parent = nullptr);

    // The pictures by image index; rows show them in the first column.
    void SetImageList(const std::vector<QIcon>& images);
    void SetFullRowSelect(bool fullRow);
    // Off while the rows are rebuilt.
    void SetRedraw(bool redraw) { setUpdatesEnabled(redraw); }

    int GetItemCount() const { return topLevelItemCount(); }
    // Appends a row; its index.
    int InsertItem(int image, const QString& firstColumn);
    void DeleteAllItems();
    int GetItemImage(int row) const;
    void SetItemImage(int row, int image);
    QString GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    CPortData* GetItemData(int row) const;
    void SetItemData(int row, CPortData* port);
    int CountItemsWithImage(int image) const;

    // The selected row, -1 when none.
    int GetSelectedRow() const;
    // Selects the row and gives it the focus mark.
    void SelectRow(int row);
    // Where a cell is drawn, in viewport coordinates.
    QRect CellRect(int row, int column) const;

    // Starts editing the row's description, with text in place of the shown
    // one when given. Only rows with image 2 can be edited.
    bool EditDescription(int row, const QString* text = nullptr);
    bool IsEditing() const { return !m_editInPlace.isNull(); }
    int EditRow() const { return IsEditing() ? m_nEditItem : -1; }
    CInPlaceEdit* Editor() const { return m_editInPlace; }
    // Ends a running edit as if the user had confirmed it.
    void CommitEdit();
    // Ends a running edit as Escape does.
    void CancelEdit();
    // A confirmed description that was refused (not valid in a device
    // command) and not yet reported; false when there is none.
    bool TakeRejectedEdit(int& row, QString& text);

    // Whether a description may be stored as it is.
    static bool IsValidDescription(const QString& text);

signals:
    // A row's image changed (click, key or code).
    void itemImageChanged(int row);
    // The user confirmed a description that cannot be stored; reported after
    // the editor has closed.
    void descriptionRejected(int row, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

protected slots:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class CPortListDelegate;

    QTreeWidgetItem* Item(int row) const { return topLevelItem(row); }
    void OnCheckColumnClicked(int row);
    void ReportRejectedEdit();

    std::vector<QIcon> m_images;
    // The editor of the running edit.
    QPointer<CInPlaceEdit> m_editInPlace;
    int m_nEditItem = -1;
    // 2 from the request until the edit ends; 0 when no edit runs.
    int m_nEditSubItem = 0;
    QString m_strEditOld;
    // The text the editor is to start with, when not the shown one.
    QString m_strEditStart;
    bool m_bEditStartGiven = false;
    bool m_bPressHandled = false;
    int m_nRejectedRow = -1;
    QString m_strRejected;
};
