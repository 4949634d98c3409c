/*
 * Reads and writes the preferences file as a fixed sequence of unnamed fields through FieldReader
 * and FieldWriter. parse and serialize must therefore keep the same order and field kinds. Texts
 * are UTF-8, except the two paths, which are kept in Mac OS Roman and cut to kMaxTextBytes, and
 * the POP password, which goes in a Base64 field wrapped at 76 characters.
 */
#include "engine/prefs_file.h"

#include "engine/prefs_stream.h"
#include "platform/textcodec.h"

namespace {

constexpr qsizetype kBase64LineLength = 76;

// Paths are kept in Mac OS Roman, one byte per character, so cutting the bytes never splits a character.
QString fromPathBytes(const QByteArray &bytes)
{
    return textcodec::decode(bytes, TextEncoding::MacRoman);
}

QByteArray toPathBytes(const QString &path)
{
    return textcodec::encode(path, TextEncoding::MacRoman).left(PrefsFile::kMaxTextBytes);
}

QByteArray wrappedBase64(const QByteArray &data)
{
    const QByteArray flat = data.toBase64();
    QByteArray out;
    // CRLF goes only between lines: 100 Base64 characters become 76 characters, CRLF, then 24.
    for (qsizetype i = 0; i < flat.size(); i += kBase64LineLength) {
        if (i > 0)
            out.append("\r\n");
        out.append(flat.mid(i, kBase64LineLength));
    }
    return out;
}

// The password field holds Base64; a password whose Base64 would overflow the field loses its last characters
// rather than getting a cut Base64 text that decodes to garbage.
QByteArray passwordField(QString password)
{
    QByteArray encoded = wrappedBase64(password.toUtf8());
    while (encoded.size() > PrefsFile::kMaxTextBytes) {
        // A low surrogate at the end is half of a two-QChar character; chopping only one QChar
        // would leave an unpaired half that cannot become valid UTF-8.
        password.chop(password.size() >= 2 && password.back().isLowSurrogate() ? 2 : 1);
        encoded = wrappedBase64(password.toUtf8());
    }
    return encoded;
}

} // namespace

namespace PrefsFile {

bool keepsPath(const QString &path)
{
    const QByteArray bytes = textcodec::encode(path, TextEncoding::MacRoman);
    // A path is kept only if it fits and comes back unchanged from Mac OS Roman, so a character
    // outside that encoding fails the comparison.
    return bytes.size() <= kMaxTextBytes && fromPathBytes(bytes) == path;
}

PrefsFileContent parse(const QByteArray &bytes)
{
    PrefsFileContent c;
    MailSettings &s = c.settings;
    FieldReader r(bytes);
    s.fPrefSMTPserveur = QString::fromUtf8(r.text());
    s.fPrefPOPserveur = QString::fromUtf8(r.text());
    s.fPrefPOPuser = QString::fromUtf8(r.text());
    // The clear-text field is read into clearPassword, apart from the Base64 password read further
    // on.
    c.clearPassword = QString::fromUtf8(r.text());
    s.fPrefemail = QString::fromUtf8(r.text());
    s.fPrefEncryptedPassword = r.boolean();
    s.fPrefAuthSMTP = r.boolean();
    s.fuserexportfolder = fromPathBytes(r.text());
    s.fuserexportauto = r.boolean();
    s.fPrefexpeimmediate = r.boolean();
    c.keyFolderPath = fromPathBytes(r.text());
    s.fLZOOK = r.boolean();
    s.fmax8 = r.boolean();
    s.fextension = QString::fromUtf8(r.text());
    s.fcrhprim = r.boolean();
    s.fCheckInterv = r.int32();
    // Qt's default Base64 decoding skips the CRLFs that wrappedBase64 inserts.
    s.fPrefPOPpassword = QString::fromUtf8(QByteArray::fromBase64(r.text()));
    s.fadeli = QString::fromUtf8(r.text());
    s.fdefaultsignchecked = r.boolean();
    s.fformatnomfichier = r.int32();
    s.fx509Auth = r.bytes();
    s.finterfacepasswordmd5 = r.text();
    s.fPrefsubmit = r.boolean();
    c.readWhole = r.readWhole();
    return c;
}

QByteArray serialize(const PrefsFileContent &c)
{
    const MailSettings &s = c.settings;
    FieldWriter w;
    w.text(s.fPrefSMTPserveur.toUtf8());
    w.text(s.fPrefPOPserveur.toUtf8());
    w.text(s.fPrefPOPuser.toUtf8());
    w.text({}); // the password lives in its Base64 field only
    w.text(s.fPrefemail.toUtf8());
    w.boolean(s.fPrefEncryptedPassword);
    w.boolean(s.fPrefAuthSMTP);
    w.text(toPathBytes(s.fuserexportfolder));
    w.boolean(s.fuserexportauto);
    w.boolean(s.fPrefexpeimmediate);
    w.text(toPathBytes(c.keyFolderPath));
    w.boolean(s.fLZOOK);
    w.boolean(s.fmax8);
    w.text(s.fextension.toUtf8());
    w.boolean(s.fcrhprim);
    w.int32(s.fCheckInterv);
    // Written in the same position parse reads it from, after the check interval.
    w.text(passwordField(s.fPrefPOPpassword));
    w.text(s.fadeli.toUtf8());
    w.boolean(s.fdefaultsignchecked);
    w.int32(s.fformatnomfichier);
    w.bytes(s.fx509Auth);
    // Written as raw bytes with no text conversion, as parse reads it.
    w.text(s.finterfacepasswordmd5);
    w.boolean(s.fPrefsubmit);
    return w.result();
}

} // namespace PrefsFile
