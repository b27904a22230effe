/*
 * Runs the interactive menus: each opens a raw terminal, draws through a canvas, then reads one
 * key at a time until an answer, a cancel or an error ends the loop. In the two list menus a key
 * becomes a Move, the Move gives a new cursor, and the next pass draws the page that holds it.
 * Terminal and canvas are locals, so a return destroys them and the terminal's destructor puts the
 * saved settings back. An answer ends with a summary line, a cancel goes through leave.
 */
#include "term/menu.h"

#include <algorithm>

#include "term/style.h"
#include "term/theme.h"

namespace zun::term {
namespace {

// Separates what a key asks for from which key it was, so several keys can share one motion; kNone
// leaves the cursor where it is.
enum class Move { kNone, kUp, kDown, kPageUp, kPageDown, kFirst, kLast };

Move movement(const Key& key) {
  switch (key.kind) {
    case Key::kUp:
    case Key::kBackTab:
      return Move::kUp;
    case Key::kDown:
    case Key::kTab:
      return Move::kDown;
    case Key::kPageUp:
    case Key::kLeft:
      return Move::kPageUp;
    case Key::kPageDown:
    case Key::kRight:
      return Move::kPageDown;
    case Key::kHome:
      return Move::kFirst;
    case Key::kEnd:
      return Move::kLast;
    case Key::kChar:
      // Letters are compared exactly, so "K" and "J" do not move.
      if (key.text == "k") return Move::kUp;
      if (key.text == "j") return Move::kDown;
      return Move::kNone;
    default:
      return Move::kNone;
  }
}

// Needs a count of at least 1, since count - 1 would wrap around at zero; both list menus refuse
// an empty list first. Single steps wrap: with 5 items, up from 0 gives 4 and down from 4 gives 0.
// Page moves stop at the ends instead: with 10 items and a page of 4, page down from 7 gives 9 and
// page up from 2 gives 0.
std::size_t moved(std::size_t cursor, std::size_t count, std::size_t page, Move move) {
  switch (move) {
    case Move::kUp:
      return cursor == 0 ? count - 1 : cursor - 1;
    case Move::kDown:
      return cursor + 1 == count ? 0 : cursor + 1;
    case Move::kPageUp:
      // The comparison comes before the subtraction because the indices are unsigned.
      return cursor >= page ? cursor - page : 0;
    case Move::kPageDown:
      return std::min(cursor + page, count - 1);
    case Move::kFirst:
      return 0;
    case Move::kLast:
      return count - 1;
    case Move::kNone:
      break;
  }
  return cursor;
}

// Items that fit below the prompt line, however many rows it wraps to, without scrolling
// the terminal: a row pushed off the top could not be erased by the next redraw.
std::size_t page_size(const RawTerminal& terminal, std::string_view prompt_line) {
  const TerminalSize size = terminal.size();
  const std::size_t prompt_rows =
      theme::rows_of(prompt_line, theme::ColumnCount{static_cast<std::size_t>(size.cols)});
  const auto rows = static_cast<std::size_t>(std::max(1, size.rows));
  // With 24 rows and a prompt wrapped to 2, 22 items fit. The result is at least 1 even when the
  // prompt fills the screen, which page_start relies on because it divides by it.
  return rows > prompt_rows ? rows - prompt_rows : 1;
}

// Room for an item's text after a prefix of `prefix` columns, keeping the last column free
// so a line never wraps.
theme::ColumnCount item_width(const RawTerminal& terminal, theme::ColumnCount prefix) {
  const theme::ColumnCount cols{static_cast<std::size_t>(terminal.size().cols)};
  constexpr theme::ColumnCount one{1};
  // 80 columns with a prefix of 2 leave 77. Comparing first keeps the subtraction from going below
  // zero on a narrow terminal, where one column is still granted.
  return cols > prefix + one ? cols - prefix - one : one;
}

// The first item of the page that holds the cursor.
std::size_t page_start(std::size_t cursor, std::size_t page) {
  // Integer division cuts the list into fixed blocks, so the view jumps by whole pages rather than
  // sliding: with a page of 3, cursors 6, 7 and 8 all give 6.
  return cursor / page * page;
}

bool is_char(const Key& key, std::string_view text) {
  return key.kind == Key::kChar && key.text == text;
}

// A menu left without an answer: its drawing goes. Ctrl-C first takes the menu's mode,
// which ends the process instead when it interrupts.
Status leave(RawTerminal& terminal, theme::Canvas& canvas, const Key& key, CtrlC mode) {
  // raise_interrupt does not return, so the clearing below is reached only for a cancel. Keys
  // other than Ctrl-C ignore the mode.
  if (key.kind == Key::kCtrlC && mode == CtrlC::kInterrupts) terminal.raise_interrupt();
  return canvas.clear();
}

// The terminal of a list menu: raw, the cursor hidden.
Result<RawTerminal> open_list_terminal() {
  auto terminal = RawTerminal::open();
  if (!terminal) return terminal;
  // Returning here destroys the opened terminal, which takes it out of raw mode again.
  if (auto hidden = terminal->hide_cursor(); !hidden) return std::unexpected(hidden.error());
  return terminal;
}

// The prompt line over the page of `page` items that holds the cursor; `item` draws the
// item of an index.
std::vector<std::string> page_lines(std::string_view prompt, std::size_t count, std::size_t cursor,
                                    std::size_t page, auto item) {
  std::vector<std::string> lines{theme::prompt_line(prompt)};
  std::size_t first = page_start(cursor, page);
  // The last page may be short: 10 items with a page of 4 and the cursor on 9 give items 8 and 9.
  for (std::size_t i = first; i < std::min(count, first + page); ++i) lines.push_back(item(i));
  return lines;
}

}  // namespace

Result<std::optional<std::size_t>> select(const SelectMenu& menu) {
  using Answer = std::optional<std::size_t>;
  if (menu.items.empty()) return fail("no items to choose from");
  auto terminal = open_list_terminal();
  if (!terminal) return std::unexpected(terminal.error());
  theme::Canvas canvas(*terminal);
  std::size_t count = menu.items.size();
  // A start past the end lands on the last item; the empty check above keeps count - 1 valid.
  std::size_t cursor = std::min(menu.start, count - 1);
  for (;;) {
    // Measured again on every pass, so a resized terminal is taken into account at the next
    // redraw. Page and cursor stay consistent because the page start is derived from both each
    // time.
    const std::size_t page = page_size(*terminal, theme::prompt_line(menu.prompt));
    const theme::ColumnCount width = item_width(*terminal, theme::ColumnCount{2});
    auto lines = page_lines(menu.prompt, count, cursor, page, [&](std::size_t i) {
      return theme::select_item(menu.items[i], i == cursor, width);
    });
    if (auto drawn = canvas.draw(lines); !drawn) return std::unexpected(drawn.error());

    auto key = terminal->read_key();
    if (!key) return std::unexpected(key.error());
    // The process was stopped and continued, so the screen may hold other output by now; the next
    // pass draws the menu afresh with the cursor kept.
    if (key->kind == Key::kResumed) {
      canvas.forget();
      continue;
    }
    if (key->kind == Key::kEnter || is_char(*key, " ")) {
      auto done = canvas.finish(theme::summary_line(menu.prompt, menu.items[cursor]));
      if (!done) return std::unexpected(done.error());
      return Answer(cursor);
    }
    // Ctrl-C leaves even when the menu is not cancellable. In that case Esc and q fall through to
    // movement, which maps them to kNone.
    bool leaves = key->kind == Key::kCtrlC ||
                  (menu.cancellable && (key->kind == Key::kEscape || is_char(*key, "q")));
    if (leaves) {
      if (auto left = leave(*terminal, canvas, *key, menu.ctrl_c); !left)
        return std::unexpected(left.error());
      return Answer();
    }
    cursor = moved(cursor, count, page, movement(*key));
  }
}

Result<std::optional<std::vector<std::size_t>>> multi_select(const MultiSelectMenu& menu) {
  using Answer = std::optional<std::vector<std::size_t>>;
  if (menu.items.empty()) return fail("no items to choose from");
  auto terminal = open_list_terminal();
  if (!terminal) return std::unexpected(terminal.error());
  theme::Canvas canvas(*terminal);
  std::size_t count = menu.items.size();
  std::vector<bool> checked(count, false);
  // The two lists may differ in length: missing entries stay unchecked and surplus ones are
  // ignored.
  for (std::size_t i = 0; i < std::min(count, menu.checked.size()); ++i) {
    checked[i] = menu.checked[i];
  }
  std::size_t cursor = 0;
  for (;;) {
    const std::size_t page = page_size(*terminal, theme::prompt_line(menu.prompt));
    const theme::ColumnCount width = item_width(*terminal, theme::ColumnCount{4});
    auto lines = page_lines(menu.prompt, count, cursor, page, [&](std::size_t i) {
      return theme::multi_item(menu.items[i], i == cursor, checked[i], width);
    });
    if (auto drawn = canvas.draw(lines); !drawn) return std::unexpected(drawn.error());

    auto key = terminal->read_key();
    if (!key) return std::unexpected(key.error());
    if (key->kind == Key::kResumed) {
      canvas.forget();
      continue;
    }
    if (key->kind == Key::kEnter) {
      std::vector<std::size_t> chosen;
      std::string answer;
      // Walking by index gives item order, not the order of checking: with a, b and c, checking c
      // and then a returns {0, 2} and the summary "a, c". With nothing checked the result is an
      // empty vector, which differs from the empty optional of a cancel.
      for (std::size_t i = 0; i < count; ++i) {
        if (!checked[i]) continue;
        chosen.push_back(i);
        if (!answer.empty()) answer += ", ";
        answer += menu.items[i];
      }
      auto done = canvas.finish(theme::summary_line(menu.prompt, answer));
      if (!done) return std::unexpected(done.error());
      return Answer(std::move(chosen));
    }
    if (is_char(*key, " ")) {
      checked[cursor] = !checked[cursor];
      continue;
    }
    if (key->kind == Key::kCtrlC) {
      if (auto left = leave(*terminal, canvas, *key, menu.ctrl_c); !left)
        return std::unexpected(left.error());
      return Answer();
    }
    cursor = moved(cursor, count, page, movement(*key));
  }
}

// Opens the terminal without hiding the cursor, so it stays visible after the question. Errors are
// folded into the answer's kind instead of being returned as a Result.
ConfirmAnswer confirm(const Confirmation& question) {
  auto failed = [](const Error& error) {
    return ConfirmAnswer{.kind = ConfirmAnswer::kFailed, .error = error};
  };
  auto terminal = RawTerminal::open();
  if (!terminal) return failed(terminal.error());
  theme::Canvas canvas(*terminal);
  std::string line = render(styled("?").yellow()) + " " + render(styled(question.prompt).bold()) +
                     " " + theme::confirm_hint(question.default_yes) + " " +
                     render(styled("›").dim()) + " ";
  if (auto drawn = canvas.draw({line}); !drawn) return failed(drawn.error());
  for (;;) {
    auto key = terminal->read_key();
    if (!key) return failed(key.error());
    if (key->kind == Key::kResumed) {
      canvas.forget();
      // The question is drawn outside the loop because keys do not change it, so a resume has to
      // redraw it here.
      if (auto drawn = canvas.draw({line}); !drawn) return failed(drawn.error());
      continue;
    }
    // Stays empty for a key that answers nothing, and the loop then waits for another. It is an
    // optional so that "no" can be told from "not answered".
    std::optional<bool> answer;
    if (key->kind == Key::kEnter) answer = question.default_yes;
    if (is_char(*key, "y") || is_char(*key, "Y")) answer = true;
    if (is_char(*key, "n") || is_char(*key, "N")) answer = false;
    if (answer) {
      auto done = canvas.finish(theme::summary_line(question.prompt, *answer ? "yes" : "no"));
      if (!done) return failed(done.error());
      return ConfirmAnswer{.kind = *answer ? ConfirmAnswer::kYes : ConfirmAnswer::kNo, .error = {}};
    }
    if (key->kind == Key::kCtrlC) {
      if (auto left = leave(*terminal, canvas, *key, question.ctrl_c); !left)
        return failed(left.error());
      return ConfirmAnswer{.kind = ConfirmAnswer::kCancelled, .error = {}};
    }
  }
}

}  // namespace zun::term
