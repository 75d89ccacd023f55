"""Planning as fast as the disk allows, and the same plan: what the probe of
each file asks of the system (traced), the preview at -J:1 and by default
against a recorded one, Escape while many questions are under way, and the
default -J under an affinity mask and a control group's CPU quota."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Tmux, base_env, make_mp3, program, run, summary,  # noqa: E402
                         temp_folder, text_of)


def small_tree(inp):
    """Two books of half-minute files, one file to convert in each, and a
    file that holds no audio."""
    for book, odd in (("Buch A", "a3.mp3"), ("Buch B", "b1.mp3")):
        for i in range(4):
            name = "%s%d.mp3" % (book[-1].lower(), i)
            rate = (64, 22050) if name == odd else (128, 44100)
            make_mp3(os.path.join(inp, book, name), rate[0], rate[1], seconds=30.0)
    with open(os.path.join(inp, "Buch B", "kaputt.mp3"), "wb") as f:
        f.write(b"\x00" * 100000)


SYSCALL = re.compile(r"^(\w+)\((.*)\) += (-?\d+)")


def requests_per_file(prefix):
    """From the per-thread traces `prefix`.*: for each file the walk opened,
    the calls that named it and the calls on its descriptor."""
    calls = {}
    folder = os.path.dirname(prefix)
    for name in os.listdir(folder):
        if not name.startswith(os.path.basename(prefix) + "."):
            continue
        open_fds = {}
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = SYSCALL.match(line)
                if not m:
                    continue
                call, args, result = m.group(1), m.group(2), int(m.group(3))
                for path in re.findall(r'"([^"]*\.mp3)"', args):
                    calls.setdefault(path, []).append(call + " path")
                    if call == "openat" and result >= 0:
                        open_fds[result] = path
                first = args.split(",")[0].strip()
                if first.isdigit() and int(first) in open_fds:
                    calls[open_fds[int(first)]].append(call)
                    if call == "close":
                        del open_fds[int(first)]
    return calls


@unittest.skipUnless(subprocess.run(["which", "strace"], capture_output=True).returncode == 0,
                     "strace is not installed")
class ProbeRequests(unittest.TestCase):
    def test_each_file_is_opened_once_sized_by_its_open_and_read_at_head_and_tail(self):
        root = temp_folder(self.addCleanup)
        inp = os.path.join(root, "in")
        small_tree(inp)
        prefix = os.path.join(root, "trace", "t")
        os.makedirs(os.path.dirname(prefix))
        subprocess.run(["strace", "-f", "-ff", "-qq", "-o", prefix, program(), inp,
                        os.path.join(root, "out"), "-V", "-E:" + os.path.join(root, "log")],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True,
                       env=base_env(), timeout=120)
        calls = requests_per_file(prefix)
        files = sorted(p for p in calls if "/Buch " in p)
        self.assertEqual(len(files), 9, calls)
        for path in files:
            with self.subTest(os.path.basename(path)):
                made = calls[path]
                # The open alone names the file: no look before it.
                self.assertEqual([c for c in made if c.endswith(" path")], ["openat path"], made)
                on_fd = [c for c in made if not c.endswith(" path")]
                self.assertLessEqual(sum(c in ("fstat", "newfstatat", "statx") for c in on_fd), 1,
                                     made)
                self.assertNotIn("fcntl", on_fd)
                self.assertNotIn("lseek", on_fd)
                self.assertEqual(on_fd.count("close"), 1, made)
                # The head and the tail; a file without audio is searched through.
                if not path.endswith("kaputt.mp3"):
                    self.assertLessEqual(on_fd.count("pread64"), 2, made)


# The preview of small_tree: the plan as it was before its questions were
# asked side by side.
PREVIEW = """Suche MP3-Dateien in "{inp}/Buch A/"...
Würde 1 Datei bearbeiten (128 Bit/44100 Sample):
  "a3.mp3" (64 Bits/22050 Sample)
Suche MP3-Dateien in "{inp}/Buch B/"...
Die Datei "{inp}/Buch B/kaputt.mp3" konnte nicht identifiziert werden!
Würde 1 Datei bearbeiten (128 Bit/44100 Sample):
  "b1.mp3" (64 Bits/22050 Sample)

Würde 2 Dateien bearbeiten: Spielzeit 1 min, etwa 939 KiloByte.
Gefunden: 9 | Bearbeitet: 0 | Fehler: 1
"""


class SamePlan(unittest.TestCase):
    def test_the_preview_is_the_recorded_one_at_every_job_count(self):
        root = temp_folder(self.addCleanup)
        inp = os.path.join(root, "in")
        small_tree(inp)
        expected = PREVIEW.format(inp=inp)
        for switches in ([], ["-J:1"], ["-J:7"]):
            with self.subTest(switches):
                text = text_of(run([inp, os.path.join(root, "out"), "-V",
                                    "-E:" + os.path.join(root, "log")] + switches))
                text = text.replace("\r\n", "\n")
                self.assertEqual(text[text.index("Suche MP3-Dateien"):], expected)


def sparse(path, size):
    """A file of `size` bytes without audio that takes no room on the disk:
    a probe searches it to its end."""
    with open(path, "wb") as f:
        f.truncate(size)


class EscapeWhilePlanning(unittest.TestCase):
    FILES = 400

    def test_escape_ends_planning_with_questions_under_way(self):
        root = temp_folder(self.addCleanup)
        inp = os.path.join(root, "in")
        book = os.path.join(inp, "Buch")
        os.makedirs(book)
        make_mp3(os.path.join(book, "000.mp3"), 128, 44100)
        # Each of these keeps a question under way for a long while: all of
        # them take minutes to plan.
        for i in range(1, self.FILES):
            sparse(os.path.join(book, "%03d.mp3" % i), 4 << 30)
        term = Tmux(120, 30, env=base_env())
        self.addCleanup(term.close)
        log = os.path.join(root, "log")
        term.start([program(), inp, os.path.join(root, "out"), "-V", "-E:" + log])
        term.wait_for(lambda _: re.search(r"plant den Lauf – \d+ Dateie?n? gefunden", term.title()),
                      timeout=60, what="title")
        term.send("Escape")
        sent = time.monotonic()
        screen = term.wait_dead(timeout=60)
        ended = time.monotonic() - sent
        self.assertIn("Es wurde durch den Benutzer abgebrochen!", screen)
        found, converted, errors = summary(screen)
        self.assertLess(found, self.FILES // 2, "the walk went on: %.1f s after Escape" % ended)
        self.assertEqual(converted, 0)
        self.assertNotIn("Suche MP3-Dateien", screen)


def jobs_echo(text):
    return int(re.search(r"Gleichzeitig: (\d+)", text).group(1))


def preview(root, **popen):
    inp = os.path.join(root, "in")
    os.makedirs(inp, exist_ok=True)
    result = subprocess.run([program(), inp, os.path.join(root, "out"), "-V",
                             "-E:" + os.path.join(root, "log")], stdin=subprocess.DEVNULL,
                            capture_output=True, env=base_env(), timeout=60, **popen)
    return text_of(result)


def cpu_quota_group(root_name):
    """A new control group that allows two processors' time (cgroup v2
    with its cpu controller, else v1's cpu hierarchy) and the file that
    moves a process into it; None where none can be made here."""
    with open("/proc/self/mountinfo", encoding="utf-8") as f:
        mounts = [line.split() for line in f]
    for fields in mounts:
        sep = fields.index("-")
        fstype, options, point = fields[sep + 1], fields[sep + 3], fields[4]
        group = os.path.join(point, root_name)
        try:
            if fstype == "cgroup2":
                with open(os.path.join(point, "cgroup.controllers")) as f:
                    if "cpu" not in f.read().split():
                        continue
                os.mkdir(group)
                if not os.path.exists(os.path.join(group, "cpu.max")):
                    os.rmdir(group)
                    continue
                with open(os.path.join(group, "cpu.max"), "w") as f:
                    f.write("200000 100000")
                return group
            if fstype == "cgroup" and "cpu" in options.split(","):
                os.mkdir(group)
                with open(os.path.join(group, "cpu.cfs_period_us"), "w") as f:
                    f.write("100000")
                with open(os.path.join(group, "cpu.cfs_quota_us"), "w") as f:
                    f.write("200000")
                return group
        except OSError:
            if os.path.isdir(group):
                os.rmdir(group)
    return None


class DefaultJobs(unittest.TestCase):
    def test_processors_outside_the_affinity_mask_do_not_count(self):
        usable = sorted(os.sched_getaffinity(0))
        if len(usable) < 3:
            self.skipTest("this machine gives the test fewer than three processors")
        root = temp_folder(self.addCleanup)
        two = {usable[0], usable[-1]}
        text = preview(root, preexec_fn=lambda: os.sched_setaffinity(0, two))
        self.assertEqual(jobs_echo(text), 2)

    def test_a_cpu_quota_of_two_processors_gives_two(self):
        if len(os.sched_getaffinity(0)) < 3:
            self.skipTest("this machine gives the test fewer than three processors")
        group = cpu_quota_group("sondrel-e2e-%d" % os.getpid())
        if group is None:
            self.skipTest("no control group with a CPU quota can be made here")
        self.addCleanup(os.rmdir, group)
        procs = os.path.join(group, "cgroup.procs")
        root = temp_folder(self.addCleanup)

        def enter():
            with open(procs, "w") as f:
                f.write(str(os.getpid()))

        self.assertEqual(jobs_echo(preview(root, preexec_fn=enter)), 2)
        help_text = text_of(subprocess.run([program(), "-?"], stdin=subprocess.DEVNULL,
                                           capture_output=True, env=base_env(), timeout=60,
                                           preexec_fn=enter))
        self.assertIn("Standard=2)", help_text)


if __name__ == "__main__":
    unittest.main()
