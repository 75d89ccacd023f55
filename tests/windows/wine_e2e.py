"""The Windows programs under wine, as a Windows user meets them: the command
line in its Windows form with the exact bytes of redirected output (the ANSI
code page, CR LF), and a whole run with the stand-in ffmpeg.exe whose output
is read back with ffprobe. WINEPREFIX names a prefix made for this run."""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest

from mutagen.id3 import APIC, COMM, ID3, TALB, TIT2, TPE1

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from e2e_support import (CODE_PAGE, CORES, WINE, WINESERVER, ansi, assert_marked, audio_of,  # noqa: E402
                         banner, base_env, help_lines, install_windows, is_mark, make_mp3, program, rates,
                         run, temp_folder, win)

BANNER = banner("Windows")
HELP = help_lines("Windows")
MUST = "Es muss In- und Outordner angegeben werden!"
INSIDE = "Der Outordner darf nicht im Inordner gespeichert werden!"
DEVICE = "Die Logdatei darf kein Gerät sein!"


def tag_source(path):
    """A version 2.3 tag with umlauts and a cover, as a tagger leaves it."""
    tag = ID3()
    tag.add(TIT2(encoding=1, text="Kapitel Ä"))
    tag.add(TPE1(encoding=0, text="Sprecherin Öz"))
    tag.add(TALB(encoding=1, text="Hörbuch"))
    tag.add(COMM(encoding=1, lang="deu", desc="", text="Grüße"))
    tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="Titel", data=bytes(range(256)) * 40))
    tag.save(path, v2_version=3)


def frames(path):
    """The frames, less the mark a converted copy carries of its input."""
    return sorted((k, repr(v)) for k, v in ID3(path).items() if not is_mark(v))


class WineTest(unittest.TestCase):
    def setUp(self):
        self.d = temp_folder(self.addCleanup, prefix="sondrel-wine-e2e-")
        self.exe = install_windows(os.path.join(self.d, "bin"))
        self.inp = os.path.join(self.d, "Hörspiele")
        self.out = os.path.join(self.d, "Neu")
        os.mkdir(self.inp)
        os.mkdir(os.path.join(self.d, "Musik"))

    def assertOutput(self, result, lines):
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, ansi(BANNER + lines))


class CommandLine(WineTest):
    def test_windows_form_of_the_command_line(self):
        d, inp = self.d, win(self.inp)
        cases = [
            ("no folders", [], HELP + [MUST]),
            ("three folders", [inp, win(self.out), win(d)], HELP + [MUST]),
            ("folders joined by |", [inp + "|" + win(self.out) + "|" + win(d)], HELP + [MUST]),
            ("unknown switch upper-cased", ["/q", inp, win(self.out)],
             HELP + ['Der Parameter "/Q" existiert nicht!']),
            ("unknown switch first", ["/Q", "/?"], HELP + ['Der Parameter "/Q" existiert nicht!']),
            ("help first", ["/?", "/Q"], HELP),
            ("help /h", ["/h", inp], HELP),
            ("/E without name", ["/E:", inp, win(self.out)],
             HELP + ["Es wurde beim Parameter /E: keine Logdatei angegeben!"]),
            ("help shows the log named before", ["/E:mein", "/q"],
             help_lines("Windows", log="mein.log") + ['Der Parameter "/Q" existiert nicht!']),
            ("/J out of range", ["/j:65", inp, win(self.out)],
             HELP + ["Beim Parameter /J: muss eine Zahl von 1 bis 64 angegeben werden!"]),
            ("forward slashes make a switch", ["Z:/tmp", win(self.out)],
             HELP + ['Der Parameter "/Tmp" existiert nicht!']),
            ("input missing, trailing delimiter added", [win(d) + "\\fehlt", win(self.out)],
             ['Der Inordner "%s\\fehlt\\" existiert nicht!' % win(d)]),
            ("output is input, other case and trailing \\", [win(d) + "\\Musik", win(d) + "\\MUSIK\\"],
             [INSIDE]),
            ("output below input, umlaut upper case", [inp, win(d) + "\\HÖRSPIELE\\neu"], [INSIDE]),
            ("dots resolved", [win(d) + "\\Musik\\..\\Musik", win(d) + "\\.\\Musik\\x"], [INSIDE]),
            ("log NUL", ["/E:NUL", inp, win(self.out)], [DEVICE]),
            ("log con with extension", ["/E:con.txt", inp, win(self.out)], [DEVICE]),
            ("log COM1 in a folder", ["/E:" + win(d) + "\\com1 .log", inp, win(self.out)], [DEVICE]),
        ]
        for name, args, lines in cases:
            with self.subTest(name):
                self.assertOutput(run(args, exe=self.exe, cwd=d, wine=True), lines)

    def test_every_help_line_fits_an_80_column_console(self):
        # An 80-column console wraps a line of 80 characters.
        r = run(["/?"], exe=self.exe, cwd=self.d, wine=True)
        lines = r.stdout.decode(CODE_PAGE).split("\r\n")
        self.assertGreater(len(lines), len(HELP))
        for line in lines:
            self.assertLessEqual(len(line), 79, line)

    def test_missing_encoder_is_named_with_its_full_path(self):
        exe = install_windows(os.path.join(self.d, "ohne"), encoder=False)
        r = run([win(self.inp), win(self.out)], exe=exe, cwd=self.d, wine=True)
        self.assertOutput(r, ['Das Konvertierungsprogramm "%s\\ohne\\ffmpeg.exe" existiert nicht!'
                              % win(self.d)])

    def test_level_and_relative_folders(self):
        os.mkdir(self.out)
        for args, level in ((["/O:0"], 1), (["/o:7"], 3), (["/O12"], 3), (["/O:x"], 2)):
            with self.subTest(args):
                r = run(args + ["/E:l", ".\\Hörspiele", "Neu\\"], exe=self.exe, cwd=self.d, wine=True)
                lines = ['Inordner: "%s\\"' % win(self.inp), 'Outordner: "%s\\"' % win(self.out),
                         'Logdatei: "l.log"', "Ordnerebene: %d" % level,
                         "Gleichzeitig: %d" % CORES, ""]
                self.assertEqual(r.stdout[:len(ansi(BANNER + lines))], ansi(BANNER + lines))


class Run(WineTest):
    def test_run_converts_with_the_encoder_and_logs_in_the_ansi_code_page(self):
        book = os.path.join(self.inp, "Buch 1")
        for name in ("a.mp3", "b.mp3"):
            make_mp3(os.path.join(book, name), 128, 44100, 3)
        make_mp3(os.path.join(book, "c.MP3"), 64, 22050, 3)
        tag_source(os.path.join(book, "c.MP3"))
        with open(os.path.join(book, "kaputt.mp3"), "wb") as f:
            f.write(b"\0" * 3000)
        log = os.path.join(self.d, "Läufe", "protokoll")
        os.mkdir(os.path.dirname(log))
        r = run([win(self.inp), win(self.out), "/E:" + win(log)], exe=self.exe, cwd=self.d,
                stdin=b"j\r\nn\r\n", wine=True)
        text = r.stdout.decode(CODE_PAGE)
        self.assertIn('Soll der Outordner "%s\\" angelegt werden, (J/N)? JJ\r\n' % win(self.out), text)
        self.assertIn('Suche MP3-Dateien in "%s\\Buch 1\\"...' % win(self.inp), text)
        self.assertIn("1 (100%)...", text)
        self.assertIn("Gefunden: 4 | Bearbeitet: 1 | Fehler: 1\r\n", text)
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "Buch 1"))), ["c.MP3"])
        self.assertEqual(rates(os.path.join(self.out, "Buch 1", "c.MP3")), (128, 44100))
        # The converted copy carries the source's tag, not the encoder's,
        # and the mark of its input.
        self.assertEqual(frames(os.path.join(self.out, "Buch 1", "c.MP3")),
                         frames(os.path.join(book, "c.MP3")))
        assert_marked(self, os.path.join(self.out, "Buch 1", "c.MP3"), os.path.join(book, "c.MP3"))
        self.assertEqual(ID3(os.path.join(self.out, "Buch 1", "c.MP3")).version, (2, 3, 0))
        with open(log + ".log", "rb") as f:
            self.assertEqual(f.read(), ansi(['Die Datei "%s\\Buch 1\\kaputt.mp3" konnte nicht '
                                             'identifiziert werden!' % win(self.inp)]))

    def test_report_and_exit_status(self):
        book = os.path.join(self.inp, "Buch 1")
        for name in ("a.mp3", "b.mp3"):
            make_mp3(os.path.join(book, name), 128, 44100, 1)
        make_mp3(os.path.join(book, "Übel.mp3"), 64, 22050, 1)
        report = os.path.join(self.d, "bericht.jsonl")
        args = [win(self.inp), win(self.out), "/E:" + win(os.path.join(self.d, "l")),
                "/R:" + win(report), "/X"]
        for switches, status, outcome in (["/V"], 0, "convert"), ([], 0, "converted"):
            with self.subTest(switches):
                r = run(args + switches, exe=self.exe, cwd=self.d, stdin=b"j\r\nn\r\n", wine=True)
                self.assertEqual(r.returncode, status, r.stdout.decode(CODE_PAGE))
                with open(report, encoding="utf-8") as f:
                    objects = [json.loads(line) for line in f]
                files = {o["input"]: o for o in objects if o["type"] == "file"}
                converted = files[win(os.path.join(book, "Übel.mp3"))]
                self.assertEqual((converted["outcome"], converted["output"]),
                                 (outcome, win(os.path.join(self.out, "Buch 1", "Übel.mp3"))))
                self.assertEqual(files[win(os.path.join(book, "a.mp3"))]["outcome"], "conforming")
                self.assertEqual(objects[-1]["type"], "summary")
        with open(os.path.join(book, "kaputt.mp3"), "wb") as f:
            f.write(b"\0" * 3000)
        r = run(args, exe=self.exe, cwd=self.d, stdin=b"n\r\n", wine=True)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(run(["/Q", "/X"], exe=self.exe, cwd=self.d, wine=True).returncode, 2)

    def test_longest_name_converts(self):
        # 255 UTF-16 units, the NTFS limit (and 255 bytes on the Linux side).
        book = os.path.join(self.inp, "Buch 2")
        for name in ("a.mp3", "b.mp3"):
            make_mp3(os.path.join(book, name), 128, 44100, 1)
        longest = "x" * 251 + ".mp3"
        make_mp3(os.path.join(book, longest), 64, 22050, 1)
        r = run([win(self.inp), win(self.out), "/E:" + win(os.path.join(self.d, "l"))], exe=self.exe,
                cwd=self.d, stdin=b"j\r\nn\r\n", wine=True)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0\r\n", r.stdout.decode(CODE_PAGE))
        self.assertEqual(os.listdir(os.path.join(self.out, "Buch 2")), [longest])
        self.assertEqual(rates(os.path.join(self.out, "Buch 2", longest)), (128, 44100))


    def test_resume_keeps_only_an_output_made_from_the_input_as_it_is_now(self):
        # Another recording of the same size in the input's place, with its
        # older time (copied as cp -p does): /F converts it again.
        book = os.path.join(self.inp, "Buch 3")
        for name in ("a.mp3", "b.mp3"):
            make_mp3(os.path.join(book, name), 128, 44100, 1)
        source = os.path.join(book, "c.mp3")
        make_mp3(source, 64, 22050, 2)
        other = os.path.join(self.d, "Musik", "andere.mp3")
        make_mp3(other, 64, 22050, 2, frequency=660)
        self.assertEqual(os.path.getsize(other), os.path.getsize(source))
        old = time.time() - 30 * 86400
        os.utime(other, (old, old))
        os.mkdir(self.out)
        args = [win(self.inp), win(self.out), "/E:" + win(os.path.join(self.d, "l"))]
        r = run(args, exe=self.exe, cwd=self.d, wine=True)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0\r\n", r.stdout.decode(CODE_PAGE))
        copy = os.path.join(self.out, "Buch 3", "c.mp3")
        with open(copy, "rb") as f:
            made = f.read()
        text = run(args + ["/V", "/F"], exe=self.exe, cwd=self.d, wine=True).stdout.decode(CODE_PAGE)
        self.assertIn("Schon fertig: 1 Datei.\r\n", text)
        self.assertIn("Es würde nichts bearbeitet.\r\n", text)
        shutil.copy2(other, source)
        text = run(args + ["/V", "/F"], exe=self.exe, cwd=self.d, wine=True).stdout.decode(CODE_PAGE)
        self.assertIn('Würde 1 Datei bearbeiten (128 Bit/44100 Sample):\r\n  "c.mp3" (64 Bits/22050 Sample)\r\n',
                      text)
        self.assertNotIn("Schon fertig", text)
        r = run(args + ["/F"], exe=self.exe, cwd=self.d, wine=True)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0\r\n", r.stdout.decode(CODE_PAGE))
        with open(copy, "rb") as f:
            self.assertNotEqual(f.read(), made)
        assert_marked(self, copy, source)


class TagWrites(WineTest):
    def test_a_tag_that_no_longer_fits_is_written_through_a_new_version(self):
        # The new version is built beside the file and put in its place
        # while the writer holds the file's lock, which must not keep the
        # file open: a file that is open cannot be replaced here.
        path = os.path.join(self.d, "Musik", "song.mp3")
        make_mp3(path, 128, 44100, 2)
        audio = audio_of(path)
        title = "Ein sehr langer Titel " * 200
        r = run(["--title", title, "--write", "v2", win(path)], exe=program("sondrel-info.exe"),
                wine=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(str(ID3(path)["TIT2"]), title)
        self.assertEqual(audio_of(path), audio)
        self.assertEqual(os.listdir(os.path.dirname(path)), ["song.mp3"])


class ClosedFolder(WineTest):
    """A folder that takes no new file while its files may be written: here
    one made immutable, which wine reports to the program as access denied,
    as Windows does for a folder whose access list forbids new files. The
    new version is made in %LOCALAPPDATA%\\sondrel and written back in place."""

    def setUp(self):
        super().setUp()
        self.closed = os.path.join(self.d, "Zu")
        os.mkdir(self.closed)

    def close(self):
        if subprocess.run(["chattr", "+i", self.closed], capture_output=True).returncode != 0:
            self.skipTest("the immutable flag needs root and a file system that has it")
        self.addCleanup(subprocess.run, ["chattr", "-i", self.closed])

    def leftovers(self):
        """Temporaries in the folder or in the local application data's sondrel."""
        users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
        folders = [self.closed] + [os.path.join(users, u, "AppData", "Local", "sondrel")
                                   for u in os.listdir(users)]
        return [name for folder in folders if os.path.isdir(folder)
                for name in os.listdir(folder) if name.startswith(("TagTemp", ".sondrel-"))]

    def test_tags_are_rewritten_in_place(self):
        path = os.path.join(self.closed, "song.mp3")
        make_mp3(path, 128, 44100, 2)
        audio = audio_of(path)
        inode = os.stat(path).st_ino
        self.close()
        title = "Ein sehr langer Titel " * 200
        r = run(["--title", title, "--write", "both", win(path)], exe=program("sondrel-info.exe"),
                wine=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(str(ID3(path)["TIT2"]), title)
        self.assertEqual(audio_of(path), audio)
        self.assertEqual(os.stat(path).st_ino, inode)
        self.assertEqual(os.listdir(self.closed), ["song.mp3"])
        self.assertEqual(self.leftovers(), [])

    def test_an_existing_output_is_replaced_in_place(self):
        book = os.path.join(self.inp, "Buch")
        for name in ("a.mp3", "b.mp3"):
            make_mp3(os.path.join(book, name), 128, 44100, 1)
        make_mp3(os.path.join(book, "c.mp3"), 64, 22050, 1)
        out = os.path.join(self.closed, "Buch")
        os.mkdir(out)
        output = os.path.join(out, "c.mp3")
        with open(output, "wb") as f:
            f.write(b"an old output")
        inode = os.stat(output).st_ino
        self.closed = out
        self.close()
        r = run([win(self.inp), win(os.path.dirname(out)), "/E:" + win(os.path.join(self.d, "l"))],
                exe=self.exe, cwd=self.d, stdin=b"n\r\n", wine=True)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0\r\n", r.stdout.decode(CODE_PAGE))
        self.assertEqual(rates(output), (128, 44100))
        self.assertEqual(os.stat(output).st_ino, inode)
        self.assertEqual(os.listdir(out), ["c.mp3"])
        self.assertEqual(self.leftovers(), [])


def virtual_display(test):
    """A display of its own for programs that open windows, gone after the test."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp"],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    test.addCleanup(xvfb.wait)
    test.addCleanup(xvfb.terminate)
    return ":" + number


def window_names(display):
    return subprocess.run(["xwininfo", "-root", "-tree", "-display", display],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()


class Editor(WineTest):
    def test_the_log_is_opened_in_wordpad(self):
        # A wine server that an earlier test started without a display (the
        # console tests run in tmux) would keep its desktop there, and
        # WordPad's window would go nowhere: this test's programs start a
        # server of their own on its display.
        subprocess.run([WINESERVER, "-k"], env=base_env(wine=True), stderr=subprocess.DEVNULL)
        subprocess.run([WINESERVER, "-w"], env=base_env(wine=True), stderr=subprocess.DEVNULL)
        display = virtual_display(self)
        book = os.path.join(self.inp, "Buch")
        os.mkdir(book)
        with open(os.path.join(book, "kaputt.mp3"), "wb") as f:
            f.write(b"\0" * 3000)
        log = os.path.join(self.d, "Mein Lauf")
        # Wine hands its own error output on to WordPad, which outlives the
        # run: a pipe there would not reach its end.
        r = subprocess.run([WINE, self.exe, win(self.inp), win(self.out), "/E:" + win(log)],
                           cwd=self.d, input=b"j\r\nj\r\n", stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, env=base_env(wine=True, DISPLAY=display),
                           timeout=300)
        self.addCleanup(subprocess.run, ["pkill", "-f", os.path.basename(self.d)])
        self.assertIn("Soll die Logdatei geöffnet werden, (J/N)? JJ", r.stdout.decode(CODE_PAGE))
        # The prefix's WordPad shows the log in a window named after it.
        deadline = time.monotonic() + 60
        while '"Mein Lauf.log - ' not in window_names(display):
            self.assertLess(time.monotonic(), deadline, window_names(display))
            time.sleep(0.5)
        self.assertRegex(window_names(display), r'"Mein Lauf\.log - [^"]*": \("wordpad\.exe"')


if __name__ == "__main__":
    unittest.main()
