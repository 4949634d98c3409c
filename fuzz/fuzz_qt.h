#pragma once

#include <QCoreApplication>

// The application object that Qt code expects, made once per process and kept to its end.
inline void ensureQtApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *const application = new QCoreApplication(argc, argv);
    (void)application;
}
