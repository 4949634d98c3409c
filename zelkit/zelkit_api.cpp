// The plain functions of the library for other programs: C arguments in, C results out, around the cipher's own
// operations. Nothing here throws across the boundary.

#include "zelkit_api.h"

#include "acknowledgement.h"
#include "cipherfiles.h"
#include "cryptinterface.h"
#include "keytools.h"
#include "status.h"
#include "tessarin2.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// These tie the buffer sizes in the C header to the library's limits, each with one byte for the
// NUL: an identifier buffer holds 40 characters and a parameter buffer 249. Changing a limit
// without the header fails to compile.
static_assert(ZELKIT_NEW_ID_SIZE == 40 + 1);
static_assert(ZELKIT_PARAM_SIZE == zelkit::kMaxParamValue + 1);
static_assert(ZELKIT_ACKNOWLEDGEMENT_SIZE == zelkit::kMaxAcknowledgementLength + 1);

namespace {

using zelkit::guarded;
using zelkit::kBadArgument;
using zelkit::kNoMemory;
using zelkit::kOk;

// A null pointer becomes an empty text, so any text argument passed through arg may be null.
std::string_view arg(const char *text)
{
    return text ? std::string_view(text) : std::string_view();
}

// This makes an owning copy for callees that take paths as std::string. A null path gives the
// empty path.
std::string path(const char *text)
{
    return std::string(arg(text));
}

// A new buffer of the bytes and a NUL, for the caller to free with ZelcDisposePtr.
int handOut(std::string_view bytes, char **out)
{
    // malloc is used so that the buffer pairs with std::free in ZelcDisposePtr; "abc" takes 4
    // bytes. On failure, *out is left as it was.
    auto *buffer = static_cast<char *>(std::malloc(bytes.size() + 1));
    if (!buffer)
        return kNoMemory;
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    *out = buffer;
    return kOk;
}

// A text into a caller's buffer, which the interface sizes for it.
void copyInto(std::string_view text, char *out)
{
    // No size is checked, so the caller's buffer must hold the text and its NUL.
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

// The value of a parameter of a decrypted envelope's tail (empty after a failure).
void handBackParam(std::string_view tail, std::string_view name, char *out)
{
    // GetParam gives at most kMaxParamValue characters, so the value fits a ZELKIT_PARAM_SIZE
    // buffer, as the static_assert above keeps.
    copyInto(zelkit::TypUtils::GetParam(tail, name), out);
}

int encryptText(const char *text, char **armoured, const char *user, const char *keyFolder, const char *to,
                const char *cc, const char *bcc, std::string_view param, char *identifier)
{
    // The outputs are reset before any work, so after a failure the caller sees a null text and an
    // empty identifier.
    if (!armoured)
        return kBadArgument;
    *armoured = nullptr;
    if (identifier)
        *identifier = '\0';
    return guarded([&] {
        std::string result, id;
        int status = zelkit::crypterMem4(arg(text), result, arg(user), arg(keyFolder), arg(to), arg(cc), arg(bcc),
                                         param, identifier ? &id : nullptr);
        if (status == kOk)
            status = handOut(result, armoured);
        // The identifier is copied only after the armoured text was handed out, so a failed
        // allocation leaves the identifier empty.
        if (status == kOk && identifier)
            copyInto(id, identifier);
        return status;
    });
}

// Decrypts into a new clear buffer; tail is the envelope's tail, empty on failure.
int decryptText(const char *armoured, char **clear, const char *keyFolder, std::string &tail)
{
    // This is not wrapped in guarded itself; each of its callers calls it from inside guarded.
    tail.clear();
    if (!clear)
        return kBadArgument;
    *clear = nullptr;
    std::string text;
    int status = zelkit::decrypterMem3(arg(armoured), text, arg(keyFolder), tail);
    if (status == kOk)
        status = handOut(text, clear);
    // A failed handOut after a good decryption also empties tail, so no parameter is handed back
    // with a failing status.
    if (status != kOk)
        tail.clear();
    return status;
}

// Decrypts into a new clear buffer and hands back the value of one parameter of the envelope.
int decryptTextWithParam(const char *armoured, char **clear, const char *keyFolder, std::string_view name, char *value)
{
    if (!value)
        return kBadArgument;
    *value = '\0';
    return guarded([&] {
        std::string tail;
        const int status = decryptText(armoured, clear, keyFolder, tail);
        handBackParam(tail, name, value);
        return status;
    });
}

int decryptTextFile(const char *source, const char *target, const char *keyFolder, char *replyTo, bool verbose)
{
    // replyTo is optional here: decrypter3 passes null and gets no parameter back.
    if (replyTo)
        *replyTo = '\0';
    return guarded([&] {
        std::string tail;
        const int status = zelkit::decryptTextFile(path(source), path(target), arg(keyFolder), tail, verbose);
        if (replyTo)
            handBackParam(tail, zelkit::kReplyToParam, replyTo);
        return status;
    });
}

} // namespace

extern "C" {

int crypterMem4(const char *text, char **armoured, const char *user, const char *keyFolder, const char *to,
                const char *cc, const char *bcc, const char *param, char *identifier)
{
    // This is the full entry; each shorter version below drops one more argument and passes null
    // for it.
    return encryptText(text, armoured, user, keyFolder, to, cc, bcc, arg(param), identifier);
}

int crypterMem3(const char *text, char **armoured, const char *user, const char *keyFolder, const char *to,
                const char *cc, const char *bcc, const char *param)
{
    return encryptText(text, armoured, user, keyFolder, to, cc, bcc, arg(param), nullptr);
}

int crypterMem2(const char *text, char **armoured, const char *user, const char *keyFolder, const char *to,
                const char *cc, const char *bcc)
{
    return crypterMem3(text, armoured, user, keyFolder, to, cc, bcc, nullptr);
}

int crypterMem(const char *text, char **armoured, const char *user, const char *to, const char *cc, const char *bcc)
{
    // With a null key folder, arg gives crypterMem4 an empty key folder text.
    return crypterMem2(text, armoured, user, nullptr, to, cc, bcc);
}

int crypterMemPriv3(const char *text, char **armoured, const char *user, const char *keyFolder, const char *to,
                    const char *cc, const char *bcc, const char *replyTo)
{
    return guarded([&] {
        // The reply-to text becomes the envelope parameter passed as param.
        return encryptText(text, armoured, user, keyFolder, to, cc, bcc, zelkit::replyToParam(arg(replyTo)),
                           nullptr);
    });
}

int decrypterMem3(const char *armoured, char **clear, const char *keyFolder, char **tail)
{
    if (!tail)
        return kBadArgument;
    *tail = nullptr;
    return guarded([&] {
        std::string rest;
        int status = decryptText(armoured, clear, keyFolder, rest);
        // The caller gets both buffers or neither: if the tail cannot be handed out, the clear
        // text already handed out is freed and its pointer nulled.
        if (status == kOk && (status = handOut(rest, tail)) != kOk) {
            std::free(*clear);
            *clear = nullptr;
        }
        return status;
    });
}

int decrypterMem4(const char *armoured, char **clear, const char *keyFolder, char *identifier)
{
    // The identifier travels as the envelope parameter "#ID".
    return decryptTextWithParam(armoured, clear, keyFolder, "#ID", identifier);
}

int decrypterMem2(const char *armoured, char **clear, const char *keyFolder)
{
    return guarded([&] {
        // The tail is decrypted along with the text and dropped.
        std::string tail;
        return decryptText(armoured, clear, keyFolder, tail);
    });
}

int decrypterMem(const char *armoured, char **clear)
{
    return decrypterMem2(armoured, clear, nullptr);
}

int decrypterMemPriv3(const char *armoured, char **clear, const char *keyFolder, char *replyTo)
{
    return decryptTextWithParam(armoured, clear, keyFolder, zelkit::kReplyToParam, replyTo);
}

int crypterbinaireMem2(const char *data, int32_t length, char **block, int32_t *blockLength, const char *user,
                       const char *keyFolder, int verbose)
{
    // A null data pointer is accepted only with length 0, where the empty view never reads it.
    // Negative lengths are refused before the outputs are touched.
    if (!block || !blockLength || length < 0 || (!data && length > 0))
        return kBadArgument;
    *block = nullptr;
    *blockLength = 0;
    return guarded([&] {
        std::string result;
        int status = zelkit::crypterbinaireMem2(std::string_view(data, static_cast<std::size_t>(length)), result,
                                                arg(user), arg(keyFolder), verbose != 0);
        if (status == kOk)
            status = handOut(result, block);
        // The length is set only once the buffer is handed out, so a failure leaves 0 and null
        // together.
        if (status == kOk)
            *blockLength = static_cast<int32_t>(result.size());
        return status;
    });
}

int decrypterbinaireMem2(const char *block, int32_t length, char **data, int32_t *dataLength, const char *keyFolder,
                         int verbose)
{
    if (!data || !dataLength || length < 0 || (!block && length > 0))
        return kBadArgument;
    *data = nullptr;
    *dataLength = 0;
    return guarded([&] {
        std::string result;
        int status = zelkit::decrypterbinaireMem2(std::string_view(block, static_cast<std::size_t>(length)), result,
                                                  arg(keyFolder), verbose != 0);
        if (status == kOk)
            status = handOut(result, data);
        if (status == kOk)
            *dataLength = static_cast<int32_t>(result.size());
        return status;
    });
}

int crypter4(const char *source, const char *target, const char *user, const char *keyFolder, const char *to,
             const char *cc, const char *bcc, const char *, int verbose)
{
    return guarded([&] {
        // The unnamed eighth argument is not passed on, and the file is encrypted with an empty
        // parameter.
        return zelkit::encryptTextFile(path(source), path(target), arg(user), arg(keyFolder), arg(to), arg(cc),
                                       arg(bcc), "", verbose != 0);
    });
}

int crypter3(const char *source, const char *target, const char *user, const char *keyFolder, const char *to,
             const char *cc, const char *bcc, int verbose)
{
    return crypter4(source, target, user, keyFolder, to, cc, bcc, nullptr, verbose);
}

int crypter2(const char *source, const char *user, const char *keyFolder, const char *to, const char *cc,
             const char *bcc, int verbose)
{
    return guarded([&] {
        // The target is the source path plus ".zel", so "mail.txt" gives "mail.txt.zel". The
        // temporary string lives to the end of the full expression, so c_str stays valid through
        // the call.
        return crypter3(source, (path(source) + ".zel").c_str(), user, keyFolder, to, cc, bcc, verbose);
    });
}

int crypter(const char *source, const char *user, const char *to, const char *cc, const char *bcc)
{
    return crypter2(source, user, nullptr, to, cc, bcc, 0);
}

int crypterPriv3(const char *source, const char *target, const char *user, const char *keyFolder, const char *to,
                 const char *cc, const char *bcc, const char *replyTo, int verbose)
{
    return guarded([&] {
        return zelkit::encryptTextFile(path(source), path(target), arg(user), arg(keyFolder), arg(to), arg(cc),
                                       arg(bcc), zelkit::replyToParam(arg(replyTo)), verbose != 0);
    });
}

int decrypter3(const char *source, const char *target, const char *keyFolder, int verbose)
{
    return decryptTextFile(source, target, keyFolder, nullptr, verbose != 0);
}

int decrypter2(const char *source, const char *keyFolder, int verbose)
{
    // A null target becomes an empty target path in decryptTextFile.
    return decrypter3(source, nullptr, keyFolder, verbose);
}

int decrypter(const char *source)
{
    return decrypter2(source, nullptr, 0);
}

int decrypterPriv3(const char *source, const char *target, const char *keyFolder, char *replyTo, int verbose)
{
    // Unlike decrypter3, this entry needs the reply-to buffer and refuses a null one.
    if (!replyTo)
        return kBadArgument;
    return decryptTextFile(source, target, keyFolder, replyTo, verbose != 0);
}

int crypterbinaire2(const char *source, const char *target, const char *user, const char *keyFolder, int verbose)
{
    return guarded([&] {
        return zelkit::encryptDataFile(path(source), path(target), arg(user), arg(keyFolder), verbose != 0);
    });
}

int crypterbinaire(const char *source, const char *user, const char *keyFolder, int verbose)
{
    return guarded(
        [&] { return crypterbinaire2(source, (path(source) + ".zqb").c_str(), user, keyFolder, verbose); });
}

int decrypterbinaire(const char *source, const char *keyFolder, int verbose)
{
    return guarded([&] { return zelkit::decryptDataFile(path(source), arg(keyFolder), verbose != 0); });
}

int VerificationCRCClefs(const char *keyFilePath)
{
    return guarded([&] { return zelkit::VerificationCRCClefs(path(keyFilePath)); });
}

int SetCRC32(const char *user, const char *keyFolder, int32_t year)
{
    return zelkit::SetCRC32(arg(user), arg(keyFolder), year);
}

int infoclefs(const char *keyFilePath, int verbose)
{
    return guarded([&] { return zelkit::infoclefs(path(keyFilePath), verbose != 0); });
}

int Tessarin2Verify(const char *signedText, const char *publicKeyFolder)
{
    return zelkit::verifySignedText(arg(signedText), arg(publicKeyFolder));
}

void GenererAccuse(const char *, const char *identifier, char *out)
{
    if (!out)
        return;
    *out = '\0';
    guarded([&] {
        // The first argument is not used, so the acknowledgement depends on the identifier alone.
        // out must hold ZELKIT_ACKNOWLEDGEMENT_SIZE bytes.
        copyInto(zelkit::acknowledgementText(arg(identifier)), out);
        return static_cast<int>(kOk);
    });
}

void ZelcDisposePtr(void *buffer)
{
    // This frees buffers from handOut, and std::free accepts null.
    std::free(buffer);
}

int MyPos(const char *text, const char *part)
{
    // The result is -1 when part is missing. A null text or part counts as empty, and an empty
    // part is found at 0.
    return static_cast<int>(zelkit::TypUtils::FindSubString(arg(text), arg(part)));
}

int Myupperstring(char *text)
{
    if (!text)
        return 0;
    int length = 0;
    // Only ASCII a-z are changed, in place, and the count of bytes up to the NUL is returned:
    // "ab1" becomes "AB1" and gives 3.
    for (; text[length]; ++length) {
        if (text[length] >= 'a' && text[length] <= 'z')
            text[length] = static_cast<char>(text[length] - 'a' + 'A');
    }
    return length;
}

int ZELCheminParDefaut(char *)
{
    return kOk;
}

int ZELClefParDefaut(const char *, char *name)
{
    if (name)
        *name = '\0';
    return kOk;
}

} // extern "C"
