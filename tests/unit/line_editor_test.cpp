/*
 * Checks the parts of the interactive shell that need no terminal: prefix completion, cycling
 * through candidates, history, the choice of input mode, reading plain lines and the prompt.
 * Completion and cycling are tested apart: CommandCompleter returns a start offset with
 * candidates, while CompletionCycle is given just their number and returns indexes. Line reading
 * runs on pipes, so the tests control exactly which bytes arrive and when input ends.
 */
#include "term/line_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/loop.h"
#include "term/style.h"

namespace zun::term {
namespace {

// Reduces a completion to its replacement texts and checks on the way that what is shown for a
// candidate is also what gets inserted.
std::vector<std::string> words_of(const Completion& completion) {
  std::vector<std::string> words;
  for (const auto& candidate : completion.candidates) {
    EXPECT_EQ(candidate.display, candidate.replacement);
    words.push_back(candidate.replacement);
  }
  return words;
}

// The words come from the dispatcher's command table, as the shell passes them.
CommandCompleter shell_completer() {
  return CommandCompleter(app::completion_words());
}

TEST(CommandCompleter, EmptyPrefixOffersAllWordsInTableOrder) {
  const Completion completion = shell_completer().complete("", 0);
  EXPECT_EQ(completion.start, 0u);
  // The order is not alphabetical, so a completer that sorted its words would fail here.
  const std::vector<std::string> expected = {
      "help",        "status",          "devices", "ls",  "objects", "schedules", "login",
      "add-device",  "add-object",      "journal", "log", "user",    "role",      "permission",
      "permissions", "bootstrap-admin", "exit",    "quit"};
  EXPECT_EQ(words_of(completion), expected);
}

TEST(CommandCompleter, PrefixBeforeTheCursorSelects) {
  struct Case {
    std::string_view line;
    std::size_t cursor;
    std::vector<std::string> expected;
  };
  // The prefix runs from the start of the line to the cursor, blanks included, and is compared
  // with case. So "user l" and " help" match nothing, and cursor 0 gives an empty prefix that
  // selects the whole table.
  const std::vector<Case> cases = {
      {"pe", 2, {"permission", "permissions"}},
      {"add-", 4, {"add-device", "add-object"}},
      {"lo", 2, {"login", "log"}},
      {"user l", 6, {}},
      {" help", 5, {}},
      {"Help", 4, {}},
      {"s", 1, {"status", "schedules"}},
      {"stxyz", 2, {"status"}},  // "st" only: the rest of the line is ignored
      {"stxyz", 0, app::completion_words()},
      {"exit", 4, {"exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.cursor));
    const Completion completion = shell_completer().complete(c.line, c.cursor);
    EXPECT_EQ(completion.start, 0u);
    EXPECT_EQ(words_of(completion), c.expected);
  }
}

// Plays '>' as a forward step and any other key as a backward one. A step adds the candidate's
// index, or "o" for the original text, and '!' if it rings the bell.
std::string walk(CompletionCycle& cycle, std::string_view keys) {
  std::string trail;
  for (char key : keys) {
    const auto step = key == '>' ? cycle.forward() : cycle.backward();
    trail += step.candidate ? std::to_string(*step.candidate) : std::string("o");
    if (step.bell) trail += '!';
    trail += ' ';
  }
  return trail;
}

TEST(CompletionCycle, ForwardWrapsThroughTheOriginalWithTheBell) {
  CompletionCycle cycle(3);
  // Three candidates and the original make four stops, so the fifth step is back at 0.
  EXPECT_EQ(walk(cycle, ">>>>>"), "0 1 2 o! 0 ");
}

TEST(CompletionCycle, BackwardWalksTheSameCycle) {
  CompletionCycle cycle(3);
  EXPECT_EQ(walk(cycle, "<<<<"), "2 1 0 o! ");
  CompletionCycle mixed(2);
  // With two candidates the bell marks arrival at the original from either side; the last '<'
  // leaves it for the final candidate, 1.
  EXPECT_EQ(walk(mixed, "><><<"), "0 o! 0 o! 1 ");
}

TEST(CompletionCycle, SingleCandidateAlternatesWithTheOriginal) {
  CompletionCycle cycle(1);
  EXPECT_EQ(walk(cycle, ">>>"), "0 o! 0 ");
}

TEST(LineEditorHistory, RepeatsOfTheLatestCollapseAndTheOldestGoes) {
  LineEditor editor(LineEditor::Mode::kPlain);
  EXPECT_TRUE(editor.add_history("help"));
  EXPECT_FALSE(editor.add_history("help"));
  EXPECT_TRUE(editor.add_history("status"));
  EXPECT_TRUE(editor.add_history("help"));  // equal to an older entry only
  EXPECT_EQ(editor.history(), (std::deque<std::string>{"help", "status", "help"}));

  LineEditor full(LineEditor::Mode::kPlain);
  for (int i = 1; i <= 101; ++i) full.add_history("line " + std::to_string(i));
  ASSERT_EQ(full.history().size(), 100u);
  EXPECT_EQ(full.history().front(), "line 2");
  EXPECT_EQ(full.history().back(), "line 101");
}

TEST(LineEditorMode, TerminalTypesThatCannotEditReadPlainLinesWithAPrompt) {
  using Mode = LineEditor::Mode;
  EXPECT_EQ(LineEditor::decide_mode(true, "xterm-256color"), Mode::kEditing);
  EXPECT_EQ(LineEditor::decide_mode(true, nullptr), Mode::kEditing);
  EXPECT_EQ(LineEditor::decide_mode(false, "xterm"), Mode::kPlain);
  // A listed type wins over the first argument, which matters just for other types. Case is
  // ignored but the whole name must match, so "dumber" below still edits.
  for (const char* term : {"dumb", "DUMB", "Emacs", "cons25"}) {
    EXPECT_EQ(LineEditor::decide_mode(true, term), Mode::kPlainPrompt) << term;
    EXPECT_EQ(LineEditor::decide_mode(false, term), Mode::kPlainPrompt) << term;
  }
  EXPECT_EQ(LineEditor::decide_mode(true, "dumber"), Mode::kEditing);
}

// Reads every line of `input` through a pipe until the first failure.
std::vector<std::string> read_all(std::string_view input, ReadError* failure) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // All input is written before anything is read, so it must fit in the pipe's buffer or this call
  // would block.
  EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Without this close the reader would wait for more bytes instead of seeing the end of input.
  close(fds[1]);
  std::vector<std::string> lines;
  while (true) {
    auto line = read_plain_line(fds[0]);
    if (!line) {
      *failure = line.error();
      break;
    }
    lines.push_back(*line);
  }
  close(fds[0]);
  return lines;
}

TEST(PlainLines, LineEndsAreRemovedAndTheLastLineNeedsNone) {
  ReadError failure;
  // One "\r" is removed, and only directly before "\n": "x\ry\r\r\n" keeps two, and the
  // unterminated "last\r" keeps its own.
  EXPECT_EQ(read_all("help\r\n\n status \nx\ry\r\r\nlast\r", &failure),
            (std::vector<std::string>{"help", "", " status ", "x\ry\r", "last\r"}));
  EXPECT_EQ(failure.kind, ReadFailure::kEndOfInput);
}

TEST(PlainLines, InvalidUtf8IsAnEditorError) {
  ReadError failure;
  // read_all stops at the first failure, so "never" is not reached.
  EXPECT_EQ(read_all("ok\nbad \xff\xfe\nnever\n", &failure), std::vector<std::string>{"ok"});
  EXPECT_EQ(failure.kind, ReadFailure::kOther);
  EXPECT_EQ(failure.text, "stream did not contain valid UTF-8");
}

TEST(PlainLines, ReadsNoFurtherThanTheLine) {
  // A later reader of the same descriptor (a command's own prompt) gets the next line.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "one\ntwo\n", 8), 8);
  close(fds[1]);
  EXPECT_EQ(read_plain_line(fds[0]).value(), "one");
  // The zeroed buffer supplies the terminator that EXPECT_STREQ needs after the four bytes read.
  char rest[8] = {};
  EXPECT_EQ(read(fds[0], rest, sizeof rest), 4);
  EXPECT_STREQ(rest, "two\n");
  close(fds[0]);
}

TEST(Prompt, ColourTellsWhetherATokenIsHeld) {
  term::set_styles_enabled(false);
  EXPECT_EQ(app::build_prompt(true), "zun> ");
  EXPECT_EQ(app::build_prompt(false), "zun> ");
  term::set_styles_enabled(true);
  // \001 and \002 enclose the escape sequences, the markers GNU readline uses for characters that
  // take no width. Green means a token is held, yellow that none is.
  EXPECT_EQ(app::build_prompt(true), "\001\x1b[1;32m\002zun>\001\x1b[0m\002 ");
  EXPECT_EQ(app::build_prompt(false), "\001\x1b[1;33m\002zun>\001\x1b[0m\002 ");
  // The style switch outlives the test, so it is put back for those that follow.
  term::set_styles_enabled(false);
}

}  // namespace
}  // namespace zun::term
