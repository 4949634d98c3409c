#include "transfer/pop.h"

#include "engine/userfolder.h"
#include "platform/new_files.h"
#include "platform/files.h"
#include "transfer/receive_host.h"

#include <QCoreApplication>
#include <QDir>

namespace {

constexpr int kFirstCounter = 1000;

bool holds(const QByteArray &source, QLatin1StringView text)
{
    return QLatin1StringView(source).contains(text, Qt::CaseInsensitive);
}

bool hasNetworkMarker(const QByteArray &source)
{
    return holds(source, QLatin1StringView("X-ZELVARON"));
}

} // namespace

pop::pop(ReceiveHost &host, QObject *parent) : POP3Socket(parent), m_host(host)
{
    connect(this, &POP3Socket::connectionEstablished, this, &pop::ConnectionEstablished);
    connect(this, &POP3Socket::loginSuccessful, this, &pop::LoginSuccessful);
    connect(this, &POP3Socket::messageCount, this, &pop::MessageCount);
    connect(this, &POP3Socket::messageReceived, this, &pop::MessageReceived);
    connect(this, &POP3Socket::messageDeleted, this, &pop::MessageDeleted);
    connect(this, &POP3Socket::serverError, this, &pop::ServerError);
    connect(this, &POP3Socket::disconnected, this, &pop::Disconnected);
}

bool pop::accepts(const QByteArray &source)
{
    return hasNetworkMarker(source)
           || (!holds(source, QLatin1StringView("Content-Type: application/x-pkcs7-mime"))
               && !holds(source, QLatin1StringView("Content-Type: application/pkcs7-mime")));
}

void pop::ConnectionEstablished()
{
    fserialpop = kFirstCounter;
    ftotalreceived = 0;
    m_host.statusmessage(QString::fromUtf8("Connexion POP établie"));
    m_host.writesemaphore(-1);
}

void pop::LoginSuccessful()
{
    m_host.statusmessage(QStringLiteral("Mot de passe POP OK"));
    CountMessages();
}

void pop::MessageCount(int count)
{
    if (count <= 0) {
        m_host.statusmessage(QStringLiteral("Pas de courrier pour le moment !"));
        DisconnectFromServer();
        return;
    }
    m_host.statusmessage(QString::number(count)
                         + (count == 1 ? QString::fromUtf8(" Message trouvé") : QString::fromUtf8(" Messages trouvés")));
    fcurrentmessagenumber = count;
    RetrieveMessage(count);
}

void pop::MessageReceived(int number, const EmailMessage &message)
{
    m_host.statusmessage(QStringLiteral("Reception message ") + QString::number(fcurrentmessagenumber));
    if (!accepts(message.Source())) {
        // Left on the server, untouched.
        --fcurrentmessagenumber;
        retrieveNextOrClose();
        return;
    }
    if (store(message).isEmpty()) {
        // Nothing more can be stored safely: the message stays on the server for the next run.
        showError(QString::fromUtf8("Erreur : le message %1 n'a pas pu être enregistré, il reste sur le serveur")
                      .arg(number));
        DisconnectFromServer();
        return;
    }
    // Only now: the message is written, processed and indexed.
    DeleteMessage(number);
    ++ftotalreceived;
}

void pop::MessageDeleted(int)
{
    --fcurrentmessagenumber;
    retrieveNextOrClose();
}

void pop::ServerError(int, const QString &text, int)
{
    showError(QStringLiteral("Erreur POP : ") + text);
    DisconnectFromServer();
}

void pop::Disconnected()
{
    fReceiveInProgress = false;
    // An error stays in view; a run that went well leaves an empty status line.
    if (!m_errorShown)
        m_host.statusmessage(QString());
    m_host.statusball(false);
    if (ftotalreceived > 0) {
        m_host.beep();
        m_host.showInbox();
    }
    m_host.writesemaphore(ftotalreceived);
    // A run that never connects must not report the count of the one before.
    ftotalreceived = 0;
    m_errorShown = false;
}

void pop::retrieveNextOrClose()
{
    if (fcurrentmessagenumber > 0) {
        RetrieveMessage(fcurrentmessagenumber);
        return;
    }
    fReceiveInProgress = false;
    DisconnectFromServer();
}

QString pop::store(const EmailMessage &message)
{
    const QString id = m_host.createMessageDirectory(frxfolder, fserialpop);
    if (id.isEmpty())
        return {};
    const QString dir = QDir(frxfolder).filePath(id);
    if (writeFiles(dir, message) && m_host.processMessage(id) && m_host.indexMessage(dir))
        return id;
    // Half a message would be indexed by a later rebuild and then fetched again: nothing of it stays.
    QDir(dir).removeRecursively();
    return {};
}

bool pop::writeFiles(const QString &dir, const EmailMessage &message)
{
    const QDir folder(dir);
    const QByteArray &body = message.BodyPlainText().isEmpty() ? message.BodyHTML() : message.BodyPlainText();
    if (!files::replaceWhole(folder.filePath(messagefiles::kSource), message.Source())
        || !files::replaceWhole(folder.filePath(messagefiles::kRawBody), body)
        || !folder.mkdir(messagefiles::kRawAttachments))
        return false;
    // Other mail gets its attachments from processing.
    if (!hasNetworkMarker(message.Source()))
        return true;
    const QString attachments = folder.filePath(messagefiles::kRawAttachments);
    for (const EmailAttachment &attachment : message.Attachments()) {
        const QString name = files::safeLeafName(attachment.Name());
        const std::optional<QByteArray> content = attachment.base64Content();
        // Unnamed attachments and other transfer encodings are not saved.
        if (name.isEmpty() || !content)
            continue;
        if (files::writeNewFile(attachments, name, *content).isEmpty())
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

void pop::showError(const QString &text)
{
    m_host.statusmessage(text);
    m_errorShown = true;
}
