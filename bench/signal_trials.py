#!/usr/bin/env python3
"""SIGTERM, SIGINT and SIGHUP to sondrel at random moments of conversions
with the real encoder, one at a time (-J:1) and four at once (-J:4), N times
each, and what each trial left: the exit (by the signal), encoders still
running, and any file in the output tree (a signal must leave no temporary
and no cut output; a complete output may stay).

Usage: bench/signal_trials.py [N] [build dir]   (slow; not in the test run)
"""

import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from convert_crash_trials import SONDREL, duration, encoders_in, is_temporary
from e2e_support import make_mp3  # noqa: E402  (on the path convert_crash_trials sets)

N = int(sys.argv[1]) if len(sys.argv) > 1 else 18
SECONDS = 300.0  # long enough that a conversion takes seconds


def default_signals():
    for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, signal.SIG_DFL)


def trial(work, inp, jobs, sig, latest=3.0):
    """(ended by the signal, encoders left, temporaries left, cut outputs);
    the signal comes at a random moment before `latest` seconds."""
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    # As from a terminal: none of the signals ignored (as nohup or a
    # background job of a shell would have them), whatever this script inherited.
    p = subprocess.Popen([SONDREL, inp, out, f"-J:{jobs}", "-E:" + os.path.join(work, "log.txt")],
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, preexec_fn=default_signals)
    time.sleep(random.uniform(0.2, latest))
    p.send_signal(sig)
    said = p.communicate(timeout=60)[0]
    by_signal = p.returncode == -sig
    if not by_signal:
        print(f"  ended with {p.returncode}: ...{said[-300:].decode(errors='replace')!r}", flush=True)
    left = encoders_in(work)
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    temporaries = cut = 0
    book = os.path.join(out, "Buch")
    for name in os.listdir(book) if os.path.isdir(book) else []:
        if not name.endswith(".mp3") or is_temporary(name):
            temporaries += 1
        elif duration(os.path.join(book, name)) < duration(os.path.join(inp, "Buch", name)) - 0.5:
            cut += 1
    return by_signal, len(left), temporaries, cut


def main():
    work = tempfile.mkdtemp(prefix="sondrel-signal-")
    try:
        inp = os.path.join(work, "in")
        os.makedirs(os.path.join(inp, "Buch"))
        # The short ones set the group's target: the long ones are converted.
        for i in range(6):
            make_mp3(os.path.join(inp, "Buch", f"same{i}.mp3"), 64, 22050, 1)
        for i in range(5):
            make_mp3(os.path.join(inp, "Buch", f"long{i}.mp3"), 128, 44100, SECONDS)
        bad = 0
        for jobs in (1, 4):
            # Signals fall within a whole run, however fast the machine.
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            began = time.time()
            subprocess.run([SONDREL, inp, out, f"-J:{jobs}", "-E:" + os.path.join(work, "log.txt")],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            latest = min(3.0, 0.9 * (time.time() - began))
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                not_by_signal = encoders = temporaries = cut = 0
                for _ in range(N):
                    by_signal, e, t, c = trial(work, inp, jobs, sig, latest)
                    not_by_signal += not by_signal
                    encoders += e
                    temporaries += t
                    cut += c
                bad += not_by_signal + encoders + temporaries + cut
                print(f"-J:{jobs} {sig.name:7} {N} trials: {not_by_signal} not ended by the signal, "
                      f"{encoders} encoders left, {temporaries} temporaries left, "
                      f"{cut} cut outputs", flush=True)
        return 1 if bad else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
