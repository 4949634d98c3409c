#pragma once

class QFont;
class QPrinter;
class QString;

// Prints a plain text in a font, page after page from the top-left corner of the printable area, each page
// filled up to the page height less one inch (72 points), without header, footer or page number. Returns
// the number of pages printed; lines are never cut between two pages.
int printPlainText(QPrinter &printer, const QString &text, const QFont &font);
