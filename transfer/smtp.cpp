#include "transfer/smtp.h"

#include "transfer/send_host.h"

namespace {

const QString kStaysInOutbox = QString::fromUtf8("Le message reste dans le classeur « Sortie ».");
const QString kAllStayInOutbox = QString::fromUtf8(
    "Les messages qui n'ont pas été envoyés restent dans le classeur « Sortie » ; ils partiront au prochain envoi "
    "(bouton « Envoi »), sans que ceux déjà reçus ne partent une seconde fois.");

QString serverReply(const QString &reply)
{
    return QString::fromUtf8("\n\nRéponse du serveur :\n") + reply;
}

QString failureText(SMTPSocket::Failure failure, const QString &server, const QString &detail)
{
    const QString quotedServer = QString::fromUtf8("« %1 »").arg(server);
    const QString because = detail.isEmpty() ? QString() : QStringLiteral("\n\n") + detail;
    switch (failure) {
    case SMTPSocket::Failure::NoConnection:
    case SMTPSocket::Failure::HostNotFound:
        return QString::fromUtf8("Le serveur d'envoi %1 n'a pas pu être joint. Vérifiez votre connexion à "
                                 "Internet et le nom du serveur d'envoi dans les Préférences.")
                   .arg(quotedServer)
               + because;
    case SMTPSocket::Failure::ConnectionLost:
    default: // the socket reports no other failure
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
        return QString::fromUtf8("Le serveur d'envoi %1 a refusé votre nom d'utilisateur ou votre mot de passe. "
                                 "Vérifiez-les dans les Préférences.")
                   .arg(quotedServer)
               + because;
    }
}

// A server that wants the account before any mail (RFC 4954, 6): no message of the run can go without it.
bool asksForAuthentication(int code, const QString &reply)
{
    return code == 530 || reply.mid(4).startsWith(QLatin1String("5.7.0"));
}

// What a refusal for good of one form means for the user, by the server's reply code.
QString refusalText(int code, const QString &subject)
{
    const QString message = QString::fromUtf8("Le message « %1 » n'a pas été envoyé à tous ses destinataires : ")
                                .arg(subject);
    switch (code) {
    case 550:
    case 551:
    case 553:
        return message
               + QString::fromUtf8("le serveur d'envoi a refusé une adresse. Vérifiez l'adresse de chaque "
                                   "destinataire, et votre adresse dans les Préférences, puis relancez l'envoi.");
    case 552:
        return message
               + QString::fromUtf8("le serveur d'envoi le trouve trop volumineux. Retirez ou réduisez ses pièces "
                                   "jointes dans un nouveau message.");
    default:
        return message
               + QString::fromUtf8("le serveur d'envoi l'a refusé. Si le refus se répète, transmettez la réponse "
                                   "ci-dessous à votre fournisseur de messagerie.");
    }
}

} // namespace

smtp::smtp(SendHost &host, const Clock &clock, QObject *parent) : SMTPSocket(clock, parent), m_host(host)
{
    connect(this, &SMTPSocket::messageSent, this, &smtp::FormSent);
    connect(this, &SMTPSocket::serverError, this, &smtp::ServerError);
    connect(this, &SMTPSocket::needMessages, this, [this] {
        if (m_stopReason.isEmpty())
            queueNextEntry();
    });
    connect(this, &SMTPSocket::mailSent, this, &smtp::MailSent);
    connect(this, &SMTPSocket::sessionFailed, this, &smtp::SessionFailed);
}

void smtp::startRun()
{
    Messages.clear();
    m_pending.clear();
    m_entryRefusals.clear();
    m_reports.clear();
    m_stopReason.clear();
    fSendnProgress = true;
    m_host.statusmessage(QStringLiteral("Envoi des messages en attente"));
    m_host.statusball(true);
    if (!queueNextEntry()) {
        endRun({});
        return;
    }
    // No host to reach: said at once rather than after the idle time-out, naming an empty server.
    if (Address.trimmed().isEmpty()) {
        Messages.clear();
        m_pending.clear();
        endRun(QString::fromUtf8("Envoi impossible : aucun serveur d'envoi (SMTP) n'est indiqué ; indiquez-le dans "
                                 "les Préférences.")
               + QStringLiteral("\n\n") + kAllStayInOutbox);
        return;
    }
    SendMail();
}

bool smtp::queueNextEntry()
{
    while (std::optional<OutboxEntryForms> entry = m_host.nextEntry()) {
        if (!entry->problem.isEmpty()) {
            m_reports.append(entry->problem);
            continue;
        }
        for (OutboxForm &form : entry->forms) {
            m_pending.append({entry->id, entry->subject, form.mode});
            Messages.append(std::move(form.mail));
        }
        if (!entry->forms.isEmpty())
            return true;
    }
    return false;
}

void smtp::FormSent()
{
    const Pending &form = m_pending.first();
    const QString problem = m_host.formSent(form.entry, form.mode);
    if (!problem.isEmpty())
        m_reports.append(problem);
    formDone();
}

void smtp::ServerError(int code, const QString &reply, const OutgoingMail & /*message*/)
{
    const bool forNow = code >= 400 && code < 500;
    if (forNow || asksForAuthentication(code, reply)) {
        // Every entry would meet the same answer: the run stops here, the forms not sent wait for the next.
        m_stopReason = (forNow ? QString::fromUtf8("Le serveur d'envoi ne prend pas de message pour le moment "
                                                   "(refus temporaire). Relancez l'envoi plus tard.")
                               : QString::fromUtf8("Le serveur d'envoi demande une authentification. Cochez "
                                                   "« Authentification » dans les Préférences, puis relancez "
                                                   "l'envoi."))
                       + serverReply(reply);
        Messages.clear();
        m_pending.clear();
        reportEntryRefusals();
        return;
    }
    m_entryRefusals.append(refusalText(code, m_pending.first().subject) + serverReply(reply));
    formDone();
}

void smtp::formDone()
{
    const Pending done = m_pending.takeFirst();
    if (m_pending.isEmpty() || m_pending.first().entry != done.entry)
        reportEntryRefusals();
}

void smtp::reportEntryRefusals()
{
    // One box per entry, whatever the number of its forms refused.
    if (!m_entryRefusals.isEmpty())
        m_reports.append(m_entryRefusals.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + kStaysInOutbox);
    m_entryRefusals.clear();
}

void smtp::MailSent()
{
    endRun(m_stopReason.isEmpty() ? QString() : m_stopReason + QStringLiteral("\n\n") + kAllStayInOutbox);
}

void smtp::SessionFailed(SMTPSocket::Failure failure, const QString &detail)
{
    // Forms of the entry being sent that the server refused before the line broke stay reported.
    reportEntryRefusals();
    Messages.clear();
    m_pending.clear();
    endRun(failureText(failure, Address, detail) + QStringLiteral("\n\n") + kAllStayInOutbox);
}

void smtp::endRun(const QString &failure)
{
    fSendnProgress = false;
    m_host.statusmessage(QString());
    m_host.statusball(false);
    const QStringList reports = std::exchange(m_reports, {});
    for (const QString &report : reports)
        m_host.messageBox(report);
    if (!failure.isEmpty())
        m_host.messageBox(failure);
}
