/*
 * Checks PrivateRuntimeDir: with XDG_RUNTIME_DIR set it makes nothing and leaves the variable
 * alone; unset, it creates an owner-only folder, exports it so Qt's runtime location takes it
 * without logging anything, and removes it on destruction.
 */
#include "app/private_runtime_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace {

// Filled by recordMessage only while it is the installed handler, and cleared before that capture.
QStringList g_messages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

// Started outside a desktop session, the program gets a runtime folder that Qt takes without a warning,
// and leaves nothing behind; a session's own folder is left alone.
TEST(PrivateRuntimeDir, MadeOnlyOutsideASessionPrivateAndRemovedAfter)
{
    const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(session.isEmpty()) << "the test session provides one";
    {
        const PrivateRuntimeDir kept;
        EXPECT_TRUE(kept.path().isEmpty());
        EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), session);
    }

    qunsetenv("XDG_RUNTIME_DIR");
    QString made;
    {
        const PrivateRuntimeDir own;
        made = own.path();
        ASSERT_FALSE(made.isEmpty());
        EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(made));
        const QFileInfo info(made);
        EXPECT_EQ(info.ownerId(), ::getuid());
        // The User bits describe the current user's access and are masked out; what remains must
        // be exactly owner read, write and execute.
        EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        qInstallMessageHandler(previous);
        EXPECT_EQ(runtime, made);
        EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('\n').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(made));
    // Puts the session's folder back so later tests find it.
    qputenv("XDG_RUNTIME_DIR", session);
}

} // namespace
