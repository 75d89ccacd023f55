"""Support for the end-to-end tests: where the built programs are, a temporary
folder per test, runs with redirected output (also as an unprivileged user),
and a tmux pane of fixed size for what a terminal shows.

Commands are argument vectors throughout; a path never becomes part of a
shell text. Where a shell must see a path (a command typed into a pane), it
gets it from an environment variable."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import uuid

SOURCE = os.environ.get("SONDREL_SOURCE") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("SONDREL_BUILD") or os.path.join(SOURCE, "build")

# Runs a command as an unprivileged user (the tests run as root, which reads
# and writes through every permission bit).
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]

FFMPEG = shutil.which("ffmpeg") or "/usr/bin/ffmpeg"

# The progress figure of the batch: "<number> (<percent>%)...".
FIGURE = re.compile(r"(\d+) \((\d+)%\)\.\.\.")


def project_version():
    """The version the build was made with (CMake writes it into the build folder)."""
    with open(os.path.join(BUILD, "version.txt"), encoding="utf-8") as f:
        return f.read().strip()


def program(name="sondrel"):
    """A built program."""
    return os.path.join(BUILD, name)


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


def install_copy(folder, encoder=True):
    """The built sondrel copied to `folder`; beside it as `ffmpeg` a link to
    the real encoder (True), nothing (False), or a stand-in script (its text)."""
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)
    exe = os.path.join(folder, "sondrel")
    shutil.copy2(program(), exe)
    enc = os.path.join(folder, "ffmpeg")
    if os.path.lexists(enc):
        os.remove(enc)
    if encoder is True:
        os.symlink(FFMPEG, enc)
    elif encoder:
        write_executable(enc, encoder)
    return exe


# How a stand-in encoder script finds its files, whatever else the encoder is
# told: $IN is the argument behind -i, $OUT the one before the last.
STANDIN_ARGS = 'for a do [ "$p" = -i ] && IN=$a; OUT=$p; p=$a; done\n'


def standin(body):
    """A stand-in encoder script (bash) running `body` with $IN and $OUT set."""
    return "#!/bin/bash\n" + STANDIN_ARGS + body


def write_executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def base_env(**extra):
    """A small, predictable environment; `extra` entries of None are removed."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/root"),
           "LANG": "C.UTF-8", "TERM": "xterm"}
    for k, v in extra.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


def run(args, cwd=None, stdin=b"", env=None, timeout=60, exe=None, prefix=()):
    """Runs a program (the built sondrel unless `exe` is given) with stdin
    from `stdin` (bytes, or None for /dev/null) and captures stdout and
    stderr as bytes. A hang fails with TimeoutExpired."""
    cmd = list(prefix) + [exe or program()] + list(args)
    return subprocess.run(cmd, cwd=cwd, input=stdin if stdin is not None else None,
                          stdin=subprocess.DEVNULL if stdin is None else None,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, timeout=timeout)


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

    def exit_status(self, timeout=10):
        """The ended command's exit status; tmux learns it a moment after the
        pane's output has closed."""
        end = time.time() + timeout
        while True:
            status = self._format("#{pane_dead_status}")
            if status or time.time() > end:
                return int(status) if status else None
            time.sleep(0.05)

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

    def settle(self, seconds=0.3):
        """Gives the program time to react to keys that must change nothing."""
        time.sleep(seconds)
