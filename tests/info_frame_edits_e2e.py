"""sondrel-info's frame edits run as a user runs them: frames set and removed
by ID, pictures in and out, tags copied from another file and rewritten in
the other version, chapters from and to an mp3chaps-style list, file lists,
--dry-run and the JSON schema; every result read back with mutagen."""

import json
import os
import shutil
import subprocess
import sys
import unittest

import mutagen.id3 as id3
import mutagen.mp3

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import info_e2e as base  # noqa: E402
from e2e_support import temp_folder  # noqa: E402

info, json_lines, tool = base.info, base.json_lines, base.tool
read_bytes, write_bytes = base.read_bytes, base.write_bytes

JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(256)) * 40
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(255, -1, -1)) * 30
CHAPTER_LIST = "00:00:00.000 Vorwort\n00:00:01.250 Kapitel 1: Grüße\n00:00:03 Nachwort\n"


def tags_of(path):
    """The ID3v2 tag as it stands (no translation to version 2.4)."""
    return id3.ID3(path, translate=False, load_v1=False)


def samples_per_frame(line):
    return 1152 if line["mpeg"]["mpeg_version"] == 1 else 576


class FrameEdits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = temp_folder(cls.addClassCleanup, mode=0o755, prefix="sondrel-frames-")
        cls.plain = os.path.join(cls.tmp, "plain.mp3")
        tool("ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=4", "-ac", "1", "-ar", "44100", "-c:a", "libmp3lame",
             "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", "-y", cls.plain)
        cls.jpeg = os.path.join(cls.tmp, "cover.jpg")
        write_bytes(cls.jpeg, JPEG)
        # A picture whose name holds colons, as a drive letter would.
        cls.png = os.path.join(cls.tmp, "back:side.png")
        write_bytes(cls.png, PNG)

    def copy(self, name, version=None, frames=()):
        """A copy of the plain audio; with `version`, tagged by mutagen."""
        path = os.path.join(self.tmp, name)
        shutil.copyfile(self.plain, path)
        if version:
            tags = id3.ID3()
            for frame in frames:
                tags.add(frame)
            tags.save(path, v2_version=version, v1=0)
        return path

    # --- --set and --delete ---

    def test_set_and_delete_frames_by_id(self):
        cases = [
            # (tag version, options, {mutagen key: what mutagen reads})
            (4, ["--set", "TPE2=Orchester", "--set", "TIT3=Teil 1"],
             {"TPE2": ["Orchester"], "TIT3": ["Teil 1"]}),
            (4, ["--set", "TPE1=Anna", "--set", "TPE1=Ben"], {"TPE1": ["Anna", "Ben"]}),
            # Version 2.3 has no separator: joined as mutagen writes them.
            (3, ["--set", "TPE1=Anna", "--set", "TPE1=Ben"], {"TPE1": ["Anna/Ben"]}),
            (3, ["--set", "TXXX:Sprecher=Anna", "--set", "TXXX:Ort=Köln"],
             {"TXXX:Sprecher": ["Anna"], "TXXX:Ort": ["Köln"]}),
            (4, ["--set", "COMM:Notiz:deu=Ein Kommentar", "--set", "USLT:Text:deu=La la"],
             {"COMM:Notiz:deu": ["Ein Kommentar"], "USLT:Text:deu": "La la"}),
            (4, ["--set", "WOAR=http://band.example/", "--set", "WXXX:Shop=http://shop.example/"],
             {"WOAR": "http://band.example/", "WXXX:Shop": "http://shop.example/"}),
            # Text frames the library's table lacks (iTunes' compilation flag).
            (3, ["--set", "TCMP=1", "--set", "TSO2=Band"], {"TCMP": ["1"], "TSO2": ["Band"]}),
            # In the order given: a delete between two sets starts anew.
            (4, ["--set", "TPE1=A", "--delete", "TPE1", "--set", "TPE1=B"], {"TPE1": ["B"]}),
            (4, ["--set", "TPE1=A", "--delete", "TPE1"], {"TPE1": None}),
            (4, ["--delete", "TXXX:Alt", "--delete", "TALB"],
             {"TXXX:Alt": None, "TXXX:Bleibt": ["ja"], "TALB": None, "TIT2": ["Titel"]}),
            (4, ["--delete", "TXXX", "--set", "TIT2="], {"TXXX:Alt": None, "TXXX:Bleibt": None,
                                                         "TIT2": None, "TALB": ["Album"]}),
            (4, ["--delete", "COMM:Notiz:eng"], {"COMM:Notiz:eng": None, "COMM:Notiz:deu": ["zwei"]}),
            (4, ["--delete", "COMM:Notiz"], {"COMM:Notiz:eng": None, "COMM:Notiz:deu": None}),
        ]
        start = [id3.TIT2(encoding=3, text="Titel"), id3.TALB(encoding=3, text="Album"),
                 id3.TXXX(encoding=3, desc="Alt", text="weg"),
                 id3.TXXX(encoding=3, desc="Bleibt", text="ja"),
                 id3.COMM(encoding=3, lang="eng", desc="Notiz", text="eins"),
                 id3.COMM(encoding=3, lang="deu", desc="Notiz", text="zwei")]
        for version, options, expected in cases:
            with self.subTest(version=version, options=options):
                path = self.copy("set.mp3", version, start if version == 4 else start[:4])
                audio = base.audio_of(path)
                result = info(*options, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                tags = tags_of(path)
                self.assertEqual(tags.version[1], version)
                for key, value in expected.items():
                    if value is None:
                        self.assertNotIn(key, tags)
                    elif isinstance(value, str):
                        # mutagen keys a link frame by its link.
                        (frame,) = tags.getall(key) if key.startswith("W") else [tags[key]]
                        self.assertEqual(getattr(frame, "url", None) or frame.text, value)
                    else:
                        self.assertEqual(tags[key].text, value, key)
                self.assertEqual(base.audio_of(path), audio)

    def test_frame_edits_write_the_id3v2_tag_and_an_id3v1_tag_only_where_there_is_one(self):
        v1 = b"TAG" + b"Einser".ljust(30, b"\0") + bytes(94) + b"\xff"
        cases = [
            # (ID3v1 tag before, options, ID3v1 tag after)
            (True, ["--set", "TPE2=X"], True),
            (False, ["--set", "TPE2=X"], False),
            # With a field, as the fields alone: a file without tags gets both.
            (False, ["--set", "TPE2=X", "--title", "T"], True),
        ]
        for has_v1, options, v1_after in cases:
            with self.subTest(v1=has_v1, options=options):
                path = self.copy("which-tags.mp3")
                if has_v1:
                    write_bytes(path, read_bytes(path) + v1)
                result = info(*options, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(tags_of(path)["TPE2"].text, ["X"])
                self.assertEqual(base.id3v1_block(path) is not None, v1_after)

    def test_a_version_2_2_tag_takes_no_four_letter_ids_until_converted(self):
        body = b"TT2" + (4).to_bytes(3, "big") + b"\0Alt"
        path = os.path.join(self.tmp, "v22.mp3")
        write_bytes(path, b"ID3\x02\x00\x00" + bytes([0, 0, 0, len(body)]) + body + read_bytes(self.plain))
        before = read_bytes(path)
        result = info("--set", "TPE1=A", path)
        self.assertEqual(result.returncode, 1)
        self.assertIn("ID3v2.2 tag has IDs of three letters", result.stderr)
        self.assertEqual(read_bytes(path), before)
        result = info("--id3v2-version", "4", "--set", "TPE1=A", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        tags = tags_of(path)
        self.assertEqual((tags.version, tags["TIT2"].text, tags["TPE1"].text), ((2, 4, 0), ["Alt"], ["A"]))

    def test_several_values_are_shown_as_a_list(self):
        path = self.copy("values.mp3", 4, [id3.TPE1(encoding=3, text=["Anna", "Ben"]),
                                           id3.TXXX(encoding=1, desc="K", text=["x", "y", "z"])])
        result, (line,) = json_lines(path)
        frames = {f["id"]: f for f in line["id3v2"]["frames"]}
        self.assertEqual(frames["TPE1"]["values"], ["Anna", "Ben"])
        self.assertEqual(frames["TPE1"]["text"], "Anna / Ben")
        self.assertEqual(frames["TXXX"]["values"], ["x", "y", "z"])
        text = info(path).stdout
        self.assertIn("TPE1  Lead artist(s)/Lead performer(s)/Soloist(s)/Performing group: "
                      "Anna / Ben", text)
        self.assertIn('TXXX  User defined text information frame: "K" = x / y / z', text)

    def test_frames_that_cannot_be_set_change_nothing(self):
        v3 = self.copy("refused-v3.mp3", 3, [id3.TIT2(encoding=0, text="Alt")])
        v4 = self.copy("refused-v4.mp3", 4, [id3.TIT2(encoding=0, text="Alt")])
        before = read_bytes(v3), read_bytes(v4)
        cases = [
            # (options, exit status, files refused, words of the error)
            (["--set", "APIC=x"], 1, "all", "use --picture"),
            (["--set", "CHAP=x"], 1, "all", "use --chapters"),
            (["--set", "POPM=x"], 1, "all", "--set cannot give it a value"),
            (["--set", "tit2=x"], 1, "all", "no frame ID"),
            (["--set", "TIT2:x=y"], 1, "all", "has no description"),
            (["--set", "COMM:a:de=y"], 1, "all", "three letters"),
            (["--set", "TIT2"], 2, "all", "give ID=VALUE"),
            (["--set", "TIT2=x", "--write", "v1"], 2, "all", "--write v1"),
            # A frame of the other version: refused for that file alone.
            (["--set", "TDRC=2021", "--set", "TIT2=Neu"], 1, "v3", "no frame of ID3v2.3"),
            (["--set", "TIT2=Neu", "--set", "TYER=2021"], 1, "v4", "no frame of ID3v2.4"),
        ]
        for options, status, refused, words in cases:
            with self.subTest(options=options):
                result = info(*options, v3, v4)
                self.assertEqual(result.returncode, status)
                self.assertIn(words, result.stderr)
                if refused == "all":
                    self.assertEqual((read_bytes(v3), read_bytes(v4)), before)
                    self.assertEqual(result.stdout, "")
                    continue
                same, changed = (v3, v4) if refused == "v3" else (v4, v3)
                self.assertEqual(read_bytes(same), before[0 if same == v3 else 1])
                self.assertEqual(tags_of(changed)["TIT2"].text, ["Neu"])
                self.assertIn("the file is left unchanged", result.stderr)
                write_bytes(changed, before[0 if changed == v3 else 1])

    # --- pictures ---

    def test_pictures_are_added_replaced_exported_and_removed(self):
        path = self.copy("pictures.mp3", 3, [id3.TIT2(encoding=0, text="T")])
        result = info("--picture", self.jpeg, "--picture", self.png + ":back:Rückseite", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        pictures = tags_of(path).getall("APIC")
        self.assertEqual([(p.type, p.desc, p.mime, p.data) for p in pictures],
                         [(3, "", "image/jpeg", JPEG), (4, "Rückseite", "image/png", PNG)])
        # The same type and description: replaced, not added.
        result = info("--picture", self.jpeg + ":4:Rückseite", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        pictures = tags_of(path).getall("APIC")
        self.assertEqual([(p.type, p.mime, p.data) for p in pictures],
                         [(3, "image/jpeg", JPEG), (4, "image/jpeg", JPEG)])
        out = os.path.join(self.tmp, "exported", "deep")
        result = info("--picture", self.png + ":fish:a/b: c?", "--export-pictures", out, path)
        self.assertEqual(result.returncode, 0, result.stderr)
        files = {name: read_bytes(os.path.join(out, name)) for name in os.listdir(out)}
        self.assertEqual(files, {"front.jpg": JPEG, "back Rückseite.jpg": JPEG,
                                 "fish a_b_ c_.png": PNG})
        # Exported again in one run from two files: the second set gets numbers.
        other = self.copy("pictures-2.mp3")
        shutil.copyfile(path, other)
        again = os.path.join(self.tmp, "exported-2")
        self.assertEqual(info("--export-pictures", again, path, other).returncode, 0)
        self.assertEqual(sorted(os.listdir(again)),
                         ["back Rückseite (2).jpg", "back Rückseite.jpg", "fish a_b_ c_ (2).png",
                          "fish a_b_ c_.png", "front (2).jpg", "front.jpg"])
        # A name is made safe and a type without an extension of its own
        # takes the one its bytes show, else .bin.
        odd = self.copy("odd-pictures.mp3", 4, [
            id3.APIC(encoding=3, mime="image/x-unknown", type=0, desc="..Punkt. ", data=PNG),
            id3.APIC(encoding=3, mime="application/octet-stream", type=20, desc="", data=b"raw")])
        odd_out = os.path.join(self.tmp, "odd-exported")
        self.assertEqual(info("--export-pictures", odd_out, odd).returncode, 0)
        self.assertEqual(sorted(os.listdir(odd_out)), ["other Punkt.png", "publisher-logo.bin"])
        blocked = os.path.join(self.tmp, "blocked")
        write_bytes(blocked, b"a file")
        result = info("--export-pictures", os.path.join(blocked, "sub"), odd)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot be made", result.stderr)
        # All removed before a new one comes.
        result = info("--delete-pictures", "--picture", self.png + ":media", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([(p.type, p.data) for p in tags_of(path).getall("APIC")], [(6, PNG)])

    def test_files_that_are_no_pictures_are_refused_before_any_file_changes(self):
        path = self.copy("no-picture.mp3", 4, [id3.TIT2(encoding=0, text="T")])
        text_file = os.path.join(self.tmp, "notes.txt")
        write_bytes(text_file, b"no image")
        before = read_bytes(path)
        for argument, words in ((text_file, "not a JPEG, PNG, GIF, WebP or BMP image"),
                                (self.jpeg + ":cover", "no picture type"),
                                (os.path.join(self.tmp, "missing.jpg"), "no such file")):
            with self.subTest(argument=argument):
                result = info("--title", "Neu", "--picture", argument, path)
                self.assertEqual(result.returncode, 1)
                self.assertIn(words, result.stderr)
                self.assertIn("no file was changed", result.stderr)
                self.assertEqual(read_bytes(path), before)

    # --- copy and convert ---

    def test_copy_from_carries_the_frames_as_the_harmoniser_does(self):
        source = self.copy("copy-source.mp3", 3, [
            id3.TIT2(encoding=1, text="Grüße"), id3.TPE1(encoding=0, text="Anna"),
            id3.APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=JPEG),
            id3.PRIV(owner="org.example", data=b"\x00\x01"),
            # The old encoder's gapless note counts in the old audio.
            id3.COMM(encoding=0, lang="eng", desc="iTunSMPB", text="00000000 00000210"),
            id3.CHAP(element_id="chp0", start_time=0, end_time=1000, start_offset=10,
                     end_offset=2000, sub_frames=[id3.TIT2(encoding=0, text="Eins")])])
        target = self.copy("copy-target.mp3", 4, [id3.TALB(encoding=3, text="Weg"),
                                                 id3.TIT2(encoding=3, text="Alt")])
        block = b"TAG" + b"Einser".ljust(30, b"\0") + bytes(94) + b"\xff"
        write_bytes(target, read_bytes(target) + block)
        audio = base.audio_of(target)
        result = info("--copy-from", source, target)
        self.assertEqual(result.returncode, 0, result.stderr)
        got, want = tags_of(target), tags_of(source)
        self.assertEqual(got.version, (2, 3, 0))
        del want["COMM:iTunSMPB:eng"]
        chapter = got["CHAP:chp0"]
        self.assertEqual((chapter.start_offset, chapter.end_offset), (0xFFFFFFFF, 0xFFFFFFFF))
        self.assertEqual((chapter.start_time, chapter.end_time), (0, 1000))
        want["CHAP:chp0"].start_offset = want["CHAP:chp0"].end_offset = 0xFFFFFFFF
        self.assertEqual({k: repr(v) for k, v in got.items()}, {k: repr(v) for k, v in want.items()})
        # The file keeps its own audio and ID3v1 tag.
        self.assertEqual(base.audio_of(target), audio)
        self.assertEqual(base.id3v1_block(target), block)
        # A source without an ID3v2 tag, or with one read in part, changes nothing.
        broken = os.path.join(self.tmp, "copy-broken.mp3")
        write_bytes(broken, base.TAGGER_FAULTS["bytes-behind"].tag + read_bytes(self.plain))
        before = read_bytes(target)
        for other, words in ((self.plain, "has no ID3v2 tag"), (broken, "read only in part")):
            with self.subTest(source=other):
                result = info("--copy-from", other, target)
                self.assertEqual(result.returncode, 1)
                self.assertIn(words, result.stderr)
                self.assertEqual(read_bytes(target), before)

    def test_version_conversion_maps_or_drops_what_differs(self):
        cases = [
            ("up", 3, 4, [id3.TYER(encoding=0, text="2021"), id3.TDAT(encoding=0, text="0305"),
                          id3.TIME(encoding=0, text="1430"), id3.TORY(encoding=0, text="1980"),
                          id3.TRDA(encoding=0, text="3. Mai"), id3.TSIZ(encoding=0, text="999"),
                          id3.IPLS(encoding=0, people=[["Regie", "Anna"]]),
                          id3.TPE1(encoding=0, text="A/B"), id3.TIT2(encoding=1, text="Grüße")],
             {"TDRC": ["2021-05-03 14:30"], "TDOR": ["1980"], "TPE1": ["A/B"], "TIT2": ["Grüße"]},
             {"TIPL": [["Regie", "Anna"]]},
             ["TYER", "TDAT", "TIME", "TORY", "TRDA", "TSIZ", "IPLS"], ["TRDA dropped", "TSIZ dropped"]),
            ("down", 4, 3, [id3.TDRC(encoding=3, text="2021-05-03T14:30:15"),
                            id3.TDOR(encoding=3, text="1980-01-02"), id3.TMOO(encoding=3, text="heiter"),
                            id3.TDRL(encoding=3, text="2022"), id3.TPE1(encoding=3, text=["A", "B"]),
                            id3.TIPL(encoding=3, people=[["Regie", "Anna"]]),
                            id3.TMCL(encoding=3, people=[["Geige", "Ben"]]),
                            id3.TSOP(encoding=3, text="Anna"), id3.TIT2(encoding=3, text="Grüße €")],
             {"TYER": ["2021"], "TDAT": ["0305"], "TIME": ["1430"], "TORY": ["1980"],
              "TPE1": ["A/B"], "TSOP": ["Anna"], "TIT2": ["Grüße €"]},
             {"IPLS": [["Regie", "Anna"], ["Geige", "Ben"]]},
             ["TDRC", "TDOR", "TMOO", "TDRL", "TIPL", "TMCL"], ["TMOO dropped", "TDRL dropped"]),
        ]
        for what, old, new, frames, texts, people, gone, notices in cases:
            with self.subTest(what):
                path = self.copy("convert.mp3", old, frames)
                audio = base.audio_of(path)
                result = info("--id3v2-version", str(new), path)
                self.assertEqual(result.returncode, 0, result.stderr)
                tags = tags_of(path)
                self.assertEqual(tags.version, (2, new, 0))
                for key, value in texts.items():
                    self.assertEqual([str(t) for t in tags[key].text], value, key)
                for key, value in people.items():
                    self.assertEqual(sorted(tags[key].people), sorted(value), key)
                for key in gone:
                    self.assertNotIn(key, tags)
                for notice in notices:
                    self.assertIn(notice, result.stderr)
                self.assertEqual(base.audio_of(path), audio)
                # eyeD3 reads the version the same.
                read = subprocess.run([sys.executable, "-c", "import sys, eyed3\n"
                                       "print(eyed3.load(sys.argv[1]).tag.version[1], end='')", path],
                                      capture_output=True, text=True, check=True)
                self.assertEqual(read.stdout, str(new))
        # A frame that cannot be carried: the tag stays as it was.
        path = self.copy("convert-refused.mp3", 4, [id3.TIT2(encoding=3, text="T"),
                                                    id3.GEOB(encoding=3, mime="a/b", filename="ä",
                                                             desc="x", data=b"1")])
        before = read_bytes(path)
        result = info("--id3v2-version", "3", path)
        self.assertEqual(result.returncode, 1)
        self.assertIn("GEOB", result.stderr)
        self.assertEqual(read_bytes(path), before)

    # --- chapters ---

    def test_chapters_from_a_list_and_back(self):
        path = self.copy("book.mp3", 3, [id3.TIT2(encoding=0, text="Buch"),
                                         id3.CHAP(element_id="alt", start_time=0, end_time=5)])
        chapters = os.path.join(self.tmp, "kapitel.txt")
        write_bytes(chapters, CHAPTER_LIST.encode())
        result, (line,) = json_lines("--chapters", chapters, path)
        self.assertEqual(result.returncode, 0, result.stderr)
        end = line["mpeg"]["frames"] * samples_per_frame(line) * 1000 // line["mpeg"]["samplerate"]
        self.assertAlmostEqual(end / 1000, mutagen.mp3.MP3(path).info.length, delta=0.1)
        tags = tags_of(path)
        self.assertNotIn("CHAP:alt", tags)
        toc = tags["CTOC:toc"]
        self.assertEqual(toc.flags, id3.CTOCFlags.TOP_LEVEL | id3.CTOCFlags.ORDERED)
        self.assertEqual(toc.child_element_ids, ["chp0", "chp1", "chp2"])
        read = [(c.element_id, c.start_time, c.end_time, c.start_offset, c.end_offset,
                 str(c.sub_frames["TIT2"])) for c in (tags["CHAP:" + i] for i in toc.child_element_ids)]
        self.assertEqual(read, [("chp0", 0, 1250, 0xFFFFFFFF, 0xFFFFFFFF, "Vorwort"),
                                ("chp1", 1250, 3000, 0xFFFFFFFF, 0xFFFFFFFF, "Kapitel 1: Grüße"),
                                ("chp2", 3000, end, 0xFFFFFFFF, 0xFFFFFFFF, "Nachwort")])
        # Shown decoded, in JSON and for people.
        shown = [f for f in line["id3v2"]["frames"] if f["kind"] == "chapter"]
        self.assertEqual([(f["element_id"], f["start_ms"], f["end_ms"], f["start_offset"],
                           f["frames"][0]["text"]) for f in shown],
                         [("chp0", 0, 1250, None, "Vorwort"), ("chp1", 1250, 3000, None, "Kapitel 1: Grüße"),
                          ("chp2", 3000, end, None, "Nachwort")])
        self.assertIn("CHAP  Chapter: chp1: 00:00:01.250 to 00:00:03.000; TIT2 Kapitel 1: Grüße",
                      info(path).stdout)
        # The list comes back as mp3chaps reads it, the milliseconds given.
        out = os.path.join(self.tmp, "kapitel-out.txt")
        self.assertEqual(info("--chapters-out", out, path).returncode, 0)
        self.assertEqual(read_bytes(out).decode(), CHAPTER_LIST.replace(":03 ", ":03.000 "))
        again = self.copy("book-2.mp3", 4)
        self.assertEqual(info("--chapters", out, again).returncode, 0)
        self.assertEqual(info("--chapters-out", out, again).returncode, 0)
        self.assertEqual(read_bytes(out).decode(), CHAPTER_LIST.replace(":03 ", ":03.000 "))

    def test_chapters_of_other_taggers_are_listed_in_their_order(self):
        # Written by mutagen as eyeD3 and mp3chaps lay them out, the table
        # listing them in another order than their frames.
        path = self.copy("their-book.mp3", 4, [
            id3.CHAP(element_id="b", start_time=2000, end_time=4000,
                     sub_frames=[id3.TIT2(encoding=3, text="Zweites")]),
            id3.CHAP(element_id="a", start_time=0, end_time=2000,
                     sub_frames=[id3.TIT2(encoding=3, text="Erstes"), id3.TIT3(encoding=3, text="x")]),
            id3.CTOC(element_id="root", flags=id3.CTOCFlags.TOP_LEVEL | id3.CTOCFlags.ORDERED,
                     child_element_ids=["a", "b"], sub_frames=[id3.TIT2(encoding=3, text="Inhalt")])])
        out = os.path.join(self.tmp, "their-list.txt")
        result = info("--chapters-out", out, path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_bytes(out), b"00:00:00.000 Erstes\n00:00:02.000 Zweites\n")
        self.assertIn("CTOC  Table of contents: root: top level, ordered, a, b; TIT2 Inhalt", result.stdout)

    def test_chapter_lists_that_cannot_be_chapters_change_nothing(self):
        paths = [self.copy("list-1.mp3", 4), self.copy("list-2.mp3", 4)]
        before = [read_bytes(p) for p in paths]
        cases = [("00:00:00 A\n00:00:00 B\n", 1, "does not start after"),
                 ("00:00:00 A\n00:01:00 B\n", 1, "at or after the end of the audio"),
                 ("00:00:00 A\nKapitel 2\n", 1, "line 2: not a start time")]
        for text, status, words in cases:
            with self.subTest(text=text):
                chapters = os.path.join(self.tmp, "bad.txt")
                write_bytes(chapters, text.encode())
                result = info("--title", "Neu", "--chapters", chapters, *paths)
                self.assertEqual(result.returncode, status)
                self.assertIn(words, result.stderr)
                self.assertEqual([read_bytes(p) for p in paths], before)
        result = info("--chapters-out", os.path.join(self.tmp, "x.txt"), *paths)
        self.assertEqual(result.returncode, 2)
        self.assertIn("one file", result.stderr)
        # Without audio there is no end for the last chapter.
        silent = os.path.join(self.tmp, "silent.mp3")
        write_bytes(silent, b"no audio " * 300)
        write_bytes(chapters, b"00:00:00 A\n")
        before = read_bytes(silent)
        result = info("--chapters", chapters, silent)
        self.assertEqual(result.returncode, 1)
        self.assertIn("holds no MPEG audio to give the last chapter its end", result.stderr)
        self.assertEqual(read_bytes(silent), before)

    def test_record_frames_are_shown_decoded(self):
        path = self.copy("records.mp3", 4, [
            id3.RVA2(desc="track", channel=1, gain=-2.5, peak=0.5),
            id3.GEOB(encoding=3, mime="text/plain", filename="notiz.txt", desc="Notiz", data=b"hallo"),
            id3.UFID(owner="http://musicbrainz.org", data=b"0d3a-11"),
            id3.UFID(owner="bin", data=b"\x00\x01\xff")])
        result, (line,) = json_lines(path)
        self.assertEqual(result.returncode, 0, result.stderr)
        # mutagen puts frames in an order of its own.
        frames = {(f["id"], f.get("owner")): f for f in line["id3v2"]["frames"]}
        rva2, geob = frames[("RVA2", None)], frames[("GEOB", None)]
        ufid, binary = frames[("UFID", "http://musicbrainz.org")], frames[("UFID", "bin")]
        self.assertEqual(rva2["kind"], "volume_adjustment")
        self.assertEqual(rva2["identification"], "track")
        (channel,) = rva2["channels"]
        self.assertEqual((channel["channel"], channel["adjustment_db"], channel["peak_bits"]),
                         ("master volume", -2.5, 16))
        self.assertEqual((geob["kind"], geob["mime_type"], geob["filename"], geob["text_description"],
                          geob["data_size"]), ("object", "text/plain", "notiz.txt", "Notiz", 5))
        self.assertEqual((ufid["owner"], ufid["identifier"], ufid["identifier_hex"]),
                         ("http://musicbrainz.org", "0d3a-11", b"0d3a-11".hex()))
        self.assertNotIn("identifier", binary)
        self.assertEqual(binary["identifier_hex"], "0001ff")
        text = info(path).stdout
        self.assertIn('RVA2  Relative volume adjustment: "track", master volume -2.50 dB', text)
        self.assertIn('GEOB  General encapsulated object: text/plain, "notiz.txt", "Notiz", 5 bytes',
                      text)
        self.assertIn("UFID  Unique file identifier: http://musicbrainz.org: 0d3a-11", text)

    # --- scripting ---

    def test_dry_run_shows_the_change_and_changes_nothing(self):
        path = self.copy("dry.mp3", 3, [id3.TIT2(encoding=0, text="Alt"),
                                        id3.TPE1(encoding=0, text="Weg"),
                                        id3.TYER(encoding=0, text="1999")])
        chapters = os.path.join(self.tmp, "dry-list.txt")
        write_bytes(chapters, CHAPTER_LIST.encode())
        exported = os.path.join(self.tmp, "dry-pictures")
        before = read_bytes(path)
        args = ["--dry-run", "--set", "TIT2=Neu", "--delete", "TPE1", "--picture", self.jpeg,
                "--id3v2-version", "4", "--chapters", chapters, "--export-pictures", exported,
                "--write", "both"]
        result, (line,) = json_lines(*args, path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_bytes(path), before)
        self.assertFalse(os.path.exists(exported))
        self.assertTrue(line["dry_run"])
        self.assertEqual(line["id3v2"]["version"], "2.4.0")
        changes = {(c["tag"], c["change"], c.get("id") or c.get("field")): c for c in line["changes"]}
        self.assertEqual(changes[("id3v2", "version", None)]["after"], "2.4.0")
        title = changes[("id3v2", "changed", "TIT2")]
        self.assertEqual((title["before"]["text"], title["after"]["text"]), ("Alt", "Neu"))
        self.assertIsNone(changes[("id3v2", "removed", "TPE1")]["after"])
        self.assertEqual(changes[("id3v2", "added", "APIC")]["after"]["picture_size"], len(JPEG))
        self.assertIn(("id3v2", "removed", "TYER"), changes)
        self.assertEqual(changes[("id3v2", "added", "TDRC")]["after"]["text"], "1999")
        self.assertIn(("id3v1", "tag added", None), changes)
        self.assertEqual(changes[("id3v1", "field", "title")]["after"], "Neu")
        self.assertEqual(sum(1 for c in line["changes"] if c.get("id") == "CHAP"), 3)
        # What the same edit then does is what the dry run showed.
        result, (done,) = json_lines(*args[1:], path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(done["id3v2"]["frames"], line["id3v2"]["frames"])
        self.assertEqual(done["id3v1"], line["id3v1"])
        # For people, and for a removal.
        text = info("--dry-run", "--remove", "v2", path)
        self.assertIn("Would change (nothing written):\n          ID3v2 tag removed", text.stdout)
        self.assertIn("ID3v2:  none", text.stdout)
        self.assertNotEqual(tags_of(path), None)
        self.assertIn("Would change nothing.", info("--dry-run", path).stdout)

    def test_files_from_a_list_or_standard_input(self):
        folder = os.path.join(self.tmp, "list")
        os.makedirs(folder, exist_ok=True)
        names = ["eins.mp3", "zwei mit blank.mp3", "drei\nzeilen.mp3"]
        paths = [os.path.join(folder, n) for n in names]
        for p in paths:
            shutil.copyfile(self.plain, p)
        listing = os.path.join(self.tmp, "files.txt")
        write_bytes(listing, (paths[0] + "\r\n\n" + paths[1] + "\n").encode())
        result, lines = json_lines("--files-from", listing, paths[0])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([l["path"] for l in lines], [paths[0], paths[0], paths[1]])
        # NUL-separated names on standard input, any name at all, and an edit.
        nul = b"".join(os.fsencode(p) + b"\0" for p in paths)
        run = subprocess.run([base.INFO, "--json", "--files-from", "-", "-0", "--set", "TIT2=Liste"],
                             input=nul, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual([json.loads(l)["path"] for l in run.stdout.decode().splitlines()], paths)
        for p in paths:
            self.assertEqual(tags_of(p)["TIT2"].text, ["Liste"])
        result = info("--json", "--files-from", os.path.join(self.tmp, "none.txt"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("--files-from", result.stderr)
        self.assertEqual(info("-0", paths[0]).returncode, 2)
        self.assertEqual(info("--json").returncode, 2)

    def test_every_json_line_names_its_schema_first(self):
        path = self.copy("schema.mp3", 4, [id3.TIT2(encoding=3, text="T")])
        missing = os.path.join(self.tmp, "fehlt.mp3")
        closed = os.path.join(self.tmp, "closed")
        os.makedirs(closed, exist_ok=True)
        os.chmod(closed, 0o000)
        self.addCleanup(os.chmod, closed, 0o755)
        result = info("--json", path, missing, closed, as_nobody=True)
        lines = [json.loads(l) for l in result.stdout.splitlines()]
        self.assertEqual(len(lines), 3)
        for line in lines:
            self.assertEqual(list(line)[:2], ["schema", "path"])
            self.assertEqual(line["schema"], 1)


if __name__ == "__main__":
    unittest.main()
