#include "engine/prefs_file.h"

#include "platform/textcodec.h"

#include <QtEndian>

namespace {

constexpr qsizetype kBase64LineLength = 76;

// Reads the fields in order; once a field cannot be read whole, it and every later one give their empty value.
class FieldReader
{
public:
    explicit FieldReader(const QByteArray &bytes) : m_bytes(bytes) {}

    QByteArray text()
    {
        if (!has(1))
            return fail();
        const auto length = static_cast<quint8>(m_bytes[m_pos]);
        ++m_pos;
        return take(length);
    }

    bool boolean()
    {
        if (!has(1)) {
            fail();
            return false;
        }
        return m_bytes[m_pos++] != 0;
    }

    qint32 int32()
    {
        if (!has(4)) {
            fail();
            return 0;
        }
        const qint32 value = qFromBigEndian<qint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return value;
    }

    QByteArray bytes()
    {
        const qint32 length = int32();
        if (length < 0)
            return fail();
        return take(length);
    }

private:
    bool has(qsizetype n) const { return !m_failed && m_bytes.size() - m_pos >= n; }

    QByteArray take(qsizetype n)
    {
        if (!has(n))
            return fail();
        QByteArray out = m_bytes.mid(m_pos, n);
        m_pos += n;
        return out;
    }

    QByteArray fail()
    {
        m_failed = true;
        return {};
    }

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

class FieldWriter
{
public:
    void text(const QByteArray &bytes)
    {
        const QByteArray fitted = fitUtf8(bytes);
        m_out.append(static_cast<char>(fitted.size()));
        m_out.append(fitted);
    }
    void boolean(bool value) { m_out.append(value ? '\1' : '\0'); }
    void int32(qint32 value)
    {
        char buf[4];
        qToBigEndian(value, buf);
        m_out.append(buf, 4);
    }
    void bytes(const QByteArray &bytes)
    {
        int32(static_cast<qint32>(bytes.size()));
        m_out.append(bytes);
    }
    QByteArray result() const { return m_out; }

private:
    // Cuts before a UTF-8 continuation byte so that no character is split. Single-byte encodings never get
    // here with more than the limit (their texts are fitted by character first).
    static QByteArray fitUtf8(const QByteArray &bytes)
    {
        if (bytes.size() <= PrefsFile::kMaxTextBytes)
            return bytes;
        qsizetype cut = PrefsFile::kMaxTextBytes;
        while (cut > 0 && (static_cast<quint8>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        return bytes.left(cut);
    }

    QByteArray m_out;
};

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
        password.chop(password.size() >= 2 && password.back().isLowSurrogate() ? 2 : 1);
        encoded = wrappedBase64(password.toUtf8());
    }
    return encoded;
}

} // namespace

namespace PrefsFile {

PrefsFileContent parse(const QByteArray &bytes)
{
    PrefsFileContent c;
    MailSettings &s = c.settings;
    FieldReader r(bytes);
    s.fPrefSMTPserveur = QString::fromUtf8(r.text());
    s.fPrefPOPserveur = QString::fromUtf8(r.text());
    s.fPrefPOPuser = QString::fromUtf8(r.text());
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
    s.fPrefPOPpassword = QString::fromUtf8(QByteArray::fromBase64(r.text()));
    s.fadeli = QString::fromUtf8(r.text());
    s.fdefaultsignchecked = r.boolean();
    s.fformatnomfichier = r.int32();
    s.fx509Auth = r.bytes();
    s.finterfacepasswordmd5 = r.text();
    s.fPrefsubmit = r.boolean();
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
    w.text(passwordField(s.fPrefPOPpassword));
    w.text(s.fadeli.toUtf8());
    w.boolean(s.fdefaultsignchecked);
    w.int32(s.fformatnomfichier);
    w.bytes(s.fx509Auth);
    w.text(s.finterfacepasswordmd5);
    w.boolean(s.fPrefsubmit);
    return w.result();
}

} // namespace PrefsFile
