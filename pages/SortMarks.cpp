/*
 * Loads the pictures for sortable lists and keeps a list's sort state, mark and row order in
 * agreement. The caller owns the column and direction: ClickSortColumn changes them, ShowSortMark
 * draws them and SortList applies them. The three need the same headerDrawsMarks, or two kinds of
 * mark could mix.
 */
#include "pages/SortMarks.h"

#include "platform/Process.h"
#include "wizard/DibStatic.h"

#include <QBitmap>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeWidget>

namespace {

const int ARROW_SIZE = 16;
const size_t ARROW_DESCENDING = 0;
const size_t ARROW_ASCENDING = 1;

}  // namespace

QIcon LoadRowIcon(qreal pixelRatio) {
    CDib row;
    if (!row.LoadPicture(QStringLiteral("icon141"), pixelRatio)) {
        return QIcon();
    }
    // Scaled in device pixels, then tagged with the ratio: at 1.5 the picture is 24 pixels wide
    // and still takes up 16 in the list.
    const int size = qRound(LIST_IMAGE_SIZE * pixelRatio);
    QPixmap pixmap = QPixmap::fromImage(
        row.Image().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(pixelRatio);
    return QIcon(pixmap);
}

bool SystemHeaderDrawsSortMarks() {
    // 5 is Windows 2000 or XP; only XP draws the marks, and the minor version
    // is not to be had, so 5 takes the older way.
    return GetWindowsMajorVersion() > 5;
}

std::vector<QIcon> LoadSortArrows(qreal pixelRatio) {
    // Two entries come back even if loading fails, as empty icons, so indexes 0 and 1 stay valid.
    std::vector<QIcon> icons(2);
    CDib arrows;
    if (arrows.LoadPicture(QStringLiteral("bitmap169"), pixelRatio)) {
        const QImage& strip = arrows.Image();
        // A strip 32 pixels wide at ratio 1 gives cells at 0 and 16; one too narrow for the second
        // cell leaves that icon empty.
        const int cell = qRound(ARROW_SIZE * strip.devicePixelRatio());
        for (int i = 0; i < 2 && (i + 1) * cell <= strip.width(); ++i) {
            QPixmap arrow = QPixmap::fromImage(strip.copy(i * cell, 0, cell, strip.height()));
            const QImage image = arrow.toImage();
            // Magenta is the background colour and becomes transparent; a pixel has to match it
            // exactly.
            arrow.setMask(QBitmap::fromImage(
                image.createMaskFromColor(qRgb(0xFF, 0x00, 0xFF), Qt::MaskInColor)));
            arrow.setDevicePixelRatio(strip.devicePixelRatio());
            icons[static_cast<size_t>(i)] = QIcon(arrow);
        }
    }
    return icons;
}

void ClickSortColumn(QTreeWidget* list, int column, int& sortColumn, int& descending,
                     bool headerDrawsMarks) {
    if (column == sortColumn) {
        descending = descending ? 0 : 1;
        return;
    }
    // The old column's arrow has to go before sortColumn is overwritten, or it would stay beside
    // its caption.
    if (!headerDrawsMarks) {
        list->headerItem()->setIcon(sortColumn, QIcon());
    }
    sortColumn = column;
    descending = 0;
}

void SortList(QTreeWidget* list, int sortColumn, bool descending, bool headerDrawsMarks) {
    list->sortItems(sortColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (!headerDrawsMarks) {
        list->header()->setSortIndicatorShown(false);
    }
}

void ShowSortMark(QTreeWidget* list, int sortColumn, bool descending, bool headerDrawsMarks,
                  const std::vector<QIcon>& arrows) {
    QHeaderView* header = list->header();
    if (headerDrawsMarks) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(sortColumn,
                                 descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    header->setSortIndicatorShown(false);
    // Our own arrow, the right way round for either direction.
    const size_t image = descending ? ARROW_DESCENDING : ARROW_ASCENDING;
    // An empty vector draws no arrow instead of being read past its end.
    if (image < arrows.size()) {
        list->headerItem()->setIcon(sortColumn, arrows[image]);
    }
}
