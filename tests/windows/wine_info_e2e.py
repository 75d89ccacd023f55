"""sondrel-info.exe under wine, as a German Windows user runs it: tag text
and paths with umlauts and with characters the ANSI code page lacks, names
ending in a dot or a blank, read (as text and as JSON Lines), written and
removed, with redirected output and in a console (code page 850) inside a
tmux pane. The files are made with ffmpeg and read back with mutagen.
WINEPREFIX names a prefix made for this run."""

import json
import os
import shutil
import sys
import unittest

from mutagen.id3 import ID3, TIT2, TPE1, ID3NoHeaderError

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from e2e_support import (WINE, Tmux, base_env, make_mp3, program, run, temp_folder,  # noqa: E402
                         win)

INFO = program("sondrel-info.exe")
TITLE = "Größe Ärger"
ARTIST = "Jürgen 日本"


def id3v2(path):
    try:
        return ID3(path, load_v1=False)
    except ID3NoHeaderError:
        return None


def id3v1_title(path):
    with open(path, "rb") as f:
        f.seek(-128, os.SEEK_END)
        block = f.read(128)
    return block[3:33].rstrip(b"\0 ") if block.startswith(b"TAG") else None


class Info(unittest.TestCase):
    def setUp(self):
        self.d = temp_folder(self.addCleanup, prefix="sondrel-wine-info-")
        self.tone = os.path.join(self.d, "ton.mp3")
        make_mp3(self.tone, 128, 44100)

    def mp3(self, *parts):
        path = os.path.join(self.d, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(self.tone, path)
        return path

    def info(self, *args):
        return run([win(a) if a.startswith("/") else a for a in args], exe=INFO, cwd=self.d,
                   wine=True)

    def test_fields_are_written_as_they_were_typed(self):
        path = self.mp3("Hörbücher", "x.mp3")
        r = self.info("--title", TITLE, "--artist", ARTIST, "--write", "both", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        tag = id3v2(path)
        self.assertEqual(tag["TIT2"].text, [TITLE])
        self.assertEqual(tag["TPE1"].text, [ARTIST])
        # The ID3v1 tag holds the ANSI code page: the umlauts, no "?".
        self.assertEqual(id3v1_title(path), TITLE.encode("cp1252"))

    def test_paths_with_umlauts_japanese_names_and_trailing_dots_are_read(self):
        files = [self.mp3("Hörbücher", "日本", "Kapitel ä.mp3"),
                 self.mp3("Buch Ende.", "CD 1.", "b.mp3"),
                 self.mp3("Leer ", "c.MP3")]
        r = self.info("--json", os.path.join(self.d, "Hörbücher", "日本"),
                      os.path.join(self.d, "Buch Ende."), files[2])
        self.assertEqual(r.returncode, 0, r.stderr)
        # JSON Lines stay UTF-8 when redirected.
        lines = [json.loads(line) for line in r.stdout.decode("utf-8").splitlines()]
        self.assertEqual([line["path"] for line in lines], [win(f) for f in files])
        self.assertEqual([line["mpeg"]["bitrate"] for line in lines], [128] * 3)
        self.assertTrue(all(line["valid"] for line in lines))

    def test_text_output_names_the_file_in_utf8(self):
        path = self.mp3("Hörbücher", "日本", "ä.mp3")
        self.assertEqual(self.info("--title", TITLE, path).returncode, 0)
        r = self.info(os.path.join(self.d, "Hörbücher"))
        self.assertEqual(r.returncode, 0, r.stderr)
        text = r.stdout.decode("utf-8")
        self.assertIn(win(path) + "\r\n", text)
        self.assertIn(TITLE, text)

    def test_write_and_remove_in_folders_ending_in_a_dot_or_a_blank(self):
        for folder in ("Buch Ende.", "Leer "):
            with self.subTest(folder):
                path = self.mp3(folder, "x.mp3")
                r = self.info("--title", TITLE, "--album", "Teil 1", "--write", "both", path)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(id3v2(path)["TALB"].text, ["Teil 1"])
                self.assertEqual(self.info("--remove", "v1", path).returncode, 0)
                self.assertIsNone(id3v1_title(path))
                self.assertEqual(id3v2(path)["TIT2"].text, [TITLE])
                self.assertEqual(self.info("--remove", "both", path).returncode, 0)
                self.assertIsNone(id3v2(path))
                self.assertEqual(os.listdir(os.path.dirname(path)), ["x.mp3"])

    def test_a_missing_file_is_named_as_typed(self):
        missing = os.path.join(self.d, "fehlt-ä", "日本.mp3")
        r = self.info(missing)
        self.assertEqual(r.returncode, 1)
        self.assertIn("sondrel-info: %s: cannot be read" % win(missing), r.stderr.decode("utf-8"))


class InfoInAConsole(unittest.TestCase):
    def test_a_german_console_shows_every_character(self):
        d = temp_folder(self.addCleanup, prefix="sondrel-wine-info-con-")
        path = os.path.join(d, "Hörbücher", "日本", "ä.mp3")
        make_mp3(path, 128, 44100)
        tag = ID3()
        tag.add(TIT2(encoding=1, text=TITLE))
        tag.add(TPE1(encoding=1, text=ARTIST))
        tag.save(path)
        # The console of a German Windows: code page 850. The paths reach the
        # batch file through the environment, never in its text.
        batch = os.path.join(d, "zeige.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write('@chcp 850 >nul\n@"%INFO%" "%FOLDER%" "%MISSING%"\n')
        env = base_env(wine=True, WINE=WINE, BATCH=win(batch), INFO=win(INFO),
                       FOLDER=win(os.path.join(d, "Hörbücher")),
                       MISSING=win(os.path.join(d, "fehlt-ä.mp3")))
        pane = Tmux(120, 30, env=env)
        self.addCleanup(pane.close)
        pane.start(["sh", "-c", '"$WINE" cmd /c "$BATCH"; echo __FERTIG__; sleep 30'])
        screen = pane.wait_text("__FERTIG__", timeout=60)
        self.assertIn(win(path), screen)
        self.assertIn("TIT2  Title/Songname/Content description: " + TITLE, screen)
        self.assertIn(ARTIST, screen)
        self.assertIn("sondrel-info: %s: cannot be read" % win(os.path.join(d, "fehlt-ä.mp3")),
                      screen)
        self.assertNotIn("Ã", screen)


if __name__ == "__main__":
    unittest.main()
