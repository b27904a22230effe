#include "term/line_editor.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// readline's headers need stdio declared first.
#include <readline/history.h>
#include <readline/readline.h>

#include "term/print.h"
#include "term/terminal.h"
#include "zun/text.h"
#include "zun/unicode.h"

namespace zun::term {
namespace {

constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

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

// The terminal's end-of-file key (Ctrl-D unless stty says otherwise), as readline takes
// it when it prepares the terminal; none while it is disabled.
std::optional<unsigned char> g_eof_key;

// How often the terminal was prepared during the current read: readline prepares it again
// when the shell is continued after a stop, and then the line is drawn again.
int g_preps = 0;
bool g_redraw = false;

void start_read() {
  g_preps = 0;
  g_redraw = false;
}

// Called by readline after it handled a signal that interrupted its wait for a key.
// Once back from a stop the cursor is below what the invoking shell printed, so the
// prompt and the line are drawn anew there.
int redraw_after_stop() {
  if (!g_redraw) return 0;
  g_redraw = false;
  rl_forced_update_display();
  return 0;
}

// With no interrupt character the terminal hands Ctrl-C to readline as a key instead of
// raising SIGINT. The other signal keys stay, so Ctrl-Z stops the shell and readline's
// own handling puts its terminal settings back on the way out and in again. readline
// restores the settings it saved before this change when the read ends.
void prep_terminal_without_interrupt(int meta) {
  if (++g_preps > 1) g_redraw = true;
  // With bracketed paste a pasted line break would go into the line instead of ending it.
  // Set here, on every read, so that no init file can turn it back on.
  rl_variable_bind("enable-bracketed-paste", "off");
  const int fd = fileno(rl_instream != nullptr ? rl_instream : stdin);
  termios settings{};
  g_eof_key.reset();
  if (tcgetattr(fd, &settings) == 0 && settings.c_cc[VEOF] != _POSIX_VDISABLE)
    g_eof_key = settings.c_cc[VEOF];
  rl_prep_terminal(meta);
  if (tcgetattr(fd, &settings) != 0) return;
  settings.c_cc[VINTR] = _POSIX_VDISABLE;
  tcsetattr(fd, TCSANOW, &settings);
}

// The fresh read's keys and completion: a cancel and nothing else.
bool g_fresh_cancelled = false;

int cancel_fresh_read(int, int) {
  g_fresh_cancelled = true;
  rl_done = 1;
  return 0;
}

int do_nothing(int, int) {
  return 0;
}

// Ctrl-D on an empty line ends readline's read as end of input, after which readline may
// move to a new line itself (it does with bracketed paste on), so a cancel by Ctrl-D
// would print one line more than one by Ctrl-C. Read as the cancel key, it prints the same.
int read_fresh_key(FILE* stream) {
  const int c = rl_getc(stream);
  if (g_eof_key && c == *g_eof_key && rl_end == 0) return CTRL('C');
  return c;
}

char** no_completion(const char*, int, int) {
  rl_attempted_completion_over = 1;
  return nullptr;
}

char* no_candidates(const char*, int) {
  return nullptr;
}

// The fresh read's own keymap, current while it lives: a copy of the keymap in use in
// which Esc cancels. A lone Esc is told from a key sequence by readline's key-sequence
// timeout; Esc before any key that opens no terminal sequence (ESC [ and ESC O do) is a
// cancel too, so it never becomes a repeat count or a Meta command. The copies share
// every other submap with the keymap they come from, so they are freed on their own.
class EscapeCancels {
 public:
  explicit EscapeCancels(Keymap from) : original_(from) {
    map_ = rl_copy_keymap(from);
    escape_ = rl_make_bare_keymap();
    if (map_ == nullptr || escape_ == nullptr) return;
    const Keymap meta =
        from[ESC].type == ISKMAP ? reinterpret_cast<Keymap>(from[ESC].function) : nullptr;
    for (int key = 0; key < KEYMAP_SIZE; ++key) {
      escape_[key].type = ISFUNC;
      escape_[key].function = cancel_fresh_read;
    }
    for (unsigned char opener : {'[', 'O'}) {
      if (meta != nullptr && meta[opener].type == ISKMAP) escape_[opener] = meta[opener];
    }
    map_[ESC].type = ISKMAP;
    map_[ESC].function = reinterpret_cast<rl_command_func_t*>(escape_);
    rl_set_keymap(map_);
  }
  EscapeCancels(const EscapeCancels&) = delete;
  EscapeCancels& operator=(const EscapeCancels&) = delete;
  ~EscapeCancels() {
    if (rl_get_keymap() == map_) rl_set_keymap(original_);
    std::free(escape_);
    std::free(map_);
  }

 private:
  Keymap original_;
  Keymap map_ = nullptr;
  Keymap escape_ = nullptr;
};

// One key binding, put back as it was when the fresh read ends.
class SavedBinding {
 public:
  SavedBinding(Keymap map, const char* seq, rl_command_func_t* ours) : map_(map), seq_(seq) {
    rl_command_func_t* old = rl_function_of_keyseq(seq, map, &type_);
    // A prefix key of longer sequences is left alone: rebinding it would drop them.
    if (type_ == ISKMAP) return;
    if (type_ == ISMACR && old != nullptr) {
      // rebinding frees the macro text, so keep a copy of our own
      const char* text = reinterpret_cast<const char*>(old);
      macro_ = static_cast<char*>(std::malloc(std::strlen(text) + 1));
      if (macro_ == nullptr) return;
      std::strcpy(macro_, text);
    } else {
      type_ = ISFUNC;
      function_ = old;
    }
    rl_generic_bind(ISFUNC, seq_, reinterpret_cast<char*>(ours), map_);
    bound_ = true;
  }
  SavedBinding(const SavedBinding&) = delete;
  SavedBinding& operator=(const SavedBinding&) = delete;
  ~SavedBinding() {
    if (!bound_) return;
    if (type_ == ISMACR) {
      rl_generic_bind(ISMACR, seq_, macro_, map_);  // takes the copy
    } else {
      rl_generic_bind(ISFUNC, seq_, reinterpret_cast<char*>(function_), map_);
    }
  }

 private:
  Keymap map_;
  const char* seq_;
  int type_ = ISFUNC;
  rl_command_func_t* function_ = nullptr;
  char* macro_ = nullptr;
  bool bound_ = false;
};

// Everything of readline's global state that the fresh read changes, saved on entry and
// put back on exit.
class FreshEditor {
 public:
  FreshEditor()
      : history_(history_get_history_state()),
        attempted_completion_(rl_attempted_completion_function),
        completion_entry_(rl_completion_entry_function),
        prep_term_(rl_prep_term_function),
        getc_(rl_getc_function),
        signal_event_(rl_signal_event_hook),
        keymap_(rl_get_keymap()),
        tab_(keymap_, "\t", do_nothing),
        back_tab_(keymap_, "\x1b[Z", do_nothing),
        ctrl_c_(keymap_, "\x03", cancel_fresh_read),
        escape_(keymap_) {
    HISTORY_STATE empty{};
    history_set_history_state(&empty);
    rl_attempted_completion_function = no_completion;
    rl_completion_entry_function = no_candidates;
    rl_prep_term_function = prep_terminal_without_interrupt;
    rl_getc_function = read_fresh_key;
    rl_signal_event_hook = redraw_after_stop;
    start_read();
    g_fresh_cancelled = false;
  }
  FreshEditor(const FreshEditor&) = delete;
  FreshEditor& operator=(const FreshEditor&) = delete;
  ~FreshEditor() {
    clear_history();
    history_set_history_state(history_);
    std::free(history_);
    rl_attempted_completion_function = attempted_completion_;
    rl_completion_entry_function = completion_entry_;
    rl_prep_term_function = prep_term_;
    rl_getc_function = getc_;
    rl_signal_event_hook = signal_event_;
    rl_set_keymap(keymap_);
  }

 private:
  HISTORY_STATE* history_;
  rl_completion_func_t* attempted_completion_;
  rl_compentry_func_t* completion_entry_;
  rl_vintfunc_t* prep_term_;
  rl_getc_func_t* getc_;
  rl_hook_func_t* signal_event_;
  Keymap keymap_;
  SavedBinding tab_;
  SavedBinding back_tab_;
  SavedBinding ctrl_c_;
  EscapeCancels escape_;
};

std::expected<std::string, ReadError> read_with_fresh_editor(std::string_view prompt) {
  char* raw = nullptr;
  bool cancelled = false;
  {
    // Init first, so the bindings saved below are the ones readline will really use
    // (the first initialisation reads the user's inputrc).
    rl_initialize();
    FreshEditor editor;
    raw = readline(std::string(prompt).c_str());
    cancelled = g_fresh_cancelled;
  }
  if (raw == nullptr || cancelled) {
    std::free(raw);
    // Neither Ctrl-C (nor Ctrl-D, read as Ctrl-C) moved past the prompt line.
    std::fflush(stdout);
    (void)write_fd(STDOUT_FILENO, "\n");
    if (cancelled) return std::unexpected(ReadError{ReadFailure::kInterrupted, "interrupted"});
    return std::unexpected(ReadError{ReadFailure::kEndOfInput, "end of input"});
  }
  std::string line(raw);
  std::free(raw);
  if (!unicode::is_valid_utf8(line))
    return std::unexpected(ReadError{ReadFailure::kOther, std::string(kInvalidUtf8)});
  // Only a bracketed paste that the terminal sends although the read did not ask for it,
  // or a quoted insert, puts a line break into the line: no answer holds one.
  if (line.find_first_of("\r\n") != std::string::npos)
    return std::unexpected(ReadError{ReadFailure::kOther, "line break in the answer"});
  return line;
}

volatile std::sig_atomic_t g_interrupt_seen = 0;

extern "C" void note_interrupt(int) {
  g_interrupt_seen = 1;
}

// A plain line read on a terminal: the terminal edits the line itself and raises SIGINT
// for Ctrl-C, which here ends the read as interrupted, as in the editing mode, instead of
// the process. SIGINT is let through only while the read waits for input, so none comes
// between a look at the mark and the wait.
class InterruptibleRead {
 public:
  InterruptibleRead() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    pthread_sigmask(SIG_BLOCK, &block, &saved_mask_);
    wait_mask_ = saved_mask_;
    // A SIGINT that is ignored or blocked is someone's choice, and stays so.
    struct sigaction current {};
    if (sigismember(&saved_mask_, SIGINT) == 1 || sigaction(SIGINT, nullptr, &current) != 0 ||
        current.sa_handler == SIG_IGN)
      return;
    struct sigaction ours {};
    ours.sa_handler = note_interrupt;
    sigemptyset(&ours.sa_mask);
    g_interrupt_seen = 0;
    caught_ = sigaction(SIGINT, &ours, &saved_action_) == 0;
    if (caught_) sigdelset(&wait_mask_, SIGINT);
  }
  InterruptibleRead(const InterruptibleRead&) = delete;
  InterruptibleRead& operator=(const InterruptibleRead&) = delete;
  ~InterruptibleRead() {
    if (caught_) sigaction(SIGINT, &saved_action_, nullptr);
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
  }

  // Until `fd` has input: false for Ctrl-C, an error for a failed wait.
  std::expected<bool, int> wait(int fd) const {
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
      if (ppoll(&entry, 1, nullptr, &wait_mask_) >= 0) return true;
      if (errno != EINTR) return std::unexpected(errno);
      if (g_interrupt_seen != 0) return false;
    }
  }

 private:
  sigset_t saved_mask_{};
  sigset_t wait_mask_{};
  struct sigaction saved_action_ {};
  bool caught_ = false;
};

// read_plain_line, waiting through `interruptible` before each byte when one is given.
std::expected<std::string, ReadError> read_line_from(int fd,
                                                     const InterruptibleRead* interruptible) {
  std::string line;
  bool saw_line_feed = false;
  while (true) {
    if (interruptible != nullptr) {
      auto ready = interruptible->wait(fd);
      if (!ready)
        return std::unexpected(ReadError{ReadFailure::kOther, os_error_text(ready.error())});
      if (!*ready) return std::unexpected(ReadError{ReadFailure::kInterrupted, "interrupted"});
    }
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

// The line after a prompt that the terminal type keeps from editing. On a terminal, Ctrl-C
// is the interrupted read and, like Ctrl-D on an empty line where `eof_leaves_line` asks
// for it, ends the prompt's line as the editing mode does.
std::expected<std::string, ReadError> read_plain_prompt_line(bool eof_leaves_line) {
  if (isatty(STDIN_FILENO) != 1) return read_line_from(STDIN_FILENO, nullptr);
  std::expected<std::string, ReadError> line = [] {
    const InterruptibleRead interruptible;
    return read_line_from(STDIN_FILENO, &interruptible);
  }();
  if (!line && (line.error().kind == ReadFailure::kInterrupted ||
                (eof_leaves_line && line.error().kind == ReadFailure::kEndOfInput)))
    term::write_out("\n");
  return line;
}

}  // namespace

std::string mark_escapes_invisible(std::string_view rendered) {
  std::string out;
  std::size_t i = 0;
  while (i < rendered.size()) {
    if (rendered[i] != '\x1b') {
      out += rendered[i++];
      continue;
    }
    // An escape that opens no control sequence is taken with the one byte after it.
    std::size_t length = csi_length(rendered.substr(i));
    if (length == 0) length = std::min<std::size_t>(2, rendered.size() - i);
    out += RL_PROMPT_START_IGNORE;
    out.append(rendered.substr(i, length));
    out += RL_PROMPT_END_IGNORE;
    i += length;
  }
  return out;
}

namespace {

// The mode for this process's standard input and terminal type.
LineEditor::Mode mode_here() {
  return LineEditor::decide_mode(isatty(STDIN_FILENO) == 1, std::getenv("TERM"));
}

}  // namespace

std::expected<std::string, ReadError> read_fresh_line(std::string_view prompt) {
  switch (mode_here()) {
    case LineEditor::Mode::kEditing:
      return read_with_fresh_editor(prompt);
    case LineEditor::Mode::kPlainPrompt:
      (void)write_fd(STDOUT_FILENO, without_invisible_markers(prompt));
      // A cancel by Ctrl-D leaves the line as one by Ctrl-C does.
      return read_plain_prompt_line(true);
    case LineEditor::Mode::kPlain:
      break;
  }
  return read_plain_line(STDIN_FILENO);
}

Completion CommandCompleter::complete(std::string_view line, std::size_t cursor) const {
  const std::string_view prefix = line.substr(0, std::min(cursor, line.size()));
  Completion result;
  for (const std::string& word : words_) {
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
  return read_line_from(fd, nullptr);
}

LineEditor::Mode LineEditor::decide_mode(bool stdin_is_terminal, const char* term) {
  if (term != nullptr) {
    for (const char* unsupported : {"dumb", "emacs", "cons25"})
      if (strcasecmp(term, unsupported) == 0) return Mode::kPlainPrompt;
  }
  return stdin_is_terminal ? Mode::kEditing : Mode::kPlain;
}

Result<LineEditor> LineEditor::create(std::vector<std::string> command_words) {
  return LineEditor(mode_here(), std::move(command_words));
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
      return read_plain_prompt_line(false);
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
  rl_prep_term_function = prep_terminal_without_interrupt;
  rl_deprep_term_function = rl_deprep_terminal;
  rl_last_func = nullptr;

  // Our history is the one that counts; readline's global list is rebuilt from it because
  // other prompts may have replaced it since the last read.
  clear_history();
  stifle_history(static_cast<int>(kHistoryLimit));
  for (const std::string& entry : history_) ::add_history(entry.c_str());
  using_history();

  rl_signal_event_hook = redraw_after_stop;
  start_read();

  g_read = &read;
  char* raw = readline(std::string(prompt).c_str());
  g_read = nullptr;
  rl_startup_hook = nullptr;
  rl_signal_event_hook = nullptr;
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
