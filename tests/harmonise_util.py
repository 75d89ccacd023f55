"""Helpers for the harmonising end-to-end tests: MP3 trees made with ffmpeg,
the built sondrel beside a real or stand-in encoder, and tmux sessions."""

import os
import re
import shutil
import subprocess
import tempfile
import time

SOURCE = os.environ.get("SONDREL_SOURCE",
                        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("SONDREL_BUILD", os.path.join(SOURCE, "build"))
SONDREL = os.path.join(BUILD, "sondrel")
FFMPEG = shutil.which("ffmpeg") or "/usr/bin/ffmpeg"
FFPROBE = shutil.which("ffprobe") or "/usr/bin/ffprobe"


def make_mp3(path, bitrate, samplerate, seconds=1.0):
    """A constant-bit-rate MP3 of a sine tone."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                    f"sine=frequency=440:duration={seconds}", "-ac", "1",
                    "-ar", str(samplerate), "-b:a", f"{bitrate}k", "-c:a", "libmp3lame",
                    "-y", path], check=True)


def rates(path):
    """(bit rate in kbit/s, sample rate in Hz) of the file's audio stream."""
    out = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "a:0",
                          "-show_entries", "stream=bit_rate,sample_rate", "-of",
                          "default=noprint_wrappers=1", path],
                         check=True, capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["bit_rate"]) // 1000, int(values["sample_rate"])


def files_below(root):
    """Relative paths of every file below root."""
    found = set()
    for dirpath, _dirs, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(dirpath, n), root))
    return found


class Workspace:
    """A temporary folder readable by everyone (tests run the program as nobody)."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="sondrel-e2e-")
        os.chmod(self.root, 0o755)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def cleanup(self):
        subprocess.run(["chmod", "-R", "u+rwx", self.root], check=False)
        shutil.rmtree(self.root, ignore_errors=True)

    def program(self, encoder_script=None, name="prog"):
        """A folder with a copy of sondrel and beside it either a link to the
        real ffmpeg or the given stand-in script as `ffmpeg`."""
        folder = self.path(name)
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)
        prog = os.path.join(folder, "sondrel")
        shutil.copy2(SONDREL, prog)
        enc = os.path.join(folder, "ffmpeg")
        if os.path.lexists(enc):
            os.remove(enc)
        if encoder_script is None:
            os.symlink(FFMPEG, enc)
        else:
            with open(enc, "w") as f:
                f.write(encoder_script)
            os.chmod(enc, 0o755)
        return prog


def run(prog, args, keys=b"", env=None, user=None, timeout=300):
    """Runs the program with redirected output; returns (stdout text, seconds)."""
    cmd = [prog] + list(args)
    if user:
        cmd = ["setpriv", "--reuid=" + user, "--regid=nogroup", "--clear-groups"] + cmd
    full_env = dict(os.environ)
    full_env.update(env or {})
    start = time.monotonic()
    res = subprocess.run(cmd, input=keys, capture_output=True, env=full_env, timeout=timeout)
    took = time.monotonic() - start
    assert res.returncode == 0, res
    return res.stdout.decode("utf-8"), took


def summary(text):
    m = re.search(r"Gefunden: (\d+) \| Bearbeitet: (\d+) \| Fehler: (\d+)", text)
    assert m, text
    return tuple(int(x) for x in m.groups())


def read_log(path):
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    assert data.endswith("\r\n") or data == "", repr(data[-20:])
    return data.split("\r\n")[:-1]


class Tmux:
    """A private tmux server with one session running a command."""

    def __init__(self, command, width=160, height=50):
        self.socket = f"sondrel-e2e-{os.getpid()}-{time.monotonic_ns()}"
        self._tmux("new-session", "-d", "-s", "t", "-x", str(width), "-y", str(height),
                   "bash", "-c", command + "; echo __ENDE__; sleep 600")

    def _tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def screen(self):
        return self._tmux("capture-pane", "-p", "-t", "t")

    def keys(self, *keys):
        self._tmux("send-keys", "-t", "t", *keys)

    def wait_for(self, pattern, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            s = self.screen()
            if re.search(pattern, s):
                return s
            time.sleep(0.05)
        raise AssertionError(f"not on screen within {timeout}s: {pattern!r}\n{self.screen()}")

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
