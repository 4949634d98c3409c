// A POP3 session against a server whose replies are the input: the client logs in, counts, lists the sizes and the
// unique ids when offered, retrieves and deletes up to three messages and quits, as a collection does.
#include "fuzz_qt.h"
#include "platform/pop3socket.h"
#include "scripted_server.h"

#include <QEventLoop>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

constexpr int kMostRetrieved = 3;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ScriptedSession session(data, size);

    POP3Socket client;
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = session.port();
    client.username = QStringLiteral("dupont");
    client.password = QStringLiteral("secret");
    // APOP when the greeting carries a time stamp, as an account may ask.
    client.encryptPassword = size > 0 && data[size - 1] % 2 == 1;
    // Half the inputs meet a bound on messages small enough to reach it: a message is then passed over, from its
    // start or once it passes it.
    if (size > 1 && data[size - 2] >= 128)
        client.maxMessageBytes = 16 + (data[size - 2] - 128) * 8;
    // Half meet listings that keep the highest two messages counted only.
    if (size > 2 && data[size - 3] >= 128)
        client.maxListedMessages = 2;

    QEventLoop loop;
    int count = 0;
    int next = 1;
    bool listing = false;
    // Each retrieval waits for the replies before it, unless the server announced PIPELINING: then all are
    // asked at once and the deletions follow as the messages come; QUIT once every reply is in.
    const auto nextCommands = [&] {
        while (next <= count && (client.pipeliningOffered() || client.pendingReplies() == 0))
            client.RetrieveMessage(next++);
        if (next > count && client.pendingReplies() == 0)
            client.DisconnectFromServer();
    };
    QObject::connect(&client, &POP3Socket::loginSuccessful, &loop, [&] { client.CountMessages(); });
    QObject::connect(&client, &POP3Socket::messageCount, &loop, [&](qint64 messages) {
        count = static_cast<int>(std::clamp<qint64>(messages, 0, kMostRetrieved));
        listing = true;
        client.ListSizes();
    });
    QObject::connect(&client, &POP3Socket::messageSizes, &loop, [&] {
        listing = false;
        if (client.uniqueIdsOffered())
            client.ListUniqueIds();
        else
            nextCommands();
    });
    QObject::connect(&client, &POP3Socket::uniqueIds, &loop, nextCommands);
    QObject::connect(&client, &POP3Socket::messageTooLarge, &loop, nextCommands);
    QObject::connect(&client, &POP3Socket::messageReceived, &loop, [&](int number, const EmailMessage &message) {
        message.Attachments().size();
        client.DeleteMessage(number);
        nextCommands();
    });
    QObject::connect(&client, &POP3Socket::messageDeleted, &loop, nextCommands);
    // A server that does not list the sizes is asked for the messages all the same, as the run does.
    QObject::connect(&client, &POP3Socket::serverError, &loop, [&](POP3Socket::Failure failure, const QString &, int) {
        if (std::exchange(listing, false) && failure == POP3Socket::Failure::NegativeReply)
            nextCommands();
        else
            client.DisconnectFromServer();
    });
    QObject::connect(&client, &POP3Socket::disconnected, &loop, &QEventLoop::quit);
    client.Connect();
    loop.exec();
    return 0;
}
