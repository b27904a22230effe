// Menus on the terminal: single choice, multiple choice and yes/no confirmation, drawn
// on standard error in the shell's one theme (see term/theme.h). While a menu waits the
// terminal is in raw mode; it is restored on every way out.
//
// Every menu returns an error when standard error is not a terminal or the terminal
// cannot be read or written, and none (an empty optional) when the user cancels; the
// confirmation names these outcomes beside yes and no in its answer. Ctrl-C
// cancels only with `CtrlC::kCancels`; with `CtrlC::kInterrupts` it ends the process by
// SIGINT after the terminal is restored.
//
// Keys: Up/Down (also k/j, Tab/Shift-Tab) move with wrap-around, PgUp/PgDn (also
// Left/Right) move a page, Home/End go to the ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "term/terminal.h"
#include "zun/error.h"

namespace zun::term {

struct SelectMenu {
  std::string prompt;
  std::vector<std::string> items;
  std::size_t start = 0;     // the item under the cursor at first; clamped to the list
  bool cancellable = false;  // Esc and q leave without a choice
  CtrlC ctrl_c = CtrlC::kInterrupts;
};

// Enter or Space chooses the item under the cursor; returns its index. An empty item
// list is refused before anything is drawn.
Result<std::optional<std::size_t>> select(const SelectMenu& menu);

struct MultiSelectMenu {
  std::string prompt;
  std::vector<std::string> items;
  std::vector<bool> checked;  // preselection; missing entries start unchecked
  CtrlC ctrl_c = CtrlC::kInterrupts;
};

// Space checks or unchecks the item under the cursor, Enter confirms; Esc and q do
// nothing. Returns the indices of the checked items in item order. Only as many items as
// fit in the terminal's height are drawn; the page follows the cursor. An empty item
// list is refused.
Result<std::optional<std::vector<std::size_t>>> multi_select(const MultiSelectMenu& menu);

struct Confirmation {
  std::string prompt;
  bool default_yes = false;
  CtrlC ctrl_c = CtrlC::kInterrupts;
};

// What a confirmation came to. Cancelled is Ctrl-C with `CtrlC::kCancels`; a failure
// carries the terminal's error, as the other menus' errors do.
struct ConfirmAnswer {
  enum Kind { kYes, kNo, kCancelled, kFailed };
  Kind kind = kFailed;
  Error error;  // why, when kind is kFailed
};

// y/Y answer yes and n/N no at the key press, Enter takes the default; every other key
// (Esc included) is ignored.
ConfirmAnswer confirm(const Confirmation& question);

}  // namespace zun::term
