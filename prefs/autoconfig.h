#pragma once

#include "platform/httpget.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// The account settings that the configuration service gives for the user's key. Each one is set only when the
// reply held its element.
struct AutoConfigReply
{
    std::optional<QString> error; // the service's own "no such user" and the like
    std::optional<QString> popaccount;
    std::optional<QString> email;
    std::optional<QString> smtp;
    std::optional<QString> pop3;
    std::optional<bool> auth;
    std::optional<bool> submit;
    std::optional<bool> crypt;
    std::optional<QString> adeli;

    // "auth", "submit", "crypt" and "adeli" are read in this order from where the previous one was found; the
    // other elements may stand anywhere. The first element of a name wins.
    static AutoConfigReply read(const QString &text);

    // A reply without any element of the service (a blank, a portal's login page) is no answer at all.
    bool answered() const;
};

// How the program asks the configuration service.
struct AutoConfigSettings
{
    QUrl service;                // scheme, host and port of the service
    QString programVersion;      // reported with every request
    int idleTimeoutMs = 30000;   // per attempt, counted from the last progress

    // The service of this build (build setting ZEL_AUTOCONFIG_URL, HTTPS unless the build says otherwise).
    static QUrl deployedService();

    // The request for the user's key name, the values percent-encoded.
    QUrl requestUrl(const QString &keyName) const;
};

// One question to the service: a second attempt follows when the first brings no answer.
class AutoConfigQuery : public QObject
{
    Q_OBJECT

public:
    explicit AutoConfigQuery(AutoConfigSettings settings, QObject *parent = nullptr);

    void start(const QString &keyName);
    // Abandons the question; finished() is not emitted.
    void abort();

signals:
    // The service's answer, or nothing after two attempts without one.
    void finished(std::optional<AutoConfigReply> reply);

private:
    void attempt();
    void onReply(const std::optional<QByteArray> &body);

    AutoConfigSettings m_settings;
    HttpGet m_get;
    QUrl m_url;
    int m_attempts = 0;
};
