/*
 * Version strings and web-page addresses, all built from two build settings: the version and the
 * web host.
 */
#include "app/product_info.h"

namespace ProductInfo {

QString shortVersion()
{
    return QStringLiteral(ZEL_SHORT_VERSION);
}

QString longVersion()
{
    return QStringLiteral("v" ZEL_SHORT_VERSION);
}

QString webHost()
{
    return QStringLiteral(ZEL_WEB_HOST);
}

QUrl siteUrl()
{
    return QUrl("http://" + webHost() + "/");
}

QUrl updatePageUrl()
{
    return QUrl("http://" + webHost() + "/page5/zelmora-a.html");
}

QUrl manualUrl(const QString &version)
{
    // Built as already-encoded bytes and parsed strictly, so a version such as "2 b&c" arrives as
    // 2%20b%26c and cannot add query fields.
    const QByteArray encoded = "http://" + webHost().toUtf8() + "/page5/files/zelmora-a/doc/index.php?version="
                               + QUrl::toPercentEncoding(version) + "&mac=1";
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace ProductInfo
