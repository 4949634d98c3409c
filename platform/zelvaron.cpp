/*
 * Binds the methods of the library's ZelvaronClass to C function pointers and calls them with Qt
 * byte arrays. ZelvaronPlugin::load loads the library through PluginHost and finds the class
 * record. It then binds __init, __exit and each entry of kDeclarations under "ZelvaronClass."
 * followed by that text, and gives up unless every one of them binds. Each ZelvaronClass builds
 * one plug-in object from that record and those two procedures, and keeps a reference to the
 * plugin, which must therefore outlive it. Every wrapper makes its strings with PluginCallStrings,
 * casts the bound slot to a function type that takes the object first, calls it, and copies the
 * by-reference strings back.
 */
#include "platform/zelvaron.h"

#include <QStringList>

namespace {

// The name given to findClass and the prefix of every bound name, so changing it changes all of
// them.
constexpr char kClassName[] = "ZelvaronClass";

// The client's side of the boundary: each method as the client declares it, blanks included.
constexpr const char *kDeclarations[ZelvaronPlugin::SlotCount] = {
    "RBCrypterMem4(rdonnees as string, byref rresultat as string, rusername as string, rkeyfolderpath as string, rfieldto as string, rparam as string, byref rmessageid as string) as integer",
    "RBDecrypterMem4(rdonnees as string, byref rresultat as string, rkeyfolderpath as string,  byref rmessageid as string) as integer",
    "RBCrypterPieceJointe2(rfileNameSourceFile as string, rfileNameDestFile as string,rusername as string, rkeyfolderpath as string, rfieldto as string, format as integer) as integer",
    "RBDecrypterPieceJointe2(rfileNameSourceFile as string, rpathDestFiles as string,rkeyfolderpath as string ) as integer",
    "RBGetCRC32(rusername as string, rkeyfolderpath as string, ryearverif as integer ,byref crcshouldbe as integer,byref rcrcfound as integer) as integer",
    "RBTessarin2(rdonnees as string, byref rresultat as string, rusername as string, rkeyfolderpath as string, rpassword as string, rintelligent as integer,  rnotaire as integer) as integer",
    "RBTessarin3(rdonnees as string, byref rresultat as string, rusername as string, rkeyfolderpath as string, rpassword as string, rintelligent as integer,  rnotaire as integer) as integer",
    "RBDEMIMER (medonnees as string, mailfolder as string, htmlfolder as string, pjfolder as string, foldersarefiles as integer) As integer",
    "RBDEMIMER2 (medonnees as string, mailfolder as string, htmlfolder as string, pjfolder as string) As integer",
    "RBSha1 (donnees as String, ByRef resultat as string)",
    "RBCheminParDefaut (ByRef chemin As String, numero As Integer = 1) As Integer",
    "RBClefParDefaut(chemin As String, ByRef nomCle As String) As Integer",
    "decimalFromHexa(hexa As String, ByRef cleControle As Integer) As String",
    "RBDeISOChaine (donnees as string, byref resultat as string) ",
};

// Joins the class name and a member with a dot: "__init" gives "ZelvaronClass.__init", and a
// declaration gives its whole text after the dot, so even a change of spacing in kDeclarations
// changes the name that is bound.
QByteArray memberName(const char *member)
{
    return QByteArray(kClassName) + '.' + member;
}

} // namespace

// kDeclarations is indexed by slot, so its order must follow the Slot enum: Tessarin2 reads the
// sixth entry. The slot must be below SlotCount.
const char *ZelvaronPlugin::declaration(Slot slot)
{
    return kDeclarations[slot];
}

std::unique_ptr<ZelvaronPlugin> ZelvaronPlugin::load(const QString &libraryPath, QString &error)
{
    // Built with new because the constructor is private, open only to the class itself and its
    // friend, which make_unique could not reach. Returning null on any failure destroys this
    // object along with its host.
    std::unique_ptr<ZelvaronPlugin> plugin(new ZelvaronPlugin);
    PluginHost &host = plugin->m_host;
    if (!host.load(libraryPath)) {
        error = host.errorString();
        return nullptr;
    }
    plugin->m_class = host.findClass(kClassName);
    if (!plugin->m_class) {
        error = QStringLiteral("Le module « %1 » n'offre pas la classe %2.").arg(libraryPath, QLatin1String(kClassName));
        return nullptr;
    }
    // Collects every missing name rather than stopping at the first, so one message lists all the
    // declarations that failed to bind.
    QStringList unbound;
    // Initializer and finalizer take the object procedure type at once. The methods keep the
    // generic PluginProc until a wrapper casts them to their own signature.
    plugin->m_initializer = reinterpret_cast<PluginObjectProc>(host.bind(memberName("__init")));
    plugin->m_finalizer = reinterpret_cast<PluginObjectProc>(host.bind(memberName("__exit")));
    if (!plugin->m_initializer)
        unbound << QString::fromLatin1(memberName("__init"));
    if (!plugin->m_finalizer)
        unbound << QString::fromLatin1(memberName("__exit"));
    for (int slot = 0; slot < SlotCount; ++slot) {
        const QByteArray name = memberName(kDeclarations[slot]);
        plugin->m_methods[slot] = host.bind(name);
        if (!plugin->m_methods[slot])
            unbound << QString::fromLatin1(name);
    }
    if (!unbound.isEmpty()) {
        error = QStringLiteral("Le module « %1 » ne répond pas à ces déclarations :\n%2")
                    .arg(libraryPath, unbound.join(QLatin1Char('\n')));
        return nullptr;
    }
    return plugin;
}

// m_plugin is declared before m_object, so it is set first. A plugin returned by load always has
// its class record, initializer and finalizer, because load fails otherwise.
ZelvaronClass::ZelvaronClass(const ZelvaronPlugin &plugin)
    : m_plugin(plugin)
    , m_object(*plugin.m_class, plugin.m_initializer, plugin.m_finalizer)
{
}

int32_t ZelvaronClass::RBCrypterMem4(const QByteArray &rdonnees, QByteArray &rresultat, const QByteArray &rusername,
                                     const QByteArray &rkeyfolderpath, const QByteArray &rfieldto,
                                     const QByteArray &rparam, QByteArray &rmessageid)
{
    // strings lasts until the end of the function, so every PluginString it made stays in scope
    // while the library runs and while the outputs are taken back.
    PluginCallStrings strings;
    // The two byref arguments start from the caller's current bytes and go to the library by
    // address. The other strings are made inline and passed by value.
    PluginString result = strings.make(rresultat);
    PluginString messageId = strings.make(rmessageid);
    // The function type is not checked against the library: it must list the object, then each
    // declared argument in order with byref ones as pointers, and the declared return type.
    const int32_t status = method<int32_t(PluginObject, PluginString, PluginString *, PluginString, PluginString,
                                          PluginString, PluginString, PluginString *)>(ZelvaronPlugin::CrypterMem4)(
        m_object.get(), strings.make(rdonnees), &result, strings.make(rusername), strings.make(rkeyfolderpath),
        strings.make(rfieldto), strings.make(rparam), &messageId);
    // Both outputs are copied back whatever the status, so the caller gets what the two strings
    // hold after the call even when the status reports an error.
    rresultat = PluginCallStrings::take(result);
    rmessageid = PluginCallStrings::take(messageId);
    return status;
}

int32_t ZelvaronClass::RBDecrypterMem4(const QByteArray &rdonnees, QByteArray &rresultat,
                                       const QByteArray &rkeyfolderpath, QByteArray &rmessageid)
{
    PluginCallStrings strings;
    PluginString result = strings.make(rresultat);
    PluginString messageId = strings.make(rmessageid);
    // Only rresultat and rmessageid are byref here; the key folder path and the data pass by
    // value, as the declaration reads.
    const int32_t status =
        method<int32_t(PluginObject, PluginString, PluginString *, PluginString, PluginString *)>(
            ZelvaronPlugin::DecrypterMem4)(m_object.get(), strings.make(rdonnees), &result,
                                           strings.make(rkeyfolderpath), &messageId);
    rresultat = PluginCallStrings::take(result);
    rmessageid = PluginCallStrings::take(messageId);
    return status;
}

int32_t ZelvaronClass::RBCrypterPieceJointe2(const QByteArray &rfileNameSourceFile,
                                             const QByteArray &rfileNameDestFile, const QByteArray &rusername,
                                             const QByteArray &rkeyfolderpath, const QByteArray &rfieldto,
                                             int32_t format)
{
    PluginCallStrings strings;
    // With no byref string in this declaration, nothing is taken back, and only the status reaches
    // the caller.
    return method<int32_t(PluginObject, PluginString, PluginString, PluginString, PluginString, PluginString,
                          int32_t)>(ZelvaronPlugin::CrypterPieceJointe2)(
        m_object.get(), strings.make(rfileNameSourceFile), strings.make(rfileNameDestFile), strings.make(rusername),
        strings.make(rkeyfolderpath), strings.make(rfieldto), format);
}

int32_t ZelvaronClass::RBDecrypterPieceJointe2(const QByteArray &rfileNameSourceFile,
                                               const QByteArray &rpathDestFiles, const QByteArray &rkeyfolderpath)
{
    PluginCallStrings strings;
    return method<int32_t(PluginObject, PluginString, PluginString, PluginString)>(
        ZelvaronPlugin::DecrypterPieceJointe2)(m_object.get(), strings.make(rfileNameSourceFile),
                                               strings.make(rpathDestFiles), strings.make(rkeyfolderpath));
}

int32_t ZelvaronClass::RBGetCRC32(const QByteArray &rusername, const QByteArray &rkeyfolderpath, int32_t ryearverif,
                                  int32_t &crcshouldbe, int32_t &rcrcfound)
{
    PluginCallStrings strings;
    // The byref integers need no conversion: the caller's own int32_t variables are passed by
    // address and written in place.
    return method<int32_t(PluginObject, PluginString, PluginString, int32_t, int32_t *, int32_t *)>(
        ZelvaronPlugin::GetCRC32)(m_object.get(), strings.make(rusername), strings.make(rkeyfolderpath), ryearverif,
                                  &crcshouldbe, &rcrcfound);
}

int32_t ZelvaronClass::RBTessarin2(const QByteArray &rdonnees, QByteArray &rresultat, const QByteArray &rusername,
                                   const QByteArray &rkeyfolderpath, const QByteArray &rpassword,
                                   int32_t rintelligent, int32_t rnotaire)
{
    // RBTessarin2 and RBTessarin3 have the same argument list in their declarations, so both go
    // through sign and differ only by slot.
    return sign(ZelvaronPlugin::Tessarin2, rdonnees, rresultat, rusername, rkeyfolderpath, rpassword, rintelligent,
                rnotaire);
}

int32_t ZelvaronClass::RBTessarin3(const QByteArray &rdonnees, QByteArray &rresultat, const QByteArray &rusername,
                                   const QByteArray &rkeyfolderpath, const QByteArray &rpassword,
                                   int32_t rintelligent, int32_t rnotaire)
{
    return sign(ZelvaronPlugin::Tessarin3, rdonnees, rresultat, rusername, rkeyfolderpath, rpassword, rintelligent,
                rnotaire);
}

// Only rresultat is byref and written back; the password and the two integers pass by value.
int32_t ZelvaronClass::sign(ZelvaronPlugin::Slot slot, const QByteArray &rdonnees, QByteArray &rresultat,
                            const QByteArray &rusername, const QByteArray &rkeyfolderpath,
                            const QByteArray &rpassword, int32_t rintelligent, int32_t rnotaire)
{
    PluginCallStrings strings;
    PluginString result = strings.make(rresultat);
    const int32_t status = method<int32_t(PluginObject, PluginString, PluginString *, PluginString, PluginString,
                                          PluginString, int32_t, int32_t)>(slot)(
        m_object.get(), strings.make(rdonnees), &result, strings.make(rusername), strings.make(rkeyfolderpath),
        strings.make(rpassword), rintelligent, rnotaire);
    rresultat = PluginCallStrings::take(result);
    return status;
}

int32_t ZelvaronClass::RBDEMIMER(const QByteArray &medonnees, const QByteArray &mailfolder,
                                 const QByteArray &htmlfolder, const QByteArray &pjfolder, int32_t foldersarefiles)
{
    PluginCallStrings strings;
    // Differs from RBDEMIMER2 only by the trailing foldersarefiles integer; neither declaration
    // has a byref argument, so only the status returns.
    return method<int32_t(PluginObject, PluginString, PluginString, PluginString, PluginString, int32_t)>(
        ZelvaronPlugin::Demimer)(m_object.get(), strings.make(medonnees), strings.make(mailfolder),
                                 strings.make(htmlfolder), strings.make(pjfolder), foldersarefiles);
}

int32_t ZelvaronClass::RBDEMIMER2(const QByteArray &medonnees, const QByteArray &mailfolder,
                                  const QByteArray &htmlfolder, const QByteArray &pjfolder)
{
    PluginCallStrings strings;
    return method<int32_t(PluginObject, PluginString, PluginString, PluginString, PluginString)>(
        ZelvaronPlugin::Demimer2)(m_object.get(), strings.make(medonnees), strings.make(mailfolder),
                                  strings.make(htmlfolder), strings.make(pjfolder));
}

void ZelvaronClass::RBSha1(const QByteArray &donnees, QByteArray &resultat)
{
    PluginCallStrings strings;
    PluginString result = strings.make(resultat);
    // The declaration names no return type, so the function type returns void and resultat is the
    // only result.
    method<void(PluginObject, PluginString, PluginString *)>(ZelvaronPlugin::Sha1)(m_object.get(),
                                                                                   strings.make(donnees), &result);
    resultat = PluginCallStrings::take(result);
}

// The default of 1 copies the declaration's default, but it exists only on this side: the bound
// function always receives numero.
int32_t ZelvaronClass::RBCheminParDefaut(QByteArray &chemin, int32_t numero)
{
    PluginCallStrings strings;
    // chemin is the only string and is byref, so it goes in as the caller's value and comes back
    // as whatever the library left in it.
    PluginString path = strings.make(chemin);
    const int32_t status =
        method<int32_t(PluginObject, PluginString *, int32_t)>(ZelvaronPlugin::CheminParDefaut)(m_object.get(),
                                                                                               &path, numero);
    chemin = PluginCallStrings::take(path);
    return status;
}

int32_t ZelvaronClass::RBClefParDefaut(const QByteArray &chemin, QByteArray &nomCle)
{
    PluginCallStrings strings;
    PluginString keyName = strings.make(nomCle);
    // chemin passes by value, and nomCle is byref and written back.
    const int32_t status = method<int32_t(PluginObject, PluginString, PluginString *)>(
        ZelvaronPlugin::ClefParDefaut)(m_object.get(), strings.make(chemin), &keyName);
    nomCle = PluginCallStrings::take(keyName);
    return status;
}

QByteArray ZelvaronClass::decimalFromHexa(const QByteArray &hexa, int32_t &cleControle)
{
    PluginCallStrings strings;
    // The declaration returns a String, so the function returns a PluginString that take turns
    // into the result, while cleControle is written in place.
    return PluginCallStrings::take(method<PluginString(PluginObject, PluginString, int32_t *)>(
        ZelvaronPlugin::DecimalFromHexa)(m_object.get(), strings.make(hexa), &cleControle));
}

void ZelvaronClass::RBDeISOChaine(const QByteArray &donnees, QByteArray &resultat)
{
    PluginCallStrings strings;
    PluginString result = strings.make(resultat);
    // Same shape as RBSha1: a void function that writes only resultat.
    method<void(PluginObject, PluginString, PluginString *)>(ZelvaronPlugin::DeISOChaine)(
        m_object.get(), strings.make(donnees), &result);
    resultat = PluginCallStrings::take(result);
}
