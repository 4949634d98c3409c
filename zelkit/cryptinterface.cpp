#include "cryptinterface.h"

#include "binascii.h"
#include "crypto.h"
#include "large_buffer.h"
#include "progress.h"
#include "status.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

namespace zelkit {

namespace {

// The envelope is sealed in pieces of this size, which stay in cache through the conversion, both layers and the
// armour.
constexpr std::size_t kSealPiece = 64 << 10;

using PayloadSink = std::function<bool(std::string_view)>;

// The length of an envelope once converted.
uint64_t envelopeLength(std::span<const EnvelopePiece> envelope)
{
    uint64_t length = 0;
    bool afterCR = false;
    for (const EnvelopePiece &piece : envelope) {
        if (!piece.convert)
            afterCR = false;
        length += piece.convert ? TypUtils::FilteredLength(piece.bytes, afterCR) : piece.bytes.size();
    }
    return length;
}

bool sameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

// The two key layers of one encryption over an envelope given in pieces. The payload is the user's key header, the
// Master key header under the user's layer, then the envelope under both layers; it is handed on piece by piece, and
// the key files are advanced only once all of it has gone.
class TwoLayers
{
public:
    TwoLayers(const TypUtilsUnix &utils, std::string_view user, std::string_view keyFolder)
        : m_crypto(utils), m_masterFile(keyFilePath(keyFolder, "Master." + utils.GetYearAsText())),
          // A user name that could reach outside the key folder counts as a missing key: encrypting rewrites the
          // header of the file it names.
          m_ownPath(utils.UserKeyFilePath(user, keyFolder, 0)), m_ownFile(m_ownPath.value_or(std::string())),
          m_master(m_crypto, m_masterFile), m_own(m_crypto, m_ownFile)
    {
    }

    // Finds both key files of the year and starts both layers over an envelope of length bytes.
    int Begin(uint64_t length, bool verbose)
    {
        say(verbose, "Master Key: %s\n", m_masterFile.path().c_str());
        // Both key files are looked for first: a missing user key must not cost the Master key a stretch of its
        // stream.
        if (!m_ownPath || m_masterFile.Exists() != kOk || m_ownFile.Exists() != kOk)
            return kFileNotFound;
        m_length = length;
        if (const int result = m_master.Begin(m_headers + kKeyHeaderSize, length); result != kOk) {
            say(verbose, "ZELVARON ERR - Crypt (Master) failed \n\r");
            return result;
        }
        say(verbose, "Crypt datalen2: %d\n", static_cast<int>(length + kKeyHeaderSize));
        say(verbose, "GetKeyComment: %s\n", m_crypto.KeyComment(m_master.after()).c_str());
        say(verbose, "User Key: %s\n", m_ownFile.path().c_str());
        // A user named as the network key encrypts twice with one key file: the second stream starts where the
        // first ends, never over it.
        const TypKeyHeader *ownStart = sameFile(m_masterFile.path(), m_ownFile.path()) ? &m_master.after() : nullptr;
        if (const int result = m_own.Begin(m_headers, length + kKeyHeaderSize, ownStart); result != kOk)
            return result;
        say(verbose, "Crypt datalen: %d\n", static_cast<int>(length + kLayersRoom));
        say(verbose, "GetKeyComment: %s\n", m_crypto.KeyComment(m_own.after()).c_str());
        return kOk;
    }

    uint64_t payloadLength() const { return m_length + kLayersRoom; }

    // The two key comment lines, with the counters this encryption leaves.
    std::string comments() const { return m_crypto.KeyComment(m_master.after()) + m_crypto.KeyComment(m_own.after()); }

    // Hands the whole payload to payload, piece by piece; -1 when payload refuses a piece.
    int Run(std::span<const EnvelopePiece> envelope, const PayloadSink &payload)
    {
        if (const int result = m_own.Apply({m_headers + kKeyHeaderSize, kKeyHeaderSize}); result != kOk)
            return result;
        if (!payload({m_headers, kLayersRoom}))
            return kFileError;
        const std::unique_ptr<char[]> work(new char[kSealPiece]);
        uint64_t sealed = 0;
        bool afterCR = false;
        for (const EnvelopePiece &piece : envelope) {
            if (!piece.convert)
                afterCR = false;
            for (std::size_t at = 0; at < piece.bytes.size(); at += kSealPiece) {
                const std::string_view bytes = piece.bytes.substr(at, kSealPiece);
                std::size_t count = bytes.size();
                if (piece.convert)
                    count = TypUtils::FilterToNetwork(bytes, work.get(), afterCR);
                else
                    std::memcpy(work.get(), bytes.data(), count);
                const std::span<char> chunk(work.get(), count);
                if (const int result = m_master.Apply(chunk); result != kOk)
                    return result;
                if (const int result = m_own.Apply(chunk); result != kOk)
                    return result;
                if (!payload({work.get(), count}))
                    return kFileError;
                sealed += count;
            }
        }
        // The length field went out first: an envelope that changed while it was sealed cannot be sent.
        return sealed == m_length ? static_cast<int>(kOk) : static_cast<int>(kFileError);
    }

    // Advances both key files past what this encryption used.
    int Commit()
    {
        if (const int result = m_master.Finish(); result != kOk)
            return result;
        if (const int result = m_own.Finish(); result != kOk) {
            // The Master key's stretch of stream is given back, so that a user key that cannot be written leaves
            // both key files as they were.
            m_crypto.PutKeyKeyHeader(m_master.before(), m_masterFile);
            return result;
        }
        return kOk;
    }

private:
    const TypCrypto m_crypto;
    TypFileRefUnix m_masterFile;
    const std::optional<std::string> m_ownPath;
    TypFileRefUnix m_ownFile;
    TypCryptPieces m_master;
    TypCryptPieces m_own;
    char m_headers[kLayersRoom] = {};
    uint64_t m_length = 0;
};

// The armoured text of an envelope, built whole in text, or handed to sink through text piece by piece.
int armourInto(std::span<const EnvelopePiece> envelope, std::string &text, const TextSink *sink, std::string_view user,
               std::string_view keyFolder, bool verbose, const LocalTimeSource &now)
{
    const TypUtilsUnix utils(now);
    TwoLayers layers(utils, user, keyFolder);
    int status = layers.Begin(envelopeLength(envelope), verbose);
    if (status == kOk) {
        const auto flush = [&] {
            if (!sink)
                return true;
            const bool taken = (*sink)(text);
            text.clear();
            return taken;
        };
        const std::string comments = layers.comments();
        if (!sink)
            reserveLarge(text, comments.size() + TypUtils::GetEOLCar().size() + armourLength(layers.payloadLength()));
        text.append(comments).append(TypUtils::GetEOLCar());
        ArmourEncoder encoder(layers.payloadLength());
        status = layers.Run(envelope, [&](std::string_view payload) {
            encoder.add(payload, text);
            return flush();
        });
        if (status == kOk) {
            encoder.finish(text);
            status = flush() ? layers.Commit() : static_cast<int>(kFileError);
        }
    }
    say(verbose, "End of encoding process\n");
    return status;
}

// What crypterMem4 puts after the text: the recipient part, param and, when an identifier is asked for, the
// identifier parameter, computed over the text and the rest.
std::string envelopeTail(const TypUtilsUnix &utils, std::string_view text, std::string_view to, std::string_view cc,
                         std::string_view bcc, std::string_view param, std::string *identifier)
{
    std::string tail;
    TypUtils::AppendDestToMessage(tail, "", to, cc, bcc);
    TypUtils::AddParamToMessage(tail, param);
    if (identifier) {
        *identifier = utils.GetNewMessageID({text, tail});
        tail.append("#IDBEGIN#").append(*identifier).append("#IDEND#");
    }
    return tail;
}

// crypterMem4 into text, or to sink through text.
int sealText(std::string_view text, std::string &armoured, const TextSink *sink, std::string_view user,
             std::string_view keyFolder, std::string_view to, std::string_view cc, std::string_view bcc,
             std::string_view param, std::string *identifier, const LocalTimeSource &now)
{
    armoured.clear();
    if (identifier)
        identifier->clear();
    return guarded([&] {
        const TypUtilsUnix utils(now);
        std::string id;
        const std::string tail = envelopeTail(utils, text, to, cc, bcc, param, identifier ? &id : nullptr);
        const EnvelopePiece envelope[] = {{text, true}, {tail, true}};
        std::string result;
        if (const int status = armourInto(envelope, result, sink, user, keyFolder, false, now); status != kOk)
            return status;
        armoured = std::move(result);
        if (identifier)
            *identifier = std::move(id);
        return static_cast<int>(kOk);
    });
}

} // namespace

int armourEnvelope(std::span<const EnvelopePiece> envelope, std::string &armoured, std::string_view user,
                   std::string_view keyFolder, bool verbose, const LocalTimeSource &now)
{
    armoured.clear();
    std::string text;
    const int status = armourInto(envelope, text, nullptr, user, keyFolder, verbose, now);
    if (status == kOk)
        armoured = std::move(text);
    return status;
}

int armourEnvelope(std::span<const EnvelopePiece> envelope, const TextSink &sink, std::string_view user,
                   std::string_view keyFolder, bool verbose, const LocalTimeSource &now)
{
    std::string pieces;
    return armourInto(envelope, pieces, &sink, user, keyFolder, verbose, now);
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
    return sealText(text, armoured, nullptr, user, keyFolder, to, cc, bcc, param, identifier, now);
}

int crypterMem4(std::string_view text, const TextSink &sink, std::string_view user, std::string_view keyFolder,
                std::string_view to, std::string_view cc, std::string_view bcc, std::string_view param,
                std::string *identifier, const LocalTimeSource &now)
{
    std::string pieces;
    return sealText(text, pieces, &sink, user, keyFolder, to, cc, bcc, param, identifier, now);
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
        TwoLayers layers(utils, user, keyFolder);
        if (const int begun = layers.Begin(data.size(), verbose); begun != kOk)
            return begun;
        std::string result;
        reserveLarge(result, layers.payloadLength());
        const EnvelopePiece bytes[] = {{data, false}};
        int sealed = layers.Run(bytes, [&result](std::string_view payload) {
            result.append(payload);
            return true;
        });
        if (sealed == kOk)
            sealed = layers.Commit();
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
