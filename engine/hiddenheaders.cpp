/*
 * Returns the list of header-name prefixes to hide, built fresh on each call from string literals,
 * so callers may change their copy freely.
 */
#include "engine/hiddenheaders.h"

QStringList hiddenHeaderPrefixes()
{
    // Each entry is a prefix, so "content-" stands for every Content- header, "message" also
    // catches Message-ID and "return" catches Return-Path. The mixed-case entries such as "Status"
    // match the same lines a lower-case spelling would, since matching ignores case.
    return {
        QStringLiteral("received"),          QStringLiteral("from"),
        QStringLiteral("message"),           QStringLiteral("resent-message"),
        QStringLiteral("in-reply"),          QStringLiteral("references"),
        QStringLiteral("return"),            QStringLiteral("x400"),
        QStringLiteral("mail-system"),       QStringLiteral("x-envelope"),
        QStringLiteral("x-vms"),             QStringLiteral("x-ph"),
        QStringLiteral("content-"),          QStringLiteral("x-char"),
        QStringLiteral("x-uidl"),            QStringLiteral("x-mailer"),
        QStringLiteral("p1-"),               QStringLiteral("ua-"),
        QStringLiteral("original-encoded"),  QStringLiteral("errors-to"),
        QStringLiteral("x-list"),            QStringLiteral("delivery-"),
        QStringLiteral("disposition"),       QStringLiteral("Status"),
        QStringLiteral("X-Sender"),          QStringLiteral("Mime-Version"),
        QStringLiteral("X-Priority"),        QStringLiteral("X-MSMail-Priority"),
        QStringLiteral("X-Zelvaron"),        QStringLiteral("User-Agent"),
        QStringLiteral("X-MimeOLE"),         QStringLiteral("X-Originating-IP"),
        QStringLiteral("X-WUM"),             QStringLiteral("X-eGroups-Return"),
        QStringLiteral("Precedence"),        QStringLiteral("X-Accept-Language"),
        QStringLiteral("X-SMZEL"),           QStringLiteral("X-MS-Has-Attach"),
        QStringLiteral("X-MS-TNEF-Correlator"), QStringLiteral("Thread-Topic"),
        QStringLiteral("Thread-index"),      QStringLiteral("X-Spam"),
    };
}
