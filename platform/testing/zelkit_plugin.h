#pragma once

#include "platform/zelvaron.h"

#include <QtGlobal>

#include <memory>

// The real plug-in library of this build (ZEL_PLUGIN_PATH, given to every test suite), loaded once for
// the whole test program, as the client loads it at start-up.
inline const ZelvaronPlugin &zelkitPlugin()
{
    static const std::unique_ptr<ZelvaronPlugin> plugin = [] {
        QString error;
        auto loaded = ZelvaronPlugin::load(QStringLiteral(ZEL_PLUGIN_PATH), error);
        if (!loaded)
            qFatal("%s", qPrintable(error));
        return loaded;
    }();
    return *plugin;
}
