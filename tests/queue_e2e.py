"""End-to-end tests of the run as one queue across groups: the same result
one at a time and several at once on many small groups, the figure of a
group while later files finish, a cancel with conversions of two groups
running, the preview against the run that follows, a VBR target made at a
rate the encoder makes and settled by -F, and a run stopped at random
moments and resumed with -F against one uninterrupted run, its log
included."""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mutagen.id3 import ID3  # noqa: E402
from e2e_support import (FFMPEG, FIGURE, Tmux, _frame_past_the_end, base_env, digest,  # noqa: E402
                         digests, files_below, install_copy, make_mp3, make_vbr_mp3, program,
                         progress_standin, rates, rates_below, read_log, run, run_with_jobs,
                         standin, summary, temp_folder, text_of)


def slow_names_standin(seconds):
    """A stand-in encoder: a file named "*slow*" writes its output slowly,
    telling its progress, and stops at once on "q" (leaving a mark); any other
    file is copied at once."""
    return progress_standin(seconds, mark_pid=True, slow_names="*slow*",
                            each_record='head -c $((i * 10)) "$IN" > "$OUT"',
                            on_quit='touch "$OUT.q"; exit 0', finish='cp "$IN" "$OUT"\n')


def make_library(inp):
    """A library as it is: many books, most with one or two odd files, some
    all right, one empty, some files that cannot be identified."""
    for b in range(12):
        book = os.path.join(inp, f"Buch{b:02d}")
        for i in range(2):
            make_mp3(os.path.join(book, f"t{i}.mp3"), 64, 22050, seconds=0.5)
        for i in range(b % 3):
            make_mp3(os.path.join(book, f"u{i}.mp3"), 96, 32000, seconds=0.5)
        if b % 4 == 1:
            with open(os.path.join(book, "kaputt.mp3"), "wb") as f:
                f.write(b"no audio here")
    os.makedirs(os.path.join(inp, "Leer"))


class ManySmallGroups(unittest.TestCase):
    def test_one_at_a_time_and_all_cores_agree(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        make_library(inp)
        prog = install_copy(os.path.join(root, "prog"))
        results = {}
        for jobs in (1, None):
            text, out, log = run_with_jobs(prog, inp, root, jobs)
            # The screen's story without the figures, whose steps depend on timing.
            story = [FIGURE.sub("", l).replace(log, "LOG") for l in text.splitlines()
                     if not l.startswith(("Outordner", "Gleichzeitig"))]
            results[jobs] = (summary(text), rates_below(out), read_log(log), story)
        self.assertEqual(results[None], results[1])
        found, done, failed = results[1][0]
        self.assertEqual((found, done, failed), (39, 12, 3))
        # Two to one: the odd one out is brought to 64/22050; two to two: the
        # higher pair, 96/32000, is the target.
        expected = {}
        for b in range(12):
            if b % 3 == 1:
                expected[f"Buch{b:02d}/u0.mp3"] = (64, 22050)
            if b % 3 == 2:
                expected.update({f"Buch{b:02d}/t{i}.mp3": (96, 32000) for i in range(2)})
        self.assertEqual(results[1][1], expected)
        self.assertEqual(len(results[1][2]), 3)


def previewed(text, inp):
    """The files a preview lists, relative to the input folder: their
    groups' target rates, and their rates now."""
    planned, now, group, target = {}, {}, None, None
    for line in text.splitlines():
        m = re.match(r'Suche MP3-Dateien in "(.*)"\.\.\.$', line)
        if m:
            group = os.path.relpath(m.group(1), inp)
        m = re.match(r"Würde \d+ Dateie?n? bearbeiten \((\d+) Bits?/(\d+) Sample\):$", line)
        if m:
            target = (int(m.group(1)), int(m.group(2)))
        m = re.match(r'  "(.*)" \((\d+) Bits/(\d+) Sample\)$', line)
        if m:
            rel = os.path.normpath(os.path.join(group, m.group(1)))
            planned[rel] = target
            now[rel] = (int(m.group(2)), int(m.group(3)))
    return planned, now


class Preview(unittest.TestCase):
    def test_preview_creates_nothing_and_the_run_agrees_file_for_file(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        make_library(inp)
        out = os.path.join(root, "out")
        log = os.path.join(root, "log.txt")
        prog = install_copy(os.path.join(root, "prog"))
        text = text_of(run([inp, out, "-E:" + log, "-V"], exe=prog))
        self.assertFalse(os.path.exists(out))
        self.assertFalse(os.path.exists(log))
        self.assertIn("Vorschau: Es wird nichts konvertiert und nichts angelegt.", text)
        self.assertNotIn("angelegt werden", text)
        planned, now = previewed(text, inp)
        for rel in planned:
            self.assertEqual(now[rel], rates(os.path.join(inp, rel)))
        self.assertEqual(len(planned), 12)
        self.assertRegex(text, r"Würde 12 Dateien bearbeiten: Spielzeit \d+ s, etwa [\d.,]+ "
                               r"(Bytes|KiloByte|MegaByte)\.")
        self.assertEqual(summary(text), (39, 0, 3))
        # The run that follows converts exactly these, to these rates.
        text = text_of(run([inp, out, "-E:" + log], exe=prog, stdin=b"j\r"))
        self.assertEqual(summary(text), (39, 12, 3))
        self.assertEqual(rates_below(out), planned)


# Stand-in encoder: notes each input it is given, then hands the work to the
# real encoder.
NOTING = standin('echo "$IN" >> "$CALLS"\nexec "$FFMPEG_REAL" "$@"\n')

# The Layer III bit rates in kbit/s: MPEG-1 (32000 to 48000 Hz), MPEG-2
# (16000 to 24000 Hz).
LAYER_III = {1: [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
             2: [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}


def vbr_average(path):
    """The bit rate sondrel-info reads of a VBR file: its average."""
    text = text_of(run([path], exe=program("sondrel-info")))
    return int(re.search(r"Layer III, (\d+) kbit/s VBR", text).group(1))


class VbrTarget(unittest.TestCase):
    def test_a_vbr_target_is_made_at_a_rate_the_encoder_makes_and_settled_by_resume(self):
        # Two chapters of one VBR encoding make the target, their average
        # (107 and 68 kbit/s with this lame); the encoder makes no such rate.
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        expected, status = {}, []
        for book, samplerate, version, other in (("Buch44", 44100, 1, 128), ("Buch22", 22050, 2, 64)):
            folder = os.path.join(inp, book)
            make_vbr_mp3(os.path.join(folder, "a.mp3"), 2, samplerate)
            shutil.copy(os.path.join(folder, "a.mp3"), os.path.join(folder, "b.mp3"))
            average = vbr_average(os.path.join(folder, "a.mp3"))
            self.assertNotIn(average, LAYER_III[version])
            target = min(r for r in LAYER_III[version] if r >= average)
            make_mp3(os.path.join(folder, "c.mp3"), other, samplerate)
            # Already at the rate a conversion would make: left as it is.
            make_mp3(os.path.join(folder, "d.mp3"), target, samplerate)
            expected[f"{book}/c.mp3"] = (target, samplerate)
            status.append(f"Bearbeite 1 Datei ({target} Bit/{samplerate} Sample): ")
        prog = install_copy(os.path.join(root, "prog"))
        text = text_of(run([inp, os.path.join(root, "nie"), "-V"], exe=prog))
        self.assertEqual(previewed(text, inp)[0], expected)

        calls = os.path.join(root, "calls")
        noting = install_copy(os.path.join(root, "noting"), NOTING)
        env = base_env(CALLS=calls, FFMPEG_REAL=FFMPEG)
        for jobs in (1, None):
            with self.subTest(jobs=jobs):
                text, out, log = run_with_jobs(prog, inp, root, jobs)
                for line in status:
                    self.assertIn(line, text)
                self.assertEqual(summary(text), (8, 2, 0))
                self.assertEqual(rates_below(out), expected)
                # Nothing is left to do, and -F does nothing.
                text = text_of(run([inp, out, "-E:" + log, "-V", "-F"], exe=noting, env=env))
                self.assertEqual(previewed(text, inp)[0], {})
                self.assertIn("Es würde nichts bearbeitet.", text)
                self.assertIn("Schon fertig: 2 Dateien.", text)
                text = text_of(run([inp, out, "-E:" + log, "-F"], exe=noting, env=env))
                self.assertEqual(summary(text), (8, 2, 0))
                self.assertFalse(os.path.exists(calls))


# Stand-in encoder: with $HOLD there, every conversion after the first waits
# (and marks $HELD) until it is stopped; otherwise the real encoder works.
HOLDING = standin('if [ -e "$HOLD" ]; then\n'
                  '  if [ -e "$FIRST" ]; then touch "$HELD"; sleep 60; exit 1; fi\n'
                  '  touch "$FIRST"\n'
                  'fi\n'
                  'exec "$FFMPEG_REAL" "$@"\n')


class Resume(unittest.TestCase):
    def test_stopped_at_any_moment_then_resumed_equals_one_run(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        for b in range(6):
            for i in range(2):
                make_mp3(os.path.join(inp, f"Buch{b}", f"k{i}.mp3"), 128, 44100, seconds=1.0)
            make_mp3(os.path.join(inp, f"Buch{b}", "CD2", "x.mp3"), 64, 22050, seconds=20.0)
            if b % 2:
                make_mp3(os.path.join(inp, f"Buch{b}", "y.mp3"), 96, 32000, seconds=20.0)
        calls = os.path.join(root, "calls")
        env = base_env(CALLS=calls, FFMPEG_REAL=FFMPEG)
        log = os.path.join(root, "log")
        prog = install_copy(os.path.join(root, "prog"), NOTING)

        def noted():
            if not os.path.exists(calls):
                return []
            with open(calls) as f:
                inputs = f.read().split("\n")[:-1]
            os.remove(calls)
            return inputs

        reference = os.path.join(root, "ref")
        os.makedirs(reference)
        start = time.monotonic()
        text = text_of(run([inp, reference, "-E:" + log], exe=prog, env=env))
        took = time.monotonic() - start
        expected = digests(reference)
        counts = summary(text)
        self.assertEqual(len(expected), 9)
        all_inputs = sorted(noted())
        self.assertEqual(len(all_inputs), 9)

        seed = int(time.time())
        rng = random.Random(seed)
        trials = [signal.SIGKILL, signal.SIGKILL, signal.SIGINT, signal.SIGKILL, signal.SIGKILL]
        for n, sig in enumerate(trials):
            with self.subTest(trial=n, signal=sig.name, seed=seed):
                out = os.path.join(root, f"out{n}")
                os.makedirs(out)
                p = subprocess.Popen([prog, inp, out, "-E:" + log], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
                time.sleep(rng.uniform(0.05, took))
                p.send_signal(sig)
                p.wait(timeout=30)
                noted()
                done = {rel for rel in files_below(out) if rel in expected}
                # The preview names what is missing, and the run converts that.
                text = text_of(run([inp, out, "-E:" + log, "-V", "-F"], exe=prog, env=env))
                self.assertEqual(set(previewed(text, inp)[0]), set(expected) - done)
                if done:
                    self.assertIn("Schon fertig: %d Datei" % len(done), text)
                else:
                    self.assertNotIn("Schon fertig", text)
                text = text_of(run([inp, out, "-E:" + log, "-F"], exe=prog, env=env))
                # Only what was missing is converted; the tree is that of one run.
                converted = {os.path.relpath(i, inp) for i in noted()}
                self.assertEqual(converted, set(expected) - done)
                self.assertEqual(digests(out), expected)
                self.assertEqual(summary(text), counts)


    def test_log_after_a_stop_and_resume_equals_that_of_one_run(self):
        # Each odd file's tag is carried only in part, which the log tells:
        # also of the copy that -F keeps.
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        for i in range(4):
            make_mp3(os.path.join(inp, "Buch", f"k{i}.mp3"), 128, 44100)
        for i in range(3):
            _frame_past_the_end(os.path.join(inp, "Buch", f"t{i}.mp3"))
        marks = {k: os.path.join(root, k.lower()) for k in ("HOLD", "FIRST", "HELD")}
        env = base_env(FFMPEG_REAL=FFMPEG, **marks)
        prog = install_copy(os.path.join(root, "prog"), HOLDING)
        reference = os.path.join(root, "ref")
        os.makedirs(reference)
        text = text_of(run([inp, reference, "-E:" + os.path.join(root, "ref.log")], exe=prog, env=env))
        counts = summary(text)
        expected = read_log(os.path.join(root, "ref.log"))
        self.assertEqual(len(expected), 3, expected)
        for line in expected:
            self.assertRegex(line, r'^Die Tags der Datei ".*/Buch/t\d\.mp3" konnten nicht '
                                   r'vollständig übernommen werden: TPE1!$')
        for jobs in ("-J:1", "-J:3"):
            with self.subTest(jobs):
                for mark in marks.values():
                    if os.path.exists(mark):
                        os.remove(mark)
                open(marks["HOLD"], "w").close()
                out = os.path.join(root, "out" + jobs[3:])
                log = os.path.join(root, "log" + jobs[3:] + ".txt")
                os.makedirs(out)
                p = subprocess.Popen([prog, inp, out, "-E:" + log, "-J:1"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
                deadline = time.monotonic() + 60
                while not os.path.exists(marks["HELD"]):
                    self.assertLess(time.monotonic(), deadline)
                    time.sleep(0.05)
                p.send_signal(signal.SIGINT)
                p.wait(timeout=30)
                self.assertEqual(len(files_below(out)), 1)
                os.remove(marks["HOLD"])
                text = text_of(run([inp, out, "-E:" + log, "-F", jobs], exe=prog, env=env))
                self.assertEqual(summary(text), counts)
                self.assertEqual(read_log(log), expected)
                self.assertEqual(digests(out), digests(reference))


    def test_an_input_replaced_by_another_recording_is_converted_again(self):
        # cp -p, rsync -a and tar put another recording in an input's place
        # with that recording's older time. Of another size or of the same,
        # its output is made anew, at every -J, and the preview lists it; so
        # is an output that carries no mark of its input (an earlier
        # version's). The untouched input's output stays.
        root = temp_folder(self.addCleanup, mode=0o755)
        first = os.path.join(root, "in")
        for i in range(3):
            make_mp3(os.path.join(first, "Buch", f"k{i}.mp3"), 128, 44100)
        for name in ("x.mp3", "y.mp3"):
            make_mp3(os.path.join(first, "Buch", name), 64, 22050, seconds=2.0)
        same_size = os.path.join(root, "andere", "gleich.mp3")
        longer = os.path.join(root, "andere", "laenger.mp3")
        make_mp3(same_size, 64, 22050, seconds=2.0, frequency=660)
        make_mp3(longer, 64, 22050, seconds=3.0, frequency=660)
        self.assertEqual(os.path.getsize(same_size), os.path.getsize(os.path.join(first, "Buch", "x.mp3")))
        self.assertNotEqual(digest(same_size), digest(os.path.join(first, "Buch", "x.mp3")))
        old = time.time() - 30 * 86400
        for f in (same_size, longer):
            os.utime(f, (old, old))
        calls = os.path.join(root, "calls")
        env = base_env(CALLS=calls, FFMPEG_REAL=FFMPEG)
        prog = install_copy(os.path.join(root, "prog"), NOTING)

        def cp_p(other, x, out):
            shutil.copy2(other, x)

        def copy_then_touch_d(other, x, out):
            shutil.copyfile(other, x)
            os.utime(x, (old, old))

        def strip_mark(other, x, out):
            copy = os.path.join(out, "Buch", "x.mp3")
            tag = ID3(copy)
            self.assertEqual([f.owner for f in tag.getall("PRIV")], ["sondrel"])
            tag.delall("PRIV")
            tag.save(copy)

        cases = [("cp -p, the same size", same_size, cp_p, "-J:1"),
                 ("copied, then touch -d, another size", longer, copy_then_touch_d, "-J:4"),
                 ("an output without a mark", None, strip_mark, "-J:2")]
        for n, (what, other, replace, jobs) in enumerate(cases):
            with self.subTest(what):
                inp = os.path.join(root, f"in{n}")
                shutil.copytree(first, inp)
                out = os.path.join(root, f"out{n}")
                os.makedirs(out)
                log = os.path.join(root, f"log{n}")
                text_of(run([inp, out, "-E:" + log], exe=prog, env=env))
                os.remove(calls)
                x = os.path.join(inp, "Buch", "x.mp3")
                replace(other, x, out)
                kept = digest(os.path.join(out, "Buch", "y.mp3"))
                text = text_of(run([inp, out, "-E:" + log, "-V", "-F", jobs], exe=prog, env=env))
                self.assertEqual(previewed(text, inp)[0], {"Buch/x.mp3": (128, 44100)})
                self.assertIn("Schon fertig: 1 Datei.", text)
                text = text_of(run([inp, out, "-E:" + log, "-F", jobs], exe=prog, env=env))
                self.assertEqual(summary(text), (5, 2, 0))
                with open(calls) as f:
                    self.assertEqual(f.read().split(), [x])
                os.remove(calls)
                self.assertEqual(digest(os.path.join(out, "Buch", "y.mp3")), kept)
                reference = os.path.join(root, f"ref{n}")
                os.makedirs(reference)
                text_of(run([inp, reference, "-E:" + log], exe=prog, env=env))
                self.assertEqual(digests(out), digests(reference))
                os.remove(calls)


class InATerminal(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        os.makedirs(self.out)
        self.pids = os.path.join(self.root, "pids")
        self.log = os.path.join(self.root, "log.txt")
        self.env = base_env(PIDS=self.pids)

    def start(self, seconds, jobs):
        prog = install_copy(os.path.join(self.root, "prog"), slow_names_standin(seconds))
        self.term = Tmux(160, 50, env=self.env)
        self.addCleanup(self.term.close)
        self.term.start([prog, self.inp, self.out, f"-J:{jobs}", "-E:" + self.log])

    def slow_running(self):
        if not os.path.exists(self.pids):
            return 0
        with open(self.pids) as f:
            return len(f.read().split())

    def test_figure_stays_at_the_first_unfinished_file(self):
        for i in range(4):
            make_mp3(os.path.join(self.inp, "Buch", f"k{i}.mp3"), 128, 44100)
        make_mp3(os.path.join(self.inp, "Buch", "x0slow.mp3"), 64, 22050)
        for i in range(1, 4):
            make_mp3(os.path.join(self.inp, "Buch", f"x{i}.mp3"), 64, 22050)
        self.start(seconds=4, jobs=2)
        seen = self.term.watch_figures()
        self.assertIn("Gefunden: 8 | Bearbeitet: 4 | Fehler: 0", self.term.text())
        self.assertEqual(seen[-1], (4, 100), seen)
        # While the first file ran, the others finished behind it: the figure
        # showed the first file's own progress, and no later number before
        # the first was done.
        self.assertTrue(any(n == 1 and 0 < p < 100 for n, p in seen), seen)
        self.assertEqual([f for f in seen if f[0] > 1 and f[1] < 100], [], seen)

    def test_cancel_with_conversions_of_two_groups_running(self):
        for i in range(3):
            make_mp3(os.path.join(self.inp, "A", f"k{i}.mp3"), 128, 44100)
        make_mp3(os.path.join(self.inp, "A", "x0slow.mp3"), 64, 22050)
        for i in range(3):
            make_mp3(os.path.join(self.inp, "B", f"k{i}.mp3"), 128, 44100)
        make_mp3(os.path.join(self.inp, "B", "y0.mp3"), 64, 22050)
        make_mp3(os.path.join(self.inp, "B", "y1slow.mp3"), 64, 22050)
        self.start(seconds=60, jobs=3)
        # Both slow files run, B's quick one is done.
        deadline = time.monotonic() + 30
        while self.slow_running() < 2 or not os.path.exists(os.path.join(self.out, "B", "y0.mp3")):
            self.assertLess(time.monotonic(), deadline, self.term.text())
            time.sleep(0.05)
        screen = self.term.wait_match(r"Bearbeite .*: \d \(\d+%\)\.\.\.")
        first = re.search(r'Suche MP3-Dateien in ".*/(\w)/"', screen).group(1)
        self.assertEqual(screen.count("Suche MP3-Dateien"), 1, screen)
        self.term.cancel_run()
        screen = self.term.wait_dead()
        # The walk is counted up to the last group with a completed file: B's
        # quick one, counted also when the screen had not reached B. The
        # stopped files are not counted.
        found = {"A": 9, "B": 5}[first]
        self.assertIn(f"Gefunden: {found} | Bearbeitet: 1 | Fehler: 0", screen)
        left = files_below(self.out)
        # Both slow encoders were told "q" and left their mark; nothing else
        # of them stays.
        self.assertEqual(len([f for f in left if f.endswith(".q")]), 2, left)
        self.assertEqual({f for f in left if not f.endswith(".q")}, {"B/y0.mp3"})
        self.assertEqual(read_log(self.log), ["Es wurde durch den Benutzer abgebrochen!"])


class TitleInTmux(unittest.TestCase):
    """The whole run's progress in the terminal's title: files done of files to
    convert, percent of the playing time, time left; the old title back at the
    end; none of it in redirected output."""

    OLD = "vorher: Hörbücher"
    TITLE = re.compile(r"^sondrel – (\d+)/(\d+) – (\d+) %( – noch .*)?$")

    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        os.makedirs(self.out)
        for i in range(3):
            make_mp3(os.path.join(self.inp, "Buch", f"k{i}.mp3"), 128, 44100, seconds=4.0)
        for i in range(2):
            make_mp3(os.path.join(self.inp, "Buch", f"x{i}slow.mp3"), 64, 22050, seconds=4.0)
        self.prog = install_copy(os.path.join(self.root, "prog"), slow_names_standin(4))
        self.env = base_env(PIDS=os.path.join(self.root, "pids"))

    def watch(self, inp):
        """Runs sondrel on `inp` in a pane whose title was OLD: every title
        shown, the (done, of, percent) of those that show the run, and the
        pane at the end."""
        env = dict(self.env, PROG=self.prog, IN=inp, OUT=self.out, OLD=self.OLD,
                   LOG=os.path.join(self.root, "log"))
        pane = Tmux(120, 30, env=env)
        self.addCleanup(pane.close)
        pane.start(["sh", "-c", 'printf "\\033]2;%s\\007" "$OLD"; '
                                '"$PROG" "$IN" "$OUT" -J:1 "-E:$LOG"; echo __FERTIG__; sleep 30'])
        titles = []
        deadline = time.monotonic() + 60
        while "__FERTIG__" not in pane.text():
            self.assertLess(time.monotonic(), deadline, pane.text())
            title = pane.title()
            if not titles or titles[-1] != title:
                titles.append(title)
            time.sleep(0.05)
        figures = [tuple(int(x) for x in self.TITLE.match(t).groups()[:3])
                   for t in titles if self.TITLE.match(t)]
        self.assertTrue(figures, titles)
        return titles, figures, pane

    def test_title_follows_the_run_and_is_given_back(self):
        titles, figures, pane = self.watch(self.inp)
        self.assertEqual({of for _, of, _ in figures}, {2}, titles)
        self.assertEqual(figures, sorted(figures), titles)
        self.assertIn(1, [done for done, _, _ in figures], titles)
        self.assertTrue(any(0 < p < 100 for _, _, p in figures), titles)
        # The estimate from this run's speed appears once a few seconds ran.
        self.assertTrue(any(" – noch " in t for t in titles if self.TITLE.match(t)), titles)
        self.assertEqual(pane.title(), self.OLD)
        self.assertNotRegex(pane.text(), r"\]|;\d")
        self.assertIn("Gefunden: 5 | Bearbeitet: 2 | Fehler: 0", pane.text())

    def test_files_too_short_for_a_playing_time_count_by_files(self):
        # Playing time is counted in whole seconds: these files have none,
        # and the share of the files shows how far the run is.
        inp = os.path.join(self.root, "kurz")
        for name in ("k0.mp3", "k1.mp3", "k2.mp3", "x0slow.mp3", "x1slow.mp3"):
            kbit_hz = (64, 22050) if "slow" in name else (128, 44100)
            make_mp3(os.path.join(inp, "Buch", name), *kbit_hz, seconds=0.3)
        # No time left to estimate here: a second a file shows each figure.
        self.prog = install_copy(os.path.join(self.root, "prog1"), slow_names_standin(1))
        titles, figures, pane = self.watch(inp)
        self.assertEqual(figures[0], (0, 2, 0), titles)
        self.assertIn((1, 2, 50), figures, titles)
        self.assertEqual(figures, sorted(figures), titles)
        self.assertEqual([f for f in figures if f[0] < 2 and f[2] == 100], [], titles)
        self.assertIn("Gefunden: 5 | Bearbeitet: 2 | Fehler: 0", pane.text())

    def test_redirected_output_has_no_title(self):
        out = run([self.inp, self.out, "-E:" + os.path.join(self.root, "log")], exe=self.prog,
                  stdin=None, env=self.env, timeout=120)
        self.assertIn(b"Gefunden: 5 | Bearbeitet: 2 | Fehler: 0", out.stdout)
        self.assertNotIn(b"\x1b", out.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
