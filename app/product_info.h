#pragma once

#include <QString>
#include <QUrl>

// What the program says about itself: its versions and the pages of its web server.
namespace ProductInfo {

QString shortVersion();
QString longVersion();

// Host of the product's web server; a build setting (ZEL_WEB_HOST).
QString webHost();
QUrl siteUrl();
QUrl updatePageUrl();
// The version goes into the query percent-encoded, so that any version text makes a valid address.
QUrl manualUrl(const QString &version);

} // namespace ProductInfo
