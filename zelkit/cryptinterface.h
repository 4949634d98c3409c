#pragma once

#include "cryptounix.h"
#include "keyheader.h"

#include <cstddef>

#include <string>
#include <string_view>

namespace zelkit {

// The name of the parameter that carries a reply address.
inline constexpr std::string_view kReplyToParam = "#REPLYTO";
// The parameter text of a reply address; the empty text for an empty address.
std::string replyToParam(std::string_view replyTo);

// Room for the two key headers that encryption puts before the data, so that both layers are applied where the
// data lies.
inline constexpr std::size_t kLayersRoom = 2 * kKeyHeaderSize;

// kLayersRoom bytes of room, then the envelope of text (see TypUtils::AddDestToMessage) and param, in a buffer
// with more bytes to spare for further parameters.
std::string envelopeWithRoom(std::string_view text, std::string_view to, std::string_view cc, std::string_view bcc,
                             std::string_view param, std::size_t more = 0);
// Encrypts an envelope already in the network's character set, after kLayersRoom bytes of room, with the year's
// Master key and then with the user's key, and armours it behind the two key comment lines and an empty line. The
// envelope is encrypted where it lies. A user name that is not a plain key name counts as a missing key. When the
// user's layer fails, the Master key file is put back as it was. Codes as crypterMem4's.
int armourEnvelope(std::string &envelope, std::string &armoured, std::string_view user, std::string_view keyFolder,
                   bool verbose, const LocalTimeSource &now = systemLocalTime);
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
