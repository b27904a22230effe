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
#include "zun/unicode.h"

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

// Every code point takes one column: the widgets draw no double-width or combining text
// apart. These two are where characters and columns meet.
constexpr ColumnCount columns_of(unicode::CharCount chars) {
  return {chars.value};
}
constexpr unicode::CharCount chars_in(ColumnCount columns) {
  return {columns.value};
}

// "? <prompt> ›" followed by a blank; the prompt bold.
std::string prompt_line(std::string_view prompt);
// "✔ <prompt> · <answer>" with the answer in green.
std::string summary_line(std::string_view prompt, std::string_view answer);
// "✘ <message>" in red.
std::string error_line(std::string_view message);
// One item of a single-choice menu: "❯ item" in cyan when active, "  item" otherwise.
std::string select_item(std::string_view item, bool active);
// One item of a multiple-choice menu, with its "✔" or "⬚" mark.
std::string multi_item(std::string_view item, bool active, bool checked);
// The dimmed "(y/N)" or "(Y/n)" hint of a confirmation.
std::string confirm_hint(bool default_yes);

// Columns that `text` takes: its code points, escape sequences and control bytes not
// counted.
ColumnCount visible_width(std::string_view text);

class Canvas {
 public:
  explicit Canvas(RawTerminal& terminal) : terminal_(terminal) {}

  // Replaces the block with `lines`. The cursor is left at `cursor_column` (a visible
  // column) of the last line, or at its end when there is none.
  Status draw(const std::vector<std::string>& lines,
              std::optional<ColumnCount> cursor_column = std::nullopt);
  // Removes the block and writes the lasting summary line.
  Status finish(std::string_view summary);
  // Removes the block and leaves nothing.
  Status clear();

 private:
  std::string clear_sequence() const;

  RawTerminal& terminal_;
  std::size_t cursor_row_ = 0;  // rows between the block's first row and the cursor
  bool drawn_ = false;
};

}  // namespace zun::term::theme
