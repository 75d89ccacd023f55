#!/usr/bin/python3
"""A long run: N conversions (default 5,000) with a fast stand-in encoder
(it writes a small prepared MP3 at the target rates), and sondrel's memory
(VmRSS, VmHWM), threads, open descriptors and unreaped children sampled from
/proc while it runs. Flat means: after the first tenth of the conversions,
resident memory grows by no more than a few hundred KB over the rest of the
run, and the descriptors and children stay within what -J allows.

Usage: bench/long_run_trials.py [N] [build dir] [J]   (a few minutes)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_support import install_copy, make_mp3  # noqa: E402

N = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))
JOBS = int(sys.argv[3]) if len(sys.argv) > 3 else 4
PER_BOOK = 100

STANDIN = """#!/bin/bash
p=; for a do OUT=$p; p=$a; done
cat "$TARGET_MP3" > "$OUT"
"""


def sample(pid):
    """(VmRSS KB, VmHWM KB, threads, descriptors, zombie children) or None."""
    try:
        with open(f"/proc/{pid}/status") as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
        fds = len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return None
    zombies = 0
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid and fields[0] == "Z":
                zombies += 1
        except OSError:
            continue
    kb = lambda k: int(status[k].split()[0])  # noqa: E731
    return kb("VmRSS"), kb("VmHWM"), kb("Threads"), fds, zombies


def main():
    work = tempfile.mkdtemp(prefix="sondrel-long-")
    try:
        src = os.path.join(work, "src")
        os.makedirs(src)
        make_mp3(os.path.join(src, "same.mp3"), 64, 22050, 0.3)
        make_mp3(os.path.join(src, "odd.mp3"), 128, 44100, 0.3)
        # Links of the two files: the walk probes each name all the same.
        for b in range((N + PER_BOOK - 1) // PER_BOOK):
            book = os.path.join(work, "in", f"Buch{b:03d}")
            os.makedirs(book)
            count = min(PER_BOOK, N - b * PER_BOOK)
            for i in range(count + 1):
                os.link(os.path.join(src, "same.mp3"), os.path.join(book, f"a{i:03d}.mp3"))
            for i in range(count):
                os.link(os.path.join(src, "odd.mp3"), os.path.join(book, f"x{i:03d}.mp3"))
        exe = install_copy(os.path.join(work, "bin"), STANDIN, SONDREL)
        out = os.path.join(work, "out")
        os.makedirs(out)
        began = time.time()
        p = subprocess.Popen([exe, os.path.join(work, "in"), out,
                              f"-J:{JOBS}", "-E:" + os.path.join(work, "log.txt")],
                             stdin=subprocess.DEVNULL, stdout=open(os.path.join(work, "said.txt"), "wb"),
                             env=dict(os.environ, TARGET_MP3=os.path.join(src, "same.mp3")))
        samples = []  # (seconds, outputs so far, sample)
        while p.poll() is None:
            s = sample(p.pid)
            if s:
                done = sum(len(fs) for _, _, fs in os.walk(out))
                samples.append((time.time() - began, done, s))
            time.sleep(0.1)
        took = time.time() - began
        with open(os.path.join(work, "said.txt"), "rb") as f:
            said = f.read().decode("utf-8", "replace")
        m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", said)
        print(f"{N} conversions, -J:{JOBS}: {took:.1f} s, summary: {m.group(0) if m else said[-200:]}")
        converting = [s for s in samples if s[1] >= N // 10]
        if len(converting) < 4:
            print("too few samples in the conversions")
            return 1
        rss = [s[2][0] for s in converting]
        fds = [s[2][3] for s in converting]
        zombies = max(s[2][4] for s in samples)
        threads = max(s[2][2] for s in samples)
        first, last = converting[0], converting[-1]
        growth = last[2][0] - first[2][0]
        print(f"{len(samples)} samples; VmRSS at {first[1]} outputs {first[2][0]} KB, at "
              f"{last[1]} outputs {last[2][0]} KB (growth {growth} KB, "
              f"{growth * 1024 // max(1, last[1] - first[1])} bytes a conversion), min {min(rss)} max "
              f"{max(rss)} KB; VmHWM at the end {samples[-1][2][1]} KB")
        print(f"descriptors while converting: min {min(fds)} max {max(fds)} (at {first[1]} outputs "
              f"{first[2][3]}, at {last[1]} outputs {last[2][3]}); threads max {threads}; "
              f"unreaped children max {zombies}")
        for t, done, s in samples[:: max(1, len(samples) // 10)]:
            print(f"  {t:6.1f} s  {done:5d} outputs  RSS {s[0]:6d} KB  fds {s[3]:3d}  "
                  f"threads {s[2]:2d}")
        flat = (m and int(m.group(2)) == N and int(m.group(3)) == 0 and growth < 512 and
                max(fds) <= 6 * JOBS + 8 and zombies <= JOBS)
        print("long run: " + ("flat" if flat else "NOT flat or not all converted"))
        return 0 if flat else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
