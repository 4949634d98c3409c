#pragma once

#include <QStyledItemDelegate>

// The grid of the folder list: a thin dotted line under each row and a thin solid line between columns, in the
// palette's mid tone, drawn over each cell as it is painted.
class GridLines : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
