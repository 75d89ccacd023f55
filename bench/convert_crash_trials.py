#!/usr/bin/env python3
"""kill -9 of sondrel at random moments during conversions, N times, and
what each trial left: encoders still running (orphans), files under an
output's name that are cut short, temporaries (which the next run removes).

Usage: bench/convert_crash_trials.py [N] [build dir] [J]   (slow; not in the test run)
J is the number of conversions at once (-J:J, default 2).
"""

import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

N = int(sys.argv[1]) if len(sys.argv) > 1 else 20
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))
JOBS = int(sys.argv[3]) if len(sys.argv) > 3 else 2
SECONDS = 300.0  # long enough that a conversion takes seconds


def tone(path, kbit, hz, seconds):
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"sine=frequency=440:duration={seconds}", "-ac", "1", "-ar", str(hz),
                    "-b:a", f"{kbit}k", "-c:a", "libmp3lame", "-y", path], check=True)


def duration(path):
    res = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                          "json", path], capture_output=True, text=True)
    try:
        return float(json.loads(res.stdout)["format"]["duration"])
    except (KeyError, ValueError):
        return 0.0


def is_temporary(name):
    """A conversion's temporary output or a tag step's new version of it."""
    return name.startswith(".") or name.startswith("TagTemp")


def encoders_in(work):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")
        except OSError:
            continue
        if cmd and cmd[0].endswith(b"ffmpeg") and any(work.encode() in a for a in cmd):
            found.append(int(pid))
    return found


def main():
    work = tempfile.mkdtemp(prefix="sondrel-crash-")
    try:
        inp = os.path.join(work, "in", "Buch")
        os.makedirs(inp)
        # The short ones set the group's target: the long ones are converted.
        for i in range(5):
            tone(os.path.join(inp, f"same{i}.mp3"), 64, 22050, 1)
        for i in range(4):
            tone(os.path.join(inp, f"long{i}.mp3"), 128, 44100, SECONDS)
        orphans = cut_short = with_temporaries = 0
        for trial in range(N):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            p = subprocess.Popen([SONDREL, os.path.join(work, "in"), out, f"-J:{JOBS}",
                                  "-E:" + os.path.join(work, "log.txt")],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            time.sleep(random.uniform(0.1, 2.5))
            p.kill()
            p.wait()
            time.sleep(0.3)
            left = encoders_in(work)
            orphans += len(left)
            for pid in left:
                os.kill(pid, 9)
            names = os.listdir(os.path.join(out, "Buch")) if os.path.isdir(os.path.join(out, "Buch")) else []
            for name in names:
                if is_temporary(name):
                    continue
                if duration(os.path.join(out, "Buch", name)) < duration(os.path.join(inp, name)) - 0.5:
                    cut_short += 1
            if any(is_temporary(n) for n in names):
                with_temporaries += 1
        # The next run clears them up.
        out = os.path.join(work, "out")
        subprocess.run([SONDREL, os.path.join(work, "in"), out, "-E:" + os.path.join(work, "log.txt")],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        leftover = [n for n in os.listdir(os.path.join(out, "Buch")) if is_temporary(n)]
        print(f"-J:{JOBS}, {N} kill -9 trials: {orphans} orphaned encoders, {cut_short} cut-short files "
              f"under an output name, {with_temporaries} trials left temporaries; "
              f"after a rerun {len(leftover)} temporaries remain")
        return 0 if orphans == 0 and cut_short == 0 and not leftover else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
