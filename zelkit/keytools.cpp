/*
 * Command-level tools on key files: checking a file's CRC, storing a user's CRC, and printing a
 * header report. Each public function runs its work inside guarded and returns the key layer's
 * status codes. The report's CRC check opens its own file reference, separate from the one that
 * reads the header.
 */
#include "keytools.h"

#include "crypto.h"
#include "status.h"
#include "wholefile.h"

#include <algorithm>
#include <cstdio>

namespace zelkit {

namespace {

// A length field read from a key file, as a count of bytes of its text field.
std::size_t usedLength(int32_t field)
{
    // A negative length counts as 0, so a damaged header never turns into a huge size_t.
    return static_cast<std::size_t>(std::max<int32_t>(field, 0));
}

void printCrcCheck(const TypUtils &utils, const std::string &path)
{
    TypFileRefUnix file(path);
    uint32_t stored = 0;
    uint32_t computed = 0;
    // When the check itself fails, only its code is printed; the comparison appears only once both
    // values were read.
    if (const int check = utils.VerifyCRC(file, stored, computed); check != kOk) {
        std::printf("Verif CRC32 error = %d\n", check);
        return;
    }
    // CRCs are printed as signed ints, so values above 0x7FFFFFFF show as negative.
    std::printf("Verif CRC32 %s %d %d\n", path.c_str(), static_cast<int32_t>(stored), static_cast<int32_t>(computed));
    std::printf(stored == computed ? "Diag Verif CRC32 = OK\n" : "Diag Verif CRC32 = NIET !\n");
}

void printHeader(const TypKeyHeader &header, bool verbose)
{
    std::printf("Key Header : \n");
    std::printf("  KeyVersion : %d\n", header.KeyVersion);
    std::printf("  Year       : %d\n", header.Year);
    std::printf("  len id     : %d\n", header.lenid);
    std::printf("  ID         : '%s'\n", fieldText(header.ID, kKeyIdSize, usedLength(header.lenid)).c_str());
    std::printf("  lenname    : '%d'\n", header.lenname);
    std::printf("  Name       : '%s'\n", keyNameField(header, usedLength(header.lenname)).c_str());
    std::printf("  lenkey     : '%d'\n", header.lenkey);
    std::printf("  offset     : '%d'\n", header.offset);
    std::printf("  nummessage : '%d'\n", header.nummessage);
    std::printf("  crc        : '%d'\n", static_cast<int32_t>(header.crc));
    if (!verbose)
        return;
    // The reserved words are never byte-swapped: they show as they lie in memory.
    std::printf("Reserve :");
    for (std::size_t i = 0; i < std::size(header.Reserve); ++i) {
        if (i % 10 == 0)
            std::printf("\n");
        std::printf(" %#8.8x", static_cast<unsigned>(header.Reserve[i]));
    }
    std::printf("\n");
}

} // namespace

int VerificationCRCClefs(const std::string &keyFilePath)
{
    return guarded([&] {
        // A missing or non-regular path gives kFileNotFound before any open is tried.
        if (!isRegularFile(keyFilePath))
            return static_cast<int>(kFileNotFound);
        TypFileRefUnix file(keyFilePath);
        uint32_t stored = 0;
        uint32_t computed = 0;
        if (const int check = TypUtilsUnix().VerifyCRC(file, stored, computed); check != kOk)
            return check;
        return static_cast<int>(stored == computed ? kOk : kCrcMismatch);
    });
}

int SetCRC32(std::string_view user, std::string_view keyFolder, int32_t year, const LocalTimeSource &now)
{
    return guarded([&] {
        const TypUtilsUnix utils(now);
        uint32_t stored = 0;
        uint32_t computed = 0;
        if (const int check = utils.GetCRC32(user, keyFolder, year, stored, computed); check != kOk)
            return check;
        // The optional is dereferenced only after GetCRC32 returned kOk, which it does not for a
        // name that is not a plain key name.
        TypFileRefUnix file(*utils.UserKeyFilePath(user, keyFolder, year));
        // The CRC just computed over the key stream becomes the stored one.
        return utils.SetCRC(file, computed);
    });
}

int infoclefs(const std::string &keyFilePath, bool verbose)
{
    return guarded([&] {
        std::printf("Clef : %s\n", keyFilePath.c_str());
        if (!isRegularFile(keyFilePath))
            return static_cast<int>(kNoKeyFile);
        const TypUtilsUnix utils;
        // The CRC report comes first, and its outcome never stops the header report.
        printCrcCheck(utils, keyFilePath);

        TypFileRefUnix file(keyFilePath);
        if (const int result = file.OpenDF(TypFileRef::ReadOnly); result != kOk)
            return result;
        int64_t length = 0;
        if (const int result = file.GetLength(length); result != kOk)
            return result;
        // A file shorter than the 224-byte header is refused before any header read.
        if (length < static_cast<int64_t>(kKeyHeaderSize))
            return static_cast<int>(kKeyFileTooShort);
        TypKeyHeader header;
        // The header is read from the file already opened here, through TypCrypto built on the
        // same utils.
        if (const int result = TypCrypto(utils).GetKeyKeyHeader(header, file); result != kOk)
            return result;
        printHeader(header, verbose);
        return static_cast<int>(kOk);
    });
}

} // namespace zelkit
