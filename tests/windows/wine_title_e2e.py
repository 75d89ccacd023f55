"""The run's progress in the console title under wine, in wine's console in a
tmux pane: run_progress_probe.exe shows it, console_title.exe (a program
sharing the console) reads the title back through GetConsoleTitleW before,
while and after it is shown, and wine's console hands the title on to the
pane. The old title comes back after a normal end and after Ctrl+C (the
console control handler). Wine's taskbar list is a stub that does nothing,
so the taskbar progress only shows here that it fails soft: no crash, no
output. With WT_SESSION set the progress sequence goes out with
virtual-terminal output on, and nothing of it appears as text."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from e2e_support import BUILD, WINE, Tmux, base_env, temp_folder, win  # noqa: E402

TITLE = "sondrel – 1.234/5.678 – 37 % – noch 1 h 12 min"
OLD = "vorher: Hörbücher"
PROBES = os.path.join(BUILD, "probes")
# Paths and titles reach the pane's shell through the environment.
COMMAND = ('trap : INT; "$WINE" "$READER" "$OUT" "$OLD" "$PROBE" "$TITLE" 37 "$READER" "$OUT" -; '
           'echo __FERTIG__; sleep 30')


class ConsoleTitle(unittest.TestCase):
    def start(self, **extra):
        d = temp_folder(self.addCleanup, prefix="sondrel-wine-title-")
        self.out = os.path.join(d, "titel.txt")
        env = base_env(wine=True, WINE=WINE, OLD=OLD, TITLE=TITLE, OUT=win(self.out),
                   READER=win(os.path.join(PROBES, "console_title.exe")),
                   PROBE=win(os.path.join(PROBES, "run_progress_probe.exe")), **extra)
        self.pane = Tmux(100, 20, env=env)
        self.addCleanup(self.pane.close)
        self.pane.start(["sh", "-c", COMMAND])
        self.pane.wait_text("bereit", timeout=120)

    def titles(self):
        with open(self.out, encoding="utf-8") as f:
            return f.read().splitlines()

    def check_shown(self):
        # Read by the program on the console while the title is shown ...
        self.assertEqual(self.titles(), [OLD, TITLE])
        # ... and in the terminal wine's console writes to.
        self.assertEqual(self.pane.title(), TITLE)
        self.assertEqual(self.pane.text().strip(), "bereit")

    def test_title_shown_and_taken_back(self):
        # In Windows Terminal the progress sequence goes out too, with
        # virtual-terminal output on: nothing of it may show as text.
        for extra in ({}, {"WT_SESSION": "5e2c3a4b-0000-4000-8000-000000000001"}):
            with self.subTest(**extra):
                self.start(**extra)
                self.check_shown()
                self.pane.send("Enter")
                screen = self.pane.wait_text("__FERTIG__", timeout=60)
                self.assertEqual(self.titles(), [OLD, TITLE, OLD])
                self.assertEqual(self.pane.title(), OLD)
                self.assertEqual(screen.split(), ["bereit", "ende", "__FERTIG__"])

    def test_ctrl_c_takes_the_title_back(self):
        self.start()
        self.check_shown()
        self.pane.send("C-c")
        screen = self.pane.wait_text("__FERTIG__", timeout=60)
        self.assertEqual(self.titles(), [OLD, TITLE, OLD])
        self.assertEqual(self.pane.title(), OLD)
        self.assertNotIn("ende", screen)  # the probe ended by the Ctrl+C


if __name__ == "__main__":
    unittest.main(verbosity=2)
