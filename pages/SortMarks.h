// The pictures of the pages' report lists: the row icon, and the sort marks
// (the header's own indicator on newer systems, else the arrow pictures of
// bitmap 169 beside the caption).
#pragma once

#include <QIcon>

#include <vector>

class QTreeWidget;

// The lists' icon size and their row icon (icon 141) at it.
const int LIST_IMAGE_SIZE = 16;
QIcon LoadRowIcon(qreal pixelRatio);

// Whether this system's header draws the sort marks itself.
bool SystemHeaderDrawsSortMarks();

// Bitmap 169 cut into its two 16-pixel arrows: 0 descending, 1 ascending.
std::vector<QIcon> LoadSortArrows(qreal pixelRatio);

// A click on column: the same column turns the direction round, another one
// becomes the sort column, ascending (its old arrow picture goes).
void ClickSortColumn(QTreeWidget* list, int column, int& sortColumn, int& descending,
                     bool headerDrawsMarks);

// Sorts the rows by the column; where the arrow pictures stand for the
// header's mark, Qt's own mark (which sorting turns on) stays off.
void SortList(QTreeWidget* list, int sortColumn, bool descending, bool headerDrawsMarks);

void ShowSortMark(QTreeWidget* list, int sortColumn, bool descending, bool headerDrawsMarks,
                  const std::vector<QIcon>& arrows);
