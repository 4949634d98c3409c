/*
 * When XDG_RUNTIME_DIR is unset, creates an owner-only temporary folder and points the variable at
 * it. The folder belongs to this object and lasts as long as it does.
 */
#include "app/private_runtime_dir.h"

#include <QDir>
#include <QFile>

PrivateRuntimeDir::PrivateRuntimeDir()
{
    // A runtime folder already set is left alone.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelmora-runtime-XXXXXX"));
    // Only the owner may enter it, as the runtime folder's rules require.
    if (!dir->isValid()
        || !QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return;
    // Set only after the permissions have been applied.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    m_dir = std::move(dir);
}

QString PrivateRuntimeDir::path() const
{
    return m_dir ? m_dir->path() : QString();
}
