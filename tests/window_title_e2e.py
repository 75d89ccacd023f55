"""The run's progress in the terminal's title, as tmux (a terminal that keeps
the title stack and swallows the progress sequence) shows it: the pane title
while the progress is shown, and the old title back after a normal end, a
Ctrl+C and a SIGTERM or SIGHUP; nothing of it on the screen or in redirected
output. The built run_progress_probe shows the progress as the run will."""

import os
import signal
import subprocess
import tempfile
import unittest

from e2e_support import Tmux, base_env, program, run

TITLE = "sondrel – 1.234/5.678 – 37 % – noch 1 h 12 min"
OLD = "vorher: Hörbücher"
# The pane's shell sets a title of its own first, then becomes the probe.
COMMAND = 'printf "\\033]2;%s\\007" "$OLD"; exec "$PROBE" "$TITLE" 37'


class TitleInTmux(unittest.TestCase):
    def start(self):
        env = base_env(PROBE=program("run_progress_probe"), TITLE=TITLE, OLD=OLD)
        self.pane = Tmux(80, 10, env=env)
        self.addCleanup(self.pane.close)
        self.pane.start(["sh", "-c", COMMAND])
        self.pane.wait_text("bereit")
        self.assertEqual(self.pane.title(), TITLE)
        # The sequences leave nothing on the screen.
        self.assertEqual(self.pane.text().strip(), "bereit")

    def test_normal_end_gives_the_old_title_back(self):
        self.start()
        self.pane.send("Enter")
        self.pane.wait_text("ende")
        screen = self.pane.wait_dead()
        self.assertEqual(self.pane.title(), OLD)
        # Nothing of the end bytes on the screen (tmux scrolls a line for its
        # own "Pane is dead" at the end, so "bereit" may have gone up).
        self.assertNotRegex(screen, r"[\[\];]")

    def test_ctrl_c_gives_the_old_title_back(self):
        self.start()
        self.pane.send("C-c")
        self.pane.wait_dead()
        self.assertEqual(self.pane.title(), OLD)
        self.assertNotIn("ende", self.pane.text())  # the signal ended it

    def test_signals_give_the_old_title_back(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.start()
                os.kill(self.pane.pid(), sig)
                self.pane.wait_dead()
                self.assertEqual(self.pane.title(), OLD)
                self.assertNotIn("ende", self.pane.text())


    def test_ctrl_z_gives_the_old_title_back_while_stopped(self):
        # A shell with job control (dash, which leaves the terminal as the
        # program left it) starts the probe, stops it and brings it back.
        env = base_env(PROBE=program("run_progress_probe"), TITLE=TITLE, OLD=OLD, PS1="$ ")
        self.pane = Tmux(80, 10, env=env)
        self.addCleanup(self.pane.close)
        self.pane.start(["sh", "-c", "exec dash -i"])
        self.pane.wait_text("$")
        self.type('printf "\\033]2;%s\\007" "$OLD"; "$PROBE" "$TITLE" 37')
        self.pane.wait_text("bereit")
        self.assertEqual(self.pane.title(), TITLE)
        self.pane.send("C-z")
        self.pane.wait_for(lambda _: self.pane.title() == OLD, 10, "the old title while stopped")
        self.type("fg")
        # Going on, the next Show puts the whole progress up again.
        self.pane.send_text("s")
        self.pane.wait_text("gezeigt")
        self.assertEqual(self.pane.title(), TITLE)
        self.pane.send("Enter")
        self.pane.wait_text("ende")
        self.assertEqual(self.pane.title(), OLD)

    def type(self, line):
        self.pane.send_text(line)
        self.pane.send("Enter")


class Redirected(unittest.TestCase):
    def test_nothing_but_the_text(self):
        piped = run([TITLE, "37"], exe=program("run_progress_probe"), stdin=b"x", timeout=30)
        self.assertEqual(piped.stdout, b"bereit\r\nende\r\n")
        with tempfile.TemporaryFile() as f:
            subprocess.run([program("run_progress_probe"), TITLE, "37"], input=b"x", stdout=f,
                           env=base_env(), timeout=30)
            f.seek(0)
            self.assertEqual(f.read(), b"bereit\r\nende\r\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
