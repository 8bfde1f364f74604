#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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
  std::string cursorDown;             // cud1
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
    std::int8_t foreground = -1;
    std::int8_t background = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
  };

  Pen penFor(TextAttribute attribute) const;
  const Pen& penOf(const ScreenCell& cell) const { return pens_[cell.attribute]; }
  bool looksSame(const ScreenCell& a, const ScreenCell& b) const;
  void usePen(const Pen& pen, bool blank, std::string& out);
  void resetAttributes(std::string& out);
  void appendGlyph(std::uint8_t code, std::string& out);
  bool gapRewritable(const ScreenCell* row, int column) const;
  void moveTo(int line, int column, const ScreenCell* row, std::string& out);
  bool scrollsAt(int line, int column) const;
  bool canPaintBottomRight() const;
  void paintBottomRight(const ScreenCell* row, int line, std::string& out);
  int blankTail(const ScreenCell* now) const;
  void drawRow(const ScreenCell* now, ScreenCell* shown, int line, bool all, std::string& out);
  bool clearsInBackground() const;
  ScreenCell repaintBackground(const Screen& screen) const;
  bool repaintIsShorter(const Screen& screen) const;
  void repaint(const Screen& screen, std::string& out);
  bool cursorShown(const Screen& screen) const;
  void placeCursor(const Screen& screen, std::string& out);

  TerminalCapabilities caps_;
  GlyphEncoding glyphs_;
  std::size_t shortestMove_ = 0;  // bytes of the terminal's shortest cursor move
  std::array<Pen, 256> pens_;     // the pen of each attribute
  ScreenPlacement placement_;
  Screen shown_;  // what the terminal shows of the screen
  bool shownValid_ = false;
  std::optional<Pen> pen_;           // nullopt: unknown
  std::optional<bool> lineDrawing_;  // the line-drawing set is on; nullopt: unknown
  int line_ = -1;                    // cursor position on the terminal; -1: unknown
  int column_ = -1;
  int visibility_ = -1;  // 1 shown, 0 hidden, -1 unknown
  std::optional<CursorShape> shape_;
};

}  // namespace ppiterm
