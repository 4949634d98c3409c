#include "shell/selected_rows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

QList<int> selectedRowsFromLast(const QAbstractItemView &list)
{
    const QAbstractItemModel *model = list.model();
    const QItemSelectionModel *selection = list.selectionModel();
    QList<int> rows;
    for (int row = model->rowCount() - 1; row >= 0; --row)
        if (selection->isSelected(model->index(row, 0)))
            rows.append(row);
    return rows;
}

void removeSelectedRows(QAbstractItemView &list)
{
    for (const int row : selectedRowsFromLast(list))
        list.model()->removeRow(row);
}
