/*
 * Tries the browser first and, only if that fails, shows the address in a message so it can be
 * typed.
 */
#include "app/web_page.h"

#include "platform/uiservices.h"

#include <QUrl>

void openWebPage(UiServices &ui, const QUrl &url)
{
    if (ui.openUrl(url))
        return;
    ui.messageBox(QStringLiteral("Zelmora n'a pas pu ouvrir votre navigateur internet. Pour consulter cette page, "
                                 "tapez son adresse dans votre navigateur :\n\n")
                  + url.toString());
}
