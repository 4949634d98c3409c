#pragma once

#include "platform/pluginhost.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// The plug-in library zelkit, loaded at start-up, with its class ZelvaronClass and every method of
// it bound by declaration text.
class ZelvaronPlugin
{
public:
    // The methods of ZelvaronClass, in the library's order.
    enum Slot {
        CrypterMem4,
        DecrypterMem4,
        CrypterPieceJointe2,
        DecrypterPieceJointe2,
        GetCRC32,
        Tessarin2,
        Tessarin3,
        Demimer,
        Demimer2,
        Sha1,
        CheminParDefaut,
        ClefParDefaut,
        DecimalFromHexa,
        DeISOChaine,
        SlotCount
    };

    // The text a method is bound by, after "ZelvaronClass.".
    static const char *declaration(Slot slot);

    // Loads the library and binds the class. Null, with a message for the user, when the library
    // cannot be loaded, has no entry, registers no ZelvaronClass, or leaves a declaration unbound
    // (the message lists those declarations).
    static std::unique_ptr<ZelvaronPlugin> load(const QString &libraryPath, QString &error);

    const PluginHost &host() const { return m_host; }

private:
    friend class ZelvaronClass;
    ZelvaronPlugin() = default;

    PluginHost m_host;
    const PluginClassRecord *m_class = nullptr;
    PluginObjectProc m_initializer = nullptr;
    PluginObjectProc m_finalizer = nullptr;
    std::array<PluginProc, SlotCount> m_methods{};
};

// One object of ZelvaronClass, made for one operation. Strings are the bytes the library works
// on (a NUL byte ends a string); by-reference arguments are read and written back.
class ZelvaronClass
{
public:
    explicit ZelvaronClass(const ZelvaronPlugin &plugin);

    // rmessageid of a decrypted message is set by its sender: treat it as data, never as SQL or a path.
    int32_t RBCrypterMem4(const QByteArray &rdonnees, QByteArray &rresultat, const QByteArray &rusername,
                          const QByteArray &rkeyfolderpath, const QByteArray &rfieldto, const QByteArray &rparam,
                          QByteArray &rmessageid);
    int32_t RBDecrypterMem4(const QByteArray &rdonnees, QByteArray &rresultat, const QByteArray &rkeyfolderpath,
                            QByteArray &rmessageid);
    int32_t RBCrypterPieceJointe2(const QByteArray &rfileNameSourceFile, const QByteArray &rfileNameDestFile,
                                  const QByteArray &rusername, const QByteArray &rkeyfolderpath,
                                  const QByteArray &rfieldto, int32_t format);
    int32_t RBDecrypterPieceJointe2(const QByteArray &rfileNameSourceFile, const QByteArray &rpathDestFiles,
                                    const QByteArray &rkeyfolderpath);
    int32_t RBGetCRC32(const QByteArray &rusername, const QByteArray &rkeyfolderpath, int32_t ryearverif,
                       int32_t &crcshouldbe, int32_t &rcrcfound);
    int32_t RBTessarin2(const QByteArray &rdonnees, QByteArray &rresultat, const QByteArray &rusername,
                        const QByteArray &rkeyfolderpath, const QByteArray &rpassword, int32_t rintelligent,
                        int32_t rnotaire);
    int32_t RBTessarin3(const QByteArray &rdonnees, QByteArray &rresultat, const QByteArray &rusername,
                        const QByteArray &rkeyfolderpath, const QByteArray &rpassword, int32_t rintelligent,
                        int32_t rnotaire);
    int32_t RBDEMIMER(const QByteArray &medonnees, const QByteArray &mailfolder, const QByteArray &htmlfolder,
                      const QByteArray &pjfolder, int32_t foldersarefiles);
    int32_t RBDEMIMER2(const QByteArray &medonnees, const QByteArray &mailfolder, const QByteArray &htmlfolder,
                       const QByteArray &pjfolder);
    void RBSha1(const QByteArray &donnees, QByteArray &resultat);
    int32_t RBCheminParDefaut(QByteArray &chemin, int32_t numero = 1);
    int32_t RBClefParDefaut(const QByteArray &chemin, QByteArray &nomCle);
    QByteArray decimalFromHexa(const QByteArray &hexa, int32_t &cleControle);
    void RBDeISOChaine(const QByteArray &donnees, QByteArray &resultat);

private:
    template <typename Signature>
    Signature *method(ZelvaronPlugin::Slot slot) const
    {
        return reinterpret_cast<Signature *>(m_plugin.m_methods[slot]);
    }
    int32_t sign(ZelvaronPlugin::Slot slot, const QByteArray &rdonnees, QByteArray &rresultat,
                 const QByteArray &rusername, const QByteArray &rkeyfolderpath, const QByteArray &rpassword,
                 int32_t rintelligent, int32_t rnotaire);

    const ZelvaronPlugin &m_plugin;
    PluginObjectHandle m_object;
};
