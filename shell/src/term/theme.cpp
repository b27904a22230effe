/*
 * Builds the styled lines of the prompts and repaints them in place. `Canvas` measures each line
 * with `visible_width` to learn how many rows it wraps to, and remembers the row the cursor was
 * left on. The next `draw`, `finish` or `clear` climbs back from that row and erases downwards, so
 * nothing else may move the cursor in between.
 */
#include "term/theme.h"

#include "term/style.h"
#include "zun/terminal_text.h"
#include "zun/text.h"
#include "zun/unicode.h"

namespace zun::term::theme {

std::string prompt_line(std::string_view prompt) {
  return render(styled("?").yellow()) + " " + render(styled(prompt).bold()) + " " +
         render(styled("›").dim()) + " ";
}

// Items and answers may be server text (role names, devices); the prompts are the
// shell's own and may hold styled labels already.
std::string summary_line(std::string_view prompt, std::string_view answer) {
  return render(styled("✔").green()) + " " + render(styled(prompt).bold()) + " " +
         render(styled("·").dim()) + " " + render(styled(sanitize_for_terminal(answer)).green());
}

std::string error_line(std::string_view message) {
  return render(styled("✘").red()) + " " + render(styled(message).red());
}

std::string select_item(std::string_view item, bool active) {
  const std::string text = sanitize_for_terminal(item);
  if (active) return render(styled("❯").green()) + " " + render(styled(text).cyan());
  // Two spaces stand in for the pointer and its blank, so the text does not shift when the cursor
  // moves onto the item.
  return "  " + text;
}

std::string multi_item(std::string_view item, bool active, bool checked) {
  const std::string text = sanitize_for_terminal(item);
  std::string mark = checked ? render(styled("✔").green()) : render(styled("⬚").dim());
  if (active) return render(styled("❯").green()) + " " + mark + " " + render(styled(text).cyan());
  return "  " + mark + " " + text;
}

std::string confirm_hint(bool default_yes) {
  return render(styled(default_yes ? "(Y/n)" : "(y/N)").dim());
}

// Escape sequences and control bytes take no width, and UTF-8 continuation bytes are skipped, so a
// three-byte "✔" counts once.
ColumnCount visible_width(std::string_view text) {
  std::size_t code_points = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t escape = csi_length(text.substr(i)); escape > 0) {
      i += escape;
      continue;
    }
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      ++i;
      continue;
    }
    if ((c & 0xC0) != 0x80) ++code_points;
    ++i;
  }
  return columns_of(unicode::CharCount{code_points});
}

std::string Canvas::clear_sequence() const {
  if (!drawn_) return "\r";
  std::string seq = "\r";
  // Skipped for row 0, because terminals take a count of 0 as 1 and would climb a row too far.
  if (cursor_row_ > 0) seq += "\x1b[" + std::to_string(cursor_row_) + "A";
  seq += "\x1b[J";
  return seq;
}

Status Canvas::draw(const std::vector<std::string>& lines,
                    std::optional<ColumnCount> cursor_column) {
  // `size()` falls back to 80 columns when the terminal reports none, so the divisions below never
  // divide by zero.
  const ColumnCount cols{static_cast<std::size_t>(terminal_.size().cols)};
  constexpr ColumnCount none{0};
  constexpr ColumnCount one{1};
  std::string frame = clear_sequence();
  std::size_t rows_before_last = 0;
  ColumnCount last_width;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ColumnCount width = visible_width(lines[i]);
    frame += lines[i];
    if (i + 1 < lines.size()) {
      frame += "\r\n";
      // Rounds up: at 80 columns a width of 80 takes one row and 81 takes two. An empty line still
      // takes one.
      rows_before_last += width == none ? 1 : (width + cols - one) / cols;
    } else {
      last_width = width;
    }
  }
  // The cursor stands on the last row of the last line; a line that fills its rows
  // exactly keeps the cursor on its final column.
  std::size_t end_row = last_width == none ? 0 : (last_width - one) / cols;
  cursor_row_ = rows_before_last + end_row;
  if (cursor_column && *cursor_column < last_width) {
    const std::size_t target_row = *cursor_column / cols;
    const ColumnCount target_col = *cursor_column % cols;
    if (end_row > target_row) frame += "\x1b[" + std::to_string(end_row - target_row) + "A";
    frame += "\x1b[" + std::to_string(target_col.value + 1) + "G";
    cursor_row_ = rows_before_last + target_row;
  }
  drawn_ = true;
  return terminal_.write(frame);
}

Status Canvas::finish(std::string_view summary) {
  std::string frame = clear_sequence();
  frame += summary;
  frame += "\r\n";
  // Forgetting the drawing keeps the summary on screen: the next `draw` starts on the line below
  // it instead of erasing it.
  drawn_ = false;
  cursor_row_ = 0;
  return terminal_.write(frame);
}

Status Canvas::clear() {
  std::string frame = clear_sequence();
  drawn_ = false;
  cursor_row_ = 0;
  return terminal_.write(frame);
}

}  // namespace zun::term::theme
