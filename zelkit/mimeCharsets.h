#pragma once

#include <string>
#include <string_view>

// The character sets met by the MIME splitter: mail text in UTF-8 becomes Windows-1252, the encoding of the stored
// message files; attachment names become UTF-8, the encoding of file names on this system.
namespace zelkit::mime {

// BrevanneConvertUTF8ToPC: UTF-8 to Windows-1252. Each character that Windows-1252 lacks, and each ill-formed
// sequence (its longest valid beginning, as Unicode recommends), gives one "?".
std::string BrevanneConvertUTF8ToPC(std::string_view utf8);

bool isValidUtf8(std::string_view bytes);

// Windows-1252 (and so ISO-8859-1) to UTF-8; the five bytes that Windows-1252 leaves unassigned keep their
// ISO-8859-1 meaning.
std::string windows1252ToUtf8(std::string_view bytes);

} // namespace zelkit::mime
