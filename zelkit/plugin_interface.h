/*
 * The plug-in interface between the client's plug-in host and a plug-in library.
 *
 * Plain C, shared by both sides. The host loads the library, calls its one exported entry
 * REALPluginMain with a resolver of host services, and the library registers its classes through
 * those services. The host then binds each method by the text "<class>.<declaration>", and the
 * initializer and finalizer as "<class>.__init" and "<class>.__exit". Only strings and 32-bit
 * integers cross: strings are host objects, read by the library as NUL-terminated bytes and
 * built by it from bytes and a length; the host owns every string, including those the library
 * builds.
 */
#ifndef ZELKIT_PLUGIN_INTERFACE_H
#define ZELKIT_PLUGIN_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Version of the class and method records below; the host refuses any other. */
#define PLUGIN_INTERFACE_VERSION 9

/* Flags of a class record and of a method entry: usable without a user interface. */
#define PLUGIN_CLASS_FLAG_CONSOLE_SAFE 4u
#define PLUGIN_METHOD_FLAG_CONSOLE_SAFE 4u

/* Opaque host objects: a string and an instance of a registered class. */
typedef struct PluginStringData *PluginString;
typedef struct PluginObjectData *PluginObject;

/* A method, stored untyped; whoever binds it casts it to the signature its declaration states:
 * the instance first, then the declared arguments in order. "x as string" is a PluginString,
 * "x as integer" an int32_t, "byref" a pointer to either; "as integer" returns int32_t,
 * "as string" returns a PluginString, no "as" returns nothing. */
typedef void (*PluginProc)(void);
typedef void (*PluginObjectProc)(PluginObject instance);

typedef struct PluginMethodEntry {
    PluginProc function;
    PluginProc setter;          /* not used: NULL */
    const char *declaration;    /* bound by exact text */
    uint32_t flags;
} PluginMethodEntry;

/* One class, handed once to the class registration service; kept alive by the library. */
typedef struct PluginClassRecord {
    uint32_t version;                 /* PLUGIN_INTERFACE_VERSION */
    const char *name;
    const char *superName;            /* NULL: no superclass */
    uint32_t dataSize;                /* bytes of instance data per object */
    size_t dataOffset;                /* filled by the host: where the instance data lies in an object */
    PluginObjectProc initializer;
    PluginObjectProc finalizer;
    const void *properties;
    uint32_t propertyCount;
    const PluginMethodEntry *methods;
    uint32_t methodCount;
    const void *events;
    uint32_t eventCount;
    const void *eventInstances;
    uint32_t eventInstanceCount;
    const char *interfaces;           /* names of implemented interfaces, comma separated */
    const void *bindings;
    uint32_t bindingCount;
    const void *constants;
    uint32_t constantCount;
    uint32_t flags;                   /* PLUGIN_CLASS_FLAG_* */
    const void *sharedProperties;
    uint32_t sharedPropertyCount;
    const PluginMethodEntry *sharedMethods;
    uint32_t sharedMethodCount;
} PluginClassRecord;

/* Host services, each looked up by its name through the resolver. */
#define PLUGIN_SERVICE_REGISTER_VERSION "RegisterPluginVersion"
#define PLUGIN_SERVICE_REGISTER_CLASS "PluginRegisterClass"
#define PLUGIN_SERVICE_BUILD_STRING "REALBuildString"
#define PLUGIN_SERVICE_CSTRING "REALCString"
#define PLUGIN_SERVICE_GET_CLASS_DATA "REALGetClassData"

typedef void (*PluginRegisterVersionProc)(int32_t version);
typedef void (*PluginRegisterClassProc)(PluginClassRecord *record);
/* A new host string holding a copy of the bytes. */
typedef PluginString (*PluginBuildStringProc)(const void *bytes, size_t length);
/* The string's bytes, NUL-terminated, valid while the string lives; "" for NULL. */
typedef const char *(*PluginCStringProc)(PluginString text);
/* The instance data of an object of the given class. */
typedef void *(*PluginGetClassDataProc)(PluginObject instance, PluginClassRecord *record);

typedef void *(*PluginResolver)(const char *serviceName);

/* The library's one exported entry, looked up by this name. */
#define PLUGIN_ENTRY_NAME "REALPluginMain"
typedef void (*PluginMainProc)(PluginResolver resolver);

#ifdef __cplusplus
}
#endif

#endif /* ZELKIT_PLUGIN_INTERFACE_H */
