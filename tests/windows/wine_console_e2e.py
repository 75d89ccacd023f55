"""sondrel.exe in wine's console inside a tmux pane: the J/N letter and the
progress figure are overwritten in place through the console's cursor, and
Escape stops the walk or, after asking, a conversion."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import uuid

from wine_e2e import ENV, WINE, install, make_mp3, win


class Pane:
    """A tmux pane of 100 x 30 running one command; `__ENDE__` marks its end."""

    def __init__(self, command, env):
        self.name = "sondrel-wine-" + uuid.uuid4().hex[:8]
        exports = " ".join("%s='%s'" % (k, v) for k, v in env.items())
        subprocess.run(["tmux", "new-session", "-d", "-s", self.name, "-x", "100", "-y", "30",
                        "env %s %s; echo __ENDE__; sleep 60" % (exports, command)], check=True)

    def screen(self):
        return subprocess.run(["tmux", "capture-pane", "-p", "-t", self.name],
                              stdout=subprocess.PIPE, check=True).stdout.decode()

    def cursor(self):
        out = subprocess.run(["tmux", "display", "-p", "-t", self.name, "#{cursor_x} #{cursor_y}"],
                             stdout=subprocess.PIPE, check=True).stdout.decode().split()
        return int(out[0]), int(out[1])

    def keys(self, *keys):
        for k in keys:
            subprocess.run(["tmux", "send-keys", "-t", self.name, k], check=True)
            time.sleep(0.3)

    def wait_for(self, pattern, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            screen = self.screen()
            if re.search(pattern, screen, re.M):
                return screen
            time.sleep(0.1)
        raise AssertionError("no %r on the screen:\n%s" % (pattern, self.screen()))

    def close(self):
        subprocess.run(["tmux", "kill-session", "-t", self.name], stderr=subprocess.DEVNULL)


class Console(unittest.TestCase):
    def setUp(self):
        self.d = tempfile.mkdtemp(prefix="sondrel-wine-con-")
        self.addCleanup(shutil.rmtree, self.d, True)
        self.exe = install(os.path.join(self.d, "bin"))
        self.inp = os.path.join(self.d, "in")
        self.out = os.path.join(self.d, "out")
        book = os.path.join(self.inp, "Buch")
        make_mp3(os.path.join(book, "a.mp3"), 44100, "128k", 1)
        make_mp3(os.path.join(book, "b.mp3"), 44100, "128k", 1)
        make_mp3(os.path.join(book, "x.mp3"), 22050, "64k", 12)
        self.log = os.path.join(self.d, "lauf.log")
        self.pane = None

    def tearDown(self):
        if self.pane:
            self.pane.close()
        # Wine's Linux ffmpeg stays outside the job that ends a Windows
        # encoder together with its starter.
        subprocess.run(["pkill", "-f", self.d], stderr=subprocess.DEVNULL)

    def start(self, before=""):
        env = dict(ENV, SONDREL_STANDIN_REALTIME="1", TERM="xterm")
        command = "%s%s '%s' '%s' '%s' '/E:%s'" % (before, WINE, self.exe, win(self.inp),
                                                   win(self.out), win(self.log))
        self.pane = Pane(command, env)

    def test_letter_and_progress_are_overwritten_in_place(self):
        self.start()
        self.pane.wait_for(r"angelegt werden, \(J/N\)\? J$")
        column, row = self.pane.cursor()
        self.pane.keys("n")
        self.pane.wait_for(r"angelegt werden, \(J/N\)\? N$")
        self.assertEqual(self.pane.cursor(), (column, row))  # the cursor stays on the letter
        self.pane.keys("x", "j")
        self.pane.wait_for(r"angelegt werden, \(J/N\)\? J$")
        self.pane.keys("Enter")
        seen = []
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            screen = self.pane.screen()
            lines = [l for l in screen.splitlines() if l.startswith("Bearbeite")]
            if lines:
                self.assertEqual(len(lines), 1, screen)
                figures = re.findall(r"1 \((\d+)%\)\.\.\.", lines[0])
                self.assertLessEqual(len(figures), 1, lines[0])
                if figures and (not seen or seen[-1] != int(figures[0])):
                    seen.append(int(figures[0]))
            if "Gefunden:" in screen:
                break
            time.sleep(0.1)
        self.assertEqual(seen, sorted(seen))
        self.assertGreaterEqual(len(seen), 4, seen)
        self.assertEqual(seen[-1], 100)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0", self.pane.screen())

    def test_escape_during_the_walk(self):
        os.mkdir(self.out)
        # The Escape waits, unechoed, in the terminal before wine reads it.
        self.start(before="stty -echo -icanon; echo __BEREIT__; sleep 1; ")
        self.pane.wait_for("__BEREIT__")
        self.pane.keys("Escape")
        self.pane.wait_for(r"Soll die Logdatei ge.ffnet werden")
        self.pane.keys("n", "Enter")
        screen = self.pane.wait_for("__ENDE__")
        # Wine's console takes the waiting key in from the terminal on its own
        # time, so a file or two may be counted first; nothing is converted.
        self.assertNotIn("Bearbeite ", screen)
        self.assertIn("Es wurde durch den Benutzer abgebrochen!", screen)
        self.assertRegex(screen, r"Gefunden: [0-2] \| Bearbeitet: 0 \| Fehler: 0")
        self.assertFalse(os.path.exists(os.path.join(self.out, "Buch")))

    def test_escape_during_a_conversion_with_n_then_j(self):
        os.mkdir(self.out)
        self.start()
        self.pane.wait_for(r"1 \([1-9]\d*%\)\.\.\.")
        self.pane.keys("Escape")
        self.pane.wait_for(r"Soll die Bearbeitung wirklich abgebrochen werden, \(J/N\): N")
        self.pane.keys("Enter")  # N: go on
        screen = self.pane.wait_for(r"\(J/N\): N\s*\n\s*Bearbeite 1 Datei .*: 1 \(\d+%\)\.\.\.")
        before = int(re.findall(r"1 \((\d+)%\)", screen)[-1])
        time.sleep(1.5)
        after = int(re.findall(r"1 \((\d+)%\)", self.pane.screen())[-1])
        self.assertGreater(after, before)
        self.pane.keys("Escape")
        self.pane.wait_for(r"abgebrochen werden, \(J/N\): N\s*$")
        self.pane.keys("j", "Enter")
        self.pane.wait_for(r"Soll die Logdatei ge.ffnet werden")
        self.pane.keys("n", "Enter")
        screen = self.pane.wait_for("__ENDE__")
        self.assertIn("Es wurde durch den Benutzer abgebrochen!", screen)
        self.assertIn("Gefunden: 3 | Bearbeitet: 0 | Fehler: 0", screen)
        self.assertFalse(os.path.exists(os.path.join(self.out, "Buch", "x.mp3")))

    def test_ctrl_c_during_a_conversion_leaves_no_partial_output(self):
        os.mkdir(self.out)
        self.start()
        self.pane.wait_for(r"1 \([1-9]\d*%\)\.\.\.")
        book = os.path.join(self.out, "Buch")
        deadline = time.monotonic() + 10
        while not any(n.endswith(".sondrel-tmp.mp3") for n in os.listdir(book)):
            self.assertLess(time.monotonic(), deadline, "the encoder wrote no temporary output")
            time.sleep(0.1)
        self.pane.keys("C-c")
        screen = self.pane.wait_for("__ENDE__", timeout=30)
        self.assertNotIn("Gefunden:", screen)
        # The console handler removed the encoder's unfinished output.
        self.assertEqual(os.listdir(book), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
