#include "term/input.h"

#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "term/theme.h"
#include "zun/unicode.h"

namespace zun::term {
namespace {

// What the summary line of a hidden entry shows: the same for every entry, so not even
// the length is given away.
constexpr std::string_view kHiddenAnswer = "********";

// Bytes that are no UTF-8 character are taken into the entry as typed, where Backspace
// can remove them, like any other; an answer that still holds them is a failed input.
constexpr std::string_view kNotUtf8Answer = "stream did not contain valid UTF-8";

// How one element of a text input's entry is drawn: bytes that are no UTF-8 character
// as one replacement character.
std::string_view shown_char(const std::string& c) {
  return unicode::is_valid_utf8(c) ? std::string_view(c) : std::string_view("\xEF\xBF\xBD");
}

bool is_blank(const std::string& c) {
  return c == " " || c == "\t";
}

// One hidden entry under the lines `above`. None when Ctrl-C cancels.
Result<std::optional<std::string>> read_secret(RawTerminal& terminal, theme::Canvas& canvas,
                                               std::vector<std::string> lines,
                                               std::string_view prompt, const HiddenInput& input) {
  lines.push_back(theme::prompt_line(prompt));
  EditedLine entry;
  bool redraw = true;
  for (;;) {
    if (redraw) {
      if (auto drawn = canvas.draw(lines); !drawn) return std::unexpected(drawn.error());
      redraw = false;
    }
    auto key = terminal.read_key();
    if (!key) return std::unexpected(key.error());
    if (entry.apply(*key, false)) continue;
    switch (key->kind) {
      case Key::kResumed:
        canvas.forget();
        redraw = true;
        break;
      case Key::kEnter: {
        if (entry.empty() && !input.allow_empty) break;
        std::string text = entry.text();
        if (!unicode::is_valid_utf8(text)) {
          if (auto cleared = canvas.clear(); !cleared) return std::unexpected(cleared.error());
          return fail(std::string(kNotUtf8Answer));
        }
        return std::optional<std::string>(std::move(text));
      }
      case Key::kCtrlC:
        if (input.ctrl_c == CtrlC::kInterrupts) terminal.raise_interrupt();
        if (auto cleared = canvas.clear(); !cleared) return std::unexpected(cleared.error());
        return std::optional<std::string>();
      default:
        break;
    }
  }
}

}  // namespace

bool EditedLine::apply(const Key& key, bool moves) {
  switch (key.kind) {
    case Key::kChar:
    case Key::kNotUtf8:
      chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(pos_), key.text);
      ++pos_;
      return true;
    case Key::kBackspace:
      if (pos_ > 0) erase_before(pos_ - 1);
      return true;
    case Key::kKillLine:
      erase_before(0);
      return true;
    case Key::kKillWord: {
      std::size_t from = pos_;
      while (from > 0 && is_blank(chars_[from - 1])) --from;
      while (from > 0 && !is_blank(chars_[from - 1])) --from;
      erase_before(from);
      return true;
    }
    default:
      break;
  }
  if (!moves) return false;
  switch (key.kind) {
    case Key::kDelete:
      if (pos_ < chars_.size()) chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(pos_));
      return true;
    case Key::kLeft:
      if (pos_ > 0) --pos_;
      return true;
    case Key::kRight:
      if (pos_ < chars_.size()) ++pos_;
      return true;
    case Key::kHome:
      pos_ = 0;
      return true;
    case Key::kEnd:
      pos_ = chars_.size();
      return true;
    default:
      return false;
  }
}

void EditedLine::erase_before(std::size_t from) {
  chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(from),
               chars_.begin() + static_cast<std::ptrdiff_t>(pos_));
  pos_ = from;
}

std::size_t EditedLine::shown_cursor() const {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < pos_; ++i) offset += shown_char(chars_[i]).size();
  return offset;
}

std::string EditedLine::shown() const {
  std::string text;
  for (const auto& c : chars_) text += shown_char(c);
  return text;
}

std::string EditedLine::text() const {
  std::string text;
  for (const auto& c : chars_) text += c;
  return text;
}

Result<std::optional<std::string>> input_text(const TextInput& input) {
  using Answer = std::optional<std::string>;
  auto terminal = RawTerminal::open();
  if (!terminal) return std::unexpected(terminal.error());
  theme::Canvas canvas(*terminal);
  std::string prompt = theme::prompt_line(input.prompt);
  EditedLine line;
  for (;;) {
    std::optional<std::size_t> cursor_at;
    if (line.cursor() < line.size()) cursor_at = prompt.size() + line.shown_cursor();
    if (auto drawn = canvas.draw({prompt + line.shown()}, cursor_at); !drawn) {
      return std::unexpected(drawn.error());
    }
    auto key = terminal->read_key();
    if (!key) return std::unexpected(key.error());
    if (line.apply(*key)) continue;
    switch (key->kind) {
      case Key::kResumed:
        canvas.forget();
        break;
      case Key::kEnter: {
        if (line.empty() && !input.allow_empty) break;
        std::string text = line.text();
        if (!unicode::is_valid_utf8(text)) {
          if (auto cleared = canvas.clear(); !cleared) return std::unexpected(cleared.error());
          return fail(std::string(kNotUtf8Answer));
        }
        if (auto done = canvas.finish(theme::summary_line(input.prompt, text)); !done) {
          return std::unexpected(done.error());
        }
        return Answer(text);
      }
      case Key::kCtrlC:
        if (input.ctrl_c == CtrlC::kInterrupts) terminal->raise_interrupt();
        if (auto cleared = canvas.clear(); !cleared) return std::unexpected(cleared.error());
        return Answer();
      default:
        break;
    }
  }
}

// ctrl_c keeps its default, kInterrupts, so a blank answer is the way to skip.
std::optional<std::string> input_skippable_text(std::string prompt) {
  auto answer = input_text({.prompt = std::move(prompt), .allow_empty = true});
  // The order matters: each test makes the next dereference valid. Trimming serves the test alone,
  // so an answer with text keeps its outer blanks.
  if (!answer || !*answer || unicode::trim(**answer).empty()) return std::nullopt;
  return std::move(**answer);
}

Result<std::optional<std::string>> input_hidden(const HiddenInput& input) {
  using Answer = std::optional<std::string>;
  auto terminal = RawTerminal::open();
  if (!terminal) return std::unexpected(terminal.error());
  theme::Canvas canvas(*terminal);
  std::vector<std::string> above;
  for (;;) {
    auto first = read_secret(*terminal, canvas, above, input.prompt, input);
    // An error or a cancel at either prompt ends the whole input and is passed on as it is.
    if (!first || !*first) return first;
    if (input.confirm_prompt) {
      // A copy, so the first prompt stays on screen above the second without entering `above`,
      // which the next round starts from.
      std::vector<std::string> with_first = above;
      with_first.push_back(theme::prompt_line(input.prompt));
      auto second = read_secret(*terminal, canvas, with_first, *input.confirm_prompt, input);
      if (!second || !*second) return second;
      if (**second != **first) {
        // Assigned rather than appended, so repeated mismatches show a single error line.
        above = {theme::error_line(input.mismatch_message)};
        continue;
      }
    }
    if (auto done = canvas.finish(theme::summary_line(input.prompt, kHiddenAnswer)); !done) {
      return std::unexpected(done.error());
    }
    return Answer(std::move(**first));
  }
}

std::optional<std::string> read_stdin_line() {
  std::string line;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  // Text that is not UTF-8 cannot be an answer.
  if (!unicode::is_valid_utf8(line)) return std::nullopt;
  return line;
}

std::string read_hidden_line(std::string_view prompt) {
  (void)write_fd(STDOUT_FILENO, prompt);
  auto terminal = RawTerminal::open_input();
  if (!terminal) {
    // A terminal whose echo cannot be turned off would show the secret as it is typed:
    // take no answer rather than read it in the clear.
    if (::isatty(STDIN_FILENO) == 1) {
      (void)write_fd(STDOUT_FILENO, "\n");
      return {};
    }
    // An entry that is not UTF-8 is no entry.
    std::string line = read_stdin_line().value_or("");
    if (line.ends_with('\r')) line.pop_back();
    return line;
  }
  EditedLine entry;
  for (;;) {
    auto key = terminal->read_key();
    if (!key) break;
    if (entry.apply(*key, false)) continue;
    if (key->kind == Key::kEnter) break;
    if (key->kind == Key::kCtrlC) terminal->raise_interrupt();
    if (key->kind == Key::kCtrlD && entry.empty()) break;
    // Back from a stop, below what the invoking shell printed: the prompt again.
    if (key->kind == Key::kResumed) (void)write_fd(STDOUT_FILENO, prompt);
  }
  terminal->restore();
  std::string text = entry.text();
  if (!unicode::is_valid_utf8(text)) text.clear();
  // Enter was not echoed; the next output belongs on its own line.
  (void)write_fd(STDOUT_FILENO, "\n");
  return text;
}

}  // namespace zun::term
