"""What the menus and inputs leave on the screen: their output, replayed on a model of the
terminal, must show one copy of each drawing whatever the width of its characters."""

import io
import unittest

import pexpect

from screen import Screen
from test_term import DOWN, DRIVER, END, ENTER, TermTestCase

LEFT = "\x1b[D"


class RedrawTest(TermTestCase):
    def spawn_logged(self, argv, rows, cols, program=DRIVER):
        child = pexpect.spawn(program, argv, env=self.env(), encoding="utf-8",
                              dimensions=(rows, cols), timeout=10)
        self.addCleanup(child.close, force=True)
        child.logfile_read = io.StringIO()
        return child

    def finished(self, child, rows, cols):
        child.expect(pexpect.EOF)
        return Screen(rows, cols).feed(child.logfile_read.getvalue())

    def assert_rows_spell(self, rows, text):
        """`rows` are the rows one long line wrapped to."""
        self.assertEqual("".join(rows), text)
        self.assertTrue(all(rows), rows)

    def test_wide_items_leave_one_summary(self):
        names = [first + "中" * 39 for first in "甲乙丙丁"]
        child = self.spawn_logged(["--plain", "select", "Роль", "0", "0", "signal", *names],
                                  24, 80)
        child.expect_exact("丁")
        child.send(DOWN * 3 + ENTER)
        child.expect_exact("RESULT: 3")
        screen = self.finished(child, 24, 80)
        lines = screen.all_lines()
        self.assertEqual(lines[-1], "RESULT: 3")
        self.assert_rows_spell(lines[:-1], "✔ Роль · " + names[3])

    def test_wide_items_are_cut_to_one_row(self):
        names = [first + "中" * 39 for first in "甲乙"]
        child = self.spawn_logged(["--plain", "select", "Роль", "1", "0", "signal", *names],
                                  24, 80)
        child.expect_exact("乙" + "中" * 37)
        screen = Screen(24, 80).feed(child.logfile_read.getvalue())
        self.assertEqual(screen.lines(), ["? Роль ›", "  甲" + "中" * 37, "❯ 乙" + "中" * 37])
        child.send(ENTER)
        child.expect_exact("RESULT: 1")

    def test_text_input_keeps_the_lines_above(self):
        wide = "中文" * 15
        marked = "e\u0301" * 30
        cases = [
            # typed keys, answer
            (list(wide), wide),  # 60 columns: two rows at 40
            (["e\u0301"] * 30, marked),  # 60 code points in 30 columns: one row
            (["x"] * 32, "x" * 32),  # the prompt's 8 columns and 32: exactly one row
            (list("中" * 16), "中" * 16),
            (list("中" * 20) + [LEFT] * 5 + ["ab", END, "z"], "中" * 15 + "ab" + "中" * 5 + "z"),
        ]
        script = 'echo KEEP; exec "$0" --plain text Имя 0 signal'
        for keys, answer in cases:
            with self.subTest(answer=answer):
                child = self.spawn_logged(["-c", script, DRIVER], 24, 40, program="/bin/sh")
                child.expect_exact("Имя")
                for key in keys:
                    child.send(key)
                child.send(ENTER)
                child.expect_exact("RESULT: <%s>" % answer)
                lines = self.finished(child, 24, 40).all_lines()
                self.assertEqual(lines[0], "KEEP")
                # The summary, then the driver's line, each wrapped at 40 columns.
                self.assert_rows_spell(lines[1:], "✔ Имя · %sRESULT: <%s>" % (answer, answer))

    def test_prompt_wrapping_at_a_narrow_width(self):
        # The prompt takes two of the five rows: a page of three items leaves no row to
        # scroll off the top, where no redraw could erase it.
        items = ["a", "b", "c", "d", "e", "f"]
        child = self.spawn_logged(
            ["--plain", "select", "Выбор роли пользователя", "0", "0", "signal", *items], 5, 20)
        child.expect_exact("c")
        child.send(DOWN * 4 + ENTER)
        child.expect_exact("RESULT: 4")
        lines = self.finished(child, 5, 20).all_lines()
        self.assertEqual(lines[-1], "RESULT: 4")
        self.assert_rows_spell(lines[:-1], "✔ Выбор роли пользователя · e")

    def test_an_item_with_line_breaks_stays_one_row(self):
        forged = "Оператор\n❯ Администратор системы [system]"
        child = self.spawn_logged(
            ["--plain", "select", "Роль", "0", "0", "signal", forged, "admin\t[system]"], 24, 80)
        child.expect_exact("admin [system]")
        screen = Screen(24, 80).feed(child.logfile_read.getvalue())
        self.assertEqual(screen.lines(), ["? Роль ›", "❯ Оператор ❯ Администратор системы [system]",
                                          "  admin [system]"])
        child.send(ENTER)
        child.expect_exact("RESULT: 0")
        self.assertEqual(self.finished(child, 24, 80).all_lines(),
                         ["✔ Роль · Оператор ❯ Администратор системы [system]", "RESULT: 0"])


if __name__ == "__main__":
    unittest.main()
