#pragma once

#include <QString>
#include <QStringList>

class ZelvaronPlugin;

// The texts of a composed message in its outbox directory: "corps.txt" for recipients in clear, and for
// recipients of the network the encrypted text "corpsbrut.txt" with the attachments packed and encrypted into
// "pj.zqz", their paths listed in "infopj.txt".
namespace outboxtexts {

// The status of a file of the message directory that could not be written.
inline constexpr int kWriteFailed = -36;

// The body, then a line end; with a patient header, the header first and the end markers last.
QString messageText(const QString &patientHeader, const QString &body);

// The key that encrypts for the network: the user's key name and the folder that holds "Clefs" (ending in
// "/"), with the attachment-compression setting handed on to the container.
struct SenderKey
{
    QString name;
    QString folder;
    bool compress = false;
};

struct Message
{
    QString text;
    // Local parts of the network recipients' addresses, in list order; none when all are in clear.
    QStringList networkRecipients;
    // Attachment paths, each already a plain file path without "|".
    QStringList attachments;
};

// Writes the texts into the message directory: 0, the negative status of the plug-in call that failed, or
// kWriteFailed.
int write(const QString &directory, const Message &message, const SenderKey &key, const ZelvaronPlugin &plugin);

} // namespace outboxtexts
