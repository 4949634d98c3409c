// The reading window's HTML: the display text made into a preformatted fragment, and its links.
#include "windows/message_window.h"

#include "windows/message_view.h"

#include "platform/uiservices.h"

#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

const QString kScheme = QStringLiteral("https://");
const QString kBreak = QStringLiteral("<BR>");

// Everything that could read as markup is escaped, the ampersand first so that no escape is escaped again.
// The two-character signs go before the brackets they start with.
const std::pair<QString, QString> kEscapes[] = {
    {"&", "&amp;"}, {"°", "&deg;"}, {">=", "&ge;"}, {"<=", "&le;"}, {">", "&gt;"},
    {"<", "&lt;"},  {"\"", "&quot;"}, {"'", "&#39;"},
};

QString escaped(QString text)
{
    for (const auto &[sign, entity] : kEscapes)
        text.replace(sign, entity);
    return text;
}

// The address a link opens, from the address as it stands in the converted text: back to the characters the
// message holds (the bold markup of "Reply-To" left out), with every character that could end the quoted
// attribute or stand for markup percent-encoded. An HTML reader takes the attribute as it is written.
QString linkTarget(QString address)
{
    address.remove(QStringLiteral("<B>")).remove(QStringLiteral("</B>"));
    for (auto it = std::rbegin(kEscapes); it != std::rend(kEscapes); ++it)
        address.replace(it->second, it->first);
    QString target;
    for (const QChar c : address) {
        if (c.unicode() <= u' ' || c.unicode() == 0x7f || QStringLiteral("\"'<>`").contains(c))
            target += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
        else
            target += c;
    }
    return target;
}

QString withBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), kBreak);
    text.replace(QChar(u'\r'), kBreak);
    text.replace(QChar(u'\n'), kBreak);
    return text;
}

// Where an address that starts at `start` ends: at the first line break or blank after it; -1 when neither
// follows.
qsizetype addressEnd(const QString &text, qsizetype start)
{
    const qsizetype lineEnd = text.indexOf(kBreak, start, Qt::CaseInsensitive);
    const qsizetype blank = text.indexOf(QChar(u' '), start);
    if (lineEnd < 0 || blank < 0)
        return std::max(lineEnd, blank);
    return std::min(lineEnd, blank);
}

QString linked(QString text)
{
    qsizetype position = 0;
    while ((position = text.indexOf(kScheme, position, Qt::CaseInsensitive)) >= 0) {
        const qsizetype end = addressEnd(text, position);
        if (end < 0) {
            ++position;
            continue;
        }
        const QString address = text.mid(position, end - position);
        const QString markup = "[<A href='" + linkTarget(address) + "' target=_blank>" + "Lien https vers : "
                               + MessageWindow::Rooturl(address) + "..." + "</A>]";
        text.replace(position, end - position, markup);
        position += markup.size();
    }
    return text;
}

} // namespace

QString MessageWindow::ConversionHTML(const QString &text)
{
    QString html = withBreaks(escaped(text));
    html.replace(QStringLiteral("Reply-To"), QStringLiteral("<B>Reply-To</B>"), Qt::CaseInsensitive);
    return "<pre>" + linked(html) + "</pre>";
}

QString MessageWindow::Rooturl(const QString &address)
{
    qsizetype end = address.size();
    for (qsizetype i = kScheme.size(); i < address.size(); ++i) {
        if (address.at(i) == u'/' || address.at(i) == u'?') {
            end = i;
            break;
        }
    }
    QString host = address.left(end);
    host.remove(kScheme, Qt::CaseInsensitive);
    host.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
    if (const qsizetype at = host.indexOf(u'@'); at >= 0)
        host = host.mid(at + 1);
    return host;
}

MessageView *MessageWindow::HTMLViewer1_NewWindow()
{
    return m_HTMLViewer2;
}

bool MessageWindow::HTMLViewer2_CancelLoad(const QString &url)
{
    if (m_ui.question({"Ouverture de l'url suivante : " + url, {}, {}, {}}))
        m_ui.openUrl(QUrl(url));
    return true;
}
