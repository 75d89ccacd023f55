"""The one support module of the end-to-end tests, Linux and wine alike.

- where the built programs are, the one environment they run in, and run(),
  the one way a test runs a program (also as an unprivileged user, also
  under wine);
- what the programs are expected to say: banner and help text, a table per
  system;
- folders, files and audio for a test: temporary folders, MP3 files made
  with ffmpeg, their rates read back with ffprobe, the run's summary and log;
- installed copies of sondrel with the real encoder or a stand-in encoder
  script beside it, and the one builder of such scripts;
- a tmux pane of fixed size for what a terminal shows, with the watcher of
  the progress figure;
- the corpus of odd files, made at test time (its own part near the end);
- where the peer projects' MP3 files lie (the last part).

Commands are argument vectors throughout; a path never becomes part of a
shell text. Where a shell must see a path (a command typed into a pane, a
stand-in script), it gets it from an environment variable."""

import collections
import hashlib
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import uuid
import zlib

from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.id3 import ID3, TALB, TIT2, TPE1
from mutagen.id3 import error as ID3Error

# ------------------------------------------------------------ where things are

SOURCE = os.environ.get("SONDREL_SOURCE") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The build under test: the Linux build, or the Windows build for the tests
# in tests/windows.
BUILD = os.environ.get("SONDREL_BUILD") or os.path.join(SOURCE, "build")

FFMPEG = shutil.which("ffmpeg") or "/usr/bin/ffmpeg"
FFPROBE = shutil.which("ffprobe") or "/usr/bin/ffprobe"
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
# The ANSI code page of a German Windows: redirected output and the log.
CODE_PAGE = "cp1252"

# Runs a command as an unprivileged user (the tests run as root, which reads
# and writes through every permission bit).
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]

# Conversions at once unless -J: says otherwise: one per core, 1 to 64.
CORES = min(os.cpu_count() or 1, 64)


def project_version():
    """The version the build was made with (CMake writes it into the build folder)."""
    with open(os.path.join(BUILD, "version.txt"), encoding="utf-8") as f:
        return f.read().strip()


def library_folder():
    """Where the build installs librillwerk below a prefix (CMake's library
    folder: lib, or Debian's multiarch lib/x86_64-linux-gnu)."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^CMAKE_INSTALL_LIBDIR:\w+=(.*)$", f.read(), re.M).group(1)


def program(name="sondrel"):
    """A built program."""
    return os.path.join(BUILD, name)


def base_env(wine=False, **extra):
    """The one environment the programs run in: small and predictable; with
    `wine`, the prefix the test run made (WINEPREFIX). `extra` entries of
    None are removed."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/root"),
           "LANG": "C.UTF-8", "TERM": "xterm"}
    if wine:
        env.update(PATH="/usr/bin:/bin", WINEPREFIX=os.environ["WINEPREFIX"], WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
    for k, v in extra.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


def run(args, exe=None, stdin=b"", cwd=None, env=None, timeout=300, as_nobody=False, wine=False,
        text=False):
    """Runs a program (the built sondrel unless `exe` is given; a Windows
    program under wine with `wine`) with `args` and standard input from
    `stdin` (bytes, or None for /dev/null), in base_env() unless `env` is
    given. Standard output and error are captured, as bytes or with `text`
    as text; a hang fails with TimeoutExpired."""
    cmd = (AS_NOBODY if as_nobody else []) + ([WINE] if wine else []) + [exe or program()] + list(args)
    if text and stdin is not None:
        stdin = stdin.decode("utf-8")
    return subprocess.run(cmd, cwd=cwd, input=stdin, stdin=subprocess.DEVNULL if stdin is None else None,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=text,
                          env=env or base_env(wine=wine), timeout=timeout)


def text_of(result):
    """The standard output of a run that ended well (sondrel always exits
    with 0), as text."""
    assert result.returncode == 0, result
    return result.stdout.decode("utf-8")


# ------------------------------------------------------------ what the programs say

# The parts of the help text that differ between the systems.
HELP_PLATFORMS = {
    "Linux": {"program": "sondrel", "switch": "-", "examples": [
        ("/musik/Hörspiele/", "/sicherung/HörspieleNeu/"),
        ("/musik/Hörserien/", "/sicherung/HörserienNeu/"),
        ("/musik/Hörbücher/", "/sicherung/HörbücherNeu/")]},
    "Windows": {"program": "sondrel.exe", "switch": "/", "examples": [
        ("c:\\Hörspiele\\", "d:\\HörspieleNeu\\"),
        ("c:\\Hörserien\\", "d:\\HörserienNeu\\"),
        ("c:\\Hörbücher\\", "d:\\HörbücherNeu\\")]},
}


def banner(system="Linux"):
    """The lines the program starts with (an empty line before and after)."""
    return ["", "%s V%s (%s)" % (HELP_PLATFORMS[system]["program"], project_version(), system),
            "Sondrel-Projekt, Werkstatt für Hörbücher und Hörspiele, 2020",
            "    sondrel@example.org | https://sondrel.example.org", ""]


def help_lines(system="Linux", log="sondrel.log"):
    """The help text, line by line, with `log` as the default log's name."""
    p = HELP_PLATFORMS[system]
    s = p["switch"]
    syntax = "Syntax: %s " % p["program"]
    example = ["%s %s %s" % (p["program"], i, o) for i, o in p["examples"]]
    return [
        "Es werden von MP3-Dateien Bit- und Samplerate angeglichen.",
        "",
        syntax + "<Inordner> <Outordner> [{0}E:Logdatei] [{0}O:n] [{0}J:n]".format(s),
        " " * len(syntax) + "[{0}V] [{0}F] [{0}R:Datei] [{0}X] [{0}?|{0}H] [--version]".format(s),
        "",
        "Inordner    =  Ordner der zu checkenden Mp3-Dateien.",
        "Outordner   =  Neuer Ordner der geänderten MP3-Dateien.",
        '%sE          =  Dateiname der Logdatei (Standard="%s" im' % (s, log),
        "               Programmordner).",
        "%sO:n        =  Ab welcher Ordnerebene gecheckt werden soll (n=1-3; Standard=2)." % s,
        "%sJ:n        =  Anzahl gleichzeitiger Konvertierungen (n=1-64; Standard=%d)." % (s, CORES),
        "%sV          =  Zeigt nur, was bearbeitet würde; nichts wird angelegt." % s,
        "%sF          =  Setzt einen abgebrochenen Lauf fort: Fertiges wird behalten." % s,
        "%sR:Datei    =  Bericht über jede Datei als JSON Lines (für Skripte)." % s,
        "%sX          =  Exit-Status: 0 OK, 1 Fehler, 2 abgelehnt, 3 abgebrochen." % s,
        "--version   =  Zeigt die Version.",
        "{0}? oder {0}H  =  Zeigt diese Hilfe.".format(s),
        "",
        "Beispiel1: %s %sE:Log.txt %sO:1" % (example[0], s, s),
        "Beispiel2: " + example[1],
        "Beispiel3: %s %sO:3" % (example[2], s),
        "",
    ]


def summary(text):
    """(found, converted, failed) of the run's last line."""
    m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
    assert m, text
    return tuple(int(x) for x in m.groups())


def read_log(path, missing_ok=False):
    """The log's lines; every line ends in CR LF. With `missing_ok`, no lines
    when the run wrote no log."""
    if missing_ok and not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    assert data.endswith("\r\n") or data == "", repr(data[-20:])
    return data.split("\r\n")[:-1]


# The progress figure of the batch: "<number> (<percent>%)...".
FIGURE = re.compile(r"(\d+) \((\d+)%\)\.\.\.")

# ------------------------------------------------------------ folders and files


def temp_folder(add_cleanup, mode=0o777, prefix="sondrel-e2e-"):
    """A fresh folder with the given mode, removed with everything in it by
    `add_cleanup` (a test's addCleanup, or a class's addClassCleanup)."""
    path = tempfile.mkdtemp(prefix=prefix)
    os.chmod(path, mode)
    add_cleanup(_remove_tree, path)
    return path


def _remove_tree(path):
    # Folders a test has closed are opened again first.
    for root, dirs, _ in os.walk(path):
        for d in dirs:
            try:
                os.chmod(os.path.join(root, d), 0o777)
            except OSError:
                pass
    shutil.rmtree(path, ignore_errors=True)


def files_below(root, folders=False):
    """Relative paths of every file below root (with `folders`: of every folder)."""
    found = set()
    for dirpath, dirs, names in os.walk(root):
        for n in dirs if folders else names:
            found.add(os.path.relpath(os.path.join(dirpath, n), root))
    return found


def folders_below(root):
    """Relative paths of every folder below root."""
    return files_below(root, folders=True)


def files_and_links(root):
    """Every file and link below root (relative paths), folders left out."""
    found = []
    for dirpath, dirs, names in os.walk(root):
        found += [os.path.relpath(os.path.join(dirpath, n), root) for n in names]
        found += [os.path.relpath(os.path.join(dirpath, d), root) for d in dirs
                  if os.path.islink(os.path.join(dirpath, d))]
    return sorted(found)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def digests(root):
    """{relative path: digest} of every file below root."""
    return {rel: digest(os.path.join(root, rel)) for rel in files_below(root)}


def alive(pid):
    """Whether the process `pid` still runs (a zombie has ended)."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open(f"/proc/{pid}/stat") as f:
        return f.read().split(") ")[1][0] != "Z"


def pids_in(pid_file):
    """The process numbers `pid_file` lists, one a line; none when it is missing."""
    if not os.path.exists(pid_file):
        return []
    with open(pid_file) as f:
        return [int(line) for line in f.read().split()]


def survivors(pid_file, grace=5):
    """The processes whose numbers `pid_file` lists that still run `grace`
    seconds on; each is killed, so that none outlives the test."""
    started = pids_in(pid_file)
    deadline = time.monotonic() + grace
    while any(alive(p) for p in started) and time.monotonic() < deadline:
        time.sleep(0.05)
    left = [p for p in started if alive(p)]
    for p in left:
        os.kill(p, signal.SIGKILL)
    return left


def write_executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def can_mount(fstype):
    """Whether the running kernel knows the file system (and we may mount)."""
    if os.geteuid() != 0:
        return False
    with open("/proc/filesystems") as f:
        return any(line.split()[-1] == fstype for line in f if line.strip())


def mount(add_cleanup, folder, fstype, size_kib, options=""):
    """A fresh file system of `size_kib` KiB mounted on `folder` (made here):
    tmpfs, or vfat on a loop device (case-blind, like a Windows drive), or
    ext2 on a loop device (which gives a new file the lowest free inode),
    with more mount `options` when given. Unmounted by `add_cleanup`. Needs
    root."""
    os.makedirs(folder, exist_ok=True)
    more = "," + options if options else ""
    if fstype == "tmpfs":
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k" + more, "tmpfs", folder],
                       check=True)
    else:
        image = folder.rstrip("/") + ".img"
        with open(image, "wb") as f:
            f.truncate(size_kib * 1024)
        make = ["mkfs.ext2", "-q"] if fstype == "ext2" else ["mkfs.vfat", "-n", "SONDREL"]
        subprocess.run(make + [image], check=True, capture_output=True)
        subprocess.run(["mount", "-o", ("loop" if fstype == "ext2" else "loop,utf8") + more, image,
                        folder], check=True)
    add_cleanup(subprocess.run, ["umount", "-l", folder])
    return folder


# ------------------------------------------------------------ audio


def make_mp3(path, bitrate, samplerate, seconds=1.0, frequency=440):
    """A constant-bit-rate MP3 of a sine tone."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"sine=frequency={frequency}:duration={seconds}", "-ac", "1",
                    "-ar", str(samplerate), "-b:a", f"{bitrate}k", "-c:a", "libmp3lame",
                    "-y", path], check=True)


def make_vbr_mp3(path, quality, samplerate, seconds=3.0):
    """A VBR MP3 made by lame (-V `quality`) from pink noise: its average bit
    rate is in general no Layer III rate."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    wav = path + ".wav"
    subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"anoisesrc=color=pink:amplitude=0.3:seed=3:duration={seconds}",
                    "-ar", str(samplerate), "-ac", "2", "-y", wav], check=True)
    subprocess.run(["lame", "--quiet", "-V", str(quality), wav, path], check=True)
    os.remove(wav)


def rates(path):
    """(bit rate in kbit/s, sample rate in Hz) of the file's audio stream."""
    out = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "a:0",
                          "-show_entries", "stream=bit_rate,sample_rate", "-of",
                          "default=noprint_wrappers=1", path],
                         check=True, capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["bit_rate"]) // 1000, int(values["sample_rate"])


def rates_below(root):
    """{relative path: rates} of every file below root."""
    return {rel: rates(os.path.join(root, rel)) for rel in files_below(root)}


def small_book(root):
    """One book of three files, one of them at other rates: (input folder,
    relative path of the file to convert, target rates)."""
    inp = os.path.join(root, "Hörbücher")
    for name, kbit, hz in (("01.mp3", 128, 44100), ("02.mp3", 128, 44100), ("03.mp3", 64, 22050)):
        make_mp3(os.path.join(inp, "Der Hund", name), kbit, hz)
    return inp, os.path.join("Der Hund", "03.mp3"), (128, 44100)


# ------------------------------------------------------------ installed copies and stand-in encoders


def install_copy(folder, encoder=True, source=None):
    """The built sondrel (or the program `source`) copied to `folder`; beside
    it as `ffmpeg` a link to the real encoder (True), nothing (False), or a
    stand-in script (its text)."""
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)
    exe = os.path.join(folder, "sondrel")
    shutil.copy2(source or program(), exe)
    enc = os.path.join(folder, "ffmpeg")
    if os.path.lexists(enc):
        os.remove(enc)
    if encoder is True:
        os.symlink(FFMPEG, enc)
    elif encoder:
        write_executable(enc, encoder)
    return exe


def run_with_jobs(prog, inp, root, jobs=None, timeout=300):
    """A run of `prog` from `inp` into a new output folder below `root`, with
    -J:`jobs` (None: as many at once as the program chooses): its text, the
    output folder and the log's path, both named for `jobs`."""
    name = "J%d" % jobs if jobs else "default"
    out = os.path.join(root, "out-" + name)
    os.makedirs(out)
    log = os.path.join(root, "log-%s.txt" % name)
    switches = ["-J:%d" % jobs] if jobs else []
    return text_of(run([inp, out, "-E:" + log] + switches, exe=prog, timeout=timeout)), out, log


def install_windows(folder, encoder=True):
    """sondrel.exe in `folder`, with the stand-in ffmpeg.exe (which hands the
    work to the system's ffmpeg) beside it or not."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy2(program("sondrel.exe"), folder)
    if encoder:
        shutil.copy2(os.path.join(BUILD, "standin", "ffmpeg.exe"), folder)
    return os.path.join(folder, "sondrel.exe")


def win(path):
    """The Windows form of a Linux path, as wine's drive Z: shows it."""
    return "Z:" + path.replace("/", "\\")


def ansi(lines):
    """Lines as a Windows program writes them: the ANSI code page, CR LF."""
    return "".join(l + "\r\n" for l in lines).encode(CODE_PAGE)


class KeptManifest:
    """Installing from the build rewrites its install_manifest.txt; the one of
    the developer's own installation must survive the test."""

    PATH = os.path.join(BUILD, "install_manifest.txt")

    def __enter__(self):
        self.saved = None
        if os.path.exists(self.PATH):
            with open(self.PATH, "rb") as f:
                self.saved = f.read()
        return self

    def __exit__(self, *exc):
        if self.saved is None:
            if os.path.exists(self.PATH):
                os.remove(self.PATH)
        else:
            with open(self.PATH, "wb") as f:
                f.write(self.saved)


# How a stand-in encoder script finds its files, whatever else the encoder is
# told: $IN is the argument behind -i, $OUT the one before the last.
STANDIN_ARGS = 'for a do [ "$p" = -i ] && IN=$a; OUT=$p; p=$a; done\n'

# The end of most stand-ins: the output is the input; a new file, writable
# like the encoder's own.
COPY = 'cat "$IN" > "$OUT"\n'


def standin(body):
    """A stand-in encoder script (bash) running `body` with $IN and $OUT set."""
    return "#!/bin/bash\n" + STANDIN_ARGS + body


def progress_standin(seconds, records=None, pause=0.1, on_quit=None, each_record="", before="",
                     mark_pid=False, slow_names=None, finish=COPY):
    """A stand-in encoder that works like the real one, slowly: it tells a
    duration of `seconds`, then `records` progress records (ten to a second
    of the duration unless given), `pause` seconds apart, each after the
    shell commands `each_record` (with $i the record's number), and ends with
    `finish`. With `on_quit` it waits for its input between the records and
    runs `on_quit` when "q" comes; without, it ignores its input. `before`
    runs first; with `mark_pid` it writes its process number to $PIDS. With
    `slow_names` (a shell pattern) only an input of such a name is converted
    so; any other is finished at once."""
    records = records or seconds * 10
    wait = ('  if read -r -t %g -n 1 c && [ "$c" = q ]; then %s; fi\n' % (pause, on_quit.strip())
            if on_quit else "  sleep %g\n" % pause)
    slow = (('echo $$ >> "$PIDS"\n' if mark_pid else "") + before +
            'echo "  Duration: %02d:%02d:%02d.00, start: 0.0" >&2\n'
            % (seconds // 3600, seconds // 60 % 60, seconds % 60) +
            "for i in $(seq 1 %d); do\n" % records + wait +
            ("  " + each_record.strip() + "\n" if each_record else "") +
            '  printf "size= %%dkB time=00:00:%%02d.00 x\\r" $i $((i * %d / %d)) >&2\n'
            % (seconds, records) + "done\n")
    if slow_names:
        slow = 'case "$IN" in\n  %s)\n%s;;\nesac\n' % (slow_names, slow)
    return standin(slow + finish)


# ------------------------------------------------------------ a terminal


class Tmux:
    """One tmux server with one pane of a fixed size running a command.
    The pane stays after the command has ended so its last screen can be read."""

    def __init__(self, width=80, height=24, env=None, cwd=None):
        self.width, self.height = width, height
        self.env = dict(env or base_env())
        self.env.pop("TMUX", None)
        self.cwd = cwd
        self.socket = "sondrel-e2e-" + uuid.uuid4().hex[:12]
        fd, self.conf = tempfile.mkstemp(prefix="tmux-", suffix=".conf")
        with os.fdopen(fd, "w") as f:
            f.write("set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\n"
                    "set -g history-limit 2000\nset -g default-terminal xterm\n")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", self.conf] + list(args),
                              env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              check=check, timeout=30)

    def start(self, argv, delay=0):
        """Runs `argv` in the pane, after `delay` seconds when given (keys sent
        meanwhile wait in the terminal). An argv starting with "sh" runs as it
        is, so a test may keep the pane's shell in its own hands."""
        if argv[0] != "sh" or delay:
            # A program that ends right after writing can leave an empty dead
            # pane on a busy machine: keep the pane's shell a moment longer so
            # tmux takes in all output. The exit status stays the program's.
            pause = "sleep %g; " % delay if delay else ""
            argv = ["sh", "-c", 'trap : INT; %s"$@"; s=$?; sleep 0.5; exit $s' % pause, "sh"] + list(argv)
        args = ["new-session", "-d", "-s", "main", "-x", str(self.width), "-y", str(self.height)]
        if self.cwd:
            args += ["-c", self.cwd]
        # More than one word: tmux runs them without a shell.
        self._tmux(*args, *argv)
        return self

    def close(self):
        self._tmux("kill-server", check=False)
        try:
            os.unlink(self.conf)
        except OSError:
            pass

    def send(self, *keys):
        """tmux key names (Enter, Escape, C-c) or literal text."""
        self._tmux("send-keys", "-t", "main", *keys)

    def send_text(self, text):
        self._tmux("send-keys", "-t", "main", "-l", text)

    def screen(self):
        """The visible screen as a list of `height` lines, trailing blanks cut."""
        out = self._tmux("capture-pane", "-p", "-t", "main").stdout.decode("utf-8", "replace")
        lines = out.split("\n")[: self.height]
        return [l.rstrip() for l in lines] + [""] * (self.height - len(lines))

    def text(self):
        return "\n".join(self.screen())

    def history(self):
        """Everything the pane shows and scrolled away, wrapped lines joined."""
        out = self._tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "main").stdout
        return out.decode("utf-8", "replace")

    def _format(self, fmt):
        return self._tmux("display-message", "-p", "-t", "main", fmt).stdout.decode().strip()

    def cursor(self):
        """(column, line) of the cursor, counted from 0."""
        x, y = self._format("#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def title(self):
        """The pane's title, as the program in it set it (OSC 0 / 2)."""
        return self._format("#{pane_title}")

    def pid(self):
        """The process that runs in the pane (the shell's exec'd program)."""
        return int(self._format("#{pane_pid}"))

    def bell(self):
        """Whether the program rang the terminal's bell (no client is attached,
        so tmux keeps the flag)."""
        return self._format("#{window_bell_flag}") == "1"

    def dead(self):
        return self._format("#{pane_dead}") == "1"

    def wait_for(self, predicate, timeout=40, what="screen"):
        """Polls until `predicate(screen_text)` is true; fails with the screen."""
        end = time.time() + timeout
        while True:
            text = self.text()
            if predicate(text):
                return text
            if time.time() > end:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, text))
            time.sleep(0.05)

    def wait_text(self, needle, timeout=40):
        return self.wait_for(lambda t: needle in t, timeout, repr(needle))

    def wait_match(self, pattern, timeout=40):
        """Waits for the regular expression `pattern` to match the screen text."""
        return self.wait_for(lambda t: re.search(pattern, t), timeout, repr(pattern))

    def wait_first_figure_past(self, percent, timeout=40):
        """Waits until the figure of the first file stands past `percent`:
        its conversion goes on."""
        def past(text):
            shown = re.findall(r"1 \((\d+)%\)", text)
            return shown and int(shown[-1]) > percent
        return self.wait_for(past, timeout, "the figure past %d%%" % percent)

    def wait_dead(self, timeout=40):
        end = time.time() + timeout
        while not self.dead():
            if time.time() > end:
                raise AssertionError("program did not end; screen:\n" + self.text())
            time.sleep(0.05)
        return self.text()

    def watch_figures(self, until="Gefunden:", timeout=60):
        """The progress figures (number, percent) behind the status line, each
        change once, until `until` is on the screen. The status line stands
        there once and its figure is overwritten in place, never appended."""
        seen = []
        end = time.time() + timeout
        while True:
            screen = self.text()
            lines = [l for l in screen.splitlines() if l.startswith("Bearbeite")]
            if len(lines) > 1:
                raise AssertionError("more than one status line:\n" + screen)
            figures = FIGURE.findall(lines[0]) if lines else []
            if len(figures) > 1:
                raise AssertionError("figure appended, not overwritten: " + lines[0])
            if figures:
                figure = (int(figures[0][0]), int(figures[0][1]))
                if not seen or seen[-1] != figure:
                    seen.append(figure)
            if until in screen:
                return seen
            if time.time() > end:
                raise AssertionError("timed out waiting for %r; figures %s; screen:\n%s"
                                     % (until, seen, screen))
            time.sleep(0.05)

    def watch_one_file(self, timeout=60):
        """The percentages of the figure of a group with one conversion, each
        change once, until the run ends; they never go back."""
        figures = self.watch_figures(timeout=timeout)
        if {n for n, _ in figures} - {1}:
            raise AssertionError("a figure of another number: %s" % figures)
        percents = [p for _, p in figures]
        if percents != sorted(percents):
            raise AssertionError("the figure went back: %s" % percents)
        return percents

    def cancel_run(self):
        """Escape while the conversions run, J to the question whether to
        stop, N to opening the log."""
        self.send("Escape")
        self.wait_match(r"abgebrochen werden, \(J/N\): N\s*$")
        self.send("j", "Enter")
        self.wait_match(r"Soll die Logdatei ge.ffnet werden")
        self.send("n", "Enter")

    def settle(self, seconds=0.3):
        """Gives the program time to react to keys that must change nothing."""
        time.sleep(seconds)


# ------------------------------------------------------------ the corpus of odd files
#
# Odd MP3 files the way real collections hold them, made at test time:
# downloads cut short, VBR files without a Xing header, APE tags, tags
# written by faulty taggers, long and odd names. Each odd file lies in a book
# of its own beside two files at the target rates, so that it is the one the
# book converts.
#
#     odd = make_corpus(root)   # {relative path: what is odd about it}
#
# ffmpeg_converts(path) tells whether ffmpeg alone converts a file with the
# arguments sondrel gives it; id3_frames(path) is what mutagen reads of a
# file's ID3 tag, comparable between a source and its copy.

CORPUS_TARGET = (128, 44100)


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3_frame(version, fid, body, flags=b"\x00\x00", plain_size=False):
    size = synchsafe(len(body)) if version == 4 and not plain_size else struct.pack(">I", len(body))
    return fid.encode() + size + flags + body


def _text_body(s):
    return b"\x03" + s.encode() + b"\x00"


def _put_tag(path, version, frames, claimed=None):
    """Puts a hand-made ID3v2 tag of `frames` in front of the file's audio;
    `claimed` is the size the header states (the frames' length by default)."""
    with open(path, "rb") as f:
        audio = f.read()
    if audio[:3] == b"ID3":
        audio = audio[10 + ((audio[6] << 21) | (audio[7] << 14) | (audio[8] << 7) | audio[9]):]
    size = len(frames) if claimed is None else claimed
    with open(path, "wb") as f:
        f.write(b"ID3" + bytes([version, 0, 0]) + synchsafe(size) + frames + audio)


def _lame(path, *args, seconds=2.0):
    """An MP3 made by lame from pink noise at 22050 Hz (VBR makes frames of many sizes)."""
    wav = path + ".wav"
    subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"anoisesrc=color=pink:amplitude=0.3:seed=3:duration={seconds}", "-ar", "22050",
                    "-ac", "2", "-y", wav], check=True)
    subprocess.run(["lame", "--quiet", *args, wav, path], check=True)
    os.remove(wav)


def _cut_download(path):
    make_mp3(path, 64, 22050, seconds=3.0)
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        f.truncate(size * 3 // 5 + 7)  # inside a frame


def _vbr_without_xing(path):
    _lame(path, "-V", "6", "-t")


def _cbr_with_ape_picture(path):
    _lame(path, "--cbr", "-b", "64", "-t")
    ape = APEv2()
    ape["Title"] = "Mit APE-Tag"
    ape["Cover Art (Front)"] = APEValue(b"cover.jpg\x00" + b"\xff\xd8" + bytes(range(256)) * 40, BINARY)
    ape.save(path)


def _v24_plain_sizes(path):
    make_mp3(path, 64, 22050)
    picture = b"\x00image/png\x00\x03\x00" + bytes(range(256)) + bytes(35)
    _put_tag(path, 4, id3_frame(4, "TIT2", _text_body("Titel"), plain_size=True) +
             id3_frame(4, "APIC", picture, plain_size=True) +
             id3_frame(4, "TPE1", _text_body("Sprecherin"), plain_size=True))


def _frame_past_the_end(path):
    make_mp3(path, 64, 22050)
    frames = id3_frame(3, "TIT2", _text_body("Titel")) + id3_frame(3, "TALB", _text_body("Album"))
    broken = b"TPE1" + struct.pack(">I", 500) + b"\x00\x00" + _text_body("Sprecher")
    _put_tag(path, 3, frames + broken)


def _compressed_frame_that_does_not_inflate(path):
    make_mp3(path, 64, 22050)
    bad = struct.pack(">I", 40) + b"\x78\x9c" + bytes(range(30))  # no zlib stream
    try:
        zlib.decompress(bad[4:])
    except zlib.error:
        pass
    else:
        raise AssertionError("the compressed frame inflates after all")
    _put_tag(path, 3, id3_frame(3, "TIT2", _text_body("Titel")) +
             id3_frame(3, "TPE1", bad, flags=b"\x00\x80"))


def _unknown_version(path):
    make_mp3(path, 64, 22050)
    with open(path, "rb") as f:
        audio = f.read()
    frames = id3_frame(3, "TIT2", _text_body("Zukunft"))
    with open(path, "wb") as f:
        f.write(b"ID3\x05\x00\x00" + synchsafe(len(frames)) + frames + audio)


def _tagged(title, rates_=(64, 22050)):
    def build(path):
        make_mp3(path, *rates_)
        tag = ID3()
        tag.add(TIT2(encoding=3, text=title))
        tag.add(TPE1(encoding=3, text="Sprecher"))
        tag.add(TALB(encoding=3, text="Hörbuch"))
        tag.save(path)
    return build


# (book folder, file name, builder, what is odd about it)
ODD_FILES = [
    ("Abgebrochen", "teil.mp3", _cut_download, "download cut short inside a frame"),
    ("VBR", "ohne-xing.mp3", _vbr_without_xing, "VBR without a Xing header"),
    ("APE", "mit-bild.mp3", _cbr_with_ape_picture, "CBR without Info header, APEv2 tag with a picture"),
    ("Plain", "v24.mp3", _v24_plain_sizes, "version 2.4 tag with plain frame sizes"),
    ("Kaputt", "ueber-das-ende.mp3", _frame_past_the_end, "frame running past the end of its tag"),
    ("Gepackt", "zlib.mp3", _compressed_frame_that_does_not_inflate, "compressed frame that does not inflate"),
    ("Zukunft", "v25.mp3", _unknown_version, "ID3v2 tag of an unknown version"),
    ("Lang", "ä" * 125 + "x.mp3", _tagged("Lang"), "name of 255 bytes"),
    ("Zeilen", "Zeile\nUmbruch.mp3", _tagged("Zeilenumbruch"), "line feed in the name"),
    ("Voll", "titel.mp3", _tagged("No space left on device"), "title reading an encoder error"),
    ("I", "O error.mp3", _tagged("Pfad"), "path I/O error.mp3"),
    ("Leise", "8k.mp3", _tagged("Acht", (8, 8000)), "MPEG 2.5 at 8 kHz"),
]


def make_corpus(root):
    """Makes the corpus below `root`; returns {relative path: what is odd}."""
    normal = os.path.join(root, ".normal.mp3")
    make_mp3(normal, *CORPUS_TARGET)
    with open(normal, "rb") as f:
        normal_bytes = f.read()
    os.remove(normal)
    odd = {}
    for book, name, build, what in ODD_FILES:
        folder = os.path.join(root, book)
        os.makedirs(folder, exist_ok=True)
        for n in ("normal1.mp3", "normal2.mp3"):
            with open(os.path.join(folder, n), "wb") as f:
                f.write(normal_bytes)
        build(os.path.join(folder, name))
        odd[os.path.join(book, name)] = what
    return odd


def ffmpeg_converts(path, scratch, target=CORPUS_TARGET):
    """Whether ffmpeg alone converts the file with the arguments sondrel gives
    it for `target`: it ends well and writes at least one audio frame (it may
    write no more than a header frame, and still end well, for a stream it
    trims to nothing)."""
    out = os.path.join(scratch, "ffmpeg-alone-%s.mp3" % uuid.uuid4().hex[:12])
    res = subprocess.run([FFMPEG, "-nostdin", "-v", "error", "-i", path, "-ab", f"{target[0]}k",
                          "-ar", str(target[1]), "-acodec", "mp3", "-vn", "-f", "mp3", out, "-y"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return res.returncode == 0 and bool(audio_packets(out))
    finally:
        if os.path.exists(out):
            os.remove(out)


def audio_packets(path):
    """(bytes, seconds) of every audio frame ffprobe finds in the file, in
    stream order (it leaves out a Xing or Info header frame); empty when it
    finds no audio."""
    res = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "packet=size,duration_time", "-of", "json", path],
                         capture_output=True, text=True)
    if res.returncode != 0:
        return []
    return [(int(p["size"]), float(p["duration_time"])) for p in json.loads(res.stdout).get("packets", [])]


# The owner of the private frame in which a converted copy carries the mark
# of its input, by which -F tells the copy of this input from one of another.
MARK_OWNER = "sondrel"


def is_mark(frame):
    return frame.FrameID == "PRIV" and frame.owner == MARK_OWNER


def id3_frames(path):
    """The ID3 frames mutagen reads from the file, as comparable text, less
    the mark a converted copy carries of its input (see mark_of); an empty
    list when it finds no tag it can read."""
    try:
        tag = ID3(path)
    except ID3Error:
        return []
    return sorted(repr(f) for f in tag.values() if not is_mark(f))


def audio_of(path):
    """The bytes between the ID3v2 tag (with its footer) and the ID3v1 tag."""
    with open(path, "rb") as f:
        data = f.read()
    start = 0
    if data[:3] == b"ID3":
        size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
        start = 10 + size + (10 if data[5] & 0x10 else 0)
    return data[start:len(data) - (128 if data[-128:-125] == b"TAG" else 0)]


def mark_of(path):
    """The mark a converted copy carries of its input, as text: "1:<size of
    the input>:<16 hex digits>"; None when it carries none."""
    try:
        marks = [f for f in ID3(path).values() if is_mark(f)]
    except ID3Error:
        return None
    assert len(marks) <= 1, marks
    return marks[0].data.decode("ascii") if marks else None


def assert_marked(test, copy, source):
    """The copy carries one mark, of its source's size."""
    mark = mark_of(copy)
    test.assertIsNotNone(mark, copy)
    test.assertRegex(mark, r"^1:%d:[0-9a-f]{16}$" % os.path.getsize(source))


# ------------------------------------------------- ID3v2 tags taggers got wrong
#
# Whole tags (header and frames) as bytes, to put in front of audio, in
# TAGGER_FAULTS: each with what is odd about it, and either the tag as it
# should have been written (what a reader must make of it) or why it cannot
# be read whole.

TaggerFault = collections.namedtuple("TaggerFault", "tag what read_as unread")


def _tag(version, frames, flags=0, claimed=None):
    size = len(frames) if claimed is None else claimed
    return b"ID3" + bytes([version, 0, flags]) + synchsafe(size) + frames


def _long_title_picture_artist(version, synchsafe_sizes):
    """TIT2 of 128 to 255 bytes, whose size read as a plain number is 128
    more than synchsafe, APIC, TPE1: the plain reading of TIT2's size lands
    on a zero byte inside the picture."""
    def frame(fid, body):
        size = synchsafe(len(body)) if synchsafe_sizes else struct.pack(">I", len(body))
        return fid.encode() + size + b"\x00\x00" + body
    title = frame("TIT2", _text_body("Ein langer Titel, " * 8))
    header = b"\x00image/png\x00\x03\x00"
    data = bytearray(b"\x89PNG" + bytes((i % 255) + 1 for i in range(600)))
    data[128 - 10 - len(header)] = 0  # 128 bytes behind TIT2, past APIC's header
    return title + frame("APIC", header + bytes(data)) + frame("TPE1", _text_body("Sprecherin"))


def _nine_frames():
    return b"".join(id3_frame(4, fid, _text_body(text)) for fid, text in [
        ("TIT2", "Titel"), ("TPE1", "Sprecher"), ("TALB", "Hörbuch"), ("TRCK", "3/9"),
        ("TCON", "Hörspiel"), ("TDRC", "2019"), ("TPE2", "Ensemble"), ("TCOM", "Autorin"),
        ("TPOS", "1/2")])


_CUT = _long_title_picture_artist(4, True)
TAGGER_FAULTS = {
    "extended-flag": TaggerFault(
        _tag(4, _nine_frames(), flags=0x40),
        "version 2.4, extended header flag and no extended header", _tag(4, _nine_frames()), None),
    "cut-last-frame": TaggerFault(
        _tag(4, _CUT, claimed=len(_CUT) - 3),
        "version 2.4, last frame 3 bytes past the end of the tag", None,
        "frame TPE1 runs past the end of the tag"),
    "v23-synchsafe": TaggerFault(
        _tag(3, _long_title_picture_artist(3, True)), "version 2.3 with synchsafe frame sizes",
        _tag(3, _long_title_picture_artist(3, False)), None),
    "bytes-behind": TaggerFault(
        _tag(3, id3_frame(3, "TIT2", _text_body("Titel")) + b"\x00\x00\x00\x00alte Reste"),
        "version 2.3, bytes behind the frames that are no padding", None,
        "14 bytes behind frame TIT2 are neither frames nor padding"),
}


# ------------------------------------------------------------ the peer files
#
# Real MP3 files from other projects' test suites lie in shared/peers beside
# the source folder, never in the repository; a test over them skips when the
# folder is not there (a user's own clone).

PEERS = os.path.join(os.path.dirname(os.path.abspath(SOURCE)), "shared", "peers")


def peer_files():
    """Paths relative to PEERS (project/name) of every MP3 file there, sorted;
    empty when the folder is missing."""
    return sorted(os.path.relpath(os.path.join(d, n), PEERS)
                  for d, _dirs, names in os.walk(PEERS) for n in names if n.lower().endswith(".mp3"))
