#include "platform/pluginhost.h"

#include "zelkit/huge_pages.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>

// A host string: bytes with a NUL after them (a QByteArray keeps one), so that the plug-in reads them as a C string.
// built: made by the plug-in, so that no one else holds the bytes.
struct PluginStringData
{
    QByteArray bytes;
    bool built = false;
};

namespace {

// The host whose library is running its entry, and the call whose strings are being made; the
// plug-in's services are plain functions, and everything runs on one thread.
PluginHost *loadingHost = nullptr;
PluginCallStrings *currentCall = nullptr;

} // namespace

// The services handed to the plug-in through its resolver.
struct PluginHostServices
{
    static void registerVersion(int32_t version)
    {
        if (loadingHost)
            loadingHost->m_announcedVersion = version;
    }

    static void registerClass(PluginClassRecord *record)
    {
        if (!loadingHost || !record || record->version != PLUGIN_INTERFACE_VERSION || !record->name)
            return;
        // Objects are the instance data itself.
        record->dataOffset = 0;
        loadingHost->m_classes.push_back(record);
    }

    static PluginString buildString(const void *bytes, size_t length)
    {
        // Every call into the plug-in runs inside a PluginCallStrings, which owns what is built.
        if (!currentCall)
            return nullptr;
        // A whole text may be hundreds of megabytes: its copy is backed by huge pages before it is written.
        QByteArray copy(static_cast<qsizetype>(length), Qt::Uninitialized);
        zelkit::adviseHugePages(copy.data(), length);
        if (length > 0)
            std::memcpy(copy.data(), bytes, length);
        return currentCall->adopt(std::move(copy), true);
    }

    static const char *cString(PluginString text) { return text ? text->bytes.constData() : ""; }

    static void *getClassData(PluginObject instance, PluginClassRecord *record)
    {
        return reinterpret_cast<std::byte *>(instance) + record->dataOffset;
    }

    static void *resolve(const char *name)
    {
        if (!name)
            return nullptr;
        const struct
        {
            const char *name;
            void *service;
        } services[] = {
            {PLUGIN_SERVICE_REGISTER_VERSION, reinterpret_cast<void *>(&registerVersion)},
            {PLUGIN_SERVICE_REGISTER_CLASS, reinterpret_cast<void *>(&registerClass)},
            {PLUGIN_SERVICE_BUILD_STRING, reinterpret_cast<void *>(&buildString)},
            {PLUGIN_SERVICE_CSTRING, reinterpret_cast<void *>(&cString)},
            {PLUGIN_SERVICE_GET_CLASS_DATA, reinterpret_cast<void *>(&getClassData)},
        };
        for (const auto &service : services) {
            if (std::strcmp(service.name, name) == 0)
                return service.service;
        }
        return nullptr;
    }
};

PluginHost::~PluginHost()
{
    if (m_library.isLoaded())
        m_library.unload();
}

bool PluginHost::load(const QString &libraryPath)
{
    const QString name = QFileInfo(libraryPath).fileName();
    m_library.setFileName(libraryPath);
    if (!m_library.load()) {
        m_error = QStringLiteral("Le module « %1 » ne peut pas être chargé : %2").arg(name, m_library.errorString());
        return false;
    }
    const auto entry = reinterpret_cast<PluginMainProc>(m_library.resolve(PLUGIN_ENTRY_NAME));
    if (!entry) {
        m_error = QStringLiteral("Le module « %1 » n'est pas un module de l'application (point d'entrée %2 absent).")
                      .arg(name, QLatin1String(PLUGIN_ENTRY_NAME));
        return false;
    }
    PluginCallStrings strings;
    loadingHost = this;
    entry(&PluginHostServices::resolve);
    loadingHost = nullptr;
    if (m_announcedVersion != PLUGIN_INTERFACE_VERSION) {
        m_error = QStringLiteral("Le module « %1 » annonce la version %2 de l'interface des modules ; la version %3 est "
                                 "attendue.")
                      .arg(name)
                      .arg(m_announcedVersion)
                      .arg(PLUGIN_INTERFACE_VERSION);
        return false;
    }
    return true;
}

const PluginClassRecord *PluginHost::findClass(const char *className) const
{
    const auto found = std::find_if(m_classes.begin(), m_classes.end(), [className](const PluginClassRecord *record) {
        return std::strcmp(record->name, className) == 0;
    });
    return found == m_classes.end() ? nullptr : *found;
}

PluginProc PluginHost::bind(const QByteArray &fullName) const
{
    const qsizetype dot = fullName.indexOf('.');
    if (dot < 0)
        return nullptr;
    const PluginClassRecord *record = findClass(fullName.left(dot).constData());
    if (!record)
        return nullptr;
    const QByteArray member = fullName.mid(dot + 1);
    if (member == "__init")
        return reinterpret_cast<PluginProc>(record->initializer);
    if (member == "__exit")
        return reinterpret_cast<PluginProc>(record->finalizer);
    for (uint32_t i = 0; i < record->methodCount; ++i) {
        const PluginMethodEntry &method = record->methods[i];
        if (method.declaration && member == method.declaration)
            return method.function;
    }
    return nullptr;
}

PluginCallStrings::PluginCallStrings()
    : m_enclosing(currentCall)
{
    currentCall = this;
}

PluginCallStrings::~PluginCallStrings()
{
    currentCall = m_enclosing;
    // A result that was not taken may hold a secret: leave nothing of it in freed memory.
    for (const auto &text : m_strings)
        if (text->built && !text->bytes.isEmpty())
            explicit_bzero(text->bytes.data(), static_cast<size_t>(text->bytes.size()));
}

PluginString PluginCallStrings::make(const QByteArray &bytes)
{
    return adopt(bytes.isNull() ? QByteArray("") : bytes, false);
}

PluginString PluginCallStrings::adopt(QByteArray bytes, bool built)
{
    m_strings.push_back(std::make_unique<PluginStringData>(PluginStringData{std::move(bytes), built}));
    return m_strings.back().get();
}

QByteArray PluginCallStrings::take(PluginString text)
{
    return text ? std::exchange(text->bytes, QByteArray()) : QByteArray();
}

PluginObjectHandle::PluginObjectHandle(const PluginClassRecord &record, PluginObjectProc initializer,
                                       PluginObjectProc finalizer)
    : m_storage(new std::byte[record.dataOffset + std::max<size_t>(record.dataSize, 1)]())
    , m_finalizer(finalizer)
{
    if (initializer)
        initializer(get());
}

PluginObjectHandle::~PluginObjectHandle()
{
    if (m_finalizer)
        m_finalizer(get());
}
