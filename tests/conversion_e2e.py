"""End-to-end tests of what makes a conversion count: the encoder's exit
status and a complete stream in its output, on full disks, with odd names
and on case-blind output folders."""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (AS_NOBODY, base_env, can_mount, files_below, install_copy, make_mp3, mount,  # noqa: E402
                         rates, read_log, run, standin, summary, temp_folder, text_of)

from mutagen.id3 import APIC, ID3, TIT2  # noqa: E402


def book(root, odd_name="x.mp3", seconds=1.0):
    """A book of two files at 128/44100 and `odd_name` at 64/22050, which is converted."""
    folder = os.path.join(root, "in", "Buch")
    for name, r in (("k1.mp3", (128, 44100)), ("k2.mp3", (128, 44100)), (odd_name, (64, 22050))):
        make_mp3(os.path.join(folder, name), *r, seconds=seconds)
    return os.path.join(root, "in"), os.path.join(folder, odd_name)


def leftovers_of_a_killed_run(test, root, out, odd_name="z.mp3", watch=None, as_nobody=False,
                              env=None):
    """The temporaries a run killed (-9) while its encoder wrote left in
    `watch` (`out`/Buch unless given): it converts `odd_name`."""
    inp, _ = book(root, odd_name)
    folder = watch or os.path.join(out, "Buch")
    os.makedirs(folder, exist_ok=True)
    prog = install_copy(os.path.join(root, "prog"), standin('head -c 5000 "$IN" > "$OUT"\nsleep 60\n'))
    p = subprocess.Popen((AS_NOBODY if as_nobody else []) +
                         [prog, inp, out, "-E:" + os.path.join(root, "log")], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env or base_env())
    test.addCleanup(p.kill)

    def written():
        return [os.path.join(folder, n) for n in os.listdir(folder)
                if n.startswith(".sondrel-") and os.path.getsize(os.path.join(folder, n)) >= 5000]
    deadline = time.monotonic() + 30
    while not written():
        test.assertLess(time.monotonic(), deadline, "the encoder wrote nothing")
        time.sleep(0.05)
    p.kill()
    p.wait(timeout=10)
    return written()


@unittest.skipUnless(can_mount("tmpfs"), "mounting a file system needs root")
class FullDiskTest(unittest.TestCase):
    def test_full_disk_fails_the_file_and_leaves_nothing(self):
        # Measured with ffmpeg 5.1: on a full tmpfs it ends with exit status 1
        # ("Error closing file ...: No space left on device", "Conversion
        # failed!"), its file cut short in a frame.
        root = temp_folder(self.addCleanup, mode=0o755)
        inp, odd = book(root, seconds=20.0)
        out = mount(self.addCleanup, os.path.join(root, "voll"), "tmpfs", 96)
        log = os.path.join(root, "log.txt")
        prog = install_copy(os.path.join(root, "prog"))
        text = text_of(run([inp, out, "-E:" + log], exe=prog))
        self.assertEqual(summary(text), (3, 0, 1), text)
        self.assertEqual(read_log(log), [f'Die Datei "{odd}" konnte nicht bearbeitet werden!'])
        self.assertEqual(files_below(out), set())

    def tagged_book(self, picture_bytes, seconds):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp, odd = book(root, seconds=seconds)
        tag = ID3()
        tag.add(TIT2(encoding=3, text="Titel"))
        if picture_bytes:
            tag.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Cover", data=b"\xff" * picture_bytes))
        tag.save(odd)
        return root, inp, odd

    def test_tag_step_needs_no_second_copy(self):
        # 20 s at 128 kbit/s is 313 KiB, with its tag 363 KiB: the disk holds
        # the copy once, not twice.
        root, inp, odd = self.tagged_book(50 * 1024, 20.0)
        out = mount(self.addCleanup, os.path.join(root, "knapp"), "tmpfs", 480)
        prog = install_copy(os.path.join(root, "prog"))
        text = text_of(run([inp, out, "-E:" + os.path.join(root, "log.txt")], exe=prog))
        self.assertEqual(summary(text), (3, 1, 0), text)
        self.assertEqual(ID3(os.path.join(out, "Buch", "x.mp3"))["TIT2"].text, ["Titel"])
        self.assertEqual(files_below(out), {"Buch/x.mp3"})

    def test_tag_step_on_a_full_disk_fails_the_file_quietly(self):
        # The encoder's copy fits, the picture of the tag does not: the file
        # fails, and nothing is said on standard error (it would break the
        # in-place figure).
        root, inp, odd = self.tagged_book(600 * 1024, 2.0)
        out = mount(self.addCleanup, os.path.join(root, "voll"), "tmpfs", 256)
        log = os.path.join(root, "log.txt")
        prog = install_copy(os.path.join(root, "prog"))
        res = run([inp, out, "-E:" + log], exe=prog, stdin=None, timeout=120)
        text = res.stdout.decode()
        self.assertEqual(summary(text), (3, 0, 1), text)
        self.assertEqual(res.stderr, b"")
        self.assertEqual(read_log(log), [f'Die Datei "{odd}" konnte nicht bearbeitet werden!'])
        self.assertEqual(files_below(out), set())

    def test_output_folder_out_of_file_entries_takes_no_other_way(self):
        # Only a folder that refuses new files for lack of permission sends
        # the encoder elsewhere; one out of room for them fails the file.
        root = temp_folder(self.addCleanup, mode=0o755)
        inp, odd = book(root)
        out = mount(self.addCleanup, os.path.join(root, "voll"), "tmpfs", 4096, "nr_inodes=16")
        output = os.path.join(out, "Buch", "x.mp3")
        os.makedirs(os.path.dirname(output))
        with open(output, "wb") as f:
            f.write(b"an old output")
        n = 0
        try:
            while True:
                open(os.path.join(out, "Buch", f"filler{n}"), "w").close()
                n += 1
        except OSError:
            pass
        state = temp_folder(self.addCleanup, mode=0o755)
        log = os.path.join(root, "log.txt")
        prog = install_copy(os.path.join(root, "prog"))
        text = text_of(run([inp, out, "-E:" + log], exe=prog, env=base_env(XDG_STATE_HOME=state)))
        self.assertEqual(summary(text), (3, 0, 1), text)
        self.assertEqual(read_log(log), [f'Die Datei "{odd}" konnte nicht bearbeitet werden!'])
        with open(output, "rb") as f:
            self.assertEqual(f.read(), b"an old output")
        self.assertEqual(os.listdir(state), [])

    @unittest.skipUnless(can_mount("vfat") and shutil.which("mkfs.vfat"), "no vfat in this kernel")
    def test_names_differing_in_case_on_a_case_blind_output(self):
        # x.mp3 and X.mp3 meet in one file on vfat: the second in line must
        # not silently replace the first.
        root = temp_folder(self.addCleanup, mode=0o755)
        inp, first = book(root, "x.mp3")
        second = os.path.join(os.path.dirname(first), "X.mp3")
        make_mp3(second, 96, 32000)
        out = mount(self.addCleanup, os.path.join(root, "fat"), "vfat", 8192)
        log = os.path.join(root, "log.txt")
        prog = install_copy(os.path.join(root, "prog"))
        for jobs in ("-J:1", "-J:4"):
            with self.subTest(jobs):
                text = text_of(run([inp, out, "-E:" + log, jobs], exe=prog))
                self.assertEqual(summary(text), (4, 1, 1), text)
                lines = read_log(log)
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], r'^Die Datei ".*/Buch/[xX]\.mp3" würde die Ausgabe einer '
                                           r'anderen Datei ersetzen!$')
                if jobs == "-J:1":
                    self.assertEqual(lines[0], f'Die Datei "{second}" würde die Ausgabe einer anderen '
                                               'Datei ersetzen!')
                    self.assertEqual(rates(os.path.join(out, "Buch", "x.mp3")), (128, 44100))
                self.assertEqual(len(files_below(out)), 1)
                for name in files_below(out):
                    os.remove(os.path.join(out, name))


class TemporaryTest(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)

    def test_longest_name_converts(self):
        # 255 bytes, the longest name the file system takes: a temporary
        # named after it would not fit.
        name = "ä" * 125 + "x.mp3"
        self.assertEqual(len(name.encode()), 255)
        inp, odd = book(self.root, name)
        out = os.path.join(self.root, "out")
        os.makedirs(out)
        log = os.path.join(self.root, "log.txt")
        text = text_of(run([inp, out, "-E:" + log], exe=install_copy(os.path.join(self.root, "prog"))))
        self.assertEqual(summary(text), (3, 1, 0), text)
        self.assertEqual(rates(os.path.join(out, "Buch", name)), (128, 44100))
        self.assertEqual(files_below(out), {"Buch/" + name})

    def test_leftovers_go_and_runs_side_by_side_keep_theirs(self):
        # Run A's encoder holds its temporary until run B, writing into the
        # same folder, is done: B removes what a killed run left there,
        # never A's, nor a file of the user's that is named like one.
        inp_a, _ = book(os.path.join(self.root, "a"), "x.mp3")
        inp_b, _ = book(os.path.join(self.root, "b"), "y.mp3")
        out = os.path.join(self.root, "out")
        left = leftovers_of_a_killed_run(self, os.path.join(self.root, "killed"), out)
        users = os.path.join(out, "Buch", ".sondrel-7.tmp")
        with open(users, "w") as f:
            f.write("the user's own")
        marks = {"MARK_A": os.path.join(self.root, "a.done"), "MARK_B": os.path.join(self.root, "b.done")}
        # A's encoder fails when B's never came: A's temporary would not
        # have been there to be spared.
        prog = install_copy(os.path.join(self.root, "prog"), standin(
            'cp "$IN" "$OUT"\n'
            'case "$IN" in */x.mp3) touch "$MARK_A"\n'
            '  for i in $(seq 1200); do [ -e "$MARK_B" ] && break; sleep 0.05; done\n'
            '  [ -e "$MARK_B" ] || exit 1;;\n'
            '*) touch "$MARK_B";; esac\n'))
        env = base_env(**marks)
        a = subprocess.Popen([prog, inp_a, out, "-E:" + os.path.join(self.root, "a.log")],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=env)
        self.addCleanup(a.kill)
        deadline = time.monotonic() + 30
        while not os.path.exists(marks["MARK_A"]):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        text_b = text_of(run([inp_b, out, "-E:" + os.path.join(self.root, "b.log")], exe=prog,
                             env=base_env(**marks)))
        text_a = a.communicate(timeout=60)[0].decode()
        self.assertEqual(summary(text_a), (3, 1, 0), text_a)
        self.assertEqual(summary(text_b), (3, 1, 0), text_b)
        self.assertEqual(files_below(out), {"Buch/x.mp3", "Buch/y.mp3", "Buch/.sondrel-7.tmp"})
        self.assertFalse(any(os.path.exists(p) for p in left))
        with open(users) as f:
            self.assertEqual(f.read(), "the user's own")

    def test_files_of_the_user_named_like_temporaries_stay(self):
        inp, _ = book(self.root)
        out = os.path.join(self.root, "out")
        os.makedirs(os.path.join(out, "Buch"))
        names = [".sondrel-0.tmp", ".sondrel-5.tmp", ".sondrel-0123456789abcdef.tmp"]
        for name in names:
            with open(os.path.join(out, "Buch", name), "w") as f:
                f.write("the user's own " + name)
        prog = install_copy(os.path.join(self.root, "prog"))
        text = text_of(run([inp, out, "-E:" + os.path.join(self.root, "log.txt")], exe=prog))
        self.assertEqual(summary(text), (3, 1, 0), text)
        self.assertEqual(files_below(out), {"Buch/x.mp3"} | {"Buch/" + n for n in names})
        for name in names:
            with open(os.path.join(out, "Buch", name)) as f:
                self.assertEqual(f.read(), "the user's own " + name)

    def test_a_finished_temporary_is_held_until_it_is_the_output(self):
        # Run A is held at the rename of its finished temporary onto its
        # output (strace delays the call until it is let go) while run B
        # starts into the same folder and clears up what killed runs left.
        inp_a, _ = book(os.path.join(self.root, "a"), "x.mp3")
        inp_b, _ = book(os.path.join(self.root, "b"), "y.mp3")
        out = os.path.join(self.root, "out")
        os.makedirs(os.path.join(out, "Buch"))
        prog = install_copy(os.path.join(self.root, "prog"), standin('cp "$IN" "$OUT"\n'))
        trace = os.path.join(self.root, "trace")
        a = subprocess.Popen(["strace", "-qq", "-f", "-e", "signal=none", "-o", trace,
                              "-e", "trace=rename", "-e", "inject=rename:delay_enter=600000000:when=1",
                              prog, inp_a, out, "-E:" + os.path.join(self.root, "a.log")],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=base_env())
        self.addCleanup(a.kill)
        deadline = time.monotonic() + 30
        while not (os.path.exists(trace) and 'x.mp3"' in open(trace).read()):
            self.assertLess(time.monotonic(), deadline, "run A did not come to its rename")
            time.sleep(0.05)
        text_b = text_of(run([inp_b, out, "-E:" + os.path.join(self.root, "b.log")], exe=prog))
        a.kill()  # strace lets run A go on
        text_a = a.communicate(timeout=60)[0].decode()
        self.assertEqual(summary(text_b), (3, 1, 0), text_b)
        self.assertEqual(summary(text_a), (3, 1, 0), text_a)
        self.assertEqual(read_log(os.path.join(self.root, "a.log"), missing_ok=True), [])
        self.assertEqual(files_below(out), {"Buch/x.mp3", "Buch/y.mp3"})

    @unittest.skipUnless(can_mount("ext2") and shutil.which("mkfs.ext2"), "no ext2 in this kernel")
    def test_an_output_of_another_run_is_never_taken_for_this_runs(self):
        # On ext2 a new file gets the lowest free inode. Run A writes x1
        # and, while it converts x2, run B writes x1 too (A's x1 goes, and
        # with it its inode) and then x2, in the inode A's x1 had: A's x2
        # then meets an output by the identity of its own x1, and must
        # still replace it. Under a heavy load the inode is sometimes freed
        # late and B's x2 gets another; the scene is then set again.
        for attempt in range(3):
            if self.two_runs_on_one_inode(os.path.join(self.root, "versuch%d" % attempt)):
                return
        self.fail("the file system never gave B's x2 the inode of A's x1: nothing shown")

    def two_runs_on_one_inode(self, root):
        inp_a = os.path.join(root, "a")
        inp_b = os.path.join(root, "b")
        for inp in (inp_a, inp_b):
            for name, r in (("k1.mp3", (128, 44100)), ("k2.mp3", (128, 44100)),
                            ("x1.mp3", (64, 22050)), ("x2.mp3", (64, 22050))):
                make_mp3(os.path.join(inp, "Buch", name), *r)
        out = mount(self.addCleanup, os.path.join(root, "ext2"), "ext2", 4096)
        book_out = os.path.join(out, "Buch")
        os.makedirs(book_out)
        marks = {"MARK_A": os.path.join(root, "a.at-x2"), "MARK_B": os.path.join(root, "b.done")}
        prog = install_copy(os.path.join(root, "prog"), standin(
            'case "$IN" in */a/Buch/x2.mp3) touch "$MARK_A"\n'
            '  for i in $(seq 1200); do [ -e "$MARK_B" ] && break; sleep 0.05; done;; esac\n'
            'cp "$IN" "$OUT"\n'))
        a = subprocess.Popen([prog, inp_a, out, "-J:1", "-E:" + os.path.join(root, "a.log")],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=base_env(**marks))
        self.addCleanup(a.kill)
        deadline = time.monotonic() + 30
        while not os.path.exists(marks["MARK_A"]):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        inode_of_a_x1 = os.stat(os.path.join(book_out, "x1.mp3")).st_ino
        text_b = text_of(run([inp_b, out, "-J:1", "-E:" + os.path.join(root, "b.log")],
                             exe=prog, env=base_env(**marks)))
        self.assertEqual(summary(text_b), (4, 2, 0), text_b)
        same_inode = os.stat(os.path.join(book_out, "x2.mp3")).st_ino == inode_of_a_x1
        open(marks["MARK_B"], "w").close()
        text_a = a.communicate(timeout=60)[0].decode()
        self.assertEqual(summary(text_a), (4, 2, 0), text_a)
        self.assertEqual(read_log(os.path.join(root, "a.log"), missing_ok=True), [])
        self.assertEqual(files_below(book_out), {"x1.mp3", "x2.mp3"})
        return same_inode

class ClosedOutputFolderTest(unittest.TestCase):
    """Run as nobody, who may write the existing outputs but not their
    folder: the encoder writes into the user's state folder, and the
    finished stream is written back into each output in place."""

    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        os.makedirs(os.path.join(self.out, "Buch"))
        self.state = temp_folder(self.addCleanup, mode=0o755)
        self.fallback = os.path.join(self.state, "sondrel")
        os.makedirs(self.fallback)
        for path in (self.state, self.fallback):
            os.chown(path, 65534, 65534)
        self.log = os.path.join(self.state, "log.txt")

    def old_output(self, name, mode=0o640):
        path = os.path.join(self.out, "Buch", name)
        with open(path, "wb") as f:
            f.write(b"an old output")
        os.chown(path, 65534, 65534)
        os.chmod(path, mode)
        return path

    def harmonise(self, *switches):
        prog = install_copy(os.path.join(self.root, "prog"))
        return text_of(run([self.inp, self.out, "-E:" + self.log] + list(switches), exe=prog,
                           as_nobody=True, env=base_env(XDG_STATE_HOME=self.state)))

    def test_existing_outputs_are_replaced_in_place(self):
        for name in ("k1.mp3", "k2.mp3", "k3.mp3", "k4.mp3"):
            make_mp3(os.path.join(self.inp, "Buch", name), 128, 44100)
        for name in ("v.mp3", "x.mp3", "y.mp3", "z.mp3"):
            make_mp3(os.path.join(self.inp, "Buch", name), 64, 22050)
        # x.mp3 may be written, y.mp3 is read-only but nobody's own, z.mp3
        # does not exist yet and cannot be made, v.mp3 is a fifo anyone may
        # write to: a stream is written back into files only.
        fifo = os.path.join(self.out, "Buch", "v.mp3")
        os.mkfifo(fifo, 0o666)
        os.chmod(fifo, 0o666)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        inodes = {name: os.stat(self.old_output(name, mode)).st_ino
                  for name, mode in (("x.mp3", 0o640), ("y.mp3", 0o444))}
        users = os.path.join(self.fallback, ".sondrel-3.tmp")
        with open(users, "w") as f:
            f.write("the user's own")
        os.chown(users, 65534, 65534)
        text = self.harmonise()
        self.assertEqual(summary(text), (8, 2, 2), text)
        self.assertEqual(sorted(read_log(self.log)),
                         [f'Die Datei "{self.inp}/Buch/{name}" konnte nicht bearbeitet werden!'
                          for name in ("v.mp3", "z.mp3")])
        for name, inode in inodes.items():
            path = os.path.join(self.out, "Buch", name)
            self.assertEqual(rates(path), (128, 44100), name)
            st = os.stat(path)
            self.assertEqual((st.st_ino, st.st_uid), (inode, 65534), name)
        self.assertEqual(os.stat(os.path.join(self.out, "Buch", "x.mp3")).st_mode & 0o7777, 0o640)
        self.assertEqual(files_below(self.out), {"Buch/v.mp3", "Buch/x.mp3", "Buch/y.mp3"})
        self.assertEqual(os.read(reader, 65536), b"")
        self.assertEqual(os.listdir(self.fallback), [".sondrel-3.tmp"])

    def test_leftovers_of_a_killed_run_go_from_the_state_folder(self):
        for name in ("k1.mp3", "k2.mp3"):
            make_mp3(os.path.join(self.inp, "Buch", name), 128, 44100)
        make_mp3(os.path.join(self.inp, "Buch", "x.mp3"), 64, 22050)
        self.old_output("x.mp3")
        self.old_output("w.mp3")
        # The killed run's log lies where nobody may write it.
        killed = os.path.join(self.root, "killed")
        os.makedirs(killed)
        os.chmod(killed, 0o777)
        left = leftovers_of_a_killed_run(self, killed, self.out, "w.mp3",
                                         watch=self.fallback, as_nobody=True,
                                         env=base_env(XDG_STATE_HOME=self.state))
        self.assertTrue(left)
        text = self.harmonise()
        self.assertEqual(summary(text), (3, 1, 0), text)
        self.assertEqual(os.listdir(self.fallback), [])

    def test_two_outputs_that_are_one_file_get_one_conversion(self):
        # Written back in place, the output stays the file it was: the
        # second input whose output is that file too is refused, so that
        # both names show one input's audio, not a mix of runs.
        for name in ("k1.mp3", "k2.mp3"):
            make_mp3(os.path.join(self.inp, "Buch", name), 128, 44100)
        seconds = {"x.mp3": 1.0, "y.mp3": 3.0}
        for name, length in seconds.items():
            make_mp3(os.path.join(self.inp, "Buch", name), 64, 22050, seconds=length)
        x = self.old_output("x.mp3")
        os.link(x, os.path.join(self.out, "Buch", "y.mp3"))
        text = self.harmonise("-J:1")
        self.assertEqual(summary(text), (4, 1, 1), text)
        lines = read_log(self.log)
        self.assertEqual(len(lines), 1, lines)
        refused = [n for n in seconds if lines[0] == f'Die Datei "{self.inp}/Buch/{n}" würde die '
                   'Ausgabe einer anderen Datei ersetzen!']
        self.assertEqual(len(refused), 1, lines)
        kept = [n for n in seconds if n not in refused][0]
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                                "-of", "csv=p=0", x], capture_output=True, text=True, check=True)
        self.assertAlmostEqual(float(probe.stdout), seconds[kept], delta=0.2)
        self.assertEqual(os.stat(x).st_nlink, 2)
        self.assertEqual(os.listdir(self.fallback), [])


class OddNameTest(unittest.TestCase):
    def test_line_feed_in_names_keeps_messages_on_one_line(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        folder = os.path.join(root, "in", "Hör\nbuch")
        for name, r in (("k1.mp3", (128, 44100)), ("k2.mp3", (128, 44100)), ("x\ny.mp3", (64, 22050))):
            make_mp3(os.path.join(folder, name), *r)
        with open(os.path.join(folder, "kaputt\r\n.mp3"), "w") as f:
            f.write("no audio here\n")
        out = os.path.join(root, "out")
        os.makedirs(out)
        log = os.path.join(root, "log.txt")
        text = text_of(run([os.path.join(root, "in"), out, "-E:" + log],
                           exe=install_copy(os.path.join(root, "prog"))))
        self.assertEqual(summary(text), (4, 1, 1), text)
        shown = os.path.join(root, "in", "Hör<U+000A>buch")
        self.assertIn(f'Suche MP3-Dateien in "{shown}/"...', text)
        self.assertEqual(read_log(log), [
            f'Die Datei "{shown}/kaputt<U+000D><U+000A>.mp3" konnte nicht identifiziert werden!'])
        self.assertEqual(rates(os.path.join(out, "Hör\nbuch", "x\ny.mp3")), (128, 44100))


if __name__ == "__main__":
    unittest.main(verbosity=2)
