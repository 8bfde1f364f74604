#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace ppiterm {

// A programming error that ends the program with the fatal report.
// Only out-of-range arguments to console and rounding operations raise one.
class FatalError : public std::exception {
 public:
  enum Number : int {
    kIllegalFunctionCall = 5,  // "Unzulässiger Funktionsaufruf"
    kOverflow = 6,             // "Überlauf"
  };

  FatalError(int number, std::source_location where) : number_(number), where_(where) {}

  int number() const { return number_; }
  const std::source_location& where() const { return where_; }
  const char* what() const noexcept override { return "fatal run-time error"; }

 private:
  int number_;
  std::source_location where_;
};

// Raises FatalError `number` at the caller's place; never returns.
[[noreturn]] inline void raiseFatalError(
    int number, std::source_location where = std::source_location::current()) {
  throw FatalError(number, where);
}

// The operator's message of a fatal error number, in CP437.
std::string fatalErrorMessage(int number);

}  // namespace ppiterm
