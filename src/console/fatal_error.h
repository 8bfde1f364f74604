#pragma once

#include <exception>

namespace ppiterm {

// Where in the source something was raised. Like std::source_location, which
// not every compiler the project is built with has yet.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

// A programming error that ends the program with the fatal report.
// Only out-of-range arguments to console and rounding operations raise one.
class FatalError : public std::exception {
 public:
  enum Number : int {
    kIllegalFunctionCall = 5,  // "Unzulässiger Funktionsaufruf"
    kOverflow = 6,             // "Überlauf"
  };

  FatalError(int number, SourceLocation where) : number_(number), where_(where) {}

  int number() const { return number_; }
  const SourceLocation& where() const { return where_; }
  const char* what() const noexcept override { return "fatal run-time error"; }

 private:
  int number_;
  SourceLocation where_;
};

// Raises FatalError `number` at the caller's place; never returns.
[[noreturn]] inline void raiseFatalError(int number,
                                         SourceLocation where = SourceLocation::current()) {
  throw FatalError(number, where);
}

}  // namespace ppiterm
