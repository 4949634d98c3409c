#pragma once

#include "cryptounix.h"
#include "keyheader.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zelkit {

// The name of the parameter that carries a reply address.
inline constexpr std::string_view kReplyToParam = "#REPLYTO";
// The parameter text of a reply address; the empty text for an empty address.
std::string replyToParam(std::string_view replyTo);

// The two key headers that encryption puts before the data.
inline constexpr std::size_t kLayersRoom = 2 * kKeyHeaderSize;

// Receives a text piece by piece as it is made; false stops the work.
using TextSink = std::function<bool(std::string_view)>;

// A piece of a message envelope, converted to the network's character set on the way or taken as it is.
struct EnvelopePiece {
    std::string_view bytes;
    bool convert = true;
};

// Encrypts an envelope given in pieces with the year's Master key and then with the user's key, and armours it
// behind the two key comment lines and an empty line; the envelope is never copied whole. A user name that is not a
// plain key name counts as a missing key. Both key files advance once the whole text is made; on any failure they
// are left as they were. Codes as crypterMem4's.
int armourEnvelope(std::span<const EnvelopePiece> envelope, std::string &armoured, std::string_view user,
                   std::string_view keyFolder, bool verbose, const LocalTimeSource &now = systemLocalTime);
// The same, handing the armoured text to sink piece by piece as it is made. A sink that refuses a piece ends the work
// with -1, and the key files are left as they were.
int armourEnvelope(std::span<const EnvelopePiece> envelope, const TextSink &sink, std::string_view user,
                   std::string_view keyFolder, bool verbose, const LocalTimeSource &now = systemLocalTime);
// Removes the two layers of a block where it lies, each with the key file of keyFolder that its header names: the
// block becomes the data. Codes as decrypterMem3's for the blocks; on failure the block is left in any state.
int removeLayers(std::string &block, std::string_view keyFolder, bool verbose);

// Network encryption of a message text: the text in its envelope (recipients, param, and the message identifier when
// identifier is given), converted to the network's character set, encrypted with the year's Master key and then with
// the user's key, armoured behind the two key comment lines and an empty line. Both key files advance.
// 0, or -43 (a key file of the year missing, or a user name that is not a plain key name), -1, -7, -8. When a key
// fails, both key files are left as they were.
int crypterMem4(std::string_view text, std::string &armoured, std::string_view user, std::string_view keyFolder,
                std::string_view to, std::string_view cc, std::string_view bcc, std::string_view param,
                std::string *identifier, const LocalTimeSource &now = systemLocalTime);
// The same, handing the armoured text to sink piece by piece as it is made instead of building it whole. A sink that
// refuses a piece ends the work with -1, and the key files are left as they were.
int crypterMem4(std::string_view text, const TextSink &sink, std::string_view user, std::string_view keyFolder,
                std::string_view to, std::string_view cc, std::string_view bcc, std::string_view param,
                std::string *identifier, const LocalTimeSource &now = systemLocalTime);

// Decrypts an armoured text with the key files its two blocks name in keyFolder: clear is the text before the
// envelope's recipient marker, tail the envelope from it (empty without one). 0, or -4, -3 (armour), -5, -6, -8,
// -1, -7 (blocks).
int decrypterMem3(std::string_view armoured, std::string &clear, std::string_view keyFolder, std::string &tail,
                  bool verbose = false);
// The same, handing back the value of the "#ID" parameter instead of the tail.
int decrypterMem4(std::string_view armoured, std::string &clear, std::string_view keyFolder, std::string &identifier);

// The two layers alone, on raw bytes: block is data.size() + 448 bytes. Codes as crypterMem4's.
int crypterbinaireMem2(std::string_view data, std::string &block, std::string_view user, std::string_view keyFolder,
                       bool verbose, const LocalTimeSource &now = systemLocalTime);
// Removes both layers. Codes as decrypterMem3's for the blocks.
int decrypterbinaireMem2(std::string_view block, std::string &data, std::string_view keyFolder, bool verbose);

} // namespace zelkit
