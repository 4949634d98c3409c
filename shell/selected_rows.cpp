#include "shell/selected_rows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>
#include <functional>

QList<int> selectedRowsFromLast(const QAbstractItemView &list)
{
    // From the selection's ranges, so that a few rows selected in a list of thousands cost a few steps: a row of
    // several columns stands in as many ranges, hence the rows made unique.
    QList<int> rows;
    for (const QItemSelectionRange &range : list.selectionModel()->selection()) {
        if (range.parent().isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void removeSelectedRows(QAbstractItemView &list)
{
    for (const int row : selectedRowsFromLast(list))
        list.model()->removeRow(row);
}
