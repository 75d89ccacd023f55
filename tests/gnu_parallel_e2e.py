"""One library spread over two machines with GNU parallel, as the README
shows it: two ssh "hosts" on the loopback address (an sshd of this test on
each of two free ports, with throw-away keys), a job per book folder that
makes its own output folder, each job's report and exit status; the outputs
and the merged report are those of one local run."""

import glob
import json
import os
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import base_env, digests, make_mp3, program, run, temp_folder  # noqa: E402

SSHD = "/usr/sbin/sshd"
BOOKS = ["Buch %02d" % n for n in range(1, 11)] + ["Hörbuch Ä", "Krimi's \"Ende\""]

# The job of the README's recipe, with this build's sondrel.
JOB = ("mkdir -p out/{} berichte && %s in/{} out/{} -O:1 -E:berichte/{}.log "
       "-R:berichte/{}.jsonl -X -J:2")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def reachable(port, until):
    while time.time() < until:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5) as s:
                return s.recv(4).startswith(b"SSH")
        except OSError:
            time.sleep(0.1)
    return False


def report_lines(paths):
    """(file objects by input path, summaries) of the reports at `paths`."""
    files, summaries = {}, []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                o = json.loads(line)
                if o["type"] == "file":
                    files[o["input"]] = o
                else:
                    summaries.append(o)
    return files, summaries


class TwoHosts(unittest.TestCase):
    def setUp(self):
        for tool in (SSHD, "ssh", "ssh-keygen", "parallel"):
            if shutil.which(tool) is None:
                self.skipTest(tool + " is missing (openssh-server, parallel)")
        if os.geteuid() != 0:
            self.skipTest("the sshd of the test logs in as root")
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.keys = os.path.join(self.root, "keys")
        os.mkdir(self.keys, 0o700)
        for name in ("host", "user"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(self.keys, name)], check=True)
        shutil.copy(os.path.join(self.keys, "user.pub"), os.path.join(self.keys, "authorized"))
        # sshd wants its privilege separation folder.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        config = os.path.join(self.root, "ssh_config")
        with open(config, "w") as cfg:
            for host in ("alpha", "beta"):
                port = self.start_sshd(host)
                cfg.write("Host %s\n  HostName 127.0.0.1\n  Port %d\n  User root\n"
                          "  IdentityFile %s\n  IdentitiesOnly yes\n  BatchMode yes\n"
                          "  StrictHostKeyChecking no\n  UserKnownHostsFile /dev/null\n"
                          "  LogLevel ERROR\n" % (host, port, os.path.join(self.keys, "user")))
        self.ssh = "ssh -F " + config

    def start_sshd(self, host):
        port = free_port()
        config = os.path.join(self.root, "sshd_%s" % host)
        with open(config, "w") as f:
            f.write("ListenAddress 127.0.0.1\nPort %d\nHostKey %s\nAuthorizedKeysFile %s\n"
                    "PermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                    "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                    "PidFile %s.pid\nAcceptEnv LANG\n"
                    % (port, os.path.join(self.keys, "host"), os.path.join(self.keys, "authorized"),
                       config))
        said = open(config + ".said", "w+")
        self.addCleanup(said.close)
        sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdout=said, stderr=said)
        self.addCleanup(sshd.wait)
        self.addCleanup(sshd.terminate)
        if not reachable(port, time.time() + 10):
            sshd.terminate()
            sshd.wait()
            said.seek(0)
            self.skipTest("sshd does not run here: " + said.read()[-300:])
        return port

    def library(self):
        """12 books: most with a file to convert, some with one that is no
        MP3 stream, one all conforming."""
        inp = os.path.join(self.root, "in")
        for n, book in enumerate(BOOKS):
            folder = os.path.join(inp, book)
            for name in ("01.mp3", "02.mp3"):
                make_mp3(os.path.join(folder, name), 128, 44100, 0.5, frequency=300 + 40 * n)
            if n != 4:
                make_mp3(os.path.join(folder, "03 Ü.mp3"), 64, 22050, 0.5, frequency=500 + 40 * n)
            if n % 5 == 2:
                with open(os.path.join(folder, "kaputt.mp3"), "wb") as f:
                    f.write(b"kein MP3" * 100)
        # Left alone by the local run at level 2, and no job's book.
        make_mp3(os.path.join(inp, "lose.mp3"), 64, 22050, 0.5)
        return inp

    def test_jobs_on_two_hosts_give_the_outputs_and_report_of_one_local_run(self):
        inp = self.library()
        local = os.path.join(self.root, "lokal")
        os.mkdir(local)
        res = run([inp, local, "-E:" + os.path.join(self.root, "lokal.log"),
                   "-R:" + os.path.join(self.root, "lokal.jsonl"), "-X", "-J:4"])
        self.assertEqual(res.returncode, 1, res.stdout.decode())

        joblog = os.path.join(self.root, "jobs.log")
        books = subprocess.run(["find", "in", "-mindepth", "1", "-maxdepth", "1", "-type", "d",
                                "-printf", "%f\\0"], cwd=self.root, capture_output=True,
                               check=True).stdout
        res = subprocess.run(["parallel", "-0", "--ssh", self.ssh, "-S", "2/alpha,2/beta",
                              "--workdir", self.root, "--joblog", joblog, "--env", "LANG",
                              JOB % program()], input=books, cwd=self.root,
                             capture_output=True, env=base_env(), timeout=600)
        broken = [b for n, b in enumerate(BOOKS) if n % 5 == 2]
        # parallel's status counts the jobs that failed: those whose -X said 1.
        self.assertEqual(res.returncode, len(broken), res.stderr.decode()[-2000:])
        with open(joblog) as f:
            rows = [line.rstrip("\n").split("\t") for line in f][1:]
        self.assertEqual(len(rows), len(BOOKS))
        self.assertEqual({r[1] for r in rows}, {"alpha", "beta"}, "both hosts took jobs")

        self.assertEqual(digests(os.path.join(self.root, "out")), digests(local))
        self.assertEqual(sorted(os.listdir(os.path.join(self.root, "out"))), sorted(BOOKS))

        merged = os.path.join(self.root, "bericht.jsonl")
        with open(merged, "wb") as out:
            for path in sorted(glob.glob(os.path.join(self.root, "berichte", "*.jsonl"))):
                with open(path, "rb") as f:
                    out.write(f.read())
        files, summaries = report_lines([merged])
        local_files, (local_summary,) = report_lines([os.path.join(self.root, "lokal.jsonl")])
        self.assertEqual(len(summaries), len(BOOKS))
        # The same objects, the outputs in the other output folder.
        for o in local_files.values():
            if o["output"] is not None:
                o["output"] = os.path.join(self.root, "out") + o["output"][len(local):]
        self.assertEqual(files, local_files)
        for counter in ("found", "converted", "failed"):
            self.assertEqual(sum(s[counter] for s in summaries), local_summary[counter], counter)
        self.assertEqual(sorted(s["status"] for s in summaries),
                         [0] * (len(BOOKS) - len(broken)) + [1] * len(broken))


if __name__ == "__main__":
    unittest.main(verbosity=2)
