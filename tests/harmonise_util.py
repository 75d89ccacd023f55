"""Helpers for the harmonising end-to-end tests: MP3 trees made with ffmpeg,
their rates read back with ffprobe, and the run's text and log."""

import os
import re
import shutil
import subprocess
import time

from e2e_support import AS_NOBODY, FFMPEG

FFPROBE = shutil.which("ffprobe") or "/usr/bin/ffprobe"


def make_mp3(path, bitrate, samplerate, seconds=1.0):
    """A constant-bit-rate MP3 of a sine tone."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"sine=frequency=440:duration={seconds}", "-ac", "1",
                    "-ar", str(samplerate), "-b:a", f"{bitrate}k", "-c:a", "libmp3lame",
                    "-y", path], check=True)


def rates(path):
    """(bit rate in kbit/s, sample rate in Hz) of the file's audio stream."""
    out = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "a:0",
                          "-show_entries", "stream=bit_rate,sample_rate", "-of",
                          "default=noprint_wrappers=1", path],
                         check=True, capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["bit_rate"]) // 1000, int(values["sample_rate"])


def files_below(root):
    """Relative paths of every file below root."""
    found = set()
    for dirpath, _dirs, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(dirpath, n), root))
    return found


def run(prog, args, keys=b"", env=None, as_nobody=False, timeout=300):
    """Runs the program with redirected output; returns (stdout text, seconds)."""
    cmd = (AS_NOBODY if as_nobody else []) + [prog] + list(args)
    full_env = dict(os.environ)
    full_env.update(env or {})
    start = time.monotonic()
    res = subprocess.run(cmd, input=keys, capture_output=True, env=full_env, timeout=timeout)
    took = time.monotonic() - start
    assert res.returncode == 0, res
    return res.stdout.decode("utf-8"), took


def summary(text):
    m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
    assert m, text
    return tuple(int(x) for x in m.groups())


def read_log(path):
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    assert data.endswith("\r\n") or data == "", repr(data[-20:])
    return data.split("\r\n")[:-1]


def can_mount(fstype):
    """Whether the running kernel knows the file system (and we may mount)."""
    if os.geteuid() != 0:
        return False
    with open("/proc/filesystems") as f:
        return any(line.split()[-1] == fstype for line in f if line.strip())


def mount(add_cleanup, folder, fstype, size_kib):
    """A fresh file system of `size_kib` KiB mounted on `folder` (made here):
    tmpfs, or vfat on a loop device (case-blind, like a Windows drive).
    Unmounted by `add_cleanup`. Needs root."""
    os.makedirs(folder, exist_ok=True)
    if fstype == "tmpfs":
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k", "tmpfs", folder], check=True)
    else:
        image = folder.rstrip("/") + ".img"
        with open(image, "wb") as f:
            f.truncate(size_kib * 1024)
        subprocess.run(["mkfs.vfat", "-n", "SONDREL", image], check=True, capture_output=True)
        subprocess.run(["mount", "-o", "loop,utf8", image, folder], check=True)
    add_cleanup(subprocess.run, ["umount", "-l", folder])
    return folder
