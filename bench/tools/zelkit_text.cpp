// The client's whole-text paths through the plug-in as a command of their own, so that they can be timed (and
// their memory read) as whole processes beside the tools they are compared with. The library is loaded through the
// client's plug-in host and its methods are called as the client calls them, on a text held whole in memory; the
// result comes back whole and goes to standard output.
//   zelkit_text encrypt FILE KEYFOLDER | decrypt FILE KEYFOLDER   RBCrypterMem4 (key "drmartin") | RBDecrypterMem4
//   zelkit_text unpack CONTAINER KEYFOLDER FOLDER/                 RBDecrypterPieceJointe2
#include "mapped_text.h"

#include "platform/zelvaron.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s encrypt|decrypt FILE KEYFOLDER | unpack CONTAINER KEYFOLDER FOLDER/\n", argv[0]);
        return 2;
    }
    const std::string verb = argv[1];
    QString error;
    const std::unique_ptr<ZelvaronPlugin> plugin = ZelvaronPlugin::load(QStringLiteral(ZEL_KIT_LIBRARY), error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    ZelvaronClass zelvaron(*plugin);
    if (verb == "unpack" && argc > 4) {
        const int32_t status = zelvaron.RBDecrypterPieceJointe2(argv[2], argv[4], argv[3]);
        if (status != 0)
            std::fprintf(stderr, "unpack failed: %d\n", status);
        return status == 0 ? 0 : 1;
    }
    const MappedText mapped(argv[2]);
    if (!mapped.isValid())
        return 1;
    // The client's string of the text, sharing the mapped bytes.
    const QByteArray text = QByteArray::fromRawData(mapped.text().data(), static_cast<qsizetype>(mapped.text().size()));
    QByteArray result;
    QByteArray identifier;
    int32_t status = 2;
    if (verb == "encrypt")
        status = zelvaron.RBCrypterMem4(text, result, "drmartin", argv[3], "dr.dupont@exemple.fr", "", identifier);
    else if (verb == "decrypt")
        status = zelvaron.RBDecrypterMem4(text, result, argv[3], identifier);
    if (status != 0) {
        std::fprintf(stderr, "%s failed: %d\n", verb.c_str(), status);
        return 1;
    }
    return writeOut({result.constData(), static_cast<std::size_t>(result.size())}) ? 0 : 1;
}
