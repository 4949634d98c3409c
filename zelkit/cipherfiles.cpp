#include "cipherfiles.h"

#include "cryptinterface.h"
#include "progress.h"
#include "status.h"
#include "wholefile.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace zelkit {

namespace {

// Lengths inside the library are 32-bit: a source must leave room for the two key headers.
constexpr int64_t kMaxSourceLength = INT32_MAX - 2 * static_cast<int64_t>(kKeyHeaderSize);

int readSource(const std::string &path, std::string &bytes)
{
    switch (readWholeFile(path, kMaxSourceLength, bytes)) {
    case WholeFileRead::Ok: return kOk;
    case WholeFileRead::TooLong: return kNoMemory;
    case WholeFileRead::Missing:
    case WholeFileRead::Unreadable: break;
    }
    return kFileError;
}

bool sameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

// The progress lines of a file operation, which differ a little from one operation to the other.
struct FileLines {
    const char *sourceLength;
    const char *targetFile;
    const char *targetLength;
};

constexpr FileLines kTextLines = {"Source Length: %d\n", "Target File: %s\n", "Target File Length: %d\n"};

// Turns the bytes of source into the result that takes the target's place: work writes it into the target's
// replacement and says how long it is. The target's place is taken before the source is read: the work may advance
// key files, and its result must then have somewhere to go. On failure no target is left to be taken for this run's
// result, but a target that is the source itself is kept.
template <typename Work>
int transformFile(const std::string &source, const std::string &target, bool verbose, const FileLines &lines,
                  Work work)
{
    std::size_t written = 0;
    const int status = guarded([&] {
        ReplacementFile out(target);
        if (const int made = out.Create(); made != kOk)
            return made;
        std::string bytes;
        if (const int read = readSource(source, bytes); read != kOk)
            return read;
        say(verbose, lines.sourceLength, static_cast<int>(bytes.size()));
        if (const int made = work(bytes, out, written); made != kOk)
            return made;
        return out.Commit();
    });
    if (status != kOk) {
        if (!sameFile(source, target))
            TypFileRefUnix(target).Delete();
        return status;
    }
    say(verbose, lines.targetFile, target.c_str());
    say(verbose, lines.targetLength, static_cast<int>(written));
    return kOk;
}

// A work whose result is made whole, then written.
template <typename Work>
auto wholeResult(Work work)
{
    return [work](std::string &bytes, ReplacementFile &out, std::size_t &written) {
        std::string result;
        if (const int made = work(bytes, result); made != kOk)
            return made;
        written = result.size();
        return out.Append(result);
    };
}

void sayEncryptionStart(bool verbose, const std::string &source, std::string_view user)
{
    say(verbose, "Zelvaron Shell - version 1.01 - Korvex\n");
    say(verbose, "Source filename: %s\n", source.c_str());
    say(verbose, "Username       : %s\n", std::string(user).c_str());
}

} // namespace

int encryptTextFile(const std::string &source, const std::string &target, std::string_view user,
                    std::string_view keyFolder, std::string_view to, std::string_view cc, std::string_view bcc,
                    std::string_view param, bool verbose, const LocalTimeSource &now)
{
    sayEncryptionStart(verbose, source, user);
    say(verbose, "keyFolderPath       : %s\n", std::string(keyFolder).c_str());
    say(verbose, "fieldto       : %s\n", std::string(to).c_str());
    say(verbose, "fieldcc       : %s\n", std::string(cc).c_str());
    say(verbose, "fieldbcc       : %s\n", std::string(bcc).c_str());
    say(verbose, "Len EOL=%d\n", static_cast<int>(TypUtils::GetEOLCar().size()));
    say(verbose, "Year-1900: %s\n", TypUtilsUnix(now).GetYearAsText().c_str());
    return transformFile(source, target, verbose, kTextLines,
                         [&](std::string &text, ReplacementFile &out, std::size_t &written) {
                             // Only the text is converted: the recipient part and the parameters go as they are
                             // given. The armoured text goes into the file as it is made.
                             std::string tail;
                             TypUtils::AppendDestToMessage(tail, "", to, cc, bcc);
                             TypUtils::AddParamToMessage(tail, param);
                             const EnvelopePiece envelope[] = {{text, true}, {tail, false}};
                             const TextSink sink = [&](std::string_view piece) {
                                 written += piece.size();
                                 return out.Append(piece) == kOk;
                             };
                             return armourEnvelope(envelope, sink, user, keyFolder, verbose, now);
                         });
}

int decryptTextFile(const std::string &source, const std::string &target, std::string_view keyFolder,
                    std::string &tail, bool verbose)
{
    tail.clear();
    say(verbose, "ZELVARON DECRYPTAGE - v1.01 - Korvex\n");
    const std::string path = target.empty() ? source + ".txt" : target;
    const int status =
        transformFile(source, path, verbose, kTextLines, wholeResult([&](std::string &armoured, std::string &clear) {
                          return decrypterMem3(armoured, clear, keyFolder, tail, verbose);
                      }));
    if (status != kOk)
        tail.clear();
    return status;
}

int encryptDataFile(const std::string &source, const std::string &target, std::string_view user,
                    std::string_view keyFolder, bool verbose, const LocalTimeSource &now)
{
    sayEncryptionStart(verbose, source, user);
    say(verbose, "Year-1900: %s\n", TypUtilsUnix(now).GetYearAsText().c_str());
    const FileLines lines = {"Source length: %d\n", "TargetFile: %s\n", "TargetFile Len: %d\n"};
    return transformFile(source, target, verbose, lines, wholeResult([&](std::string &data, std::string &block) {
                             return crypterbinaireMem2(data, block, user, keyFolder, verbose, now);
                         }));
}

int decryptDataFile(const std::string &source, std::string_view keyFolder, bool verbose)
{
    say(verbose, "ZELVARON DECRYPTAGE - v1.02 - Korvex\n");
    const std::string target = source.size() > 4 ? source.substr(0, source.size() - 4) : source;
    const FileLines lines = {"Source Length: %d\n", "TargetFile: %s\n", "TargetFile Lenght: %d\n"};
    return transformFile(source, target, verbose, lines, wholeResult([&](std::string &block, std::string &data) {
                             if (const int removed = removeLayers(block, keyFolder, verbose); removed != kOk)
                                 return removed;
                             block.resize(TypUtils::RemoveParamFromMessage(block).size());
                             data = std::move(block);
                             return static_cast<int>(kOk);
                         }));
}

} // namespace zelkit
