#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"

namespace ppiterm {

// A file the run writes, and how the operator named it.
struct OutputFile {
  std::string path;
  std::string namedBy;  // "--trace", "--sim-state", ...
};

// The files the options make the run write: the trace, the state file of
// the simulated board and its lock.
std::vector<OutputFile> optionOutputs(const Options& options);

// The message when `file` is one of `others` (util/output_path.h); empty
// when it is none of them.
std::string sameOutputText(const OutputFile& file, const std::vector<OutputFile>& others);

// The options' outputs and the waveform files of `commands` held against
// each other: the message for the first two that are one file, empty when
// there are none. Two outputs into one file would destroy one of them (a
// dump over the state file, trace lines in a dump). The waveform files of
// two watches may be one: they write it one after the other.
std::string outputConflict(const Options& options, const std::vector<Command>& commands);

// Two outputs that are one file, with the message; the run ends with
// status 2 before any file is opened.
class OutputConflictError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ppiterm
