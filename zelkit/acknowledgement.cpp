/*
 * Builds a message's follow-up acknowledgement text from its identifier and the time stamp of a
 * local time source.
 */
#include "acknowledgement.h"

namespace zelkit {

std::string acknowledgementText(std::string_view identifier, const LocalTimeSource &now)
{
    if (identifier.empty() || identifier.size() > kMaxParamValue)
        return {};
    return std::string(kAcknowledgementStart) + std::string(identifier) + std::string(kAcknowledgementTime) +
           TypUtilsUnix(now).GetTimeStamp() + std::string(kAcknowledgementEnd);
}

} // namespace zelkit
