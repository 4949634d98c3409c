#pragma once

#include "zelkit/plugin_interface.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <memory>
#include <string>
#include <vector>

// Loads a plug-in library, answers its service resolver, keeps the classes it registers and binds
// their methods by declaration text.
class PluginHost
{
public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost &) = delete;
    PluginHost &operator=(const PluginHost &) = delete;

    // Loads the library and runs its entry. False, with errorString(), when the library cannot be
    // loaded, has no entry, or does not announce the interface version.
    bool load(const QString &libraryPath);
    QString errorString() const { return m_error; }

    const PluginClassRecord *findClass(const char *className) const;

    // The entry named "<class>.<declaration>" (exact text), "<class>.__init" or "<class>.__exit";
    // null when nothing matches.
    PluginProc bind(const QByteArray &fullName) const;

private:
    friend struct PluginHostServices;

    QLibrary m_library;
    QString m_error;
    int32_t m_announcedVersion = 0;
    std::vector<PluginClassRecord *> m_classes;
};

// The strings of one call into a plug-in: the arguments the host makes and the results the
// plug-in builds meanwhile. While it exists, strings the plug-in builds belong to it; they are
// wiped and freed with it, so results are copied out before.
class PluginCallStrings
{
public:
    PluginCallStrings();
    ~PluginCallStrings();
    PluginCallStrings(const PluginCallStrings &) = delete;
    PluginCallStrings &operator=(const PluginCallStrings &) = delete;

    PluginString make(const QByteArray &bytes);
    // An argument that the plug-in only reads, shared with the caller rather than copied, and not wiped: for large
    // texts that hold no secret of the call (a received message, which is on the disk anyway).
    PluginString lend(const QByteArray &bytes);
    // A copy of a string's bytes ("" for none).
    static QByteArray bytes(PluginString text);

private:
    friend struct PluginHostServices;
    PluginString adopt(std::string bytes);

    std::vector<std::unique_ptr<PluginStringData>> m_strings;
    PluginCallStrings *m_enclosing;
};

// An object of a plug-in class for the time of one operation: initialized when made, finalized
// when it goes.
class PluginObjectHandle
{
public:
    PluginObjectHandle(const PluginClassRecord &record, PluginObjectProc initializer, PluginObjectProc finalizer);
    ~PluginObjectHandle();
    PluginObjectHandle(const PluginObjectHandle &) = delete;
    PluginObjectHandle &operator=(const PluginObjectHandle &) = delete;

    PluginObject get() const { return reinterpret_cast<PluginObject>(m_storage.get()); }

private:
    std::unique_ptr<std::byte[]> m_storage;
    PluginObjectProc m_finalizer;
};
