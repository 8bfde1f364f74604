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
    case kStatusLineCutOff:
      return 4;
    case kStatusNoAnswer:
      return 5;
    case kStatusNoPort:
      return 6;
    case kStatusTraceIncomplete:
      return 7;
    default:  // a signal, or a status of its own
      return 8;
  }
}

}  // namespace

int worseStatus(int a, int b) {
  return weight(b) > weight(a) ? b : a;
}

}  // namespace ppiterm
