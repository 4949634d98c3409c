#pragma once

#include <new>

namespace zelkit {

// Results of the library's operations: 0 success, a negative code for each failure. The values are part of the
// plug-in boundary (the client tests them), so they never change.
enum Status : int {
    kOk = 0,
    kFileError = -1,          // a file cannot be opened, read, written, positioned or closed
    kFileNotOpen = -2,
    kBadCheckWord = -3,       // the armour's check word does not match its bytes
    kNoArmour = -4,           // no armour block, or a malformed one
    kBlockTooShort = -4,      // an encrypted block shorter than a key header
    kKeyFileMissing = -5,     // the key file a received block names does not exist
    kBadKeyVersion = -6,      // a received block of a key version other than 1
    kKeyFileTooShort = -6,    // a key file shorter than its header, when its CRC is written
    kNoMemory = -7,           // also: a key file whose length is unreadable or below a header
    kBadKeyStream = -8,       // a key that cannot give a stream, or a stream position beyond the key
    kCannotCreate = -13,      // an attachment container, or a file extracted from one, cannot be created
    kContainerVersion2 = -16, // an attachment container of version 2, which nothing writes
    kCannotReadWhole = -23,   // a file to pack, or an attachment container, cannot be read whole
    kCannotWrite = -24,       // an attachment container, or a file extracted from one, cannot be written
    kTooManyFiles = -33,      // more files than an attachment container holds
    kFileNotFound = -43,
    kTextTooLong = -50,       // a sender or recipient text longer than its container field
    kBadArgument = -50,       // a result pointer missing, or a negative length, in a call from another program
    kContainerTooLong = -53,  // an attachment container longer than a receiver accepts
    kNoFileInContainer = -73, // decrypted bytes that hold no file, or no attachment container at all
    kNoKeyFile = -100,        // the key report: no key file at that path
    kKeyLengthMismatch = -2000,
    kKeyYearTooOld = -2009,
    kCrcMismatch = -3000,     // a key file's stored CRC differs from its key stream's
};

// Every entry point builds its objects per call; running out of memory on the way is a status, not an exception.
template <typename Work>
int guarded(Work work, int noMemory = kNoMemory)
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
        return noMemory;
    }
}

} // namespace zelkit
