#include "term/line_editor.h"

#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// readline's headers need stdio declared first.
#include <readline/history.h>
#include <readline/readline.h>

#include "term/print.h"
#include "zun/unicode.h"

namespace zun::term {
namespace {

constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

std::string without_invisible_markers(std::string_view prompt) {
  std::string out;
  out.reserve(prompt.size());
  for (char c : prompt)
    if (c != RL_PROMPT_START_IGNORE && c != RL_PROMPT_END_IGNORE) out += c;
  return out;
}

// What one readline call needs inside the key commands, which readline calls with no
// context of their own.
struct ActiveRead {
  const CommandCompleter* completer = nullptr;
  bool interrupted = false;
  // The cycle in progress, valid while the previous command was one of ours.
  bool cycling = false;
  std::string original_line;
  std::size_t original_point = 0;
  Completion completion;
  CompletionCycle cycle;
};

ActiveRead* g_read = nullptr;

int complete_forward(int count, int key);
int complete_backward(int count, int key);

void show_line(std::string_view line, std::size_t point) {
  rl_begin_undo_group();
  rl_delete_text(0, rl_end);
  rl_point = 0;
  rl_insert_text(std::string(line).c_str());
  rl_end_undo_group();
  rl_point = static_cast<int>(point);
}

int cycle_completion(bool forward) {
  ActiveRead& read = *g_read;
  if (!read.cycling || (rl_last_func != complete_forward && rl_last_func != complete_backward)) {
    read.original_line.assign(rl_line_buffer, static_cast<std::size_t>(rl_end));
    read.original_point = static_cast<std::size_t>(rl_point);
    read.completion = read.completer->complete(read.original_line, read.original_point);
    if (read.completion.candidates.empty()) {
      read.cycling = false;
      rl_ding();
      return 0;
    }
    read.cycle = CompletionCycle(read.completion.candidates.size());
    read.cycling = true;
  }
  const CompletionCycle::Step step = forward ? read.cycle.forward() : read.cycle.backward();
  if (step.candidate) {
    const std::string& word = read.completion.candidates[*step.candidate].replacement;
    const std::size_t start = read.completion.start;
    std::string line = read.original_line.substr(0, start);
    line += word;
    line += read.original_line.substr(read.original_point);
    show_line(line, start + word.size());
  } else {
    show_line(read.original_line, read.original_point);
  }
  if (step.bell) rl_ding();
  return 0;
}

int complete_forward(int count, int key) {
  if (g_read == nullptr) return rl_complete(count, key);
  return cycle_completion(true);
}

int complete_backward(int, int) {
  if (g_read == nullptr) return rl_ding();
  return cycle_completion(false);
}

int interrupt(int, int) {
  if (g_read != nullptr) g_read->interrupted = true;
  // Like Enter, leave the cursor after the whole line, so that what is printed next does
  // not land on rows of a line that wraps.
  rl_point = rl_end;
  rl_redisplay();
  rl_done = 1;
  return 0;
}

// Runs after readline has read its init file, so our keys win over any binding there.
int install_bindings() {
  rl_bind_key('\t', complete_forward);
  rl_bind_keyseq("\\e[Z", complete_backward);
  rl_bind_key(CTRL('C'), interrupt);
  return 0;
}

// With ISIG off the terminal hands Ctrl-C to readline as a key instead of raising SIGINT.
// readline restores the settings it saved before this change when the read ends.
void prep_terminal_without_signals(int meta) {
  rl_prep_terminal(meta);
  const int fd = fileno(rl_instream != nullptr ? rl_instream : stdin);
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return;
  settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace

Completion CommandCompleter::complete(std::string_view line, std::size_t cursor) const {
  const std::string_view prefix = line.substr(0, std::min(cursor, line.size()));
  Completion result;
  for (std::string_view word : COMMAND_WORDS) {
    if (word.starts_with(prefix))
      result.candidates.push_back({std::string(word), std::string(word)});
  }
  return result;
}

CompletionCycle::Step CompletionCycle::here(bool bell) const {
  Step step;
  if (position_ < count_) step.candidate = position_;
  step.bell = bell;
  return step;
}

CompletionCycle::Step CompletionCycle::forward() {
  position_ = position_ == count_ ? 0 : position_ + 1;
  return here(position_ == count_);
}

CompletionCycle::Step CompletionCycle::backward() {
  const bool to_original = position_ == 0;
  position_ = position_ == 0 ? count_ : position_ - 1;
  return here(to_original);
}

std::expected<std::string, ReadError> read_plain_line(int fd) {
  std::string line;
  bool saw_line_feed = false;
  while (true) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadError{ReadFailure::kOther, os_error_text(errno)});
    }
    if (n == 0) break;
    if (c == '\n') {
      saw_line_feed = true;
      break;
    }
    line += c;
  }
  if (!saw_line_feed && line.empty())
    return std::unexpected(ReadError{ReadFailure::kEndOfInput, "end of input"});
  if (!unicode::is_valid_utf8(line))
    return std::unexpected(ReadError{ReadFailure::kOther, std::string(kInvalidUtf8)});
  if (saw_line_feed && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

LineEditor::Mode LineEditor::decide_mode(bool stdin_is_terminal, const char* term) {
  if (term != nullptr) {
    for (const char* unsupported : {"dumb", "emacs", "cons25"})
      if (strcasecmp(term, unsupported) == 0) return Mode::kPlainPrompt;
  }
  return stdin_is_terminal ? Mode::kEditing : Mode::kPlain;
}

Result<LineEditor> LineEditor::create() {
  return LineEditor(decide_mode(isatty(STDIN_FILENO) == 1, std::getenv("TERM")));
}

bool LineEditor::add_history(std::string_view line) {
  if (!history_.empty() && history_.back() == line) return false;
  history_.emplace_back(line);
  if (history_.size() > kHistoryLimit) history_.pop_front();
  return true;
}

std::expected<std::string, ReadError> LineEditor::read_line(std::string_view prompt) {
  switch (mode_) {
    case Mode::kEditing:
      return read_with_readline(prompt);
    case Mode::kPlainPrompt:
      term::write_out(without_invisible_markers(prompt));
      return read_plain_line(STDIN_FILENO);
    case Mode::kPlain:
      break;
  }
  return read_plain_line(STDIN_FILENO);
}

std::expected<std::string, ReadError> LineEditor::read_with_readline(std::string_view prompt) {
  ActiveRead read;
  read.completer = &completer_;

  rl_instream = stdin;
  rl_outstream = stdout;
  rl_startup_hook = install_bindings;
  rl_prep_term_function = prep_terminal_without_signals;
  rl_deprep_term_function = rl_deprep_terminal;
  rl_last_func = nullptr;

  // Our history is the one that counts; readline's global list is rebuilt from it because
  // other prompts may have replaced it since the last read.
  clear_history();
  stifle_history(static_cast<int>(kHistoryLimit));
  for (const std::string& entry : history_) ::add_history(entry.c_str());
  using_history();

  g_read = &read;
  char* raw = readline(std::string(prompt).c_str());
  g_read = nullptr;
  rl_startup_hook = nullptr;
  std::fflush(rl_outstream);

  if (read.interrupted) {
    std::free(raw);
    // The read ended without the line feed that Enter would have written.
    term::write_out("\n");
    return std::unexpected(ReadError{ReadFailure::kInterrupted, "interrupted"});
  }
  if (raw == nullptr) return std::unexpected(ReadError{ReadFailure::kEndOfInput, "end of input"});
  std::string line(raw);
  std::free(raw);
  if (!unicode::is_valid_utf8(line))
    return std::unexpected(ReadError{ReadFailure::kOther, std::string(kInvalidUtf8)});
  return line;
}

}  // namespace zun::term
