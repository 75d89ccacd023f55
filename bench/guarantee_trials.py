#!/usr/bin/python3
"""The guarantees of the temporaries, the input tree and the inputs, tried
by hand as a user (or a stranger) would meet them:

  1. a user's own .sondrel-5.tmp (and one named like a real temporary) in
     an output folder survives a run, a run with -F and the preview;
  2. a link or a stranger's file planted at TagTemp-<hash>.copy (the name
     follows from the song's device and inode, which anyone may stat) in a
     shared folder is never followed nor taken: sondrel-info on the folder,
     on the song and with an edit leaves the link's target alone;
  3. an output folder made with cp -al IN OUT: the run converts into it and
     every input keeps its bytes;
  4. inputs replaced after planning by a fifo, a link to /dev/zero and a new
     link: the run ends, counts them failed and logs them; in a terminal,
     Escape and J with a wrapper encoder (a shell script named ffmpeg that
     runs the real one as its child) leaves no process behind.

Needs root (chown, setpriv) and tmux. Usage: bench/guarantee_trials.py [build dir]
"""

import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_support import Tmux, digests, install_copy, make_mp3  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))
INFO = os.path.abspath(os.path.join(BUILD, "sondrel-info"))
BAIT = b"not your song!!"
ENV = dict(os.environ, LANG="C.UTF-8", TERM="xterm", VISUAL="true", EDITOR="true")
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def book(inp, odd=3, seconds=1):
    for i in range(odd + 1):
        make_mp3(os.path.join(inp, "Buch", f"same{i}.mp3"), 64, 22050, 1)
    for i in range(odd):
        make_mp3(os.path.join(inp, "Buch", f"odd{i}.mp3"), 128, 44100, seconds, 300 + 50 * i)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sondrel(inp, out, *more, exe=SONDREL):
    res = subprocess.run([exe, inp, out] + list(more), stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, env=ENV, timeout=120)
    return res.stdout.decode("utf-8", "replace").replace("\r", "")


def summary(text):
    m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
    return tuple(int(g) for g in m.groups()) if m else None


def fnv1a(text):
    h = 0xcbf29ce484222325
    for b in text.encode():
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def users_temporaries(work, problems):
    inp, out = os.path.join(work, "in1"), os.path.join(work, "out1")
    book(inp)
    own = {os.path.join(out, "Buch", ".sondrel-5.tmp"): b"my notes\n",
           os.path.join(out, "Buch", ".sondrel-0123456789abcdef.tmp"): b"more notes\n",
           os.path.join(out, ".sondrel-5.tmp"): b"top notes\n"}
    for path, data in own.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    log = "-E:" + os.path.join(work, "log1.txt")
    for label, args in (("run", [log]), ("-F", ["-F", log]), ("-V", ["-V", log]),
                        ("run", [log])):
        said = sondrel(inp, out, *args)
        for path, data in own.items():
            if not os.path.exists(path) or read(path) != data:
                problems.append(f"1: {label} removed or changed {path}")
        if label == "run" and summary(said) != (7, 3, 0):
            problems.append(f"1: {label}: {summary(said)}")
    return "user's .sondrel-5.tmp and look-alikes kept through run, -F, -V, run"


def planted_copy(work, problems):
    shared = os.path.join(work, "shared")
    os.makedirs(shared)
    os.chmod(os.path.dirname(work), 0o755)
    os.chmod(work, 0o755)
    os.chmod(shared, 0o1777)  # as /tmp: anyone may make a file there
    song = os.path.join(shared, "song.mp3")
    make_mp3(song, 128, 44100, 2)
    subprocess.run([INFO, "--title", "Alt", "--write", "v2", song], check=True,
                   capture_output=True)
    kinds = 0
    for kind in ("link", "stranger's file"):
        st = os.stat(song)
        planted = os.path.join(shared, "TagTemp-%016x.copy" % fnv1a(f"{st.st_dev}:{st.st_ino}"))
        bait = os.path.join(work, "bait-" + kind[0])
        with open(bait, "wb") as f:
            f.write(BAIT)
        os.chmod(bait, 0o666)
        if kind == "link":
            subprocess.run(NOBODY + ["ln", "-s", bait, planted], check=True)
        else:
            subprocess.run(NOBODY + ["cp", bait, planted], check=True)
        before = read(song)
        for args in ([shared], [song], ["--json", shared]):
            res = subprocess.run([INFO] + args, capture_output=True, env=ENV, timeout=60)
            if read(song) != before:
                problems.append(f"2: {kind}: viewing {args} changed the song")
        res = subprocess.run([INFO, "--artist", "Jemand", song], capture_output=True, env=ENV,
                             timeout=60)
        if read(bait) != BAIT:
            problems.append(f"2: {kind}: the bait was written")
        if not os.path.lexists(planted):
            problems.append(f"2: {kind}: the planted file was removed")
        elif kind == "link" and os.readlink(planted) != bait:
            problems.append(f"2: {kind}: the link was changed")
        elif kind != "link" and read(planted) != BAIT:
            problems.append(f"2: {kind}: the stranger's file was changed")
        if planted not in res.stderr.decode("utf-8", "replace"):
            problems.append(f"2: {kind}: the edit did not name the planted file")
        shown = subprocess.run([INFO, "--json", song], capture_output=True, env=ENV).stdout
        if b"Jemand" not in shown or len(read(song)) < 10000:
            problems.append(f"2: {kind}: the edit was not made or the song was cut")
        if os.path.lexists(planted):
            os.remove(planted)
        kinds += 1
    return f"planted {kinds} kinds at TagTemp-<hash>.copy: viewing x3 and an edit"


def hard_link_mirror(work, problems):
    inp, out = os.path.join(work, "in3"), os.path.join(work, "out3")
    book(inp)
    subprocess.run(["cp", "-al", inp, out], check=True)
    before = digests(inp)
    said = sondrel(inp, out, "-E:" + os.path.join(work, "log3.txt"))
    if digests(inp) != before:
        problems.append("3: an input changed")
    if summary(said) != (7, 3, 0):
        problems.append(f"3: summary {summary(said)}")
    for i in range(3):
        a, b = os.path.join(inp, "Buch", f"odd{i}.mp3"), os.path.join(out, "Buch", f"odd{i}.mp3")
        if os.stat(a).st_ino == os.stat(b).st_ino:
            problems.append(f"3: odd{i} still the input's file")
    preview = sondrel(inp, out, "-V", "-F", "-E:" + os.path.join(work, "log3.txt"))
    if "Würde" in preview and "Würde 0" not in preview:
        problems.append("3: -V -F after the run still plans: " + preview[-200:])
    return "cp -al mirror: inputs kept, 3 converted by rename, -V -F plans none"


SLOW_WRAPPER = """#!/bin/bash
# A wrapper as a user writes one: the real encoder as its child.
p=; for a do [ "$p" = -i ] && IN=$a; p=$a; done
case "$IN" in *odd0.mp3) sleep "${FIRST_DELAY:-0}";; esac
/usr/bin/ffmpeg "$@"
exit $?
"""


def processes_below(work):
    found = []
    for p in os.listdir("/proc"):
        if p.isdigit():
            try:
                with open(f"/proc/{p}/cmdline", "rb") as f:
                    if work.encode() in f.read():
                        found.append(int(p))
            except OSError:
                pass
    return found


def changed_kind(work, problems):
    inp, out = os.path.join(work, "in4"), os.path.join(work, "out4")
    book(inp, odd=4)
    exe = install_copy(os.path.join(work, "wrapped"), SLOW_WRAPPER, SONDREL)
    log = os.path.join(work, "log4.txt")
    elsewhere = os.path.join(work, "elsewhere.mp3")
    shutil.copyfile(os.path.join(inp, "Buch", "odd3.mp3"), elsewhere)
    os.makedirs(out)
    p = subprocess.Popen([exe, inp, out, "-J:1", "-E:" + log], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, env=dict(ENV, FIRST_DELAY="3"))
    # The first conversion waits 3 s: the others are swapped meanwhile.
    time.sleep(1.5)
    b = os.path.join(inp, "Buch")
    os.remove(os.path.join(b, "odd1.mp3"))
    os.mkfifo(os.path.join(b, "odd1.mp3"))
    os.remove(os.path.join(b, "odd2.mp3"))
    os.symlink("/dev/zero", os.path.join(b, "odd2.mp3"))
    os.remove(os.path.join(b, "odd3.mp3"))
    os.symlink(elsewhere, os.path.join(b, "odd3.mp3"))
    try:
        said = p.communicate(timeout=60)[0].decode("utf-8", "replace").replace("\r", "")
    except subprocess.TimeoutExpired:
        p.kill()
        for q in processes_below(work):  # the encoder blocked on the fifo
            os.kill(q, signal.SIGKILL)
        problems.append("4: the run hangs on a swapped input")
        return "fifo, /dev/zero, new link: HANG"
    if summary(said) != (9, 1, 3):
        problems.append(f"4: summary {summary(said)}")
    logged = read(log).decode("utf-8", "replace") if os.path.exists(log) else ""
    for n in (1, 2, 3):
        if f"odd{n}.mp3" not in logged:
            problems.append(f"4: odd{n} not in the log")
        if os.path.lexists(os.path.join(out, "Buch", f"odd{n}.mp3")):
            problems.append(f"4: an output of odd{n}")
    if not stat.S_ISFIFO(os.lstat(os.path.join(b, "odd1.mp3")).st_mode):
        problems.append("4: the fifo in the input is gone")
    time.sleep(0.5)
    if processes_below(work):
        problems.append("4: processes left after the run")
    # Escape and J in a terminal while the wrapper's encoder runs.
    inp5, out5 = os.path.join(work, "in5"), os.path.join(work, "out5")
    book(inp5, odd=2, seconds=600)
    env = dict(ENV, SONDREL=exe, IN=inp5, OUT=out5, LOG=os.path.join(work, "log5.txt"))
    pane = Tmux(100, 30, env=env)
    try:
        os.makedirs(out5)
        pane.start([exe, inp5, out5, "-J:2", "-E:" + os.path.join(work, "log5.txt")])
        pane.wait_match(r"Bearbeite \d+ Dateien")
        time.sleep(0.3)
        running = [q for q in processes_below(work) if q != pane.pid()]
        pane.cancel_run()
        pane.wait_dead()
    finally:
        pane.close()
    time.sleep(0.5)
    left = processes_below(work)
    for q in left:
        os.kill(q, signal.SIGKILL)
    if left:
        problems.append(f"4: Escape+J left {len(left)} processes")
    if not running:
        problems.append("4: no encoder was running at Escape")
    leftovers = [n for n in os.listdir(out5)] if os.path.isdir(out5) else []
    if leftovers:
        problems.append(f"4: Escape+J left {leftovers} in the output")
    return (f"fifo, /dev/zero, new link: failed and logged, no hang; Escape+J with "
            f"{len(running)} wrapper processes running: none left")


def main():
    work = tempfile.mkdtemp(prefix="sondrel-guarantees-")
    try:
        problems = []
        for trial in (users_temporaries, planted_copy, hard_link_mirror, changed_kind):
            print(trial(work, problems), flush=True)
        for p in problems:
            print("  " + p)
        print("guarantees: " + ("all held" if not problems else f"{len(problems)} problems"))
        return 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
