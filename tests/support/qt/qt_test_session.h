#pragma once

#include <QTemporaryDir>

namespace zeltest {

// What every widget test process needs before its application object exists: no display, and a
// private runtime folder instead of the user's session. Suites whose application object is a
// subclass of QApplication make one of these in their own main().
class QtTestSession
{
public:
    QtTestSession();

private:
    QTemporaryDir m_runtimeDir;
};

} // namespace zeltest
