import os
import subprocess
import unittest

from harness import SHELL_BIN, ShellTestCase


class CommandLineTest(ShellTestCase):
    def test_help_page_on_stdout(self):
        for flag in ("--help", "-h"):
            proc = self.run_shell(flag)
            self.assertEqual(proc.returncode, 0)
            out = proc.stdout.decode()
            self.assertTrue(out.startswith("Tirel Zun Shell — интерактивное управление\n\n"))
            self.assertIn("Usage: zun_shell [OPTIONS]\n", out)
            option_lines = out.split("Options:\n", 1)[1].splitlines()
            self.assertEqual(len(option_lines), 6)
            self.assertEqual(proc.stderr, b"")

    def test_parse_errors_exit_two_on_stderr(self):
        cases = [
            (["--version"], "error: unexpected argument '--version' found"),
            (["extra"], "error: unexpected argument 'extra' found"),
            (["--server"], "error: a value is required for '--server <SERVER>' but none was supplied"),
            (["-s", "a", "-s", "b"], "error: the argument '--server <SERVER>' cannot be used multiple times"),
            ([b"-s", b"\xff\xfe"], "error: invalid UTF-8 was detected in one or more arguments"),
        ]
        for args, first_line in cases:
            with self.subTest(args=args):
                proc = self.run_shell(*args)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stdout, b"")
                self.assertEqual(proc.stderr.decode(errors="replace"),
                                 first_line + "\n\nUsage: zun_shell [OPTIONS]\n\n"
                                 "For more information, try '--help'.\n")

    def test_program_name_comes_from_the_path(self):
        link = os.path.join(self.home, "zsh-admin")
        os.symlink(os.path.abspath(SHELL_BIN), link)
        proc = subprocess.run([link, "bogus"], capture_output=True, env=self.env())
        self.assertIn(b"Usage: zsh-admin [OPTIONS]", proc.stderr)

    def test_closed_stdout_ends_with_failed_printing(self):
        # The reading end is closed before the child starts, so its first write fails.
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            proc = subprocess.run([SHELL_BIN, "--help"], stdout=write_end,
                                  stderr=subprocess.PIPE, env=self.env(), timeout=30)
        finally:
            os.close(write_end)
        self.assertNotEqual(proc.returncode, 0)
        self.assertEqual(proc.stderr.decode(),
                         "failed printing to stdout: Broken pipe (os error 32)\n")

    def test_help_loads_no_database_library_and_no_icu(self):
        # The dynamic loader's trace of every library it loads, on standard error.
        proc = self.run_shell("--help", env=self.env(LD_DEBUG="libs"))
        self.assertEqual(proc.returncode, 0)
        trace = proc.stderr.decode()
        self.assertIn("libcurl.so", trace)
        for name in ("libmongoc", "libbson", "/sasl2/", "libcrypt.so", "zun_shell_database",
                     "libicu"):
            self.assertNotIn(name, trace)


if __name__ == "__main__":
    unittest.main()
