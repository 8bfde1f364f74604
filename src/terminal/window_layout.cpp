#include "terminal/window_layout.h"

#include <algorithm>
#include <string_view>

#include "util/utf8.h"

namespace ppiterm {
namespace {

constexpr std::u32string_view kWindowTooSmall =
    U"Fenster zu klein: bitte auf mindestens 80x24 Zeichen vergr\u00f6\u00dfern";

// A window this high shows 24 of the 25 rows.
constexpr int kShortWindowRows = kScreenRows - 1;

bool rowBlank(const Screen& screen, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (screen.at(row, column).character != ' ') return false;
  }
  return true;
}

// Splits `text` into lines of at most `width` characters, at blanks where
// possible; the lines in UTF-8.
std::vector<std::string> wrapText(std::u32string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (!text.empty() && width > 0) {
    std::size_t cut = text.size();
    std::size_t next = cut;
    if (text.size() > width) {
      cut = text.rfind(U' ', width);
      if (cut == std::u32string_view::npos || cut == 0) {
        cut = next = width;
      } else {
        next = cut + 1;
      }
    }
    std::string line;
    for (char32_t c : text.substr(0, cut)) utf8::append(line, c);
    lines.push_back(std::move(line));
    text.remove_prefix(next);
  }
  return lines;
}

}  // namespace

bool WindowLayout::follow(int lines, int columns) {
  if (lines == lines_ && columns == columns_) return false;
  lines_ = lines;
  columns_ = columns;
  fits_ = lines_ >= kShortWindowRows && columns_ >= kScreenColumns;
  return true;
}

ScreenPlacement WindowLayout::placementOf(const Screen& screen) const {
  ScreenPlacement placement;
  placement.windowRows = lines_;
  placement.windowColumns = columns_;
  placement.rows = std::min(lines_, kScreenRows);
  placement.top = (lines_ - placement.rows) / 2;
  placement.left = (columns_ - kScreenColumns) / 2;
  if (placement.rows < kScreenRows && !rowBlank(screen, kScreenRows)) placement.firstRow = 2;
  return placement;
}

std::vector<std::string> WindowLayout::noticeLines() const {
  return wrapText(kWindowTooSmall, static_cast<std::size_t>(std::max(columns_, 0)));
}

WindowLayout::EndPosition WindowLayout::endPosition(const Screen* latest) const {
  if (lines_ <= 0) return {};
  if (!fits_) return {lines_ - 1, false};
  // Both lvalues, so that the latest screen is not copied for the look.
  static const Screen kBlank{};
  const ScreenPlacement placement = placementOf(latest != nullptr ? *latest : kBlank);
  const int below = placement.top + placement.rows;
  if (below < lines_) return {below, false};
  return {lines_ - 1, latest != nullptr && !rowBlank(*latest, placement.lastRow())};
}

}  // namespace ppiterm
