#!/usr/bin/env python3
"""kill -9 of sondrel at random moments during conversions, N times, and
what each trial left: encoders still running (orphans), files under an
output's name that are cut short, temporaries (which the next run removes).

With --resume every kill is followed by a run with -F, as a user goes on
with a stopped run, and that run is checked too: it must start exactly the
conversions whose outputs the kill did not leave complete (a wrapper
encoder beside a second copy of sondrel notes each input it is given), leave
the output tree byte for byte that of one uninterrupted run (no temporary,
no other file) and no encoder behind.

Usage: bench/convert_crash_trials.py [N] [build dir] [J] [--resume]
       (slow; not in the test run)
J is the number of conversions at once (-J:J, default 2).
"""

import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_support import install_copy, make_mp3  # noqa: E402

RESUME = "--resume" in sys.argv[1:]
ARGS = [a for a in sys.argv[1:] if a != "--resume"]
N = int(ARGS[0]) if len(ARGS) > 0 else 20
BUILD = ARGS[1] if len(ARGS) > 1 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))
JOBS = int(ARGS[2]) if len(ARGS) > 2 else 2
SECONDS = 300.0  # long enough that a conversion takes seconds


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
        # The encoder itself, or a wrapper script of that name running it.
        if any(c.endswith(b"ffmpeg") for c in cmd[:2]) and any(work.encode() in a for a in cmd):
            found.append(int(pid))
    return found


def tree(root):
    """Every file and folder below `root`: relative path -> digest (None for a folder)."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(folder, d), root)] = None
        for f in files:
            with open(os.path.join(folder, f), "rb") as data:
                found[os.path.relpath(os.path.join(folder, f), root)] = \
                    hashlib.sha256(data.read()).hexdigest()
    return found


WRAPPER = """#!/bin/bash
# Notes the input it is given, then is the real encoder.
p=; for a do [ "$p" = -i ] && printf '%s\\n' "$a" >> "$STARTED"; p=$a; done
exec /usr/bin/ffmpeg "$@"
"""


def resumed(work, wrapped, reference, converted):
    """Runs -F after a kill; the problems it shows, as a list of texts."""
    out = os.path.join(work, "out")
    after_kill = tree(out)
    complete = {n for n in converted if after_kill.get(os.path.join("Buch", n)) ==
                reference[os.path.join("Buch", n)]}
    started_file = os.path.join(work, "started.txt")
    if os.path.exists(started_file):
        os.remove(started_file)
    res = subprocess.run([wrapped, os.path.join(work, "in"), out, "-F", f"-J:{JOBS}",
                          "-E:" + os.path.join(work, "log-F.txt")],
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         env=dict(os.environ, STARTED=started_file), timeout=600)
    problems = []
    started = []
    if os.path.exists(started_file):
        with open(started_file) as f:
            started = [os.path.basename(line.rstrip("\n")) for line in f]
    if sorted(started) != sorted(set(converted) - complete):
        problems.append(f"-F started {sorted(started)}, missing were "
                        f"{sorted(set(converted) - complete)}")
    text = res.stdout.decode(errors="replace")
    m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
    if not m or int(m.group(2)) != len(converted) or int(m.group(3)) != 0:
        problems.append("-F summary: " + (m.group(0) if m else text[-200:]))
    now = tree(out)
    if now != reference:
        diff = sorted(set(now) ^ set(reference)) + sorted(
            k for k in set(now) & set(reference) if now[k] != reference[k])
        problems.append(f"tree after -F differs from one run in {diff}")
    time.sleep(0.3)
    left = encoders_in(work)
    for pid in left:
        os.kill(pid, 9)
    if left:
        problems.append(f"{len(left)} encoders left after -F")
    return problems, len(complete)


def main():
    work = tempfile.mkdtemp(prefix="sondrel-crash-")
    try:
        inp = os.path.join(work, "in", "Buch")
        os.makedirs(inp)
        # With -F, more long ones than run at once, so that a kill also finds
        # some not begun; each a tone of its own, told apart by its bytes.
        converted = [f"long{i}.mp3" for i in range(2 * JOBS if RESUME else 4)]
        # The short ones set the group's target: the long ones are converted.
        for i in range(len(converted) + 1):
            make_mp3(os.path.join(inp, f"same{i}.mp3"), 64, 22050, 1)
        for i, name in enumerate(converted):
            make_mp3(os.path.join(inp, name), 128, 44100, SECONDS, 300 + 70 * i)
        latest = 2.5
        if RESUME:
            wrapped = install_copy(os.path.join(work, "wrapped"), WRAPPER, SONDREL)
            ref = os.path.join(work, "ref")
            os.makedirs(ref)
            began = time.time()
            subprocess.run([SONDREL, os.path.join(work, "in"), ref, f"-J:{JOBS}",
                            "-E:" + os.path.join(work, "log-ref.txt")],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            # Kills fall anywhere in a whole run, its last moments too.
            latest = time.time() - began
            reference = tree(ref)
        orphans = cut_short = with_temporaries = 0
        resume_failures = kept_by_resume = 0
        for trial in range(N):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            p = subprocess.Popen([SONDREL, os.path.join(work, "in"), out, f"-J:{JOBS}",
                                  "-E:" + os.path.join(work, "log.txt")],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            time.sleep(random.uniform(0.1, latest))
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
            if RESUME:
                problems, kept = resumed(work, wrapped, reference, converted)
                kept_by_resume += kept
                if problems:
                    resume_failures += 1
                    print(f"trial {trial}: " + "; ".join(problems), flush=True)
        # The next run clears them up.
        out = os.path.join(work, "out")
        subprocess.run([SONDREL, os.path.join(work, "in"), out, "-E:" + os.path.join(work, "log.txt")],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        leftover = [n for n in os.listdir(os.path.join(out, "Buch")) if is_temporary(n)]
        print(f"-J:{JOBS}, {N} kill -9 trials: {orphans} orphaned encoders, {cut_short} cut-short files "
              f"under an output name, {with_temporaries} trials left temporaries; "
              f"after a rerun {len(leftover)} temporaries remain")
        if RESUME:
            print(f"-F after each kill: {resume_failures} of {N} trials not as one uninterrupted "
                  f"run; {kept_by_resume} complete outputs kept, "
                  f"{N * len(converted) - kept_by_resume} conversions started again")
        return 0 if orphans == 0 and cut_short == 0 and not leftover and not resume_failures else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
