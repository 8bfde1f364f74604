#pragma once

#include <string_view>

namespace ppiterm {

// All of `bytes` to `fd`, writing again after a short write or an
// interrupted call. False when a write fails or writes nothing (errno says
// why).
bool writeAll(int fd, std::string_view bytes);

}  // namespace ppiterm
