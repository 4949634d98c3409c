#pragma once

#include <QList>

class QAbstractItemView;

// The selected rows of a list, the highest first, read before any row goes: a single-selection list moves its
// selection onto a neighbour when its current row is taken out, so a walk that asked each row in turn whether it
// is selected would go on to take out the rows above the one the user chose. Taken out in this order, the rows
// still to go keep their indexes.
QList<int> selectedRowsFromLast(const QAbstractItemView &list);

// Takes out exactly the rows that are selected when it is called; the others keep their order and contents.
void removeSelectedRows(QAbstractItemView &list);
