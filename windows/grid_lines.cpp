/*
 * Paints each cell the standard way first, then draws its bottom and right edges over it, so the
 * grid stays visible on selected rows.
 */
#include "windows/grid_lines.h"

#include <QPainter>

void GridLines::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QRect &cell = option.rect;
    const QColor colour = option.palette.color(QPalette::Mid);
    painter->save();
    // Width 0 is Qt's cosmetic pen: one pixel wide, whatever the painter's scale.
    painter->setPen(QPen(colour, 0, Qt::DotLine));
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->setPen(QPen(colour, 0, Qt::SolidLine));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->restore();
}
