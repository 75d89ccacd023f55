#!/usr/bin/python3
"""Hostile names: files and folders whose names hold control characters,
a line feed, "<", quotes, leading dashes, "|", 255 bytes, a dot or a blank
at their end, malformed UTF-8, the names of this program's own temporaries,
Windows' device names and more, all in one input tree and all to be
converted; beside them, in the output folder, files of the user's that bear
such names.

Three runs over the tree:
  - the preview (-V), once redirected and once in a terminal (script(1)
    keeps the bytes the program wrote to it): each file is listed once, and
    its shown name, read back (<U+XXXX> is that character, everything else
    the byte it is), is exactly its name; no line holds a control byte;
  - a run with the real encoder: each file converts, its output under the
    same name at the target rates, or it fails with a log line of its own;
  - a run with an encoder that fails each file: each has exactly one log
    line, whose path read back is the file's own.
After every run the input tree is unchanged and the user's files in the
output folder are still there with their bytes.

Usage: bench/hostile_names_trials.py [build dir]
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
SONDREL = os.path.abspath(os.path.join(BUILD, "sondrel"))

# File names (bytes), each one of the hostile kinds.
NAMES = [
    b"ctrl\x01a.mp3", b"tab\there.mp3", b"line\nfeed.mp3", b"cr\rreturn.mp3",
    b"esc\x1b[31mred.mp3", b"bell\x07.mp3", b"del\x7f.mp3", "c1\u0085next.mp3".encode(),
    "ls\u2028sep.mp3".encode(), b"lt<gt>.mp3", b"<U+0001>.mp3", b'double"quote.mp3',
    b"single'quote.mp3", b"back`tick`.mp3", b"-leading-dash.mp3", b"--help.mp3", b"-V.mp3",
    b"pipe|name.mp3", b"amp&semi;rm -rf.mp3", b"dollar$HOME.mp3", b"star*?.mp3",
    b"back\\slash.mp3", b"colon:name.mp3", b"a" * 251 + b".mp3", "ä".encode() * 125 + b"x.mp3",
    b"bad\xff\xfe.mp3", b"half\xc3.mp3", b"overlong\xc0\xaf.mp3", b".sondrel-5.tmp.mp3",
    b".sondrel-0123456789abcdef.tmp.mp3", b"TagTemp-0123456789abcdef.copy.mp3", b"CON.mp3",
    b"nul.mp3", b"COM1.mp3", b"aux.MP3", b" leading blank.mp3", b"trailing blank .mp3",
    "\u00c4rger.mp3".encode(), "A\u0308rger.mp3".encode(), "rtl\u202e3pm.exe.mp3".encode(),
    "replacement\ufffd.mp3".encode(), b"%s%n%x.mp3",
]
# Folders of hostile names, each a book with its own files.
FOLDERS = [b"Buch Ende.", b"Buch Leer ", b"-Buch", b"Buch\nzwei", b"Buch\xff"]
# Files of the user's in the output folder that look like this program's.
USER_FILES = [b".sondrel-5.tmp", b".sondrel-0123456789abcdef.tmp", b"TagTemp-0123456789abcdef.copy",
              b"TagTemp-0123456789abcdef.part", b"TagTemp-song.mp3"]
CONTROL = re.compile(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]|\xe2\x80[\xa8\xa9]")


def tone(path, kbit, hz, seconds, frequency):
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"sine=frequency={frequency}:duration={seconds}", "-ac", "1", "-ar", str(hz),
                    "-b:a", f"{kbit}k", "-c:a", "libmp3lame", "-y", "-f", "mp3", "pipe:1"],
                   check=True, stdout=open(path, "wb"))


def lines(text):
    """The lines of what the program wrote (CR LF; a terminal makes it CR CR LF)."""
    return text.replace(b"\r\r\n", b"\n").replace(b"\r\n", b"\n").split(b"\n")


def read_back(shown):
    """A shown name as the name it stands for."""
    return re.sub(rb"<U\+([0-9A-F]{4,6})>", lambda m: chr(int(m.group(1), 16)).encode(), shown)


def snapshot(root):
    found = {}
    for folder, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(folder, n)
            st = os.lstat(p)
            digest = None
            if os.path.isfile(p):
                with open(p, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            found[p] = (st.st_mode, st.st_size, st.st_mtime_ns, st.st_ino, digest)
    return found


def rates(path):
    res = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                          "stream=bit_rate,sample_rate", "-of", "json", path],
                         capture_output=True)
    try:
        s = json.loads(res.stdout)["streams"][0]
        return int(s["bit_rate"]) // 1000, int(s["sample_rate"])
    except (KeyError, IndexError, ValueError):
        return None


class Trials:
    def __init__(self, work):
        self.work = os.fsencode(work)
        self.inp = os.path.join(self.work, b"in")
        self.out = os.path.join(self.work, b"out")
        self.log = os.path.join(self.work, b"log.txt")
        self.env = dict(os.environ, LANG="C.UTF-8", TERM="xterm", VISUAL="true", EDITOR="true")
        self.env.pop("DISPLAY", None)
        self.inputs = []  # full paths (bytes) of the files to convert
        self.problems = []

    def make(self):
        same = os.path.join(self.work, b"same.mp3")
        tone(same, 64, 22050, 1, 440)
        books = [b"Buch"] + FOLDERS
        for book in books:
            folder = os.path.join(self.inp, book)
            os.makedirs(folder)
            names = NAMES if book == b"Buch" else [b"a.mp3", b"-b.mp3"]
            # More files at the target than to convert: these set the target.
            for i in range(len(names) + 1):
                shutil.copyfile(same, os.path.join(folder, b"same%02d.mp3" % i))
            for i, name in enumerate(names):
                path = os.path.join(folder, name)
                tone(path, 128, 44100, 1, 300 + 10 * i)
                self.inputs.append(path)
            user = os.path.join(self.out, book)
            os.makedirs(user)
            for name in USER_FILES:
                with open(os.path.join(user, name), "wb") as f:
                    f.write(b"my own file " + name + b"\n")
        self.user_files = {p: v for p, v in snapshot(self.out).items() if v[4]}
        self.input_tree = snapshot(self.inp)

    def run(self, label, exe, args, terminal=False):
        cmd = [exe, self.inp, self.out, b"-E:" + self.log] + args
        if terminal:
            typescript = os.path.join(self.work, b"typescript")
            subprocess.run([b"script", b"-qe", b"-c", b" ".join(_quoted(c) for c in cmd),
                            typescript], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           env=self.env, timeout=600)
            with open(typescript, "rb") as f:
                text = f.read()
        else:
            text = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  env=self.env, timeout=600).stdout
        if snapshot(self.inp) != self.input_tree:
            self.problems.append(label + ": the input tree changed")
        now = snapshot(self.out)
        for path, facts in self.user_files.items():
            if path not in now or now[path][4] != facts[4]:
                self.problems.append(label + ": user file gone or changed: %r" % path)
        return text

    def lines_with_controls(self, label, text):
        for line in lines(text):
            # A terminal also gets the window title's sequences and the
            # figures' overwriting; a name would come in quotes.
            for quoted in re.findall(rb'"(.*)"', line):
                if CONTROL.search(quoted):
                    self.problems.append(label + ": a control byte in %r" % line)

    def preview(self, label, text):
        """Each file listed once, its shown name its own."""
        listed = {}
        folder = None
        for line in lines(text):
            m = re.search(rb'Suche MP3-Dateien in "(.*)"\.\.\.', line)
            if m:
                folder = read_back(m.group(1))
            m = re.match(rb'  "(.*)" \(\d+ Bits?/\d+ Sample\)$', line)
            if m and folder:
                path = os.path.join(folder, read_back(m.group(1)))
                listed[path] = listed.get(path, 0) + 1
        for path in self.inputs:
            if listed.get(path) != 1:
                self.problems.append(label + ": %r listed %d times" % (path, listed.get(path, 0)))
        for path in set(listed) - set(self.inputs):
            self.problems.append(label + ": listed, but no such input: %r" % path)
        self.lines_with_controls(label, text)

    def log_lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            return [l for l in f.read().split(b"\r\n") if l]

    def failed_in_log(self, label):
        found = {}
        for line in self.log_lines():
            m = re.match(rb'Die Datei "(.*)" konnte nicht bearbeitet werden!$', line)
            if m:
                path = read_back(m.group(1))
                found[path] = found.get(path, 0) + 1
            elif CONTROL.search(line):
                self.problems.append(label + ": a control byte in the log line %r" % line)
        return found

    def converted(self, text):
        logged = self.failed_in_log("run")
        converted = failed = 0
        for path in self.inputs:
            out = self.out + path[len(self.inp):]
            if os.path.exists(out) and rates(out) == (64, 22050):
                converted += 1
            elif logged.get(path) == 1:
                failed += 1
            else:
                self.problems.append("run: %r neither converted nor logged once" % path)
        summary = re.search(rb"Gefunden: \d+ \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
        if not summary or (int(summary.group(1)), int(summary.group(2))) != (converted, failed):
            self.problems.append("run: summary %r for %d converted, %d failed" %
                                 (summary and summary.group(0), converted, failed))
        self.lines_with_controls("run", text)
        return converted, failed

    def all_failed(self, exe):
        # The outputs go; the user's files stay, to be checked again.
        for path, facts in snapshot(self.out).items():
            if facts[4] and path not in self.user_files:
                os.remove(path)
        if os.path.exists(self.log):
            os.remove(self.log)
        text = self.run("failing", exe, [])
        logged = self.failed_in_log("failing")
        for path in self.inputs:
            if logged.get(path) != 1:
                self.problems.append("failing: %r logged %d times" % (path, logged.get(path, 0)))
        for path in set(logged) - set(self.inputs):
            self.problems.append("failing: logged, but no such input: %r" % path)
        summary = re.search(rb"Fehler: (\d+)", text)
        if not summary or int(summary.group(1)) != len(self.inputs):
            self.problems.append("failing: summary %r" % (summary and summary.group(0)))
        return len(logged)


def _quoted(arg):
    return b"'" + arg.replace(b"'", b"'\\''") + b"'"


def main():
    work = tempfile.mkdtemp(prefix="sondrel-names-")
    try:
        t = Trials(work)
        t.make()
        print(f"{len(NAMES)} hostile file names, {len(FOLDERS)} hostile folder names, "
              f"{len(t.inputs)} files to convert, {len(t.user_files)} user files beside them")
        exe = os.fsencode(SONDREL)
        t.preview("preview", t.run("preview", exe, [b"-V"]))
        t.preview("preview in a terminal", t.run("preview in a terminal", exe, [b"-V"],
                                                 terminal=True))
        converted, failed = t.converted(t.run("run", exe, [b"-J:8"]))
        print(f"run: {converted} converted, {failed} failed with a log line")
        failing = os.path.join(t.work, b"failing")
        os.makedirs(failing)
        shutil.copy2(SONDREL, os.path.join(failing, b"sondrel"))
        with open(os.path.join(failing, b"ffmpeg"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(failing, b"ffmpeg"), 0o755)
        logged = t.all_failed(os.path.join(failing, b"sondrel"))
        print(f"failing encoder: {logged} distinct log lines")
        for p in t.problems:
            print("  " + p)
        print("hostile names: " + ("all held" if not t.problems else
                                   f"{len(t.problems)} problems"))
        return 1 if t.problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
