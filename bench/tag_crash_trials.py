#!/usr/bin/python3
"""Kill -9 trials during tag rewrites of a big file, counting what is left.

For each operation (sondrel-info --title <long> --write v2, the same with
--write both, --remove v2 on a tagged copy, --write v2 on a file with a
second name) the file is rewritten many times and killed midway:
  - "inject" trials: one run per system call that changes files (strace
    -e inject=<call>:signal=KILL:when=N), so every step of the write is hit;
  - "random" trials: killed after a random delay within a clean run's time.
Each outcome is compared with the old file and the new file (a clean run);
anything else counts as damaged (for a file with two names: "cut" when the
complete new version waits beside it to be copied in). Then sondrel-info
shows the file, which must change nothing, and makes the same edit again, as
a user would, which must finish or remove what the kill left and give the
new file ("after": new, old or damaged). Temporary files are counted after
the kill and after that later run.

Slow (minutes); not part of the default test run.
Usage: bench/tag_crash_trials.py [--build DIR] [--seconds S] [--random N] [--every K]
Exit status 1 when any trial left a damaged file, when viewing changed the
file, or when the later edit did not give the new file or left anything.
"""

import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

CALLS = ["openat", "pwrite64", "write", "ftruncate", "fsync", "fchown", "fchmod", "rename",
         "unlink"]
LONG_TITLE = "Ein sehr langer Titel " * 200


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Trials:
    def __init__(self, info, work):
        self.info = info
        self.folder = os.path.join(work, "music")
        self.temp = os.path.join(work, "tmp")
        os.makedirs(self.folder)
        os.makedirs(self.temp)
        self.env = dict(os.environ, TMPDIR=self.temp)
        self.song = os.path.join(self.folder, "song.mp3")
        self.two_names = False

    def fresh(self, source):
        shutil.copyfile(source, self.song)
        second = os.path.join(self.folder, "second.mp3")
        if os.path.lexists(second):
            os.remove(second)
        if self.two_names:
            os.link(self.song, second)
        return self.song

    def run(self, args, prefix=()):
        return subprocess.run(list(prefix) + [self.info] + args + [self.song], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)

    def leftovers(self, remove=True):
        """Temporary files of the tag writer: how many beside the song and
        how many in $TMPDIR (removed unless `remove` is false)."""
        found = []
        for folder in (self.folder, self.temp):
            names = [n for n in os.listdir(folder) if n.startswith("TagTemp")]
            if remove:
                for name in names:
                    os.remove(os.path.join(folder, name))
            found.append(len(names))
        return found

    def later_runs(self, args):
        """Shows the file, then makes the edit `args` again; true when
        showing it changed nothing."""
        before = digest(self.song)
        self.run([])
        unchanged = digest(self.song) == before
        self.run(args)
        return unchanged

    def known(self, source, runs):
        outcomes = {digest(source): "old"}
        for name, args in runs.items():
            self.fresh(source)
            if self.run(args).returncode != 0:
                sys.exit(f"clean run failed: {args}")
            outcomes.setdefault(digest(self.song), name)
        return outcomes

    def events(self, source, args):
        self.fresh(source)
        log = os.path.join(self.temp, "trace.log")
        self.run(args, ["strace", "-qq", "-o", log, "-e", "trace=" + ",".join(CALLS)])
        seen, events = {}, []
        with open(log) as f:
            for line in f:
                call = line.split("(", 1)[0]
                if call in CALLS:
                    seen[call] = seen.get(call, 0) + 1
                    events.append((call, seen[call]))
        os.remove(log)
        self.leftovers()
        return events

    def clean_time(self, source, args):
        self.fresh(source)
        start = time.monotonic()
        self.run(args)
        return time.monotonic() - start

    def killed_by_inject(self, source, args, call, ordinal):
        self.fresh(source)
        self.run(args, ["strace", "-qq", "-o", "/dev/null", "-e", f"trace={call}",
                        "-e", f"inject={call}:signal=KILL:when={ordinal}"])

    def killed_after(self, source, args, delay):
        self.fresh(source)
        child = subprocess.Popen([self.info] + args + [self.song], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        child.kill()
        child.wait()


def add(counts, key, n=1):
    counts[key] = counts.get(key, 0) + n


def tally(trials, known, args, counts):
    name = known.get(digest(trials.song), "damaged")
    if name == "damaged" and any(n.endswith(".copy") for n in os.listdir(trials.folder)):
        name = "cut"
    add(counts, name)
    beside, in_tmp = trials.leftovers(remove=False)
    add(counts, "left beside", beside)
    add(counts, "left in TMPDIR", in_tmp)
    if not trials.later_runs(args):
        add(counts, "changed by viewing")
    add(counts, "after: " + known.get(digest(trials.song), "damaged"))
    beside, in_tmp = trials.leftovers()
    add(counts, "left after later run", beside + in_tmp)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--seconds", type=int, default=2300, help="playing time of the file (2300 s: about 36 MB)")
    parser.add_argument("--random", type=int, default=200, help="random-delay trials per operation")
    parser.add_argument("--every", type=int, default=1, help="inject at every K-th system call only")
    options = parser.parse_args()
    info = os.path.realpath(os.path.join(options.build, "sondrel-info"))

    work = tempfile.mkdtemp(prefix="sondrel-crash-")
    try:
        trials = Trials(info, work)
        plain = os.path.join(work, "plain.mp3")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        f"sine=frequency=440:duration={options.seconds}", "-c:a", "libmp3lame",
                        "-b:a", "128k", "-id3v2_version", "0", "-y", plain], check=True)
        tagged = os.path.join(work, "tagged.mp3")
        shutil.copyfile(plain, tagged)
        subprocess.run(["mid3v2", "-t", "Alt", "-a", "Jemand", tagged], check=True)
        print(f"{info}\nfile: {os.path.getsize(plain)} bytes")

        write = ["--title", LONG_TITLE]
        operations = [
            ("--write v2", plain, write + ["--write", "v2"], False),
            ("--write both", plain, write + ["--write", "both"], False),
            ("--remove v2", tagged, ["--remove", "v2"], False),
            ("v2, 2 names", plain, write + ["--write", "v2"], True),
        ]
        damaged = 0
        for what, source, args, two_names in operations:
            trials.two_names = two_names
            known = trials.known(source, dict(new=args))
            events = trials.events(source, args)[::options.every]
            for kind in ("inject", "random"):
                counts = {}
                if kind == "inject":
                    for call, ordinal in events:
                        trials.killed_by_inject(source, args, call, ordinal)
                        tally(trials, known, args, counts)
                else:
                    span = trials.clean_time(source, args)
                    for _ in range(options.random):
                        trials.killed_after(source, args, random.uniform(0, span))
                        tally(trials, known, args, counts)
                damaged += counts.get("damaged", 0) + counts.get("changed by viewing", 0)
                damaged += counts.get("after: damaged", 0) + counts.get("after: old", 0)
                damaged += counts.get("left after later run", 0)
                total = sum(v for k, v in counts.items() if k in ("old", "new", "cut", "damaged"))
                shown = ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))
                print(f"{what:13} {kind:6} {total:4} trials: {shown}", flush=True)
        return 1 if damaged else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
