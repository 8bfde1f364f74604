#pragma once

#include <chrono>
#include <string>

namespace ppiterm {

// A moment of a watch or wait line.
using TimePoint = std::chrono::system_clock::time_point;

// "2024-05-01T12:00:00.123+02:00": the moment in local time with its offset
// (ISO 8601, RFC 3339), to the millisecond.
std::string isoTime(TimePoint moment);

// "1714557600.123": seconds since the epoch, to the millisecond.
std::string epochSeconds(TimePoint moment);

}  // namespace ppiterm
