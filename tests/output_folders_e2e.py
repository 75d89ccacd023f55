"""The output folders a run makes: one that every conversion into it failed
or was stopped in does not stay behind empty; a folder that was there before
the run stays, empty or not. (A terminating signal: parallel_e2e.py.)"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Tmux, base_env, files_below, folders_below, install_copy,  # noqa: E402
                         make_mp3, progress_standin, run, standin, summary, temp_folder, text_of)

# Fails the inputs whose name holds "kaputt", converts the others.
PICKY = standin('case "$IN" in *kaputt*) exit 1;; esac\ncp "$IN" "$OUT"\n')


class OutputFolders(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        self.log = os.path.join(self.root, "log.txt")

    def book(self, folder, *convert):
        for name in ("a.mp3", "b.mp3"):
            make_mp3(os.path.join(self.inp, folder, name), 128, 44100)
        for name in convert:
            make_mp3(os.path.join(self.inp, folder, name), 64, 22050)

    def test_folders_of_failed_conversions_go_those_there_before_stay(self):
        self.book(os.path.join("Buch Ü", "CD 1"), "x kaputt.mp3")
        self.book(os.path.join("Buch Ü", "CD 2"), "y.mp3")
        self.book(os.path.join("Hörspiel", "Teil 1"), "z kaputt.mp3")
        self.book("Alt", "w kaputt.mp3")
        for before in ("Alt", "Leer"):
            os.makedirs(os.path.join(self.out, before))
        prog = install_copy(os.path.join(self.root, "prog"), PICKY)
        text = text_of(run([self.inp, self.out, "-E:" + self.log, "-O:1"], exe=prog))
        self.assertEqual(summary(text), (12, 1, 3))
        self.assertEqual(files_below(self.out), {os.path.join("Buch Ü", "CD 2", "y.mp3")})
        self.assertEqual(folders_below(self.out),
                         {"Alt", "Leer", "Buch Ü", os.path.join("Buch Ü", "CD 2")})

    def test_escape_and_j_leaves_no_folder_of_the_stopped_conversion(self):
        self.book(os.path.join("Buch", "CD 1"), "x.mp3")
        os.makedirs(self.out)
        prog = install_copy(os.path.join(self.root, "prog"),
                            progress_standin(30, on_quit="exit 0"))
        term = Tmux(120, 30, env=base_env())
        self.addCleanup(term.close)
        term.start([prog, self.inp, self.out, "-E:" + self.log])
        term.wait_match(r"1 \([1-9]\d*%\)\.\.\.")
        self.assertEqual(folders_below(self.out), {"Buch", os.path.join("Buch", "CD 1")})
        term.cancel_run()
        screen = term.wait_dead()
        self.assertIn("Gefunden: 3 | Bearbeitet: 0 | Fehler: 0", screen)
        self.assertEqual(folders_below(self.out), set())


if __name__ == "__main__":
    unittest.main()
