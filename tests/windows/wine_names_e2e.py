"""sondrel.exe under wine on the names a Windows user's folders hold: names
ending in a dot or a blank (legal on NTFS, common on shares written from
other systems), and names with characters the ANSI code page (the log,
redirected output) or the console's code page (850, in a tmux pane) lacks;
and the folders a run makes for its outputs and leaves empty.
WINEPREFIX names a prefix made for this run."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from e2e_support import (CODE_PAGE, WINE, Tmux, ansi, base_env, files_below,  # noqa: E402
                         folders_below, install_windows, make_mp3, rates, rates_below, run,
                         temp_folder, win)

JAPANESE = "日本"
SHOWN = "<U+65E5><U+672C>"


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

    def harmonise(self, *switches, env=None):
        """A run that creates the output folder when asked, and does not open the log."""
        keys = b"n\r\n" if os.path.isdir(self.out) else b"j\r\nn\r\n"
        r = run([win(self.inp), win(self.out), "/E:" + win(self.log)] + list(switches),
                exe=self.exe, cwd=self.d, stdin=keys, wine=True, env=env)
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

    def test_folders_of_failed_conversions_go_those_there_before_stay(self):
        self.book(os.path.join("Buch Ü", "CD 1"), "x kaputt.mp3")
        self.book(os.path.join("Buch Ü", "CD 2"), "y.mp3")
        self.book("Alt", "w kaputt.mp3")
        for before in ("Alt", "Leer"):
            os.makedirs(os.path.join(self.out, before))
        text = self.harmonise(env=base_env(wine=True, SONDREL_STANDIN_FAIL="kaputt"))
        self.assertIn("Gefunden: 9 | Bearbeitet: 1 | Fehler: 2\r\n", text)
        self.assertEqual(files_below(self.out), {os.path.join("Buch Ü", "CD 2", "y.mp3")})
        self.assertEqual(folders_below(self.out),
                         {"Alt", "Leer", "Buch Ü", os.path.join("Buch Ü", "CD 2")})

    def broken(self, *parts):
        path = os.path.join(self.inp, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\0" * 3000)
        return path

    def test_names_the_ansi_code_page_lacks_can_be_found_from_log_and_output(self):
        self.book(JAPANESE, JAPANESE + " ü.mp3")
        self.broken(JAPANESE, "kaputt.mp3")
        text = self.harmonise()
        shown = win(self.inp) + "\\" + SHOWN
        self.assertIn('Suche MP3-Dateien in "%s\\"...' % shown, text)
        self.assertIn("Gefunden: 4 | Bearbeitet: 1 | Fehler: 1\r\n", text)
        with open(self.log + ".log", "rb") as f:
            self.assertEqual(f.read(), ansi(['Die Datei "%s\\kaputt.mp3" konnte nicht '
                                             'identifiziert werden!' % shown]))
        # The file itself has its name.
        self.assertEqual(rates(os.path.join(self.out, JAPANESE, JAPANESE + " ü.mp3")),
                         (128, 44100))

    def test_a_german_console_shows_what_its_code_page_lacks_in_the_same_form(self):
        self.broken("Hörbücher " + JAPANESE, "kaputt.mp3")
        os.mkdir(self.out)
        # The paths reach the batch file through the environment, never in its text.
        batch = os.path.join(self.d, "lauf.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write('@chcp 850 >nul\n@"%EXE%" "%IN%" "%OUT%" "/E:%LOG%"\n')
        env = base_env(wine=True, WINE=WINE, BATCH=win(batch), EXE=win(self.exe),
                       IN=win(self.inp), OUT=win(self.out), LOG=win(self.log))
        pane = Tmux(150, 30, env=env)
        self.addCleanup(pane.close)
        pane.start(["sh", "-c", '"$WINE" cmd /c "$BATCH"; echo __FERTIG__; sleep 30'])
        pane.wait_text("Soll die Logdatei ge", timeout=60)
        pane.send("n")
        pane.send("Enter")
        screen = pane.wait_text("__FERTIG__", timeout=60)
        self.assertIn('Suche MP3-Dateien in "%s\\Hörbücher %s\\"...' % (win(self.inp), SHOWN),
                      screen)
        self.assertIn("Gefunden: 1 | Bearbeitet: 0 | Fehler: 1", screen)


if __name__ == "__main__":
    unittest.main()
