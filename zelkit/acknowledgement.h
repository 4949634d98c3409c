#pragma once

#include "cryptounix.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zelkit {

inline constexpr std::string_view kAcknowledgementStart = "<ACKSUIVI><ID>";
inline constexpr std::string_view kAcknowledgementTime = "</ID><LOCALTIME>";
inline constexpr std::string_view kAcknowledgementEnd = "</LOCALTIME></ACKSUIVI>";
// The longest acknowledgement text, without its NUL.
inline constexpr std::size_t kMaxAcknowledgementLength = kAcknowledgementStart.size() + kMaxParamValue +
                                                         kAcknowledgementTime.size() + kMaxTimeStampLength +
                                                         kAcknowledgementEnd.size();

// The follow-up acknowledgement of a message: "<ACKSUIVI><ID>" + identifier + "</ID><LOCALTIME>" + the local time
// stamp + "</LOCALTIME></ACKSUIVI>". The empty text for an empty identifier, and for one longer than any message
// identifier a decryption hands back (kMaxParamValue), so that the text always fits kMaxAcknowledgementLength.
std::string acknowledgementText(std::string_view identifier, const LocalTimeSource &now = systemLocalTime);

} // namespace zelkit
