"""The input tree is only read, however the output tree reaches it: outputs
whose real folder is one of its folders (a folder link, a bind mount, a link
put there while the run goes on, the input inside the output) and the
clean-up of those folders; outputs that are other names of inputs (a
hard-link mirror); inputs that changed kind between plan and conversion."""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (COPY, base_env, can_mount, digests, files_and_links,  # noqa: E402
                         install_copy, make_mp3, rates, read_log, run, standin, summary,
                         temp_folder, text_of)

OUT_IN_INPUT = "Der Outordner darf nicht im Inordner gespeichert werden!"
LOG_IN_INPUT = "Die Logdatei darf nicht im Inordner gespeichert werden!"
REPORT_IN_INPUT = "Die Berichtsdatei darf nicht im Inordner gespeichert werden!"


def into_input(path):
    return f'Die Datei "{path}" würde in den Inordner geschrieben werden!'


def failed(path):
    return f'Die Datei "{path}" konnte nicht bearbeitet werden!'


def book(folder, odd="x.mp3", seconds=1.0):
    """Two files at 128/44100 and `odd` at 64/22050, which is converted."""
    for name, r in (("k1.mp3", (128, 44100)), ("k2.mp3", (128, 44100)), (odd, (64, 22050))):
        make_mp3(os.path.join(folder, name), *r, seconds=seconds)
    return os.path.join(folder, odd)


def tree(root):
    """Every file, folder and link below root, as relative paths, and when
    each folder's entries last changed: a folder made there and removed
    again leaves the same paths, not the same times."""
    found = []
    for dirpath, dirs, names in os.walk(root):
        found += [os.path.relpath(os.path.join(dirpath, n), root) for n in dirs + names]
        found.append((os.path.relpath(dirpath, root), os.stat(dirpath).st_mtime_ns))
    return sorted(found, key=str)


# Stands in for a mkdir that loses a race: when the folder $RACE_FOLDER is
# to be made, a link $RACE_FOLDER -> $RACE_TARGET appears there first.
RACE_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
int mkdir(const char* path, mode_t mode) {
  static int (*real)(const char*, mode_t);
  if (!real) real = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "mkdir");
  const char* folder = getenv("RACE_FOLDER");
  if (folder && strcmp(path, folder) == 0 && symlink(getenv("RACE_TARGET"), path) == 0) {
    errno = EEXIST;
    return -1;
  }
  return real(path, mode);
}
"""


def bind(add_cleanup, source, point):
    os.makedirs(point, exist_ok=True)
    subprocess.run(["mount", "--bind", source, point], check=True)
    add_cleanup(subprocess.run, ["umount", "-l", point])


class InputTreeTest(unittest.TestCase):
    """in/A/x.mp3 is converted; in/B/x.mp3 is another recording of that name
    (a group of one, left alone), which an output must never replace."""

    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.odd = book(os.path.join(self.inp, "A"))
        make_mp3(os.path.join(self.inp, "A", "k3.mp3"), 128, 44100)
        # Its output's folder is still to be made.
        self.nested = os.path.join(self.inp, "A", "CD2", "y.mp3")
        make_mp3(self.nested, 64, 22050)
        self.other = os.path.join(self.inp, "B", "x.mp3")
        make_mp3(self.other, 128, 44100, seconds=2.0)
        self.out = os.path.join(self.root, "out")
        os.makedirs(self.out)
        self.log = os.path.join(self.root, "log.txt")
        self.prog = install_copy(os.path.join(self.root, "prog"))

    def leave_a_temporary(self, outordner, group):
        """What a run killed with -9 leaves in `outordner`/`group`/: made by
        a real run into it whose encoder is busy when the run is killed."""
        source = os.path.join(self.root, "quelle-%d" % len(os.listdir(self.root)))
        book(os.path.join(source, group), "y.mp3")
        mark = os.path.join(self.root, "schreibt")
        prog = install_copy(os.path.join(self.root, "prog-kill"),
                            standin('echo halb > "$OUT"; touch "$MARK"; sleep 60\n'))
        folder = os.path.join(outordner, group)
        before = set(os.listdir(folder))
        p = subprocess.Popen([prog, source, outordner, "-E:" + os.path.join(self.root, "kill.log")],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             env=base_env(MARK=mark))
        self.addCleanup(p.kill)
        deadline = time.monotonic() + 30
        while not os.path.exists(mark):
            self.assertLess(time.monotonic(), deadline, "the encoder did not start")
            time.sleep(0.05)
        p.kill()
        p.wait(timeout=10)
        os.remove(mark)
        left = set(os.listdir(folder)) - before
        self.assertEqual(len(left), 1, left)
        return left

    def harmonise(self, *args, inp=None, out=None):
        return text_of(run([inp or self.inp, out or self.out, "-E:" + self.log] + list(args),
                           exe=self.prog))

    def test_output_folder_reaching_another_input_folder(self):
        """out/A leads to in/B: x.mp3 of in/A would replace in/B's x.mp3,
        and y.mp3 would make a folder in/B/CD2; with -F, in/B/x.mp3 (at the
        target rates, newer than in/A/x.mp3) would be kept as its output."""
        a = os.path.join(self.out, "A")
        hop = os.path.join(self.root, "weg")

        def folder_link():
            os.symlink(os.path.join("..", "in", "B"), a)
            return lambda: os.remove(a)

        def link_to_a_link():
            os.symlink(self.inp, hop)
            os.symlink(os.path.join(hop, "B"), a)
            return lambda: (os.remove(a), os.remove(hop))

        def bind_mount():
            os.mkdir(a)
            subprocess.run(["mount", "--bind", os.path.join(self.inp, "B"), a], check=True)
            return lambda: (subprocess.run(["umount", a], check=True), os.rmdir(a))

        ways = [("a folder link", folder_link), ("a link through a link", link_to_a_link)]
        if can_mount("tmpfs"):
            ways.append(("a bind mount", bind_mount))
        self.leave_a_temporary(self.inp, "B")
        before = digests(self.inp)
        paths = tree(self.inp)
        for name, make in ways:
            for switches in ([], ["-F"]):
                undo = make()
                try:
                    with self.subTest(name, switches=switches):
                        text = self.harmonise("-J:2", *switches)
                        self.assertEqual(summary(text), (6, 0, 2), text)
                        self.assertEqual(read_log(self.log),
                                         [into_input(self.odd), into_input(self.nested)])
                        self.assertEqual(digests(self.inp), before)
                        self.assertEqual(tree(self.inp), paths)
                        # Nothing new beside the way in (a mount shows in/B itself).
                        if name != "a bind mount":
                            self.assertEqual(files_and_links(self.out), ["A"])
                finally:
                    undo()

    def test_a_finished_copy_in_the_input_tree_is_no_output_to_keep(self):
        """in/B/x.mp3 is now a finished copy of in/A/x.mp3 that an earlier
        run made (its mark says so), and out/A leads to in/B: -F keeps no
        file of the input tree as an output, however complete it is."""
        earlier = os.path.join(self.root, "frueher")
        os.makedirs(earlier)
        self.assertEqual(summary(self.harmonise(out=earlier)), (6, 2, 0))
        shutil.copyfile(os.path.join(earlier, "A", "x.mp3"), self.other)
        os.symlink(os.path.join("..", "in", "B"), os.path.join(self.out, "A"))
        before = digests(self.inp)
        text = self.harmonise("-F")
        self.assertEqual(summary(text), (6, 0, 2), text)
        self.assertEqual(read_log(self.log), [into_input(self.odd), into_input(self.nested)])
        self.assertEqual(digests(self.inp), before)

    def test_folder_linked_into_the_input_while_the_run_goes_on(self):
        """out/A2 does not exist when the run is planned; while in/A1 is
        converted, a link out/A2 -> in/B is made: A2's x.mp3 is refused."""
        second = book(os.path.join(self.inp, "A2"))
        link = os.path.join(self.out, "A2")
        prog = install_copy(os.path.join(self.root, "prog-link"), standin(
            'case "$IN" in */A/x.mp3) ln -s "$TARGET" "$LINK";; esac\n' + COPY))
        self.leave_a_temporary(self.inp, "B")
        before = digests(self.inp)
        text = text_of(run([self.inp, self.out, "-E:" + self.log, "-J:1"], exe=prog,
                           env=base_env(TARGET=os.path.join(self.inp, "B"), LINK=link)))
        self.assertEqual(summary(text), (9, 2, 1), text)
        self.assertEqual(read_log(self.log), [into_input(second)])
        self.assertEqual(digests(self.inp), before)
        self.assertEqual(files_and_links(self.out), ["A/CD2/y.mp3", "A/x.mp3", "A2"])

    def test_folder_linked_into_the_input_while_it_is_made(self):
        """The run makes out/A2 for in/A2/x.mp3, and a link out/A2 -> in/B
        gets there first: the folder is checked again once it is there."""
        second = book(os.path.join(self.inp, "A2"))
        link = os.path.join(self.out, "A2")
        source = os.path.join(self.root, "race.c")
        with open(source, "w") as f:
            f.write(RACE_SHIM)
        shim = os.path.join(self.root, "race.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, source, "-ldl"], check=True)
        before = digests(self.inp)
        text = text_of(run([self.inp, self.out, "-E:" + self.log, "-J:1"], exe=self.prog,
                           env=base_env(LD_PRELOAD=shim, RACE_FOLDER=link,
                                        RACE_TARGET=os.path.join(self.inp, "B"))))
        self.assertTrue(os.path.islink(link), "the run made no folder out/A2")
        self.assertEqual(summary(text), (9, 2, 1), text)
        self.assertEqual(read_log(self.log), [into_input(second)])
        self.assertEqual(digests(self.inp), before)
        self.assertEqual(files_and_links(self.out), ["A/CD2/y.mp3", "A/x.mp3", "A2"])

    @unittest.skipUnless(can_mount("tmpfs"), "bind mounts need root")
    def test_output_folder_log_or_report_in_a_bind_mount_of_an_input_folder(self):
        """Only the walk's folders show that these paths lead into the input:
        the run ends after the walk, before anything is written."""
        bound = os.path.join(self.root, "neu")
        bind(self.addCleanup, os.path.join(self.inp, "A"), bound)
        paths = tree(self.inp)
        cases = [("output", [bound, "-E:" + self.log], OUT_IN_INPUT),
                 ("log", [self.out, "-E:" + os.path.join(bound, "lauf.log")], LOG_IN_INPUT),
                 ("report", [self.out, "-E:" + self.log, "-R:" + os.path.join(bound, "b.jsonl")],
                  REPORT_IN_INPUT)]
        for what, args, message in cases:
            for switches in ([], ["-V"]):
                with self.subTest(what, switches=switches):
                    result = run([self.inp] + args + switches, exe=self.prog)
                    lines = text_of(result).split("\r\n")
                    self.assertEqual(lines[-2:], [message, ""], lines)
                    self.assertNotIn("Gefunden", result.stdout.decode())
                    self.assertEqual(tree(self.inp), paths)
                    self.assertFalse(os.path.exists(self.log))
                    self.assertEqual(os.listdir(self.out), [])

    def test_input_inside_the_output(self):
        """The input is out/Sub, and its group Sub has its outputs in
        out/Sub/, the input folder itself: neither they nor the clean-up of
        that folder touch it."""
        inp = os.path.join(self.out, "Sub")
        odd = book(os.path.join(inp, "Sub"))
        left = self.leave_a_temporary(self.out, "Sub")
        before = digests(inp)
        text = self.harmonise(inp=inp)
        self.assertEqual(summary(text), (3, 0, 1), text)
        self.assertEqual(read_log(self.log), [into_input(odd)])
        self.assertEqual(digests(inp), before)
        self.assertTrue(left <= set(os.listdir(inp)), left)

    def test_hard_link_mirror_as_the_output(self):
        """cp -al in out: every output name is another name of its input.
        The new version takes the output's name by a rename; the input keeps
        its bytes and its other names."""
        os.rmdir(self.out)
        subprocess.run(["cp", "-al", self.inp, self.out], check=True)
        before = digests(self.inp)
        preview = self.harmonise("-V")
        self.assertIn("Würde 2 Dateien bearbeiten (128 Bits/44100 Sample):", preview)
        text = self.harmonise()
        self.assertEqual(summary(text), (6, 2, 0), text)
        self.assertEqual(digests(self.inp), before)
        for name in ("x.mp3", os.path.join("CD2", "y.mp3")):
            self.assertEqual(rates(os.path.join(self.inp, "A", name)), (64, 22050))
            self.assertEqual(rates(os.path.join(self.out, "A", name)), (128, 44100))
            self.assertEqual(os.stat(os.path.join(self.inp, "A", name)).st_nlink, 1)
        self.assertEqual(os.stat(os.path.join(self.inp, "A", "k1.mp3")).st_nlink, 2)


class ClosedOutputFolderTest(unittest.TestCase):
    """Run as nobody, who may write the existing output but not its folder:
    an output written into in place must not be a file of the input tree,
    whichever name it is reached by."""

    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.odd = book(os.path.join(self.inp, "A"))
        self.other = os.path.join(self.inp, "B", "x.mp3")
        make_mp3(self.other, 128, 44100, seconds=2.0)
        for dirpath, _dirs, names in os.walk(self.inp):
            for n in names:
                os.chown(os.path.join(dirpath, n), 65534, 65534)
        self.out = os.path.join(self.root, "out")
        os.makedirs(os.path.join(self.out, "A"))
        self.state = temp_folder(self.addCleanup, mode=0o755)
        os.chown(self.state, 65534, 65534)
        self.log = os.path.join(self.state, "log.txt")

    def test_output_that_is_a_file_of_the_input(self):
        output = os.path.join(self.out, "A", "x.mp3")
        cases = [("another input's second name", lambda: os.link(self.other, output)),
                 ("its own input's second name", lambda: os.link(self.odd, output)),
                 ("a link to another input", lambda: os.symlink(self.other, output))]
        prog = install_copy(os.path.join(self.root, "prog"))
        before = digests(self.inp)
        for name, make in cases:
            with self.subTest(name):
                if os.path.lexists(output):
                    os.remove(output)
                make()
                text = text_of(run([self.inp, self.out, "-E:" + self.log], exe=prog, as_nobody=True,
                                   env=base_env(XDG_STATE_HOME=self.state)))
                self.assertEqual(summary(text), (4, 0, 1), text)
                self.assertEqual(read_log(self.log), [into_input(self.odd)])
                self.assertEqual(digests(self.inp), before)

    def test_state_folder_inside_the_input(self):
        """The encoder's file would go to the user's state folder, which lies
        in the input tree here: nothing is made there."""
        output = os.path.join(self.out, "A", "x.mp3")
        with open(output, "wb") as f:
            f.write(b"an old output")
        os.chown(output, 65534, 65534)
        state = os.path.join(self.inp, "zustand")
        os.mkdir(state)
        os.chown(state, 65534, 65534)
        paths = tree(self.inp)
        prog = install_copy(os.path.join(self.root, "prog"))
        text = text_of(run([self.inp, self.out, "-E:" + self.log], exe=prog, as_nobody=True,
                           env=base_env(XDG_STATE_HOME=state)))
        self.assertEqual(summary(text), (4, 0, 1), text)
        self.assertEqual(read_log(self.log), [into_input(self.odd)])
        self.assertEqual(tree(self.inp), paths)
        with open(output, "rb") as f:
            self.assertEqual(f.read(), b"an old output")


class ChangedInputTest(unittest.TestCase):
    """in/A/x.mp3 is converted first (-J:1); its stand-in encoder then puts
    something else in the place of in/A2/x.mp3, which was planned as a file."""

    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        book(os.path.join(self.inp, "A"))
        self.second = book(os.path.join(self.inp, "A2"))
        self.out = os.path.join(self.root, "out")
        os.makedirs(self.out)
        self.log = os.path.join(self.root, "log.txt")

    def test_input_replaced_after_planning(self):
        audio = os.path.join(self.root, "anders.mp3")
        make_mp3(audio, 64, 22050)
        cases = [("a fifo", 'mkfifo "$SWAP"'),
                 ("a link to /dev/zero", 'ln -s /dev/zero "$SWAP"'),
                 ("a link to a file", 'ln -s "$AUDIO" "$SWAP"')]
        seen = os.path.join(self.root, "gelesen")
        # It notes what it is given, and gives up on an input that keeps it
        # waiting or never ends.
        prog = install_copy(os.path.join(self.root, "prog"), standin(
            'echo "$IN" >> "$SEEN"\n'
            'case "$IN" in */A/x.mp3) rm "$SWAP"; eval "$MAKE";; esac\n'
            'timeout 10 head -c 5000000 "$IN" > "$OUT"\n'))
        for name, swap in cases:
            with self.subTest(name):
                for path in (seen, self.second):
                    if os.path.lexists(path):
                        os.remove(path)
                make_mp3(self.second, 64, 22050)
                text = text_of(run([self.inp, self.out, "-E:" + self.log, "-J:1"], exe=prog,
                                   env=base_env(SWAP=self.second, AUDIO=audio, MAKE=swap,
                                                SEEN=seen), timeout=60))
                self.assertEqual(summary(text), (6, 1, 1), text)
                self.assertEqual(read_log(self.log), [failed(self.second)])
                with open(seen) as f:
                    self.assertEqual(f.read().split("\n")[:-1], [os.path.join(self.inp, "A", "x.mp3")])
                self.assertFalse(os.path.lexists(os.path.join(self.out, "A2", "x.mp3")))

    def test_input_that_was_a_link_stays_one(self):
        """A name that was a link when planned may still be one."""
        audio = os.path.join(self.root, "anders.mp3")
        make_mp3(audio, 64, 22050)
        os.remove(self.second)
        os.symlink(audio, self.second)
        prog = install_copy(os.path.join(self.root, "prog"), standin(COPY))
        text = text_of(run([self.inp, self.out, "-E:" + self.log, "-J:1"], exe=prog, timeout=60))
        self.assertEqual(summary(text), (6, 2, 0), text)
        self.assertEqual(read_log(self.log, missing_ok=True), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
