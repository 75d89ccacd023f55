"""A corpus of odd MP3 files the way real collections hold them, made at
test time: downloads cut short, VBR files without a Xing header, APE tags,
tags written by faulty taggers, long and odd names. Each odd file lies in a
book of its own beside two files at the target rates, so that it is the one
the book converts.

    odd = make_corpus(root)   # {relative path: what is odd about it}

ffmpeg_converts(path) tells whether ffmpeg alone converts a file with the
arguments sondrel gives it; id3_frames(path) is what mutagen reads of a
file's ID3 tag, comparable between a source and its copy."""

import os
import struct
import subprocess
import zlib

from e2e_support import FFMPEG
from harmonise_util import make_mp3

from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.id3 import ID3, TALB, TIT2, TPE1
from mutagen.id3 import error as ID3Error

TARGET = (128, 44100)


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(version, fid, body, flags=b"\x00\x00", plain_size=False):
    size = synchsafe(len(body)) if version == 4 and not plain_size else struct.pack(">I", len(body))
    return fid.encode() + size + flags + body


def text(s):
    return b"\x03" + s.encode() + b"\x00"


def put_tag(path, version, frames, claimed=None):
    """Puts a hand-made ID3v2 tag of `frames` in front of the file's audio;
    `claimed` is the size the header states (the frames' length by default)."""
    with open(path, "rb") as f:
        audio = f.read()
    if audio[:3] == b"ID3":
        audio = audio[10 + ((audio[6] << 21) | (audio[7] << 14) | (audio[8] << 7) | audio[9]):]
    size = len(frames) if claimed is None else claimed
    with open(path, "wb") as f:
        f.write(b"ID3" + bytes([version, 0, 0]) + synchsafe(size) + frames + audio)


def lame(path, *args, seconds=2.0):
    """An MP3 made by lame from pink noise at 22050 Hz (VBR makes frames of many sizes)."""
    wav = path + ".wav"
    subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"anoisesrc=color=pink:amplitude=0.3:seed=3:duration={seconds}", "-ar", "22050",
                    "-ac", "2", "-y", wav], check=True)
    subprocess.run(["lame", "--quiet", *args, wav, path], check=True)
    os.remove(wav)


def cut_download(path):
    make_mp3(path, 64, 22050, seconds=3.0)
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        f.truncate(size * 3 // 5 + 7)  # inside a frame


def vbr_without_xing(path):
    lame(path, "-V", "6", "-t")


def cbr_with_ape_picture(path):
    lame(path, "--cbr", "-b", "64", "-t")
    ape = APEv2()
    ape["Title"] = "Mit APE-Tag"
    ape["Cover Art (Front)"] = APEValue(b"cover.jpg\x00" + b"\xff\xd8" + bytes(range(256)) * 40, BINARY)
    ape.save(path)


def v24_plain_sizes(path):
    make_mp3(path, 64, 22050)
    picture = b"\x00image/png\x00\x03\x00" + bytes(range(256)) + bytes(35)
    put_tag(path, 4, frame(4, "TIT2", text("Titel"), plain_size=True) +
            frame(4, "APIC", picture, plain_size=True) +
            frame(4, "TPE1", text("Sprecherin"), plain_size=True))


def frame_past_the_end(path):
    make_mp3(path, 64, 22050)
    frames = frame(3, "TIT2", text("Titel")) + frame(3, "TALB", text("Album"))
    broken = b"TPE1" + struct.pack(">I", 500) + b"\x00\x00" + text("Sprecher")
    put_tag(path, 3, frames + broken)


def compressed_frame_that_does_not_inflate(path):
    make_mp3(path, 64, 22050)
    bad = struct.pack(">I", 40) + b"\x78\x9c" + bytes(range(30))  # no zlib stream
    assert_not_inflating(bad[4:])
    put_tag(path, 3, frame(3, "TIT2", text("Titel")) + frame(3, "TPE1", bad, flags=b"\x00\x80"))


def assert_not_inflating(data):
    try:
        zlib.decompress(data)
    except zlib.error:
        return
    raise AssertionError("the compressed frame inflates after all")


def unknown_version(path):
    make_mp3(path, 64, 22050)
    with open(path, "rb") as f:
        audio = f.read()
    frames = frame(3, "TIT2", text("Zukunft"))
    with open(path, "wb") as f:
        f.write(b"ID3\x05\x00\x00" + synchsafe(len(frames)) + frames + audio)


def tagged(title, rates=(64, 22050)):
    def build(path):
        make_mp3(path, *rates)
        tag = ID3()
        tag.add(TIT2(encoding=3, text=title))
        tag.add(TPE1(encoding=3, text="Sprecher"))
        tag.add(TALB(encoding=3, text="Hörbuch"))
        tag.save(path)
    return build


# (book folder, file name, builder, what is odd about it)
ODD_FILES = [
    ("Abgebrochen", "teil.mp3", cut_download, "download cut short inside a frame"),
    ("VBR", "ohne-xing.mp3", vbr_without_xing, "VBR without a Xing header"),
    ("APE", "mit-bild.mp3", cbr_with_ape_picture, "CBR without Info header, APEv2 tag with a picture"),
    ("Plain", "v24.mp3", v24_plain_sizes, "version 2.4 tag with plain frame sizes"),
    ("Kaputt", "ueber-das-ende.mp3", frame_past_the_end, "frame running past the end of its tag"),
    ("Gepackt", "zlib.mp3", compressed_frame_that_does_not_inflate, "compressed frame that does not inflate"),
    ("Zukunft", "v25.mp3", unknown_version, "ID3v2 tag of an unknown version"),
    ("Lang", "ä" * 125 + "x.mp3", tagged("Lang"), "name of 255 bytes"),
    ("Zeilen", "Zeile\nUmbruch.mp3", tagged("Zeilenumbruch"), "line feed in the name"),
    ("Voll", "titel.mp3", tagged("No space left on device"), "title reading an encoder error"),
    ("I", "O error.mp3", tagged("Pfad"), "path I/O error.mp3"),
    ("Leise", "8k.mp3", tagged("Acht", (8, 8000)), "MPEG 2.5 at 8 kHz"),
]


def make_corpus(root):
    """Makes the corpus below `root`; returns {relative path: what is odd}."""
    normal = os.path.join(root, ".normal.mp3")
    make_mp3(normal, *TARGET)
    with open(normal, "rb") as f:
        normal_bytes = f.read()
    os.remove(normal)
    odd = {}
    for book, name, build, what in ODD_FILES:
        folder = os.path.join(root, book)
        os.makedirs(folder, exist_ok=True)
        for n in ("normal1.mp3", "normal2.mp3"):
            with open(os.path.join(folder, n), "wb") as f:
                f.write(normal_bytes)
        build(os.path.join(folder, name))
        odd[os.path.join(book, name)] = what
    return odd


def ffmpeg_converts(path, scratch):
    """Whether ffmpeg alone converts the file with the target arguments."""
    out = os.path.join(scratch, "ffmpeg-alone.mp3")
    res = subprocess.run([FFMPEG, "-nostdin", "-v", "error", "-i", path, "-ab", f"{TARGET[0]}k",
                          "-ar", str(TARGET[1]), "-acodec", "mp3", "-vn", out, "-y"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.path.exists(out):
        os.remove(out)
    return res.returncode == 0


def id3_frames(path):
    """The ID3 frames mutagen reads from the file, as comparable text; an
    empty list when it finds no tag it can read."""
    try:
        tag = ID3(path)
    except ID3Error:
        return []
    return sorted(repr(f) for f in tag.values())
