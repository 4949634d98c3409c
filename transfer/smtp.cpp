#include "transfer/smtp.h"

#include "transfer/send_host.h"

namespace {

const QString kStaysInOutbox = QString::fromUtf8("Le message reste dans le classeur « Sortie ».");

QString failureText(SMTPSocket::Failure failure, const QString &server, const QString &detail)
{
    const QString quotedServer = QString::fromUtf8("« %1 »").arg(server);
    const QString because = detail.isEmpty() ? QString() : QStringLiteral("\n\n") + detail;
    switch (failure) {
    case SMTPSocket::Failure::NoConnection:
        return QString::fromUtf8("Le serveur d'envoi %1 n'a pas pu être joint.").arg(quotedServer) + because;
    case SMTPSocket::Failure::ConnectionLost:
        return QString::fromUtf8("La connexion au serveur d'envoi %1 a été interrompue.").arg(quotedServer) + because;
    case SMTPSocket::Failure::TimedOut:
        return QString::fromUtf8("Le serveur d'envoi %1 ne répond plus.").arg(quotedServer);
    case SMTPSocket::Failure::Refused:
        return QString::fromUtf8("Le serveur d'envoi %1 a refusé la connexion.").arg(quotedServer) + because;
    case SMTPSocket::Failure::Tls:
        return QString::fromUtf8("La connexion chiffrée avec le serveur d'envoi %1 n'a pas pu être établie "
                                 "(certificat non vérifié ou chiffrement refusé). Votre mot de passe n'a pas été "
                                 "envoyé.")
                   .arg(quotedServer)
               + because;
    case SMTPSocket::Failure::Authentication:
        return QString::fromUtf8("Le serveur d'envoi %1 a refusé votre nom d'utilisateur ou votre mot de passe.")
                   .arg(quotedServer)
               + because;
    }
    return {};
}

} // namespace

smtp::smtp(SendHost &host, const Clock &clock, QObject *parent) : SMTPSocket(clock, parent), m_host(host)
{
    connect(this, &SMTPSocket::serverError, this, &smtp::ServerError);
    connect(this, &SMTPSocket::mailSent, this, &smtp::MailSent);
    connect(this, &SMTPSocket::sessionFailed, this, &smtp::SessionFailed);
}

void smtp::ServerError(int /*code*/, const QString &reply, const OutgoingMail & /*message*/)
{
    m_refused = true;
    m_host.messageBox(reply);
}

void smtp::MailSent()
{
    endSend();
    if (m_refused) {
        m_host.statusmessage(kStaysInOutbox);
        return;
    }
    m_host.MessageSent();
}

void smtp::SessionFailed(SMTPSocket::Failure failure, const QString &detail)
{
    endSend();
    m_host.messageBox(failureText(failure, Address, detail) + QStringLiteral("\n\n") + kStaysInOutbox);
}

void smtp::endSend()
{
    fSendnProgress = false;
    m_host.statusmessage(QString());
    m_host.statusball(false);
}
