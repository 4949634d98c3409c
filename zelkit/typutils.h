#pragma once

#include "keyheader.h"
#include "typfileref.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelkit {

// Services every cipher routine works through: buffers, byte order, hexadecimal digits, CRC-32, key file lookup and
// checks, the line end. Platform subclasses provide file access (see TypUtilsUnix).
class TypUtils
{
public:
    virtual ~TypUtils() = default;

    // A buffer of size bytes, filled with blanks.
    static std::string MyNewPtr(std::size_t size);
    static std::string MyNumToString(int32_t number);

    // A file object on key-folder path + "Clefs/" + name.
    virtual std::unique_ptr<TypFileRef> GetFileRefForKeyName(const std::string &name) const = 0;
    // The key file that a host-order header names, or none when the header is not of key version 1 or its name is
    // not a plain key name (such a header comes from a received block and must not reach outside the key folder).
    std::unique_ptr<TypFileRef> GetKeyFileRef(const TypKeyHeader &header) const;

    // Copies count bytes from data at position into target (when given) and advances position, but only when they
    // lie inside data; otherwise changes nothing.
    static void MyExtractFromPtr(std::string_view data, void *target, std::size_t count, std::size_t &position);
    // Copies count bytes to buffer + length when copy is set; adds count to length in every case, so a first pass
    // without copy measures the buffer to allocate.
    static void MyAppendToPtr(const void *source, std::size_t count, char *buffer, std::size_t &length, bool copy);

    // 8 upper-case hexadecimal digits, most significant first; the cursor moves past them.
    static void PushzellongHexaAtAddress(uint32_t value, char *&cursor);
    // The value of the next 8 upper-case hexadecimal digits; the cursor moves past them. Other characters are not
    // rejected and give meaningless digits.
    static uint32_t PopHexaFromAddress(const char *&cursor);

    // Position of the first (last) occurrence of text in data, or -1.
    static std::ptrdiff_t FindSubString(std::string_view data, std::string_view text);
    static std::ptrdiff_t FindSubStringFromEnd(std::string_view data, std::string_view text);

    // Big-endian to host order and back: the bytes are reversed on a little-endian host only.
    static void swapzellong(int32_t &value);
    static void swapUnsignedzellong(uint32_t &value);
    static void swapshort(int16_t &value);
    static bool ShouldSwapBytes();
    // Between file order and host order; the same operation both ways.
    static void ConvertHeaderForLocalOS(TypKeyHeader &header);

    // The library's line end.
    static std::string_view GetEOLCar() { return "\n"; }

    // CRC-32 of ISO 3309 / ITU-T V.42 as zlib computes it; 0 for no bytes.
    static uint32_t Get_CRC(const void *data, std::size_t length);
    // Checks a key file: on 0, stored is the header's crc and computed the CRC-32 of the key stream (the caller
    // compares them); -7 when the length is unreadable or below a header, -2009 for a year before 2010, -2000 when
    // the length is not header + lenkey, -1 for other file errors. Both outputs stay 0 on failure.
    int VerifyCRC(TypFileRef &file, uint32_t &stored, uint32_t &computed) const;
    // Writes value into the key file's crc field; -6 for a file shorter than a header.
    int SetCRC(TypFileRef &file, uint32_t value) const;

    // The Name of a host-order header of key version 1 with a lenname not below 0, else the empty text.
    static std::string GetKeyNameFromKeyHeader(const TypKeyHeader &header);

    // Windows-1252 text with LF, CR or CR LF line ends to the network's Mac OS Roman with CR line ends, and back
    // with LF line ends. A few bytes stay as they are either way (see textfilter.cpp).
    static void FiltrerTexte(std::string &text);
    // FiltrerTexte on a text given in pieces: the bytes of the next piece converted into out, which may be where the
    // piece lies; how many were written. afterCR carries, from one piece to the next, whether the last byte was a CR,
    // whose LF is dropped when it opens the next piece.
    static std::size_t FilterToNetwork(std::string_view text, char *out, bool &afterCR);
    // How many bytes FilterToNetwork makes of a piece, afterCR carried the same way.
    static std::size_t FilteredLength(std::string_view text, bool &afterCR);
    static void FiltrerTexteInverse(std::string &text);

    // The message envelope: the text, "#DESTBEGIN#" + to + "," + cc + "," + bcc + "#DESTEND#", then parameters. A
    // parameter "#NAME" has its value between "#NAMEBEGIN#" and "#NAMEEND#".
    static std::string AddDestToMessage(std::string_view source, std::string_view to, std::string_view cc,
                                        std::string_view bcc);
    // The same appended to out, and its length.
    static void AppendDestToMessage(std::string &out, std::string_view source, std::string_view to,
                                    std::string_view cc, std::string_view bcc);
    static std::size_t DestLength(std::string_view source, std::string_view to, std::string_view cc,
                                  std::string_view bcc);
    static void AddParamToMessage(std::string &message, std::string_view text);
    // The clear text of an envelope, and its tail from the recipient marker on (empty without a marker).
    static std::string_view RemoveParamFromMessage(std::string_view message);
    static std::string_view GetAllParamFromMessage(std::string_view message);
    // The value of the first parameter name in data; empty when it is missing, malformed or above 249 characters.
    static std::string GetParam(std::string_view data, std::string_view name);
    static bool ExistParam(std::string_view data, std::string_view name);
};

// The longest parameter value that GetParam hands back.
inline constexpr std::size_t kMaxParamValue = 249;

// A fixed-size text field up to its first NUL, at most limit bytes and never beyond the field.
std::string fieldText(const char *field, std::size_t fieldSize, std::size_t limit);
// The Name field up to its first NUL, at most limit bytes and never beyond the field.
std::string keyNameField(const TypKeyHeader &header, std::size_t limit);
// A key name that may be used as a file name: 1 to 40 characters of [A-Za-z0-9._-].
bool isPlainKeyName(std::string_view name);
// The year text of a full year: year - 1900 in decimal ("112" for 2012).
std::string yearText(int64_t year);
// The file name of a key: name + "." + the year text.
std::string keyFileName(std::string_view name, int64_t year);

} // namespace zelkit
