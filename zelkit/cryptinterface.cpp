#include "cryptinterface.h"

#include "binascii.h"
#include "crypto.h"
#include "large_buffer.h"
#include "progress.h"
#include "status.h"

#include <span>

namespace zelkit {

namespace {

// Encrypts the data after the first kLayersRoom bytes of buffer with the year's Master key and then with the user's
// key, where it lies: the two key headers go into the room. comments, when given, receives the two key comment
// lines, built from the key headers as rewritten by this encryption.
int sealLayers(const TypUtilsUnix &utils, std::string &buffer, std::string_view user, std::string_view keyFolder,
               bool verbose, std::string *comments)
{
    TypFileRefUnix master(keyFilePath(keyFolder, "Master." + utils.GetYearAsText()));
    // A user name that could reach outside the key folder counts as a missing key: encrypting rewrites the header of
    // the file it names.
    const std::optional<std::string> ownPath = utils.UserKeyFilePath(user, keyFolder, 0);
    TypFileRefUnix own(ownPath.value_or(std::string()));
    say(verbose, "Master Key: %s\n", master.path().c_str());
    // Both key files are looked for first: a missing user key must not cost the Master key a stretch of its stream.
    if (!ownPath || master.Exists() != kOk || own.Exists() != kOk)
        return kFileNotFound;

    const TypCrypto crypto(utils);
    const std::span<char> block(buffer);
    const std::span<char> inner = block.subspan(kKeyHeaderSize);
    TypKeyHeader masterBefore;
    int masterResult = crypto.GetKeyKeyHeader(masterBefore, master);
    if (masterResult == kOk)
        masterResult = crypto.CryptInPlace(inner, master);
    if (const int result = masterResult; result != kOk) {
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
    if (const int result = crypto.CryptInPlace(block, own); result != kOk) {
        // The Master layer never left this function: its stretch of stream is given back, so that a user key that
        // cannot be used leaves both key files as they were.
        crypto.PutKeyKeyHeader(masterBefore, master);
        return result;
    }
    say(verbose, "Crypt datalen: %d\n", static_cast<int>(block.size()));
    std::string userComment;
    if (comments || verbose)
        crypto.GetKeyComment(userComment, own);
    say(verbose, "GetKeyComment: %s\n", userComment.c_str());

    if (comments)
        *comments = masterComment + userComment;
    return kOk;
}

} // namespace

std::string envelopeWithRoom(std::string_view text, std::string_view to, std::string_view cc, std::string_view bcc,
                             std::string_view param, std::size_t more)
{
    std::string buffer;
    reserveLarge(buffer, kLayersRoom + TypUtils::DestLength(text, to, cc, bcc) + param.size() + more);
    buffer.append(kLayersRoom, '\0');
    TypUtils::AppendDestToMessage(buffer, text, to, cc, bcc);
    TypUtils::AddParamToMessage(buffer, param);
    return buffer;
}

int armourEnvelope(std::string &envelope, std::string &armoured, std::string_view user, std::string_view keyFolder,
                   bool verbose, const LocalTimeSource &now)
{
    const TypUtilsUnix utils(now);
    std::string comments;
    const int status = sealLayers(utils, envelope, user, keyFolder, verbose, &comments);
    say(verbose, "End of encoding process\n");
    if (status != kOk)
        return status;
    // The armour is written once into a buffer of its final size.
    std::string result;
    reserveLarge(result, comments.size() + TypUtils::GetEOLCar().size() + armourLength(envelope.size()));
    result.append(comments).append(TypUtils::GetEOLCar());
    BinToASCII(envelope, result);
    armoured = std::move(result);
    return kOk;
}

// Removes the outer block and then the inner one, each with the key file its own header names, where they lie.
// Whoever made them, two nested blocks naming existing key files decrypt: the network relies on it.
int removeLayers(std::string &block, std::string_view keyFolder, bool verbose)
{
    TypUtilsUnix utils;
    utils.SetKeyFolderPath(std::string(keyFolder));
    const TypCrypto crypto(utils);
    if (const int result = crypto.UnCryptInPlace(block); result != kOk)
        return result;
    const std::span<char> inner = std::span<char>(block).subspan(kKeyHeaderSize);
    say(verbose, "UnCrypt datalen2: %d\n", static_cast<int>(inner.size()));
    if (const int result = crypto.UnCryptInPlace(inner); result != kOk)
        return result;
    block.erase(0, kLayersRoom);
    say(verbose, "UnCrypt datalen: %d\n", static_cast<int>(block.size()));
    return kOk;
}

std::string replyToParam(std::string_view replyTo)
{
    if (replyTo.empty())
        return {};
    return std::string(kReplyToParam) + "BEGIN#" + std::string(replyTo) + std::string(kReplyToParam) + "END#";
}

int crypterMem4(std::string_view text, std::string &armoured, std::string_view user, std::string_view keyFolder,
                std::string_view to, std::string_view cc, std::string_view bcc, std::string_view param,
                std::string *identifier, const LocalTimeSource &now)
{
    armoured.clear();
    if (identifier)
        identifier->clear();
    return guarded([&] {
        const TypUtilsUnix utils(now);
        constexpr std::string_view kIdBegin = "#IDBEGIN#", kIdEnd = "#IDEND#";
        constexpr std::size_t kIdLength = 40;
        std::string envelope =
            envelopeWithRoom(text, to, cc, bcc, param, identifier ? kIdBegin.size() + kIdLength + kIdEnd.size() : 0);
        std::string id;
        if (identifier) {
            id = utils.GetNewMessageID(std::string_view(envelope).substr(kLayersRoom));
            envelope.append(kIdBegin).append(id).append(kIdEnd);
        }
        TypUtils::FiltrerTexte(envelope, kLayersRoom);
        if (const int status = armourEnvelope(envelope, armoured, user, keyFolder, false, now); status != kOk)
            return status;
        if (identifier)
            *identifier = std::move(id);
        return static_cast<int>(kOk);
    });
}

int decrypterMem3(std::string_view armoured, std::string &clear, std::string_view keyFolder, std::string &tail,
                  bool verbose)
{
    clear.clear();
    tail.clear();
    return guarded([&] {
        std::string envelope;
        if (const int status = ASCIIToBin(armoured, envelope); status != kOk)
            return status;
        if (const int status = removeLayers(envelope, keyFolder, verbose); status != kOk)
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
        reserveLarge(result, kLayersRoom + data.size());
        result.append(kLayersRoom, '\0').append(data);
        const int sealed = sealLayers(utils, result, user, keyFolder, verbose, nullptr);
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
        std::string result;
        reserveLarge(result, block.size());
        result.assign(block);
        const int status = removeLayers(result, keyFolder, verbose);
        if (status == kOk)
            data = std::move(result);
        return status;
    });
}

} // namespace zelkit
