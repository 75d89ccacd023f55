"""End-to-end tests of conversions side by side (-J:n) and of what is left
when the run is cancelled or killed: real ffmpeg for equal results, stand-in
encoders for slowness, and a terminal (tmux) for the figure."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Tmux, alive, base_env, files_below, folders_below,  # noqa: E402
                         install_copy, make_mp3, pids_in, progress_standin, rates, rates_below,
                         read_log, run, run_with_jobs, standin, summary, survivors, temp_folder,
                         text_of)

# Several groups; in each the odd ones out are converted.
TREE = {
    "A": [(128, 44100), (128, 44100), (64, 22050), (96, 32000)],
    "B": [(64, 22050), (64, 22050), (64, 22050), (128, 44100), (160, 48000)],
    "C": [(96, 44100), (96, 44100), (192, 48000)],
    "D": [(128, 44100), (128, 44100)],
}


def slow(seconds):
    """Writes its output slowly and leaves a mark with its process number, so
    that a test can tell whether it outlived the program."""
    return progress_standin(seconds, mark_pid=True, each_record='head -c $((i * 10)) "$IN" > "$OUT"',
                            on_quit='head -c 999 "$IN" > "$OUT"; exit 0', finish='cp "$IN" "$OUT"\n')


SLOW = slow(20)


# Leaves the work to a helper of its own that writes the output over and
# over: the helper outlives an encoder killed alone and creates the output
# again after it was removed.
DELEGATING = standin(
              'echo $$ >> "$PIDS"\n'
              'echo "  Duration: 00:00:20.00, start: 0.0" >&2\n'
              '( echo $BASHPID >> "$HELPERS"; while :; do cp "$IN" "$OUT"; sleep 0.05; done ) &\n'
              'wait\n')


# Works like a wrapper script that runs the real encoder as its child: the
# child ignores the request to end and waits (as an encoder blocked opening
# a fifo would); the script itself ends on it.
WRAPPER = standin('echo "  Duration: 00:00:20.00, start: 0.0" >&2\n'
                  '( trap "" TERM; echo $BASHPID >> "$HELPERS"; exec sleep 600 )\n')


def make_tree(root):
    for folder, rates_ in TREE.items():
        for i, r in enumerate(rates_):
            make_mp3(os.path.join(root, folder, f"f{i}.mp3"), *r, seconds=2.0)


class SameResults(unittest.TestCase):
    def test_several_at_once_equal_one_at_a_time(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        make_tree(inp)
        prog = install_copy(os.path.join(root, "prog"))
        results = {}
        for jobs in (1, 4):
            text, out, log = run_with_jobs(prog, inp, root, jobs)
            self.assertIn(f"Gleichzeitig: {jobs}", text)
            results[jobs] = (summary(text), rates_below(out), read_log(log, missing_ok=True))
        self.assertEqual(results[4], results[1])
        self.assertEqual(results[1][0], (14, 5, 0))
        self.assertEqual(set(results[1][1]), {"A/f2.mp3", "A/f3.mp3", "B/f3.mp3", "B/f4.mp3",
                                              "C/f2.mp3"})


class Stopped(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        os.makedirs(self.out)
        for i in range(6):
            make_mp3(os.path.join(self.inp, "Buch", f"k{i}.mp3"), 128, 44100)
        for i in range(4):
            make_mp3(os.path.join(self.inp, "Buch", f"x{i}.mp3"), 64, 22050)
        self.pids = os.path.join(self.root, "pids")
        self.prog = install_copy(os.path.join(self.root, "prog"), SLOW)
        self.env = base_env(PIDS=self.pids)

    def encoders(self):
        return pids_in(self.pids)

    def wait_running(self, n):
        """Until `n` encoders run and each has written to its output."""
        def written():
            sizes = []
            for f in files_below(self.out):
                try:
                    sizes.append(os.path.getsize(os.path.join(self.out, f)))
                except OSError:
                    pass  # renamed or removed meanwhile
            return [s for s in sizes if s > 0]
        deadline = time.monotonic() + 20
        while len(self.encoders()) < n or len(written()) < n:
            self.assertLess(time.monotonic(), deadline, "encoders did not start")
            time.sleep(0.05)

    def check_nothing_left(self, temporaries_removed=True):
        deadline = time.monotonic() + 5
        while any(alive(p) for p in self.encoders()) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual([p for p in self.encoders() if alive(p)], [], "encoder outlived sondrel")
        left = files_below(self.out)
        # No cut-short file under an output's name.
        self.assertEqual({f for f in left if not f.split("/")[-1].startswith(".")}, set(), left)
        if temporaries_removed:
            self.assertEqual(left, set())
            # The folder the run made for the outputs went with them.
            self.assertEqual(folders_below(self.out), set())
        return left

    def test_signals_stop_every_encoder_and_remove_temporaries(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig.name):
                if os.path.exists(self.pids):
                    os.remove(self.pids)
                p = subprocess.Popen([self.prog, self.inp, self.out, "-J:3",
                                      "-E:" + os.path.join(self.root, "log")],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=self.env)
                self.wait_running(3)
                p.send_signal(sig)
                self.assertEqual(p.wait(timeout=10), -sig)
                self.check_nothing_left()

    def test_signal_waits_for_the_encoders_helpers_before_removing(self):
        helpers = os.path.join(self.root, "helpers")
        prog = install_copy(os.path.join(self.root, "prog"), DELEGATING)
        p = subprocess.Popen([prog, self.inp, self.out, "-J:2", "-E:" + os.path.join(self.root, "log")],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=dict(self.env, HELPERS=helpers))
        self.wait_running(2)
        deadline = time.monotonic() + 20
        while len([f for f in files_below(self.out) if f.startswith("Buch/.")]) < 2:
            self.assertLess(time.monotonic(), deadline, "the helpers wrote nothing")
            time.sleep(0.05)
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=20), -signal.SIGTERM)
        self.assertEqual(survivors(helpers), [], "a helper of an encoder outlived sondrel")
        self.assertEqual(files_below(self.out), set())

    def test_escape_and_j_end_what_each_encoder_started(self):
        helpers = os.path.join(self.root, "helpers")
        prog = install_copy(os.path.join(self.root, "prog"), WRAPPER)
        # Half a second to obey "q" instead of five: the stop is the same.
        term = Tmux(120, 40, env=dict(self.env, HELPERS=helpers, SONDREL_STOPPFRIST_MS="500"))
        self.addCleanup(term.close)
        term.start([prog, self.inp, self.out, "-J:2", "-E:" + os.path.join(self.root, "log")])
        term.wait_match(r"Bearbeite 4 Dateien")
        deadline = time.monotonic() + 20
        while len(pids_in(helpers)) < 2:
            self.assertLess(time.monotonic(), deadline, "the wrappers started nothing")
            time.sleep(0.05)
        term.cancel_run()
        term.wait_dead()
        self.assertEqual(survivors(helpers), [], "what an encoder started outlived sondrel")
        self.assertEqual(files_below(self.out), set())

    def test_kill_9_leaves_no_encoder_and_the_next_run_clears_up(self):
        p = subprocess.Popen([self.prog, self.inp, self.out, "-J:3",
                              "-E:" + os.path.join(self.root, "log")],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=self.env)
        self.wait_running(3)
        p.kill()
        p.wait(timeout=10)
        left = self.check_nothing_left(temporaries_removed=False)
        self.assertTrue(left, "the killed encoders left no temporaries to clear up")
        # A rerun with a quick encoder removes them before it converts.
        prog = install_copy(os.path.join(self.root, "prog"), standin('cp "$IN" "$OUT"\n'))
        text = text_of(run([self.inp, self.out, "-E:" + os.path.join(self.root, "log")], exe=prog))
        self.assertEqual(summary(text), (10, 4, 0))
        self.assertEqual(files_below(self.out), {f"Buch/x{i}.mp3" for i in range(4)})

    def test_cancel_with_several_running(self):
        term = Tmux(160, 50, env=self.env)
        self.addCleanup(term.close)
        log = os.path.join(self.root, "log.txt")
        term.start([self.prog, self.inp, self.out, "-J:3", "-E:" + log])
        self.wait_running(3)
        term.cancel_run()
        screen = term.wait_dead()
        self.assertIn("Gefunden: 10 | Bearbeitet: 0 | Fehler: 0", screen)
        self.assertEqual(len(self.encoders()), 3)
        self.check_nothing_left()
        self.assertEqual(read_log(log), ["Es wurde durch den Benutzer abgebrochen!"])

    def test_stop_and_continue_take_the_encoders_along(self):
        def states():
            found = []
            for pid in self.encoders():
                with open(f"/proc/{pid}/stat") as f:
                    found.append(f.read().split(") ")[1][0])
            return found

        env = dict(self.env, SONDREL=self.prog, IN=self.inp, OUT=self.out,
                   LOG=os.path.join(self.root, "log.txt"))
        term = Tmux(160, 50, env=env)
        self.addCleanup(term.close)
        term.start(["sh"])
        term.wait_for(lambda t: t.strip(), what="prompt")
        term.send_text('"$SONDREL" "$IN" "$OUT" -J:2 -E:"$LOG"')
        term.send("Enter")
        self.wait_running(2)
        term.send("C-z")
        term.wait_text("Stopped")
        deadline = time.monotonic() + 10
        while states() != ["T", "T"]:
            self.assertLess(time.monotonic(), deadline, f"encoders not stopped: {states()}")
            time.sleep(0.05)
        term.send_text("fg")
        term.send("Enter")
        while "T" in states():
            self.assertLess(time.monotonic(), deadline + 10, f"encoders not going on: {states()}")
            time.sleep(0.05)
        term.cancel_run()
        term.wait_text("Gefunden: 10")
        self.check_nothing_left()

    def test_figure_counts_up_in_place(self):
        prog = install_copy(os.path.join(self.root, "prog"), slow(3))
        term = Tmux(160, 50, env=self.env)
        self.addCleanup(term.close)
        term.start([prog, self.inp, self.out, "-J:2", "-E:" + os.path.join(self.root, "log")])
        seen = term.watch_figures()
        self.assertEqual(seen, sorted(seen), "the figure went back")
        self.assertEqual(seen[-1], (4, 100))
        self.assertGreaterEqual(len(seen), 5, seen)
        self.assertIn("Gefunden: 10 | Bearbeitet: 4 | Fehler: 0", term.text())


class FullDisk(unittest.TestCase):
    """A small file system whose reserved blocks root may write into: the
    free space reads 0 long before writing fails."""

    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        image = os.path.join(self.root, "fs.img")
        self.out = os.path.join(self.root, "mnt")
        os.makedirs(self.out)
        with open(image, "wb") as f:
            f.truncate(2 * 1024 * 1024)
        made = subprocess.run(["mkfs.ext4", "-q", "-m", "40", image], capture_output=True)
        if os.geteuid() != 0 or made.returncode != 0 or subprocess.run(
                ["mount", "-o", "loop", image, self.out], capture_output=True).returncode != 0:
            self.skipTest("no loop mount here")
        self.addCleanup(subprocess.run, ["umount", self.out])

    def test_only_complete_outputs_are_kept_and_counted(self):
        inp = os.path.join(self.root, "in")
        # The group's target is 64/22050; two minutes of audio at it do not fit.
        for i in range(5):
            make_mp3(os.path.join(inp, "Buch", f"k{i}.mp3"), 64, 22050, seconds=1.0)
        for i in range(4):
            make_mp3(os.path.join(inp, "Buch", f"x{i}.mp3"), 128, 44100, seconds=30.0)
        prog = install_copy(os.path.join(self.root, "prog"))
        log = os.path.join(self.root, "log.txt")
        # One at a time: the tag step of a finished output needs room for a
        # second copy of it, which a neighbour filling the disk would take.
        text = text_of(run([inp, self.out, "-E:" + log, "-J:1"], exe=prog))
        found, done, failed = summary(text)
        self.assertEqual((found, done + failed), (9, 4))
        self.assertGreater(failed, 0, "everything fitted")
        self.assertGreater(done, 0, "a complete output was thrown away")
        kept = files_below(self.out) - {"lost+found"}
        self.assertEqual({f for f in kept if f.split("/")[-1].startswith(".")}, set(), kept)
        self.assertEqual(len(kept), done)
        for rel in kept:
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                                    "-of", "csv=p=0", os.path.join(self.out, rel)],
                                   capture_output=True, text=True)
            self.assertGreater(float(probe.stdout), 29.0, rel)
        self.assertEqual(len(read_log(log)), failed)

    def test_root_may_use_the_reserved_blocks(self):
        # Everything but the reserved blocks filled: an ordinary user sees 0
        # bytes, root (who runs this) still has room for a small output.
        fs = os.statvfs(self.out)
        with open(os.path.join(self.out, "filler"), "wb") as f:
            f.write(b"\0" * (fs.f_bavail * fs.f_frsize))
        fs = os.statvfs(self.out)
        self.assertEqual(fs.f_bavail, 0)
        self.assertGreater(fs.f_bfree * fs.f_frsize, 200 * 1024)
        inp = os.path.join(self.root, "in")
        for i in range(2):
            make_mp3(os.path.join(inp, "Buch", f"k{i}.mp3"), 64, 22050)
        make_mp3(os.path.join(inp, "Buch", "x.mp3"), 128, 44100)
        prog = install_copy(os.path.join(self.root, "prog"))
        text = text_of(run([inp, self.out, "-E:" + os.path.join(self.root, "log.txt")], exe=prog))
        self.assertNotIn("Zu wenig Speicherplatz", text)
        self.assertEqual(summary(text), (3, 1, 0))
        self.assertEqual(rates(os.path.join(self.out, "Buch", "x.mp3")), (64, 22050))


if __name__ == "__main__":
    unittest.main(verbosity=2)
