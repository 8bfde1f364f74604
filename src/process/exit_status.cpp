#include "process/exit_status.h"

namespace ppiterm {
namespace {

int weight(int status) {
  switch (status) {
    case kStatusDone:
      return 0;
    case kStatusTimedOut:
      return 1;
    case kStatusBadCommand:
      return 2;
    case kStatusNoAnswer:
      return 3;
    case kStatusTraceIncomplete:
      return 4;
    case kStatusNoPort:
      return 5;
    default:  // a signal, or a status of its own
      return 6;
  }
}

}  // namespace

int worseStatus(int a, int b) {
  return weight(b) > weight(a) ? b : a;
}

}  // namespace ppiterm
