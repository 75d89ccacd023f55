"""Bash completion of both programs: the switches they offer are those of
their help, values and files where a switch wants them, folders and MP3
files as arguments; driven through the completion function as bash calls
it, and once by Tab in an interactive bash."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import SOURCE, Tmux, base_env, temp_folder  # noqa: E402
from man_e2e import sondrel_help_options, sondrel_info_help_options  # noqa: E402

COMPLETIONS = os.path.join(SOURCE, "packaging", "bash-completion")

# Calls the completion function of $1 with the words behind it, as bash
# would, and prints what it offers, one a line, then the options it set.
DRIVER = r'''
. "$COMPLETIONS/$1"
shift
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
fn=$(complete -p "$1" | sed 's/.*-F \([^ ]*\) .*/\1/')
compopt() { printf 'compopt %s\n' "$*" >> "$OPTS"; }
"$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


class Completion(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup)
        self.d = os.path.join(self.root, "hier")
        os.mkdir(self.d)
        for folder in ("Hörbücher", "Hörspiele", "x-Ordner"):
            os.mkdir(os.path.join(self.d, folder))
        for name in ("Hörbuch.mp3", "lauf.log", "x.mp3", "x.MP3", "x.txt"):
            open(os.path.join(self.d, name), "w").close()

    def complete(self, program, *words):
        """What the completion of `program` offers for `words` (the last is
        being completed), sorted, and the compopt calls it made."""
        opts = os.path.join(self.root, "opts")
        if os.path.exists(opts):
            os.remove(opts)
        res = subprocess.run(["bash", "-c", DRIVER, "driver", program, program] + list(words),
                             cwd=self.d, capture_output=True, text=True,
                             env=base_env(COMPLETIONS=COMPLETIONS, OPTS=opts))
        self.assertEqual((res.returncode, res.stderr), (0, ""))
        offered = sorted(l for l in res.stdout.split("\n") if l)
        with open(opts) if os.path.exists(opts) else open(os.devnull) as f:
            return offered, f.read()

    def test_the_switches_offered_are_those_of_the_help(self):
        for program, help_options in (("sondrel", sondrel_help_options),
                                      ("sondrel-info", sondrel_info_help_options)):
            with self.subTest(program):
                offered, _ = self.complete(program, "-")
                self.assertEqual(set(offered), help_options())
        self.assertEqual(self.complete("sondrel", "-R")[0], ["-R:"])
        self.assertIn("-o nospace", self.complete("sondrel", "-R")[1])
        self.assertEqual(self.complete("sondrel", "--")[0], ["--version"])

    def test_values_files_and_folders_where_they_belong(self):
        cases = [  # program, words as bash splits them (at ':' too), offered
            ("sondrel", ["Hö"], ["Hörbücher", "Hörspiele"]),
            ("sondrel", ["x"], ["x-Ordner"]),
            ("sondrel", ["-E", ":", ""], sorted(os.listdir(self.d))),
            ("sondrel", ["-E", ":", "la"], ["lauf.log"]),
            ("sondrel", ["-r", ":", "x."], ["x.MP3", "x.mp3", "x.txt"]),
            ("sondrel", ["-R", ":"], sorted(os.listdir(self.d))),
            ("sondrel", ["-O", ":", ""], ["1", "2", "3"]),
            # Where COMP_WORDBREAKS holds no colon, the word stays whole.
            ("sondrel", ["-E:la"], ["-E:lauf.log"]),
            ("sondrel", ["-o:"], ["-o:1", "-o:2", "-o:3"]),
            ("sondrel", ["-J", ":", "6"], ["6", "60", "61", "62", "63", "64"]),
            ("sondrel", ["in", "-V", "x"], ["x-Ordner"]),
            ("sondrel-info", ["x"], ["x-Ordner", "x.MP3", "x.mp3"]),
            ("sondrel-info", ["--write", "v"], ["v1", "v2"]),
            ("sondrel-info", ["--remove", ""], ["both", "v1", "v2"]),
            ("sondrel-info", ["--id3v2-version", ""], ["3", "4"]),
            ("sondrel-info", ["--export-pictures", "x"], ["x-Ordner"]),
            ("sondrel-info", ["--chapters", "x."], ["x.MP3", "x.mp3", "x.txt"]),
            ("sondrel-info", ["--title", "x"], []),
            ("sondrel-info", ["--js"], ["--json"]),
        ]
        for program, words, offered in cases:
            with self.subTest(program=program, words=words):
                self.assertEqual(self.complete(program, *words)[0], offered)

    def test_tab_in_an_interactive_bash(self):
        term = Tmux(100, 10, env=base_env(PS1="$ "), cwd=self.d)
        self.addCleanup(term.close)
        term.start(["bash", "--norc", "--noprofile", "-i"])
        term.wait_text("$")
        # The completion is the command's name's: a stand-in shows the arguments.
        term.send_text("sondrel() { printf '<%%s>' \"$@\"; echo; }; . '%s'"
                       % os.path.join(COMPLETIONS, "sondrel"))
        term.send("Enter")
        term.send_text("sondrel Hörb")
        term.send("Tab")
        term.send_text(" -E:la")
        term.send("Tab")
        term.send_text(" -R")
        term.send("Tab")
        term.send_text("b")
        term.send("Enter")
        term.wait_text("<Hörbücher/><-E:lauf.log><-R:b>")


if __name__ == "__main__":
    unittest.main(verbosity=2)
