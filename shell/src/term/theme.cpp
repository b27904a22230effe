#include "term/theme.h"

#include "term/style.h"
#include "zun/char_width.h"
#include "zun/terminal_text.h"
#include "zun/text.h"
#include "zun/unicode.h"

namespace zun::term::theme {
namespace {

// Calls `visit(offset, width)` for every character the terminal draws from `text`, with
// the byte it starts at; escape sequences and control bytes draw none.
void for_each_char(std::string_view text, auto visit) {
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t escape = csi_length(text.substr(i)); escape > 0) {
      i += escape;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = unicode::well_formed_at(text, i, cp);
    if (length == 0) {
      // A terminal shows a byte that starts no character as one replacement character.
      visit(i, ColumnCount{1});
      ++i;
      continue;
    }
    if (const std::size_t width = unicode::char_width(cp); width > 0 || cp >= 0xA0) {
      visit(i, ColumnCount{width});
    }
    i += length;
  }
}

// Server text made to stay on one row: the terminal-safe form, with each line break and
// tab shown as a blank.
std::string one_line(std::string_view text) {
  std::string safe = sanitize_for_terminal(text);
  std::string out;
  out.reserve(safe.size());
  for (std::size_t i = 0; i < safe.size();) {
    if (safe[i] == '\n' || safe[i] == '\t') {
      out += ' ';
      ++i;
    } else if (safe.compare(i, 3, "\u2028") == 0 || safe.compare(i, 3, "\u2029") == 0) {
      out += ' ';
      i += 3;
    } else {
      out += safe[i++];
    }
  }
  return out;
}

// Where the next character, `width` columns wide, starts after a cursor at `at`.
Position place(Position at, ColumnCount width, ColumnCount cols) {
  if (width.value > 0 && at.column + width > cols && at.column.value > 0) return {at.row + 1, {}};
  return at;
}

}  // namespace

std::string prompt_line(std::string_view prompt) {
  return render(styled("?").yellow()) + " " + render(styled(prompt).bold()) + " " +
         render(styled("›").dim()) + " ";
}

// Items and answers may be server text (role names, devices); the prompts are the
// shell's own and may hold styled labels already.
std::string summary_line(std::string_view prompt, std::string_view answer) {
  return render(styled("✔").green()) + " " + render(styled(prompt).bold()) + " " +
         render(styled("·").dim()) + " " + render(styled(one_line(answer)).green());
}

std::string error_line(std::string_view message) {
  return render(styled("✘").red()) + " " + render(styled(message).red());
}

std::string select_item(std::string_view item, bool active, ColumnCount room) {
  const std::string line = one_line(item);
  const std::string_view text = take_columns(line, room);
  if (active) return render(styled("❯").green()) + " " + render(styled(text).cyan());
  return "  " + std::string(text);
}

std::string multi_item(std::string_view item, bool active, bool checked, ColumnCount room) {
  const std::string line = one_line(item);
  const std::string_view text = take_columns(line, room);
  std::string mark = checked ? render(styled("✔").green()) : render(styled("⬚").dim());
  if (active) return render(styled("❯").green()) + " " + mark + " " + render(styled(text).cyan());
  return "  " + mark + " " + std::string(text);
}

std::string confirm_hint(bool default_yes) {
  return render(styled(default_yes ? "(Y/n)" : "(y/N)").dim());
}

ColumnCount visible_width(std::string_view text) {
  ColumnCount width;
  for_each_char(text, [&](std::size_t, ColumnCount w) { width = width + w; });
  return width;
}

std::string_view take_columns(std::string_view text, ColumnCount columns) {
  ColumnCount used;
  std::size_t end = text.size();
  bool full = false;
  for_each_char(text, [&](std::size_t offset, ColumnCount w) {
    if (full) return;
    if (used + w > columns) {
      full = true;
      end = offset;
      return;
    }
    used = used + w;
  });
  return text.substr(0, end);
}

std::size_t rows_of(std::string_view line, ColumnCount cols) {
  Position at;
  for_each_char(line, [&](std::size_t, ColumnCount w) {
    at = place(at, w, cols);
    at.column = at.column + w;
  });
  return at.row + 1;
}

Position position_at(std::string_view line, std::size_t offset, ColumnCount cols) {
  Position at;
  bool found = false;
  for_each_char(line, [&](std::size_t start, ColumnCount w) {
    if (found) return;
    at = place(at, w, cols);
    if (start >= offset) {
      found = true;
      return;
    }
    at.column = at.column + w;
  });
  // After the last character, or before a mark that joins a character ending the row: the
  // terminal keeps the cursor on the row's last column.
  if (at.column >= cols) at.column = cols - ColumnCount{1};
  return at;
}

std::string Canvas::clear_sequence() const {
  if (!drawn_) return "\r";
  std::string seq = "\r";
  // Skipped for row 0, because terminals take a count of 0 as 1 and would climb a row too far.
  if (cursor_row_ > 0) seq += "\x1b[" + std::to_string(cursor_row_) + "A";
  seq += "\x1b[J";
  return seq;
}

Status Canvas::draw(const std::vector<std::string>& lines, std::optional<std::size_t> cursor_at) {
  const ColumnCount cols{static_cast<std::size_t>(std::max(1, terminal_.size().cols))};
  std::string frame = clear_sequence();
  std::size_t rows_before_last = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    frame += lines[i];
    frame += "\r\n";
    rows_before_last += rows_of(lines[i], cols);
  }
  const std::string_view last = lines.empty() ? std::string_view() : lines.back();
  frame += last;
  // The cursor stands on the last row of the last line; a line that fills its rows
  // exactly keeps the cursor on its final column.
  const std::size_t end_row = rows_of(last, cols) - 1;
  cursor_row_ = rows_before_last + end_row;
  if (cursor_at && *cursor_at < last.size()) {
    const Position target = position_at(last, *cursor_at, cols);
    if (end_row > target.row) frame += "\x1b[" + std::to_string(end_row - target.row) + "A";
    frame += "\x1b[" + std::to_string(target.column.value + 1) + "G";
    cursor_row_ = rows_before_last + target.row;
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

void Canvas::forget() {
  // Only the cursor's row is cleared: what is above it is no longer ours.
  drawn_ = true;
  cursor_row_ = 0;
}

Status Canvas::clear() {
  std::string frame = clear_sequence();
  drawn_ = false;
  cursor_row_ = 0;
  return terminal_.write(frame);
}

}  // namespace zun::term::theme
