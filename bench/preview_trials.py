#!/usr/bin/env python3
"""The preview (-V, and -V with -F) under strace: it must create and change
nothing. Every system call that makes, writes, renames, removes or
changes a file (an open for writing or creating, write and its kin, rename,
unlink, mkdir, rmdir, link, symlink, truncate, chmod, chown, utimensat,
xattrs, mknod) is read from the trace (strace -f -yy, so a descriptor shows
what it stands for); only writes to a terminal, a pipe or /dev/null and
opens of /proc and /dev/tty pass. The trees the run could touch (input,
output, the log's folder, the program's folder, the home folder with the
state folder in it) are compared before and after, name, kind, size, mode,
owner, modification time and bytes.

The cases: an output folder that does not exist; one holding what a killed
run leaves (an encoder temporary, a tag step's new version, a cut output)
and a user's own .sondrel-5.tmp; the same with -F, some outputs complete;
the default log (beside a copy of the program, and below the home folder's
state folder); and, with the output missing, in a terminal (tmux), where the
program would ask whether to create it.

Usage: bench/preview_trials.py [build dir]   (needs strace and tmux)
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from e2e_support import install_copy, make_mp3  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))

CALLS = ("open,openat,openat2,creat,write,pwrite64,writev,pwritev,pwritev2,rename,renameat,"
         "renameat2,unlink,unlinkat,mkdir,mkdirat,rmdir,link,linkat,symlink,symlinkat,truncate,"
         "ftruncate,fallocate,chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown,utime,utimes,"
         "utimensat,futimesat,setxattr,lsetxattr,fsetxattr,removexattr,lremovexattr,"
         "fremovexattr,mknod,mknodat,copy_file_range,sendfile,splice")
WRITES = ("write", "pwrite64", "writev", "pwritev", "pwritev2", "copy_file_range", "sendfile",
          "splice", "ftruncate", "fallocate")
OPENS = ("open", "openat", "openat2", "creat")
# What a write may go to: a terminal, a pipe, /dev/null, an event or signal descriptor.
HARMLESS_FD = re.compile(
    r"^\d+<(/dev/pts/\d+|/dev/tty\w*|/dev/null)(<char [\d:]+>)?>$|^\d+<(pipe:\[\d+\]|anon_inode:.*)>$")
HARMLESS_PATH = re.compile(r'^"(/proc/|/dev/tty|/dev/null|/dev/pts/)')


def snapshot(roots):
    """What each root holds: path -> (kind, size, mode, owner, mtime, digest)."""
    found = {}
    for root in roots:
        if not os.path.lexists(root):
            found[root] = None
            continue
        for folder, dirs, files in os.walk(root):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                st = os.lstat(name)
                data = None
                if os.path.isfile(name) and not os.path.islink(name):
                    with open(name, "rb") as f:
                        data = hashlib.sha256(f.read()).hexdigest()
                found[name] = (st.st_mode, st.st_size, st.st_uid, st.st_gid, st.st_mtime_ns,
                               data)
    return found


def changes(before, after):
    return sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))


def bad_calls(trace):
    """The lines of a trace that change a file."""
    bad = []
    with open(trace, errors="replace") as f:
        for line in f:
            m = re.match(r"^(?:\d+\s+)?(\w+)\((.*)", line)
            if not m or "= -1 " in line and m.group(1) in OPENS:
                continue
            call, args = m.groups()
            if call in WRITES:
                if not HARMLESS_FD.match(args.split(", ")[0]):
                    bad.append(line.strip())
            elif call in OPENS:
                writing = re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", args) or call == "creat"
                path = args.split(", ")[1] if call != "creat" and call != "open" else args
                if call == "open":
                    path = args.split(", ")[0]
                if writing and not HARMLESS_PATH.match(path):
                    bad.append(line.strip())
            elif "= -1 " not in line:
                bad.append(line.strip())
    return bad


class Case:
    def __init__(self, work):
        self.work = work
        self.inp = os.path.join(work, "in")
        self.out = os.path.join(work, "out")
        self.logs = os.path.join(work, "logs")
        self.home = os.path.join(work, "home")
        self.bin = os.path.join(work, "bin")
        self.env = dict(os.environ, HOME=self.home, LANG="C.UTF-8", TERM="xterm")
        self.env.pop("XDG_STATE_HOME", None)

    def roots(self):
        return [self.inp, self.out, self.logs, self.home, self.bin]

    def traced(self, label, args, exe=SONDREL):
        trace = os.path.join(self.work, "trace-%s.txt" % label)
        before = snapshot(self.roots())
        res = subprocess.run(["strace", "-f", "-qq", "-yy", "-s", "64", "-e", "trace=" + CALLS,
                              "-o", trace, exe] + args, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.env,
                             timeout=300)
        return self.verdict(label, before, trace, res.stdout.decode("utf-8", "replace"))

    def verdict(self, label, before, trace, text):
        bad = bad_calls(trace)
        changed = changes(before, snapshot(self.roots()))
        summary = re.search(r"Würde (\S+) Dateie?n? bearbeiten: .*", text)
        print(f"{label}: {len(bad)} changing calls, {len(changed)} paths changed"
              + (f" ({summary.group(0)})" if summary else ""), flush=True)
        for line in bad[:10]:
            print("   call: " + line)
        for path in changed[:10]:
            print("   changed: " + path)
        if not summary:
            print("   no preview summary: " + text[-400:])
        return not bad and not changed and bool(summary)

    def in_terminal(self, label, args):
        """The same, in a tmux pane; keys answer what the program asks."""
        trace = os.path.join(self.work, "trace-%s.txt" % label)
        before = snapshot(self.roots())
        sock = "sondrel-trials-" + uuid.uuid4().hex[:10]
        conf = os.path.join(self.work, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\n")
        tmux = ["tmux", "-L", sock, "-f", conf]
        cmd = ["strace", "-f", "-qq", "-yy", "-s", "64", "-e", "trace=" + CALLS, "-o", trace,
               SONDREL] + args
        subprocess.run(tmux + ["new-session", "-d", "-s", "m", "-x", "100", "-y", "40"] + cmd,
                       env=self.env, check=True)
        try:
            text = ""
            answered = 0
            for _ in range(600):
                text = subprocess.run(tmux + ["capture-pane", "-p", "-J", "-S", "-", "-t", "m"],
                                      capture_output=True).stdout.decode("utf-8", "replace")
                if text.count("(J/N)") > answered:
                    # Any question (create the folder, open the log): J.
                    answered += 1
                    subprocess.run(tmux + ["send-keys", "-t", "m", "j", "Enter"])
                dead = subprocess.run(tmux + ["display-message", "-p", "-t", "m", "#{pane_dead}"],
                                      capture_output=True).stdout.strip() == b"1"
                if dead:
                    break
                time.sleep(0.1)
        finally:
            subprocess.run(tmux + ["kill-server"], capture_output=True)
        return self.verdict(label, before, trace, text)


def main():
    work = tempfile.mkdtemp(prefix="sondrel-preview-")
    os.chmod(work, 0o755)  # the unprivileged case reaches into it
    try:
        c = Case(work)
        for d in (c.logs, c.home, c.bin):
            os.makedirs(d)
        for b in ("Buch A", "Buch B"):
            for i in range(3):
                make_mp3(os.path.join(c.inp, b, f"same{i}.mp3"), 64, 22050, 1)
            for i in range(2):
                make_mp3(os.path.join(c.inp, b, f"odd{i}.mp3"), 128, 44100, 3, 500 + 100 * i)
        install_copy(c.bin, True, SONDREL)
        log = "-E:" + os.path.join(c.logs, "log.txt")
        ok = True
        ok &= c.traced("-V, no output folder", [c.inp, c.out, "-V", log])
        ok &= c.in_terminal("-V, no output folder, in a terminal", [c.inp, c.out, "-V", log])
        # What a killed run leaves, and a user's own file of a temporary's name.
        os.makedirs(c.out)
        subprocess.run([SONDREL, c.inp, c.out, log], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True, env=c.env)
        a, b = os.path.join(c.out, "Buch A"), os.path.join(c.out, "Buch B")
        with open(os.path.join(b, "odd1.mp3"), "r+b") as f:
            f.truncate(4000)  # cut
        os.remove(os.path.join(b, "odd0.mp3"))  # missing
        shutil.copy2(os.path.join(a, "odd0.mp3"), os.path.join(a, ".sondrel-0123456789abcdef.tmp"))
        shutil.copy2(os.path.join(a, "odd0.mp3"), os.path.join(a, "TagTemp-odd0.mp3"))
        with open(os.path.join(a, ".sondrel-5.tmp"), "w") as f:
            f.write("my own notes\n")
        with open(os.path.join(c.logs, "log.txt"), "w") as f:
            f.write("an old log\n")
        ok &= c.traced("-V, output with leftovers", [c.inp, c.out, "-V", log])
        ok &= c.traced("-V -F, output with leftovers", [c.inp, c.out, "-V", "-F", log])
        ok &= c.traced("-V -F, default log beside the program", [c.inp, c.out, "-V", "-F"],
                       exe=os.path.join(c.bin, "sondrel"))
        os.chmod(c.bin, 0o555)  # as installed: the log's place is the state folder
        try:
            ok &= subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup",
                                  "--clear-groups", "true"]).returncode == 0
            for d in (c.inp, c.out, c.home, c.logs):
                subprocess.run(["chown", "-R", "nobody:nogroup", d], check=True)
            ok &= c.traced("-V -F as nobody, default log in the state folder",
                           ["--reuid=nobody", "--regid=nogroup", "--clear-groups",
                            os.path.join(c.bin, "sondrel"), c.inp, c.out, "-V", "-F"],
                           exe="/usr/bin/setpriv")
        finally:
            os.chmod(c.bin, 0o755)
        print("preview trials: " + ("nothing created or changed" if ok else "FAILED"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
