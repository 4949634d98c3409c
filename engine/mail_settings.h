#pragma once

#include <QByteArray>
#include <QString>

// The account, export and check settings that the preferences file keeps. The engine carries them as its own
// public properties; the Preferences window reads and writes them there.
struct MailSettings
{
    QString fPrefSMTPserveur;
    QString fPrefPOPserveur;
    QString fPrefPOPuser;
    QString fPrefPOPpassword;
    QString fPrefemail;
    bool fPrefEncryptedPassword = false; // APOP
    bool fPrefAuthSMTP = false;
    bool fPrefsubmit = false;            // port 587 instead of 25
    bool fPrefexpeimmediate = false;
    qint32 fCheckInterv = 0;             // minutes, 0 = no periodic check
    QString fuserexportfolder;           // absolute path
    bool fuserexportauto = false;
    qint32 fformatnomfichier = 0;        // export file-name scheme 1 to 4
    bool fmax8 = false;                  // older form of scheme 2, only read
    QString fextension;
    bool fcrhprim = false;
    bool fLZOOK = false;
    QString fadeli;
    // Kept for other programs that share the file: read and written back byte for byte.
    bool fdefaultsignchecked = false;
    QByteArray fx509Auth;
    QByteArray finterfacepasswordmd5;
};
