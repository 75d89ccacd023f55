"""The manual pages: groff and man render them without a warning, and the
switches under OPTIONS are exactly those the programs' own help lists."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import BUILD, base_env, program, project_version, run  # noqa: E402

# A switch as help texts and pages write it: -E:, -O:, -?, -h, -0, --json ...
SWITCH = re.compile(r"(?<![\w-])--?[A-Za-z0-9?](?:[A-Za-z0-9-]*[A-Za-z0-9])?:?")


def page(name):
    """The page as the build made it from man/, with the project's version."""
    return os.path.join(BUILD, "man", name + ".1")


def page_options(name):
    """Switches named by the .TP tags of the OPTIONS section."""
    with open(page(name)) as f:
        lines = f.read().split("\n")
    found, inside = set(), False
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            inside = line.split(None, 1)[1].strip('"') in ("OPTIONS", "OPTIONEN")
        elif inside and line == ".TP":
            found |= set(SWITCH.findall(lines[i + 1].replace("\\-", "-")))
    return found


def help_text(*args, name):
    return run(list(args), exe=program(name), stdin=None, timeout=30).stdout.decode()


def sondrel_info_help_options():
    """The first column of the option lines of `sondrel-info --help`."""
    text = help_text("--help", name="sondrel-info")
    options = text.split("Options:", 1)[1]
    return {s for m in re.finditer(r"^ {2}(-\S+)", options, re.M) for s in SWITCH.findall(m.group(1))}


def sondrel_help_options():
    """The switches of the syntax of sondrel's help (its line and those
    indented below it)."""
    lines = help_text("-?", name="sondrel").splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("Syntax:"))
    syntax = [lines[start]]
    for line in lines[start + 1:]:
        if not line.startswith(" "):
            break
        syntax.append(line)
    return set(SWITCH.findall(" ".join(syntax)))


class Pages(unittest.TestCase):
    def test_render_without_warnings(self):
        for name, marker in (("sondrel", "Hörbücher"), ("sondrel-info", "--json")):
            with self.subTest(name):
                res = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-P-cbou", page(name)],
                                     capture_output=True, env=base_env())
                self.assertEqual((res.returncode, res.stderr.decode()), (0, ""))
                # Umlauts are escapes; an unknown one would be dropped silently.
                self.assertIn(marker, res.stdout.decode())
                self.assertIn("Sondrel " + project_version(), res.stdout.decode())
                # As lintian and a user's man see them: the installed, gzipped page.
                res = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                      os.path.join(BUILD, "install", name + ".1.gz")],
                                     capture_output=True, env=base_env())
                self.assertEqual((res.returncode, res.stderr.decode()), (0, ""))

    def test_options_agree_with_help(self):
        for name, from_help, expected in (
                ("sondrel", sondrel_help_options, {"-E:", "-O:", "-J:", "-V", "-F", "-?", "-H"}),
                ("sondrel-info", sondrel_info_help_options, {"-h", "--help", "--version", "--json"})):
            with self.subTest(name):
                listed = from_help()
                self.assertLessEqual(expected, listed, "the help was not read")
                self.assertEqual(page_options(name), listed)


if __name__ == "__main__":
    unittest.main(verbosity=2)
