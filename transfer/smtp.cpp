#include "transfer/smtp.h"

#include "transfer/send_host.h"

#include <QSet>

#include <algorithm>

namespace {

const QString kStaysInOutbox = QString::fromUtf8("Le message reste dans le classeur « Sortie ».");
const QString kThoseStayInOutbox = QString::fromUtf8("Ces messages restent dans le classeur « Sortie ».");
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
    case SMTPSocket::Failure::LineTooLong:
    case SMTPSocket::Failure::ReplyTooLong:
        return QString::fromUtf8("Le serveur d'envoi %1 envoie une réponse sans fin.").arg(quotedServer);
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

// What a refusal for good means for the user, by the server's reply code and the step it refused, for one message
// or for several.
QString refusalReason(int code, SMTPSocket::Refused step, bool several)
{
    switch (code) {
    case 550:
    case 551:
    case 553:
        return QString::fromUtf8("le serveur d'envoi a refusé une adresse. Vérifiez l'adresse de chaque destinataire, "
                                 "et votre adresse dans les Préférences, puis relancez l'envoi.");
    case 552:
        // More than the server will keep: the message's own size when its data is refused; answered to a
        // recipient, that recipient's mailbox is full, as the server's reply tells, and attachments are not at fault.
        if (step == SMTPSocket::Refused::Message)
            return several ? QString::fromUtf8("le serveur d'envoi les trouve trop volumineux. Retirez ou réduisez "
                                               "leurs pièces jointes dans de nouveaux messages.")
                           : QString::fromUtf8("le serveur d'envoi le trouve trop volumineux. Retirez ou réduisez ses "
                                               "pièces jointes dans un nouveau message.");
        if (step == SMTPSocket::Refused::Recipient)
            return several ? QString::fromUtf8("le serveur d'envoi a refusé un de leurs destinataires.")
                           : QString::fromUtf8("le serveur d'envoi a refusé un de ses destinataires.");
        break;
    default:
        break;
    }
    return (several ? QString::fromUtf8("le serveur d'envoi les a refusés.")
                    : QString::fromUtf8("le serveur d'envoi l'a refusé."))
           + QString::fromUtf8(" Si le refus se répète, transmettez la réponse ci-dessous à votre fournisseur de "
                               "messagerie.");
}

// The messages that met one refusal, named by their subjects.
QString refusalText(int code, SMTPSocket::Refused step, const QStringList &subjects)
{
    if (subjects.size() == 1)
        return QString::fromUtf8("Le message « %1 » n'a pas été envoyé à tous ses destinataires : ").arg(subjects.first())
               + refusalReason(code, step, false);
    QStringList named;
    for (const QString &subject : subjects)
        named << QString::fromUtf8("« %1 »").arg(subject);
    const QString last = named.takeLast();
    return QString::fromUtf8("Les messages %1 et %2 n'ont pas été envoyés à tous leurs destinataires : ")
               .arg(named.join(QStringLiteral(", ")), last)
           + refusalReason(code, step, true);
}

} // namespace

smtp::smtp(SendHost &host, const Clock &clock, QObject *parent) : SMTPSocket(clock, parent), m_host(host)
{
    connect(this, &SMTPSocket::messageSent, this, &smtp::FormSent);
    connect(this, &SMTPSocket::serverError, this, &smtp::ServerError);
    connect(this, &SMTPSocket::needMessages, this, [this] {
        if (m_stopReason.isEmpty() && !m_finishing)
            queueNextEntry();
    });
    connect(this, &SMTPSocket::mailSent, this, &smtp::MailSent);
    connect(this, &SMTPSocket::sessionFailed, this, &smtp::SessionFailed);
}

void smtp::startRun()
{
    Messages.clear();
    m_pending.clear();
    m_refusals.clear();
    m_reports.clear();
    m_stopReason.clear();
    m_finishing = false;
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
                                 "les Préférences."));
        return;
    }
    SendMail();
}

bool smtp::finishSoon()
{
    if (!fSendnProgress || !awaitingDataAnswer())
        return false;
    m_finishing = true;
    // The entry's forms behind the one the server is taking wait for the next run, which sends only those.
    Messages.resize(1);
    m_pending.resize(1);
    return true;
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
    const Pending form = m_pending.takeFirst();
    const QString problem = m_host.formSent(form.entry, form.mode);
    if (!problem.isEmpty())
        m_reports.append(problem);
}

void smtp::ServerError(int code, const QString &reply, const OutgoingMail & /*message*/, SMTPSocket::Refused step)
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
        return;
    }
    const Pending form = m_pending.takeFirst();
    auto same = std::find_if(m_refusals.begin(), m_refusals.end(),
                             [&](const Refusal &r) { return r.reply == reply && r.step == step; });
    if (same == m_refusals.end())
        same = m_refusals.insert(m_refusals.end(), {code, step, reply, {}, {}});
    // An entry whose forms met the same reply is named once.
    if (!same->entries.contains(form.entry)) {
        same->entries << form.entry;
        same->subjects << form.subject;
    }
}

void smtp::MailSent()
{
    endRun(m_stopReason);
}

void smtp::SessionFailed(SMTPSocket::Failure failure, const QString &detail)
{
    Messages.clear();
    m_pending.clear();
    // A server that said why it stops (421) closes the line after it: its reply tells why, not the line.
    endRun(m_stopReason.isEmpty() ? failureText(failure, Address, detail) : m_stopReason);
}

// Every refusal for good of the run: the messages that met the same reply named together, then the reply.
QString smtp::refusalsText() const
{
    QStringList paragraphs;
    QSet<QString> entries;
    for (const Refusal &refusal : m_refusals) {
        paragraphs << refusalText(refusal.code, refusal.step, refusal.subjects) + serverReply(refusal.reply);
        entries.unite(QSet<QString>(refusal.entries.begin(), refusal.entries.end()));
    }
    paragraphs << (entries.size() == 1 ? kStaysInOutbox : kThoseStayInOutbox);
    return paragraphs.join(QStringLiteral("\n\n"));
}

void smtp::endRun(const QString &failure)
{
    fSendnProgress = false;
    m_host.statusmessage(QString());
    m_host.statusball(false);
    QStringList boxes = std::exchange(m_reports, {});
    // What the server refused and why the run ended, in one box.
    QStringList run;
    if (!m_refusals.isEmpty())
        run << refusalsText();
    if (!failure.isEmpty())
        run << failure + QStringLiteral("\n\n") + kAllStayInOutbox;
    m_refusals.clear();
    if (!run.isEmpty())
        boxes << run.join(QStringLiteral("\n\n"));
    for (const QString &box : boxes)
        m_host.messageBox(box);
    emit runEnded();
}
