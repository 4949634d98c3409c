// The plug-in class ZelvaronClass: its registration with the host and its 14 methods. Each method
// takes its string arguments as NUL-terminated bytes, hands every string result back as a new
// host string, and keeps nothing between calls.

#include "cryptinterface.h"
#include "cryptopj.h"
#include "cryptounix.h"
#include "default_locations.h"
#include "hexa_check.h"
#include "mimeBrevanne.h"
#include "mimeHeaderWords.h"
#include "parseurMime2/newParseurInterface.h"
#include "plugin_interface.h"
#include "plugin_services.h"
#include "status.h"
#include "tessarin2.h"

#include <mbedtls/sha1.h>

#include <cstring>
#include <string>
#include <string_view>

namespace zelkit {

namespace {

// Every string argument below reaches its callee through this C-string view of the host's string.
const char *text(PluginString argument)
{
    return REALCString(argument);
}

// Both results, or both empty when the cipher failed.
void setTextResults(int32_t status, PluginString *textResult, const std::string &textValue,
                    PluginString *identifierResult, const std::string &identifierValue)
{
    // Views: a whole text is copied once, into the host's string.
    setResult(textResult, status == kOk ? std::string_view(textValue) : std::string_view());
    setResult(identifierResult, status == kOk ? std::string_view(identifierValue) : std::string_view());
}

int32_t RBCrypterMem4(PluginObject, PluginString rdonnees, PluginString *rresultat, PluginString rusername,
                      PluginString rkeyfolderpath, PluginString rfieldto, PluginString rparam, PluginString *rmessageid)
{
    std::string armoured;
    std::string identifier;
    // This entry has no cc or bcc arguments, so both are passed empty, and the identifier is
    // always requested.
    const int32_t status = crypterMem4(text(rdonnees), armoured, text(rusername), text(rkeyfolderpath),
                                       text(rfieldto), "", "", text(rparam), &identifier);
    setTextResults(status, rresultat, armoured, rmessageid, identifier);
    return status;
}

int32_t RBDecrypterMem4(PluginObject, PluginString rdonnees, PluginString *rresultat, PluginString rkeyfolderpath,
                        PluginString *rmessageid)
{
    std::string clear;
    std::string identifier;
    const int32_t status = decrypterMem4(text(rdonnees), clear, text(rkeyfolderpath), identifier);
    setTextResults(status, rresultat, clear, rmessageid, identifier);
    return status;
}

// The container has one format; the format argument changes nothing.
int32_t RBCrypterPieceJointe2(PluginObject, PluginString rfileNameSourceFile, PluginString rfileNameDestFile,
                              PluginString rusername, PluginString rkeyfolderpath, PluginString rfieldto, int32_t)
{
    return ZELCrypterPieceJointe2(text(rfileNameSourceFile), text(rfileNameDestFile), text(rusername),
                                  text(rkeyfolderpath), text(rfieldto), false);
}

int32_t RBDecrypterPieceJointe2(PluginObject, PluginString rfileNameSourceFile, PluginString rpathDestFiles,
                                PluginString rkeyfolderpath)
{
    return ZELDecrypterPJ(text(rfileNameSourceFile), text(rpathDestFiles), text(rkeyfolderpath), false);
}

int32_t RBGetCRC32(PluginObject, PluginString rusername, PluginString rkeyfolderpath, int32_t ryearverif,
                   int32_t *crcshouldbe, int32_t *rcrcfound)
{
    uint32_t stored = 0;
    uint32_t computed = 0;
    // A temporary TypUtilsUnix serves the one call, and ryearverif is passed through unchanged. A
    // CRC of 0xFFFFFFFF reaches the client as -1.
    const int32_t status = TypUtilsUnix().GetCRC32(text(rusername), text(rkeyfolderpath), ryearverif, stored, computed);
    // The client's integers are signed: a CRC from 2^31 up arrives negative.
    *crcshouldbe = static_cast<int32_t>(stored);
    *rcrcfound = static_cast<int32_t>(computed);
    // The two outputs are written whatever the status, from stored and computed, which start at 0.
    return status;
}

using SignFunction = int32_t (*)(const char *, std::string *, const char *, const char *, const char *, int32_t,
                                 int32_t);

// RBTessarin2 and RBTessarin3 differ only in the key file: with or without the year.
template <SignFunction signText>
int32_t signMethod(PluginObject, PluginString rdonnees, PluginString *rresultat, PluginString rusername,
                   PluginString rkeyfolderpath, PluginString rpassword, int32_t rintelligent, int32_t rnotaire)
{
    std::string signedText;
    const int32_t status = signText(text(rdonnees), &signedText, text(rusername), text(rkeyfolderpath),
                                    text(rpassword), rintelligent, rnotaire);
    // Unlike setTextResults, the result is set even when signing fails, to whatever signText left
    // in signedText.
    setResult(rresultat, signedText);
    return status;
}

// Each instantiation is an ordinary function with the host's method signature, so it goes into the
// method table like the others.
constexpr auto RBTessarin2 = signMethod<Tessarin2>;
constexpr auto RBTessarin3 = signMethod<Tessarin3>;

int32_t RBDEMIMER(PluginObject, PluginString medonnees, PluginString mailfolder, PluginString htmlfolder,
                  PluginString pjfolder, int32_t foldersarefiles)
{
    return BrevanneDemimer(text(medonnees), text(mailfolder), text(htmlfolder), text(pjfolder), foldersarefiles);
}

int32_t RBDEMIMER2(PluginObject, PluginString medonnees, PluginString mailfolder, PluginString htmlfolder,
                   PluginString pjfolder)
{
    return BrevanneDemimer2(text(medonnees), text(mailfolder), text(htmlfolder), text(pjfolder));
}

void RBSha1(PluginObject, PluginString donnees, PluginString *resultat)
{
    // strlen bounds what is hashed, so any bytes after an embedded NUL are not part of the digest.
    const char *bytes = text(donnees);
    unsigned char digest[20];
    // SHA-1 writes 20 bytes, which are turned into hexadecimal text before they are handed back.
    mbedtls_sha1_ret(reinterpret_cast<const unsigned char *>(bytes), std::strlen(bytes), digest);
    setResult(resultat, TypUtilsUnix::Hexadecimalise(std::string_view(reinterpret_cast<char *>(digest), sizeof digest)));
}

int32_t RBCheminParDefaut(PluginObject, PluginString *chemin, int32_t numero)
{
    std::string path;
    // The path is handed back even when status reports a failure.
    const int32_t status = defaultFolderPath(numero, path);
    setResult(chemin, path);
    return status;
}

int32_t RBClefParDefaut(PluginObject, PluginString chemin, PluginString *nomCle)
{
    std::string keyName;
    // tm_year counts from 1900, so 1900 is added for the full year and yearText takes it off
    // again: tm_year 112 gives 2012 and the year text "112".
    const int32_t status = defaultKeyName(text(chemin), yearText(systemLocalTime().tm_year + 1900), keyName);
    setResult(nomCle, keyName);
    return status;
}

PluginString decimalFromHexa(PluginObject, PluginString hexa, int32_t *cleControle)
{
    // Unlike the other entries, this one gives its result as the return value, built as a new host
    // string from the decimal text's bytes.
    const std::string decimal = zelkit::decimalFromHexa(text(hexa), *cleControle);
    return REALBuildString(decimal.data(), decimal.size());
}

void RBDeISOChaine(PluginObject, PluginString donnees, PluginString *resultat)
{
    std::string decoded;
    LowDeISOChaine(text(donnees), decoded);
    // Handed back as a C string, like every text of the library.
    setResult(resultat, decoded.c_str());
}

template <typename Function>
PluginProc method(Function function)
{
    // Each entry point is cast to the host's generic procedure type. The host calls it with the
    // signature written in its declaration text, so the C++ parameters must match that text in
    // order and type.
    return reinterpret_cast<PluginProc>(function);
}

// Bound by the host by exact text, blanks included: the texts are the interface.
const PluginMethodEntry methods[] = {
    {method(RBCrypterMem4), nullptr,
     "RBCrypterMem4(rdonnees as string, byref rresultat as string, rusername as string, rkeyfolderpath as string, rfieldto as string, rparam as string, byref rmessageid as string) as integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBDecrypterMem4), nullptr,
     "RBDecrypterMem4(rdonnees as string, byref rresultat as string, rkeyfolderpath as string,  byref rmessageid as string) as integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBCrypterPieceJointe2), nullptr,
     "RBCrypterPieceJointe2(rfileNameSourceFile as string, rfileNameDestFile as string,rusername as string, rkeyfolderpath as string, rfieldto as string, format as integer) as integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBDecrypterPieceJointe2), nullptr,
     "RBDecrypterPieceJointe2(rfileNameSourceFile as string, rpathDestFiles as string,rkeyfolderpath as string ) as integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBGetCRC32), nullptr,
     "RBGetCRC32(rusername as string, rkeyfolderpath as string, ryearverif as integer ,byref crcshouldbe as integer,byref rcrcfound as integer) as integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBTessarin2), nullptr,
     "RBTessarin2(rdonnees as string, byref rresultat as string, rusername as string, rkeyfolderpath as string, rpassword as string, rintelligent as integer,  rnotaire as integer) as integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBTessarin3), nullptr,
     "RBTessarin3(rdonnees as string, byref rresultat as string, rusername as string, rkeyfolderpath as string, rpassword as string, rintelligent as integer,  rnotaire as integer) as integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBDEMIMER), nullptr,
     "RBDEMIMER (medonnees as string, mailfolder as string, htmlfolder as string, pjfolder as string, foldersarefiles as integer) As integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBDEMIMER2), nullptr,
     "RBDEMIMER2 (medonnees as string, mailfolder as string, htmlfolder as string, pjfolder as string) As integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBSha1), nullptr,
     "RBSha1 (donnees as String, ByRef resultat as string)",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBCheminParDefaut), nullptr,
     "RBCheminParDefaut (ByRef chemin As String, numero As Integer = 1) As Integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBClefParDefaut), nullptr,
     "RBClefParDefaut(chemin As String, ByRef nomCle As String) As Integer",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(decimalFromHexa), nullptr,
     "decimalFromHexa(hexa As String, ByRef cleControle As Integer) As String",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
    {method(RBDeISOChaine), nullptr,
     "RBDeISOChaine (donnees as string, byref resultat as string) ",
     PLUGIN_METHOD_FLAG_CONSOLE_SAFE},
};

void ZelvaronClassInitializer(PluginObject instance);
void ZelvaronClassFinalizer(PluginObject instance);

// Only the methods table is filled, and methodCount is derived from its size (14 rows), so adding
// a row to methods needs no change here. The class has no superclass, properties, events or
// constants.
PluginClassRecord zelvaronClass = {
    .version = PLUGIN_INTERFACE_VERSION,
    .name = "ZelvaronClass",
    .superName = nullptr,
    .dataSize = 1,
    .dataOffset = 0,
    .initializer = ZelvaronClassInitializer,
    .finalizer = ZelvaronClassFinalizer,
    .properties = nullptr,
    .propertyCount = 0,
    .methods = methods,
    .methodCount = sizeof(methods) / sizeof(methods[0]),
    .events = nullptr,
    .eventCount = 0,
    .eventInstances = nullptr,
    .eventInstanceCount = 0,
    .interfaces = "",
    .bindings = nullptr,
    .bindingCount = 0,
    .constants = nullptr,
    .constantCount = 0,
    .flags = 0,
    .sharedProperties = nullptr,
    .sharedPropertyCount = 0,
    .sharedMethods = nullptr,
    .sharedMethodCount = 0,
};

// Objects carry no state; their one byte of instance data is never used.
void ZelvaronClassInitializer(PluginObject instance)
{
    // The class data is requested and not used, since there is nothing to set up.
    REALGetClassData(instance, &zelvaronClass);
}

void ZelvaronClassFinalizer(PluginObject instance)
{
    // Likewise, there is nothing to release.
    REALGetClassData(instance, &zelvaronClass);
}

void PluginEntry()
{
    // The class is marked console-safe before registration, so the flag is part of the class when
    // the host records it.
    SetClassConsoleSafe(&zelvaronClass);
    REALRegisterClass(&zelvaronClass);
}

} // namespace

} // namespace zelkit

extern "C" __attribute__((visibility("default"))) void REALPluginMain(PluginResolver resolver)
{
    // Without every host service the class cannot work: register nothing, and the host says so.
    if (!zelkit::resolvePluginServices(resolver))
        return;
    // The interface version is reported before the class is registered.
    zelkit::RegisterPluginVersion(PLUGIN_INTERFACE_VERSION);
    zelkit::PluginEntry();
}
