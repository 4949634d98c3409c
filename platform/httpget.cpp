/*
 * Runs one GET at a time through a QNetworkAccessManager that the object owns. get() abandons any
 * running reply, onProgress aborts a reply once it passes maxBytes, and onFinished turns the reply
 * into a body or nothing. m_reply is cleared before each abort or deleteLater, so that a late
 * signal finds no reply and does nothing.
 */
#include "platform/httpget.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

HttpGet::HttpGet(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

HttpGet::~HttpGet()
{
    abort();
}

void HttpGet::get(const QUrl &url, const Limits &limits)
{
    // The old reply is disconnected inside abort(), so its finished() never reaches the new
    // request's caller.
    abort();
    m_limits = limits;
    m_tooLarge = false;
    QNetworkRequest request(url);
    // A redirect is an answer of its own ("not here"), never followed to a page that happens to say 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(limits.idleTimeoutMs);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { onProgress(received); });
    connect(m_reply, &QNetworkReply::finished, this, &HttpGet::onFinished);
}

void HttpGet::abort()
{
    if (QNetworkReply *reply = m_reply) {
        // Cleared and disconnected before abort(), because abort() finishes the reply and its
        // finished signal must not reach onFinished.
        m_reply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void HttpGet::onProgress(qint64 received)
{
    if (received > m_limits.maxBytes && m_reply) {
        // The flag makes onFinished give nothing whatever error the abort leaves on the reply.
        m_tooLarge = true;
        m_reply->abort(); // finishes the reply with an error
    }
}

void HttpGet::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply.clear();
    reply->deleteLater();
    // The status is 0 when no HTTP answer came. A redirect's 3xx also fails, since redirects are
    // not followed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200 || m_tooLarge) {
        emit finished(std::nullopt);
        return;
    }
    QByteArray body = reply->readAll();
    // The size is checked again on the body actually read, whatever the progress reports said.
    if (body.size() > m_limits.maxBytes) {
        emit finished(std::nullopt);
        return;
    }
    emit finished(std::move(body));
}
