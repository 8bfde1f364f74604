#include "util/time_stamp.h"

#include <time.h>

#include <cstdio>
#include <string_view>

namespace ppiterm {
namespace {

struct Split {
  time_t seconds;
  int milliseconds;
};

Split split(TimePoint moment) {
  using namespace std::chrono;
  const auto total = floor<milliseconds>(moment.time_since_epoch());
  const auto whole = floor<seconds>(total);
  return {static_cast<time_t>(whole.count()), static_cast<int>((total - whole).count())};
}

}  // namespace

std::string isoTime(TimePoint moment) {
  const Split parts = split(moment);
  tm local{};
  localtime_r(&parts.seconds, &local);
  char date[32];
  char zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);  // "+0200"
  char milliseconds[8];
  std::snprintf(milliseconds, sizeof milliseconds, ".%03d", parts.milliseconds);
  std::string text = std::string(date) + milliseconds;
  const std::string_view offset(zone);
  if (offset.size() != 5) return text + std::string(offset);
  return text.append(offset.substr(0, 3)).append(":").append(offset.substr(3));
}

std::string epochSeconds(TimePoint moment) {
  const Split parts = split(moment);
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03d", static_cast<long long>(parts.seconds),
                parts.milliseconds);
  return text;
}

}  // namespace ppiterm
