"""sondrel.exe in wine's console inside a tmux pane: the J/N letter and the
progress figure are overwritten in place through the console's cursor,
Escape stops the walk or, after asking, a conversion, and the console's
title shows the whole run's progress and is given back at the end."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from e2e_support import (BUILD, WINE, Tmux, base_env, install_windows, make_mp3,  # noqa: E402
                         temp_folder, win)

# Paths reach the pane's shell through the environment, never in its text.
COMMAND = '"$WINE" "$EXE" "$IN" "$OUT" "/E:$LOG"'


class Console(unittest.TestCase):
    def setUp(self):
        self.d = temp_folder(self.addCleanup, prefix="sondrel-wine-con-")
        self.exe = install_windows(os.path.join(self.d, "bin"))
        self.inp = os.path.join(self.d, "in")
        self.out = os.path.join(self.d, "out")
        book = os.path.join(self.inp, "Buch")
        make_mp3(os.path.join(book, "a.mp3"), 128, 44100, 1)
        make_mp3(os.path.join(book, "b.mp3"), 128, 44100, 1)
        make_mp3(os.path.join(book, "x.mp3"), 64, 22050, 12)
        self.log = os.path.join(self.d, "lauf.log")
        # Wine's Linux ffmpeg stays outside the job that ends a Windows
        # encoder together with its starter.
        self.addCleanup(subprocess.run, ["pkill", "-f", self.d], stderr=subprocess.DEVNULL)

    def start(self, before="", command=COMMAND, **extra):
        env = base_env(wine=True, SONDREL_STANDIN_REALTIME="1", WINE=WINE, EXE=self.exe,
                       IN=win(self.inp), OUT=win(self.out), LOG=win(self.log), **extra)
        self.pane = Tmux(100, 30, env=env)
        self.addCleanup(self.pane.close)
        self.pane.start(["sh", "-c", before + command])

    def keys(self, *keys):
        # One at a time: wine's console takes keys in from the terminal slowly.
        for k in keys:
            self.pane.send(k)
            time.sleep(0.3)

    def wait_for(self, pattern, timeout=60):
        return self.pane.wait_match("(?m)" + pattern, timeout)

    def test_letter_and_progress_are_overwritten_in_place(self):
        self.start()
        self.wait_for(r"angelegt werden, \(J/N\)\? J$")
        column, row = self.pane.cursor()
        self.keys("n")
        self.wait_for(r"angelegt werden, \(J/N\)\? N$")
        self.assertEqual(self.pane.cursor(), (column, row))  # the cursor stays on the letter
        self.keys("x", "j")
        self.wait_for(r"angelegt werden, \(J/N\)\? J$")
        self.keys("Enter")
        seen = self.pane.watch_one_file(timeout=60)
        self.assertGreaterEqual(len(seen), 4, seen)
        self.assertEqual(seen[-1], 100)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0", self.pane.text())

    def test_escape_during_the_walk(self):
        os.mkdir(self.out)
        # The Escape waits, unechoed, in the terminal before wine reads it.
        self.start(before="stty -echo -icanon; echo __BEREIT__; sleep 1; ")
        self.wait_for("__BEREIT__")
        self.keys("Escape")
        self.wait_for(r"Soll die Logdatei ge.ffnet werden")
        self.keys("n", "Enter")
        screen = self.pane.wait_dead(timeout=60)
        # Wine's console takes the waiting key in from the terminal on its own
        # time, so some files, or all three, may be counted first (Escape then
        # ends the run at the first group's start); nothing is converted.
        self.assertNotIn("Bearbeite ", screen)
        self.assertIn("Es wurde durch den Benutzer abgebrochen!", screen)
        self.assertRegex(screen, r"Gefunden: [0-3] \| Bearbeitet: 0 \| Fehler: 0")
        self.assertFalse(os.path.exists(os.path.join(self.out, "Buch")))

    def test_escape_during_a_conversion_with_n_then_j(self):
        os.mkdir(self.out)
        self.start()
        self.wait_for(r"1 \([1-9]\d*%\)\.\.\.")
        self.keys("Escape")
        self.wait_for(r"Soll die Bearbeitung wirklich abgebrochen werden, \(J/N\): N")
        self.keys("Enter")  # N: go on
        screen = self.wait_for(r"\(J/N\): N\s*\n\s*Bearbeite 1 Datei .*: 1 \(\d+%\)\.\.\.")
        self.pane.wait_first_figure_past(int(re.findall(r"1 \((\d+)%\)", screen)[-1]), timeout=60)
        self.keys("Escape")
        self.wait_for(r"abgebrochen werden, \(J/N\): N\s*$")
        self.keys("j", "Enter")
        self.wait_for(r"Soll die Logdatei ge.ffnet werden")
        self.keys("n", "Enter")
        screen = self.pane.wait_dead(timeout=60)
        self.assertIn("Es wurde durch den Benutzer abgebrochen!", screen)
        self.assertIn("Gefunden: 3 | Bearbeitet: 0 | Fehler: 0", screen)
        self.assertFalse(os.path.exists(os.path.join(self.out, "Buch", "x.mp3")))
        # The folder the run made for the stopped conversion went with it.
        self.assertEqual(os.listdir(self.out), [])

    def test_ctrl_c_during_a_conversion_leaves_no_partial_output(self):
        os.mkdir(self.out)
        self.start()
        self.wait_for(r"1 \([1-9]\d*%\)\.\.\.")
        book = os.path.join(self.out, "Buch")
        deadline = time.monotonic() + 10
        while not any(re.fullmatch(r"\.sondrel-[0-9a-f]{16}\.tmp", n) for n in os.listdir(book)):
            self.assertLess(time.monotonic(), deadline, "the encoder wrote no temporary output")
            time.sleep(0.1)
        self.keys("C-c")
        screen = self.pane.wait_dead(timeout=30)
        self.assertNotIn("Gefunden:", screen)
        # The console handler removed the encoder's unfinished output, and
        # the folder the run made for it.
        self.assertEqual(os.listdir(self.out), [])

    def test_progress_stays_in_place_in_a_narrow_console(self):
        # The status line and its figure (56 columns) wrap at the console's
        # bottom row, where every wrap scrolls the console's buffer.
        make_mp3(os.path.join(self.inp, "Buch", "x.mp3"), 64, 22050, 4)
        for width in (50, 40):
            with self.subTest(width=width):
                out = os.path.join(self.d, "out%d" % width)
                os.mkdir(out)
                env = base_env(wine=True, SONDREL_STANDIN_REALTIME="1", WINE=WINE, EXE=self.exe,
                               IN=win(self.inp), OUT=win(out), LOG=win(self.log))
                pane = Tmux(width, 10, env=env)
                self.addCleanup(pane.close)
                pane.start(["sh", "-c", COMMAND + "; echo __FERTIG__; sleep 30"])
                pane.wait_text("__FERTIG__", timeout=60)
                history = pane.history()
                self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0", history)
                self.assertEqual(history.count("Bearbeite 1 Datei"), 1, history)
                # Each figure overwrote the one before: only the last is left.
                self.assertEqual(history.count("%)"), 1, history)

    def test_title_shows_the_run_and_is_given_back(self):
        os.mkdir(self.out)
        titles = os.path.join(self.d, "titel.txt")
        old = "vorher: Hörbücher"
        # console_title.exe sets the old title, runs sondrel.exe on the same
        # console and reads the title back through GetConsoleTitleW before and
        # after; wine's console hands the title on to the pane meanwhile.
        self.start(command='"$WINE" "$READER" "$TITLES" "$OLD" ' + COMMAND.replace('"$WINE" ', "")
                   + "; echo __FERTIG__; sleep 30",
                   READER=win(os.path.join(BUILD, "probes", "console_title.exe")),
                   TITLES=win(titles), OLD=old)
        shown = self.pane.wait_for(
            lambda _: re.match(r"sondrel – 0/1 – [1-9]\d* %", self.pane.title()),
            what="the run's progress in the title")
        self.assertNotIn("sondrel –", shown)  # the title, not the text
        self.wait_for("Gefunden: 3 \\| Bearbeitet: 1 \\| Fehler: 0")
        self.pane.wait_text("__FERTIG__", timeout=60)
        with open(titles, encoding="utf-8") as f:
            self.assertEqual(f.read().splitlines(), [old, old])
        self.assertEqual(self.pane.title(), old)


if __name__ == "__main__":
    unittest.main(verbosity=2)
