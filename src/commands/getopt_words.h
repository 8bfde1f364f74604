#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ppiterm {

// Words for getopt_long, which wants a program name first and mutable C
// strings; the copies live as long as this object.
class GetoptWords {
 public:
  GetoptWords(std::string_view programName, const std::vector<std::string_view>& words) {
    words_.emplace_back(programName);
    for (std::string_view word : words) words_.emplace_back(word);
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words_.size()); }
  char** pointers() { return pointers_.data(); }
  const std::string& operator[](int index) const { return words_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace ppiterm
