"""The walk over the input tree: folders it cannot read are reported, and
files at any depth are found, also beyond the system's limit on path length."""

import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (AS_NOBODY, Tmux, base_env, install_copy, make_mp3, read_log,  # noqa: E402
                         run, summary, temp_folder, text_of)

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


if __name__ == "__main__":
    unittest.main()
