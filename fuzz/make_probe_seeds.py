#!/usr/bin/env python3
"""Writes the seeds of fuzz_probe to fuzz/corpus/: a few frames of real audio
(ffmpeg) behind the tag layouts where skipping the tag's body could go wrong."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def encode(args, seconds="0.15"):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "a.mp3")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "anoisesrc=d=" + seconds, "-ac", "1", *args, "-id3v2_version", "0",
                        "-y", out], check=True)
        with open(out, "rb") as f:
            return f.read()


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(fid, payload, major=3):
    size = synchsafe(len(payload)) if major == 4 else len(payload).to_bytes(4, "big")
    return fid + size + b"\0\0" + payload


def tag(major, flags, body, declared=None):
    size = len(body) if declared is None else declared
    return b"ID3" + bytes([major, 0, flags]) + synchsafe(size) + body


def id3v1(title):
    return b"TAG" + title.ljust(30, b"\0") + b"\0" * 94 + b"\x0c"


def main():
    cbr = encode(["-ar", "22050", "-c:a", "libmp3lame", "-b:a", "32k"])
    vbr = encode(["-ar", "16000", "-c:a", "libmp3lame", "-q:a", "6"])
    noinfo = encode(["-ar", "8000", "-c:a", "libmp3lame", "-b:a", "8k", "-write_xing", "0"])
    title = frame(b"TIT2", b"\0Titel")
    pad = b"\0" * 40
    seeds = {
        "probe_cbr_v23_v1": tag(3, 0, title + pad) + cbr + id3v1(b"Einser"),
        "probe_xing_vbr_v24": tag(4, 0, frame(b"TIT2", b"\3Titel", 4) + pad) + vbr,
        "probe_v24_footer": tag(4, 0x10, title + pad) + b"3DI\4\0\x10" + synchsafe(len(title + pad)) + noinfo,
        "probe_tag_past_end": tag(3, 0, title + pad, declared=len(cbr) * 2) + cbr,
        "probe_unsynch_past_end": tag(3, 0x80, title + b"\xff\0\xe0" + pad, declared=len(cbr) * 2) + cbr,
        "probe_unsynch_v23": tag(3, 0x80, title + b"\xff\0\xfb" + pad) + cbr,
        "probe_ext_header_v23": tag(3, 0x40, b"\0\0\0\6" + b"\0" * 6 + title + pad) + vbr,
        "probe_ext_header_v24": tag(4, 0x40, synchsafe(6) + b"\1\0" + frame(b"TIT2", b"\3T", 4) + pad) + cbr,
        "probe_junk_before_frame": tag(3, 0, title) + b"junk\xff\xfb\x90\x64junk" * 30 + noinfo,
        "probe_body_unreadable": tag(3, 0, b"TIT2\x40\0\0\0\0\0" + pad) + cbr,
        "probe_short_tag": tag(3, 0, title + pad, declared=4) + vbr,
        "probe_v22_compressed": tag(2, 0x40, b"TT2\0\0\5\0Titel" + pad) + noinfo,
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)
        print(name, len(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
