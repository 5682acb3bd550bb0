// The sort marks of the pages' report lists: the header's own indicator on
// newer systems, else the arrow pictures of bitmap 169 beside the caption.
#pragma once

#include <QIcon>

#include <vector>

class QTreeWidget;

// Bitmap 169 cut into its two 16-pixel arrows: 0 descending, 1 ascending.
std::vector<QIcon> LoadSortArrows(qreal pixelRatio);

// A click on column: the same column turns the direction round, another one
// becomes the sort column, ascending (its old arrow picture goes).
void ClickSortColumn(QTreeWidget* list, int column, int& sortColumn, int& descending,
                     bool headerDrawsMarks);

void ShowSortMark(QTreeWidget* list, int sortColumn, bool descending, bool headerDrawsMarks,
                  const std::vector<QIcon>& arrows);
