"""End-to-end tests of the harmonising run: real MP3 trees, real ffmpeg,
stand-in encoders for failures, and a terminal (tmux) for keys and screen."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (COPY, Tmux, base_env, digests, files_below, install_copy,  # noqa: E402
                         make_mp3, progress_standin, rates, read_log, run, standin, summary,
                         temp_folder, text_of)

ODD_NAME = "-a 3 $`'\"ä.mp3"
ODD_FOLDER = "-Hör $`\"' Buch"

# The tree (folder -> {file: (kbit/s, Hz)}); None marks a file that is no MP3.
TREE = {
    "": {"top.mp3": (96, 44100)},
    "BookA": {"a1.mp3": (128, 44100), "a2.mp3": (128, 44100), ODD_NAME: (64, 22050),
              ".versteckt.mp3": (96, 44100), "A4.MP3": (64, 22050)},
    "BookA/x.mp3": {"inner.mp3": (128, 44100)},
    "BookB": {"b1.mp3": (128, 44100), "b2.mp3": (192, 32000), "b3.mp3": (160, 48000)},
    "BookC": {"c1.mp3": (64, 22050)},
    "BookD": {"d1.mp3": None, "d2.mp3": None},
    "BookE/Sub1": {"e1.mp3": (128, 44100), "e2.mp3": (128, 44100)},
    "BookE/Sub2": {"e3.mp3": (160, 48000), "e4.mp3": (128, 44100)},
    ODD_FOLDER: {"h1.mp3": (128, 44100), "h2.mp3": (128, 44100), "h 3.mp3": (96, 22050)},
}


def build_tree(root):
    for folder, files in TREE.items():
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for name, r in files.items():
            path = os.path.join(root, folder, name)
            if r is None:
                with open(path, "w") as f:
                    f.write("no audio here\n")
            else:
                make_mp3(path, *r)
    # A link back to the top of the tree must not make the walk go round.
    os.symlink("..", os.path.join(root, "BookC", "zurueck"))


class RealEncoderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = temp_folder(cls.addClassCleanup, mode=0o755)
        cls.inp = os.path.join(cls.root, "in")
        build_tree(cls.inp)
        cls.digests = digests(cls.inp)
        cls.prog = install_copy(os.path.join(cls.root, "prog"))

    def harmonise(self, level):
        out = os.path.join(self.root, f"out{level}")
        os.makedirs(out)
        log = os.path.join(self.root, f"log{level}.txt")
        text = text_of(run([self.inp, out, "-E:" + log, f"-O:{level}"], exe=self.prog))
        self.assertEqual(digests(self.inp), self.digests, "input tree changed")
        return out, log, text

    def check_outputs(self, out, expected):
        self.assertEqual(files_below(out), set(expected))
        for rel, r in expected.items():
            self.assertEqual(rates(os.path.join(out, rel)), r, rel)

    def check_unidentified(self, log):
        lines = read_log(log)
        for name in ("d1.mp3", "d2.mp3"):
            path = os.path.join(self.inp, "BookD", name)
            self.assertIn(f'Die Datei "{path}" konnte nicht identifiziert werden!', lines)
        self.assertEqual(len(lines), 2, lines)

    def test_level_2_groups_below_the_input_folder(self):
        out, log, text = self.harmonise(2)
        self.check_outputs(out, {
            "BookA/" + ODD_NAME: (128, 44100),
            "BookA/.versteckt.mp3": (128, 44100),
            "BookA/A4.MP3": (128, 44100),
            # equal counts: 160/48000 is at least as high in both rates
            "BookB/b1.mp3": (160, 48000),
            "BookB/b2.mp3": (160, 48000),
            "BookE/Sub2/e3.mp3": (128, 44100),
            ODD_FOLDER + "/h 3.mp3": (128, 44100),
        })
        self.assertEqual(summary(text), (19, 7, 2))
        self.check_unidentified(log)
        self.assertIn(f'Suche MP3-Dateien in "{self.inp}/BookC/"...\r\nAlle MP3-Dateien sind OK!', text)
        self.assertIn(f'Suche MP3-Dateien in "{self.inp}/BookD/"...\r\nKeine MP3-Dateien gefunden!', text)
        self.assertIn("Bearbeite 3 Dateien (128 Bits/44100 Sample): ", text)
        self.assertIn("Bearbeite 2 Dateien (160 Bits/48000 Sample): ", text)
        self.assertIn("Bearbeite 1 Datei (128 Bit/44100 Sample): ", text)
        self.assertNotIn("top.mp3", text)
        # every group once, though BookC/zurueck leads back to the top
        self.assertEqual(text.count("Suche MP3-Dateien in"), 6)

    def test_level_3_groups_two_below(self):
        out, log, text = self.harmonise(3)
        # Sub2: equal counts, 128/44100 is lower than 160/48000 in the bit rate
        self.check_outputs(out, {"BookE/Sub2/e4.mp3": (160, 48000)})
        self.assertEqual(summary(text), (5, 1, 0))
        self.assertFalse(os.path.exists(log))
        self.assertIn("Alles OK!", text)
        self.assertIn(f'Suche MP3-Dateien in "{self.inp}/BookA/x.mp3/"...', text)

    def test_level_1_one_group(self):
        out, log, text = self.harmonise(1)
        self.check_outputs(out, {rel: (128, 44100) for rel in [
            "top.mp3", "BookA/" + ODD_NAME, "BookA/.versteckt.mp3", "BookA/A4.MP3",
            "BookB/b2.mp3", "BookB/b3.mp3", "BookC/c1.mp3", "BookE/Sub2/e3.mp3",
            ODD_FOLDER + "/h 3.mp3"]})
        self.assertEqual(summary(text), (20, 9, 2))
        self.check_unidentified(log)
        self.assertEqual(text.count("Suche MP3-Dateien in"), 1)
        self.assertIn(f'Suche MP3-Dateien in "{self.inp}/"...', text)


# The name of the file the encoder writes to until an output is complete.
TEMPORARY = r"\.sondrel-[0-9a-f]{16}\.tmp"


def temporaries(folder):
    """The names below `folder` that the encoder writes to until an output is complete."""
    return {n for n in files_below(folder) if re.fullmatch(TEMPORARY, os.path.basename(n))}


def stop_marks(folder):
    """The marks a stand-in leaves beside its temporary when it is told to stop."""
    return {n for n in files_below(folder)
            if re.fullmatch(TEMPORARY + r"\.q-received", os.path.basename(n))}


class BookTest(unittest.TestCase):
    """One book of three files, one of which differs from the other two."""

    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = self.path("in")
        self.out = self.path("out")
        os.makedirs(self.out)
        self.log = self.path("log.txt")
        for name, r in (("k1.mp3", (128, 44100)), ("k2.mp3", (128, 44100)),
                        ("x.mp3", (64, 22050))):
            make_mp3(os.path.join(self.inp, "Buch", name), *r)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def program(self, encoder_script):
        """sondrel with the stand-in encoder beside it."""
        return install_copy(self.path("prog"), encoder_script)


class StandInTest(BookTest):
    def harmonise(self, script, env=None, as_nobody=False, switches=()):
        prog = self.program(standin(script))
        return text_of(run([self.inp, self.out, "-E:" + self.log, *switches], exe=prog,
                           env=base_env(**(env or {})), as_nobody=as_nobody))

    def progress(self, text):
        return [int(p) for p in re.findall(r"1 \((\d+)%\)\.\.\.", text)]

    def test_arguments_reach_the_encoder_unchanged(self):
        os.rename(os.path.join(self.inp, "Buch"), os.path.join(self.inp, ODD_FOLDER))
        os.rename(os.path.join(self.inp, ODD_FOLDER, "x.mp3"),
                  os.path.join(self.inp, ODD_FOLDER, ODD_NAME))
        record = self.path("args")
        text = self.harmonise('printf "%s\\0" "$0" "$@" > "$ARGS"\n' + COPY, env={"ARGS": record})
        with open(record, "rb") as f:
            args = f.read().decode("utf-8").split("\0")[:-1]
        self.assertEqual(args[:-2] + args[-1:], [
            self.path("prog", "ffmpeg"), "-i", os.path.join(self.inp, ODD_FOLDER, ODD_NAME),
            "-ab", "128k", "-ar", "44100", "-acodec", "mp3", "-vn", "-truncate", "0", "-f", "mp3",
            "-y"])
        self.assertEqual(os.path.dirname(args[-2]), os.path.join(self.out, ODD_FOLDER))
        self.assertRegex(os.path.basename(args[-2]), "^" + TEMPORARY + "$")
        self.assertEqual(summary(text), (3, 1, 0))

    def test_non_zero_exit_leaves_no_file(self):
        text = self.harmonise('echo "Duration: 00:00:01.00, start" >&2\n'
                              'head -c 5000 "$IN" > "$OUT"\nexit 3\n')
        self.assertEqual(summary(text), (3, 0, 1))
        self.assertEqual(files_below(self.out), set())
        self.assertEqual(read_log(self.log), [
            f'Die Datei "{self.inp}/Buch/x.mp3" konnte nicht bearbeitet werden!'])

    def test_killed_encoder_counts_as_failed(self):
        text = self.harmonise('printf x > "$OUT"\nkill -SEGV $$\n')
        self.assertEqual(summary(text), (3, 0, 1))
        self.assertEqual(files_below(self.out), set())

    def test_no_duration_shows_zero_until_done(self):
        text = self.harmonise(
            'for t in 01 02 03; do printf "size=  1kB time=00:00:%s.00 x\\r" $t >&2; '
            'sleep 0.6; done\n' + COPY)
        seen = self.progress(text)
        self.assertEqual(seen[-1], 100)
        self.assertGreater(len(seen), 10)
        self.assertEqual(set(seen[:-1]), {0})
        self.assertEqual(summary(text), (3, 1, 0))

    def test_progress_beyond_duration_stays_at_100(self):
        text = self.harmonise(
            'echo "  Duration: 00:00:04.00, start: 0.0" >&2\n'
            'printf "size=  1kB time=00:00:01.00 x\\r" >&2; sleep 0.7\n'
            'printf "size=  9kB time=00:00:09.00 x\\r" >&2; sleep 0.7\n' + COPY)
        seen = self.progress(text)
        self.assertIn(25, seen)
        self.assertIn(100, seen[:-1])  # reached while the encoder still ran
        self.assertLessEqual(max(seen), 100)
        self.assertEqual(seen, sorted(seen))

    def test_input_vanishing_before_its_turn(self):
        make_mp3(os.path.join(self.inp, "Buch", "y.mp3"), 64, 22050)
        waiting = {"WAITING_X": os.path.join(self.inp, "Buch", "x.mp3"),
                   "WAITING_Y": os.path.join(self.inp, "Buch", "y.mp3")}
        # The first call removes the other file that waits for conversion.
        script = 'for f in "$WAITING_X" "$WAITING_Y"; do [ "$f" != "$IN" ] && rm -f "$f"; done\n' + COPY
        # One at a time, so that the other file's turn comes after its removal.
        text = self.harmonise(script, env=waiting, switches=["-J:1"])
        self.assertEqual(summary(text), (4, 1, 1))
        lines = read_log(self.log)
        self.assertEqual(len(lines), 1)
        self.assertRegex(lines[0], r'^Die Datei ".*/Buch/[xy]\.mp3" konnte nicht bearbeitet werden!$')
        self.assertEqual(len(files_below(self.out)), 1)

    def test_reader_gone_during_conversion(self):
        """The output pipe closing mid-conversion ends the run normally: the
        encoder is stopped and waited for, its unfinished file removed."""
        prog = self.program(SLOW_OBEYING)
        p = subprocess.Popen([prog, self.inp, self.out, "-E:" + self.log],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        seen = b""
        while b"1 (0%)..." not in seen:
            c = p.stdout.read(1)
            self.assertTrue(c, seen)
            seen += c
        p.stdout.close()
        rc = p.wait(timeout=60)
        err = p.stderr.read()
        p.stderr.close()
        self.assertEqual(rc, 0, err)
        self.assertEqual(len(stop_marks(self.out)), 1)
        self.assertEqual(files_below(self.out), stop_marks(self.out))

    def test_as_unprivileged_user(self):
        """An unreadable folder is counted and logged, a read-only output is overwritten,
        input files stay as they are. Run as nobody: root would read and
        write through every permission bit."""
        os.makedirs(os.path.join(self.inp, "Gesperrt"))
        make_mp3(os.path.join(self.inp, "Gesperrt", "g.mp3"), 64, 22050)
        os.chmod(os.path.join(self.inp, "Gesperrt"), 0o000)
        old = os.path.join(self.out, "Buch", "x.mp3")
        os.makedirs(os.path.dirname(old))
        with open(old, "w") as f:
            f.write("old")
        for p in (self.out, os.path.dirname(old), old):
            os.chown(p, 65534, 65534)
        os.chmod(old, 0o444)
        for dirpath, dirs, names in os.walk(self.inp):
            for n in names:
                os.chmod(os.path.join(dirpath, n), 0o444)
        before = digests(os.path.join(self.inp, "Buch"))
        self.log = self.path("nobody", "log.txt")
        os.makedirs(os.path.dirname(self.log))
        os.chown(os.path.dirname(self.log), 65534, 65534)
        text = self.harmonise(COPY, as_nobody=True)
        self.assertEqual(summary(text), (3, 1, 1))
        self.assertEqual(read_log(self.log), ['Der Ordner "%s/Gesperrt/" konnte nicht gelesen werden!'
                                              % self.inp])
        self.assertEqual(digests(os.path.join(self.inp, "Buch")), before)
        self.assertEqual(rates(old), (64, 22050))  # the stand-in copied the input over it
        self.assertIn("Gesperrt", text)
        self.assertIn("Keine MP3-Dateien gefunden!", text)


# Stops on "q" as ffmpeg does, leaving a mark and a complete stream of what
# it has (here all of it) with exit status 0: only the stop tells that the
# file is not the whole conversion.
SLOW_OBEYING = progress_standin(30, on_quit='touch "$OUT.q-received"; cp "$IN" "$OUT"; exit 0')
# Closes its input at once and goes on for a minute.
IGNORING = progress_standin(60, before='head -c 3000 "$IN" > "$OUT"\nexec 0<&-\n')
# Ten figures, one a third of a second.
STEADY = progress_standin(10, records=10, pause=0.35)


class TerminalTest(BookTest):
    def start(self, script, delay=0, **env):
        prog = self.program(script)
        self.term = Tmux(160, 50, env=base_env(**env))
        self.addCleanup(self.term.close)
        self.term.start([prog, self.inp, self.out, "-E:" + self.log], delay=delay)

    def test_progress_counts_up_in_place(self):
        self.start(STEADY)
        seen = self.term.watch_one_file(timeout=30)
        self.assertGreaterEqual(len(seen), 5, seen)
        self.assertEqual(seen[-1], 100)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0", self.term.text())

    def test_escape_during_walk_stops_it(self):
        # The Escape waits in the terminal before the program reads it.
        self.start(STEADY, delay=1)
        self.term.send("Escape")
        self.term.wait_match(r"Soll die Logdatei ge.ffnet werden")
        self.term.send("n", "Enter")
        screen = self.term.wait_dead()
        self.assertNotIn("Suche MP3-Dateien", screen)
        self.assertIn("Es wurde durch den Benutzer abgebrochen!", screen)
        self.assertIn("Gefunden: 0 | Bearbeitet: 0 | Fehler: 0", screen)
        self.assertEqual(read_log(self.log), ["Es wurde durch den Benutzer abgebrochen!"])

    def test_escape_during_conversion_asks_then_stops_with_q(self):
        self.start(SLOW_OBEYING)
        self.term.wait_match(r"1 \([1-9]\d*%\)\.\.\.")
        self.term.send("Escape")
        self.term.wait_match(r"Soll die Bearbeitung wirklich abgebrochen werden, \(J/N\): N")
        self.term.send("Enter")  # N: go on
        screen = self.term.wait_match(r"\(J/N\): N\s*\n\s*Bearbeite 1 Datei .*: 1 \(\d+%\)\.\.\.")
        self.term.wait_first_figure_past(int(re.findall(r"1 \((\d+)%\)", screen)[-1]))
        self.term.cancel_run()
        screen = self.term.wait_dead()
        self.assertIn("Es wurde durch den Benutzer abgebrochen!", screen)
        self.assertIn("Gefunden: 3 | Bearbeitet: 0 | Fehler: 0", screen)
        target = os.path.join(self.out, "Buch", "x.mp3")
        self.assertEqual(len(stop_marks(os.path.join(self.out, "Buch"))), 1)
        self.assertFalse(os.path.exists(target))  # the half file is gone
        self.assertEqual(temporaries(self.out), set())
        self.assertEqual(read_log(self.log), ["Es wurde durch den Benutzer abgebrochen!"])

    def test_encoder_ignoring_q_is_ended(self):
        # Half a second to obey "q" instead of five: the stop is the same.
        self.start(IGNORING, SONDREL_STOPPFRIST_MS="500")
        self.term.wait_first_figure_past(0)
        self.term.send("Escape")
        self.term.wait_match(r"abgebrochen werden, \(J/N\): N")
        self.term.send("j", "Enter")
        start = time.monotonic()
        self.term.wait_match(r"Soll die Logdatei ge.ffnet werden", timeout=30)
        # The encoder runs for a minute; it was ended, not waited for.
        self.assertLess(time.monotonic() - start, 10)
        self.term.send("n", "Enter")
        screen = self.term.wait_dead()
        self.assertIn("Gefunden: 3 | Bearbeitet: 0 | Fehler: 0", screen)
        self.assertFalse(os.path.exists(os.path.join(self.out, "Buch", "x.mp3")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
