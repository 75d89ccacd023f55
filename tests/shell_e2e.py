"""The program shell as a user meets it: command line and messages, questions,
paged help, log file and editor launch; redirected and in a real terminal."""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (CORES, Tmux, banner, base_env, can_mount, help_lines,  # noqa: E402
                         install_copy, make_mp3, mount, program, project_version, run,
                         temp_folder, write_executable)

BANNER = banner()
HELP = help_lines()
MUST = "Es muss In- und Outordner angegeben werden!"
LOG_IN_INPUT = "Die Logdatei darf nicht im Inordner gespeichert werden!"
LOG_DEVICE = "Die Logdatei darf kein Gerät sein!"
LOG_MP3 = "Die Logdatei darf keine MP3-Datei sein!"
LOG_FOLDER = "Die Logdatei darf kein Ordner sein!"
OUT_IN_INPUT = "Der Outordner darf nicht im Inordner gespeichert werden!"
SUMMARY0 = "Gefunden: 0 | Bearbeitet: 0 | Fehler: 0"


def crlf(lines):
    return "".join(l + "\r\n" for l in lines).encode()


def settings(inp, out, log, level=2, jobs=None):
    jobs = jobs or CORES
    return ['Inordner: "%s"' % inp, 'Outordner: "%s"' % out, 'Logdatei: "%s"' % log,
            "Ordnerebene: %d" % level, "Gleichzeitig: %d" % jobs, ""]


JOBS_ERROR = "Beim Parameter -J: muss eine Zahl von 1 bis 64 angegeben werden!"


def clean_run(inp, out, log, level=2, jobs=None):
    """A run over an empty input folder into an existing output folder; at
    level 1 the input folder itself is a group and is searched."""
    walk = ['Suche MP3-Dateien in "%s"...' % inp, "Keine MP3-Dateien gefunden!"] if level == 1 else []
    return settings(inp, out, log, level, jobs) + [""] + walk + ["Alles OK!", SUMMARY0]


class Redirected(unittest.TestCase):
    """Standard output into a pipe: exact bytes, CR LF, no cursor moves, no BEL, no pause."""

    def setUp(self):
        self.d = temp_folder(self.addCleanup)
        self.inp = os.path.join(self.d, "in")
        self.out = os.path.join(self.d, "out")
        os.mkdir(self.inp)
        os.mkdir(self.out)
        self.log = os.path.join(self.d, "lauf.log")

    def assertOutput(self, result, lines):
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, crlf(BANNER + lines))
        self.assertNotIn(b"\x1b", result.stdout)
        self.assertNotIn(b"\a", result.stdout)

    def test_version_alone_wherever_it_stands(self):
        version = crlf(["sondrel " + project_version(),
                        "Es werden von MP3-Dateien Bit- und Samplerate angeglichen."])
        for args in (["--version"], ["-q", "--version"], [self.inp, self.out, " --version", "-X"]):
            with self.subTest(args):
                res = run(args, stdin=None)
                self.assertEqual((res.returncode, res.stdout), (0, version))
        self.assertEqual(os.listdir(self.out), [])

    def test_command_lines(self):
        d, inp, out = self.d, self.inp, self.out
        os.mkdir(os.path.join(d, "Musik"))
        os.mkdir(os.path.join(d, "Hörspiele"))
        os.mkdir(os.path.join(d, "Hörspiele-Neu"))
        missing = os.path.join(d, "fehlt")
        input_file = os.path.join(inp, "b1", "a.mp3")
        os.mkdir(os.path.join(inp, "b1"))
        with open(input_file, "wb") as f:
            f.write(b"Eingabe")
        audio = os.path.join(d, "Hörbuch.mp3")
        make_mp3(audio, 64, 22050)
        audio_as_text = os.path.join(d, "kapitel.txt")
        shutil.copyfile(audio, audio_as_text)
        cases = [
            ("no folders", [], HELP + [MUST]),
            ("one folder", [inp], HELP + [MUST]),
            ("three folders", [inp, out, d], HELP + [MUST]),
            ("only empty arguments", ["", "  ", "\t", "|", "||"], HELP + [MUST]),
            ("three folders in one argument", [inp + "|" + out + "|" + d], HELP + [MUST]),
            ("unknown switch", ["-q", inp, out], HELP + ['Der Parameter "-Q" existiert nicht!']),
            ("unknown switch first", ["-Q", "-?"], HELP + ['Der Parameter "-Q" existiert nicht!']),
            ("help first", ["-?", "-Q"], HELP),
            ("help -h", ["-h", inp], HELP),
            ("help -H", ["-H"], HELP),
            ("lone switch character", ["-", inp, out], HELP + ['Der Parameter "-" existiert nicht!']),
            ("-E without name", ["-E:", inp, out],
             HELP + ["Es wurde beim Parameter -E: keine Logdatei angegeben!"]),
            ("-e without name", ["-e", inp, out],
             HELP + ["Es wurde beim Parameter -E: keine Logdatei angegeben!"]),
            ("-J:0", ["-J:0", inp, out], HELP + [JOBS_ERROR]),
            ("-J:65", ["-J:65", inp, out], HELP + [JOBS_ERROR]),
            ("-J:x", ["-J:x", inp, out], HELP + [JOBS_ERROR]),
            ("-J: empty", ["-J:", inp, out], HELP + [JOBS_ERROR]),
            ("-J:-1", ["-J:-1", inp, out], HELP + [JOBS_ERROR]),
            ("help shows the log named before", ["-E:mein", "-q"],
             help_lines(log="mein.log") + ['Der Parameter "-Q" existiert nicht!']),
            ("input missing", [missing, out], ['Der Inordner "%s/" existiert nicht!' % missing]),
            ("input a file", [self._file("datei"), out],
             ['Der Inordner "%s/" existiert nicht!' % os.path.join(d, "datei")]),
            ("output is input", [inp, inp], ["Der Outordner darf nicht im Inordner gespeichert werden!"]),
            ("output below input", [os.path.join(d, "Musik"), os.path.join(d, "Musik", "Neu")],
             ["Der Outordner darf nicht im Inordner gespeichert werden!"]),
            ("slashes resolved", [d + "/in/../in//", d + "/./in/x"],
             ["Der Outordner darf nicht im Inordner gespeichert werden!"]),
            ("output a link into the input", [os.path.join(d, "Musik"), self._link("musik-link")],
             ["Der Outordner darf nicht im Inordner gespeichert werden!"]),
            ("output below a link into the input",
             [os.path.join(d, "Musik"), os.path.join(self._link("musik-link2"), "neu")],
             ["Der Outordner darf nicht im Inordner gespeichert werden!"]),
            ("log is an input file", ["-E:" + input_file, inp, out], [LOG_IN_INPUT]),
            ("log in the input folder itself", ["-E:" + os.path.join(inp, "x"), inp, out],
             [LOG_IN_INPUT]),
            ("log relative to an input current directory", ["-E:b1/neu", "../in", "../out"],
             [LOG_IN_INPUT], inp),
            ("log a link to an input file", ["-E:" + self._symlink("log.txt", input_file), inp, out],
             [LOG_IN_INPUT]),
            ("log a dangling link into the input",
             ["-E:" + self._symlink("weg.txt", os.path.join(inp, "b1", "neu.txt")), inp, out],
             [LOG_IN_INPUT]),
            ("log below a folder link into the input",
             ["-E:" + os.path.join(self._symlink("b1-link", os.path.join(inp, "b1")), "a.mp3"),
              inp, out], [LOG_IN_INPUT]),
            # Saving into a fifo would wait for a reader forever.
            ("log a fifo", ["-E:" + self._fifo("log.fifo"), inp, out], [LOG_DEVICE]),
            ("log a link to a device", ["-E:" + self._symlink("null.log", "/dev/null"), inp, out], [LOG_DEVICE]),
            ("log a second name of an input file",
             ["-E:" + self._hardlink("hart.txt", input_file), inp, out], [LOG_IN_INPUT]),
            ("log an output's name", ["-E:" + os.path.join(out, "B", "c.mp3"), inp, out], [LOG_MP3]),
            ("log an MP3 name in an output folder still to come",
             ["-E:" + os.path.join(d, "neu", "B", "c.MP3"), inp, os.path.join(d, "neu")], [LOG_MP3]),
            ("log an MP3 name below a link to the output folder",
             ["-E:" + os.path.join(self._symlink("out-link", out), "c.mp3"), inp, out], [LOG_MP3]),
            ("log an MP3 file elsewhere", ["-E:" + audio, inp, out], [LOG_MP3]),
            ("log MP3 audio under another name", ["-E:" + audio_as_text, inp, out], [LOG_MP3]),
            ("log a link to MP3 audio", ["-E:" + self._symlink("zeiger.txt", audio), inp, out],
             [LOG_MP3]),
            # The run would happen, and what it logged be lost at its end.
            ("log a folder", ["-E:" + self._folder("L.log"), inp, out], [LOG_FOLDER]),
            ("log a link to a folder", ["-E:" + self._symlink("ordner.log", os.path.join(d, "Musik")),
                                        inp, out], [LOG_FOLDER]),
            ("log in a missing folder", ["-E:" + os.path.join(missing, "lauf.log"), inp, out],
             ['Der Ordner der Logdatei "%s/" existiert nicht!' % missing]),
            ("log a link into a missing folder",
             ["-E:" + self._symlink("weit.log", os.path.join(missing, "tief", "x.log")), inp, out],
             ['Der Ordner der Logdatei "%s/tief/" existiert nicht!' % missing]),
            ("log in a missing folder below the output folder",
             ["-E:" + os.path.join(out, "neu", "lauf.log"), inp, out],
             ['Der Ordner der Logdatei "%s/neu/" existiert nicht!' % out]),
        ]
        audio_bytes = {}
        for path in (audio, audio_as_text):
            with open(path, "rb") as f:
                audio_bytes[path] = f.read()
        for name, args, lines, *cwd in cases:
            with self.subTest(name):
                self.assertOutput(run(args, cwd=cwd[0] if cwd else d, stdin=None), lines)
        with open(input_file, "rb") as f:
            self.assertEqual(f.read(), b"Eingabe", "the input file is whole")
        self.assertFalse(os.path.exists(os.path.join(inp, "b1", "neu.txt")))
        self.assertFalse(os.path.exists(os.path.join(inp, "b1", "neu.log")))
        for path, data in audio_bytes.items():
            with open(path, "rb") as f:
                self.assertEqual(f.read(), data, "the audio is whole")

    def test_letter_case_makes_other_folders(self):
        d = self.d
        os.mkdir(os.path.join(d, "Musik"))
        os.mkdir(os.path.join(d, "Hörspiele"))
        cases = [
            ("output below input, upper case", os.path.join(d, "Musik"), os.path.join(d, "MUSIK", "x")),
            ("output beside input, lower case", os.path.join(d, "Musik"), os.path.join(d, "musik")),
            ("output below input, umlaut upper case", os.path.join(d, "Hörspiele"),
             os.path.join(d, "HÖRSPIELE", "neu")),
        ]
        for name, inp, out in cases:
            with self.subTest(name):
                text = run(["-E:l", inp, out], cwd=d, stdin=None).stdout.decode("utf-8")
                self.assertNotIn("darf nicht im Inordner", text)
                self.assertIn('Soll der Outordner "%s/" angelegt werden, (J/N)? J' % out, text)
                self.assertFalse(os.path.exists(out), "the question was declined")

    def _made(self, name, make):
        """`name` in the test's folder, made by `make(path)`."""
        p = os.path.join(self.d, name)
        make(p)
        return p

    def _link(self, name):
        os.makedirs(os.path.join(self.d, "Musik", "Sub"), exist_ok=True)
        return self._symlink(name, os.path.join(self.d, "Musik", "Sub"))

    def _symlink(self, name, target):
        return self._made(name, lambda p: os.symlink(target, p))

    def _fifo(self, name):
        return self._made(name, os.mkfifo)

    def _folder(self, name):
        return self._made(name, os.mkdir)

    def _hardlink(self, name, target):
        return self._made(name, lambda p: os.link(target, p))

    def _file(self, name):
        return self._made(name, lambda p: open(p, "w").close())

    def test_runs_that_start(self):
        d, inp, out = self.d, self.inp, self.out
        hyphen = os.path.join(d, "Hörspiele-Neu")
        os.mkdir(hyphen)
        rel = lambda p: os.path.join(d, p)  # noqa: E731
        cases = [
            ("-E relative, extension added", ["-E:protokoll", inp, out], inp, out, "protokoll.log", 2),
            ("-E without colon keeps extension", ["-Eprotokoll.txt", inp, out], inp, out, "protokoll.txt", 2),
            ("-E with folder", ["-E:" + rel("logs/lauf"), inp, out], inp, out, rel("logs/lauf.log"), 2),
            ("later -E wins", ["-E:a", "-E:b.txt", inp, out], inp, out, "b.txt", 2),
            ("-O:0", ["-O:0", "-E:l", inp, out], inp, out, "l.log", 1),
            ("-O:7", ["-O:7", "-E:l", inp, out], inp, out, "l.log", 3),
            ("-O:x", ["-O:x", "-E:l", inp, out], inp, out, "l.log", 2),
            ("-O:", ["-O:", "-E:l", inp, out], inp, out, "l.log", 2),
            ("-O:12", ["-O:12", "-E:l", inp, out], inp, out, "l.log", 1),
            ("-O12", ["-O12", "-E:l", inp, out], inp, out, "l.log", 3),
            ("-O:-1", ["-O:-1", "-E:l", inp, out], inp, out, "l.log", 2),
            ("-o:3 lower case", ["-o:3", "-E:l", inp, out], inp, out, "l.log", 3),
            ("folders in one argument", ["-E:l", inp + "|" + out], inp, out, "l.log", 2),
            ("blanks around arguments", ["-E:l", "  " + inp + "\t", " " + out], inp, out, "l.log", 2),
            ("folder with hyphen", ["-E:l", hyphen, out], hyphen, out, "l.log", 2),
            ("output beside input with common prefix", ["-E:l", inp, inp + "Neu"], inp, inp + "Neu", "l.log", 2),
            ("log in the output folder", ["-E:" + rel("out/lauf.txt"), inp, out], inp, out,
             rel("out/lauf.txt"), 2),
        ]
        os.mkdir(inp + "Neu")
        os.mkdir(rel("logs"))
        for name, args, i, o, log, level in cases:
            with self.subTest(name):
                self.assertOutput(run(args, cwd=d, stdin=None), clean_run(i + "/", o + "/", log, level))
        for jobs in ("1", "3", "64", "07"):
            with self.subTest("-J:" + jobs):
                self.assertOutput(run(["-j:" + jobs, "-E:l", inp, out], cwd=d, stdin=None),
                                  clean_run(inp + "/", out + "/", "l.log", jobs=int(jobs)))

    def test_relative_input_is_shown_absolute(self):
        r = run([".", "../out", "-E:../l"], cwd=self.inp, stdin=None)
        self.assertOutput(r, clean_run(self.inp + "/", self.out + "/", "../l.log"))

    def test_relative_log_lies_in_current_directory(self):
        old = os.path.join(self.d, "protokoll.log")
        open(old, "w").close()
        r = run(["-E:protokoll", self.inp, self.out], cwd=self.d, stdin=None)
        self.assertOutput(r, clean_run(self.inp + "/", self.out + "/", "protokoll.log"))
        self.assertFalse(os.path.exists(old))

    def test_default_log_beside_program(self):
        exe = install_copy(os.path.join(self.d, "bin"))
        log = os.path.join(self.d, "bin", "sondrel.log")
        with open(log, "w") as f:
            f.write("alt\r\n")
        r = run([self.inp, self.out], cwd="/", stdin=None, exe=exe)
        self.assertOutput(r, clean_run(self.inp + "/", self.out + "/", log))
        self.assertFalse(os.path.exists(log), "an empty run deletes the old log")

    def test_missing_encoder_although_on_path(self):
        exe = install_copy(os.path.join(self.d, "bin"), encoder=False)
        fake = os.path.join(self.d, "pfad")
        os.mkdir(fake)
        write_executable(os.path.join(fake, "ffmpeg"), "#!/bin/sh\nexit 0\n")
        env = base_env(PATH=fake + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        r = run([self.inp, self.out], cwd=self.d, stdin=None, exe=exe, env=env)
        self.assertOutput(r, ['Das Konvertierungsprogramm "%s" existiert nicht!'
                              % os.path.join(self.d, "bin", "ffmpeg")])

    def test_questions_answered_from_pipe(self):
        q = 'Soll der Outordner "%s/" angelegt werden, (J/N)? '
        cases = [
            ("n then Enter declines", b"n\r", "JN", False),
            ("end of input is Escape", b"", "J", False),
            ("n then end of input", b"n", "JN", False),
            ("other keys are ignored", b"x1 \r", "J", True),
            ("LF is Enter", b"\n", "J", True),
            ("upper-case N", b"N\r", "JN", False),
            ("n, j, Enter", b"nj\r", "JNJ", True),
            ("Escape byte", b"\x1b", "J", False),
            ("umlaut and Enter", "ä\r".encode(), "J", True),
        ]
        for number, (name, keys, shown, created) in enumerate(cases):
            with self.subTest(name):
                target = os.path.join(self.d, "neu%d" % number, "unter")
                r = run(["-E:l", self.inp, target], cwd=self.d, stdin=keys)
                head = settings(self.inp + "/", target + "/", "l.log")
                tail = ["", "Alles OK!", SUMMARY0] if created else []
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stdout, crlf(BANNER + head) + (q % target + shown).encode() + b"\r\n"
                                 + crlf(tail))
                self.assertEqual(os.path.isdir(target), created)

    def test_answer_lines_ending_in_cr_lf(self):
        """An answer file with CR LF line ends: each line end is one Enter,
        so the second answer reaches the second question."""
        os.mkdir(os.path.join(self.inp, "A"))
        with open(os.path.join(self.inp, "A", "kaputt.mp3"), "w") as f:
            f.write("no audio\n")
        target = os.path.join(self.d, "neu")
        r = run(["-E:" + self.log, self.inp, target], cwd=self.d, stdin=b"j\r\nn\r\n")
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"angelegt werden, (J/N)? JJ\r\n", r.stdout)
        self.assertIn(b"Soll die Logdatei ge\xc3\xb6ffnet werden, (J/N)? JN\r\n", r.stdout)

    def test_output_folder_cannot_be_made(self):
        blocker = self._file("block")
        target = os.path.join(blocker, "neu")
        r = run(["-E:l", self.inp, target], cwd=self.d, stdin=b"\r")
        q = 'Soll der Outordner "%s/" angelegt werden, (J/N)? J' % target
        self.assertEqual(r.stdout, crlf(BANNER + settings(self.inp + "/", target + "/", "l.log")
                                        + [q, "Der Outordner konnte nicht angelegt werden!"]))

    def test_declined_question_leaves_old_log(self):
        log = os.path.join(self.d, "alt.log")
        with open(log, "wb") as f:
            f.write(b"alt\r\n")
        run(["-E:" + log, self.inp, os.path.join(self.d, "neu")], stdin=b"n\r")
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"alt\r\n")

    def test_read_only_old_log_deleted_by_unprivileged_user(self):
        log = os.path.join(self.d, "alt.log")
        with open(log, "w") as f:
            f.write("alt\r\n")
        os.chown(log, 65534, 65534)
        os.chmod(log, 0o444)
        r = run(["-E:" + log, self.inp, self.out], stdin=None, as_nobody=True)
        self.assertOutput(r, clean_run(self.inp + "/", self.out + "/", log))
        self.assertFalse(os.path.exists(log))

    def test_odd_command_lines_end_cleanly(self):
        d = self.d
        long_name = "a" * 5000
        cases = [
            ("very long relative path", [long_name, self.out],
             ['Der Inordner "%s/%s/" existiert nicht!' % (d, long_name)]),
            ("very deep path", ["/".join(["x"] * 3000), self.out],
             ['Der Inordner "%s/%s/" existiert nicht!' % (d, "/".join(["x"] * 3000))]),
        ]
        for name, args, lines in cases:
            with self.subTest(name):
                self.assertOutput(run(args, cwd=d, stdin=None), lines)
        with self.subTest("invalid UTF-8 folder"):
            r = run([b"\xff\xfe", self.out], cwd=d, stdin=None)
            self.assertEqual(r.stdout, crlf(BANNER) + b'Der Inordner "' + d.encode() + b'/\xff\xfe/" existiert nicht!\r\n')
        with self.subTest("invalid UTF-8 switch"):
            r = run([b"-\xff\xc3", self.inp, self.out], cwd=d, stdin=None)
            self.assertEqual(r.stdout, crlf(BANNER + HELP) + b'Der Parameter "-\xff\xc3" existiert nicht!\r\n')
        with self.subTest("umlaut switch made upper case"):
            r = run(["-ä", self.inp, self.out], cwd=d, stdin=None)
            self.assertOutput(r, HELP + ['Der Parameter "-Ä" existiert nicht!'])

    def test_current_directory_gone(self):
        script = 'mkdir weg && cd weg && rmdir ../weg && exec "$0" "$@"'
        r = subprocess.run(["sh", "-c", script, program(), ".", self.out], cwd=self.d,
                           stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, crlf(BANNER + ["Der aktuelle Ordner kann nicht bestimmt werden!"]))

    def test_unreadable_current_directory(self):
        closed = os.path.join(self.d, "zu")
        os.mkdir(closed)
        os.chmod(closed, 0)
        # The program starts inside the folder it may not read or enter again.
        cases = [
            ("as input", [".", "-E:" + self.log, os.path.join(self.d, "neu")],
             ['Der Inordner "%s/" kann nicht gelesen werden!' % closed]),
            ("output relative to it", [self.inp, "../neu", "-E:" + self.log],
             settings(self.inp + "/", self.d + "/neu/", self.log)
             + ['Soll der Outordner "%s/neu/" angelegt werden, (J/N)? J' % self.d, "",
                "Alles OK!", SUMMARY0]),
        ]
        for name, args, lines in cases:
            with self.subTest(name):
                r = run(args, cwd=closed, stdin=b"\r", as_nobody=True)
                self.assertOutput(r, lines)

    def test_closed_streams(self):
        with self.subTest("stdout a pipe whose reader has gone"):
            r = subprocess.run(["sh", "-c", '{ sleep 0.3; "$0" -?; echo "rc=$?" >&2; } | true', program()],
                               stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
            self.assertEqual(r.stderr, b"rc=0\n")
        with self.subTest("stdout closed"):
            r = subprocess.run(["sh", "-c", '"$0" -? >&-; echo "rc=$?"', program()],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30)
            self.assertEqual(r.stdout, b"rc=0\n")
        with self.subTest("stdout a full device"):
            r = subprocess.run(["sh", "-c", '"$0" -? > /dev/full; echo "rc=$?"', program()],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30)
            self.assertEqual(r.stdout, b"rc=0\n")
        with self.subTest("stdin closed answers as Escape"):
            target = os.path.join(self.d, "neu")
            r = subprocess.run(["sh", "-c", 'exec "$0" "$@" <&-', program(), "-E:l", self.inp, target],
                               cwd=self.d, stdout=subprocess.PIPE, timeout=30)
            self.assertTrue(r.stdout.endswith(b"(J/N)? J\r\n"), r.stdout)
            self.assertFalse(os.path.exists(target))


STAND_IN = """#!/bin/sh
# Records the arguments it got (NUL-separated) and the terminal mode.
printf '%s\\0' "$@" > "$REC.args"
if [ -t 0 ]; then stty -a > "$REC.stty" 2>&1; fi
echo fertig > "$REC.done"
"""


def recorded(rec, timeout=10):
    """The arguments a stand-in recorded, waiting for it to finish."""
    end = time.time() + timeout
    while not os.path.exists(rec + ".done"):
        if time.time() > end:
            return None
        time.sleep(0.05)
    with open(rec + ".args", "rb") as f:
        return f.read().split(b"\0")[:-1]


class MountedFolders(unittest.TestCase):
    """The input folder reached by another path than its own: a bind mount,
    a case-blind file system. Needs root, which the tests run as."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("mounting needs root")
        self.d = temp_folder(self.addCleanup)

    def mount(self, *args):
        point = os.path.join(self.d, "mnt%d" % len(os.listdir(self.d)))
        os.mkdir(point)
        done = subprocess.run(["mount"] + list(args) + [point], capture_output=True)
        if done.returncode != 0:
            self.skipTest("cannot mount here: " + done.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", point])
        return point

    def check_refused(self, inp, ways_in):
        out = os.path.join(self.d, "out")
        os.makedirs(out, exist_ok=True)
        for way in ways_in:
            cases = [("output", [os.path.join(way, "neu"), "-E:" + os.path.join(self.d, "l")],
                      OUT_IN_INPUT),
                     ("log", [out, "-E:" + os.path.join(way, "lauf.txt")], LOG_IN_INPUT),
                     ("report", [out, "-E:" + os.path.join(self.d, "l"),
                                 "-R:" + os.path.join(way, "b.jsonl")],
                      "Die Berichtsdatei darf nicht im Inordner gespeichert werden!")]
            for what, args, message in cases:
                with self.subTest(what, way=way):
                    result = run([inp] + args, cwd=self.d, stdin=None)
                    self.assertEqual(result.stdout, crlf(BANNER + [message]))
        self.assertEqual(os.listdir(inp), ["a"])

    def test_bind_mount_of_the_input_folder(self):
        inp = os.path.join(self.d, "in")
        os.makedirs(os.path.join(inp, "a"))
        bound = self.mount("--bind", inp)
        self.check_refused(inp, [bound, os.path.join(bound, "a")])

    def test_bind_mount_of_a_folder_inside_the_input(self):
        # No path shows it; the walk, which takes the folders' identities, does.
        inp = os.path.join(self.d, "in")
        os.makedirs(os.path.join(inp, "a"))
        bound = self.mount("--bind", os.path.join(inp, "a"))
        out = os.path.join(self.d, "out")
        os.makedirs(out)
        for what, place, message in (
                ("log", "-E:", LOG_IN_INPUT),
                ("report", "-R:", "Die Berichtsdatei darf nicht im Inordner gespeichert werden!")):
            with self.subTest(what):
                args = [inp, out, "-E:" + os.path.join(self.d, "l"), place + os.path.join(bound, "x.txt")]
                result = run(args, cwd=self.d, stdin=None)
                self.assertEqual(result.stdout.split(b"\r\n")[-2], message.encode())
                self.assertEqual(os.listdir(os.path.join(inp, "a")), [])

    def test_case_blind_file_system(self):
        image = os.path.join(self.d, "fat.img")
        with open(image, "wb") as f:
            f.truncate(4 * 1024 * 1024)
        if shutil.which("mkfs.vfat") is None:
            self.skipTest("mkfs.vfat missing (dosfstools)")
        subprocess.run(["mkfs.vfat", image], check=True, capture_output=True)
        stick = self.mount("-o", "loop", image)
        inp = os.path.join(stick, "Hoerbuch")
        os.makedirs(os.path.join(inp, "a"))
        self.check_refused(inp, [os.path.join(stick, "HOERBUCH"), os.path.join(stick, "hoerBUCH", "A")])


class LogAndEditor(unittest.TestCase):
    """Runs that log a line (a file that is no MP3 stream): the log's bytes and the editor."""

    def setUp(self):
        self.d = temp_folder(self.addCleanup)
        self.inp = os.path.join(self.d, "in")
        self.out = os.path.join(self.d, "out")
        os.makedirs(os.path.join(self.inp, "a"))
        os.mkdir(self.out)
        for root in (self.d, self.inp, os.path.join(self.inp, "a"), self.out):
            os.chmod(root, 0o777)
        self.bad = os.path.join(self.inp, "a", "Hörspiel ä.mp3")
        with open(self.bad, "wb") as f:
            f.write(b"kein MP3" * 100)
        self.line = 'Die Datei "%s" konnte nicht identifiziert werden!' % self.bad
        self.bin = os.path.join(self.d, "bin")
        os.mkdir(self.bin)
        self.rec = os.path.join(self.d, "aufruf")

    def sondrel(self, log, stdin, env=None, as_nobody=False):
        return run(["-E:" + log, self.inp, self.out], cwd=self.d, stdin=stdin, env=env, as_nobody=as_nobody)

    def test_log_bytes_and_console(self):
        log = os.path.join(self.d, "lauf.log")
        r = self.sondrel(log, b"n\r")
        with open(log, "rb") as f:
            self.assertEqual(f.read(), (self.line + "\r\n").encode())
        self.assertIn(('\r\nSpeichere Logdatei "%s"...OK.\r\n' % log).encode(), r.stdout)
        self.assertTrue(r.stdout.endswith("Gefunden: 1 | Bearbeitet: 0 | Fehler: 1\r\n"
                                          "Soll die Logdatei geöffnet werden, (J/N)? JN\r\n".encode()),
                        r.stdout)
        self.assertNotIn(b"\a", r.stdout)

    def test_read_only_old_log_overwritten_by_unprivileged_user(self):
        log = os.path.join(self.d, "lauf.log")
        with open(log, "w") as f:
            f.write("alte Zeile, die viel länger ist als die neue " * 20)
        os.chown(log, 65534, 65534)
        os.chmod(log, 0o444)
        r = self.sondrel(log, b"n\r", as_nobody=True)
        self.assertIn(b"...OK.\r\n", r.stdout)
        with open(log, "rb") as f:
            self.assertEqual(f.read(), (self.line + "\r\n").encode())

    def test_default_log_of_an_installed_program(self):
        """In a program folder its user cannot write to (an installed program),
        the log goes to the user's state folder, which is made when missing."""
        lib = os.path.join(self.d, "lib")
        exe = install_copy(lib)  # root's folder, 0755
        home = os.path.join(self.d, "home")
        state = os.path.join(self.d, "state")
        for folder in (home, state):
            os.mkdir(folder)
            os.chown(folder, 65534, 65534)
        in_home = os.path.join(home, ".local", "state", "sondrel", "sondrel.log")
        cases = [
            ("XDG_STATE_HOME", dict(HOME=home, XDG_STATE_HOME=state),
             os.path.join(state, "sondrel", "sondrel.log")),
            ("HOME without XDG_STATE_HOME", dict(HOME=home, XDG_STATE_HOME=None), in_home),
            ("relative XDG_STATE_HOME counts as unset", dict(HOME=home, XDG_STATE_HOME="rel"), in_home),
            ("program folder writable: beside the program", dict(HOME=home, XDG_STATE_HOME=state),
             os.path.join(lib, "sondrel.log")),
        ]
        for name, env, log in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(home, ".local"), ignore_errors=True)
                shutil.rmtree(os.path.join(state, "sondrel"), ignore_errors=True)
                if log.startswith(lib):
                    os.chown(lib, 65534, 65534)
                r = run([self.inp, self.out], cwd=self.d, stdin=b"n\r", env=base_env(**env),
                        exe=exe, as_nobody=True)
                self.assertIn(('Logdatei: "%s"\r\n' % log).encode(), r.stdout)
                self.assertIn(('Speichere Logdatei "%s"...OK.\r\n' % log).encode(), r.stdout)
                with open(log, "rb") as f:
                    self.assertEqual(f.read(), (self.line + "\r\n").encode())
                if not log.startswith(lib):
                    self.assertFalse(os.path.exists(os.path.join(lib, "sondrel.log")))

    def test_log_that_cannot_be_made_is_refused_at_the_start(self):
        """Before the run, not after it: a log in a folder that is missing
        or that its user may not write to, where no log exists yet."""
        folder = os.path.join(self.d, "gesperrt")
        os.mkdir(folder)
        os.chmod(folder, 0o755)  # root's: nobody may make no file there
        old = os.path.join(folder, "alt.log")
        with open(old, "w") as f:
            f.write("alt\r\n")
        cases = [("missing folder", os.path.join(self.d, "fehlt", "lauf.log"), False,
                  'Der Ordner der Logdatei "%s/fehlt/" existiert nicht!' % self.d),
                 ("folder nobody may write", os.path.join(folder, "lauf.log"), True,
                  'Die Logdatei "%s/lauf.log" kann nicht angelegt werden!' % folder)]
        for name, log, as_nobody, message in cases:
            with self.subTest(name):
                r = self.sondrel(log, b"\r", as_nobody=as_nobody)
                self.assertEqual(r.stdout, crlf(BANNER + [message]))
                self.assertFalse(os.path.exists(log))
        with self.subTest("an old log nobody may write over is no reason to refuse the run"):
            r = self.sondrel(old, b"n\r", as_nobody=True)
            self.assertIn(b"Gefunden: 1 | Bearbeitet: 0 | Fehler: 1\r\n", r.stdout)

    def test_log_in_the_output_folder_still_to_be_made(self):
        """The output folder is made before the walk, so its log may lie in it."""
        out = os.path.join(self.d, "neu")
        log = os.path.join(out, "lauf.log")
        r = run(["-E:" + log, self.inp, out], cwd=self.d, stdin=b"j\rn\r")
        self.assertIn(('Speichere Logdatei "%s"...OK.\r\n' % log).encode(), r.stdout)
        with open(log, "rb") as f:
            self.assertEqual(f.read(), (self.line + "\r\n").encode())

    def test_failed_save_offers_no_log(self):
        """The old log, which nobody may neither change nor replace, stays as
        it was and is not offered: it holds another run's lines."""
        folder = os.path.join(self.d, "gesperrt")
        os.mkdir(folder)
        log = os.path.join(folder, "lauf.log")
        with open(log, "w") as f:
            f.write("alt\r\n")
        os.chmod(log, 0o444)
        os.chmod(folder, 0o755)
        r = self.sondrel(log, b"j\r", as_nobody=True)
        self.assertTrue(r.stdout.endswith(('Speichere Logdatei "%s"...Fehler!\r\n'
                                           "Gefunden: 1 | Bearbeitet: 0 | Fehler: 1\r\n" % log).encode()),
                        r.stdout)
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"alt\r\n")

    @unittest.skipUnless(can_mount("tmpfs"), "mounting a file system needs root")
    def test_log_on_a_full_disk_is_whole_or_not_there(self):
        """No empty or cut log: a new one is removed again, an old one keeps
        its bytes; neither is offered."""
        for i in range(60):
            with open(os.path.join(self.inp, "a", "kaputt %02d %s.mp3" % (i, "x" * 80)), "wb") as f:
                f.write(b"kein MP3")
        disk = mount(self.addCleanup, os.path.join(self.d, "voll"), "tmpfs", 64)
        old = os.path.join(disk, "alt.log")
        with open(old, "wb") as f:
            f.write(b"alte Zeile\r\n" * 10)
        filler = os.open(os.path.join(disk, "fueller"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        os.close(filler)
        for name, log in (("new log", os.path.join(disk, "neu.log")), ("old log", old)):
            with self.subTest(name):
                r = self.sondrel(log, b"j\r")
                self.assertTrue(r.stdout.endswith(
                    ('Speichere Logdatei "%s"...Fehler!\r\n'
                     "Gefunden: 61 | Bearbeitet: 0 | Fehler: 61\r\n" % log).encode()), r.stdout)
        self.assertFalse(os.path.exists(os.path.join(disk, "neu.log")))
        with open(old, "rb") as f:
            self.assertEqual(f.read(), b"alte Zeile\r\n" * 10)

    def test_xdg_open_in_graphical_session(self):
        write_executable(os.path.join(self.bin, "xdg-open"), STAND_IN)
        env = base_env(PATH=self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"), DISPLAY=":99",
                       REC=self.rec, VISUAL="false", EDITOR="false")
        for name in ["lauf.log", 'mein "Log" mit $HOME und `id` und \'x\'.txt', "-strich.log"]:
            with self.subTest(name):
                for suffix in (".args", ".done"):
                    if os.path.exists(self.rec + suffix):
                        os.unlink(self.rec + suffix)
                self.sondrel(name, b"\r", env=env)
                self.assertEqual(recorded(self.rec), [os.path.join(self.d, name).encode()])

    def test_no_editor_without_terminal(self):
        write_executable(os.path.join(self.bin, "editor"), STAND_IN)
        env = base_env(DISPLAY=None, WAYLAND_DISPLAY=None, REC=self.rec,
                       VISUAL=os.path.join(self.bin, "editor"))
        r = self.sondrel(os.path.join(self.d, "lauf.log"), b"\r", env=env)
        self.assertTrue(r.stdout.endswith("(J/N)? J\r\n".encode()))
        self.assertIsNone(recorded(self.rec, timeout=0.5))

    def test_terminal_editor_from_visual_and_editor(self):
        editor = os.path.join(self.bin, "mein editor")
        write_executable(editor, STAND_IN)
        quoted = "'%s'" % editor
        log = os.path.join(self.d, 'Log mit "Anführung" und $HOME.txt')
        cases = [
            ("VISUAL with an option", {"VISUAL": quoted + " --zeile 1", "EDITOR": "false"},
             [b"--zeile", b"1", log.encode()]),
            ("EDITOR when VISUAL is unset", {"VISUAL": None, "EDITOR": quoted}, [log.encode()]),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                for suffix in (".args", ".done", ".stty"):
                    if os.path.exists(self.rec + suffix):
                        os.unlink(self.rec + suffix)
                env = base_env(DISPLAY=None, WAYLAND_DISPLAY=None, REC=self.rec, **extra)
                t = Tmux(120, 30, env=env, cwd=self.d)
                self.addCleanup(t.close)
                t.start([program(), "-E:" + log, self.inp, self.out])
                t.wait_text("Soll die Logdatei geöffnet werden, (J/N)? J")
                t.send("Enter")
                t.wait_dead()
                self.assertEqual(recorded(self.rec), expected)
                with open(self.rec + ".stty") as f:
                    mode = f.read().split()
                self.assertIn("echo", mode, "the editor gets the terminal in its normal mode")
                self.assertIn("icanon", mode)


class Terminal(unittest.TestCase):
    """What a user sees in a terminal (tmux pane of fixed size)."""

    def setUp(self):
        self.d = temp_folder(self.addCleanup)
        self.inp = os.path.join(self.d, "in")
        os.mkdir(self.inp)

    def tmux(self, width=80, height=24, env=None):
        t = Tmux(width, height, env=env or base_env(), cwd=self.d)
        self.addCleanup(t.close)
        return t

    def question_line(self, t, target):
        prefix = 'Soll der Outordner "%s/" angelegt werden, (J/N)? ' % target
        t.wait_text(prefix)
        line = [l for l in t.screen() if l.startswith(prefix)][0]
        return prefix, line[len(prefix):]

    def test_answer_letter_changes_in_place(self):
        target = os.path.join(self.d, "neu")
        # The shell shows the exit code once the program has ended.
        t = self.tmux(width=120).start(["sh", "-c", '"$0" "$@"; echo "Ende $?"', program(), "-E:l",
                                        self.inp, target])
        prefix, shown = self.question_line(t, target)
        self.assertEqual(shown, "J")
        x, y = t.cursor()
        self.assertEqual((x, t.screen()[y]), (len(prefix), prefix + "J"), "cursor stands on the letter")
        for key, expect in [("n", "N"), ("x", "N"), ("Up", "N"), ("F5", "N"), ("j", "J"),
                            ("ü", "J"), ("N", "N")]:
            before = self.question_line(t, target)[1]
            t.send(key)
            if expect != before:
                t.wait_text(prefix + expect)
            else:
                t.settle(0.3)  # a key that must change nothing
            self.assertEqual(self.question_line(t, target)[1], expect, "after key %s" % key)
            t.wait_for(lambda s: t.cursor() == (x, y), what="cursor back on the letter")
        t.send("Escape")
        t.wait_text("Ende 0")
        self.assertEqual(self.question_line(t, target)[1], "N", "Escape leaves the letter shown")
        self.assertFalse(os.path.exists(target))

    def test_enter_accepts_and_run_goes_on(self):
        target = os.path.join(self.d, "neu")
        t = self.tmux(width=120).start([program(), "-E:l", self.inp, target])
        self.question_line(t, target)
        t.send("n")
        t.send("j")
        t.send("Enter")
        t.wait_text(SUMMARY0)
        t.wait_dead()
        self.assertTrue(os.path.isdir(target))
        screen = t.screen()
        i = screen.index(SUMMARY0)
        self.assertEqual(screen[i - 2:i], ["", "Alles OK!"])
        self.assertEqual(self.question_line(t, target)[1], "J")

    def test_cancelled_run_logs_and_offers_the_log(self):
        target = os.path.join(self.d, "neu")
        log = os.path.join(self.d, "lauf.log")
        t = self.tmux(width=120).start([program(), "-E:" + log, self.inp, target])
        self.question_line(t, target)
        t.send("Enter", "Escape")  # Escape waits while the walk begins
        t.wait_text("Soll die Logdatei geöffnet werden, (J/N)? J")
        screen = [l for l in t.screen() if l]
        i = screen.index('Speichere Logdatei "%s"...OK.' % log)
        self.assertEqual(screen[i:i + 4], ['Speichere Logdatei "%s"...OK.' % log,
                                           "Es wurde durch den Benutzer abgebrochen!", SUMMARY0,
                                           "Soll die Logdatei geöffnet werden, (J/N)? J"])
        t.send("n", "Enter")
        t.wait_dead()
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"Es wurde durch den Benutzer abgebrochen!\r\n")

    def test_long_question_wraps_and_letter_stays_in_place(self):
        target = os.path.join(self.d, "x" * 70)
        t = self.tmux(width=60).start([program(), "-E:l", self.inp, target])
        t.wait_text("(J/N)? J")
        x, y = t.cursor()
        t.send("n")
        t.wait_text("(J/N)? N")
        self.assertEqual(t.cursor(), (x, y))
        self.assertNotIn("(J/N)? NJ", t.text())
        t.send("Escape")
        t.wait_dead()

    def help_pauses(self, height):
        """Runs the help in a window of `height` lines; returns, for each pause,
        the help line written last before it."""
        t = self.tmux(width=100, height=height).start([program(), "-?"])
        pauses = []
        prompt = "Taste drücken zum Fortsetzen..."

        def paused(_):
            # Waiting for a key: the cursor stands right behind the prompt.
            x, y = t.cursor()
            return t.screen()[y] == prompt and x == len(prompt)

        for _ in range(20):
            t.wait_for(lambda s: t.dead() or paused(s), what="pause or end")
            if t.dead():
                break
            lines = [l for l in t.screen() if l]
            self.assertEqual(lines[-1], "Taste drücken zum Fortsetzen...")
            pauses.append(lines[-2] if len(lines) > 1 else "")
            shown = t.text()
            t.send("x")
            t.wait_for(lambda s: t.dead() or s != shown, what="the key to take effect")
            self.assertFalse(any("Fortsetzen...x" in l for l in t.screen()), "the key is not echoed")
        t.wait_dead()
        return t, pauses

    def test_help_paging(self):
        with self.subTest("40 lines: no pause, umlauts shown"):
            t, pauses = self.help_pauses(40)
            self.assertEqual(pauses, [])
            screen = [l for l in t.screen()]
            start = screen.index(BANNER[1])
            self.assertEqual(screen[start:start + 4 + len(HELP)],
                             [l.rstrip() for l in BANNER[1:] + HELP])
        with self.subTest("10 lines: pauses before the lines that would fill the window"):
            t, pauses = self.help_pauses(10)
            self.assertEqual(pauses, [HELP[0], HELP[8], HELP[15]])
        with self.subTest("3 lines: a pause before every text"):
            t, pauses = self.help_pauses(3)
            self.assertEqual(len(pauses), 20)  # one per text of the help

    def test_beep_reaches_the_terminal_before_errors_only(self):
        cases = [("unknown switch", ["-q"], "existiert nicht!", True),
                 ("help", ["-?"], "Beispiel3", False),
                 ("missing input", [os.path.join(self.d, "fehlt"), self.d + "/o"], "existiert nicht!", True),
                 ("clean run", ["-E:l", self.inp, self.d], SUMMARY0, False)]
        for name, args, last, beep in cases:
            with self.subTest(name):
                # Tall enough for the help without a pause.
                t = self.tmux(width=120, height=40)
                # The pane stays alive a while: tmux notes a bell of a live pane only.
                t.start(["sh", "-c", '"$0" "$@"; echo fertig; sleep 5', program()] + args)
                t.wait_text(last)
                t.wait_text("fertig")
                end = time.time() + (2 if beep else 0.5)
                while not t.bell() and time.time() < end:
                    time.sleep(0.05)
                self.assertEqual(t.bell(), beep)

    def test_keys_from_a_pipe_with_the_screen_a_terminal(self):
        target = os.path.join(self.d, "neu")
        for keys, shown, created in [("n\\r", "N", False), ("nj\\r", "J", True), ("", "J", False)]:
            with self.subTest(keys):
                shutil.rmtree(target, ignore_errors=True)
                t = self.tmux(width=120)
                # The pane's shell stays a moment, so that tmux takes in all the
                # output of a program that ends right after writing it.
                t.start(["sh", "-c", 'printf "$0" | "$@"; sleep 0.5', keys, program(), "-E:l",
                         self.inp, target])
                t.wait_dead()
                self.assertEqual(self.question_line(t, target)[1], shown)
                self.assertEqual(os.path.isdir(target), created)

    def test_stop_and_continue_hand_the_terminal_back(self):
        before, during = os.path.join(self.d, "vorher"), os.path.join(self.d, "gestoppt")
        target = os.path.join(self.d, "neu")
        # The typed commands take their paths from the shell's environment.
        env = base_env(ENV="", VORHER=before, GESTOPPT=during, SONDREL=program(), IN=self.inp, ZIEL=target)
        t = self.tmux(width=150, env=env).start(["sh"])
        prompt = t.wait_for(lambda s: s.strip(), what="prompt").strip()
        t.send_text('stty -g > "$VORHER"; "$SONDREL" -E:l "$IN" "$ZIEL"')
        t.send("Enter")
        t.wait_text("(J/N)? J")
        t.send("C-z")
        t.wait_text("Stopped")
        t.send_text('stty -g > "$GESTOPPT"; fg')
        t.send("Enter")
        t.wait_for(lambda s: os.path.exists(during) and os.path.getsize(during) > 0, what="stty")
        with open(before) as b, open(during) as a:
            self.assertEqual(a.read(), b.read())
        t.settle(0.3)
        t.send("Enter")
        t.wait_text(SUMMARY0)
        self.assertTrue(os.path.isdir(target), "the question still takes keys after fg")
        t.wait_text(prompt + " ")

    def test_terminal_echoes_again_afterwards(self):
        target = os.path.join(self.d, "neu")
        before = os.path.join(self.d, "vorher")
        after = os.path.join(self.d, "nachher")
        # The typed command takes its paths from the shell's environment.
        env = base_env(ENV="", VORHER=before, NACHHER=after, SONDREL=program(), IN=self.inp, ZIEL=target)
        for name, key in [("Escape", "Escape"), ("Ctrl+C", "C-c")]:
            with self.subTest(name):
                for f in (before, after):
                    if os.path.exists(f):
                        os.remove(f)
                t = self.tmux(width=150, env=env).start(["sh"])
                prompt = t.wait_for(lambda s: s.strip(), what="prompt").strip()
                t.send_text('stty -g > "$VORHER"; "$SONDREL" -E:l "$IN" "$ZIEL"')
                t.send("Enter")
                t.wait_text("(J/N)? J")
                t.send(key)
                # The shell's prompt on a line of its own: the program has
                # ended (a Ctrl+C also ends the rest of the command line).
                t.wait_for(lambda s: s.rstrip().splitlines()[-1].strip() == prompt, what="prompt")
                t.send_text('stty -g > "$NACHHER"')
                t.send("Enter")
                t.wait_for(lambda s: os.path.exists(after) and os.path.getsize(after) > 0, what="stty")
                # Typed before the shell's next prompt, the text would stand in
                # front of it.
                t.wait_for(lambda s: s.rstrip().splitlines()[-1].strip() == prompt
                           and s.rstrip().splitlines()[-2].endswith('> "$NACHHER"'), what="prompt")
                with open(before) as b, open(after) as a:
                    self.assertEqual(a.read(), b.read())
                t.send_text("echo sichtbar-123")
                t.wait_text(prompt + " echo sichtbar-123")
                t.send("Enter")
                t.wait_for(lambda s: s.count("sichtbar-123") == 2, what="echo output")


if __name__ == "__main__":
    unittest.main(verbosity=2)
