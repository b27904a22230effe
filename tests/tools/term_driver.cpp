// Runs one terminal widget or command prompt, chosen by the arguments, and prints what
// it returned, so the end-to-end tests can drive it through a pseudo-terminal.
//
//   term_driver [--plain] select PROMPT START CANCELLABLE(0|1) CTRLC(key|signal) ITEM...
//   term_driver [--plain] multi PROMPT CTRLC ITEM...        (an ITEM "+x" starts checked)
//   term_driver [--plain] confirm PROMPT DEFAULT(yes|no) CTRLC
//   term_driver [--plain] text PROMPT ALLOW_EMPTY(0|1) CTRLC
//   term_driver [--plain] hidden PROMPT CONFIRM_PROMPT(- for none) ALLOW_EMPTY CTRLC
//   term_driver [--plain] hidden-line PROMPT
//   term_driver [--plain] prompt-line LABEL [LABEL...]      (one prompt per label, then
//                                                             the rest of stdin)
//   term_driver [--plain] prompt-default LABEL DEFAULT
//   term_driver [--plain] prompt-select LABEL PRESELECTED ITEM...
//   term_driver [--plain] editor-kept LABEL DEFAULT
//
// editor-kept sets up readline the way an interactive loop would (a history entry, a
// Tab command, a completion function, a prep-term wrapper, a Ctrl-C binding), runs
// prompt_with_default, reports whether that state survived, then reads one more line
// with readline so the test can see the loop's Tab binding still works.
#include <cstdio>
//
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands/prompt.h"
#include "term/input.h"
#include "term/menu.h"
#include "term/print.h"
#include "term/style.h"

namespace {

using namespace zun;

std::string shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

void say(const std::string& line) {
  std::cout << line << std::endl;
}

template <class T, class Show>
int report(const Result<std::optional<T>>& result, Show show) {
  if (!result) {
    say("ERROR: " + result.error().message);
    return 3;
  }
  if (!*result) {
    say("CANCELLED");
    return 0;
  }
  say("RESULT: " + show(**result));
  return 0;
}

int report(const term::ConfirmAnswer& answer) {
  switch (answer.kind) {
    case term::ConfirmAnswer::kFailed:
      say("ERROR: " + answer.error.message);
      return 3;
    case term::ConfirmAnswer::kCancelled:
      say("CANCELLED");
      return 0;
    case term::ConfirmAnswer::kYes:
    case term::ConfirmAnswer::kNo:
      say(std::string("RESULT: ") + (answer.kind == term::ConfirmAnswer::kYes ? "yes" : "no"));
      return 0;
  }
  return 3;
}

term::CtrlC ctrl_c_mode(std::string_view word) {
  return word == "key" ? term::CtrlC::kCancels : term::CtrlC::kInterrupts;
}

int loop_tab(int, int) {
  rl_insert_text("<loop-tab>");
  return 0;
}
int loop_ctrl_c(int, int) {
  rl_done = 1;
  return 0;
}
char** loop_completion(const char*, int, int) {
  return nullptr;
}
void loop_prep(int meta) {
  rl_prep_terminal(meta);
}

int editor_kept(const std::string& label, const std::string& def) {
  rl_initialize();
  stifle_history(100);
  add_history("loop-entry");
  rl_bind_key('\t', loop_tab);
  rl_bind_key(3, loop_ctrl_c);
  rl_attempted_completion_function = loop_completion;
  rl_prep_term_function = loop_prep;
  const Keymap loop_keymap = rl_get_keymap();

  std::string answer = commands::prompt_with_default(label, def);
  say("RESULT: " + shown(answer));

  std::vector<std::string> lost;
  if (history_length != 1 || history_get(history_base) == nullptr ||
      std::strcmp(history_get(history_base)->line, "loop-entry") != 0) {
    lost.push_back("history");
  }
  if (!history_is_stifled()) lost.push_back("stifle");
  if (rl_attempted_completion_function != loop_completion) lost.push_back("completion");
  if (rl_prep_term_function != loop_prep) lost.push_back("prep-term");
  int type = -1;
  if (rl_function_of_keyseq("\t", rl_get_keymap(), &type) != loop_tab) lost.push_back("tab");
  if (rl_function_of_keyseq("\x03", rl_get_keymap(), &type) != loop_ctrl_c) {
    lost.push_back("ctrl-c");
  }
  if (rl_get_keymap() != loop_keymap) lost.push_back("keymap");
  if (rl_function_of_keyseq("\033b", rl_get_keymap(), &type) != rl_backward_word) {
    lost.push_back("meta-b");
  }
  std::string state = "STATE:";
  if (lost.empty()) state += " kept";
  for (const auto& what : lost) state += " lost-" + what;
  say(state);

  char* line = readline("loop> ");
  say(std::string("LOOP: ") + (line != nullptr ? shown(line) : "<eof>"));
  std::free(line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  term::init_printer();
  term::init_styles();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--plain") {
    term::set_styles_enabled(false);
    args.erase(args.begin());
  }
  if (args.empty()) {
    std::cerr << "usage: term_driver [--plain] WIDGET ARGS...\n";
    return 2;
  }
  const std::string& widget = args[0];
  auto arg = [&args](std::size_t i) -> const std::string& {
    static const std::string none;
    return i < args.size() ? args[i] : none;
  };
  auto rest = [&args](std::size_t from) {
    return from < args.size()
               ? std::vector<std::string>(args.begin() + static_cast<long>(from), args.end())
               : std::vector<std::string>{};
  };

  if (widget == "select") {
    term::SelectMenu menu{.prompt = arg(1),
                          .items = rest(5),
                          .start = std::stoul(arg(2)),
                          .cancellable = arg(3) == "1",
                          .ctrl_c = ctrl_c_mode(arg(4))};
    return report(term::select(menu), [](std::size_t i) { return std::to_string(i); });
  }
  if (widget == "multi") {
    term::MultiSelectMenu menu{
        .prompt = arg(1), .items = {}, .checked = {}, .ctrl_c = ctrl_c_mode(arg(2))};
    for (auto item : rest(3)) {
      bool on = !item.empty() && item[0] == '+';
      menu.items.push_back(on ? item.substr(1) : item);
      menu.checked.push_back(on);
    }
    return report(term::multi_select(menu), [](const std::vector<std::size_t>& chosen) {
      std::string out = "[";
      for (std::size_t i = 0; i < chosen.size(); ++i) {
        out += (i > 0 ? ", " : "") + std::to_string(chosen[i]);
      }
      return out + "]";
    });
  }
  if (widget == "confirm") {
    term::Confirmation question{
        .prompt = arg(1), .default_yes = arg(2) == "yes", .ctrl_c = ctrl_c_mode(arg(3))};
    return report(term::confirm(question));
  }
  if (widget == "text") {
    term::TextInput input{
        .prompt = arg(1), .allow_empty = arg(2) == "1", .ctrl_c = ctrl_c_mode(arg(3))};
    return report(term::input_text(input),
                  [](const std::string& s) { return "<" + shown(s) + ">"; });
  }
  if (widget == "hidden") {
    term::HiddenInput input{.prompt = arg(1),
                            .confirm_prompt = {},
                            .mismatch_message = "Пароли не совпадают",
                            .allow_empty = arg(3) == "1",
                            .ctrl_c = ctrl_c_mode(arg(4))};
    if (arg(2) != "-") input.confirm_prompt = arg(2);
    return report(term::input_hidden(input),
                  [](const std::string& s) { return "<" + shown(s) + ">"; });
  }
  if (widget == "hidden-line") {
    say("RESULT: <" + shown(term::read_hidden_line(arg(1))) + ">");
    return 0;
  }
  if (widget == "prompt-line") {
    for (const auto& label : rest(1)) {
      say("RESULT: <" + shown(commands::prompt_line(label)) + ">");
    }
    // What a later reader of standard input still finds.
    std::string left;
    char buf[256];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buf, sizeof buf)) > 0;) {
      left.append(buf, static_cast<std::size_t>(n));
    }
    say("REST: <" + shown(left) + ">");
    return 0;
  }
  if (widget == "prompt-default") {
    say("RESULT: <" + shown(commands::prompt_with_default(arg(1), arg(2))) + ">");
    return 0;
  }
  if (widget == "prompt-select") {
    say("RESULT: <" + shown(commands::prompt_select(arg(1), rest(3), arg(2))) + ">");
    return 0;
  }
  if (widget == "editor-kept") return editor_kept(arg(1), arg(2));
  std::cerr << "unknown widget: " << widget << "\n";
  return 2;
}
