"""Every MP3 file of the peer projects' test data (e2e_support.PEERS; skipped
when that folder is not there) read, converted and retagged as a user's own
files are. One table, RULES, holds every reading that differs from ffprobe's
or mutagen's and says why; everything else must agree with both.

- Reading: whether the file holds audio, its bit rate, sample rate and
  playing time as `sondrel-info --json` tells them, against ffprobe and
  mutagen. Where those two disagree, or where a rule of Sondrel's is meant to
  read a file otherwise, RULES names the reading that is right; an entry
  whose reason no longer holds fails too. Sample rates are equal; a constant
  bit rate is equal in whole kbit/s, an average within AVERAGE_SLACK, the
  average of the audio a file holds within one frame more or fewer; Sondrel's
  whole seconds are the reference's seconds truncated or rounded, SLACK
  either side.
- Conversion: one sondrel run over a tree with a book per peer file (the file
  beside two files at other rates) converts exactly the files that ffmpeg
  alone converts with the same arguments, to the book's rates, and the copy
  has the source's ID3 frames but those that describe the old audio.
- Tag rewrite: `sondrel-info --title ... --write v2` keeps every byte behind
  the ID3v2 tag and every other frame, or refuses: exit 1, the file as it was."""

import collections
import concurrent.futures
import copy
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (CORES, FFPROBE, PEERS, audio_packets, ffmpeg_converts, files_below,  # noqa: E402
                         id3_frames, install_copy, make_mp3, peer_files, program, rates, read_log, run,
                         run_with_jobs, summary, temp_folder)

from mutagen import MutagenError  # noqa: E402
from mutagen.id3 import ID3, ID3NoHeaderError  # noqa: E402
from mutagen.id3 import error as ID3Error  # noqa: E402
from mutagen.mp3 import MPEGInfo, BitrateMode  # noqa: E402

# Seconds by which readers may differ over the same frames: one counts a cut
# last frame or the VBR header's frame, another does not.
SLACK = 0.05
# Share by which two averages from a VBR header's counts may differ (each
# reader rounds and counts the header frame in its own way).
AVERAGE_SLACK = 0.05

# The readings, as the messages name them.
QUANTITIES = {"audio": "holds audio", "hz": "sample rate", "kbit": "bit rate", "seconds": "playing time"}

# An entry of the table: the reader that is right for each reading it
# settles ({reading: reader}; "frames" is the audio the file holds, as
# ffprobe's frames count it), whether the reason still holds for the file,
# and the reason.
Reason = collections.namedtuple("Reason", "right holds why")


def peers_disagree(quantity):
    def holds(readers):
        ffprobe, mutagen = readers["ffprobe"], readers["mutagen"]
        both = quantity == "audio" or (ffprobe.audio and mutagen.audio)
        return both and not agree(quantity, ffprobe, mutagen)
    return holds


def header_counts_more(readers):
    """A peer's playing time, from a VBR header's frame count, is far more than the frames'."""
    frames = readers["frames"]
    return frames.audio and any(r.audio and r.seconds > 2 * frames.seconds + 1
                                for n, r in readers.items() if n != "frames")


def rate_changes(readers):
    """The frames' average is far from the first frame's rate."""
    frames, mutagen = readers["frames"], readers["mutagen"]
    return frames.audio and mutagen.audio and abs(frames.kbit - mutagen.kbit) > AVERAGE_SLACK * mutagen.kbit


FIRST_FRAME = Reason({"kbit": "mutagen", "seconds": "mutagen"}, rate_changes,
                     "the bit rate changes from frame to frame and no VBR header says so: Sondrel reads "
                     "such a stream by its first frame, as mutagen does (the probe reads a few bytes at the "
                     "start, not every frame); ffprobe estimates from the frames it probed first")
CUT_CBR = Reason({"seconds": "frames"}, header_counts_more,
                 "the Info header counts far more frames than the file holds (a cut copy): what plays is "
                 "the audio that is there, as ffprobe's frames count it; both peers take the header's count")
CUT_VBR = Reason({"kbit": "frames", "seconds": "frames"}, header_counts_more,
                 "the Xing or VBRI header counts far more frames than the file holds (a cut copy): average "
                 "and playing time are those of the audio that is there, as ffprobe's frames count it; both "
                 "peers take the header's counts")
CUT_BEHIND_JUNK = Reason({"seconds": "frames"}, header_counts_more,
                         "an Info header behind junk counts far more frames than the file holds (a cut "
                         "copy): what plays is the audio that is there; ffprobe looks for a header in the "
                         "first frame only and reads the bytes, mutagen takes the header's count")
GAPLESS = Reason({"seconds": "ffprobe"}, peers_disagree("seconds"),
                 "two audio frames (0.05 s) whose LAME header's encoder delay and padding leave no sample: "
                 "mutagen subtracts them, ffprobe and Sondrel count the frames")
HEADER_ONLY = Reason({"audio": "ffprobe"}, peers_disagree("audio"),
                     "a Xing or Info frame with no audio frame behind it is no audio (ffmpeg cannot convert "
                     "it); mutagen takes the header's frame count for audio")
MUTAGEN_LAYER1 = Reason({"audio": "ffprobe"}, peers_disagree("audio"),
                        "three Layer I frames that ffmpeg decodes; mutagen takes a Layer I frame for four "
                        "times its length (48 instead of 12 slots per bit rate and sample rate) and finds "
                        "no second")
FREE_FORMAT = Reason({"audio": "ffprobe"}, peers_disagree("audio"),
                     "a free-format stream (bit-rate index 0), which neither ffmpeg nor Sondrel reads; "
                     "mutagen syncs on a chance Layer I header inside it")

RULES = {
    "minimp3/ILL2_layer1.mp3": MUTAGEN_LAYER1,
    "minimp3/M2L3_bitrate_16_all.mp3": FIRST_FRAME,
    "minimp3/M2L3_bitrate_22_all.mp3": FIRST_FRAME,
    "minimp3/M2L3_bitrate_24_all.mp3": FIRST_FRAME,
    "minimp3/l3-he_32khz.mp3": FIRST_FRAME,
    "minimp3/l3-he_44khz.mp3": FIRST_FRAME,
    "minimp3/l3-he_48khz.mp3": FIRST_FRAME,
    "minimp3/l3-he_free.mp3": FREE_FORMAT,
    "minimp3/l3-nonstandard-he_44_48khz.mp3": FIRST_FRAME,
    "minimp3/l3-nonstandard-vbrtag-corrupted.mp3": HEADER_ONLY,
    "minimp3/l3-nonstandard-vbrtag-empty.mp3": HEADER_ONLY,
    "minimp3/l3-nonstandard-vbrtag-noframes.mp3": HEADER_ONLY,
    "minimp3/l3-nonstandard-vbrtag-only.mp3": HEADER_ONLY,
    "taglib/garbage.mp3": CUT_BEHIND_JUNK,
    "taglib/itunes10.mp3": GAPLESS,
    "taglib/lame_cbr.mp3": CUT_CBR,
    "taglib/lame_vbr.mp3": CUT_VBR,
    "taglib/mpeg2.mp3": CUT_VBR,
    "taglib/rare_frames.mp3": CUT_VBR,
    "taglib/toc_many_children.mp3": CUT_CBR,
}

# The books' rates: the first that differs from the peer file's own.
TARGETS = [(128, 44100), (64, 22050)]
TITLE = "Neuer Titel – geändert"


class Reading(collections.namedtuple("Reading", "audio kbit hz seconds kbit_low kbit_high")):
    """One reader's view of a file; kbit_low and kbit_high bound the bit rates
    that agree with its own."""

    @classmethod
    def none(cls):
        return cls(False, None, None, None, None, None)

    @classmethod
    def of(cls, kbit, hz, seconds, averaged):
        slack = kbit * AVERAGE_SLACK if averaged else 0
        return cls(True, kbit, hz, seconds, kbit - slack, kbit + slack)


def sondrel_readings(paths):
    """{path: (Reading, the JSON object)} of sondrel-info --json over all files at once."""
    res = run(["--json"] + paths, exe=program("sondrel-info"), timeout=120)
    found = {}
    for line in res.stdout.decode("utf-8").splitlines():
        entry = json.loads(line)
        mpeg = entry.get("mpeg")
        reading = (Reading(True, mpeg["bitrate"], mpeg["samplerate"], mpeg["duration"], None, None)
                   if entry.get("valid") else Reading.none())
        found[entry["path"]] = (reading, entry)
    return found


def ffprobe_reading(path, averaged):
    """ffprobe's reading: the audio stream's figures, the whole file's where the stream has none."""
    res = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=bit_rate,sample_rate,duration:format=bit_rate,duration", "-of", "json", path],
                         capture_output=True, text=True)
    info = json.loads(res.stdout or "{}")
    if res.returncode != 0 or not info.get("streams"):
        return Reading.none()
    stream, whole = info["streams"][0], info["format"]
    seconds = float(stream.get("duration") or whole["duration"])
    bits = int(stream.get("bit_rate") or whole["bit_rate"])
    return Reading.of(bits / 1000, int(stream["sample_rate"]), seconds, averaged)


def mutagen_reading(path):
    """mutagen's reading of the audio (its own search behind the ID3v2 tags),
    and whether its bit rate is an average from a VBR header."""
    try:
        with open(path, "rb") as f:
            info = MPEGInfo(f)
    except MutagenError:
        return Reading.none(), False
    averaged = info.bitrate_mode in (BitrateMode.VBR, BitrateMode.ABR)
    return Reading.of(info.bitrate / 1000, info.sample_rate, info.length, averaged), averaged


def frames_reading(path, hz):
    """The audio the file holds, frame by frame: playing time and average
    bit rate of ffprobe's frames; a count of one frame more or fewer bounds
    the average (the last may be cut)."""
    packets = audio_packets(path)
    if not packets:
        return Reading.none()
    size = sum(p[0] for p in packets)
    seconds = sum(p[1] for p in packets)
    n = len(packets)
    kbit = size * 8 / seconds / 1000
    return Reading(True, kbit, hz, seconds, kbit * n / (n + 1), kbit * n / max(n - 1, 1))


def agree(quantity, a, b):
    """Whether two readers agree with each other."""
    if quantity == "seconds":
        return abs(a.seconds - b.seconds) <= SLACK
    if quantity == "kbit":
        return a.kbit_low - 0.5 <= b.kbit <= a.kbit_high + 0.5 or b.kbit_low - 0.5 <= a.kbit <= b.kbit_high + 0.5
    return getattr(a, quantity) == getattr(b, quantity)


def right(quantity, sondrel, ref):
    """Whether Sondrel's reading is the reference's. Sondrel tells whole
    seconds, truncated for a constant rate and rounded for an average: right
    are the reference's seconds either way, SLACK either side."""
    if quantity == "seconds":
        return ref.seconds - 1 - SLACK < sondrel.seconds <= ref.seconds + 0.5 + SLACK
    if quantity == "kbit":  # in whole kbit/s, rounded
        return ref.kbit_low - 0.5 <= sondrel.kbit <= ref.kbit_high + 0.5
    return getattr(sondrel, quantity) == getattr(ref, quantity)


def shown(quantity, reading):
    value = getattr(reading, quantity)
    if quantity == "kbit" and reading.kbit_low != reading.kbit_high:
        return "%.1f (%.1f to %.1f)" % (value, reading.kbit_low, reading.kbit_high)
    return "%.3f" % value if isinstance(value, float) else str(value)


def reading_problems(rel, sondrel, readers):
    """What is wrong with Sondrel's reading of one file, or with the table's
    entry for it, as lines of text."""
    reason = RULES.get(rel)
    problems = [] if reason is None or reason.holds(readers) else ["the table's reason no longer holds: "
                                                                  + reason.why]
    for quantity, name in QUANTITIES.items():
        peers = {n: r for n, r in readers.items() if n != "frames" and (r.audio or quantity == "audio")}
        if reason and quantity in reason.right:
            refs = {reason.right[quantity]: readers[reason.right[quantity]]}
        else:
            if len(peers) == 2 and not agree(quantity, *peers.values()):
                problems.append("%s: ffprobe %s, mutagen %s disagree; the table must say which is right"
                                % (name, shown(quantity, peers["ffprobe"]), shown(quantity, peers["mutagen"])))
            refs = peers
        for ref_name, ref in refs.items():
            if not right(quantity, sondrel, ref):
                problems.append("%s: sondrel %s, %s %s" % (name, shown(quantity, sondrel), ref_name,
                                                         shown(quantity, ref)))
        if quantity == "audio" and (problems or not sondrel.audio):
            break
    return problems


def carried_frames(path):
    """What a converted copy must hold of the source's ID3 frames, as
    id3_frames reads them: all but those that count in the old audio by byte
    or MPEG frame, and the gapless note of the old audio; chapters without
    their byte offsets."""
    try:
        tag = ID3(path)
    except ID3Error:
        return []
    kept = []
    for frame in tag.values():
        fid = frame.FrameID
        if fid in ("MLLT", "SEEK", "ASPI", "AENC", "TSIZ"):
            continue
        if fid in ("ETCO", "SYTC", "SYLT", "POSS") and frame.format == 1:  # in MPEG frames
            continue
        if fid == "RBUF" and getattr(frame, "offset", None) is not None:
            continue
        if fid == "COMM" and frame.desc == "iTunSMPB":
            continue
        if fid == "CHAP":
            frame = copy.deepcopy(frame)
            frame.start_offset = frame.end_offset = 0xFFFFFFFF
        kept.append(repr(frame))
    return sorted(kept)


def id3v1_of(data):
    return data[-128:] if len(data) >= 128 and data[-128:-125] == b"TAG" else b""


def behind_tags(data):
    """The bytes behind the ID3v2 tags a file starts with (taggers stack them)."""
    pos = 0
    while data[pos:pos + 3] == b"ID3" and len(data) >= pos + 10:
        b = data[pos + 6:pos + 10]
        pos += 10 + ((b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]) + (10 if data[pos + 5] & 0x10 else 0)
    return data[pos:]


def frame_texts(path):
    """{key: repr} of the frames mutagen reads, None when it cannot read the tag."""
    try:
        return {k: repr(f) for k, f in ID3(path).items()}
    except ID3NoHeaderError:
        return {}
    except ID3Error:
        return None


def json_frames(entry, leave_out):
    """sondrel-info's frames of a file but `leave_out`, without their sizes
    (for a tag mutagen cannot read)."""
    frames = ((entry or {}).get("id3v2") or {}).get("frames", [])
    return sorted(json.dumps({k: v for k, v in f.items() if k != "size"}, sort_keys=True)
                  for f in frames if f["id"] != leave_out)


def difference(a, b):
    """Where two byte strings part, for a message."""
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return "%d bytes, then %d; the first difference at byte %d" % (len(a), len(b), at)


def in_parallel(function, items):
    with concurrent.futures.ThreadPoolExecutor(max_workers=CORES) as pool:
        return dict(zip(items, pool.map(function, items)))


class PeersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = peer_files()
        if not cls.files:
            raise unittest.SkipTest("no peer files in %s (the folder is beside the project's own "
                                    "checkout only)" % PEERS)
        cls.paths = {rel: os.path.join(PEERS, rel) for rel in cls.files}
        sondrel = sondrel_readings(list(cls.paths.values()))
        cls.sondrel = {rel: sondrel[p][0] for rel, p in cls.paths.items()}
        cls.json = {rel: sondrel[p][1] for rel, p in cls.paths.items()}

        def peers(rel):
            mutagen, averaged = mutagen_reading(cls.paths[rel])
            ffprobe = ffprobe_reading(cls.paths[rel], averaged)
            return {"ffprobe": ffprobe, "mutagen": mutagen, "frames": frames_reading(cls.paths[rel], ffprobe.hz)}
        cls.readers = in_parallel(peers, cls.files)

    def test_reading_agrees_with_ffprobe_and_mutagen(self):
        self.assertEqual(set(RULES) - set(self.files), set(), "table entries for files that are not there")
        for rel in self.files:
            with self.subTest(rel, table=RULES[rel].why if rel in RULES else None):
                self.assertEqual(reading_problems(rel, self.sondrel[rel], self.readers[rel]), [])

    def target(self, rel):
        ffprobe = self.readers[rel]["ffprobe"]
        own = (round(ffprobe.kbit), ffprobe.hz) if ffprobe.audio else None
        return next(t for t in TARGETS if t != own)

    def test_each_file_ffmpeg_converts_is_converted_with_its_tags(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        normal = {}
        for kbit, hz in TARGETS:
            normal[kbit, hz] = os.path.join(root, "normal-%d-%d.mp3" % (kbit, hz))
            make_mp3(normal[kbit, hz], kbit, hz)
        books = {}
        for rel in self.files:
            book = os.path.join(inp, rel[:-4].replace("/", "-"))
            os.makedirs(book)
            shutil.copyfile(self.paths[rel], os.path.join(book, os.path.basename(rel)))
            for n in ("ziel-1.mp3", "ziel-2.mp3"):
                shutil.copyfile(normal[self.target(rel)], os.path.join(book, n))
            books[rel] = os.path.relpath(os.path.join(book, os.path.basename(rel)), inp)
        scratch = os.path.join(root, "alone")
        os.makedirs(scratch)
        alone = in_parallel(lambda rel: ffmpeg_converts(self.paths[rel], scratch, self.target(rel)), self.files)

        text, out, log = run_with_jobs(install_copy(os.path.join(root, "prog")), inp, root, timeout=600)
        log_lines = read_log(log, missing_ok=True)
        outputs = files_below(out)
        self.assertEqual(outputs - set(books.values()), set(), "outputs of no peer file")
        self.assertEqual(summary(text)[:2], (3 * len(self.files), len(outputs)), text)
        for rel in self.files:
            with self.subTest(rel):
                src, output = os.path.join(inp, books[rel]), os.path.join(out, books[rel])
                made = os.path.exists(output)
                self.assertEqual(made, alone[rel], "ffmpeg alone %s it; the copy holds %s audio frames; "
                                 "the log says %s" % ("converts" if alone[rel] else "does not convert",
                                                      len(audio_packets(output)) if made else "no",
                                                      [line for line in log_lines if src in line]))
                if not made:
                    continue
                self.assertEqual(rates(output), self.target(rel))
                self.assertEqual(id3_frames(output), carried_frames(src))
                with open(src, "rb") as a, open(output, "rb") as b:
                    self.assertEqual(id3v1_of(b.read()), id3v1_of(a.read()))

    def test_a_tag_rewrite_keeps_the_audio_and_the_other_frames(self):
        folder = temp_folder(self.addCleanup, mode=0o755)
        for rel in self.files:
            path = os.path.join(folder, rel.replace("/", "-"))
            shutil.copyfile(self.paths[rel], path)
            with open(path, "rb") as f:
                before = f.read()
            res = run(["--title", TITLE, "--write", "v2", path], exe=program("sondrel-info"))
            with open(path, "rb") as f:
                after = f.read()
            with self.subTest(rel):
                if after == before:  # refused
                    self.assertEqual(res.returncode, 1, res)
                    self.assertNotEqual(res.stderr, b"")
                    continue
                self.assertEqual(res.returncode, 0 if self.sondrel[rel].audio else 1, res)
                if behind_tags(after) != behind_tags(before):
                    self.fail("the bytes behind the tag changed: " + difference(behind_tags(before),
                                                                                behind_tags(after)))
                source, written = frame_texts(self.paths[rel]), frame_texts(path)
                self.assertIsNotNone(written, "mutagen cannot read the written tag")
                self.assertIn(repr([TITLE]), written.pop("TIT2", ""))
                if source is None:
                    entry = json.loads(run(["--json", path], exe=program("sondrel-info")).stdout)
                    self.assertEqual(json_frames(entry, "TIT2"), json_frames(self.json[rel], "TIT2"))
                else:
                    source.pop("TIT2", None)
                    self.assertEqual(written, source)


if __name__ == "__main__":
    unittest.main(verbosity=2)
