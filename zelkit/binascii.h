#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelkit {

// Printable armour of encrypted bytes, framed by "#BINASCII1#" and "#ENDBINASCII1#": a length field,
// groups of four characters of the network's 64-character alphabet and a check word, in lines of 60
// and then 61 characters.

// The length of the armour block of size bytes, line ends included.
std::size_t armourLength(std::size_t size);

// Writes the armour block of a known number of bytes piece by piece: the length field opens the block and the
// check word closes it, so a large input is armoured as it is read and never held whole.
class ArmourEncoder
{
public:
    explicit ArmourEncoder(std::size_t size);

    // Appends to out the characters of the next bytes (before the first of them, the begin marker line and the
    // length field).
    void add(std::string_view bytes, std::string &out);
    // Appends the rest of the block, up to the line end after the end marker. The bytes added must number the size
    // given at construction.
    void finish(std::string &out);

private:
    void start(std::string &out);
    // Appends body characters, with a line end before the 61st and then before every further 61st.
    void writeBody(const char *chars, std::size_t count, std::string &out);

    std::size_t m_size;
    bool m_started = false;
    unsigned char m_carry[3] = {};
    std::size_t m_carried = 0;
    uint32_t m_groupsXor = 0;
    std::size_t m_untilBreak;
};

// Decodes the first armour block of a text given piece by piece.
class ArmourDecoder
{
public:
    // Decodes the next piece of the text, appending the decoded bytes to out. Returns how many characters of text it
    // used: the others (a few that may begin a marker) must open the next piece. last says that no text follows.
    // Once finished(), status() is known and further text is not read. On any status but 0 the caller discards
    // what was appended.
    std::size_t decode(std::string_view text, bool last, std::string &out);

    bool finished() const { return m_state == State::Finished; }
    // 0, -4 when there is no block or it is malformed, -3 when the check word does not match.
    int status() const { return m_status; }

private:
    enum class State { Seeking, Length, Groups, Tail, Finished };

    std::size_t seekBegin(std::string_view text, bool last);
    // Decodes body characters that hold no '#'.
    void takeBody(const char *next, const char *end, std::string &out);
    const char *takeGroups(const char *next, const char *end, std::string &out);
    void takeGroup(uint32_t group, std::string &out);
    void endOfBody();
    void finish(int status);

    State m_state = State::Seeking;
    int m_status = 0;
    unsigned char m_kept[8] = {}; // the length field, then a group being completed, then the last eight characters
    std::size_t m_keptCount = 0;
    std::size_t m_groupsLeft = 0;
    std::size_t m_lastGroupBytes = 0;
    uint32_t m_groupsXor = 0;
    std::size_t m_tailCount = 0;
};

// Appends the armour block of the bytes, ending with its line end, to out.
void BinToASCII(std::string_view data, std::string &out);

// Decodes the first armour block found in text into data. 0 on success; -4 when there is no block or
// it is malformed (data left empty); -3 when the check word does not match (data holds the decoded
// bytes, which the caller discards).
int ASCIIToBin(std::string_view text, std::string &data);

} // namespace zelkit
