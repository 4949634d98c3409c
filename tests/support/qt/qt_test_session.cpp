/*
 * Prepares the process for Qt widget tests. The offscreen platform is used unless QT_QPA_PLATFORM
 * already names one, and XDG_RUNTIME_DIR points to a private, owner-only folder.
 */
#include "qt_test_session.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace zeltest {

QtTestSession::QtTestSession()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QFile::setPermissions(m_runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", QDir::toNativeSeparators(m_runtimeDir.path()).toLocal8Bit().constData(), 1);
}

} // namespace zeltest
