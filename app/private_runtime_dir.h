#pragma once

#include <QTemporaryDir>

#include <memory>

// The per-user runtime folder (XDG_RUNTIME_DIR) that a desktop session provides. Started outside one (a bare
// terminal, su, a virtual display), the program makes a private folder of its own for its run, as Qt would
// otherwise do with a warning on every start. Made before the application object, removed when it goes.
class PrivateRuntimeDir
{
public:
    PrivateRuntimeDir();

    // The folder made for this run; empty when the session had one.
    QString path() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
