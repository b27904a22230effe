"""Text from the server that would drive the terminal: a device name, a role description,
journal fields and a refused reply's body holding escape sequences, C1 controls and
bidirectional overrides. None of it reaches the output raw; each such character shows as
one U+FFFD, and the shell's own styles are the only escape sequences written."""

import re
import unittest

from command_case import CommandTestCase
from harness import Reply
from test_journal import RULE, entry
from test_listing import DEV1, device, row

# Retitles the window and clears the screen; then a C1 CSI, DEL, a lone carriage return,
# a bell and a right-to-left override.
HOSTILE = "\x1b]0;PWNED\x07\x1b[2J\u009b31mX\x7f\rY\x07\u202eZ"
SHOWN = "\ufffd]0;PWNED\ufffd\ufffd[2J\ufffd31mX\ufffd\ufffdY\ufffd\ufffdZ"
# Short enough for the device table to pad it.
NAME = "\x1b[2J\u202eab"
NAME_SHOWN = "\ufffd[2J\ufffdab"
OWN_STYLE = re.compile(r"\x1b\[[0-9;]*m")
RAW = ["\x1b]", "\x07", "\x1b[2J", "\u009b", "\x7f", "\r", "\u202e"]


def role(name, description):
    return {"id": "r-" + name, "name": name, "description": description, "permissions": [],
            "is_system": False, "created_at": "2024-05-14T08:30:00Z",
            "updated_at": "2024-05-14T08:30:00Z"}


class HostileTextTest(CommandTestCase):
    def serve(self):
        journal = [entry(username=HOSTILE, name=HOSTILE,
                         details={"changes": {"name": {"old": HOSTILE, "new": "ok"}}})]
        return self.start_standin(
            ("GET", "/api/devices", [device(DEV1, NAME, "heating")]),
            ("GET", "/api/roles", [role("op", HOSTILE)]),
            ("GET", "/api/event-logs", journal),
            # A refused reply, its body in the failed-reply line; the CR LF at its end
            # loses the CR.
            ("GET", "/api/users", Reply(500, HOSTILE + "\r\n")))

    LINES = ["devices", "role list", "role show op", "journal", "user list"]

    def test_nothing_raw_reaches_the_terminal_and_own_styles_stay(self):
        server = self.serve()
        self.allow_login(server)
        proc = self.run_shell("--server", server.url, env=self.env(CLICOLOR_FORCE="1"),
                              input="".join(l + "\n" for l in ["login", "a", "b"] + self.LINES)
                              .encode())
        out, err = proc.stdout.decode(), proc.stderr.decode()
        for stream in (out, err):
            without_own = OWN_STYLE.sub("", stream)
            self.assertNotIn("\x1b", without_own)
            for raw in RAW[1:]:
                self.assertNotIn(raw, without_own)
        # Role description (twice), journal user name, entity name, old value.
        self.assertEqual(out.count(SHOWN), 5)
        self.assertEqual(out.count(NAME_SHOWN), 1)
        self.assertEqual(err.count(SHOWN), 1)
        self.assertIn("\x1b[36m", out)  # the shell's own cyan

    def test_lines_without_styles(self):
        server = self.serve()
        out, err = self.run_commands(server.url, *self.LINES, logged_in=False)
        # The replacement counts as one character of the name's column.
        self.assertIn(row((DEV1, 36), (NAME_SHOWN, 20), ("Отопление", 12), ("вкл", 0)), out)
        self.assertIn("    op   0 permissions  " + SHOWN + "\n", out)
        self.assertIn("  Описание: " + SHOWN + "\n", out)
        self.assertIn("\n  Журнал событий (1 записей)\n" + RULE
                      + f"  2026-04-01 09:05:07  {SHOWN}  UPDATE  device  {SHOWN}\n"
                      f"      name {SHOWN} → ok\n" + RULE, out)
        self.assertEqual(err, f"  Ошибка: HTTP 500 Internal Server Error — {SHOWN}\n\n")


if __name__ == "__main__":
    unittest.main()
