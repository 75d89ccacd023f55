"""sondrel-info run as a user runs it: on MP3 files made by ffmpeg and lame,
tagged by mid3v2, eyeD3, id3v2 and mutagen, with its output read back and
its edits checked with mutagen."""

import json
import os
import shutil
import subprocess
import sys
import unittest

import mutagen.id3
import mutagen.mp3

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import AS_NOBODY, program, temp_folder  # noqa: E402

INFO = program("sondrel-info")
ID3V1_SIZE = 128


def run(*args, as_nobody=False):
    command = (AS_NOBODY if as_nobody else []) + [INFO] + list(args)
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


def tool(*args):
    subprocess.run(list(args), check=True, capture_output=True, timeout=120)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


CHANNEL_MODES = ["stereo", "joint stereo", "dual channel", "single channel"]


def id3v1_block(path):
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        if f.tell() < ID3V1_SIZE:
            return None
        f.seek(-ID3V1_SIZE, os.SEEK_END)
        block = f.read(ID3V1_SIZE)
    return block if block.startswith(b"TAG") else None


def id3v2_of(path):
    try:
        return mutagen.id3.ID3(path, load_v1=False)
    except mutagen.id3.ID3NoHeaderError:
        return None


def v1_field(block, offset, length=30):
    return block[offset:offset + length].rstrip(b"\0 ").decode("cp1252")


class InfoCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The unprivileged runs of the error cases must reach the files.
        cls.tmp = temp_folder(cls.addClassCleanup, mode=0o755, prefix="sondrel-info-")
        cls.plain = cls.make_audio("plain.mp3", channels=2)
        cls.mono = cls.make_audio("mono.mp3", channels=1)
        wav = os.path.join(cls.tmp, "tone.wav")
        tool("ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
             "sine=frequency=300:duration=3", "-ar", "44100", "-y", wav)
        cls.vbr = os.path.join(cls.tmp, "vbr.mp3")
        tool("lame", "--quiet", "-V", "4", wav, cls.vbr)
        cls.rich = cls.make_rich()

    @classmethod
    def make_audio(cls, name, channels):
        path = os.path.join(cls.tmp, name)
        tool("ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=3", "-ac", str(channels), "-ar", "44100",
             "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0",
             "-id3v2_version", "0", "-y", path)
        return path

    @classmethod
    def make_rich(cls):
        """A file with one frame of every content kind the command decodes."""
        path = cls.copy("rich.mp3")
        tool("mid3v2", "-t", "Grüße aus Köln", "-a", "Die Band", "-A", "Das Album",
             "-y", "2004", "-T", "3/12", "-g", "Jazz", "-c", "Notiz:Ein Kommentar:deu",
             "--TXXX", "Stimmung:heiter", path)
        picture = os.path.join(cls.tmp, "cover.jpg")
        with open(picture, "wb") as f:
            f.write(b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(256)) * 1200)
        tool("eyeD3", "-Q", "--add-image", picture + ":FRONT_COVER:Vorderseite",
             "--add-popularity", "fan@example.org:196:5", path)
        tags = mutagen.id3.ID3(path)
        tags.add(mutagen.id3.PRIV(owner="org.example.sondrel", data=b"\x01\x02\x03"))
        tags.add(mutagen.id3.WOAR(url="http://band.example/"))
        tags.add(mutagen.id3.WXXX(encoding=3, desc="Shop", url="http://shop.example/"))
        tags.save(path, v1=0)
        tool("id3v2", "-1", "-t", "Einser-Titel", "-a", "Einser", "-y", "1999", "-T", "4",
             "-g", "8", path)
        return path

    @classmethod
    def copy(cls, name, source=None):
        path = os.path.join(cls.tmp, name)
        shutil.copyfile(source or cls.plain, path)
        os.chmod(path, 0o644)
        return path

    def json_lines(self, *args):
        result = run("--json", *args)
        lines = [json.loads(line) for line in result.stdout.splitlines()]
        return result, lines

    # --- showing ---

    def test_human_output_shows_stream_and_every_frame_kind(self):
        result = run(self.rich)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout
        size = os.path.getsize(self.rich)
        expected = [
            self.rich,
            f"File:   {size} bytes",
            "MPEG-1 Layer III, 128 kbit/s CBR, 44100 Hz, joint stereo (2 channels)",
            "playing time 0:00:03",
            "ID3v1:  version 1.1",
            "Title: Einser-Titel",
            "Year: 1999",
            "Genre: Jazz",
            "Track: 4",
            "ID3v2:  version 2.4.0",
            "TIT2  Title/Songname/Content description: Grüße aus Köln",
            "TCON  Content type: Jazz",
            'COMM  Comments: [deu] "Notiz": Ein Kommentar',
            'TXXX  User defined text information frame: "Stimmung" = heiter',
            'APIC  Attached picture: image/jpeg, type 3 (Cover (front)), "Vorderseite", 307211 bytes',
            "POPM  Popularimeter: fan@example.org: rating 196, counter 5",
            "PRIV  Private frame: owner org.example.sondrel, 3 bytes",
            "WOAR  Official artist/performer webpage: http://band.example/",
            'WXXX  User defined URL link frame: "Shop" = http://shop.example/',
        ]
        for text in expected:
            self.assertIn(text, out)
        self.assertEqual(result.stderr, "")

    def test_json_matches_what_mutagen_reads(self):
        files = [self.rich, self.mono, self.vbr]
        result, lines = self.json_lines(*files)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([line["path"] for line in lines], files)
        for path, line in zip(files, lines):
            info = mutagen.mp3.MP3(path).info
            mpeg = line["mpeg"]
            self.assertTrue(line["valid"])
            self.assertEqual(line["file_size"], os.path.getsize(path))
            self.assertEqual(mpeg["samplerate"], info.sample_rate)
            self.assertEqual(mpeg["channels"], info.channels)
            self.assertEqual(mpeg["channel_mode"], CHANNEL_MODES[info.mode])
            self.assertEqual(mpeg["mpeg_version"], 1)
            self.assertEqual(mpeg["layer"], 3)
            for key in ("bitrate", "samplerate", "channels", "frames", "duration",
                        "first_frame_position"):
                self.assertIsInstance(mpeg[key], int, key)
            tags = id3v2_of(path)
            if tags is None:
                self.assertIsNone(line["id3v2"])
                self.assertEqual(mpeg["first_frame_position"], 0)
            else:
                self.assertEqual(sorted(f["id"] for f in line["id3v2"]["frames"]),
                                 sorted(frame.FrameID for frame in tags.values()))
                self.assertEqual(mpeg["first_frame_position"], line["id3v2"]["size"])
        rich, mono, vbr = lines
        self.assertEqual(rich["mpeg"]["bitrate"], 128)
        self.assertFalse(rich["mpeg"]["vbr"])
        self.assertEqual(mono["mpeg"]["channel_mode"], "single channel")
        self.assertTrue(vbr["mpeg"]["vbr"])
        self.assertEqual(rich["id3v1"], {
            "version": "1.1", "title": "Einser-Titel", "artist": "Einser", "album": "",
            "year": "1999", "comment": "", "track": 4, "genre": "Jazz"})
        frames = {f["id"]: f for f in rich["id3v2"]["frames"]}
        self.assertEqual(frames["APIC"]["picture_size"], 307211)
        self.assertEqual(frames["APIC"]["picture_type"], 3)
        self.assertEqual(frames["APIC"]["mime_type"], "image/jpeg")
        self.assertEqual((frames["POPM"]["rating"], frames["POPM"]["counter"]), (196, 5))
        self.assertEqual(frames["COMM"]["language"], "deu")
        self.assertEqual(frames["PRIV"]["data_size"], 3)
        self.assertEqual(frames["TIT2"]["text"], "Grüße aus Köln")
        self.assertEqual(mono["id3v1"], None)
        self.assertEqual(mono["id3v2"], None)

    def test_folders_are_walked_for_mp3_in_any_case_in_a_stable_order(self):
        root = os.path.join(self.tmp, "tree")
        os.makedirs(os.path.join(root, "b", "deep"))
        os.makedirs(os.path.join(root, "a"))
        names = ["b/deep/z.mp3", "b/Y.MP3", "a/x.Mp3", "c.mp3"]
        for name in names:
            shutil.copyfile(self.mono, os.path.join(root, name))
        shutil.copyfile(self.mono, os.path.join(root, "a", "not-audio.txt"))
        shutil.copyfile(self.mono, os.path.join(root, "a", "x.mp3.bak"))
        os.symlink(root, os.path.join(root, "b", "loop"))
        result, lines = self.json_lines(root)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = [os.path.join(root, n) for n in ["a/x.Mp3", "b/Y.MP3", "b/deep/z.mp3", "c.mp3"]]
        self.assertEqual([line["path"] for line in lines], expected)
        again = run("--json", root)
        self.assertEqual(again.stdout, result.stdout)

    # --- editing ---

    def test_setting_fields_writes_both_tags(self):
        path = self.copy("edit-both.mp3")
        result = run("--title", "Neuer Titel", "--artist", "Jemand", "--album", "Platte",
                     "--year", "2011", "--track", "9", "--genre", "Rock", "--comment", "Hallo",
                     "--write", "both", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        tags = id3v2_of(path)
        self.assertEqual(str(tags["TIT2"]), "Neuer Titel")
        self.assertEqual(str(tags["TPE1"]), "Jemand")
        self.assertEqual(str(tags["TALB"]), "Platte")
        self.assertEqual(str(tags["TRCK"]), "9")
        self.assertEqual(tags["TCON"].genres, ["Rock"])
        self.assertEqual(tags.getall("COMM")[0].text, ["Hallo"])
        self.assertIn(str(tags.get("TDRC") or tags.get("TYER")), ("2011",))
        block = id3v1_block(path)
        self.assertIsNotNone(block)
        self.assertEqual(v1_field(block, 3), "Neuer Titel")
        self.assertEqual(v1_field(block, 93, 4), "2011")
        self.assertEqual((block[125], block[126], block[127]), (0, 9, 17))
        # The output shows the file as it is after the change.
        self.assertIn("TIT2  Title/Songname/Content description: Neuer Titel", result.stdout)
        self.assertEqual(mutagen.mp3.MP3(path).info.bitrate, 128000)

    def test_write_modes(self):
        cases = [
            # (write option, ID3v1 expected, ID3v2 expected) on a file without tags
            ([], True, True),
            (["--write", "existing"], True, True),
            (["--write", "v1"], True, False),
            (["--write", "v2"], False, True),
        ]
        for options, v1, v2 in cases:
            with self.subTest(options=options):
                path = self.copy("write-mode.mp3")
                result = run("--title", "T", *options, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(id3v1_block(path) is not None, v1)
                self.assertEqual(id3v2_of(path) is not None, v2)

    def test_existing_mode_keeps_to_the_tags_there(self):
        path = self.copy("existing.mp3")
        tool("mid3v2", "-a", "Alt", path)
        result = run("--artist", "Neu", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(str(id3v2_of(path)["TPE1"]), "Neu")
        self.assertIsNone(id3v1_block(path))

    def test_new_id3v1_tag_claims_no_genre(self):
        path = self.copy("no-genre.mp3")
        self.assertEqual(run("--title", "T", "--write", "v1", path).returncode, 0)
        self.assertEqual(id3v1_block(path)[127], 255)

    def test_remove_modes(self):
        audio = read_bytes(self.plain)
        cases = [("v1", False, True), ("v2", True, False), ("both", False, False)]
        for which, v1_left, v2_left in cases:
            with self.subTest(which=which):
                path = self.copy("remove.mp3")
                tool("mid3v2", "-t", "Zwei", path)
                tool("id3v2", "-1", "-t", "Eins", path)
                result = run("--remove", which, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(id3v1_block(path) is not None, v1_left)
                self.assertEqual(id3v2_of(path) is not None, v2_left)
                if not v1_left and not v2_left:
                    self.assertEqual(read_bytes(path), audio)

    def test_remove_then_write_existing(self):
        path = self.copy("remove-write.mp3")
        tool("mid3v2", "-t", "Zwei", path)
        tool("id3v2", "-1", "-t", "Eins", path)
        result = run("--remove", "v1", "--title", "Neu", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIsNone(id3v1_block(path))
        self.assertEqual(str(id3v2_of(path)["TIT2"]), "Neu")

    # --- errors ---

    def test_missing_file_is_named_and_the_run_goes_on(self):
        missing = os.path.join(self.tmp, "gibt-es-nicht.mp3")
        result, lines = self.json_lines(missing, self.mono)
        self.assertEqual(result.returncode, 1)
        self.assertIn(missing, result.stderr)
        self.assertIn("FileErr_NoFile", result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1)
        self.assertEqual([line["path"] for line in lines], [self.mono])

    def test_file_without_audio(self):
        path = os.path.join(self.tmp, "silence.mp3")
        with open(path, "wb") as f:
            f.write(b"no audio here " * 500)
        tool("mid3v2", "-t", "Leer", path)
        result, lines = self.json_lines(path, self.mono)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertIn(path, result.stderr)
        self.assertIn("MP3ERR_NoMpegFrame", result.stderr)
        self.assertFalse(lines[0]["valid"])
        self.assertIsNone(lines[0]["mpeg"])
        self.assertEqual(lines[0]["id3v2"]["frames"][0]["text"], "Leer")
        self.assertTrue(lines[1]["valid"])

    def test_tag_longer_than_the_file_cannot_be_read(self):
        path = self.copy("broken.mp3")
        tool("mid3v2", "-t", "T", path)
        data = bytearray(read_bytes(path))
        data[6:10] = bytes([0x7F, 0x7F, 0x7F, 0x7F])
        write_bytes(path, data)
        result = run(path)
        self.assertEqual(result.returncode, 1)
        self.assertIn(path, result.stderr)
        self.assertIn("FileErr_FileOpenR", result.stderr)
        self.assertEqual(result.stdout, "")

    def test_tag_read_only_in_part_is_not_written_back(self):
        # A frame that claims more bytes than its tag holds: writing the tag
        # back would lose it and everything behind it.
        title = b"TIT2" + (4).to_bytes(4, "big") + b"\0\0" + b"\0Alt"
        broken = b"TPE1" + (1000).to_bytes(4, "big") + b"\0\0" + b"\0Someone"
        body = title + broken
        header = b"ID3\x03\x00\x00" + bytes([0, 0, len(body) >> 7, len(body) & 0x7F])
        path = os.path.join(self.tmp, "partial.mp3")
        write_bytes(path, header + body + read_bytes(self.plain))
        before = read_bytes(path)
        result = run("--title", "Neu", path)
        self.assertEqual(result.returncode, 1)
        self.assertIn(path, result.stderr)
        self.assertIn("not written", result.stderr)
        self.assertEqual(read_bytes(path), before)

    def test_unreadable_file(self):
        path = self.copy("unreadable.mp3")
        os.chmod(path, 0o000)
        result = run(path, self.mono, as_nobody=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn(path, result.stderr)
        self.assertIn("FileErr_FileOpenR", result.stderr)
        self.assertIn(self.mono, result.stdout)

    def test_read_only_file_cannot_be_written(self):
        path = self.copy("read-only.mp3")
        os.chmod(path, 0o444)
        before = read_bytes(path)
        result = run("--title", "Nein", path, as_nobody=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn(path, result.stderr)
        self.assertIn("cannot be written", result.stderr)
        self.assertIn("FileErr_FileOpenRW", result.stderr)
        self.assertEqual(read_bytes(path), before)
        # The file is still shown as it is.
        self.assertIn("128 kbit/s", result.stdout)

    def test_usage(self):
        for args in ([], ["--bogus", self.mono], ["--write", "v3", self.mono],
                     ["--remove", "existing", self.mono]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertNotEqual(result.stderr, "")
        help_run = run("--help")
        self.assertEqual(help_run.returncode, 0)
        self.assertIn("--write", help_run.stdout)
        version = run("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"sondrel-info \d+\.\d+")


if __name__ == "__main__":
    unittest.main()
