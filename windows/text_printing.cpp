/*
 * Prints plain text by laying it out in a QTextDocument sized to the printer's printable width and
 * capped height, then drawing one page-height slice of it on each printed page.
 */
#include "windows/text_printing.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>

int printPlainText(QPrinter &printer, const QString &text, const QFont &font)
{
    const double resolution = printer.resolution();
    const QRectF printable = printer.pageLayout().paintRectPixels(resolution);
    const double width = printable.width();
    // Below the printable area nothing shows, whatever the page height leaves.
    const double height = std::min(printable.height(),
                                   printer.pageLayout().fullRectPixels(resolution).height() - resolution); // one inch

    QTextDocument document;
    // Layout against the printer makes text metrics follow the printer's resolution, not the
    // screen's.
    document.documentLayout()->setPaintDevice(&printer);
    // Window fonts are sized in pixels of a 72 dpi screen, that is in points.
    QFont printed = font;
    if (font.pixelSize() > 0)
        printed.setPointSizeF(font.pixelSize());
    document.setDefaultFont(printed);
    document.setDocumentMargin(0);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    document.setPlainText(lines);
    document.setPageSize(QSizeF(width, height));

    QPainter painter(&printer);
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        painter.save();
        // Slice n starts at n times height; shifting up by that amount prints it at the page top,
        // e.g. page 2 with height 900 starts at 1800.
        painter.translate(0, -page * height);
        document.drawContents(&painter, QRectF(0, page * height, width, height));
        painter.restore();
        // Lets queued events run between pages during a long print.
        QCoreApplication::processEvents();
    }
    return pages;
}
