#!/usr/bin/env python3
"""Two runs of sondrel at once from one input into one output folder, N
times: how often a run counts a failure (a conversion it could not put in
place, "würde die Ausgabe einer anderen Datei ersetzen" among them), and
whether the output tree is that of one run, with no temporary left.

Usage: bench/two_runs_trials.py [N] [build dir] [J]   (slow; not in the test run)
J is the number of conversions at once of each run (-J:J, default 4).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_support import make_mp3  # noqa: E402

N = int(sys.argv[1]) if len(sys.argv) > 1 else 28
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))
JOBS = int(sys.argv[3]) if len(sys.argv) > 3 else 4


def summary(text):
    m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
    return tuple(int(g) for g in m.groups()) if m else None


def main():
    work = tempfile.mkdtemp(prefix="sondrel-two-runs-")
    try:
        inp = os.path.join(work, "in", "Buch")
        os.makedirs(inp)
        for i in range(9):
            make_mp3(os.path.join(inp, f"same{i}.mp3"), 64, 22050, 1)
        for i in range(8):
            make_mp3(os.path.join(inp, f"odd{i}.mp3"), 128, 44100, 2)
        failed_trials = replaced = left = 0
        for _ in range(N):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            runs = [subprocess.Popen([SONDREL, os.path.join(work, "in"), out, f"-J:{JOBS}",
                                      "-E:" + os.path.join(work, f"log{k}.txt")],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
                    for k in range(2)]
            texts = [r.communicate(timeout=600)[0].decode() for r in runs]
            if any(summary(t) != (17, 8, 0) for t in texts):
                failed_trials += 1
            for k in range(2):
                log = os.path.join(work, f"log{k}.txt")
                if os.path.exists(log):
                    with open(log, encoding="utf-8", errors="replace") as f:
                        replaced += f.read().count("würde die Ausgabe einer anderen Datei ersetzen")
                    os.remove(log)
            names = sorted(os.listdir(os.path.join(out, "Buch")))
            left += len([n for n in names if n.startswith(".") or n.startswith("TagTemp")])
            if [n for n in names if not n.startswith(".")] != [f"odd{i}.mp3" for i in range(8)]:
                failed_trials += 1
        print(f"-J:{JOBS}, {N} trials of two runs at once: {failed_trials} with a failure or another "
              f"output tree, {replaced} \"würde ersetzen\" lines, {left} temporaries left")
        return 0 if failed_trials == 0 and left == 0 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
