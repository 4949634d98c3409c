// An SMTP session against a server whose replies are the input: two messages, the first with two
// recipients, sent with authentication when the server offers it.
#include "fuzz_qt.h"
#include "platform/smtpsocket.h"
#include "platform/testing/fakeclock.h"
#include "scripted_server.h"

#include <QDateTime>
#include <QEventLoop>

#include <cstddef>
#include <cstdint>

namespace {

// The body holds a line that is a lone point, the line that ends a message's data in SMTP.
OutgoingMail message(const QString &to)
{
    OutgoingMail mail;
    mail.FromAddress = QStringLiteral("dupont@exemple.fr");
    mail.AddRecipient(to);
    mail.Subject = QStringLiteral("Résultats");
    mail.BodyPlainText = QStringLiteral("Bonjour,\r\n.\r\nCordialement\r\n");
    return mail;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // It is static, so every input runs at the same fixed moment.
    static const FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    const ScriptedSession session(data, size);

    SMTPSocket client(clock);
    client.Address = QStringLiteral("127.0.0.1");
    // This is the port of the server shared by the whole process, which answers the next
    // connection with this input.
    client.Port = session.port();
    client.Username = QStringLiteral("dupont");
    client.Password = QStringLiteral("secret");
    OutgoingMail first = message(QStringLiteral("martin@exemple.fr"));
    first.AddCCRecipient(QStringLiteral("Durand <durand@exemple.fr>"));
    // The CC recipient gives the first message its second recipient; the second message has one.
    client.Messages = {first, message(QStringLiteral("leroy@exemple.fr"))};

    QEventLoop loop;
    QObject::connect(&client, &SMTPSocket::mailSent, &loop, &QEventLoop::quit);
    // Either signal ends the wait. If the client emits neither, exec never returns.
    QObject::connect(&client, &SMTPSocket::sessionFailed, &loop, &QEventLoop::quit);
    client.SendMail();
    // The server's writes and the client's reads both run in this loop, in this thread.
    loop.exec();
    return 0;
}
