#pragma once

#include <cstdint>

namespace ppiterm {

// Implemented by a back end that can tell when an access found no board to
// answer it (an EPP cycle that timed out) or did not happen at all, so that a
// caller can report it instead of taking 0xFF for a value. The count only
// grows; a caller compares it before and after its accesses. The bus itself
// reports nothing: the screens show what the port gives, as the hardware does.
class NoAnswerCount {
 public:
  virtual std::uint64_t unansweredAccesses() const = 0;

 protected:
  ~NoAnswerCount() = default;
};

}  // namespace ppiterm
