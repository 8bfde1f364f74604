#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/screen.h"
#include "terminal/glyph_encoding.h"

// The bytes that make a terminal show the screen model: only what differs
// from what the terminal shows already, in as few bytes as the terminal's
// capabilities allow, and all of one update in one string, written at once.
// Pure: it knows the terminal only by its terminfo strings, so that a test
// can feed its output to an emulated terminal.
namespace ppiterm {

// What the output needs of terminfo.
struct TerminalCapabilities {
  std::string cursorAddress;          // cup
  std::string columnAddress;          // hpa
  std::string cursorRight;            // cuf
  std::string clearScreen;            // clear
  std::string clearToLineEnd;         // el
  std::string resetAttributes;        // sgr0
  std::string bold;                   // bold; dim or smso where neither it nor colours exist
  std::string reverse;                // rev
  std::string setForeground;          // setaf
  std::string setBackground;          // setab
  std::string cursorHidden;           // civis
  std::string cursorShown;            // cnorm
  std::string setCursorShape;         // Ss; else DECSCUSR in tmux, GNU screen and a few more
  std::string insertCharacter;        // ich1
  std::string insertCharacters;       // ich
  std::string enterInsertMode;        // smir
  std::string exitInsertMode;         // rmir
  std::string lineDrawingCharacters;  // acsc; "" where smacs or rmacs is missing
  std::string enterLineDrawing;       // smacs
  std::string exitLineDrawing;        // rmacs
  std::string enableLineDrawing;      // enacs: makes smacs reach the line-drawing set
  int colours = 0;                    // 16, 8, or 0 for none
  bool backColourErase = false;       // bce: clears fill with the current background
  bool wrapsAtBottomRight = false;    // am without xenl: the last cell scrolls
  // The Linux console's own cursor shapes (CSI ? n c), which its cnorm resets.
  bool linuxCursorShapes = false;
  // A window of GNU screen (STY set, TERM screen or screen.*): screen writes
  // the contents of a device control string (ESC P ... ESC \) unchanged to
  // the terminal it runs in, so a query in one would show there as text.
  bool gnuScreen = false;

  // The capabilities of the terminal whose description is loaded
  // (console/terminfo.h), without padding.
  static TerminalCapabilities fromTerminfo();
};

// Where the 80x25 screen stands in the window.
struct ScreenPlacement {
  int windowRows = kScreenRows;
  int windowColumns = kScreenColumns;
  int top = 0;       // window line (0-based) of the first screen row shown
  int left = 0;      // window column (0-based) of screen column 1
  int firstRow = 1;  // the first screen row shown
  int rows = kScreenRows;

  int lastRow() const { return firstRow + rows - 1; }
  bool fillsWindow() const {
    return top == 0 && left == 0 && rows == windowRows && windowColumns == kScreenColumns;
  }
  bool operator==(const ScreenPlacement&) const = default;
};

class ScreenOutput {
 public:
  // The glyphs in UTF-8 unless `glyphs` says otherwise.
  explicit ScreenOutput(TerminalCapabilities capabilities, GlyphEncoding glyphs = {});

  // Appends to `out` what turns the terminal's contents into `screen` placed
  // as `placement`: the cells, then the cursor's position, visibility and
  // shape. A placement other than the last one's repaints everything.
  void update(const Screen& screen, const ScreenPlacement& placement, std::string& out);

  // Appends a cleared window (in the terminal's default colours) with the
  // given lines of text (UTF-8) centred in it; the screen is forgotten.
  void showNotice(const std::vector<std::string>& lines, int windowRows, int windowColumns,
                  std::string& out);

  // The terminal's contents, attributes, cursor and modes are no longer known
  // (another program has had it): the next update repaints everything.
  void forget();

 private:
  // The terminal's drawing state: -1 where unknown or default.
  struct Pen {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
  };

  enum class Parameterised {
    kCursorAddress,
    kColumnAddress,
    kCursorRight,
    kForeground,
    kBackground,
    kCursorShape,
    kInsertCharacters
  };
  // The capability with its parameters filled in; empty where it has none.
  std::string_view expanded(Parameterised which, int first, int second = 0) const;
  void boundExpanded();

  Pen penFor(TextAttribute attribute) const;
  static std::uint16_t looksOf(const Pen& pen);
  static constexpr std::uint16_t kBlankLooks = 0x3F;  // the bits of looksOf a blank shows
  bool gapInPen(const ScreenCell* cells, int count) const;
  int gapToRewrite(const ScreenCell* cells, int line, int toColumn, bool workOutMove) const;
  void appendGap(const ScreenCell* cells, int count, char* to) const;
  // Looked up, since every cell compared needs its pen.
  const Pen& penOf(const ScreenCell& cell) const { return pens_[cell.attribute]; }
  bool looksSame(const ScreenCell& a, const ScreenCell& b) const;
  void usePen(const Pen& pen, bool blank, std::string& out);
  std::string_view moveBytes(int line, int column) const;
  std::string_view shortestMoveBytes(int line, int column) const;
  void moveTo(int line, int column, std::string& out);
  void rewriteGap(const Screen& screen, int row, int line, int toColumn, std::string& out);
  void writeCell(const ScreenCell& cell, int line, int column, std::string& out);
  bool canPaintBottomRight() const;
  void paintBottomRight(const Screen& screen, int row, int line, std::string& out);
  void insertCell(const ScreenCell& cell, std::string& out);
  void appendGlyph(std::uint8_t code, std::string& out);
  void resetAttributes(std::string& out);
  void drawRow(const Screen& screen, int row, bool repaint, std::string& out);
  std::string repaint(const Screen& screen);
  void changes(const Screen& screen, std::string& out);
  void cheapestChanges(const Screen& screen, std::string& out);

  // What the terminal shows and where its cursor and pen stand.
  struct Drawing {
    Screen shown;
    std::optional<Pen> pen;
    std::optional<bool> lineDrawing;
    int line;
    int column;
  };
  Drawing drawing() const;
  void restore(const Drawing& drawing);
  bool cursorShown(const Screen& screen) const;
  void placeCursor(const Screen& screen, std::string& out);

  TerminalCapabilities caps_;
  GlyphEncoding glyphs_;
  std::optional<bool> lineDrawing_;  // the line-drawing set is on; nullopt: unknown
  std::array<Pen, 256> pens_;        // the pen of each attribute
  // How a character and a blank of each attribute look, as one number each.
  std::array<std::uint16_t, 256> looks_{};
  std::array<std::uint16_t, 256> blankLooks_{};
  int shortestMove_ = 0;  // bytes of the shortest cursor move (see the constructor)
  ScreenPlacement placement_;
  Screen shown_;  // what the terminal shows of the screen
  bool shownValid_ = false;
  std::optional<Pen> pen_;  // nullopt: unknown
  int line_ = -1;           // cursor position on the terminal; -1: unknown
  int column_ = -1;
  int visibility_ = -1;  // 1 shown, 0 hidden, -1 unknown
  std::optional<CursorShape> shape_;
  // Expanded capabilities kept (see expanded): short ones in tables, the
  // rest in a hash table that each update bounds.
  struct ShortText {
    static constexpr std::uint8_t kUnknown = 0xFF;
    std::uint8_t length = kUnknown;
    char bytes[15] = {};
  };
  static constexpr int kKeptLines = 64;
  static constexpr int kKeptColumns = 160;
  mutable std::vector<ShortText> addresses_;              // cup, by line and column
  mutable std::array<std::vector<ShortText>, 7> others_;  // the rest, by parameter
  mutable std::unordered_map<std::uint64_t, std::string> expanded_;
  // The last move worked out: to a line and column from where the cursor stood.
  struct Move {
    int line;
    int column;
    int fromLine;
    int fromColumn;
    bool operator==(const Move&) const = default;
  };
  mutable std::optional<Move> lastMove_;
  mutable std::string_view lastMoveBytes_;
};

}  // namespace ppiterm
