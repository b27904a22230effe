"""A library that the shell opens only when a command needs it, made unloadable: the
command's output goes on in its plain form, and the reason is told once, before it."""

import os
import shutil
import subprocess
import tempfile
import unittest

from command_case import commands_part
from harness import SHELL_BIN, ShellTestCase

ICU_LIBRARY = os.environ.get("ZUN_ICU_LIBRARY") or "libicuuc.so.72"
CATALOGUE = {"groups": [
    {"category": "Приборы", "permissions": [
        {"key": "devices:read", "category": "Приборы", "description": "Просмотр"}]},
    {"category": "straße", "permissions": []}]}


class MissingIcuTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        # The loader takes the first file of the name on the library path, and an empty
        # one does not load: the system's ICU stays where it is, out of reach.
        folder = tempfile.mkdtemp(prefix="zun-no-icu-")
        self.addCleanup(shutil.rmtree, folder, True)
        open(os.path.join(folder, ICU_LIBRARY), "wb").close()
        self.hidden = os.path.join(folder, ICU_LIBRARY)
        self.server = self.start_standin(("GET", "/api/permissions", CATALOGUE))
        self.lines = b"permissions\npermissions\n"

    def test_the_warning_comes_once_before_the_heading_it_spoils(self):
        done = subprocess.run([SHELL_BIN, "--server", self.server.url], input=self.lines,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30,
                              env=self.env(LD_LIBRARY_PATH=os.path.dirname(self.hidden)))
        self.assertEqual(done.returncode, 0, done.stdout)
        page = "\n  Permissions:\n\n%s  Приборы\n    devices:read  Просмотр\n\n  STRAßE\n\n"
        warning = "  ⚠ Не удалось загрузить ICU: %s: file too short\n" % self.hidden
        self.assertEqual(commands_part(done.stdout), page % warning + page % "")

    def test_the_sign_is_yellow_and_the_warning_is_on_standard_error(self):
        done = subprocess.run([SHELL_BIN, "--server", self.server.url], input=self.lines,
                              capture_output=True, timeout=30,
                              env=self.env(LD_LIBRARY_PATH=os.path.dirname(self.hidden),
                                           CLICOLOR_FORCE="1"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.decode(),
                         "  \x1b[33m⚠\x1b[0m Не удалось загрузить ICU: %s: file too short\n"
                         % self.hidden)
        self.assertEqual(done.stdout.decode().count("Приборы"), 2)

    def test_with_icu_in_place_nothing_is_told(self):
        done = self.run_shell("--server", self.server.url, input=self.lines)
        self.assertEqual(done.stderr, b"")
        self.assertIn("  ПРИБОРЫ\n", commands_part(done.stdout))


if __name__ == "__main__":
    unittest.main()
