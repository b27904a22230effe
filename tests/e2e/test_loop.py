"""The interactive loop: through pipes, and on a pseudo-terminal for the prompt, Tab
completion, history and the keys that leave. Start-up lines before the loop's hint are
not looked at."""

import io
import os
import re
import subprocess
import unittest

import pexpect

from harness import SHELL_BIN, JobShell, ShellTestCase, paste

HINT = "  Введите help для списка команд\n\n"
HELP_LAST = "  exit      — выход\n\n"
BYE = "Выход.\n"


def unknown(word):
    return f"Неизвестная команда: '{word}'. Введите help\n"


class PipedLoopTest(ShellTestCase):
    def loop_output(self, data):
        """Runs the shell on `data` and returns what the loop printed after its hint."""
        proc = self.run_shell(input=data)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        out = proc.stdout.decode()
        self.assertIn(HINT, out)
        return out.split(HINT, 1)[1], proc.stderr.decode()

    def test_lines_run_one_by_one_without_prompts(self):
        out, err = self.loop_output(b"help\r\n  HELP\t\nnope x y\n")
        self.assertEqual(err, "")
        self.assertNotIn("zun>", out)
        self.assertTrue(out.startswith("\n  Команды:\n"))
        self.assertTrue(out.endswith(HELP_LAST + unknown("HELP") + unknown("nope") + BYE), out)

    def test_end_of_input_without_a_final_line_feed(self):
        out, _ = self.loop_output(b"HELP")
        self.assertEqual(out, unknown("HELP") + BYE)
        out, _ = self.loop_output(b"")
        self.assertEqual(out, BYE)

    def test_blank_lines_do_nothing(self):
        out, _ = self.loop_output("\n   \n\t\u00a0\u3000\n\r\n".encode())
        self.assertEqual(out, BYE)

    def test_leave_words_are_trimmed_and_exact(self):
        cases = [
            (b"  quit \t\nHELP\n", BYE),
            ("\u00a0exit\u2003\nHELP\n".encode(), BYE),
            (b"Exit\nexit now\nQUIT\nquit\nHELP\n",
             unknown("Exit") + unknown("exit") + unknown("QUIT") + BYE),
        ]
        for data, expected in cases:
            with self.subTest(data=data):
                out, err = self.loop_output(data)
                self.assertEqual(out, expected)
                self.assertEqual(err, "")

    def test_invalid_utf8_line_is_an_editor_error(self):
        out, err = self.loop_output(b"HELP\nbad \xff\xfe\nHELPAGAIN\n")
        self.assertEqual(out, unknown("HELP") + BYE)
        self.assertEqual(err, "Ошибка: stream did not contain valid UTF-8\n")

    def test_closed_standard_input_is_an_empty_one(self):
        # Without care the descriptor would go to the server connection, and the loop
        # would wait for commands from the server.
        status = {"version": "1", "uptime_secs": 0, "active_connections": 0,
                  "devices_total": 0, "devices_online": 0}
        server = self.start_standin(("GET", "/api/status", status))
        proc = subprocess.run([SHELL_BIN, "--server", server.url], capture_output=False,
                              stdin=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=self.env(), timeout=30, preexec_fn=lambda: os.close(0))
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.stderr, b"")
        self.assertTrue(proc.stdout.decode().endswith(HINT + BYE))


class Screen:
    """Just enough of a terminal for the line editor's output: text with automatic
    wrapping, carriage return, line feed and the cursor moves."""

    def __init__(self, width, first_row):
        self.width = width
        self.rows = [first_row]
        self.row, self.col = 0, len(first_row)

    def put(self, char):
        if self.col == self.width:
            self.row, self.col = self.row + 1, 0
        while len(self.rows) <= self.row:
            self.rows.append("")
        text = self.rows[self.row].ljust(self.col)
        self.rows[self.row] = text[:self.col] + char + text[self.col + 1:]
        self.col += 1

    def feed(self, data):
        for match in re.finditer(r"\x1b\[[?0-9;]*([A-Za-z])|(.)", data, re.S):
            move, char = match.group(1), match.group(2)
            if move == "A":
                self.row -= 1
            elif move == "B":
                self.row += 1
            elif move == "C":
                self.col += 1
            elif move == "D":
                self.col -= 1
            elif char == "\r":
                self.col = 0
            elif char == "\n":
                self.row += 1
                while len(self.rows) <= self.row:
                    self.rows.append("")
            elif char is not None and char.isprintable():
                self.put(char)

    def text(self):
        return "\n".join(self.rows)


class TerminalLoopTest(ShellTestCase):
    def start(self, **env):
        env.setdefault("NO_COLOR", "1")
        child = self.spawn(env=self.env(**env))
        child.expect_exact("Введите help для списка команд\r\n\r\n")
        child.expect_exact("zun> ")
        return child

    def answer(self, child, keys, expected):
        """Types `keys`, waits for `expected` and the next prompt; returns what the shell
        wrote up to `expected`."""
        child.send(keys)
        child.expect_exact(expected)
        shown = child.before
        child.expect_exact("zun> ")
        return shown

    def leave(self, child, keys, bye="Выход."):
        child.send(keys)
        child.expect_exact(bye + "\r\n")
        child.expect(pexpect.EOF)
        child.close()
        self.assertEqual(child.exitstatus, 0)
        self.assertIsNone(child.signalstatus)

    def test_prompt_colour_without_a_token(self):
        child = self.spawn()
        child.expect_exact("Введите \x1b[33mhelp\x1b[0m для списка команд\r\n\r\n")
        child.expect_exact("\x1b[1;33mzun>\x1b[0m ")
        self.leave(child, "quit\r", bye="\x1b[2mВыход.\x1b[0m")

    def test_tab_cycles_through_the_words_and_back_to_the_text(self):
        child = self.start()
        # A letter typed after Tab keeps the candidate shown, so the dispatcher names it.
        cases = [(1, "help"), (2, "status"), (3, "devices"), (18, "quit"), (19, ""), (20, "help")]
        for tabs, word in cases:
            with self.subTest(tabs=tabs):
                shown = self.answer(child, "\t" * tabs + "X\r", unknown(word + "X").rstrip("\n"))
                self.assertEqual(shown.count("\a"), 1 if tabs >= 19 else 0)
        self.leave(child, "exit\r")

    def test_tab_after_a_prefix(self):
        child = self.start()
        cases = [("pe\t", "permission", 0), ("pe\t\t", "permissions", 0), ("pe\t\t\t", "pe", 1),
                 ("pe\t\t\t\t", "permission", 1), ("zz\t", "zz", 1)]
        for keys, word, bells in cases:
            with self.subTest(keys=keys):
                shown = self.answer(child, keys + "Z\r", unknown(word + "Z").rstrip("\n"))
                self.assertEqual(shown.count("\a"), bells)
        self.leave(child, "\x04")

    def test_shift_tab_walks_backwards(self):
        child = self.start()
        cases = [("\x1b[Z", "quit"), ("\x1b[Z" * 3, "bootstrap-admin"), ("\t\x1b[Z", ""),
                 ("add\t\t\x1b[Z", "add-device")]
        for keys, word in cases:
            with self.subTest(keys=keys):
                self.answer(child, keys + "Z\r", unknown(word + "Z").rstrip("\n"))
        self.leave(child, "\x03")

    def test_tab_inside_the_line_replaces_only_the_text_before_the_cursor(self):
        child = self.start()
        self.answer(child, "stxyz" + "\x1b[D" * 3 + "\t\r", unknown("statusxyz").rstrip("\n"))
        self.leave(child, "quit\r")

    def test_ctrl_c_and_ctrl_d_leave(self):
        for keys in ("partial\x03", "\x03", "\x04"):
            with self.subTest(keys=keys):
                self.leave(self.start(), keys)

    def test_ctrl_z_stops_the_shell_and_the_line_survives(self):
        job = JobShell(self, [SHELL_BIN], self.env(NO_COLOR="1"))
        child = job.child
        child.expect_exact("zun> ")
        child.send("hel")
        # The stop key flushes what the terminal holds unread: wait until readline has it.
        child.expect_exact("hel")
        child.send("\x1a")
        job.expect_stopped()
        self.assertTrue(job.echoes())
        job.fg()
        # The prompt and the line so far are drawn again below the shell's lines.
        child.expect_exact("zun> hel")
        self.assertFalse(job.echoes())
        child.send("p\r")
        child.expect_exact(HELP_LAST.replace("\n", "\r\n"))
        child.expect_exact("zun> ")
        # Ctrl-C is still a key after the continue: it leaves the loop, not the process.
        child.send("half\x03")
        child.expect_exact("Выход.\r\n")
        child.expect_exact(job.PROMPT)
        child.send("echo rc=$?\r")
        child.expect_exact("rc=0")

    def test_ctrl_c_inside_a_wrapped_line_leaves_the_line_whole(self):
        child = self.start()
        line = "x" * 150  # with the prompt, one and a half rows of the 100 columns
        child.send(line + "\x01\x03")  # Ctrl-A to the start, then Ctrl-C
        child.expect(pexpect.EOF)
        screen = Screen(100, "zun> ")
        screen.feed(child.before)
        self.assertEqual(screen.text().count("x"), len(line), screen.rows)
        self.assertIn("Выход.", screen.rows[2])

    def test_history_recalls_trimmed_lines_and_collapses_repeats(self):
        child = self.start()
        self.answer(child, "  first  \r", unknown("first").rstrip("\n"))
        self.answer(child, "\u00a0 dup\u00a0\r", unknown("dup").rstrip("\n"))
        self.answer(child, "dup\r", unknown("dup").rstrip("\n"))
        self.answer(child, "\r", "")  # an empty line adds nothing
        # Up twice reaches "first" only when the two "dup" lines made one entry; the letter
        # typed after it shows the entry was stored without the blanks around it.
        self.answer(child, "\x1b[A\x1b[AY\r", unknown("firstY").rstrip("\n"))
        self.leave(child, "quit\r")

    def test_ctrl_c_leaves_on_a_terminal_that_cannot_edit_too(self):
        # The terminal raises SIGINT there: the loop still leaves with its goodbye and 0.
        for term in ("xterm", "dumb", "EMACS"):
            for keys in ("\x03", "partial\x03"):
                with self.subTest(term=term, keys=keys):
                    self.leave(self.start(TERM=term), keys)
        child = self.start(TERM="dumb")
        child.send("\x03")
        child.expect_exact("Выход.\r\n")
        self.assertEqual(child.before, "^C\r\n")
        child.expect(pexpect.EOF)

    def test_pasted_lines_run_one_by_one(self):
        # Even where the user's init file asks for bracketed paste, a pasted line break
        # ends the line as Enter does. A terminal brackets a paste only when asked to.
        inputrc = os.path.join(self.home, "inputrc")
        with open(inputrc, "w") as f:
            f.write("set enable-bracketed-paste on\n")
        child = self.start(INPUTRC=inputrc)
        asked = "\x1b[?2004h" in child.before
        child.logfile_read = io.StringIO()
        paste(child, "HELP\rnope x\r", child.before)
        child.expect_exact(unknown("HELP").rstrip("\n"))
        child.expect_exact(unknown("nope").rstrip("\n"))
        child.expect_exact("zun> ")
        self.assertFalse(asked)
        self.assertNotIn("\x1b[?2004h", child.logfile_read.getvalue())
        self.leave(child, "quit\r")

    def test_terminal_that_cannot_edit_reads_plain_lines(self):
        child = self.start(TERM="dumb")
        # No completion: the tab stays in the line and separates the words.
        self.answer(child, "HELP\tx\r", unknown("HELP").rstrip("\n"))
        self.leave(child, "quit\r")


if __name__ == "__main__":
    unittest.main()
