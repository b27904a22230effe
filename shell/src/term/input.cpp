#include "term/input.h"

#include <unistd.h>

#include <algorithm>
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

// Removes the last character, or the last byte where the entry does not end in a whole
// character.
void pop_char(std::string& text) {
  if (text.empty()) return;
  for (std::size_t n = std::min<std::size_t>(4, text.size()); n > 1; --n) {
    const std::string_view tail = std::string_view(text).substr(text.size() - n);
    const auto lead = static_cast<unsigned char>(tail[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == n && unicode::is_valid_utf8(tail)) {
      text.resize(text.size() - n);
      return;
    }
  }
  text.pop_back();
}

// One hidden entry under the lines `above`. None when Ctrl-C cancels.
Result<std::optional<std::string>> read_secret(RawTerminal& terminal, theme::Canvas& canvas,
                                               std::vector<std::string> lines,
                                               std::string_view prompt, const HiddenInput& input) {
  lines.push_back(theme::prompt_line(prompt));
  if (auto drawn = canvas.draw(lines); !drawn) return std::unexpected(drawn.error());
  std::string entry;
  for (;;) {
    auto key = terminal.read_key();
    if (!key) return std::unexpected(key.error());
    switch (key->kind) {
      case Key::kChar:
      case Key::kNotUtf8:
        entry += key->text;
        break;
      case Key::kBackspace:
        pop_char(entry);
        break;
      case Key::kEnter:
        if (entry.empty() && !input.allow_empty) break;
        if (!unicode::is_valid_utf8(entry)) {
          if (auto cleared = canvas.clear(); !cleared) return std::unexpected(cleared.error());
          return fail(std::string(kNotUtf8Answer));
        }
        return std::optional<std::string>(std::move(entry));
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

Result<std::optional<std::string>> input_text(const TextInput& input) {
  using Answer = std::optional<std::string>;
  auto terminal = RawTerminal::open();
  if (!terminal) return std::unexpected(terminal.error());
  theme::Canvas canvas(*terminal);
  std::string prompt = theme::prompt_line(input.prompt);
  std::vector<std::string> chars;  // the entry, one code point each
  std::size_t pos = 0;
  auto joined = [&chars] {
    std::string text;
    for (const auto& c : chars) text += c;
    return text;
  };
  auto shown = [&chars] {
    std::string text;
    for (const auto& c : chars) text += shown_char(c);
    return text;
  };
  for (;;) {
    std::optional<std::size_t> cursor_at;
    if (pos < chars.size()) {
      cursor_at = prompt.size();
      for (std::size_t i = 0; i < pos; ++i) *cursor_at += shown_char(chars[i]).size();
    }
    if (auto drawn = canvas.draw({prompt + shown()}, cursor_at); !drawn) {
      return std::unexpected(drawn.error());
    }
    auto key = terminal->read_key();
    if (!key) return std::unexpected(key.error());
    switch (key->kind) {
      case Key::kChar:
      case Key::kNotUtf8:
        chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(pos), key->text);
        ++pos;
        break;
      case Key::kBackspace:
        if (pos > 0) {
          chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(pos - 1));
          --pos;
        }
        break;
      case Key::kDelete:
        if (pos < chars.size()) chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(pos));
        break;
      case Key::kLeft:
        if (pos > 0) --pos;
        break;
      case Key::kRight:
        if (pos < chars.size()) ++pos;
        break;
      case Key::kHome:
        pos = 0;
        break;
      case Key::kEnd:
        pos = chars.size();
        break;
      case Key::kEnter: {
        if (chars.empty() && !input.allow_empty) break;
        std::string text = joined();
        if (!unicode::is_valid_utf8(text)) {
          if (auto cleared = canvas.clear(); !cleared) return std::unexpected(cleared.error());
          return fail(std::string(kNotUtf8Answer));
        }
        if (auto done = canvas.finish(theme::summary_line(input.prompt, text)); !done) {
          return std::unexpected(done.error());
        }
        return Answer(std::move(text));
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

std::optional<std::string> input_skippable_text(std::string prompt) {
  auto answer = input_text({.prompt = std::move(prompt), .allow_empty = true});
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
    if (!first || !*first) return first;
    if (input.confirm_prompt) {
      std::vector<std::string> with_first = above;
      with_first.push_back(theme::prompt_line(input.prompt));
      auto second = read_secret(*terminal, canvas, with_first, *input.confirm_prompt, input);
      if (!second || !*second) return second;
      if (**second != **first) {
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
  std::string entry;
  for (;;) {
    auto key = terminal->read_key();
    if (!key) break;
    if (key->kind == Key::kEnter) break;
    if (key->kind == Key::kCtrlC) terminal->raise_interrupt();
    if (key->kind == Key::kCtrlD && entry.empty()) break;
    if (key->kind == Key::kChar || key->kind == Key::kNotUtf8) entry += key->text;
    if (key->kind == Key::kBackspace) pop_char(entry);
  }
  terminal->restore();
  if (!unicode::is_valid_utf8(entry)) entry.clear();
  // Enter was not echoed; the next output belongs on its own line.
  (void)write_fd(STDOUT_FILENO, "\n");
  return entry;
}

}  // namespace zun::term
