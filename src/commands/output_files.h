#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command.h"

namespace ppiterm {

// A file the run writes, and how the operator named it.
struct OutputFile {
  std::string path;
  std::string namedBy;  // "--trace", "--sim-state", ...
};

// The message when `file` is one of `others` (util/output_path.h); empty
// when it is none of them.
std::string sameOutputText(const OutputFile& file, const std::vector<OutputFile>& others);

// The outputs of the options and the waveform files of `commands` held
// against each other: the message for the first two that are one file,
// empty when there are none. Two outputs into one file would destroy one
// of them (a dump over the state file, trace lines in a dump). The waveform
// files of two watches may be one: they write it one after the other.
std::string outputConflict(const std::vector<OutputFile>& outputs,
                           const std::vector<Command>& commands);

// Two outputs that are one file, with the message; the run ends with
// status 2 before any file is opened.
class OutputConflictError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ppiterm
