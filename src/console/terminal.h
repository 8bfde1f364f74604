#pragma once

#include <stdexcept>
#include <string>

#include "console/screen.h"

namespace ppiterm {

// Thrown by a blocking key read when the input has ended (keys piped in and
// the pipe drained): the program ends as if the operator had pressed "Q".
class InputEnded : public std::runtime_error {
 public:
  InputEnded() : std::runtime_error("input ended") {}
};

// What the console needs of a real terminal: show the screen model and
// deliver keys. The model is the truth; a terminal only mirrors it.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Make the terminal show `screen`: cells, cursor position, visibility and
  // shape. Until the next present the terminal may draw `screen` again on
  // its own (after a resize, or when the program goes on after a stop), as
  // it is then: it is not copied, and must live that long (the console's
  // own screen does).
  virtual void present(const Screen& screen) = 0;

  // The next key as a key text (see console/keys.h), blocking until one
  // arrives; throws InputEnded when no key can ever come.
  virtual std::string readKey() = 0;

  // Sound the bell; does not wait for the sound.
  virtual void bell() = 0;

  // Drop every key typed so far.
  virtual void discardTypeahead() = 0;

  // Whether standard input and standard output both are the terminal.
  virtual bool interactive() const = 0;
};

}  // namespace ppiterm
