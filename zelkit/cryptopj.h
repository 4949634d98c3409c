#pragma once

#include "cryptounix.h"
#include "typpiecejointe.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelkit {

// The longest attachment container file a receiver reads; one byte more gives -53.
inline constexpr int64_t kMaxContainerFileLength = 199'999'999;
// Extracted file names are cut to this many bytes.
inline constexpr std::size_t kMaxExtractedNameLength = 200;

// Packs the files named in paths (absolute POSIX paths joined by "|") into an attachment container from user to
// recipients, encrypts it with the year's Master key and then with the user's key (both key files advance) and
// writes it to destination. trace prints the cipher's progress lines. 0, or -43 (a piece of the list that is not
// an absolute path or cannot be opened), -23 (a file cannot be read whole), -33 (more than 1000 files), -50 (user
// or recipients too long for their fields), -53 (a container too long for a receiver), the codes of
// crypterbinaireMem2, -13 or -24 (destination cannot be created or written). On failure no destination file is
// left.
int ZELCrypterPieceJointe2(std::string_view paths, const std::string &destination, std::string_view user,
                           std::string_view keyFolder, std::string_view recipients, bool trace,
                           const LocalTimeSource &now = systemLocalTime);

// Decrypts the attachment container file source with the key files of keyFolder and writes the files it holds
// into destFolder (a folder path ending in "/"). 0, or -43 (source cannot be opened), -53 (longer than
// kMaxContainerFileLength), -23, -7, the codes of decrypterbinaireMem2, -16 (version 2: nothing is written), and
// the codes of ZELExtractFiles.
int ZELDecrypterPJ(const std::string &source, std::string_view destFolder, std::string_view keyFolder, bool trace);

// Writes every file of a loaded container into destFolder, in order. A received name only gives the file name:
// its last path component without control characters, cut to 200 bytes. Entries of the same name get a counter in
// front of the extension instead of replacing one another, as does a name taken by a link or a folder; a plain
// file of that name from before is replaced. A name that leaves nothing usable ("", ".", "..") is replaced by a
// counter ("1", "2"...). -73 for a container without files; -13 for a file that cannot be created; -24 for one
// that cannot be written (it is removed). The first failure ends the extraction; the files written before it stay.
int ZELExtractFiles(const TypPieceJointe &container, std::string_view destFolder);

// The text after the last "/" of path when that "/" is neither its first nor its last character; otherwise the
// whole path.
std::string ZELGetFichierNameFromFullPath(std::string_view path);

} // namespace zelkit
