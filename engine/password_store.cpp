/*
 * Implements the keyring store with QtKeychain jobs under one service name, turning each
 * asynchronous job into a blocking call through a local event loop.
 */
#include "engine/password_store.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>

namespace {

const QString kService = QStringLiteral("Zelmora-A");

// Keyring jobs report through a signal; the engine needs the answer before it goes on.
void runToEnd(QKeychain::Job &job)
{
    QEventLoop loop;
    // This flag covers a job that signals finished during start(); without it, exec would wait for
    // a signal that has already come.
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
}

} // namespace

bool KeyringPasswordStore::available() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // A bus without an interface gives false before the service query is made.
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

std::optional<QString> KeyringPasswordStore::read(const QString &account)
{
    QKeychain::ReadPasswordJob job(kService);
    // Auto-delete is off because the job lives on the stack and is read after it finishes.
    job.setAutoDelete(false);
    job.setKey(account);
    runToEnd(job);
    // Every keychain error, a missing entry included, comes back as nothing.
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeyringPasswordStore::write(const QString &account, const QString &password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(account);
    job.setTextData(password);
    runToEnd(job);
    return job.error() == QKeychain::NoError;
}
