"""`cmake --install` into a prefix of its own: the installed sondrel runs by
its name from another folder, finds its encoder beside its real file and
converts; sondrel-info runs; uninstalling leaves no file or link behind."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (BUILD, KeptManifest, base_env, files_and_links, project_version,  # noqa: E402
                         rates, run, small_book, summary, temp_folder, text_of)


def cmake(*args, env=None):
    res = subprocess.run(["cmake"] + list(args), capture_output=True, text=True, env=env)
    assert res.returncode == 0, res.stdout + res.stderr
    return res.stdout


class CmakeInstall(unittest.TestCase):
    def test_installed_programs_run_and_uninstall_leaves_nothing(self):
        tmp = temp_folder(self.addCleanup, 0o755)
        with KeptManifest():
            # A blank and an umlaut in the prefix: every path of the install
            # step must stay one argument.
            prefix = os.path.join(tmp, "Präfix mit Leerzeichen")
            cmake("--install", BUILD, "--prefix", prefix)

            program = os.path.join(prefix, "bin", "sondrel")
            self.assertEqual(os.readlink(program), "../lib/sondrel/sondrel",
                             "a relative link keeps a moved prefix working")
            with open(KeptManifest.PATH) as f:
                listed = f.read().split("\n")
            for link in ("bin/sondrel", "lib/sondrel/ffmpeg"):
                self.assertIn(os.path.join(prefix, link), listed)

            # Called by its name through the search path, from an unrelated
            # folder; the search path holds no ffmpeg.
            work = os.path.join(tmp, "anderswo")
            os.mkdir(work)
            inp, converted, target = small_book(tmp)
            out = os.path.join(tmp, "Neu")
            os.mkdir(out)
            env = base_env(PATH=os.path.join(prefix, "bin"))
            text = text_of(run([inp, out, "-E:" + os.path.join(tmp, "lauf.log")], exe="sondrel",
                               cwd=work, env=env))
            self.assertNotIn("Konvertierungsprogramm", text)
            self.assertEqual(summary(text), (3, 1, 0), text)
            self.assertEqual(rates(os.path.join(out, converted)), target)

            res = run(["--version"], exe="sondrel-info", env=env, timeout=30)
            self.assertEqual((res.returncode, res.stdout.decode().strip()),
                             (0, "sondrel-info " + project_version()))

            # The installed pages are found where man looks below the prefix.
            res = subprocess.run(["man", "-P", "cat", "sondrel-info"], capture_output=True,
                                 text=True, env=base_env(MANPATH=os.path.join(prefix, "share", "man")))
            self.assertEqual(res.returncode, 0, res.stderr)
            self.assertIn("--json", res.stdout)

            # bash-completion finds both completions below the prefix when a
            # command is first completed.
            for name in ("sondrel", "sondrel-info"):
                res = subprocess.run(
                    ["bash", "-c", '. /usr/share/bash-completion/bash_completion && '
                     '__load_completion "$0" && complete -p "$0"', name],
                    capture_output=True, text=True,
                    env=base_env(XDG_DATA_DIRS=os.path.join(prefix, "share")))
                self.assertEqual((res.returncode, res.stdout.strip()),
                                 (0, "complete -F _%s %s" % (name.replace("-", "_"), name)),
                                 res.stderr)

            self.assertTrue(files_and_links(prefix))
            cmake("--build", BUILD, "--target", "uninstall")
            self.assertEqual(files_and_links(prefix), [])
            for own in ("lib/sondrel", "share/doc/sondrel"):
                self.assertFalse(os.path.exists(os.path.join(prefix, own)), own)


if __name__ == "__main__":
    unittest.main(verbosity=2)
