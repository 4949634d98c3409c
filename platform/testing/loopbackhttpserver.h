#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: each request takes the next queued answer (the last one
// repeats), and the request targets are recorded in order.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool silent = false; // accepts the connection and never answers
        int trickleMs = 0;   // when set, the body goes out one byte at a time at this interval
    };

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    void queue(const Answer &answer) { m_answers.append(answer); }
    void queue(const QByteArray &body) { queue(Answer{200, body}); }
    // Request targets (path and query, as sent), in order.
    const QStringList &targets() const { return m_targets; }

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);
    void trickle(QTcpSocket *socket, QByteArray rest, int intervalMs);

    QTcpServer *m_server;
    QList<Answer> m_answers;
    QStringList m_targets;
};
