// A plug-in whose one method is declared with a text that differs from the client's by one blank.
#include "zelkit/plugin_interface.h"

namespace {

void fakeSha1(PluginObject, PluginString, PluginString *) {}
void noop(PluginObject) {}

const PluginMethodEntry methods[] = {
    {reinterpret_cast<PluginProc>(fakeSha1), nullptr, "RBSha1 (donnees as String,  ByRef resultat as string)",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
};

PluginClassRecord record = [] {
    PluginClassRecord r{};
    r.version = PLUGIN_INTERFACE_VERSION;
    r.name = "ZelvaronClass";
    r.dataSize = 1;
    r.initializer = noop;
    r.finalizer = noop;
    r.methods = methods;
    r.methodCount = 1;
    r.interfaces = "";
    return r;
}();

} // namespace

extern "C" void REALPluginMain(PluginResolver resolver)
{
    reinterpret_cast<PluginRegisterVersionProc>(resolver(PLUGIN_SERVICE_REGISTER_VERSION))(PLUGIN_INTERFACE_VERSION);
    reinterpret_cast<PluginRegisterClassProc>(resolver(PLUGIN_SERVICE_REGISTER_CLASS))(&record);
}
