#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP GET that waits for a whole reply without blocking the event loop. Only a complete "200" reply counts:
// no connection, an error, a redirect or any other status, a reply larger than the limit and a wait longer than
// the idle time-out all end as "nothing", so that callers never read an error page as an answer.
class HttpGet : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        // The wait is counted from the last progress of the transfer, so a reply that keeps arriving is waited for.
        int idleTimeoutMs = 30000;
        qint64 maxBytes = 64 * 1024;
    };

    explicit HttpGet(QObject *parent = nullptr);
    ~HttpGet() override;

    // Starts the request; a request still running is abandoned first, without a signal.
    void get(const QUrl &url, const Limits &limits);
    // Abandons the running request; finished() is not emitted for it.
    void abort();
    bool isRunning() const { return !m_reply.isNull(); }

signals:
    // The body of a complete "200" reply, or nothing.
    void finished(std::optional<QByteArray> body);

private:
    void onProgress(qint64 received);
    void onFinished();

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    Limits m_limits;
    bool m_tooLarge = false;
};
