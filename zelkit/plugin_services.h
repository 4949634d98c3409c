#pragma once

// The library's side of the plug-in interface: the host services, resolved once when the host
// loads the library, and the marshalling of strings across the boundary.

#include "plugin_interface.h"

#include <cstddef>
#include <string_view>

namespace zelkit {

// Looks up every host service; false (and nothing usable) when the host lacks one.
bool resolvePluginServices(PluginResolver resolver);

void RegisterPluginVersion(int32_t version);
void REALRegisterClass(PluginClassRecord *record);
PluginString REALBuildString(const void *bytes, size_t length);
const char *REALCString(PluginString text);
void *REALGetClassData(PluginObject instance, PluginClassRecord *record);

// Marks a class usable without a user interface; done before it is registered.
void SetClassConsoleSafe(PluginClassRecord *record);

// A by-reference string result: a new host string with these bytes. A C string ends at its NUL.
void setResult(PluginString *result, std::string_view bytes);
inline void setResult(PluginString *result, const char *text) { setResult(result, std::string_view(text)); }

} // namespace zelkit
