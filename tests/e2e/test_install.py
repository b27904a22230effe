"""The installed program: `cmake --install` into a prefix, the tree then moved as a whole,
and bootstrap-admin run from it against the MongoDB stand-in, which needs the database
module that the program finds relative to its own file."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import closed_port
from test_bootstrap_admin import BootstrapAdminCase, stored_role, stored_user

BUILD_DIR = os.environ.get("ZUN_BUILD_DIR") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build")
CMAKE = os.environ.get("ZUN_CMAKE") or "cmake"


class InstalledTreeTest(BootstrapAdminCase):
    def install(self):
        """Installs into a fresh prefix, then moves the whole tree elsewhere; returns the
        tree's new place."""
        top = tempfile.mkdtemp(prefix="zun-install-")
        self.addCleanup(shutil.rmtree, top, True)
        prefix = os.path.join(top, "prefix")
        done = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix],
                              capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        files = sorted(os.path.relpath(os.path.join(d, f), prefix)
                       for d, _, names in os.walk(prefix) for f in names)
        self.assertEqual(files, ["bin/zun_shell", "lib/zun_shell/zun_shell_database.so",
                                 "share/doc/zun_shell/COPYING", "share/doc/zun_shell/README.md"])
        moved = os.path.join(top, "moved", "elsewhere")
        os.makedirs(os.path.dirname(moved))
        os.rename(prefix, moved)
        return moved

    def run_installed(self, tree, *lines):
        return subprocess.run(
            [os.path.join(tree, "bin", "zun_shell"), "--server",
             "http://127.0.0.1:%d" % closed_port()],
            input="".join(l + "\n" for l in lines).encode(), capture_output=True,
            env=self.env(), timeout=90)

    def test_a_moved_tree_runs_bootstrap_admin_and_names_the_module_it_misses(self):
        self.mongo.collection("zun", "roles").insert_one(stored_role())
        self.mongo.collection("zun", "users").insert_one(stored_user())
        tree = self.install()

        done = self.run_installed(tree, "bootstrap-admin alice")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        out = done.stdout.decode()
        self.assertIn("  MongoDB: %s\n" % self.mongo.uri, out)
        self.assertIn("  Готово!\n", out)
        self.assertIn("update", self.mongo.command_names())

        # Without its module the moved program says which file it looked for.
        module = os.path.join(tree, "lib", "zun_shell", "zun_shell_database.so")
        os.remove(module)
        done = self.run_installed(tree, "bootstrap-admin alice")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.decode(),
                         "  Ошибка: %s: cannot open shared object file: "
                         "No such file or directory\n" % module)


if __name__ == "__main__":
    unittest.main()
