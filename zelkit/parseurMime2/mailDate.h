#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelkit::parser {

// A Date header value ("Tue, 3 Mar 2009 14:05:06 +0100") as seconds since 1970-01-01 UTC. The first month name of
// the list jan..dec found anywhere fixes where the day, year and time are read; a date without a zone is local
// time. Nothing for a value it cannot read (23 characters or fewer, no month, a missing separator, or an instant
// that 32 bits do not hold).
std::optional<int32_t> readMailDate(std::string_view value);

// The instant as local time, "Tue, 03 Mar 2009 14:05:06 +0100": English names, and the local offset of that instant.
std::string mailDateText(int32_t seconds);

} // namespace zelkit::parser
