"""The walk over the input tree: folders it cannot read are reported, files
at any depth are found, also beyond the system's limit on path length, and
every folder is taken in the same order on every file system."""

import os
import re
import shutil
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (AS_NOBODY, Tmux, base_env, can_mount, install_copy, make_mp3,  # noqa: E402
                         mount, rates_below, read_log, run, summary, temp_folder, text_of)

PATH_MAX = 4096
UNREADABLE = 'Der Ordner "%s" konnte nicht gelesen werden!'
UNIDENTIFIED = 'Die Datei "%s" konnte nicht identifiziert werden!'


class UnreadableFolderTest(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup)
        self.inp = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        self.log = os.path.join(self.root, "lauf.log")
        os.makedirs(self.out)
        os.chmod(self.out, 0o777)
        make_mp3(os.path.join(self.inp, "Buch", "a.mp3"), 128, 44100)
        make_mp3(os.path.join(self.inp, "Buch", "b.mp3"), 128, 44100)
        # Closed folders at the group level, below it, and one that can be
        # listed but not entered.
        self.closed = {}
        for rel, mode in (("Gesperrt", 0o000), ("Buch/innen", 0o000), ("Buch/ohne-x", 0o644)):
            path = os.path.join(self.inp, rel)
            os.makedirs(os.path.join(path, "tiefer"))
            self.closed[rel] = (path, mode)
        self.prog = install_copy(os.path.join(self.root, "prog"))
        for rel, (path, mode) in self.closed.items():
            os.chmod(path, mode)

    def expected_lines(self):
        return sorted([UNREADABLE % (self.inp + "/Gesperrt/"),
                       UNREADABLE % (self.inp + "/Buch/innen/"),
                       UNREADABLE % (self.inp + "/Buch/ohne-x/tiefer/")])

    def test_each_unreadable_folder_is_logged_and_counted(self):
        text = text_of(run([self.inp, self.out, "-E:" + self.log], exe=self.prog, stdin=b"n\r",
                           as_nobody=True))
        self.assertEqual(summary(text), (2, 0, 3))
        self.assertNotIn("Alles OK!", text)
        self.assertEqual(sorted(read_log(self.log)), self.expected_lines())
        self.assertIn("Alle MP3-Dateien sind OK!", text)

    def test_beep_in_a_terminal(self):
        term = Tmux(120, 40, env=base_env())
        self.addCleanup(term.close)
        term.start(AS_NOBODY + [self.prog, self.inp, self.out, "-E:" + self.log])
        term.wait_text("Soll die Logdatei")
        self.assertTrue(term.bell())
        self.assertIn("Gefunden: 2 | Bearbeitet: 0 | Fehler: 3", term.text())
        term.send("n", "Enter")
        term.wait_dead()


class NotAFileTest(unittest.TestCase):
    def test_fifo_and_socket_under_an_mp3_name_are_counted_and_logged(self):
        root = temp_folder(self.addCleanup)
        inp = os.path.join(root, "in")
        out = os.path.join(root, "out")
        log = os.path.join(root, "lauf.log")
        os.makedirs(out)
        make_mp3(os.path.join(inp, "Buch", "a.mp3"), 128, 44100)
        make_mp3(os.path.join(inp, "Buch", "b.mp3"), 128, 44100)
        fifo = os.path.join(inp, "Buch", "x.mp3")
        os.mkfifo(fifo)
        sock = os.path.join(inp, "Buch", "s.MP3")
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(sock)
        prog = install_copy(os.path.join(root, "prog"))
        # A fifo that were opened would wait for a writer: the run timed out.
        text = text_of(run([inp, out, "-E:" + log], exe=prog, stdin=b"n\r", timeout=60))
        self.assertEqual(summary(text), (4, 0, 2))
        self.assertEqual(sorted(read_log(log)), sorted([UNIDENTIFIED % fifo, UNIDENTIFIED % sock]))


def make_deep(base, names, leaf_files):
    """Makes the folders `names` one inside the other below `base`, step by
    step relative to the one before (the whole path is longer than the system
    takes), and writes `leaf_files` {depth: {name: bytes}} into them."""
    fd = os.open(base, os.O_RDONLY)
    try:
        for depth, name in enumerate(names, 1):
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
            for fname, data in leaf_files.get(depth, {}).items():
                out = os.open(fname, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
                os.write(out, data)
                os.close(out)
    finally:
        os.close(fd)


class DeepTreeTest(unittest.TestCase):
    def test_files_beyond_the_path_limit_are_found_and_shown_whole(self):
        root = temp_folder(self.addCleanup)
        inp = os.path.join(root, "in")
        out = os.path.join(root, "out")
        log = os.path.join(root, "lauf.log")
        os.makedirs(os.path.join(inp, "Buch"))
        os.makedirs(out)
        sample = os.path.join(root, "s.mp3")
        make_mp3(sample, 128, 44100)
        with open(sample, "rb") as f:
            mp3 = f.read()
        names = ["%02d-" % i + "t" * 200 for i in range(30)]  # about 6,100 bytes deep
        deepest = os.path.join(inp, "Buch", *names)
        self.assertGreater(len(deepest), PATH_MAX)
        make_deep(os.path.join(inp, "Buch"), names,
                  {1: {"flach.mp3": mp3}, 12: {"mitte.mp3": mp3},
                   25: {"tief.mp3": mp3}, 30: {"ganz-tief.mp3": mp3, "kaputt.mp3": b"x" * 600}})
        prog = install_copy(os.path.join(root, "prog"))
        text = text_of(run([inp, out, "-E:" + log], exe=prog, stdin=b"n\r"))
        self.assertEqual(summary(text), (5, 0, 1))
        self.assertIn("Alle MP3-Dateien sind OK!", text)
        self.assertEqual(read_log(log), [UNIDENTIFIED % os.path.join(deepest, "kaputt.mp3")])


# Fresh fixtures until the file system lists one apart from the name order.
ATTEMPTS = 40


class NameOrderTest(unittest.TestCase):
    """Each folder's files and folders are taken in the order NTFS lists them
    (letters without regard to case), not in the order the file system keeps
    (ext4 by a hash of the names, tmpfs by when they were made): the same
    tree gets the same targets, screen and log on every disk. Each fixture is
    made again with other names and the other order of making until the
    file system really lists it in another order than the names'."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = temp_folder(cls.addClassCleanup)
        cls.sources = {}
        for rates in ((160, 32000), (128, 44100)):
            cls.sources[rates] = os.path.join(cls.scratch, "%d-%d.mp3" % rates)
            make_mp3(cls.sources[rates], *rates)
        cls.prog = install_copy(os.path.join(cls.scratch, "prog"))

    def places(self):
        """(name, folder) of the file systems to build in: the temporary
        folder's, and a fresh tmpfs when one can be mounted."""
        found = [("temporary folder", temp_folder(self.addCleanup))]
        if can_mount("tmpfs"):
            found.append(("tmpfs", mount(self.addCleanup, os.path.join(
                temp_folder(self.addCleanup), "tmpfs"), "tmpfs", 16384)))
        return found

    def build(self, place, make, apart):
        """make(inp, attempt, names_first_to_last) in a fresh input folder
        below `place` until apart(inp, attempt) holds; (inp, attempt)."""
        for attempt in range(ATTEMPTS):
            inp = os.path.join(place, "in%d" % attempt)
            os.makedirs(inp)
            make(inp, attempt, attempt % 2 == 0)
            if apart(inp, attempt):
                return inp, attempt
        self.skipTest("the file system listed every fixture in the order of its names")

    def sondrel(self, place, inp):
        out = os.path.join(place, "out-" + os.path.basename(inp))
        log = inp + ".log"
        os.makedirs(out)
        return text_of(run([inp, out, "-E:" + log], exe=self.prog, stdin=b"n\r")), out, log

    def test_a_tie_goes_to_the_combination_first_by_name(self):
        # Two files at 160 kbit/s and 32 kHz, two at 128 kbit/s and 44.1 kHz:
        # neither has both rates higher, so the one counted first is the
        # target. By name 01 and 02 come first.
        def names(attempt):
            return ["%02d Teil %d.mp3" % (i, attempt) for i in range(1, 5)]

        def make(inp, attempt, reverse):
            os.mkdir(os.path.join(inp, "Buch"))
            for name in sorted(names(attempt), reverse=reverse):
                rates = (160, 32000) if name[:2] in ("01", "02") else (128, 44100)
                shutil.copyfile(self.sources[rates], os.path.join(inp, "Buch", name))

        def apart(inp, _):
            return os.listdir(os.path.join(inp, "Buch"))[0][:2] in ("03", "04")

        for system, place in self.places():
            with self.subTest(system):
                inp, attempt = self.build(place, make, apart)
                text, out, _ = self.sondrel(place, inp)
                self.assertIn("Bearbeite 2 Dateien (160 Bits/32000 Sample): ", text)
                self.assertEqual(summary(text), (4, 2, 0))
                converted = names(attempt)[2:]
                self.assertEqual(rates_below(out), {os.path.join("Buch", n): (160, 32000)
                                                    for n in converted})

    def test_groups_and_the_log_follow_the_names(self):
        # Three groups of files that cannot be identified; "A" and "a" can
        # stand side by side here (not on NTFS): the upper case comes first.
        def folders(attempt):
            return ["alpha%d" % attempt, "Beta%d" % attempt, "gamma%d" % attempt]

        def files(attempt):
            return ["A%d.mp3" % attempt, "a%d.mp3" % attempt, "B%d.mp3" % attempt]

        def make(inp, attempt, reverse):
            step = -1 if reverse else 1
            for folder in folders(attempt)[::step]:
                os.mkdir(os.path.join(inp, folder))
                for name in files(attempt)[::step]:
                    with open(os.path.join(inp, folder, name), "wb") as f:
                        f.write(b"x" * 600)

        def apart(inp, attempt):
            return (os.listdir(inp) != folders(attempt) and
                    any(os.listdir(os.path.join(inp, f)) != files(attempt)
                        for f in folders(attempt)))

        for system, place in self.places():
            with self.subTest(system):
                inp, attempt = self.build(place, make, apart)
                text, _, log = self.sondrel(place, inp)
                self.assertEqual(summary(text), (9, 0, 9))
                self.assertEqual(re.findall(r'Suche MP3-Dateien in "(.*)"\.\.\.', text),
                                 [os.path.join(inp, f) + "/" for f in folders(attempt)])
                self.assertEqual(read_log(log), [UNIDENTIFIED % os.path.join(inp, f, n)
                                                 for f in folders(attempt)
                                                 for n in files(attempt)])


if __name__ == "__main__":
    unittest.main()
