#pragma once

#include "cryptounix.h"

#include <string>
#include <string_view>

namespace zelkit {

// File-to-file forms of the network cipher. Each reads its source whole and, when the work succeeds, puts the
// result in the target's place; when it fails there is no target afterwards, except when the target is the source
// itself, which a failure never removes. The target's place is made ready before any key file moves, so that a
// target that cannot be written costs no key stream. Source errors give -1 (missing, not a regular file, unreadable)
// or -7 (too long to hold); a target that cannot be written gives -1. verbose prints the progress lines.

// The text of source (Windows-1252) is converted to the network's character set, the recipient part and param are
// added as they are, and the whole is encrypted and armoured as crypterMem4 does, without a message identifier.
int encryptTextFile(const std::string &source, const std::string &target, std::string_view user,
                    std::string_view keyFolder, std::string_view to, std::string_view cc, std::string_view bcc,
                    std::string_view param, bool verbose, const LocalTimeSource &now = systemLocalTime);

// Decrypts the armoured text of source as decrypterMem3 does and writes its clear text into target (source +
// ".txt" when target is empty); tail receives the envelope's tail, empty on failure.
int decryptTextFile(const std::string &source, const std::string &target, std::string_view keyFolder,
                    std::string &tail, bool verbose);

// The bytes of source through the two layers (crypterbinaireMem2): the target holds the block, 448 bytes longer.
int encryptDataFile(const std::string &source, const std::string &target, std::string_view user,
                    std::string_view keyFolder, bool verbose, const LocalTimeSource &now = systemLocalTime);

// Removes the two layers of the block in source and writes the data, cut before a recipient part if it carries
// one, into the source path without its last four characters (the source path itself when it has no more).
int decryptDataFile(const std::string &source, std::string_view keyFolder, bool verbose);

} // namespace zelkit
