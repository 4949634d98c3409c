#pragma once

#include <QByteArray>

// The copy of a received HTML part that is handed to the browser.
namespace htmlpreview {

// The page with a policy in front that lets the browser run none of its scripts and load nothing from outside,
// and without the page's own orders to go to another address ("refresh" elements), which no policy stops.
QByteArray previewPage(const QByteArray &page);

} // namespace htmlpreview
