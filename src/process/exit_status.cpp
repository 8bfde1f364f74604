#include "process/exit_status.h"

namespace ppiterm {
namespace {

int weight(int status) {
  switch (status) {
    case kStatusDone:
      return 0;
    case kStatusTimedOut:
      return 1;
    case kStatusFaultFound:
      return 2;
    case kStatusBadCommand:
      return 3;
    case kStatusNoAnswer:
      return 4;
    case kStatusNoPort:
      return 5;
    case kStatusTraceIncomplete:
      return 6;
    default:  // a signal, or a status of its own
      return 7;
  }
}

}  // namespace

int worseStatus(int a, int b) {
  return weight(b) > weight(a) ? b : a;
}

}  // namespace ppiterm
