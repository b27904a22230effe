"""The terminal menus, inputs and command prompts, driven through a pseudo-terminal.

Each test runs tests/tools/term_driver, which runs one widget or prompt and prints what it
returned as "RESULT: ...", "CANCELLED" or "ERROR: ...".
"""

import os
import re
import resource
import signal
import subprocess
import termios
import time
import unittest

import pexpect

from harness import JobShell, ShellTestCase

DRIVER = os.environ.get("ZUN_TERM_DRIVER") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "tests", "term_driver")

UP, DOWN, HOME, END, LEFT = "\x1b[A", "\x1b[B", "\x1b[H", "\x1b[F", "\x1b[D"
ENTER, ESC, CTRL_C, CTRL_D, BACKSPACE = "\r", "\x1b", "\x03", "\x04", "\x7f"
CTRL_U, CTRL_W, CTRL_Z = "\x15", "\x17", "\x1a"
SHOW_CURSOR, HIDE_CURSOR = "\x1b[?25h", "\x1b[?25l"
# Control characters that no input takes in: C0 ones with no key of their own, Ctrl-Z
# (which stops nothing without a job-control shell), and C1 ones.
STRAY_CONTROLS = "\x02\x0b\x0e\x10\x12\x18\x19\x1a\x1c\x1f\u0085\u009b"
MARK = r"\e_CANCEL_"  # how the driver shows the cancel mark


def send_keys(child, keys):
    """Sends each key, text or raw bytes (for those that are not UTF-8)."""
    for key in keys:
        if isinstance(key, bytes):
            os.write(child.child_fd, key)
        else:
            child.send(key)


def no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class TermTestCase(ShellTestCase):
    def spawn(self, *args, plain=True, rows=24, cols=80):
        argv = (["--plain"] if plain else []) + list(args)
        # Bytes that are not UTF-8 are echoed back; they must not end the test.
        child = pexpect.spawn(DRIVER, argv, env=self.env(), encoding="utf-8",
                              codec_errors="replace", dimensions=(rows, cols), timeout=10)
        self.addCleanup(child.close, force=True)
        return child

    @staticmethod
    def shown(child):
        """What came before the last match, with the terminal's CR before each line feed undone."""
        return child.before.replace("\r\r\n", "\r\n")

    def outcome(self, child):
        """The driver's closing line: ("RESULT", text), ("CANCELLED", None) or ("ERROR", text)."""
        child.expect(r"(RESULT|ERROR): (.*?)\r\n|CANCELLED\r\n")
        if child.match.group(1) is None:
            return ("CANCELLED", None)
        return (child.match.group(1), child.match.group(2))

    def run_keys(self, args, keys, wait_for, **spawn_args):
        child = self.spawn(*args, **spawn_args)
        child.expect_exact(wait_for)
        send_keys(child, keys)
        return self.outcome(child)


class SelectTest(TermTestCase):
    ITEMS = ["alpha", "beta", "gamma"]

    def test_choosing_and_cancelling(self):
        cases = [
            # start, cancellable, Ctrl-C mode, keys, outcome
            ("0", "0", "signal", [ENTER], ("RESULT", "0")),
            ("1", "0", "signal", [ENTER], ("RESULT", "1")),
            ("1", "0", "signal", [DOWN, " "], ("RESULT", "2")),
            ("0", "0", "signal", [UP, ENTER], ("RESULT", "2")),  # wraps around
            ("2", "0", "signal", [DOWN, ENTER], ("RESULT", "0")),
            ("1", "0", "signal", [HOME, ENTER], ("RESULT", "0")),
            ("0", "0", "signal", [END, UP, ENTER], ("RESULT", "1")),
            ("0", "0", "signal", ["j", "j", "k", ENTER], ("RESULT", "1")),
            ("9", "0", "signal", [ENTER], ("RESULT", "2")),  # start past the end
            ("1", "1", "signal", [ESC], ("CANCELLED", None)),
            ("1", "1", "signal", ["q"], ("CANCELLED", None)),
            ("1", "1", "key", [CTRL_C], ("CANCELLED", None)),
            ("1", "0", "key", [CTRL_C], ("CANCELLED", None)),
            # without cancel, Esc and q are no keys of the menu
            ("1", "0", "signal", [ESC, "q", ENTER], ("RESULT", "1")),
        ]
        for start, cancellable, mode, keys, expected in cases:
            with self.subTest(start=start, cancellable=cancellable, keys=keys):
                got = self.run_keys(["select", "Pick", start, cancellable, mode, *self.ITEMS],
                                    keys, "gamma")
                self.assertEqual(got, expected)

    def test_summary_replaces_the_menu(self):
        child = self.spawn("select", "Pick", "0", "0", "signal", *self.ITEMS)
        child.expect_exact("gamma")
        child.send(DOWN + ENTER)
        child.expect_exact("RESULT: 1")
        # Back to the prompt line (three item rows up), clear below, one summary line.
        self.assertIn("\r\x1b[3A\x1b[J✔ Pick · beta\r\n", self.shown(child))

    def test_theme_colours(self):
        child = self.spawn("select", "Pick", "1", "0", "signal", *self.ITEMS, plain=False)
        child.expect_exact("gamma")
        drawn = child.before
        self.assertIn("\x1b[33m?\x1b[0m \x1b[1mPick\x1b[0m \x1b[2m›\x1b[0m", drawn)
        self.assertIn("  alpha", drawn)
        self.assertIn("\x1b[32m❯\x1b[0m \x1b[36mbeta\x1b[0m", drawn)
        child.send(ENTER)
        child.expect_exact("RESULT: 1")
        self.assertIn("\x1b[32m✔\x1b[0m \x1b[1mPick\x1b[0m \x1b[2m·\x1b[0m \x1b[32mbeta\x1b[0m",
                      child.before)

    def test_empty_list_fails_at_once(self):
        child = self.spawn("select", "Pick", "0", "1", "key")
        self.assertEqual(self.outcome(child)[0], "ERROR")


class MultiSelectTest(TermTestCase):
    def test_preselection_toggling_and_item_order(self):
        # b and d start checked; check c, then a, uncheck d: the answer is in item order.
        keys = [DOWN, DOWN, " ", HOME, " ", DOWN, DOWN, DOWN, " ", ESC, "q", ENTER]
        child = self.spawn("multi", "Perms", "signal", "a", "+b", "c", "+d", "e")
        child.expect_exact("e")
        for key in keys:
            child.send(key)
        self.assertEqual(self.outcome(child), ("RESULT", "[0, 1, 2]"))
        self.assertIn("✔ Perms · a, b, c\r\n", self.shown(child))

    def test_preselected_marks_are_drawn(self):
        child = self.spawn("multi", "Perms", "signal", "a", "+b", "c")
        child.expect_exact("c")
        self.assertIn("❯ ⬚ a", child.before)
        self.assertIn("  ✔ b", child.before)
        child.send(ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "[1]"))

    def test_enter_with_nothing_checked_is_an_empty_answer(self):
        self.assertEqual(self.run_keys(["multi", "P", "signal", "a", "b"], [ENTER], "b"),
                         ("RESULT", "[]"))

    def test_ctrl_c_as_a_key_cancels(self):
        self.assertEqual(self.run_keys(["multi", "P", "key", "a", "+b"], [CTRL_C], "b"),
                         ("CANCELLED", None))

    def test_pages_by_the_terminal_height(self):
        items = ["item%02d" % i for i in range(1, 13)]
        # Six rows: the prompt line and five items fit.
        child = self.spawn("multi", "P", "signal", *items, rows=6)
        child.expect_exact("item05")
        child.send(END)
        child.expect_exact("item12")
        child.send(" " + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "[11]"))
        for hidden in items[5:10]:
            self.assertNotIn(hidden, child.before)

    def test_cursor_scrolls_the_page(self):
        items = ["item%02d" % i for i in range(1, 13)]
        child = self.spawn("multi", "P", "signal", *items, rows=6)
        child.expect_exact("item05")
        child.send(DOWN * 5)  # onto item06, the first of the next page
        child.expect_exact("❯ ⬚ item06")
        child.send(" " + UP + " " + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "[4, 5]"))


class ConfirmTest(TermTestCase):
    def test_answers(self):
        cases = [
            ("no", [ENTER], "no"),
            ("yes", [ENTER], "yes"),
            ("no", ["y"], "yes"),
            ("no", ["Y"], "yes"),
            ("yes", ["n"], "no"),
            ("yes", ["N"], "no"),
            ("no", [ESC, "x", "q", "y"], "yes"),  # other keys are ignored
        ]
        for default, keys, expected in cases:
            with self.subTest(default=default, keys=keys):
                child = self.spawn("confirm", "Удалить роль x?", default, "signal")
                child.expect_exact("(y/N)" if default == "no" else "(Y/n)")
                for key in keys:
                    child.send(key)
                self.assertEqual(self.outcome(child), ("RESULT", expected))
                self.assertIn("✔ Удалить роль x? · " + expected, child.before)


class TextInputTest(TermTestCase):
    def test_empty_answer_refused_then_taken(self):
        child = self.spawn("text", "Username", "0", "signal")
        child.expect_exact("Username")
        child.send(ENTER)
        child.send(ENTER)
        child.send("bob" + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<bob>"))
        self.assertIn("✔ Username · bob", child.before)

    def test_empty_answer_accepted(self):
        self.assertEqual(self.run_keys(["text", "Display", "1", "signal"], [ENTER], "Display"),
                         ("RESULT", "<>"))

    def test_blanks_are_kept_and_not_empty(self):
        self.assertEqual(self.run_keys(["text", "Name", "0", "signal"], ["  ", ENTER], "Name"),
                         ("RESULT", "<  >"))

    def test_editing_keys(self):
        keys = ["acd", "\x1b[D", "\x1b[D", "b", END, "ё", BACKSPACE, "e", HOME, "\x1b[3~", "A",
                ENTER]
        self.assertEqual(self.run_keys(["text", "Name", "0", "signal"], keys, "Name"),
                         ("RESULT", "<Abcde>"))

    def test_ctrl_c_as_a_key_cancels(self):
        self.assertEqual(self.run_keys(["text", "Name", "0", "key"], ["ab", CTRL_C], "Name"),
                         ("CANCELLED", None))


class HiddenInputTest(TermTestCase):
    def test_entry_is_not_echoed(self):
        child = self.spawn("hidden", "Пароль", "-", "0", "signal")
        child.expect_exact("Пароль")
        child.send("s3cr3t" + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<s3cr3t>"))
        self.assertNotIn("s3cr3t", child.before)
        self.assertIn("✔ Пароль · ********", child.before)

    def test_mismatch_asks_both_again(self):
        child = self.spawn("hidden", "Пароль (мин. 6)", "Подтвердите", "0", "signal")
        child.expect_exact("Пароль (мин. 6)")
        child.send(ENTER)  # an empty entry is refused
        child.send("first1" + ENTER)
        child.expect_exact("Подтвердите")
        child.send("other1" + ENTER)
        child.expect_exact("✘ Пароли не совпадают")
        child.expect_exact("Пароль (мин. 6)")
        child.send("секрет" + ENTER)
        child.expect_exact("Подтвердите")
        child.send("секрет" + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<секрет>"))
        for typed in ("first1", "other1", "секрет"):
            self.assertNotIn(typed, child.before)

    def test_empty_entry_accepted_when_allowed(self):
        self.assertEqual(self.run_keys(["hidden", "P", "-", "1", "signal"], [ENTER], "P"),
                         ("RESULT", "<>"))

    def test_ctrl_c_as_a_key_cancels(self):
        self.assertEqual(self.run_keys(["hidden", "P", "C", "0", "key"], ["ab", CTRL_C], "P"),
                         ("CANCELLED", None))

    def test_hidden_line_for_login(self):
        child = self.spawn("hidden-line", "  Пароль: ")
        child.expect_exact("  Пароль: ")
        child.send("pa ss" + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<pa ss>"))
        self.assertNotIn("pa ss", child.before)

    def test_hidden_line_reads_a_pipe_plainly(self):
        for given, answer in ((b"piped\n", b"piped"), (b" pi ped \r\n", b" pi ped "),
                              (b"\tx", b"\\x09x")):
            with self.subTest(given=given):
                done = subprocess.run([DRIVER, "hidden-line", "P: "], input=given,
                                      capture_output=True, env=self.env(), timeout=10)
                self.assertEqual(done.stdout, b"P: RESULT: <" + answer + b">\n")


class NotUtf8AnswerTest(TermTestCase):
    WIDGETS = [("text", ["text", "Name", "0", "key"]), ("hidden", ["hidden", "P", "-", "0", "key"]),
               ("hidden-line", ["hidden-line", "P: "])]
    FAILED = ("ERROR", "stream did not contain valid UTF-8")

    def test_an_answer_holding_such_bytes_fails(self):
        # The bytes are taken in like characters, so Backspace removes them one by one.
        cases = [
            ([b"ab\xff", ENTER], None),
            ([b"\xe0\x80\xaf", ENTER], None),  # an overlong form
            ([b"\xed\xa0\x80", ENTER], None),  # a surrogate
            ([b"\xd0", "x", ENTER], None),  # a lead byte without its continuation
            ([b"ab\xff", BACKSPACE, ENTER], "ab"),
            ([b"a\x80", BACKSPACE, "b", ENTER], "ab"),
            ([b"\xff\xfe", BACKSPACE, BACKSPACE, "ж", ENTER], "ж"),
        ]
        for name, args in self.WIDGETS:
            for keys, answer in cases:
                with self.subTest(widget=name, keys=keys):
                    outcome = self.run_keys(args, keys, args[1])
                    if answer is not None:
                        self.assertEqual(outcome, ("RESULT", "<%s>" % answer))
                    elif name == "hidden-line":  # it never fails: no answer instead
                        self.assertEqual(outcome, ("RESULT", "<>"))
                    else:
                        self.assertEqual(outcome, self.FAILED)

    def test_text_input_shows_such_bytes_as_one_replacement_each(self):
        child = self.spawn("text", "Name", "0", "key")
        child.expect_exact("Name")
        send_keys(child, ["a", b"\xe0\x80\xaf", "b"])
        child.expect_exact("a\ufffdb")
        self.assertNotIn("\ufffd\ufffd", child.before + child.after)
        send_keys(child, [LEFT, BACKSPACE, ENTER])
        self.assertEqual(self.outcome(child), ("RESULT", "<ab>"))
class LineEditingKeysTest(TermTestCase):
    # keys, the entry they leave
    CASES = [
        (["wrongё", CTRL_U, "абвгдж", BACKSPACE, "z"], "абвгдz"),
        (["adm", CTRL_U, "admin"], "admin"),
        (["ab cd", CTRL_W, "x"], "ab x"),
        (["ab cd  ", CTRL_W, CTRL_W, "y"], "y"),
        (["a-b.c", CTRL_W, "z"], "z"),
        (["a", STRAY_CONTROLS, "b"], "ab"),
        (["x", CTRL_U, BACKSPACE, CTRL_W, "q"], "q"),
    ]
    WIDGETS = [
        ("text", ["text", "Name", "0", "signal"], "Name"),
        ("hidden", ["hidden", "Пароль", "-", "0", "signal"], "Пароль"),
        ("hidden-line", ["hidden-line", "  Пароль: "], "Пароль"),
    ]

    def test_every_input_edits_alike(self):
        for name, args, wait_for in self.WIDGETS:
            for keys, entry in self.CASES:
                with self.subTest(widget=name, keys=keys):
                    self.assertEqual(self.run_keys(args, keys + [ENTER], wait_for),
                                     ("RESULT", "<%s>" % entry))

    def test_confirmation_is_edited_on_its_own(self):
        child = self.spawn("hidden", "Пароль", "Подтвердите", "0", "signal")
        child.expect_exact("Пароль")
        child.send("wrongё" + CTRL_U + "абвгдж" + BACKSPACE + "z" + ENTER)
        child.expect_exact("Подтвердите")
        child.send("wrongё" + CTRL_U + "абвгдж" + BACKSPACE + "z" + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<абвгдz>"))
        self.assertNotIn("абвг", child.before)

    def test_text_input_kills_before_the_cursor(self):
        # As readline does: the text after the cursor stays, and so is drawn.
        cases = [
            (["one two", LEFT, LEFT, CTRL_U], "wo"),
            (["one two", LEFT, LEFT, LEFT, CTRL_W], "two"),
            (["one two", LEFT, CTRL_W, "X"], "one Xo"),
        ]
        for keys, entry in cases:
            with self.subTest(keys=keys):
                got = self.run_keys(["text", "Name", "0", "signal"], keys + [ENTER], "Name")
                self.assertEqual(got, ("RESULT", "<%s>" % entry))


class JobControlTest(TermTestCase):
    # widget, what shows it is drawn, keys before the stop, what they show (None: nothing),
    # keys after the continue, the answer
    WIDGETS = [
        ("select", ["select", "Pick", "0", "1", "signal", "a", "b", "c"], "  c",
         DOWN, "❯ b", DOWN + ENTER, "2"),
        ("multi", ["multi", "Perms", "signal", "a", "b"], "⬚ b", " ", "✔ a",
         DOWN + " " + ENTER, "[0, 1]"),
        ("confirm", ["confirm", "Sure?", "no", "signal"], "Sure? (y/N) › ", "x", None, "y",
         "yes"),
        ("text", ["text", "Name", "0", "signal"], "? Name › ", "ab", "ab", "c" + ENTER,
         "<abc>"),
        ("hidden", ["hidden", "Пароль", "Подтвердите", "0", "signal"], "? Пароль › ",
         "se", None, "cret" + ENTER + "secret" + ENTER, "<secret>"),
        ("hidden-line", ["hidden-line", "Пароль: "], "Пароль: ", "se", None, "cret" + ENTER,
         "<secret>"),
        # readline: the terminal's own stop key, and readline's handling of the stop
        ("prompt-default", ["prompt-default", "Port", "9999"], "  Port [9999]: ", "50", "50",
         "2" + ENTER, "<502>"),
    ]

    def run_stopped(self, widget, stop, shell="/bin/sh"):
        """Runs `widget` as a job of `shell`, stops it with `stop` (a key or a signal)
        after the first keys and continues it once it is drawn again; returns the job
        shell, what came before the shell's report of the stop, and whether the terminal
        echoed while the job was stopped."""
        name, args, drawn, before, shown, after, _ = widget
        job = JobShell(self, [DRIVER, "--plain", *args], self.env(), shell=shell)
        child = job.child
        child.expect_exact(drawn)
        child.send(before)
        # Read before the stop, or the terminal would flush it, or the shell read it.
        if shown is None:
            time.sleep(0.2)
        else:
            child.expect_exact(shown)
        if isinstance(stop, str):
            child.send(stop)
        else:
            os.kill(job.job_pid(), stop)
        until_stop = job.expect_stopped()
        echoed = job.echoes()
        job.fg()
        child.expect_exact(drawn)
        return job, until_stop, echoed

    def test_stop_restores_the_terminal_and_continue_takes_it_back(self):
        stops = [(CTRL_Z, "Ctrl-Z"), (signal.SIGTSTP, "SIGTSTP")]
        for widget in self.WIDGETS:
            name, after, answer = widget[0], widget[5], widget[6]
            for stop, how in stops:
                if how == "SIGTSTP" and name in ("multi", "confirm", "prompt-default"):
                    continue
                with self.subTest(widget=name, stop=how):
                    job, until_stop, echoed = self.run_stopped(widget, stop)
                    child = job.child
                    # The stop left echo and line editing to the shell ...
                    self.assertTrue(echoed)
                    if name in ("select", "multi"):
                        self.assertGreater(until_stop.rfind(SHOW_CURSOR),
                                           until_stop.rfind(HIDE_CURSOR))
                    # ... and the continue took them back.
                    self.assertFalse(job.echoes())
                    child.send(after)
                    self.assertEqual(self.outcome(child), ("RESULT", answer))
                    self.assertNotIn("cret", child.before)

    def test_continue_after_sigstop_in_a_shell_that_restores_its_settings(self):
        # bash puts its own settings on the terminal when a job stops: only the continue
        # can bring back the hidden input's.
        widget = self.WIDGETS[4]
        job, _, _ = self.run_stopped(widget, signal.SIGSTOP, shell="/bin/bash")
        self.assertFalse(job.echoes())
        job.child.send(widget[5])
        self.assertEqual(self.outcome(job.child), ("RESULT", "<secret>"))
        self.assertNotIn("cret", job.child.before)


class CtrlCSignalTest(TermTestCase):
    WIDGETS = [
        ("select", ["select", "Pick", "0", "1", "signal", "a", "b"], "b"),
        ("multi", ["multi", "Perms", "signal", "a", "b"], "b"),
        ("confirm", ["confirm", "Sure?", "no", "signal"], "Sure?"),
        ("text", ["text", "Name", "0", "signal"], "Name"),
        ("hidden", ["hidden", "Пароль", "Подтвердите", "0", "signal"], "Пароль"),
        ("hidden-line", ["hidden-line", "  Пароль: "], "Пароль"),
    ]

    def test_ends_by_sigint_with_the_terminal_restored(self):
        for name, args, wait_for in self.WIDGETS:
            with self.subTest(widget=name):
                script = ('"$0" --plain "$@"; echo "STATUS $?"; stty -a; '
                          'read -r line; echo "ECHOED [$line]"')
                child = pexpect.spawn("/bin/sh", ["-c", script, DRIVER, *args], env=self.env(),
                                      encoding="utf-8", timeout=10)
                self.addCleanup(child.close, force=True)
                child.expect_exact(wait_for)
                child.send(CTRL_C)
                child.expect(r"STATUS (\d+)")
                self.assertEqual(child.match.group(1), "130")  # 128 + SIGINT
                child.expect(r"(-?)isig (-?)icanon (-?)iexten (-?)echo ")
                self.assertEqual(child.match.groups(), ("", "", "", ""))
                child.send("visible\r")
                child.expect_exact("visible")  # echoed by the terminal
                child.expect_exact("ECHOED [visible]")

    def test_settings_are_the_ones_before(self):
        script = 'stty -g; "$0" --plain text Name 0 signal; stty -g'
        child = pexpect.spawn("/bin/sh", ["-c", script, DRIVER], env=self.env(),
                              encoding="utf-8", timeout=10)
        self.addCleanup(child.close, force=True)
        child.expect(r"([0-9a-f:]+)\r\n")
        settings_before = child.match.group(1)
        child.expect_exact("Name")
        child.send(CTRL_C)
        child.expect(r"\r\n([0-9a-f:]+)\r\n")
        self.assertEqual(child.match.group(1), settings_before)


class OtherSignalTest(TermTestCase):
    def test_terminal_restored_when_killed(self):
        # SIGABRT is also how an uncaught exception ends the process.
        widgets = [(["select", "Pick", "0", "1", "key", "a", "b"], "b"),
                   (["hidden", "Пароль", "Подтвердите", "0", "signal"], "Пароль")]
        signals = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGABRT)
        for (args, wait_for), sig in [(w, s) for w in widgets for s in signals]:
            with self.subTest(widget=args[0], signal=sig.name):
                child = pexpect.spawn(DRIVER, ["--plain", *args], env=self.env(),
                                      encoding="utf-8", dimensions=(24, 80), timeout=10,
                                      preexec_fn=no_core_files)
                self.addCleanup(child.close, force=True)
                child.expect_exact(wait_for)
                # Linux ptys keep one set of settings, readable from the master side.
                self.assertFalse(termios.tcgetattr(child.child_fd)[3] & termios.ICANON)
                os.kill(child.pid, sig)
                child.expect(pexpect.EOF)
                child.wait()
                self.assertEqual(child.signalstatus, sig)
                lflag = termios.tcgetattr(child.child_fd)[3]
                self.assertTrue(lflag & termios.ICANON and lflag & termios.ECHO)


class NotATerminalTest(TermTestCase):
    def test_widgets_fail_without_a_terminal_on_stderr(self):
        for args in (["select", "P", "0", "1", "key", "a"], ["multi", "P", "key", "a"],
                     ["confirm", "P", "no", "key"], ["text", "P", "1", "key"],
                     ["hidden", "P", "-", "1", "key"]):
            with self.subTest(widget=args[0]):
                done = subprocess.run([DRIVER, "--plain", *args], capture_output=True,
                                      env=self.env(), timeout=10)
                self.assertEqual(done.stdout, b"ERROR: standard error is not a terminal\n")


class PromptWithDefaultTest(TermTestCase):
    def test_answers(self):
        cases = [
            ("9999", ["   " + ENTER], "9999"),
            ("9999", ["  502  " + ENTER], "502"),
            ("9999", ["_CANCEL_" + ENTER], "_CANCEL_"),
            ("9999", ["Порт" + ENTER], "Порт"),
            ("", [ENTER], ""),
            ("9999", [CTRL_C], MARK),
            ("9999", ["50", CTRL_C], MARK),
            ("9999", [CTRL_D], MARK),
            # A lone Esc, told from a key sequence by the editor's timeout, cancels; Esc
            # before other keys is no Meta prefix or repeat count but a cancel too.
            ("9999", [ESC], MARK),
            ("9999", ["50", ESC], MARK),
            ("", [ESC + "abc" + ENTER], MARK),
            ("", [ESC + "10.0.0.5" + ENTER], MARK),
            ("", [ESC + ESC], MARK),
            # The keys that send sequences starting with Esc still edit.
            ("", ["abc", LEFT, LEFT, "X", HOME, "Z", END, "Q", ENTER], "ZaXbcQ"),
            ("", ["abc", "\x1bOD", "\x1bOH", "Z", "\x1b[3~", ENTER], "Zbc"),
            ("", ["ab cd", "\x1b[1;5D", "X", ENTER], "ab Xcd"),
            # An answer that is not UTF-8, or holds a line break (here from a bracketed
            # paste that the terminal sends all the same), is no answer.
            ("9999", [b"dev\xff\xfe\r"], MARK),
            ("9999", [b"\xe0\x80\xaf\r"], MARK),
            ("9999", ["\x1b[200~a\nb\x1b[201~" + ENTER], MARK),
        ]
        for default, keys, expected in cases:
            with self.subTest(default=default, keys=keys):
                child = self.spawn("prompt-default", "Port", default)
                child.expect_exact("Port")
                send_keys(child, keys)
                self.assertEqual(self.outcome(child), ("RESULT", "<%s>" % expected))

    def test_prompt_text_with_the_default_dimmed(self):
        child = self.spawn("prompt-default", "Port", "9999", plain=False)
        child.expect_exact("  Port [\x1b[2m9999\x1b[0m]: ")
        child.send(ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<9999>"))

    def test_prompt_text_without_a_default(self):
        child = self.spawn("prompt-default", "Host", "", plain=False)
        child.expect_exact("  Host: ")
        child.send("h" + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<h>"))

    def test_leaves_the_loop_editor_as_it_was(self):
        child = self.spawn("editor-kept", "Host", "x")
        child.expect_exact("Host")
        # No history from the loop, and Tab is not the loop's command here.
        child.send(UP + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "x"))
        child.expect_exact("STATE: kept")
        child.expect_exact("loop> ")
        # The loop's history holds its own entry only, and its Tab still works.
        child.send(UP + "\t" + ENTER)
        child.expect_exact("LOOP: loop-entry<loop-tab>")

    def test_esc_cancels_here_and_stays_a_meta_prefix_in_the_loop(self):
        child = self.spawn("editor-kept", "Host", "x")
        child.expect_exact("Host")
        child.send(ESC)
        self.assertEqual(self.outcome(child), ("RESULT", MARK))
        child.expect_exact("STATE: kept")
        child.expect_exact("loop> ")
        child.send("ab cd" + ESC + "bX" + ENTER)  # Meta-b: a word back
        child.expect_exact("LOOP: ab Xcd")

    def test_tab_completes_nothing(self):
        child = self.spawn("editor-kept", "Host", "x")
        child.expect_exact("Host")
        child.send("ab\t" + ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "ab"))
        child.expect_exact("loop> ")
        child.send("z" + ENTER)
        child.expect_exact("LOOP: z")

    def test_ctrl_d_and_esc_cancel_exactly_as_ctrl_c(self):
        # All leave the prompt's line with one line end, whether the terminal edits or not
        # (where it does not, Esc is a character of the line).
        for term, keys in (("xterm", (CTRL_C, CTRL_D, ESC)), ("dumb", (CTRL_C, CTRL_D))):
            shown = {}
            for key in keys:
                child = pexpect.spawn(DRIVER, ["prompt-default", "Port", "9999"],
                                      env=dict(self.env(), TERM=term), encoding="utf-8",
                                      dimensions=(24, 80), timeout=10)
                self.addCleanup(child.close, force=True)
                child.expect_exact("Port")
                child.send(key)
                self.assertEqual(self.outcome(child), ("RESULT", "<%s>" % MARK))
                shown[key] = re.sub(r"\x1b\[\?2004l|\^C", "", child.before)
            with self.subTest(term=term):
                for key in keys:
                    self.assertEqual(shown[key], shown[CTRL_C], key)
                self.assertEqual(shown[CTRL_C].count("\n"), 1, shown[CTRL_C])

    def test_plain_lines_without_an_editing_terminal(self):
        # No terminal on standard input: no prompt, like the loop's editor; a terminal
        # that cannot edit: the prompt, then a plain line. End of input cancels in both.
        cases = [
            ("xterm", "9999", b"  502 \n", b"RESULT: <502>\n"),
            ("xterm", "9999", b"\n", b"RESULT: <9999>\n"),
            ("xterm", "9999", b"", b"RESULT: <\\e_CANCEL_>\n"),
            ("xterm", "", b"   \n", b"RESULT: <>\n"),
            ("xterm", "9999", b"\xff\n", b"RESULT: <\\e_CANCEL_>\n"),
            ("dumb", "", b" x\r\n", b"  Port: RESULT: <x>\n"),
            ("DUMB", "9999", b"", b"  Port [9999]: RESULT: <\\e_CANCEL_>\n"),
        ]
        for term, default, given, expected in cases:
            with self.subTest(term=term, default=default, given=given):
                env = dict(self.env(), TERM=term)
                done = subprocess.run([DRIVER, "prompt-default", "Port", default], input=given,
                                      capture_output=True, env=env, timeout=10)
                self.assertEqual(done.stdout, expected)


class PromptLineTest(TermTestCase):
    def test_reads_trimmed_lines(self):
        user = "Пользователь".encode()
        cases = [
            (["Пользователь"], b"  admin  \n", b"  " + user + b": RESULT: <admin>\n"),
            (["U"], b"", b"  U: RESULT: <>\n"),
            (["U"], b"tail without end", b"  U: RESULT: <tail without end>\n"),
            (["U"], b"\xff\xfe\n", b"  U: RESULT: <\\e_CANCEL_>\n"),
            (["A", "B"], b"one\r\n two\n", b"  A: RESULT: <one>\n  B: RESULT: <two>\n"),
            (["A", "B"], b"one\n", b"  A: RESULT: <one>\n  B: RESULT: <>\n"),
        ]
        for labels, given, expected in cases:
            with self.subTest(labels=labels, given=given):
                done = subprocess.run([DRIVER, "prompt-line", *labels], input=given,
                                      capture_output=True, env=self.env(), timeout=10)
                self.assertEqual(done.stdout, expected + b"REST: <>\n")

    def test_takes_nothing_past_its_line(self):
        done = subprocess.run([DRIVER, "prompt-line", "U"], input=b"admin\nexit\nmore\n",
                              capture_output=True, env=self.env(), timeout=10)
        self.assertEqual(done.stdout, b"  U: RESULT: <admin>\nREST: <exit\\x0amore\\x0a>\n")

    def test_typed_answer_is_echoed(self):
        child = self.spawn("prompt-line", "Пользователь")
        child.expect_exact("  Пользователь: ")
        child.send("  admin\r")
        child.expect_exact("  admin")
        self.assertEqual(self.outcome(child), ("RESULT", "<admin>"))


class PromptSelectTest(TermTestCase):
    def test_choices(self):
        items = ["a", "b", "b", "c"]
        cases = [
            ("b", [ENTER], "b"),
            ("b", [UP, ENTER], "a"),  # starts on the first of the equal items
            ("c", [ENTER], "c"),
            ("zzz", [ENTER], "a"),
            ("zzz", [DOWN, DOWN, DOWN, " "], "c"),
            ("b", [ESC], MARK),
            ("b", ["q"], MARK),
            ("b", [CTRL_C], MARK),
        ]
        for preselected, keys, expected in cases:
            with self.subTest(preselected=preselected, keys=keys):
                got = self.run_keys(["prompt-select", "Тип", preselected, *items], keys, "c")
                self.assertEqual(got, ("RESULT", "<%s>" % expected))

    def test_summary_line(self):
        child = self.spawn("prompt-select", "Тип", "b", "a", "b")
        child.expect_exact("b")
        child.send(ENTER)
        self.assertEqual(self.outcome(child), ("RESULT", "<b>"))
        self.assertIn("✔   Тип · b\r\n", self.shown(child))

    def test_no_terminal_gives_the_mark(self):
        done = subprocess.run([DRIVER, "prompt-select", "Тип", "a", "a", "b"], input=b"\r",
                              capture_output=True, env=self.env(), timeout=10)
        self.assertEqual(done.stdout, b"RESULT: <\\e_CANCEL_>\n")
        self.assertEqual(done.stderr, b"")

    def test_empty_list_gives_the_mark_at_once(self):
        child = self.spawn("prompt-select", "Тип", "")
        self.assertEqual(self.outcome(child), ("RESULT", "<%s>" % MARK))


if __name__ == "__main__":
    unittest.main()
