"""End-to-end tests of the tag step: sources tagged by mutagen, eyeD3, id3v2
and by hand, converted by a real sondrel run with the real encoder; the copy
must say what its source said (and carry the mark of its input), play at the
target rates, and keep the audio exactly as the encoder wrote it."""

import os
import random
import struct
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (FFMPEG, TAGGER_FAULTS, assert_marked, base_env, files_below,  # noqa: E402
                         id3_frames, install_copy, is_mark, make_mp3, rates, read_log, run, standin,
                         summary, synchsafe, temp_folder, text_of)

from mutagen.id3 import (APIC, CHAP, COMM, CTOC, GEOB, ID3, MLLT, POPM, PRIV, SYLT,  # noqa: E402
                         TDRL, TIT2, TPE2, TPOS, TXXX, UFID, USLT, WXXX, CTOCFlags, ETCO)

TARGET = (128, 44100)
SOURCE_RATES = (64, 22050)

# The encoder beside sondrel: the real one, whose output is also kept aside
# under its input's name (the output's too), so the test can see what it wrote.
KEEPING_ENCODER = standin('"$REAL_FFMPEG" "$@" || exit $?\ncp "$OUT" "$KEEP/$(basename "$IN")"\n')


def unsynchsafe(b):
    return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]


def split(path):
    """(ID3v2 tag bytes, audio bytes, ID3v1 bytes) of a file."""
    with open(path, "rb") as f:
        data = f.read()
    head = 0
    if data[:3] == b"ID3":
        head = 10 + unsynchsafe(data[6:10]) + (10 if data[5] & 0x10 else 0)
    tail = 128 if len(data) - head >= 128 and data[-128:-125] == b"TAG" else 0
    return data[:head], data[head:len(data) - tail], data[len(data) - tail:]


def replace_tag(path, tag):
    _, audio, v1 = split(path)
    with open(path, "wb") as f:
        f.write(tag + audio + v1)


def add_raw_frames(path, frames):
    """Appends raw frames to the file's tag (written without padding)."""
    tag, _, _ = split(path)
    body = tag[10:] + frames
    replace_tag(path, tag[:6] + synchsafe(len(body)) + body)


def unsynchronise_tag(path):
    """Version 3: the whole tag body unsynchronised, flag set."""
    tag, _, _ = split(path)
    body = tag[10:]
    out = bytearray()
    for i, b in enumerate(body):
        out.append(b)
        nxt = body[i + 1] if i + 1 < len(body) else 0
        if b == 0xFF and (nxt & 0xE0 == 0xE0 or nxt == 0):
            out.append(0)
    replace_tag(path, b"ID3\x03\x00\x80" + synchsafe(len(out)) + bytes(out))


def id3v1(title):
    return (b"TAG" + title.ljust(30, b"\0") + b"Artist".ljust(30, b"\0") +
            b"Album".ljust(30, b"\0") + b"2020" + b"Kommentar".ljust(28, b"\0") + b"\0\x07" + b"\x0c")


def frame_v2(fid, body):
    return fid + struct.pack(">I", len(body))[1:] + body


def full_tag(cover):
    """Every frame kind the copy must keep, and two it must drop."""
    t = ID3()
    t.add(TIT2(encoding=3, text=["Kapitel Eins – Grün"]))
    t.add(TPE2(encoding=1, text=["Die Band"]))
    t.add(TPOS(encoding=0, text=["1/2"]))
    t.add(COMM(encoding=1, lang="deu", desc="", text=["Ein Kommentar"]))
    t.add(USLT(encoding=1, lang="deu", desc="", text="Zeile eins\nZeile zwei"))
    t.add(POPM(email="hoerer@example.org", rating=196, count=7))
    t.add(UFID(owner="http://musicbrainz.org", data=b"1234-5678"))
    t.add(WXXX(encoding=0, desc="Heimat", url="https://example.org/"))
    t.add(PRIV(owner="sondrel-test", data=bytes(range(256))))
    t.add(TXXX(encoding=3, desc="Sprecher", text=["Ölaf"]))
    t.add(TDRL(encoding=0, text=["2021-05-06"]))
    t.add(CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED,
               child_element_ids=["ch0", "ch1"], sub_frames=[TIT2(encoding=3, text=["Inhalt"])]))
    t.add(CHAP(element_id="ch0", start_time=0, end_time=1000,
               sub_frames=[TIT2(encoding=3, text=["Teil 1"])]))
    t.add(CHAP(element_id="ch1", start_time=1000, end_time=2000,
               sub_frames=[TIT2(encoding=3, text=["Teil 2"])]))
    t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="Cover", data=cover))
    t.add(GEOB(encoding=0, mime="application/octet-stream", filename="notiz.bin",
               desc="Notiz", data=os.urandom(5000)))
    t.add(SYLT(encoding=3, lang="deu", format=2, type=1, desc="ms", text=[("eins", 0), ("zwei", 900)]))
    t.add(ETCO(format=2, events=[(3, 500)]))
    # Dropped: they count in MPEG frames of the old audio.
    t.add(SYLT(encoding=3, lang="eng", format=1, type=1, desc="frames", text=[("a", 0), ("b", 30)]))
    t.add(MLLT(frames=1, bytes=417, milliseconds=26, bits_for_bytes=8, bits_for_milliseconds=8,
               data=b"\x01\x02"))
    return t


DROPPED = {"SYLT:frames:eng", "MLLT"}


class TagsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = temp_folder(cls.addClassCleanup, mode=0o755)
        cls.inp = os.path.join(cls.root, "in")
        book = os.path.join(cls.inp, "Buch")
        cls.keep = os.path.join(cls.root, "encoded")
        os.makedirs(cls.keep)
        # More files already at the target than sources, so the sources are converted.
        make_mp3(os.path.join(book, "ziel00.mp3"), *TARGET)
        for i in range(1, 12):
            with open(os.path.join(book, "ziel00.mp3"), "rb") as a, \
                    open(os.path.join(book, f"ziel{i:02}.mp3"), "wb") as b:
                b.write(a.read())
        cls.sources = cls.make_sources(book)
        prog = install_copy(os.path.join(cls.root, "prog"), KEEPING_ENCODER)
        cls.out = os.path.join(cls.root, "out")
        os.makedirs(cls.out)
        cls.log = os.path.join(cls.root, "log.txt")
        cls.text = text_of(run([cls.inp, cls.out, "-E:" + cls.log], exe=prog,
                               env=base_env(REAL_FFMPEG=FFMPEG, KEEP=cls.keep)))

    @classmethod
    def make_sources(cls, book):
        jpeg = os.path.join(cls.root, "cover.jpg")
        subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                        "testsrc2=size=640x640", "-vf", "noise=alls=30:allf=t", "-frames:v", "1", "-q:v", "3", "-y", jpeg],
                       check=True)
        with open(jpeg, "rb") as f:
            cover = f.read()
        assert 200_000 < len(cover) < 900_000, len(cover)
        names = ["m23.mp3", "m24.mp3", "m23u.mp3", "eyed3.mp3", "id3v2tool.mp3", "v22.mp3",
                 "v1only.mp3", "ohne.mp3"]
        for n in names:
            make_mp3(os.path.join(book, n), *SOURCE_RATES, seconds=2.0)
        p = lambda n: os.path.join(book, n)  # noqa: E731

        full_tag(cover).save(p("m23.mp3"), v2_version=3, padding=lambda info: 0)
        t = full_tag(random.Random(5).randbytes(300_000))
        t.save(p("m24.mp3"), v2_version=4, padding=lambda info: 0)
        # A compressed frame (with its data length) and one the parsers do not know.
        text = b"\x03Gepackt\x00" + "lang und gepackt ".encode() * 40
        add_raw_frames(p("m24.mp3"),
                       b"TXXX" + synchsafe(4 + len(zlib.compress(text))) + b"\x00\x09" +
                       synchsafe(len(text)) + zlib.compress(text) +
                       b"XSON" + synchsafe(6) + b"\x00\x00" + b"\xff\xfe\x00\xff\xe0\x01")
        full_tag(random.Random(6).randbytes(20_000)).save(p("m23u.mp3"), v2_version=3,
                                                          padding=lambda info: 0)
        unsynchronise_tag(p("m23u.mp3"))
        ID3().delete(p("eyed3.mp3"))
        subprocess.run(["eyeD3", "-Q", "--to-v2.3", "-t", "Von eyeD3", "-a", "Sprecherin",
                        "-A", "Hörbuch", "-n", "3", "-c", "Notiz", "--add-image",
                        f"{jpeg}:FRONT_COVER", p("eyed3.mp3")], check=True, capture_output=True)
        subprocess.run(["eyeD3", "-Q", "--to-v1.1", p("eyed3.mp3")], check=True, capture_output=True)
        ID3().delete(p("id3v2tool.mp3"))
        subprocess.run(["id3v2", "-t", "Von id3v2", "-a", "Jemand", "-T", "4/9", "-c", "eins",
                        "-g", "101", p("id3v2tool.mp3")], check=True)
        replace_tag(p("v22.mp3"), b"")
        frames = (frame_v2(b"TT2", b"\x00Alte Fassung") + frame_v2(b"TP1", b"\x01\xff\xfeA\x00")
                  + frame_v2(b"COM", b"\x00deu\x00Kommentar 2.2")
                  + frame_v2(b"ETC", b"\x01\x03\x00\x00\x00\x10"))
        replace_tag(p("v22.mp3"), b"ID3\x02\x00\x00" + synchsafe(len(frames)) + frames)
        replace_tag(p("v1only.mp3"), b"")
        with open(p("v1only.mp3"), "ab") as f:
            f.write(id3v1(b"Nur ID3v1 \xe4"))
        replace_tag(p("ohne.mp3"), b"")
        return {n: p(n) for n in names}

    def output(self, name):
        return os.path.join(self.out, "Buch", name)

    def test_every_source_is_converted(self):
        self.assertEqual(summary(self.text), (8 + 12, 8, 0), self.text)
        self.assertFalse(os.path.exists(self.log))
        self.assertEqual(files_below(self.out), {"Buch/" + n for n in self.sources})
        for name in self.sources:
            self.assertEqual(rates(self.output(name)), TARGET, name)

    def test_audio_is_what_the_encoder_wrote(self):
        for name in self.sources:
            encoded = split(os.path.join(self.keep, name))
            self.assertEqual(encoded[2], b"", name)  # the encoder writes no ID3v1
            self.assertEqual(split(self.output(name))[1], encoded[1], name)

    def test_tags_are_those_of_the_source(self):
        # Besides the mark of its input, which a copy of a source without
        # an ID3v2 tag carries in a version 2.3 tag of its own; mutagen
        # does not read it in version 2.2, which has no private frame.
        for name, src in self.sources.items():
            with self.subTest(name):
                source_tag, _, source_v1 = split(src)
                tag, _, v1 = split(self.output(name))
                self.assertEqual(v1, source_v1)
                self.assertEqual(tag[:4], source_tag[:4] or b"ID3\x03")  # magic and version
                if name == "v22.mp3":
                    self.assertRegex(tag, rb"PRV...sondrel\x001:%d:[0-9a-f]{16}$" % os.path.getsize(src))
                else:
                    assert_marked(self, self.output(name), src)
                want = {k: repr(f) for k, f in ID3(src).items()} if source_tag or source_v1 else {}
                got = {k: repr(f) for k, f in ID3(self.output(name)).items() if not is_mark(f)}
                for k in DROPPED:
                    want.pop(k, None)
                if name == "v22.mp3":
                    want.pop("ETCO")  # in MPEG frames
                self.assertEqual(got, want)

    def test_what_each_tagger_wrote_arrives(self):
        m24 = ID3(self.output("m24.mp3"))
        self.assertEqual(len(m24["APIC:Cover"].data), 300_000)
        self.assertEqual(m24["TXXX:Gepackt"].text, ["lang und gepackt " * 40])
        self.assertEqual(m24["COMM::deu"].text, ["Ein Kommentar"])
        self.assertEqual(m24["POPM:hoerer@example.org"].rating, 196)
        self.assertEqual(m24.version, (2, 4, 0))
        raw = split(self.output("m24.mp3"))[0]
        # the unknown frame, flags and bytes as they were
        self.assertIn(b"XSON" + synchsafe(6) + b"\x00\x00\xff\xfe\x00\xff\xe0\x01", raw)
        self.assertNotIn(b"MLLT", raw)
        self.assertNotIn(b"TSSE", raw)
        self.assertTrue(split(self.output("m23u.mp3"))[0][5] & 0x80)
        self.assertEqual(ID3(self.output("m23u.mp3")).version, (2, 3, 0))
        self.assertEqual(ID3(self.output("eyed3.mp3"))["TIT2"].text, ["Von eyeD3"])
        self.assertEqual(split(self.output("id3v2tool.mp3"))[2][3:12], b"Von id3v2")
        self.assertEqual(ID3(self.output("v22.mp3")).version, (2, 2, 0))


class TaggerFaultsTest(unittest.TestCase):
    """Sources whose tags taggers got wrong (TAGGER_FAULTS), converted: a tag
    read whole arrives as mutagen reads the same tag written right; one read
    in part arrives as mutagen reads the source, and the log names what was
    not carried."""

    def test_copies_carry_what_could_be_read_and_the_log_names_the_rest(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        book = os.path.join(root, "in", "Buch")
        for i in range(len(TAGGER_FAULTS) + 1):
            make_mp3(os.path.join(book, f"ziel{i}.mp3"), *TARGET)
        sources = {}
        for name, fault in TAGGER_FAULTS.items():
            sources[name] = os.path.join(book, name + ".mp3")
            make_mp3(sources[name], *SOURCE_RATES)
            replace_tag(sources[name], fault.tag)
        out, log = os.path.join(root, "out"), os.path.join(root, "log.txt")
        os.makedirs(out)
        text = text_of(run([os.path.join(root, "in"), out, "-E:" + log],
                           exe=install_copy(os.path.join(root, "prog"))))
        self.assertEqual(summary(text), (2 * len(TAGGER_FAULTS) + 1, len(TAGGER_FAULTS), 0), text)
        for name, fault in TAGGER_FAULTS.items():
            with self.subTest(name, what=fault.what):
                copy = os.path.join(out, "Buch", name + ".mp3")
                self.assertEqual(rates(copy), TARGET)
                model = sources[name]
                if fault.read_as:
                    model = os.path.join(root, name + "-right.mp3")
                    with open(model, "wb") as f:
                        f.write(fault.read_as)
                self.assertEqual({k: repr(f) for k, f in ID3(copy).items() if not is_mark(f)},
                                 {k: repr(f) for k, f in ID3(model).items()})
                self.assertEqual(ID3(copy).version, ID3(model).version)
                assert_marked(self, copy, sources[name])
        shown = {name: f'Die Tags der Datei "{path}" konnten nicht vollständig übernommen werden: '
                 for name, path in sources.items()}
        self.assertEqual(sorted(read_log(log)), sorted([
            shown["cut-last-frame"] + "TPE1!",
            shown["bytes-behind"] + "ID3v2 (14 bytes behind frame TIT2 are neither frames nor "
                                    "padding)!"]))


class TagStepFailureTest(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        book = os.path.join(self.inp, "Buch")
        for n in ("k1.mp3", "k2.mp3"):
            make_mp3(os.path.join(book, n), *TARGET)
        self.src = os.path.join(book, "x.mp3")
        make_mp3(self.src, *SOURCE_RATES)
        self.out = os.path.join(self.root, "out")
        self.log = os.path.join(self.root, "logs", "log.txt")
        for d in (self.out, os.path.dirname(self.log)):
            os.makedirs(d)
            os.chown(d, 65534, 65534)

    def harmonise(self, encoder, as_nobody=False):
        prog = install_copy(os.path.join(self.root, "prog"), encoder)
        return text_of(run([self.inp, self.out, "-E:" + self.log], exe=prog, as_nobody=as_nobody,
                           env=base_env(REAL_FFMPEG=FFMPEG)))

    def check_failed(self, text):
        self.assertEqual(summary(text), (3, 0, 1))
        self.assertEqual(files_below(self.out), set())
        self.assertEqual(read_log(self.log),
                         [f'Die Datei "{self.src}" konnte nicht bearbeitet werden!'])

    def test_output_that_cannot_be_rewritten(self):
        # Read-only output in a folder the user may write: the encoder's
        # file stays readable, the tag step cannot open it for writing.
        text = self.harmonise(standin('"$REAL_FFMPEG" "$@" || exit $?\nchmod 444 "$OUT"\n'),
                              as_nobody=True)
        self.check_failed(text)

    def test_source_tag_that_cannot_be_read_costs_no_file(self):
        # A compressed version 2.2 tag: the encoder skips it, the library
        # cannot read it. The copy is made without it, and the log says so.
        frames = frame_v2(b"TT2", b"\x00Gepackt")
        replace_tag(self.src, b"ID3\x02\x00\x40" + synchsafe(len(frames)) + frames)
        text = self.harmonise(standin('exec "$REAL_FFMPEG" "$@"\n'))
        self.assertEqual(summary(text), (3, 1, 0))
        copy = os.path.join(self.out, "Buch", "x.mp3")
        self.assertEqual(rates(copy), TARGET)
        self.assertEqual(id3_frames(copy), [])
        assert_marked(self, copy, self.src)
        self.assertEqual(read_log(self.log), [
            f'Die Tags der Datei "{self.src}" konnten nicht vollständig übernommen werden: ID3v2!'])


if __name__ == "__main__":
    unittest.main()
