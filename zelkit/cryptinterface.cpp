#include "cryptinterface.h"

#include "binascii.h"
#include "crypto.h"
#include "status.h"

#include <cstdarg>
#include <cstdio>

namespace zelkit {

namespace {

// A progress line of the verbose mode, on standard output.
__attribute__((format(printf, 2, 3))) void say(bool verbose, const char *format, ...)
{
    if (!verbose)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// Encrypts data with the year's Master key and then with the user's key. comments, when given, receives the two key
// comment lines, built from the key headers as rewritten by this encryption.
int sealLayers(const TypUtilsUnix &utils, std::string_view data, std::string &block, std::string_view user,
               std::string_view keyFolder, bool verbose, std::string *comments)
{
    const std::string year = utils.GetYearAsText();
    TypFileRefUnix master(keyFilePath(keyFolder, "Master." + year));
    TypFileRefUnix own(keyFilePath(keyFolder, std::string(user) + "." + year));
    say(verbose, "Master Key: %s\n", master.path().c_str());
    // Both key files are looked for first: a missing user key must not cost the Master key a stretch of its stream.
    if (master.Exists() != kOk || own.Exists() != kOk)
        return kFileNotFound;

    const TypCrypto crypto(utils);
    std::string inner;
    if (const int result = crypto.Crypt(data, inner, master); result != kOk) {
        say(verbose, "ZELVARON ERR - Crypt (Master) failed \n\r");
        return result;
    }
    say(verbose, "Crypt datalen2: %d\n", static_cast<int>(inner.size()));
    // A header that cannot be read back gives the comment "Erreur Clef", which is what goes out then.
    std::string masterComment;
    if (comments || verbose)
        crypto.GetKeyComment(masterComment, master);
    say(verbose, "GetKeyComment: %s\n", masterComment.c_str());

    say(verbose, "User Key: %s\n", own.path().c_str());
    if (const int result = crypto.Crypt(inner, block, own); result != kOk)
        return result;
    say(verbose, "Crypt datalen: %d\n", static_cast<int>(block.size()));
    std::string userComment;
    if (comments || verbose)
        crypto.GetKeyComment(userComment, own);
    say(verbose, "GetKeyComment: %s\n", userComment.c_str());

    if (comments)
        *comments = masterComment + userComment;
    return kOk;
}

// Removes the outer block and then the inner one, each with the key file its own header names. Whoever made them,
// two nested blocks naming existing key files decrypt: the network relies on it.
int openLayers(const TypUtilsUnix &utils, std::string_view block, std::string &data, bool verbose)
{
    const TypCrypto crypto(utils);
    std::string inner;
    if (const int result = crypto.UnCrypt(block, inner); result != kOk)
        return result;
    say(verbose, "UnCrypt datalen2: %d\n", static_cast<int>(inner.size()));
    if (const int result = crypto.UnCrypt(inner, data); result != kOk)
        return result;
    say(verbose, "UnCrypt datalen: %d\n", static_cast<int>(data.size()));
    return kOk;
}

} // namespace

int crypterMem4(std::string_view text, std::string &armoured, std::string_view user, std::string_view keyFolder,
                std::string_view to, std::string_view cc, std::string_view bcc, std::string_view param,
                std::string *identifier, const LocalTimeSource &now)
{
    armoured.clear();
    if (identifier)
        identifier->clear();
    return guarded([&] {
        const TypUtilsUnix utils(now);
        std::string envelope = TypUtils::AddDestToMessage(text, to, cc, bcc);
        TypUtils::AddParamToMessage(envelope, param);
        std::string id;
        if (identifier) {
            id = utils.GetNewMessageID(envelope);
            TypUtils::AddParamToMessage(envelope, "#IDBEGIN#" + id + "#IDEND#");
        }
        TypUtils::FiltrerTexte(envelope);

        std::string payload, result;
        if (const int status = sealLayers(utils, envelope, payload, user, keyFolder, false, &result); status != kOk)
            return status;
        result += TypUtils::GetEOLCar();
        BinToASCII(payload, result);

        armoured = std::move(result);
        if (identifier)
            *identifier = std::move(id);
        return static_cast<int>(kOk);
    });
}

int decrypterMem3(std::string_view armoured, std::string &clear, std::string_view keyFolder, std::string &tail)
{
    clear.clear();
    tail.clear();
    return guarded([&] {
        TypUtilsUnix utils;
        utils.SetKeyFolderPath(std::string(keyFolder));
        std::string payload;
        if (const int status = ASCIIToBin(armoured, payload); status != kOk)
            return status;
        std::string envelope;
        if (const int status = openLayers(utils, payload, envelope, false); status != kOk)
            return status;
        TypUtils::FiltrerTexteInverse(envelope);

        tail = TypUtils::GetAllParamFromMessage(envelope);
        envelope.resize(TypUtils::RemoveParamFromMessage(envelope).size());
        clear = std::move(envelope);
        return static_cast<int>(kOk);
    });
}

int decrypterMem4(std::string_view armoured, std::string &clear, std::string_view keyFolder, std::string &identifier)
{
    identifier.clear();
    std::string tail;
    const int status = decrypterMem3(armoured, clear, keyFolder, tail);
    if (status == kOk)
        identifier = TypUtils::GetParam(tail, "#ID");
    return status;
}

int crypterbinaireMem2(std::string_view data, std::string &block, std::string_view user, std::string_view keyFolder,
                       bool verbose, const LocalTimeSource &now)
{
    block.clear();
    const int status = guarded([&] {
        const TypUtilsUnix utils(now);
        std::string result;
        const int sealed = sealLayers(utils, data, result, user, keyFolder, verbose, nullptr);
        if (sealed == kOk)
            block = std::move(result);
        return sealed;
    });
    say(verbose, "End of encoding process\n");
    return status;
}

int decrypterbinaireMem2(std::string_view block, std::string &data, std::string_view keyFolder, bool verbose)
{
    data.clear();
    say(verbose, "ZELVARON DECRYPTAGE - v1.01 - Korvex\n");
    return guarded([&] {
        TypUtilsUnix utils;
        utils.SetKeyFolderPath(std::string(keyFolder));
        std::string result;
        const int status = openLayers(utils, block, result, verbose);
        if (status == kOk)
            data = std::move(result);
        return status;
    });
}

} // namespace zelkit
