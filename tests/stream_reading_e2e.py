"""End-to-end tests of how the run reads the audio of files as they come:
tags behind the audio and downloads cut short leave a file at its rates (the
preview plans nothing for a book whose files all match), a short copy with
the ID3v1 tag the run carried to it is kept by -F, and an encoder that wrote
no audio has not converted the file."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (FFMPEG, base_env, digest, files_below, install_copy, make_mp3,  # noqa: E402
                         read_log, run, standin, summary, temp_folder, text_of)

from mutagen.apev2 import APEv2, APEValue, BINARY  # noqa: E402
from mutagen.id3 import ID3, TIT2  # noqa: E402


def add_ape_cover(path, picture_bytes):
    tag = APEv2()
    tag["Title"] = "Mit Bild"
    picture = b"\xff\xd8" + bytes(range(256)) * (picture_bytes // 256)
    tag["Cover Art (Front)"] = APEValue(b"cover.jpg\x00" + picture, BINARY)
    tag.save(path)


def add_id3v1(path, title):
    """An ID3v2 tag and an ID3v1 tag of the title, as a tagger writes them."""
    tag = ID3()
    tag.add(TIT2(encoding=3, text=title))
    tag.save(path, v1=2)


def planned(text):
    """The files the preview would convert, with their rates now."""
    return {m.group(1): (int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r'^  "(.*)" \((\d+) Bits/(\d+) Sample\)\r?$', text, re.M)}


class OddFilesOfABook(unittest.TestCase):
    def test_tags_behind_the_audio_and_cut_downloads_keep_the_rates(self):
        # Measured before: with an APEv2 cover of 60 KiB the file read 250
        # kbit/s, cut to 20,000 and 3,000 bytes 39 and 5 kbit/s.
        root = temp_folder(self.addCleanup, mode=0o755)
        book = os.path.join(root, "in", "Buch")
        for name in ("01.mp3", "02.mp3", "mit-bild.mp3", "abgebrochen.mp3", "kurz-ab.mp3"):
            make_mp3(os.path.join(book, name), 128, 44100, seconds=4.0)
        add_ape_cover(os.path.join(book, "mit-bild.mp3"), 60 * 1024)
        os.truncate(os.path.join(book, "abgebrochen.mp3"), 20000)
        os.truncate(os.path.join(book, "kurz-ab.mp3"), 3000)
        out = os.path.join(root, "out")
        prog = install_copy(os.path.join(root, "prog"))
        text = text_of(run([os.path.join(root, "in"), out, "-V"], exe=prog))
        self.assertEqual(planned(text), {}, text)
        self.assertIn("Alle MP3-Dateien sind OK!", text)
        self.assertIn("Es würde nichts bearbeitet.", text)
        self.assertEqual(summary(text), (5, 0, 0))

    def test_resume_keeps_a_short_copy_with_its_id3v1_tag(self):
        # Measured before: the 1 s copy at 128 kbit/s with the ID3v1 tag read
        # 129 kbit/s, and every -F converted it again.
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        for name in ("k1.mp3", "k2.mp3"):
            make_mp3(os.path.join(inp, "Buch", name), 128, 44100, seconds=1.0)
        short = os.path.join(inp, "Buch", "kurz.mp3")
        make_mp3(short, 64, 22050, seconds=1.0)
        add_id3v1(short, "Kurz")
        calls = os.path.join(root, "calls")
        env = base_env(CALLS=calls, FFMPEG_REAL=FFMPEG)
        prog = install_copy(os.path.join(root, "prog"),
                            standin('echo "$IN" >> "$CALLS"\nexec "$FFMPEG_REAL" "$@"\n'))
        out = os.path.join(root, "out")
        log = os.path.join(root, "log.txt")
        text = text_of(run([inp, out, "-E:" + log], exe=prog, env=env, stdin=b"j\r"))
        self.assertEqual(summary(text), (3, 1, 0), text)
        with open(os.path.join(out, "Buch", "kurz.mp3"), "rb") as f:
            self.assertEqual(f.read()[-128:][:7], b"TAGKurz")
        os.remove(calls)
        copy = digest(os.path.join(out, "Buch", "kurz.mp3"))
        # The preview names it done; the run keeps it, counted as converted.
        text = text_of(run([inp, out, "-E:" + log, "-F", "-V"], exe=prog, env=env))
        self.assertIn("Schon fertig: 1 Datei.", text)
        self.assertEqual(planned(text), {}, text)
        text = text_of(run([inp, out, "-E:" + log, "-F"], exe=prog, env=env))
        self.assertEqual(summary(text), (3, 1, 0), text)
        self.assertFalse(os.path.exists(calls), "the encoder ran again")
        self.assertEqual(digest(os.path.join(out, "Buch", "kurz.mp3")), copy)


class EncoderWithoutAudio(unittest.TestCase):
    def test_an_output_of_only_a_header_frame_fails_the_file(self):
        # Told to stop at once, ffmpeg ends with 0 and leaves its Info frame
        # alone, as it does for an input it finds nothing to decode in.
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        for name, rates in (("k1.mp3", (128, 44100)), ("k2.mp3", (128, 44100)),
                            ("x.mp3", (64, 22050))):
            make_mp3(os.path.join(inp, "Buch", name), *rates)
        prog = install_copy(os.path.join(root, "prog"),
                            standin('exec "$FFMPEG_REAL" -v error -i "$IN" -t 0 -f mp3 -y "$OUT"\n'))
        out = os.path.join(root, "out")
        log = os.path.join(root, "log.txt")
        text = text_of(run([inp, out, "-E:" + log], exe=prog, stdin=b"j\r",
                           env=base_env(FFMPEG_REAL=FFMPEG)))
        self.assertEqual(summary(text), (3, 0, 1), text)
        odd = os.path.join(inp, "Buch", "x.mp3")
        self.assertEqual(read_log(log), [f'Die Datei "{odd}" konnte nicht bearbeitet werden!'])
        self.assertEqual(files_below(out), set())


if __name__ == "__main__":
    unittest.main(verbosity=2)
