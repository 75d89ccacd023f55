#!/usr/bin/python3
"""Signals and job control in a terminal: sondrel started from an
interactive shell (dash, which leaves the terminal's settings as a program
left them) in a tmux pane, as a user starts it, and hit while it plans
(a tree of many files, no conversion) or while it converts (-J:4, the real
encoder) by Ctrl+C, SIGTERM, SIGHUP, Ctrl+Z and then fg, and by closing the
terminal.

After each trial: the pane's title is the one the shell set before, the
terminal's settings (stty -g) and modes (cursor shown, keypad, mouse,
alternate screen, insert; read from the terminal itself) are those from before, no encoder runs, and the
output tree holds only complete outputs, each byte for byte that of one
uninterrupted run: no temporary, no cut file, no empty folder the run made.
Ctrl+Z is checked twice: while the job is stopped (title, terminal, the
encoders stopped too), and after fg, when the run must finish as one that
was never stopped. A closed terminal is checked for what it leaves only.

Usage: bench/terminal_trials.py [N] [build dir]   (N trials of each kind; slow)
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_support import Tmux, make_mp3  # noqa: E402

from convert_crash_trials import encoders_in, tree  # noqa: E402

N = int(sys.argv[1]) if len(sys.argv) > 1 else 4
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))
OLD_TITLE = "vorher: Hörbücher"
PROMPT = "PROMPT> "
MODES = "#{cursor_flag} #{keypad_flag} #{keypad_cursor_flag} #{mouse_any_flag} " \
        "#{alternate_on} #{insert_flag} #{wrap_flag} #{origin_flag}"


def planning_tree(root, folders, per_folder):
    """`folders` books of `per_folder` files at one rate: links of a few
    files, so the walk opens and probes each name and converts none."""
    source = os.path.join(root, "quelle")
    os.makedirs(source)
    make_mp3(os.path.join(source, "t.mp3"), 128, 44100, 0.3, 440)
    for i in range(per_folder):
        shutil.copyfile(os.path.join(source, "t.mp3"), os.path.join(source, f"t{i:03d}.mp3"))
    for b in range(folders):
        book = os.path.join(root, "in", f"Buch{b:04d}")
        os.makedirs(book)
        for i in range(per_folder):
            os.link(os.path.join(source, f"t{i:03d}.mp3"), os.path.join(book, f"t{i:03d}.mp3"))
    return os.path.join(root, "in")


def conversion_tree(root):
    inp = os.path.join(root, "in")
    os.makedirs(os.path.join(inp, "Buch"))
    for i in range(13):
        make_mp3(os.path.join(inp, "Buch", f"same{i}.mp3"), 64, 22050, 1, 440)
    for i in range(12):
        make_mp3(os.path.join(inp, "Buch", f"long{i}.mp3"), 128, 44100, 300, 300 + 70 * i)
    return inp


def children_of(pid):
    found = []
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            with open(f"/proc/{p}/stat") as f:
                if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(int(p))
        except OSError:
            continue
    return found


def child_of(pid, exe):
    for p in children_of(pid):
        try:
            if os.readlink(f"/proc/{p}/exe") == exe:
                return p
        except OSError:
            continue
    return None


def states_of(pids):
    found = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                found.append(f.read().rsplit(")", 1)[1].split()[0])
        except OSError:
            pass
    return found


class Trial:
    def __init__(self, work, inp, reference, jobs):
        self.work, self.inp, self.reference, self.jobs = work, inp, reference, jobs
        self.out = os.path.join(work, "out")
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        env = dict(os.environ, SONDREL=SONDREL, IN=inp, OUT=self.out, PS1=PROMPT,
                   LOG=os.path.join(work, "log.txt"), OLD=OLD_TITLE, LANG="C.UTF-8", TERM="xterm")
        self.pane = Tmux(100, 30, env=env)
        self.pane.start(["sh", "-c", "exec dash -i"])
        self.shell = self.pane.pid()
        self.wait_prompt()
        self.type('printf "\\033]2;%s\\007" "$OLD"')
        self.pane.wait_for(lambda _: self.pane.title() == OLD_TITLE, 10, "the old title")
        self.wait_prompt()
        self.tty = self.pane._format("#{pane_tty}")
        self.stty = self.settings()
        self.modes = self.pane._format(MODES)
        self.problems = []

    def settings(self):
        """The terminal's settings, read from its device (no shell between)."""
        with open(self.tty) as tty:
            return subprocess.run(["stty", "-g"], stdin=tty, capture_output=True, text=True,
                                  check=True).stdout

    def type(self, line):
        self.pane.send_text(line)
        self.pane.send("Enter")

    def wait_prompt(self, timeout=120):
        """Waits for the shell's prompt with no job of it running (a stopped one may stay)."""
        def ready(text):
            if not text.rstrip().endswith(PROMPT.strip()):
                return False
            return all(state == "T" for state in states_of(children_of(self.shell)))
        self.pane.wait_for(ready, timeout, "the prompt")

    def start(self):
        self.type('"$SONDREL" "$IN" "$OUT" -J:%d "-E:$LOG"' % self.jobs)
        self.pane.wait_text("Gleichzeitig:")
        end = time.time() + 10
        while time.time() < end:
            self.program = child_of(self.shell, SONDREL)
            if self.program:
                return
            time.sleep(0.02)
        raise AssertionError("sondrel did not start")

    def wait_phase(self, phase):
        """Waits a random moment into the phase; whether it was still that phase."""
        if phase == "convert":
            self.pane.wait_match(r"Bearbeite \d+ Dateien .*: \d")
            time.sleep(random.uniform(0.0, 1.0))
            return "Gefunden:" not in self.pane.text()
        time.sleep(random.uniform(0.05, 0.6))
        return "Suche MP3-Dateien" not in self.pane.history()

    def check_terminal(self, when):
        if self.settings() != self.stty:
            self.problems.append(when + ": terminal settings not restored")
        if self.pane.title() != OLD_TITLE:
            self.problems.append(when + ": title %r" % self.pane.title())
        if self.pane._format(MODES) != self.modes:
            self.problems.append(when + ": modes %s, before %s" % (self.pane._format(MODES),
                                                                   self.modes))

    def check_left(self, complete_run):
        time.sleep(0.3)
        left = encoders_in(self.work)
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        if left:
            self.problems.append("%d encoders left" % len(left))
        now = tree(self.out)
        if complete_run:
            if now != self.reference:
                self.problems.append("output tree differs from one run: %s" %
                                     sorted(set(now) ^ set(self.reference)))
            return
        for path, digest in now.items():
            if path not in self.reference or digest != self.reference[path]:
                self.problems.append("left: " + path)
        for folder in (p for p, d in now.items() if d is None):
            if not any(p.startswith(folder + os.sep) for p in now):
                self.problems.append("empty folder left: " + folder)

    def close(self):
        self.pane.close()


def one(kind, phase, work, inp, reference):
    """One trial; (still in the phase when hit, problems)."""
    t = Trial(work, inp, reference, 4)
    try:
        t.start()
        in_phase = t.wait_phase(phase)
        if kind == "SIGINT":
            t.pane.send("C-c")
        elif kind in ("SIGTERM", "SIGHUP"):
            try:
                os.kill(t.program, getattr(signal, kind))
            except ProcessLookupError:  # the run had ended: a trial that hit nothing
                return False, []
        elif kind == "closed":
            t.pane.close()
            time.sleep(1.0)
            # Ended, or a zombie that the new parent has not reaped yet.
            if [s for s in states_of([t.program]) if s != "Z"]:
                t.problems.append("sondrel still runs after its terminal closed")
            t.check_left(False)
            return in_phase, t.problems
        if kind == "Ctrl+Z":
            encoders = encoders_in(work)
            t.pane.send("C-z")
            t.wait_prompt()
            if "Stopped" not in t.pane.text():
                t.problems.append("not stopped: " + t.pane.text()[-200:])
            running = [s for s in states_of(encoders) if s not in ("T", "Z")]
            if running:
                t.problems.append("%d encoders not stopped with the job" % len(running))
            t.check_terminal("while stopped")
            t.type("fg")
            t.wait_prompt(timeout=300)
            if not re.search(r"Gefunden: \d+ \| Bearbeitet: \d+ \| Fehler: 0", t.pane.history()):
                t.problems.append("after fg: " + t.pane.text()[-300:])
        else:
            t.wait_prompt()
        t.check_terminal("after the end")
        t.check_left(kind == "Ctrl+Z")
        return in_phase, t.problems
    finally:
        t.close()


def main():
    work = tempfile.mkdtemp(prefix="sondrel-terminal-")
    try:
        trees = {}
        for phase in ("plan", "convert"):
            root = os.path.join(work, phase)
            inp = planning_tree(root, 2000, 100) if phase == "plan" else conversion_tree(root)
            ref = os.path.join(root, "ref")
            os.makedirs(ref)
            subprocess.run([SONDREL, inp, ref, "-J:4", "-E:" + os.path.join(root, "ref.log")],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            trees[phase] = (root, inp, tree(ref))
        failed = 0
        for phase in ("plan", "convert"):
            root, inp, reference = trees[phase]
            for kind in ("SIGINT", "SIGTERM", "SIGHUP", "Ctrl+Z", "closed"):
                hit = bad = 0
                began = time.time()
                for _ in range(N):
                    in_phase, problems = one(kind, phase, root, inp, reference)
                    hit += in_phase
                    if problems:
                        bad += 1
                        print(f"  {phase} {kind}: " + "; ".join(problems), flush=True)
                failed += bad
                print(f"{phase:7} {kind:8} {N} trials ({hit} hit in that phase): {bad} with "
                      f"a problem ({time.time() - began:.0f} s)", flush=True)
        print("terminal trials: " + ("all held" if not failed else f"{failed} trials FAILED"))
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
