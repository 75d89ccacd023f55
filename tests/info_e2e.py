"""sondrel-info run as a user runs it: on MP3 files made by ffmpeg and lame,
tagged by mid3v2, eyeD3, id3v2 and mutagen, with its output read back and
its edits checked with mutagen."""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

import mutagen.id3
import mutagen.mp3

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (AS_NOBODY, TAGGER_FAULTS, audio_of, base_env, can_mount, digest,  # noqa: E402
                         mount, program, run, temp_folder)

INFO = program("sondrel-info")
ID3V1_SIZE = 128


def info(*args, as_nobody=False, env=None, timeout=120):
    """sondrel-info with `args`; its output as text."""
    return run(list(args), exe=INFO, as_nobody=as_nobody, env=env, timeout=timeout, text=True)


def json_lines(*args):
    """sondrel-info --json with `args`: its result and its lines, parsed."""
    result = info("--json", *args)
    return result, [json.loads(line) for line in result.stdout.splitlines()]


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


def frame_text(path, frame_id):
    """The text of the first frame `frame_id` of the file's ID3v2 tag, as it
    stands (a tag without unsynchronisation, text in ISO-8859-1)."""
    data = read_bytes(path)
    at = data.index(frame_id.encode(), 10)
    size = int.from_bytes(data[at + 4:at + 8], "big")
    body = data[at + 10:at + 10 + size]
    assert body[0] == 0, frame_id
    return body[1:].rstrip(b"\0").decode("latin-1")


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

    # --- showing ---

    def test_human_output_shows_stream_and_every_frame_kind(self):
        result = info(self.rich)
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
        result, lines = json_lines(*files)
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
        result, lines = json_lines(root)
        self.assertEqual(result.returncode, 0, result.stderr)
        # In sondrel's order, letters without regard to case: "deep" before "Y".
        expected = [os.path.join(root, n) for n in ["a/x.Mp3", "b/deep/z.mp3", "b/Y.MP3", "c.mp3"]]
        self.assertEqual([line["path"] for line in lines], expected)
        again = info("--json", root)
        self.assertEqual(again.stdout, result.stdout)

    # --- editing ---

    def test_setting_fields_writes_both_tags(self):
        path = self.copy("edit-both.mp3")
        result = info("--title", "Neuer Titel", "--artist", "Jemand", "--album", "Platte",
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
                result = info("--title", "T", *options, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(id3v1_block(path) is not None, v1)
                self.assertEqual(id3v2_of(path) is not None, v2)

    def test_existing_mode_keeps_to_the_tags_there(self):
        path = self.copy("existing.mp3")
        tool("mid3v2", "-a", "Alt", path)
        result = info("--artist", "Neu", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(str(id3v2_of(path)["TPE1"]), "Neu")
        self.assertIsNone(id3v1_block(path))

    def test_new_id3v1_tag_claims_no_genre(self):
        path = self.copy("no-genre.mp3")
        self.assertEqual(info("--title", "T", "--write", "v1", path).returncode, 0)
        self.assertEqual(id3v1_block(path)[127], 255)

    def v23_file(self, name, *frames):
        """A copy of the plain audio with an ID3v2.3 tag holding `frames` as they are."""
        path = self.copy(name)
        tags = mutagen.id3.ID3()
        for frame in frames:
            tags.add(frame)
        tags.save(path, v2_version=3, v1=0)
        return path

    def test_year_takes_a_date_and_time_in_the_frames_of_the_tag(self):
        old_date = [mutagen.id3.TYER(encoding=0, text="1999"),
                    mutagen.id3.TDAT(encoding=0, text="2412"),
                    mutagen.id3.TIME(encoding=0, text="2015")]
        cases = [
            # (ID3v2 version, year given, frames as they stand, as mutagen reads the file)
            (4, "2021-05-03", {"TDRC": "2021-05-03"}, "2021-05-03"),
            (4, "2021-05-03T14:30:15", {"TDRC": "2021-05-03T14:30:15"}, "2021-05-03 14:30:15"),
            (4, "2021-05", {"TDRC": "2021-05"}, "2021-05"),
            (3, "2021-05-03T14:30:15", {"TYER": "2021", "TDAT": "0305", "TIME": "1430"},
             "2021-05-03 14:30:00"),
            (3, "2021-05-03", {"TYER": "2021", "TDAT": "0305"}, "2021-05-03"),
            # The old value's date and time go with it.
            (3, "1987", {"TYER": "1987"}, "1987"),
        ]
        for version, year, frames, read in cases:
            with self.subTest(version=version, year=year):
                if version == 4:
                    path = self.copy("year.mp3")
                    tool("mid3v2", "-y", "1999", path)
                else:
                    path = self.v23_file("year.mp3", *old_date)
                result = info("--year", year, "--write", "both", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                raw = mutagen.id3.ID3(path, translate=False, load_v1=False)
                self.assertEqual(raw.version[1], version)
                # mutagen shows a time stamp with a blank for the "T".
                dates = {k: frame_text(path, k) for k in ("TDRC", "TYER", "TDAT", "TIME")
                         if k in raw}
                self.assertEqual(dates, frames)
                self.assertEqual(str(id3v2_of(path)["TDRC"]), read)
                self.assertEqual(v1_field(id3v1_block(path), 93, 4), year[:4])
        # eyeD3 reads the stamp of a version 2.4 tag (it cannot read the
        # TDAT frames of version 2.3 tags, not even those it writes itself).
        path = self.copy("year-eyed3.mp3")
        tool("mid3v2", "-t", "T", path)
        self.assertEqual(info("--year", "2021-05-03T14:30", path).returncode, 0)
        read = subprocess.run(
            [sys.executable, "-c", "import sys, eyed3\n"
             "print(eyed3.load(sys.argv[1]).tag.recording_date, end='')", path],
            capture_output=True, text=True, check=True)
        self.assertEqual(read.stdout, "2021-05-03T14:30")

    def test_year_no_tag_can_hold_is_refused_and_nothing_changes(self):
        path = self.copy("bad-year.mp3")
        tool("mid3v2", "-y", "1999", path)
        other = self.copy("bad-year-other.mp3")
        before = read_bytes(path), read_bytes(other)
        for year in ("ca. 1950", "2021-13-01", "2021-02-30", "12345", "0", "2021-05-03 14:30"):
            with self.subTest(year=year):
                result = info("--year", year, "--title", "Neu", path, other)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f'--year "{year}"', result.stderr)
                self.assertIn("yyyy-MM-dd", result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual((read_bytes(path), read_bytes(other)), before)
        # An empty year clears it on purpose.
        result = info("--year", "", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("TDRC", id3v2_of(path))

    def test_new_id3v1_tag_takes_the_fields_of_the_id3v2_tag(self):
        long_title = "Ein Titel, der länger ist als dreißig Bytes"
        cases = [
            # (mid3v2 arguments, fields of the ID3v1 tag: title, artist, album, year,
            #  comment, track, genre byte)
            (["-t", long_title, "-a", "Die Band", "-A", "Das Album", "-y", "2004-06-01",
              "-T", "4/12", "-g", "Jazz", "-c", "Ein Kommentar"],
             (long_title.encode("cp1252")[:30].decode("cp1252").rstrip(), "Die Band", "Das Album",
              "2004", "Ein Kommentar", 4, 8)),
            # A genre ID3v1 has no number for is none.
            (["-t", "Nur Titel", "-g", "Hörspiel"], ("Nur Titel", "", "", "", "", 0, 255)),
        ]
        for tagging, expected in cases:
            with self.subTest(tagging=tagging):
                path = self.copy("fill-v1.mp3")
                tool("mid3v2", *tagging, path)
                before = {k: str(v) for k, v in id3v2_of(path).items()}
                self.assertIsNone(id3v1_block(path))
                result = info("--album", expected[2] or "Neu", "--write", "both", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                block = id3v1_block(path)
                self.assertIsNotNone(block)
                self.assertEqual(
                    (v1_field(block, 3), v1_field(block, 33), v1_field(block, 63),
                     v1_field(block, 93, 4), v1_field(block, 97, 28), block[126], block[127]),
                    expected[:2] + (expected[2] or "Neu",) + expected[3:])
                # mutagen reads the same from the ID3v1 tag.
                v1 = mutagen.id3.ParseID3v1(block)
                self.assertEqual(str(v1["TIT2"]), expected[0])
                if expected[5]:
                    self.assertEqual(str(v1["TRCK"]), str(expected[5]))
                # The ID3v2 tag is as it was, but for the album.
                after = {k: str(v) for k, v in id3v2_of(path).items()}
                before["TALB"] = expected[2] or "Neu"
                self.assertEqual(after, before)

    def test_remove_modes(self):
        audio = read_bytes(self.plain)
        cases = [("v1", False, True), ("v2", True, False), ("both", False, False)]
        for which, v1_left, v2_left in cases:
            with self.subTest(which=which):
                path = self.copy("remove.mp3")
                tool("mid3v2", "-t", "Zwei", path)
                tool("id3v2", "-1", "-t", "Eins", path)
                result = info("--remove", which, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(id3v1_block(path) is not None, v1_left)
                self.assertEqual(id3v2_of(path) is not None, v2_left)
                if not v1_left and not v2_left:
                    self.assertEqual(read_bytes(path), audio)

    def test_remove_then_write_existing(self):
        path = self.copy("remove-write.mp3")
        tool("mid3v2", "-t", "Zwei", path)
        tool("id3v2", "-1", "-t", "Eins", path)
        result = info("--remove", "v1", "--title", "Neu", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIsNone(id3v1_block(path))
        self.assertEqual(str(id3v2_of(path)["TIT2"]), "Neu")

    def test_json_carries_paths_that_are_not_utf8(self):
        folder = os.fsencode(self.tmp) + b"/json-bytes-\xe4"
        os.makedirs(folder)
        # Names of every length modulo 3, for each padding of base64, in the
        # order the walk takes them (a byte that is no UTF-8 sorts high).
        names = [b"ab\xff.mp3", b"a\xff.mp3", b"caf\xe9.mp3", "Grüße.mp3".encode()]
        for name in names:
            shutil.copyfile(self.mono, folder + b"/" + name)
        missing = folder + b"/fehlt-\xfc.mp3"
        result = run(["--json", missing, folder, self.mono], exe=INFO)
        self.assertEqual(result.returncode, 1)
        lines = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]

        def path_of(line):
            """What a script reads the path as, following the manual page."""
            if "path_base64" in line:
                return base64.b64decode(line["path_base64"], validate=True)
            return line["path"].encode("utf-8")

        found = [folder + b"/" + name for name in names]
        self.assertEqual([path_of(line) for line in lines],
                         [missing] + found + [os.fsencode(self.mono)])
        self.assertEqual(lines[0]["error"]["code"], "FileErr_NoFile")
        for line in lines[1:]:
            self.assertTrue(os.path.isfile(path_of(line)))
            self.assertTrue(line["valid"])
        # For people each byte that is not UTF-8 shows as U+FFFD; a path in
        # UTF-8 stands alone.
        self.assertEqual([line["path"] for line in lines[:-1]],
                         [p.decode("utf-8", "replace") for p in [missing] + found])
        self.assertEqual(list(lines[-1])[:3], ["schema", "path", "file_size"])
        self.assertEqual(lines[-1]["path"], self.mono)

    # --- errors ---

    def test_missing_file_is_named_and_the_run_goes_on(self):
        missing = os.path.join(self.tmp, "gibt-es-nicht.mp3")
        result, lines = json_lines(missing, self.mono)
        self.assertEqual(result.returncode, 1)
        self.assertIn(missing, result.stderr)
        self.assertIn("FileErr_NoFile", result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1)
        self.assertEqual([line["path"] for line in lines], [missing, self.mono])
        self.assertEqual(lines[0]["error"], {"code": "FileErr_NoFile", "message": "cannot be read"})
        self.assertNotIn("error", lines[1])

    def test_json_has_a_line_for_every_path_that_cannot_be_read(self):
        missing = os.path.join(self.tmp, "fehlt.mp3")
        unreadable = self.copy("json-unreadable.mp3")
        os.chmod(unreadable, 0o000)
        past_end = self.copy("json-past-end.mp3")
        tool("mid3v2", "-t", "T", past_end)
        data = bytearray(read_bytes(past_end))
        data[6:10] = bytes([0x7F, 0x7F, 0x7F, 0x7F])
        write_bytes(past_end, data)
        folder = os.path.join(self.tmp, "json-closed")
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o000)
        paths = [missing, unreadable, past_end, self.mono, folder]
        result = info("--json", *paths, as_nobody=True)
        self.assertEqual(result.returncode, 1)
        lines = [json.loads(line) for line in result.stdout.splitlines()]
        # The folder is searched before any file is read.
        self.assertEqual([line["path"] for line in lines], [folder] + paths[:4])
        codes = [line.get("error", {}).get("code", "-") for line in lines]
        self.assertEqual(codes, [None, "FileErr_NoFile", "FileErr_FileOpenR", "FileErr_FileOpenR", "-"])
        self.assertIn("cannot search folder", lines[0]["error"]["message"])
        self.assertTrue(lines[4]["valid"])
        # Standard error still names each of them once.
        self.assertEqual(len(result.stderr.splitlines()), 4)

    def test_entries_under_an_mp3_name_that_are_not_files_get_an_error_line(self):
        folder = os.path.join(self.tmp, "json-not-files")
        os.makedirs(folder)
        self.copy("json-not-files/a.mp3")
        os.mkfifo(os.path.join(folder, "fifo.mp3"))
        os.symlink(os.path.join(folder, "nirgends"), os.path.join(folder, "nowhere.mp3"))
        result, lines = json_lines(folder)
        self.assertEqual(result.returncode, 1)
        errors = {os.path.basename(line["path"]): line.get("error", {}).get("message")
                  for line in lines}
        self.assertEqual(errors, {"a.mp3": None, "fifo.mp3": "is not a plain file",
                                  "nowhere.mp3": "cannot be read (a link to nothing)"})
        self.assertEqual(len(result.stderr.splitlines()), 2)

    def test_json_line_of_a_failed_edit_carries_the_error(self):
        path = self.copy("json-read-only.mp3")
        os.chmod(path, 0o444)
        result = info("--json", "--title", "Nein", path, as_nobody=True)
        self.assertEqual(result.returncode, 1)
        (line,) = [json.loads(text) for text in result.stdout.splitlines()]
        self.assertEqual(line["error"], {"code": "FileErr_FileOpenRW", "message": "cannot be written"})
        self.assertTrue(line["valid"])

    def test_file_without_audio(self):
        path = os.path.join(self.tmp, "silence.mp3")
        with open(path, "wb") as f:
            f.write(b"no audio here " * 500)
        tool("mid3v2", "-t", "Leer", path)
        result, lines = json_lines(path, self.mono)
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
        result = info(path)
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
        result = info("--title", "Neu", path)
        self.assertEqual(result.returncode, 1)
        self.assertIn(path, result.stderr)
        self.assertIn("not written", result.stderr)
        self.assertEqual(read_bytes(path), before)

    def test_tags_taggers_got_wrong_are_written_whole_or_not_at_all(self):
        # A new title goes into a tag read whole, every other frame as a
        # reader sees the tag written right (mutagen, on that tag); a tag
        # read in part is not written back, and the file stays as it was.
        audio = read_bytes(self.plain)
        for name, fault in TAGGER_FAULTS.items():
            with self.subTest(name, what=fault.what):
                path = os.path.join(self.tmp, f"fault-{name}.mp3")
                write_bytes(path, fault.tag + audio)
                before = read_bytes(path)
                result = info("--title", "Neu", "--write", "v2", path)
                if fault.unread:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(f"{path}: tags not written, the ID3v2 tag was read only in part "
                                  f"({fault.unread}); the file is left unchanged", result.stderr)
                    self.assertEqual(read_bytes(path), before)
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                right = os.path.join(self.tmp, f"right-{name}.mp3")
                write_bytes(right, fault.read_as + audio)
                want = {k: repr(f) for k, f in id3v2_of(right).items() if k != "TIT2"}
                got = id3v2_of(path)
                self.assertEqual(got["TIT2"].text, ["Neu"])
                self.assertEqual({k: repr(f) for k, f in got.items() if k != "TIT2"}, want)
                self.assertEqual(got.version, id3v2_of(right).version)
                self.assertTrue(read_bytes(path).endswith(audio))

    def test_tag_read_in_part_is_refused_before_anything_changes(self):
        # Also the ID3v1 tag stays as it was; what does not write the ID3v2
        # tag back (writing ID3v1 alone, removing the ID3v2 tag first) is done.
        fault = TAGGER_FAULTS["bytes-behind"]
        v1 = b"TAG" + b"Einser".ljust(30, b"\0") + bytes(94) + b"\xff"
        audio = read_bytes(self.plain)
        for options, refused in ((["--remove", "v1"], True), (["--write", "both"], True),
                                 (["--write", "v1"], False), (["--remove", "v2"], False)):
            with self.subTest(options=options):
                path = self.copy("fault-with-v1.mp3")
                write_bytes(path, fault.tag + audio + v1)
                before = read_bytes(path)
                result = info("--title", "Neu", *options, path)
                if refused:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn("read only in part", result.stderr)
                    self.assertEqual(read_bytes(path), before)
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(v1_field(id3v1_block(path), 3), "Neu")
                # The ID3v2 tag as it was, or gone.
                self.assertEqual(read_bytes(path).startswith(fault.tag), options[0] == "--write")
                self.assertEqual(id3v2_of(path) is None, options[0] == "--remove")

    def test_unreadable_file(self):
        path = self.copy("unreadable.mp3")
        os.chmod(path, 0o000)
        result = info(path, self.mono, as_nobody=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn(path, result.stderr)
        self.assertIn("FileErr_FileOpenR", result.stderr)
        self.assertIn(self.mono, result.stdout)

    def test_read_only_file_cannot_be_written(self):
        path = self.copy("read-only.mp3")
        os.chmod(path, 0o444)
        before = read_bytes(path)
        result = info("--title", "Nein", path, as_nobody=True)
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
                result = info(*args)
                self.assertEqual(result.returncode, 2)
                self.assertNotEqual(result.stderr, "")
        help_run = info("--help")
        self.assertEqual(help_run.returncode, 0)
        self.assertIn("--write", help_run.stdout)
        version = info("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"sondrel-info \d+\.\d+")


# System calls by which sondrel-info changes files or leaves a trace.
TRACED_CALLS = ["openat", "pwrite64", "write", "ftruncate", "fsync", "fchown", "fchmod",
                "rename", "unlink"]
LONG_TITLE = "Ein sehr langer Titel " * 200


def strace(strace_args, info_args, env, as_nobody=False):
    command = (AS_NOBODY if as_nobody else []) + ["strace", "-qq"] + strace_args + [INFO] + list(info_args)
    return subprocess.run(command, capture_output=True, text=True, timeout=120, env=env)


class TagWritesOnFiles(unittest.TestCase):
    """Rewriting a file's tag: killed at any system call, refused by a full
    disk, on files with several names, links and foreign owners, in folders
    closed to their user, the file is the old one or the new one, and
    nothing is left behind."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = temp_folder(cls.addClassCleanup, 0o755, "sondrel-tagwrite-")
        cls.plain = os.path.join(cls.tmp, "plain.mp3")
        tool("ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=3", "-c:a", "libmp3lame", "-b:a", "128k",
             "-id3v2_version", "0", "-y", cls.plain)
        cls.tagged = os.path.join(cls.tmp, "tagged.mp3")
        shutil.copyfile(cls.plain, cls.tagged)
        tool("mid3v2", "-t", "Alt", "-a", "Jemand", cls.tagged)
        # Larger than the tag's padding, so the frame edits rewrite the file.
        cls.cover = os.path.join(cls.tmp, "cover.jpg")
        write_bytes(cls.cover, b"\xff\xd8\xff\xe0" + bytes(range(256)) * 64)
        cls.chapters = os.path.join(cls.tmp, "chapters.txt")
        write_bytes(cls.chapters, b"00:00:00 Eins\n00:00:01.5 Zwei\n")
        # Long enough to be copied in several writes, and another recording
        # of that length.
        cls.long = os.path.join(cls.tmp, "long.mp3")
        cls.other = os.path.join(cls.tmp, "other.mp3")
        for path, tone in ((cls.long, 440), (cls.other, 880)):
            tool("ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                 f"sine=frequency={tone}:duration=10", "-c:a", "libmp3lame", "-b:a", "128k",
                 "-id3v2_version", "0", "-y", path)

    def setUp(self):
        self.folder = temp_folder(self.addCleanup, 0o700)
        self.temp = temp_folder(self.addCleanup, 0o700)
        self.state = temp_folder(self.addCleanup, 0o700)
        self.env = base_env(TMPDIR=self.temp, XDG_STATE_HOME=self.state)
        self.as_nobody = False

    def close_folder(self):
        """From now on the songs belong to nobody, who runs sondrel-info and
        may write them, their temporary folder and state folder, but not
        the songs' folder."""
        os.chmod(self.folder, 0o755)
        os.chmod(self.temp, 0o777)
        os.chown(self.state, 65534, 65534)
        self.as_nobody = True

    def fresh(self, source, name="song.mp3"):
        path = os.path.join(self.folder, name)
        shutil.copyfile(source, path)
        if self.as_nobody:
            os.chown(path, 65534, 65534)
        return path

    def leftovers(self):
        """Paths of temporary files of the tag writer: beside the song, in
        $TMPDIR or in the state folder."""
        fallback = os.path.join(self.state, "sondrel")
        folders = [self.folder, self.temp] + ([fallback] if os.path.isdir(fallback) else [])
        return [os.path.join(folder, name) for folder in folders
                for name in os.listdir(folder) if name.startswith("TagTemp")]

    def outcome_of(self, source, args, **runs):
        """The bytes each named run (options) leaves in a copy of `source`."""
        results = {}
        for name, options in runs.items():
            path = self.fresh(source)
            result = strace([], options + [path], self.env, self.as_nobody)
            self.assertEqual(result.returncode, 0, result.stderr)
            results[digest(path)] = name
        results[digest(source)] = "old"
        return results

    def events(self, source, args):
        """(call, ordinal) of every traced call of a run, in order."""
        path = self.fresh(source)
        log = os.path.join(self.temp, "trace.log")
        strace(["-o", log, "-e", "trace=" + ",".join(TRACED_CALLS)], args + [path], self.env,
               self.as_nobody)
        seen, events = {}, []
        with open(log) as f:
            for line in f:
                call = line.split("(", 1)[0]
                if call in TRACED_CALLS:
                    seen[call] = seen.get(call, 0) + 1
                    events.append((call, seen[call]))
        os.remove(log)
        return events

    def test_killed_at_any_call_leaves_the_old_or_the_new_file(self):
        long_title = ["--title", LONG_TITLE, "--write", "v2"]
        cases = [
            ("write v2", self.plain, long_title, None),
            # Both tags go into the one new version: never the new ID3v1 tag
            # with the old ID3v2 tag.
            ("write both", self.plain, ["--title", LONG_TITLE, "--write", "both"], None),
            ("remove v2", self.tagged, ["--remove", "v2"], None),
            # A file with two names is overwritten from its complete new
            # version; a copy cut short is finished by the next run.
            ("write v2, two names", self.plain, long_title, "two names"),
            # The frame edits go through the same write.
            ("frames, a picture, chapters, version 2.3", self.tagged,
             ["--set", "TPE1=A", "--set", "TPE1=B", "--picture", self.cover + ":back",
              "--chapters", self.chapters, "--id3v2-version", "3"], None),
            ("tags of another file, two names", self.plain, ["--copy-from", self.tagged],
             "two names"),
            # So is one whose folder its user may not write: its new version
            # waits in the user's state folder.
            ("write both, folder closed", self.plain, ["--title", LONG_TITLE, "--write", "both"],
             "closed"),
            ("remove v2, folder closed", self.tagged, ["--remove", "v2"], "closed"),
        ]
        for what, source, args, setting in cases:
            with self.subTest(what):
                if setting == "closed":
                    self.close_folder()
                self.kill_at_every_call(source, args, setting)

    def kill_at_every_call(self, source, args, setting):
        known = self.outcome_of(source, args, new=args)
        new = [d for d, name in known.items() if name == "new"][0]
        events = self.events(source, args)
        self.assertGreater(len(events), 10)
        second = os.path.join(self.folder, "second.mp3")
        finished = 0
        for call, ordinal in events:
            path = self.fresh(source)
            inode = os.stat(path).st_ino
            if setting == "two names":
                os.link(path, second)
            strace(["-o", "/dev/null", "-e", f"trace={call}",
                    "-e", f"inject={call}:signal=KILL:when={ordinal}"], args + [path], self.env,
                   self.as_nobody)
            if digest(path) not in known:
                self.assertIsNotNone(setting, f"killed at {call} #{ordinal}")
                self.assertTrue(any(p.endswith(".copy") for p in self.leftovers()),
                                f"killed at {call} #{ordinal}: cut and nothing to finish it")
            # Viewing changes nothing; the same edit again finishes or
            # removes what the kill left, and makes the new file.
            left = read_bytes(path)
            info(path, env=self.env, as_nobody=self.as_nobody)
            self.assertEqual(read_bytes(path), left, f"killed at {call} #{ordinal}, then viewed")
            later = info(*args, path, env=self.env, as_nobody=self.as_nobody)
            if digest(path) != new:
                self.fail(f"killed at {call} #{ordinal}, then {later.stderr}")
            finished += "finished an interrupted write" in later.stderr
            self.assertEqual(self.leftovers(), [], f"killed at {call} #{ordinal}")
            if setting == "two names":
                self.assertEqual(os.stat(second).st_ino, os.stat(path).st_ino)
                os.remove(second)
            if setting == "closed":
                self.assertEqual(os.stat(path).st_ino, inode, f"killed at {call} #{ordinal}")
        if setting:
            self.assertGreater(finished, 0, "no kill fell into the copy")

    def first_write_beside(self, source, args):
        """Ordinal of the first pwrite64 into a file of the song's folder."""
        path = self.fresh(source)
        log = os.path.join(self.temp, "trace.log")
        strace(["-y", "-o", log, "-e", "trace=pwrite64"], args + [path], self.env)
        with open(log) as f:
            lines = f.readlines()
        os.remove(log)
        for ordinal, line in enumerate(lines, 1):
            if f"<{self.folder}/" in line:
                return ordinal
        self.fail("no write into the folder")

    def test_killed_export_leaves_the_old_list_or_the_new_one(self):
        song = self.fresh(self.plain)
        self.assertEqual(info("--chapters", self.chapters, song, env=self.env).returncode, 0)
        lists = temp_folder(self.addCleanup, 0o700)
        out = os.path.join(lists, "list.txt")
        old, new = b"00:00:00.000 Alt\n", read_bytes(self.chapters).replace(b":00 ", b":00.000 ")
        new = new.replace(b"01.5 ", b"01.500 ")
        args = ["--chapters-out", out, song]
        write_bytes(out, old)
        log = os.path.join(self.temp, "trace.log")
        strace(["-o", log, "-e", "trace=" + ",".join(TRACED_CALLS)], args, self.env)
        with open(log) as f:
            calls = [line.split("(", 1)[0] for line in f if line.split("(", 1)[0] in TRACED_CALLS]
        os.remove(log)
        self.assertEqual(read_bytes(out), new)
        seen = {}
        for call in calls:
            seen[call] = seen.get(call, 0) + 1
            write_bytes(out, old)
            strace(["-o", "/dev/null", "-e", f"trace={call}",
                    "-e", f"inject={call}:signal=KILL:when={seen[call]}"], args, self.env)
            self.assertIn(read_bytes(out), (old, new), f"killed at {call} #{seen[call]}")
        # The next export takes the place of what a kill left.
        self.assertEqual(info(*args, env=self.env).returncode, 0)
        self.assertEqual(os.listdir(lists), ["list.txt"])
        self.assertEqual(read_bytes(out), new)

    def test_dry_run_leaves_what_an_interrupted_write_left(self):
        args = ["--title", LONG_TITLE, "--write", "v2"]
        first = self.first_write_beside(self.plain, args)
        path = self.fresh(self.plain)
        strace(["-o", "/dev/null", "-e", f"inject=pwrite64:signal=KILL:when={first}"], args + [path],
               self.env)
        left = self.leftovers()
        self.assertEqual(len(left), 1)
        result = info("--dry-run", "--title", "Neu", path, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.leftovers(), left)
        self.assertEqual(read_bytes(path), read_bytes(self.plain))
        # Viewing only tells; the next write takes it.
        self.assertIn("goes with the next write", info(path, env=self.env).stderr)
        self.assertEqual(self.leftovers(), left)
        result = info("--write", "existing", path, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.leftovers(), [])

    def test_full_disk_or_failed_flush_leaves_the_file_unchanged(self):
        for tags in ("v2", "both"):
            with self.subTest(tags):
                self.check_full_disk_or_failed_flush(["--title", LONG_TITLE, "--write", tags])

    def check_full_disk_or_failed_flush(self, args):
        first = self.first_write_beside(self.plain, args)
        cases = [
            ("no space for any write", f"inject=pwrite64:error=ENOSPC:when={first}+",
             "No space left on device"),
            ("no space after the first write", f"inject=pwrite64:error=ENOSPC:when={first + 1}+",
             "No space left on device"),
            ("flush fails", "inject=fsync:error=EIO", "Input/output error"),
        ]
        for what, inject, message in cases:
            with self.subTest(what):
                path = self.fresh(self.plain)
                result = strace(["-o", "/dev/null", "-e", inject], args + [path], self.env)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertIn("MP3ERR_StreamWrite", result.stderr)
                self.assertEqual(read_bytes(path), read_bytes(self.plain))
                self.assertEqual(self.leftovers(), [])

    def test_full_file_system_leaves_the_file_unchanged(self):
        mount_point = temp_folder(self.addCleanup, 0o700)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mount_point],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a small file system here: " + mounted.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", mount_point])
        path = os.path.join(mount_point, "song.mp3")
        shutil.copyfile(self.plain, path)
        filler = os.open(os.path.join(mount_point, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while True:
                os.write(filler, bytes(4096))
        except OSError:
            pass
        finally:
            os.close(filler)
        result = info("--title", LONG_TITLE, "--write", "v2", path, env=self.env, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("No space left on device", result.stderr)
        self.assertEqual(read_bytes(path), read_bytes(self.plain))
        self.assertEqual(sorted(os.listdir(mount_point)), ["filler", "song.mp3"])
        self.assertEqual(os.listdir(self.temp), [])

    def test_replaced_file_keeps_owner_mode_names_and_links(self):
        args = ["--title", LONG_TITLE, "--write", "v2"]
        # Owner and permission bits.
        path = self.fresh(self.plain)
        os.chown(path, 65534, 65534)
        os.chmod(path, 0o604)
        self.assertEqual(info(*args, path).returncode, 0)
        st = os.stat(path)
        self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (65534, 65534, 0o604))
        # Several names: all of them show the new tag, it stays one file.
        second = os.path.join(self.folder, "second-name.mp3")
        os.link(path, second)
        inode = os.stat(path).st_ino
        self.assertEqual(info("--title", "Zweiter " + LONG_TITLE, path).returncode, 0)
        self.assertEqual(os.stat(second).st_ino, inode)
        self.assertEqual(str(id3v2_of(second)["TIT2"]), "Zweiter " + LONG_TITLE)
        # A link: it stays a link, the file it points to gets the tag.
        link = os.path.join(self.temp, "link.mp3")
        os.symlink(second, link)
        self.assertEqual(info("--title", "Dritter " + LONG_TITLE, link).returncode, 0)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(str(id3v2_of(path)["TIT2"]), "Dritter " + LONG_TITLE)
        self.assertEqual(self.leftovers(), [])

    def test_folder_closed_to_the_user_gets_new_versions_through_the_state_folder(self):
        self.close_folder()
        path = self.fresh(self.tagged)
        os.chmod(path, 0o640)
        audio = audio_of(path)
        inode = os.stat(path).st_ino
        # The old tag's padding holds a short title: written in place.
        result = info("--title", "Kurz", "--write", "v2", path, as_nobody=True, env=self.env,
                      timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(str(id3v2_of(path)["TIT2"]), "Kurz")
        # Edits that need a new version of the file, which cannot be made
        # beside it: it is made in the state folder and copied into the file.
        cases = [
            ("both tags, a long title", ["--title", LONG_TITLE, "--write", "both"],
             lambda: (str(id3v2_of(path)["TIT2"]), v1_field(id3v1_block(path), 3)),
             (LONG_TITLE, LONG_TITLE[:30].rstrip())),
            ("the ID3v2 tag removed", ["--remove", "v2"],
             lambda: (id3v2_of(path), v1_field(id3v1_block(path), 3)),
             (None, LONG_TITLE[:30].rstrip())),
        ]
        for what, args, tags, expected in cases:
            with self.subTest(what):
                result = info(*args, path, as_nobody=True, env=self.env, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(tags(), expected)
                self.assertEqual(audio_of(path), audio)
                st = os.stat(path)
                self.assertEqual((st.st_ino, st.st_uid, st.st_mode & 0o7777), (inode, 65534, 0o640))
                self.assertEqual(self.leftovers(), [])
        # Without a state folder to make it in, the edit is refused and the
        # file stays as it was.
        closed_state = temp_folder(self.addCleanup, 0o755)
        before = read_bytes(path)
        result = info("--title", LONG_TITLE, "--write", "v2", path, as_nobody=True, timeout=60,
                      env=base_env(TMPDIR=self.temp, XDG_STATE_HOME=closed_state))
        self.assertEqual(result.returncode, 1)
        self.assertIn("Permission denied", result.stderr)
        self.assertIn("FileErr_FileCreate", result.stderr)
        self.assertEqual(read_bytes(path), before)
        self.assertEqual(self.leftovers(), [])
        self.assertEqual(os.listdir(closed_state), [])

    def test_write_both_on_a_device_leaves_no_temporary_file(self):
        link = os.path.join(self.folder, "zero.mp3")
        os.symlink("/dev/zero", link)
        result = info("--title", "T", "--write", "both", link, env=self.env, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("not a plain file", result.stderr)
        self.assertEqual(self.leftovers(), [])
        self.assertEqual(os.listdir(self.folder), ["zero.mp3"])

    def test_refused_id3v2_write_changes_no_tag(self):
        # A tag with tag-level unsynchronisation is read as far as the file
        # goes, but where its audio begins is unknown: it cannot be replaced,
        # and the ID3v1 tag is not written alone either.
        frame = b"TIT2" + (4).to_bytes(4, "big") + b"\0\0" + b"\0Alt"
        header = b"ID3\x03\x00\x80" + bytes([0, 0, 0x20, 0])  # claims 4096 bytes
        path = os.path.join(self.folder, "past-end.mp3")
        write_bytes(path, header + frame + bytes(500))
        before = read_bytes(path)
        for options in (["--write", "both"], ["--write", "v2"], []):
            with self.subTest(options=options):
                result = info("--title", "Neu", *options, path)
                self.assertEqual(result.returncode, 1)
                self.assertIn("claims to reach past the end", result.stderr)
                self.assertIn("left unchanged", result.stderr)
                self.assertEqual(read_bytes(path), before)
        self.assertEqual(info("--remove", "both", path).returncode, 1)
        self.assertEqual(read_bytes(path), before)
        # The ID3v1 tag alone can be written (the file holds no audio, which
        # is all that is reported).
        result = info("--title", "Neu", "--write", "v1", path)
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertIn("MP3ERR_NoMpegFrame", result.stderr)
        self.assertEqual(id3v1_block(path)[3:6], b"Neu")

    # ------------------------------------------------------------ an interrupted copy

    def cut_copy(self, args):
        """song.mp3 with a second name, its write `args` killed while its
        complete new version was being copied into it: the song is then
        neither the old file nor the new one. Returns the song's path."""
        path = self.fresh(self.long)
        second = os.path.join(self.folder, "second.mp3")
        os.link(path, second)
        log = os.path.join(self.temp, "trace.log")
        strace(["-y", "-o", log, "-e", "trace=pwrite64"], args + [path], self.env)
        with open(log) as f:
            into_song = [n for n, line in enumerate(f, 1) if f"<{path}>" in line]
        os.remove(log)
        # Room for the longer version, then its bytes in several writes.
        self.assertGreater(len(into_song), 3)
        new = read_bytes(path)
        shutil.copyfile(self.long, path)
        strace(["-o", "/dev/null", "-e", "trace=pwrite64",
                "-e", f"inject=pwrite64:signal=KILL:when={into_song[2]}"], args + [path], self.env)
        os.remove(second)
        self.assertEqual(len(self.copies()), 1)
        self.assertNotIn(read_bytes(path), (new, read_bytes(self.long)))
        return path

    def copies(self):
        return [p for p in self.leftovers() if p.endswith(".copy")]

    def test_an_interrupted_copy_is_finished_only_into_the_file_it_cut(self):
        args = ["--title", LONG_TITLE, "--write", "v2"]
        audio = audio_of(self.long)

        def as_left(path):
            return None

        def restored_and_retitled(path):
            # cp writes into the same file, and so does mid3v2.
            inode = os.stat(path).st_ino
            shutil.copyfile(self.long, path)
            tool("mid3v2", "-t", "Meiner", path)
            self.assertEqual(os.stat(path).st_ino, inode)
            return "Meiner"

        def new_recording_in_its_inode(path):
            inode = os.stat(path).st_ino
            os.remove(path)
            shutil.copyfile(self.other, path)
            tool("mid3v2", "-t", "Andere Aufnahme", path)
            self.assertEqual(os.stat(path).st_ino, inode, "the inode was not taken again")
            return "Andere Aufnahme"

        cases = [("as the kill left it", as_left), ("restored and given a title", restored_and_retitled),
                 ("a new recording in its inode", new_recording_in_its_inode)]
        for what, change in cases:
            with self.subTest(what):
                if change is new_recording_in_its_inode:
                    if not can_mount("ext2"):
                        self.skipTest("no ext2 here, whose new files take the lowest free inode")
                    self.folder = mount(self.addCleanup, os.path.join(self.temp, "ext2"), "ext2", 8192)
                path = self.cut_copy(args)
                title = change(path)
                waiting = self.copies()[0]
                # Viewing changes nothing, whatever is there; it says what waits.
                before = read_bytes(path)
                for shown in (path, self.folder):
                    viewed = info(shown, env=self.env)
                    self.assertEqual(read_bytes(path), before)
                    self.assertEqual(self.copies(), [waiting])
                    self.assertIn(f'an interrupted write is not finished: its new version waits in "{waiting}"',
                                  viewed.stderr)
                # A write finishes the copy into the file it cut, and only
                # into that; a copy that no longer fits is kept aside.
                written = info("--artist", "Jemand", path, env=self.env)
                self.assertEqual(written.returncode, 0, written.stderr)
                self.assertEqual(str(id3v2_of(path)["TPE1"]), "Jemand")
                self.assertEqual(self.copies(), [])
                kept = [p for p in self.leftovers() if p.endswith(".kept")]
                if title is None:
                    self.assertIn("finished an interrupted write", written.stderr)
                    self.assertEqual(str(id3v2_of(path)["TIT2"]), LONG_TITLE)
                    self.assertEqual(audio_of(path), audio)
                    self.assertEqual(self.leftovers(), [])
                else:
                    self.assertNotIn("finished", written.stderr)
                    self.assertEqual(str(id3v2_of(path)["TIT2"]), title)
                    self.assertEqual(len(kept), 1, self.leftovers())
                    self.assertIn(kept[0], written.stderr)
                    self.assertEqual(str(id3v2_of(kept[0])["TIT2"]), LONG_TITLE)
                    self.assertEqual(audio_of(kept[0]), audio)
                    self.assertEqual(self.leftovers(), kept)
                    os.remove(kept[0])
                os.remove(path)

    def tag_temporary_stem(self):
        """The start of the names of the song's temporaries ("…/TagTemp-<hex>"),
        as anyone who may see the song can learn them: from the first write
        of a song with two names (which keeps its identity)."""
        path = self.fresh(self.plain)
        os.link(path, os.path.join(self.folder, "second.mp3"))
        log = os.path.join(self.temp, "trace.log")
        strace(["-o", log, "-e", "trace=rename"], ["--title", LONG_TITLE, path], self.env)
        with open(log) as f:
            names = re.findall(r'"([^"]*/TagTemp-[0-9a-f]{16})\.copy"', f.read())
        os.remove(log)
        os.remove(os.path.join(self.folder, "second.mp3"))
        self.assertTrue(names)
        return path, names[0]

    def test_a_planted_link_or_a_strangers_file_is_never_taken_for_a_copy(self):
        bait = os.path.join(self.temp, "bait")

        def link_to_bait(name):
            os.symlink(bait, name)

        def strangers_file(name):
            shutil.copyfile(bait, name)
            os.chown(name, 65534, 65534)

        for what, plant in (("a link", link_to_bait), ("a file of another user", strangers_file)):
            with self.subTest(what):
                path, stem = self.tag_temporary_stem()
                write_bytes(bait, b"not your song!!")
                song = read_bytes(path)
                planted = stem + ".copy"
                plant(planted)
                for args in ([self.folder], [path], ["--artist", "Jemand", path]):
                    result = info(*args, env=self.env)
                    if args[0] != "--artist":
                        self.assertEqual(read_bytes(path), song, args)
                    self.assertEqual(read_bytes(bait), b"not your song!!", args)
                    self.assertTrue(os.path.lexists(planted) or args[0] == "--artist", args)
                    self.assertIn(planted, result.stderr, args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(str(id3v2_of(path)["TPE1"]), "Jemand")
                self.assertEqual(audio_of(path), audio_of(self.plain))
                if os.path.lexists(planted):
                    os.remove(planted)
                self.assertEqual(self.leftovers(), [])
                os.remove(path)

    def test_a_link_put_in_place_of_the_waiting_copy_is_not_followed(self):
        # A write of a file with two names names its complete new version
        # "….copy" and opens it again to copy it into the file. Held by
        # strace at that open, it finds a link there instead.
        args = ["--title", LONG_TITLE]
        path = self.fresh(self.long)
        second = os.path.join(self.folder, "second.mp3")
        os.link(path, second)
        log = os.path.join(self.temp, "trace.log")
        strace(["-o", log, "-e", "trace=openat"], args + [path], self.env)
        with open(log) as f:
            opens = [n for n, line in enumerate(f, 1) if line.startswith("openat(")]
        with open(log) as f:
            at = [n for n, line in enumerate(f, 1) if re.search(r'TagTemp-[0-9a-f]{16}\.copy"', line)]
        os.remove(log)
        self.assertTrue(at, "no copy was opened")
        ordinal = opens.index(at[0]) + 1
        os.remove(second)
        path = self.fresh(self.long)
        os.link(path, second)
        before = read_bytes(path)
        bait = os.path.join(self.temp, "bait")
        write_bytes(bait, b"not your song!!")
        held = self.held_at("openat", ordinal, args + [path], ".copy")
        copy = self.copies()[0]
        os.symlink(bait, copy + ".link")
        os.rename(copy + ".link", copy)
        held.kill()  # strace lets the write go on
        held.communicate(timeout=60)
        self.assertEqual(read_bytes(bait), b"not your song!!")
        self.assertEqual(read_bytes(path), before)
        self.assertEqual(os.stat(second).st_ino, os.stat(path).st_ino)

    # ------------------------------------------------------------ two writers

    def held_at(self, call, ordinal, args, seen):
        """sondrel-info with `args`, held by strace as it enters its
        `ordinal`-th `call` until the returned process (strace) is killed;
        returned once the held call, which names `seen`, is traced."""
        trace = os.path.join(self.temp, "held.trace")
        held = subprocess.Popen(
            ["strace", "-qq", "-o", trace, "-e", f"trace={call}",
             "-e", f"inject={call}:delay_enter=600000000:when={ordinal}", INFO] + args,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=self.env)
        self.addCleanup(held.kill)
        deadline = time.monotonic() + 30
        while not (os.path.exists(trace) and seen in read_bytes(trace).decode()):
            self.assertLess(time.monotonic(), deadline, f"no {call} naming {seen} came")
            time.sleep(0.05)
        os.remove(trace)
        return held

    def held_at_its_rename(self, title, path):
        """sondrel-info setting `title` on `path`, held at the call that puts
        the new version in the file's place."""
        return self.held_at("rename", 1, ["--title", title, path], "rename(")

    def let_go(self, held):
        held.kill()  # strace lets the held writer go on
        out, err = held.communicate(timeout=60)
        self.assertEqual(err, "")
        self.assertIn("TIT2", out)

    def test_a_second_writer_waits_for_the_first_and_never_takes_its_temporary(self):
        path = self.fresh(self.plain)
        held = self.held_at_its_rename("Erster", path)
        part = [p for p in self.leftovers() if p.endswith(".part")]
        self.assertEqual(len(part), 1)
        # Viewing meanwhile takes the live new version for no leftover.
        viewed = info(path, env=self.env)
        self.assertEqual((viewed.returncode, viewed.stderr), (0, ""))
        self.assertEqual([p for p in self.leftovers()], part)
        # A second writer waits, and goes on when the first is done.
        second = subprocess.Popen([INFO, "--artist", "Jemand", path], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  env=self.env)
        self.addCleanup(second.kill)
        said = second.stderr.readline()
        self.assertIn("waiting", said)
        self.assertEqual([p for p in self.leftovers()], part)
        self.let_go(held)
        out, err = second.communicate(timeout=60)
        self.assertEqual((second.returncode, err), (0, ""), said)
        self.assertEqual(str(id3v2_of(path)["TIT2"]), "Erster")
        self.assertEqual(str(id3v2_of(path)["TPE1"]), "Jemand")
        self.assertEqual(audio_of(path), audio_of(self.plain))
        self.assertEqual(self.leftovers(), [])

    def test_a_second_writer_gives_up_after_a_while_and_changes_nothing(self):
        path = self.fresh(self.plain)
        held = self.held_at_its_rename("Erster", path)
        before = read_bytes(path)
        # A second instead of five: the wait is the same, only shorter.
        second = info("--artist", "Jemand", path, env=dict(self.env, SONDREL_INFO_WAIT_MS="1000"),
                      timeout=60)
        self.assertEqual(second.returncode, 1)
        self.assertIn("is changing the tags of this file; they were left unchanged", second.stderr)
        self.assertEqual(read_bytes(path), before)
        self.let_go(held)
        self.assertEqual(str(id3v2_of(path)["TIT2"]), "Erster")
        self.assertNotIn("TPE1", id3v2_of(path))
        self.assertEqual(self.leftovers(), [])

if __name__ == "__main__":
    unittest.main()
