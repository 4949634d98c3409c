/*
 * Asks the configuration service for the account settings of a key name and parses its reply.
 * requestUrl puts the key name and the program version into the query. Each attempt fetches that
 * URL through HttpGet with the idle timeout from the settings and a 64 KiB cap. onReply reads the
 * body into an AutoConfigReply with TextHelpers::ExtractXMLBLock and emits it when any element was
 * found. A missing body or a reply without elements leads to one more attempt, then to finished
 * with nothing.
 */
#include "prefs/autoconfig.h"

#include "platform/texthelpers.h"

namespace {

constexpr int kAttempts = 2;
// A real answer is a few hundred bytes; anything far larger is not the service speaking.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

std::optional<QString> element(const QString &text, const QString &tag, int &position)
{
    QString value;
    if (TextHelpers::ExtractXMLBLock(text, tag, 1, value, position))
        return value;
    return std::nullopt;
}

std::optional<QString> elementFromStart(const QString &text, const QString &tag)
{
    int position = 1;
    return element(text, tag, position);
}

std::optional<bool> switchValue(const std::optional<QString> &content)
{
    if (!content)
        return std::nullopt;
    // Any letter case of "ON" gives true ("on", "On"); any other content, even empty, gives false,
    // and an absent element stays unset.
    return content->compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}

} // namespace

AutoConfigReply AutoConfigReply::read(const QString &text)
{
    AutoConfigReply reply;
    reply.error = elementFromStart(text, QStringLiteral("ERR"));
    reply.popaccount = elementFromStart(text, QStringLiteral("popaccount"));
    reply.email = elementFromStart(text, QStringLiteral("email"));
    reply.smtp = elementFromStart(text, QStringLiteral("smtp"));
    reply.pop3 = elementFromStart(text, QStringLiteral("pop3"));
    // One position shared by the four reads: if crypt stands before auth in the text, the search
    // for crypt starts after it and crypt stays unset.
    int position = 1;
    reply.auth = switchValue(element(text, QStringLiteral("auth"), position));
    reply.submit = switchValue(element(text, QStringLiteral("submit"), position));
    reply.crypt = switchValue(element(text, QStringLiteral("crypt"), position));
    reply.adeli = element(text, QStringLiteral("adeli"), position);
    return reply;
}

bool AutoConfigReply::answered() const
{
    return error || popaccount || email || smtp || pop3 || auth || submit || crypt || adeli;
}

QUrl AutoConfigSettings::deployedService()
{
    return QUrl(QStringLiteral(ZEL_AUTOCONFIG_URL));
}

QUrl AutoConfigSettings::requestUrl(const QString &keyName) const
{
    QUrl url = service;
    url.setPath(QStringLiteral("/autoconfig/getconfig.php"));
    // setPath replaces whatever path the service URL had. The values are percent-encoded first, so
    // the strict parser receives only ASCII: a key "A B" is sent as zelmora=A%20B.
    const QByteArray query = "zelmora=" + QUrl::toPercentEncoding(keyName)
                             + "&version=" + QUrl::toPercentEncoding(QStringLiteral("zelmora ") + programVersion);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

AutoConfigQuery::AutoConfigQuery(AutoConfigSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    connect(&m_get, &HttpGet::finished, this, &AutoConfigQuery::onReply);
}

void AutoConfigQuery::start(const QString &keyName)
{
    m_url = m_settings.requestUrl(keyName);
    m_attempts = 0;
    attempt();
}

void AutoConfigQuery::abort()
{
    m_get.abort();
}

void AutoConfigQuery::attempt()
{
    ++m_attempts;
    m_get.get(m_url, {m_settings.idleTimeoutMs, kMaxReplyBytes});
}

void AutoConfigQuery::onReply(const std::optional<QByteArray> &body)
{
    if (body) {
        const AutoConfigReply reply = AutoConfigReply::read(QString::fromUtf8(*body));
        if (reply.answered()) {
            emit finished(reply);
            return;
        }
    }
    // With kAttempts at 2, the first failure leaves m_attempts at 1 and fetches again, and the
    // second leaves it at 2 and emits nothing.
    if (m_attempts < kAttempts)
        attempt();
    else
        emit finished(std::nullopt);
}
