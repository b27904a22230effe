"""Runs the real zun_shell binary in a private home, through pipes or a pseudo-terminal."""

import os
import shutil
import subprocess
import tempfile
import unittest

SHELL_BIN = os.environ.get("ZUN_SHELL_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "shell", "zun_shell")


class ShellTestCase(unittest.TestCase):
    """Each test gets its own HOME and XDG_CONFIG_HOME, so no real settings are touched."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="zun-home-")
        self.config_home = os.path.join(self.home, "xdg")
        os.makedirs(self.config_home)
        self.addCleanup(shutil.rmtree, self.home, True)

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "LANG": "C.UTF-8",
            "TERM": "xterm",
        }
        for key, value in extra.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def run_shell(self, *args, input=b"", env=None, timeout=30):
        return subprocess.run([SHELL_BIN, *args], input=input, capture_output=True,
                              env=env or self.env(), timeout=timeout)
