/*
 * Builds and reads message envelopes. An envelope is the text, then a recipient block of to, cc
 * and bcc joined by commas between "#DESTBEGIN#" and "#DESTEND#", then any appended parameters.
 * Parameters are found as pairs of name+"BEGIN#" and name+"END#" anywhere in the data. Message
 * identifiers hash the envelope pieces with the local time.
 */
#include "cryptounix.h"
#include "sha1.h"
#include "typutils.h"

#include <cstdio>

namespace zelkit {

namespace {

constexpr std::string_view kDestBegin = "#DESTBEGIN#";
constexpr std::string_view kDestEnd = "#DESTEND#";

// Where the envelope's tail starts. A peer's envelope has exactly one recipient marker, after the text:
// the last one is taken, so that a text quoting the marker keeps its end.
std::size_t tailStart(std::string_view message)
{
    const std::size_t at = message.rfind(kDestBegin);
    return at == std::string_view::npos ? message.size() : at;
}

} // namespace

std::string TypUtils::AddDestToMessage(std::string_view source, std::string_view to, std::string_view cc,
                                       std::string_view bcc)
{
    std::string out;
    // DestLength counts exactly the bytes AppendDestToMessage writes, so the string is allocated
    // once.
    out.reserve(DestLength(source, to, cc, bcc));
    AppendDestToMessage(out, source, to, cc, bcc);
    return out;
}

std::size_t TypUtils::DestLength(std::string_view source, std::string_view to, std::string_view cc,
                                 std::string_view bcc)
{
    // The 2 counts the two commas between to, cc and bcc.
    return source.size() + kDestBegin.size() + to.size() + cc.size() + bcc.size() + 2 + kDestEnd.size();
}

void TypUtils::AppendDestToMessage(std::string &out, std::string_view source, std::string_view to,
                                   std::string_view cc, std::string_view bcc)
{
    out.append(source).append(kDestBegin).append(to).append(",").append(cc).append(",").append(bcc);
    out.append(kDestEnd);
}

void TypUtils::AddParamToMessage(std::string &message, std::string_view text)
{
    message.append(text);
}

std::string_view TypUtils::RemoveParamFromMessage(std::string_view message)
{
    // Everything before the last recipient marker, or the whole message when there is none.
    return message.substr(0, tailStart(message));
}

std::string_view TypUtils::GetAllParamFromMessage(std::string_view message)
{
    // From the last marker to the end, so the recipients and the parameters after them; empty when
    // there is no marker.
    return message.substr(tailStart(message));
}

std::string TypUtils::GetParam(std::string_view data, std::string_view name)
{
    const std::string begin = std::string(name) + "BEGIN#";
    const std::size_t first = data.find(begin);
    // Both searches take the first occurrence from the start of data, so the end marker found may
    // lie before the value.
    const std::size_t end = data.find(std::string(name) + "END#");
    if (first == std::string_view::npos || end == std::string_view::npos)
        return {};
    const std::size_t valueStart = first + begin.size();
    // An end marker before the value, or a value longer than kMaxParamValue, gives empty. With
    // name "X", "XBEGIN#abcXEND#" gives valueStart 7 and end 10, so the value is "abc".
    if (end < valueStart || end - valueStart > kMaxParamValue)
        return {};
    return std::string(data.substr(valueStart, end - valueStart));
}

bool TypUtils::ExistParam(std::string_view data, std::string_view name)
{
    return data.find(std::string(name) + "BEGIN#") != std::string_view::npos
           && data.find(std::string(name) + "END#") != std::string_view::npos;
}

std::string TypUtilsUnix::GetNewMessageID(std::string_view envelope) const
{
    return GetNewMessageID({envelope});
}

std::string TypUtilsUnix::GetNewMessageID(std::initializer_list<std::string_view> envelope) const
{
    // The envelope and the local time as six plain numbers: equal envelopes within one second give
    // equal identifiers, and peers compute them the same way.
    const std::tm now = m_now();
    char time[80];
    // tm_year counts from 1900 and tm_mon from 0; both are printed as they are, unpadded.
    const int timeLength = std::snprintf(time, sizeof time, "%d%d%d%d%d%d", now.tm_year, now.tm_mon, now.tm_mday,
                                         now.tm_hour, now.tm_min, now.tm_sec);
    Sha1 sha;
    for (const std::string_view piece : envelope)
        sha.update(piece);
    // Only the snprintf length is hashed, not the rest of the 80-byte buffer.
    sha.update(std::string_view(time, static_cast<std::size_t>(timeLength)));
    const auto digest = sha.finish();
    // The 20-byte SHA-1 digest becomes 40 hexadecimal digits.
    return Hexadecimalise(std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
}

} // namespace zelkit
