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

// Runs work, which reads the source and makes the result, and puts the result in the target's place. The target's
// place is taken before the work starts: the work may advance key files, and its result must then have somewhere
// to go.
template <typename Work>
int produceTarget(const std::string &source, const std::string &target, std::string &result, Work work)
{
    int status = guarded([&] {
        ReplacementFile out(target);
        int made = out.Create();
        if (made == kOk)
            made = work(result);
        return made == kOk ? out.Commit(result) : made;
    });
    // No stale target is left to be taken for this run's result; the source is never lost to a failure.
    if (status != kOk && !sameFile(source, target))
        TypFileRefUnix(target).Delete();
    return status;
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
    std::string armoured;
    const int status = produceTarget(source, target, armoured, [&](std::string &result) {
        std::string text;
        if (const int read = readSource(source, text); read != kOk)
            return read;
        say(verbose, "Source Length: %d\n", static_cast<int>(text.size()));
        // Only the text is converted: the recipient part and the parameters go as they are given.
        TypUtils::FiltrerTexte(text);
        std::string envelope = TypUtils::AddDestToMessage(text, to, cc, bcc);
        TypUtils::AddParamToMessage(envelope, param);
        return armourEnvelope(envelope, result, user, keyFolder, verbose, now);
    });
    if (status == kOk) {
        say(verbose, "Target File: %s\n", target.c_str());
        say(verbose, "Target File Length: %d\n", static_cast<int>(armoured.size()));
    }
    return status;
}

int decryptTextFile(const std::string &source, const std::string &target, std::string_view keyFolder,
                    std::string &tail, bool verbose)
{
    tail.clear();
    say(verbose, "ZELVARON DECRYPTAGE - v1.01 - Korvex\n");
    const std::string path = target.empty() ? source + ".txt" : target;
    std::string clear;
    const int status = produceTarget(source, path, clear, [&](std::string &result) {
        std::string armoured;
        if (const int read = readSource(source, armoured); read != kOk)
            return read;
        say(verbose, "Source Length: %d\n", static_cast<int>(armoured.size()));
        return decrypterMem3(armoured, result, keyFolder, tail, verbose);
    });
    if (status == kOk) {
        say(verbose, "Target File: %s\n", path.c_str());
        say(verbose, "Target File Length: %d\n", static_cast<int>(clear.size()));
    } else {
        tail.clear();
    }
    return status;
}

int encryptDataFile(const std::string &source, const std::string &target, std::string_view user,
                    std::string_view keyFolder, bool verbose, const LocalTimeSource &now)
{
    sayEncryptionStart(verbose, source, user);
    say(verbose, "Year-1900: %s\n", TypUtilsUnix(now).GetYearAsText().c_str());
    std::string block;
    const int status = produceTarget(source, target, block, [&](std::string &result) {
        std::string data;
        if (const int read = readSource(source, data); read != kOk)
            return read;
        say(verbose, "Source length: %d\n", static_cast<int>(data.size()));
        return crypterbinaireMem2(data, result, user, keyFolder, verbose, now);
    });
    if (status == kOk) {
        say(verbose, "TargetFile: %s\n", target.c_str());
        say(verbose, "TargetFile Len: %d\n", static_cast<int>(block.size()));
    }
    return status;
}

int decryptDataFile(const std::string &source, std::string_view keyFolder, bool verbose)
{
    say(verbose, "ZELVARON DECRYPTAGE - v1.02 - Korvex\n");
    const std::string target = source.size() > 4 ? source.substr(0, source.size() - 4) : source;
    std::string data;
    const int status = produceTarget(source, target, data, [&](std::string &result) {
        std::string block;
        if (const int read = readSource(source, block); read != kOk)
            return read;
        say(verbose, "Source Length: %d\n", static_cast<int>(block.size()));
        if (const int removed = removeLayers(block, result, keyFolder, verbose); removed != kOk)
            return removed;
        result.resize(TypUtils::RemoveParamFromMessage(result).size());
        return static_cast<int>(kOk);
    });
    if (status == kOk) {
        say(verbose, "TargetFile: %s\n", target.c_str());
        say(verbose, "TargetFile Lenght: %d\n", static_cast<int>(data.size()));
    }
    return status;
}

} // namespace zelkit
