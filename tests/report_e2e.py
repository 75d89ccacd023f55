"""The run's report (-R:) and the exit status (-X) as a script sees them:
one JSON line for each *.mp3 entry the walk counted with what became of it
and why, then a summary; the plan with -V; kept files with -F; what a
cancel left; a report that cannot be written whole is not written; each
exit status, and 0 on every path without -X."""

import base64
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (FFMPEG, Tmux, base_env, can_mount, install_copy, make_mp3,  # noqa: E402
                         mount, progress_standin, read_log, run, standin, summary, temp_folder)

# Fails the inputs whose name holds "kaputt"; the real encoder makes the rest.
PICKY = standin('case "$IN" in *kaputt*) exit 1;; esac\nexec "%s" "$@"\n' % FFMPEG)


def read_report(path):
    """The report's objects, in their order; every line is one JSON object."""
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\n"), data[-80:]
    return [json.loads(line) for line in data.decode("utf-8").split("\n")[:-1]]


def by_input(objects):
    """{input path as bytes: file object}, the bytes taken from
    input_base64 where the path is no UTF-8."""
    files = {}
    for o in objects:
        if o["type"] == "file":
            raw = base64.b64decode(o["input_base64"]) if "input_base64" in o else o["input"].encode()
            files[raw] = o
    return files


class Report(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        self.log = os.path.join(self.root, "log.txt")
        self.report = os.path.join(self.root, "bericht.jsonl")

    def path(self, *parts):
        return os.path.join(self.inp, *parts).encode()

    def library(self):
        """Every outcome of a run: converted (one under a name that is no
        UTF-8), conforming (also the single file of a book), not identified,
        failed by the encoder and failed for an output folder that cannot be
        made."""
        for name, kbit, hz in (("01.mp3", 128, 44100), ("02.mp3", 128, 44100),
                               ("06.mp3", 128, 44100), ("07.mp3", 128, 44100),
                               ("03.mp3", 64, 22050), ("04 kaputt.mp3", 64, 22050)):
            make_mp3(os.path.join(self.inp, "Krimi", name), kbit, hz)
        shutil.copy(os.path.join(self.inp, "Krimi", "03.mp3"),
                    os.path.join(self.inp, "Krimi", "H\xf6r.mp3").encode("latin-1"))
        with open(os.path.join(self.inp, "Krimi", "05.mp3"), "wb") as f:
            f.write(b"kein MP3" * 100)
        make_mp3(os.path.join(self.inp, "Einzeln", "01.mp3"), 96, 44100)
        for name, kbit, hz in (("a.mp3", 128, 44100), ("b.mp3", 128, 44100), ("c.mp3", 64, 22050)):
            make_mp3(os.path.join(self.inp, "Versperrt", name), kbit, hz)
        os.makedirs(self.out)
        # A file where the book's output folder would be.
        with open(os.path.join(self.out, "Versperrt"), "w") as f:
            f.write("im Weg")

    def sondrel(self, *args, prog=None, stdin=b""):
        return run([self.inp, self.out, "-E:" + self.log, "-R:" + self.report] + list(args),
                   exe=prog, stdin=stdin)

    def test_every_outcome_of_a_run_with_its_reason_rates_and_log_line(self):
        self.library()
        prog = install_copy(os.path.join(self.root, "prog"), PICKY)
        res = self.sondrel("-X", prog=prog)
        self.assertEqual(res.returncode, 1, res.stdout.decode())
        objects = read_report(self.report)
        files = by_input(objects)
        out = lambda *p: os.path.join(self.out, *p)  # noqa: E731
        krimi = os.path.join(self.inp, "Krimi") + "/"
        cases = [  # input, outcome, reason, rates before, output, group
            (("Krimi", "01.mp3"), "conforming", None, (128, 44100), None, krimi),
            (("Krimi", "03.mp3"), "converted", None, (64, 22050), out("Krimi", "03.mp3"), krimi),
            (("Krimi", "04 kaputt.mp3"), "failed", "conversion_failed", (64, 22050),
             out("Krimi", "04 kaputt.mp3"), krimi),
            (("Krimi", "05.mp3"), "not_identified", None, (None, None), None, krimi),
            (("Einzeln", "01.mp3"), "conforming", None, (96, 44100), None,
             os.path.join(self.inp, "Einzeln") + "/"),
            (("Versperrt", "c.mp3"), "failed", "folder_not_created", (64, 22050),
             out("Versperrt", "c.mp3"), os.path.join(self.inp, "Versperrt") + "/"),
        ]
        for parts, outcome, reason, before, output, group in cases:
            with self.subTest(parts):
                o = files[self.path(*parts)]
                self.assertEqual((o["schema"], o["outcome"], o["reason"]), (1, outcome, reason))
                self.assertEqual((o["bitrate"], o["samplerate"]), before)
                self.assertEqual((o["output"], o["group"]), (output, group))
                copy = outcome == "converted"
                target = None if parts[0] == "Einzeln" else (128, 44100)
                self.assertEqual((o["target_bitrate"], o["target_samplerate"]),
                                 target or (96, 44100))
                self.assertEqual((o["copy_bitrate"], o["copy_samplerate"]),
                                 (128, 44100) if copy else (None, None))
        log = read_log(self.log)
        for parts in (("Krimi", "04 kaputt.mp3"), ("Krimi", "05.mp3"), ("Versperrt", "c.mp3")):
            with self.subTest("log line", file=parts):
                line = files[self.path(*parts)]["log"]
                self.assertIn(line, log)
        self.assertIsNone(files[self.path("Krimi", "03.mp3")]["log"])
        # A name that is no UTF-8: its bytes, and a text a JSON reader takes.
        odd = files[self.path("Krimi").rstrip(b"/") + b"/H\xf6r.mp3"]
        self.assertEqual(odd["outcome"], "converted")
        self.assertEqual(base64.b64decode(odd["output_base64"]),
                         os.path.join(self.out, "Krimi").encode() + b"/H\xf6r.mp3")
        self.assertIn("\ufffd", odd["input"])
        self.assertNotIn("input_base64", files[self.path("Krimi", "03.mp3")])
        # Every entry the walk counted, once; the summary last, with the screen's counters.
        self.assertEqual(len(files), 12)
        total = objects[-1]
        self.assertEqual([o["type"] for o in objects], ["file"] * 12 + ["summary"])
        found, converted, failed = summary(res.stdout.decode())
        self.assertEqual((total["found"], total["converted"], total["failed"]),
                         (found, converted, failed))
        self.assertEqual((found, converted, failed), (12, 2, 3))
        self.assertEqual(total["outcomes"], {"converted": 2, "kept": 0, "conforming": 7,
                                             "failed": 2, "not_identified": 1, "cancelled": 0})
        self.assertEqual((total["mode"], total["cancelled"], total["status"]), ("run", False, 1))
        version = subprocess.run([FFMPEG, "-version"], capture_output=True, text=True).stdout
        self.assertEqual(total["encoder_version"], version.split("\n")[0])
        self.assertGreater(total["seconds"], 0)

    def test_preview_writes_the_plan_alone_and_resume_tells_what_it_keeps(self):
        for name, kbit, hz in (("01.mp3", 128, 44100), ("02.mp3", 128, 44100),
                               ("03.mp3", 64, 22050), ("04.mp3", 64, 22050)):
            make_mp3(os.path.join(self.inp, "Buch", name), kbit, hz)
        outcomes = lambda: {k.decode(): o["outcome"]  # noqa: E731
                            for k, o in by_input(read_report(self.report)).items()}
        p = lambda n: os.path.join(self.inp, "Buch", n)  # noqa: E731
        res = self.sondrel("-V", "-X")
        self.assertEqual(res.returncode, 0)
        self.assertFalse(os.path.exists(self.out))
        self.assertFalse(os.path.exists(self.log))
        self.assertEqual(outcomes(), {p("01.mp3"): "conforming", p("02.mp3"): "conforming",
                                      p("03.mp3"): "convert", p("04.mp3"): "convert"})
        total = read_report(self.report)[-1]
        self.assertEqual((total["mode"], total["outcomes"]["convert"]), ("preview", 2))
        # One output done by an earlier run: -F keeps it, in the plan and in the run.
        os.makedirs(self.out)
        self.assertEqual(self.sondrel("-X").returncode, 0)
        os.remove(os.path.join(self.out, "Buch", "04.mp3"))
        self.sondrel("-V", "-F")
        self.assertEqual(outcomes()[p("03.mp3")], "keep")
        self.assertEqual(outcomes()[p("04.mp3")], "convert")
        self.assertEqual(self.sondrel("-F", "-X").returncode, 0)
        self.assertEqual(outcomes()[p("03.mp3")], "kept")
        self.assertEqual(outcomes()[p("04.mp3")], "converted")
        total = read_report(self.report)[-1]
        self.assertEqual((total["converted"], total["outcomes"]["kept"]), (2, 1))

    def test_a_cancel_tells_what_was_done_and_what_was_not(self):
        for name, kbit, hz in (("01.mp3", 128, 44100), ("02.mp3", 128, 44100),
                               ("06.mp3", 128, 44100), ("07.mp3", 128, 44100),
                               ("03 schnell.mp3", 64, 22050), ("04 slow.mp3", 64, 22050),
                               ("05 slow.mp3", 64, 22050)):
            make_mp3(os.path.join(self.inp, "Buch", name), kbit, hz)
        os.makedirs(self.out)
        prog = install_copy(os.path.join(self.root, "prog"),
                            progress_standin(30, on_quit="exit 0", slow_names="*slow*"))
        term = Tmux(120, 30, env=base_env())
        self.addCleanup(term.close)
        term.start(["sh", "-c", '"$0" "$@"; echo "Status $?"; sleep 30', prog, self.inp, self.out,
                    "-E:" + self.log, "-R:" + self.report, "-X", "-J:1"])
        term.wait_match(r"2 \([1-9]\d*%\)\.\.\.")
        term.cancel_run()
        term.wait_text("Status 3")
        files = {os.path.basename(k.decode()): o["outcome"]
                 for k, o in by_input(read_report(self.report)).items()}
        self.assertEqual(files, {"01.mp3": "conforming", "02.mp3": "conforming",
                                 "06.mp3": "conforming", "07.mp3": "conforming",
                                 "03 schnell.mp3": "converted", "04 slow.mp3": "cancelled",
                                 "05 slow.mp3": "cancelled"})
        total = read_report(self.report)[-1]
        self.assertEqual((total["cancelled"], total["status"], total["converted"]), (True, 3, 1))

    def test_a_report_that_cannot_be_written_whole_leaves_the_old_one(self):
        make_mp3(os.path.join(self.inp, "Buch", "01.mp3"), 128, 44100)
        make_mp3(os.path.join(self.inp, "Buch", "02.mp3"), 64, 22050)
        if not can_mount("tmpfs"):
            self.skipTest("no tmpfs can be mounted here (needs root)")
        full = mount(self.addCleanup, os.path.join(self.root, "voll"), "tmpfs", 64)
        self.report = os.path.join(full, "bericht.jsonl")
        with open(self.report, "w") as f:
            f.write("alt\n")
        with open(os.path.join(full, "fueller"), "wb") as f:
            try:
                f.write(b"x" * 128 * 1024)
            except OSError:
                pass
        os.makedirs(self.out)
        res = self.sondrel("-X")
        self.assertIn('Speichere Berichtsdatei "%s"...Fehler!' % self.report, res.stdout.decode())
        self.assertEqual(res.returncode, 1)
        with open(self.report) as f:
            self.assertEqual(f.read(), "alt\n")
        self.assertEqual(sorted(os.listdir(full)), ["bericht.jsonl", "fueller"])
        # The conversion itself went well: without -X the status stays 0.
        self.assertEqual(self.sondrel().returncode, 0)

    def test_a_report_whose_folder_turned_into_the_input_during_the_run(self):
        """While the book converts, or while the encoder is asked for its
        version just before the report is written, the report's folder
        becomes a link into the input: the report is refused, and no file
        appears in the input tree."""
        make_mp3(os.path.join(self.inp, "Buch", "01.mp3"), 128, 44100)
        make_mp3(os.path.join(self.inp, "Buch", "02.mp3"), 64, 22050)
        folder = os.path.join(self.root, "bericht")
        self.report = os.path.join(folder, "b.jsonl")
        cases = [("converting", '[ -n "$IN" ]'), ("telling the version", '[ "$1" = -version ]')]
        for name, when in cases:
            with self.subTest(name):
                shutil.rmtree(self.out, ignore_errors=True)
                os.makedirs(self.out)
                if os.path.islink(folder):
                    os.remove(folder)
                os.makedirs(folder)
                prog = install_copy(os.path.join(self.root, "prog"), standin(
                    when + ' && [ ! -L "$LINK" ] && rm -r "$LINK" && ln -s "$TARGET" "$LINK"\n'
                    'exec "%s" "$@"\n' % FFMPEG))
                res = run([self.inp, self.out, "-E:" + self.log, "-R:" + self.report, "-X"],
                          exe=prog, env=base_env(LINK=folder, TARGET=os.path.join(self.inp, "Buch")))
                text = res.stdout.decode()
                self.assertTrue(os.path.islink(folder), text)
                self.assertIn('Speichere Berichtsdatei "%s"...Fehler!\r\n'
                              "Die Berichtsdatei darf nicht im Inordner gespeichert werden!"
                              % self.report, text)
                self.assertEqual(res.returncode, 1)
                self.assertEqual(sorted(os.listdir(os.path.join(self.inp, "Buch"))),
                                 ["01.mp3", "02.mp3"])

    def test_a_report_in_the_output_folder_comes_with_it(self):
        make_mp3(os.path.join(self.inp, "Buch", "01.mp3"), 128, 44100)
        self.report = os.path.join(self.out, "bericht.jsonl")
        res = self.sondrel("-X", stdin=b"n\n")
        self.assertEqual(res.returncode, 3)
        self.assertFalse(os.path.exists(self.out))
        # Not tried where its folder was declined.
        self.assertNotIn(b"Berichtsdatei", res.stdout)
        res = self.sondrel("-X", stdin=b"j\n")
        self.assertEqual(res.returncode, 0)
        self.assertEqual(read_report(self.report)[-1]["found"], 1)

    def test_places_a_report_may_not_take(self):
        make_mp3(os.path.join(self.inp, "Buch", "01.mp3"), 128, 44100)
        os.makedirs(self.out)
        os.makedirs(os.path.join(self.root, "ordner.jsonl"))
        os.mkfifo(os.path.join(self.root, "rohr.jsonl"))
        cases = [
            ("in the input tree", os.path.join(self.inp, "Buch", "bericht.txt"),
             "Die Berichtsdatei darf nicht im Inordner gespeichert werden!"),
            ("the log", self.log, "Die Berichtsdatei darf nicht die Logdatei sein!"),
            ("a folder", os.path.join(self.root, "ordner.jsonl"),
             "Die Berichtsdatei darf kein Ordner sein!"),
            ("a fifo", os.path.join(self.root, "rohr.jsonl"),
             "Die Berichtsdatei darf kein Gerät sein!"),
            ("a missing folder", os.path.join(self.root, "fehlt", "b.jsonl"),
             'Der Ordner der Berichtsdatei "%s/" existiert nicht!' % os.path.join(self.root, "fehlt")),
            ("an MP3 among the outputs", os.path.join(self.out, "b.mp3"),
             "Die Berichtsdatei darf keine MP3-Datei sein!"),
        ]
        for name, place, message in cases:
            with self.subTest(name):
                self.report = place
                res = self.sondrel("-X")
                self.assertEqual(res.returncode, 2)
                self.assertEqual(res.stdout.decode().rstrip("\r\n").split("\r\n")[-1], message)
                self.assertEqual(os.listdir(os.path.join(self.inp, "Buch")), ["01.mp3"])
        with self.subTest("no name"):
            res = run([self.inp, self.out, "-R:", "-X"])
            self.assertEqual(res.returncode, 2)
            self.assertIn("Es wurde beim Parameter -R: keine Berichtsdatei angegeben!",
                          res.stdout.decode())
        with self.subTest("without extension"):
            self.report = os.path.join(self.root, "ohne")
            self.assertEqual(self.sondrel("-X").returncode, 0)
            self.assertEqual(read_report(self.report + ".jsonl")[-1]["type"], "summary")


class ExitStatus(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.log = os.path.join(self.root, "log.txt")
        for name, kbit, hz in (("01.mp3", 128, 44100), ("02.mp3", 128, 44100),
                               ("03.mp3", 64, 22050)):
            make_mp3(os.path.join(self.inp, "Buch", name), kbit, hz)

    def test_each_status_with_x_and_0_without(self):
        good = os.path.join(self.root, "gut")
        bad = os.path.join(self.root, "schlecht")
        failing = install_copy(os.path.join(self.root, "prog"), standin("exit 1\n"))
        missing = os.path.join(self.root, "fehlt")
        cases = [  # name, arguments, program, keys, status with -X
            ("all converted", [self.inp, good], None, b"j\n", 0),
            ("all conforming now", [self.inp, good, "-F"], None, b"", 0),
            ("preview", [self.inp, good, "-V"], None, b"", 0),
            ("help", ["-?"], None, b"", 0),
            ("a conversion failed", [self.inp, bad], failing, b"j\n", 1),
            ("unknown switch", ["-q", self.inp, good], None, b"", 2),
            ("one folder", [self.inp], None, b"", 2),
            ("input missing", [missing, good], None, b"", 2),
            ("output inside the input", [self.inp, os.path.join(self.inp, "o")], None, b"", 2),
            ("output folder declined", [self.inp, os.path.join(self.root, "neu")], None, b"n\n", 3),
        ]
        for name, args, prog, keys, status in cases:
            for x in (True, False):
                with self.subTest(name, x=x):
                    for folder in (good, bad):
                        shutil.rmtree(folder, ignore_errors=True)
                    if name == "all conforming now":
                        run([self.inp, good, "-E:" + self.log], stdin=b"j\n")
                    res = run(args + ["-E:" + self.log] + (["-X"] if x else []), exe=prog,
                              stdin=keys)
                    self.assertEqual(res.returncode, status if x else 0, res.stdout.decode())
        self.assertFalse(os.path.exists(os.path.join(self.root, "neu")))

    def test_x_also_counts_where_a_refused_command_line_ends_before_it(self):
        res = run(["-q", "-X"])
        self.assertEqual(res.returncode, 2)
        self.assertIn('Der Parameter "-Q" existiert nicht!', res.stdout.decode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
