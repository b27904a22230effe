// The one look of the menus and inputs, and the canvas they draw on.
//
// Every widget draws a block of lines below the cursor, redraws it in place after each
// key, and at the end replaces it with one summary line ("✔ <prompt> · <answer>") that
// stays. The canvas remembers how many terminal rows the block took (long lines wrap),
// so a redraw or the final clear starts exactly at the block's first row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/terminal.h"
#include "zun/error.h"

namespace zun::term::theme {

// A number of terminal columns, or a column counted from 0.
struct ColumnCount {
  std::size_t value = 0;

  friend constexpr auto operator<=>(ColumnCount, ColumnCount) = default;
  friend constexpr ColumnCount operator+(ColumnCount a, ColumnCount b) {
    return {a.value + b.value};
  }
  friend constexpr ColumnCount operator-(ColumnCount a, ColumnCount b) {
    return {a.value - b.value};
  }
  // How many whole rows of `b` columns fit in `a`, and the column left over.
  friend constexpr std::size_t operator/(ColumnCount a, ColumnCount b) { return a.value / b.value; }
  friend constexpr ColumnCount operator%(ColumnCount a, ColumnCount b) {
    return {a.value % b.value};
  }
};

// "? <prompt> ›" followed by a blank; the prompt bold.
std::string prompt_line(std::string_view prompt);
// "✔ <prompt> · <answer>" with the answer in green.
std::string summary_line(std::string_view prompt, std::string_view answer);
// "✘ <message>" in red.
std::string error_line(std::string_view message);
// One item of a single-choice menu: "❯ item" in cyan when active, "  item" otherwise. The
// item is cut to the `room` columns it may take after its prefix.
std::string select_item(std::string_view item, bool active, ColumnCount room);
// One item of a multiple-choice menu, with its "✔" or "⬚" mark, cut like a single choice.
std::string multi_item(std::string_view item, bool active, bool checked, ColumnCount room);
// The dimmed "(y/N)" or "(Y/n)" hint of a confirmation.
std::string confirm_hint(bool default_yes);

// Columns that `text` takes on the terminal, each character by its display width (wide 2,
// combining 0); escape sequences and control bytes count nothing.
ColumnCount visible_width(std::string_view text);

// The longest start of plain `text` that fits in `columns`, with the combining marks that
// follow its last character.
std::string_view take_columns(std::string_view text, ColumnCount columns);

// Where the terminal puts a character: the row below the line's first and the column.
struct Position {
  std::size_t row = 0;
  ColumnCount column;

  friend constexpr bool operator==(Position, Position) = default;
};

// Rows that `line` fills on a terminal `cols` wide: it wraps where the next character
// does not fit, so a wide character never straddles two rows, and a line exactly as wide
// as the terminal takes one row. An empty line takes one.
std::size_t rows_of(std::string_view line, ColumnCount cols);

// Where the character that starts at byte `offset` of `line` is drawn.
Position position_at(std::string_view line, std::size_t offset, ColumnCount cols);

class Canvas {
 public:
  explicit Canvas(RawTerminal& terminal) : terminal_(terminal) {}

  // Replaces the block with `lines`. The cursor is left on the character that starts at
  // byte `cursor_at` of the last line, or at its end when there is none.
  Status draw(const std::vector<std::string>& lines,
              std::optional<std::size_t> cursor_at = std::nullopt);
  // Removes the block and writes the lasting summary line.
  Status finish(std::string_view summary);
  // Removes the block and leaves nothing.
  Status clear();
  // The block is no longer where the canvas left it (the process was stopped and the
  // invoking shell wrote below it): the next draw starts a new block on the cursor's row.
  void forget();

 private:
  std::string clear_sequence() const;

  RawTerminal& terminal_;
  std::size_t cursor_row_ = 0;  // rows between the block's first row and the cursor
  bool drawn_ = false;
};

}  // namespace zun::term::theme
