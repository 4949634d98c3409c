/*
 * Resolves the host's service functions through a resolver callback and forwards each library call
 * to the matching one. resolvePluginServices must succeed first, since every forwarder calls its
 * stored pointer directly. The resolved set lives in one file-scope struct.
 */
#include "plugin_services.h"

namespace zelkit {

namespace {

// The host's entry points start null until found, so a missing one can be detected.
struct HostServices
{
    PluginRegisterVersionProc registerVersion = nullptr;
    PluginRegisterClassProc registerClass = nullptr;
    PluginBuildStringProc buildString = nullptr;
    PluginCStringProc cString = nullptr;
    PluginGetClassDataProc getClassData = nullptr;
};

// Set once at load, before any method can be called; read-only afterwards.
HostServices services;

template <typename Proc>
Proc lookUp(PluginResolver resolver, const char *name)
{
    // The resolver gives an untyped address; the cast gives it the signature declared for that
    // service.
    return reinterpret_cast<Proc>(resolver(name));
}

} // namespace

bool resolvePluginServices(PluginResolver resolver)
{
    // Filled locally and copied in only when complete, so a failed resolution leaves the stored
    // services unchanged.
    HostServices found;
    if (resolver) {
        found.registerVersion = lookUp<PluginRegisterVersionProc>(resolver, PLUGIN_SERVICE_REGISTER_VERSION);
        found.registerClass = lookUp<PluginRegisterClassProc>(resolver, PLUGIN_SERVICE_REGISTER_CLASS);
        found.buildString = lookUp<PluginBuildStringProc>(resolver, PLUGIN_SERVICE_BUILD_STRING);
        found.cString = lookUp<PluginCStringProc>(resolver, PLUGIN_SERVICE_CSTRING);
        found.getClassData = lookUp<PluginGetClassDataProc>(resolver, PLUGIN_SERVICE_GET_CLASS_DATA);
    }
    // A null resolver leaves every pointer null, so it also returns false here.
    if (!found.registerVersion || !found.registerClass || !found.buildString || !found.cString
        || !found.getClassData)
        return false;
    services = found;
    return true;
}

void RegisterPluginVersion(int32_t version)
{
    services.registerVersion(version);
}

void REALRegisterClass(PluginClassRecord *record)
{
    services.registerClass(record);
}

PluginString REALBuildString(const void *bytes, size_t length)
{
    return services.buildString(bytes, length);
}

const char *REALCString(PluginString text)
{
    return services.cString(text);
}

void *REALGetClassData(PluginObject instance, PluginClassRecord *record)
{
    return services.getClassData(instance, record);
}

void SetClassConsoleSafe(PluginClassRecord *record)
{
    // Sets only the console-safe bit and keeps the record's other flags.
    record->flags |= PLUGIN_CLASS_FLAG_CONSOLE_SAFE;
}

void setResult(PluginString *result, std::string_view bytes)
{
    *result = REALBuildString(bytes.data(), bytes.size());
}

} // namespace zelkit
