#pragma once

#include <map>
#include <memory>
#include <string>

#include "commands/command_parser.h"

namespace ppiterm {

// The command files of one call for `run` ("-": standard input), each read
// a line at a time in memory that does not grow with the file. The call
// reads them twice, once to check every line and once to run them; a file
// that cannot be read twice (standard input, a pipe) is copied on its first
// reading into an anonymous temporary file, so that both readings see the
// same lines.
class ScriptFiles {
 public:
  ScriptFiles() = default;
  ~ScriptFiles();
  ScriptFiles(const ScriptFiles&) = delete;
  ScriptFiles& operator=(const ScriptFiles&) = delete;

  std::unique_ptr<ScriptLines> open(const std::string& path, std::string& error);

 private:
  std::map<std::string, int> copies_;
};

}  // namespace ppiterm
