"""sondrel.exe under wine on the names a Windows user's folders hold: names
ending in a dot or a blank (legal on NTFS, common on shares written from
other systems). WINEPREFIX names a prefix made for this run."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from e2e_support import (CODE_PAGE, install_windows, make_mp3, rates, rates_below,  # noqa: E402
                         run, temp_folder, win)


class Names(unittest.TestCase):
    def setUp(self):
        self.d = temp_folder(self.addCleanup, prefix="sondrel-wine-names-")
        self.exe = install_windows(os.path.join(self.d, "bin"))
        self.inp = os.path.join(self.d, "Hörbücher")
        self.out = os.path.join(self.d, "Neu")
        self.log = os.path.join(self.d, "lauf")

    def book(self, folder, convert):
        """Two files at the target and `convert` at other rates."""
        for name in ("a.mp3", "b.mp3"):
            make_mp3(os.path.join(self.inp, folder, name), 128, 44100)
        make_mp3(os.path.join(self.inp, folder, convert), 64, 22050)

    def harmonise(self, *switches):
        r = run([win(self.inp), win(self.out), "/E:" + win(self.log)] + list(switches),
                exe=self.exe, cwd=self.d, stdin=b"j\r\nn\r\n", wine=True)
        self.assertEqual(r.returncode, 0)
        return r.stdout.decode(CODE_PAGE)

    def test_names_ending_in_a_dot_or_a_blank_are_read_and_converted(self):
        self.book(os.path.join("Buch Ende.", "CD 1."), "x.mp3")
        self.book("Leer ", "y .mp3")
        text = self.harmonise()
        self.assertIn('Suche MP3-Dateien in "%s\\Buch Ende.\\"...' % win(self.inp), text)
        self.assertIn('Suche MP3-Dateien in "%s\\Leer \\"...' % win(self.inp), text)
        self.assertIn("Gefunden: 6 | Bearbeitet: 2 | Fehler: 0\r\n", text)
        self.assertIn("Alles OK!", text)
        self.assertEqual(rates_below(self.out), {os.path.join("Buch Ende.", "CD 1.", "x.mp3"):
                                                 (128, 44100),
                                                 os.path.join("Leer ", "y .mp3"): (128, 44100)})

    def test_output_folder_ending_in_a_dot(self):
        self.book("Buch", "x.mp3")
        self.out = os.path.join(self.d, "Neu.")
        text = self.harmonise()
        self.assertIn('Soll der Outordner "%s\\" angelegt werden' % win(self.out), text)
        self.assertIn("Gefunden: 3 | Bearbeitet: 1 | Fehler: 0\r\n", text)
        self.assertEqual(rates(os.path.join(self.out, "Buch", "x.mp3")), (128, 44100))
        self.assertFalse(os.path.exists(os.path.join(self.d, "Neu")))


if __name__ == "__main__":
    unittest.main()
