#!/usr/bin/python3
"""Full disks: sixteen conversions at once (-J:8) into an output folder on a
small file system (tmpfs, or ext4 on a loop device) that holds only some of
them, and the log on the full disk too, or on one with no room at all.

After each run: the summary counts each file once (converted + failed =
planned); every file under an output's name is complete, byte for byte that
of a run with room; nothing else is left in the output (no temporary, no cut
file); each failed file has its line in the log. A log the program says it
saved ("OK.") is whole: every line it should hold, each ended; a log it
could not save is not left behind (a new one) or keeps its old lines (an
old one), and is not offered to be opened.

Needs root (mounts). Usage: bench/full_disk_trials.py [runs] [build dir]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_support import digest, make_mp3  # noqa: E402

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 3
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))
CONVERTED = 16
FAILED = re.compile(r'^Die Datei "(.*)" konnte nicht bearbeitet werden!$')


def mount(folder, kind, kib):
    os.makedirs(folder, exist_ok=True)
    if kind == "tmpfs":
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={kib}k", "tmpfs", folder], check=True)
    else:
        image = folder + ".img"
        with open(image, "wb") as f:
            f.truncate(kib * 1024)
        # No blocks kept for root: the trials run as root.
        subprocess.run(["mkfs.ext4", "-q", "-m", "0", "-O", "^has_journal", image], check=True)
        subprocess.run(["mount", "-o", "loop", image, folder], check=True)


def unmount(folder):
    subprocess.run(["umount", folder], check=True)
    if os.path.exists(folder + ".img"):
        os.remove(folder + ".img")


def fill(folder, leave_kib):
    """A file that leaves about `leave_kib` KiB free."""
    st = os.statvfs(folder)
    size = max(0, st.f_bavail * st.f_frsize - leave_kib * 1024)
    with open(os.path.join(folder, "filler"), "wb") as f:
        while size > 0:
            try:
                f.write(b"\0" * min(size, 1 << 20))
            except OSError:
                break
            size -= 1 << 20


class Work:
    def __init__(self, root):
        self.root = root
        # Long names, so that the log of ten failures is more than a page
        # of memory (a tmpfs gives out whole pages).
        self.inp = os.path.join(root, "Eingang " + "x" * 240, "in " + "y" * 240)
        book = os.path.join(self.inp, "Buch")
        os.makedirs(book)
        # The short ones set the target; the long ones (240 KB each when
        # converted) are converted.
        for i in range(CONVERTED + 1):
            make_mp3(os.path.join(book, f"same{i:02d}.mp3"), 64, 22050, 1, 440)
        for i in range(CONVERTED):
            make_mp3(os.path.join(book, f"lang{i:02d}.mp3"), 128, 44100, 30, 300 + 40 * i)
        ref = os.path.join(root, "ref")
        os.makedirs(ref)
        subprocess.run([SONDREL, self.inp, ref, "-E:" + os.path.join(root, "ref.log")],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        self.reference = {n: digest(os.path.join(ref, "Buch", n))
                          for n in os.listdir(os.path.join(ref, "Buch"))}
        assert len(self.reference) == CONVERTED

    def trial(self, out, log, old_log=None):
        """One run; its problems."""
        problems = []
        before = set(os.listdir(out))
        res = subprocess.run([SONDREL, self.inp, out, "-J:8", "-E:" + log],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             env=dict(os.environ, VISUAL="true", EDITOR="true"), timeout=600)
        text = res.stdout.decode("utf-8", "replace").replace("\r", "")
        m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
        if not m:
            return ["no summary: " + text[-300:]], 0
        done, failed = int(m.group(2)), int(m.group(3))
        if done + failed != CONVERTED:
            problems.append(f"{done} converted + {failed} failed of {CONVERTED}")
        book = os.path.join(out, "Buch")
        names = sorted(os.listdir(book)) if os.path.isdir(book) else []
        complete = set()
        for n in names:
            if n in self.reference and digest(os.path.join(book, n)) == self.reference[n]:
                complete.add(n)
            else:
                problems.append("left in the output: " + n)
        extra = set(os.listdir(out)) - before - {"Buch", os.path.basename(log)}
        if extra:
            problems.append(f"left beside the book: {sorted(extra)}")
        if len(complete) != done:
            problems.append(f"{len(complete)} complete outputs, {done} counted")
        missing = {os.path.join(self.inp, "Buch", n) for n in self.reference if n not in complete}
        saved = re.search(r'Speichere Logdatei ".*"\.\.\.(.*)', text)
        said_ok = bool(saved) and saved.group(1).strip() == "OK."
        offered = "Soll die Logdatei geöffnet werden" in text
        if os.path.exists(log):
            with open(log, "rb") as f:
                content = f.read().decode("utf-8", "replace")
            if old_log is not None and not said_ok:
                if content != old_log:
                    problems.append("the old log lost its lines")
            else:
                if not said_ok:
                    problems.append("a log not saved is left: %r" % content[-100:])
                if content and not content.endswith("\r\n"):
                    problems.append("log ends in a cut line")
                logged = {FAILED.match(l).group(1) for l in content.split("\r\n") if FAILED.match(l)}
                if logged != missing:
                    problems.append(f"log names {len(logged)} failed, {len(missing)} failed")
        elif said_ok:
            problems.append("said OK., but there is no log")
        if offered and not said_ok:
            problems.append("offers to open a log it did not save")
        if failed and not saved:
            problems.append("failures, but no log saved or refused")
        return problems, (done, failed, said_ok)


def main():
    work = tempfile.mkdtemp(prefix="sondrel-full-")
    mounted = []
    try:
        w = Work(work)
        cases = [
            # (label, output file system, size KiB, log on: output / own full tmpfs / elsewhere, old log)
            ("tmpfs output, log elsewhere", "tmpfs", 1500, "elsewhere", None),
            ("tmpfs output, log on it", "tmpfs", 1500, "output", None),
            ("ext4 output, log on it", "ext4", 2500, "output", None),
            ("tmpfs output full from the start, log on it", "tmpfs", 0, "output", None),
            ("log on a full disk, new", "tmpfs", 1500, "full", None),
            ("log on a full disk, old log there", "tmpfs", 1500, "full", "alte Zeile\r\n"),
        ]
        failed_runs = 0
        for label, kind, kib, log_on, old in cases:
            seen = []
            bad = 0
            for _ in range(RUNS):
                out = os.path.join(work, "out")
                mount(out, kind, kib or 1500)
                mounted.append(out)
                if kib == 0:
                    fill(out, 8)
                logdir = os.path.join(work, "logdisk")
                log = {"output": os.path.join(out, "log.txt"),
                       "full": os.path.join(logdir, "log.txt"),
                       "elsewhere": os.path.join(work, "log.txt")}[log_on]
                if log_on == "elsewhere" and os.path.exists(log):
                    os.remove(log)
                if log_on == "full":
                    mount(logdir, "tmpfs", 64)
                    mounted.append(logdir)
                    if old is not None:
                        with open(log, "w", newline="") as f:
                            f.write(old)
                    fill(logdir, 0)
                problems, figures = w.trial(out, log, old)
                seen.append(figures)
                for m in reversed(mounted):
                    unmount(m)
                mounted.clear()
                if problems:
                    bad += 1
                    print(f"  {label}: " + "; ".join(problems), flush=True)
            failed_runs += bad
            shown = ", ".join(f"{d}+{f}" + (" log OK" if ok else " log refused")
                              for d, f, ok in (s for s in seen if s))
            print(f"{label}: {RUNS} runs, {bad} with a problem (converted+failed: {shown})",
                  flush=True)
        print("full disks: " + ("all held" if not failed_runs else f"{failed_runs} runs FAILED"))
        return 1 if failed_runs else 0
    finally:
        for m in reversed(mounted):
            subprocess.run(["umount", "-l", m])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
