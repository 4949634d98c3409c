#pragma once

#include "zelkit/plugin_interface.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <memory>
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

// The strings of one call into a plug-in: the arguments the host hands it and the results the plug-in builds
// meanwhile. Arguments share the caller's bytes: a whole text crosses without a copy, and the host keeps nothing of
// it (a password included) once the call is over. Results belong to the call until taken; those not taken are
// wiped and freed with it.
class PluginCallStrings
{
public:
    PluginCallStrings();
    ~PluginCallStrings();
    PluginCallStrings(const PluginCallStrings &) = delete;
    PluginCallStrings &operator=(const PluginCallStrings &) = delete;

    // An argument, which the plug-in only reads.
    PluginString make(const QByteArray &bytes);
    // A string's bytes, handed over without a copy ("" for none); the string is then empty.
    static QByteArray take(PluginString text);

private:
    friend struct PluginHostServices;
    PluginString adopt(QByteArray bytes, bool built);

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
