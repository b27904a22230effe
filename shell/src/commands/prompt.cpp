#include "commands/prompt.h"

// readline's headers need stdio declared first.
#include <cstdio>
//
#include <readline/history.h>
#include <readline/readline.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "term/input.h"
#include "term/line_editor.h"
#include "term/menu.h"
#include "term/style.h"
#include "term/terminal.h"
#include "zun/unicode.h"

namespace zun::commands {
namespace {

std::string trimmed(std::string_view text) {
  return std::string(unicode::trim(text));
}

// readline counts every byte of the prompt as a column unless escape sequences are
// marked as invisible.
std::string mark_invisible(std::string_view prompt) {
  std::string out;
  for (std::size_t i = 0; i < prompt.size();) {
    if (prompt[i] == '\x1b' && i + 1 < prompt.size() && prompt[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < prompt.size() && !(prompt[end] >= 0x40 && prompt[end] <= 0x7E)) ++end;
      end = std::min(end + 1, prompt.size());
      out += '\001';
      out.append(prompt.substr(i, end - i));
      out += '\002';
      i = end;
    } else {
      out += prompt[i++];
    }
  }
  return out;
}

bool g_cancelled = false;

int cancel_line(int, int) {
  g_cancelled = true;
  rl_done = 1;
  return 0;
}

int do_nothing(int, int) {
  return 0;
}

char** no_completion(const char*, int, int) {
  rl_attempted_completion_over = 1;
  return nullptr;
}

char* no_candidates(const char*, int) {
  return nullptr;
}

// Ctrl-C has to reach readline as a key, so the terminal must not turn it into SIGINT.
void prep_terminal_without_isig(int meta) {
  rl_prep_terminal(meta);
  int fd = fileno(rl_instream != nullptr ? rl_instream : stdin);
  termios settings{};
  if (tcgetattr(fd, &settings) == 0) {
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    (void)tcsetattr(fd, TCSANOW, &settings);
  }
}

// One key binding, put back as it was when the prompt ends.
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

// Everything of readline's global state that this prompt changes, saved on entry and
// put back on exit, so the interactive loop's own editor finds its history, completion
// and key bindings untouched.
class FreshEditor {
 public:
  FreshEditor()
      : history_(history_get_history_state()),
        attempted_completion_(rl_attempted_completion_function),
        completion_entry_(rl_completion_entry_function),
        prep_term_(rl_prep_term_function),
        keymap_(rl_get_keymap()),
        tab_(keymap_, "\t", do_nothing),
        back_tab_(keymap_, "\x1b[Z", do_nothing),
        ctrl_c_(keymap_, "\x03", cancel_line) {
    HISTORY_STATE empty{};
    history_set_history_state(&empty);
    rl_attempted_completion_function = no_completion;
    rl_completion_entry_function = no_candidates;
    rl_prep_term_function = prep_terminal_without_isig;
    g_cancelled = false;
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
    rl_set_keymap(keymap_);
  }

 private:
  HISTORY_STATE* history_;
  rl_completion_func_t* attempted_completion_;
  rl_compentry_func_t* completion_entry_;
  rl_vintfunc_t* prep_term_;
  Keymap keymap_;
  SavedBinding tab_;
  SavedBinding back_tab_;
  SavedBinding ctrl_c_;
};

std::string answer_or_default(std::string_view line, std::string_view default_value) {
  std::string answer = trimmed(line);
  return answer.empty() ? std::string(default_value) : answer;
}

}  // namespace

std::string prompt_line(std::string_view label) {
  std::string prompt = "  " + std::string(label) + ": ";
  (void)term::write_fd(STDOUT_FILENO, prompt);
  return trimmed(term::read_stdin_line());
}

std::string prompt_with_default(std::string_view label, std::string_view default_value) {
  std::string prompt = "  " + std::string(label);
  if (!default_value.empty()) {
    prompt += " [" + term::render(term::styled(default_value).dim()) + "]";
  }
  prompt += ": ";

  // The same editor as the interactive loop's, with the same modes: without a terminal
  // to edit on it reads plain lines, and end of input is a cancel like Ctrl-D.
  switch (term::LineEditor::decide_mode(isatty(STDIN_FILENO) == 1, std::getenv("TERM"))) {
    case term::LineEditor::Mode::kEditing:
      break;
    case term::LineEditor::Mode::kPlainPrompt:
      (void)term::write_fd(STDOUT_FILENO, prompt);
      [[fallthrough]];
    case term::LineEditor::Mode::kPlain: {
      auto line = term::read_plain_line(STDIN_FILENO);
      if (!line) return std::string(PROMPT_CANCEL_MARK);
      return answer_or_default(*line, default_value);
    }
  }

  std::string visible = mark_invisible(prompt);
  char* line = nullptr;
  bool cancelled = false;
  {
    // Init first, so the bindings saved below are the ones readline will really use
    // (the first initialisation reads the user's inputrc).
    rl_initialize();
    FreshEditor editor;
    line = readline(visible.c_str());
    cancelled = g_cancelled;
  }
  if (line == nullptr || cancelled) {
    std::free(line);
    // Neither Ctrl-C nor end of input moved past the prompt line.
    std::fflush(stdout);
    (void)term::write_fd(STDOUT_FILENO, "\n");
    return std::string(PROMPT_CANCEL_MARK);
  }
  std::string answer = answer_or_default(line, default_value);
  std::free(line);
  return answer;
}

std::string prompt_select(std::string_view label, const std::vector<std::string>& items,
                          std::string_view preselected) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == preselected) {
      start = i;
      break;
    }
  }
  term::SelectMenu menu{.prompt = "  " + std::string(label),
                        .items = items,
                        .start = start,
                        .cancellable = true,
                        .ctrl_c = term::CtrlC::kCancels};
  auto chosen = term::select(menu);
  if (!chosen || !*chosen) return std::string(PROMPT_CANCEL_MARK);
  return items[**chosen];
}

}  // namespace zun::commands
