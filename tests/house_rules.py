"""Checks the include rules of the source tree and prints every break of them:

- operating-system headers only in src/platform/ (and in tests/windows/,
  whose programs stand in for outside Windows tools in the tests under wine,
  and in the platform variants of the test helpers, *_posix.cpp, *_win32.*);
- no #ifdef _WIN32 outside src/platform/;
- a room includes only itself, the rooms it uses and what they use in turn,
  as CMakeLists.txt declares them (sondrel_room) and the build writes them
  to rooms.txt: from top to bottom app, inventory, convert, console,
  runstate | mpeg, id3 | platform. The library (mpeg, id3) never sees
  program code; sondrel-info (tools) stands above the library beside the
  program. Nothing points up: the batch and its queue work on plain
  conversion records that the inventory's plan makes. Unit tests may also
  include the shared test helpers;
- one member prefix: a data member of a class is named with "F" in front
  (FName), as the program's established names are (their "f" fields keep
  theirs); a name with a trailing underscore (name_) is not used;
- the C++ files are formatted as .clang-format says (clang-format -i FILE
  puts a file right).

Usage: house_rules.py ROOMS_FILE [SOURCE_DIR], ROOMS_FILE the build's
rooms.txt; exit status 1 when a rule is broken."""

import os
import re
import shutil
import subprocess
import sys


def read_rooms(path):
    """For each room folder ("src/id3"), the folders ("platform") its code
    may include besides its own, from the lines "room folder uses..." of the
    build's rooms file: the rooms of the folder use them, or what they use
    reaches them."""
    folder_of, uses = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            folder_of[words[0]] = words[1]
            uses[words[0]] = words[2:]

    def reached(room, seen):
        for used in uses.get(room, []):
            if used not in seen:
                seen.add(used)
                reached(used, seen)
        return seen

    allowed = {}
    for room, folder in folder_of.items():
        names = {folder_of[r].split("/")[-1] for r in reached(room, set()) if r in folder_of}
        allowed.setdefault(folder, set()).update(names)
    return allowed


OS_HEADER = re.compile(
    r"#\s*include\s*<(unistd\.h|sys/[^>]+|termios\.h|fcntl\.h|windows\.h|winsock2?\.h|"
    r"shellapi\.h|shlobj\.h|io\.h|direct\.h|process\.h|pthread\.h|dirent\.h|poll\.h|signal\.h|"
    r"spawn\.h|iconv\.h|langinfo\.h|pwd\.h|grp\.h|dlfcn\.h|sched\.h|semaphore\.h|mntent\.h|"
    r"wait\.h|syslog\.h|linux/[^>]+|asm/[^>]+|netinet/[^>]+|arpa/[^>]+)>")
WIN32_SWITCH = re.compile(r"#\s*(if|ifdef|ifndef|elif)\b.*\b_WIN(32|64)\b")
LOCAL_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
TRAILING_UNDERSCORE = re.compile(r"\b[A-Za-z][A-Za-z0-9]*_\b")
COMMENT_OR_TEXT = re.compile(r'//.*|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')
SOURCE_SUFFIXES = (".cpp", ".h", ".cc", ".hpp")


def folder_of(rel, allowed):
    """The room folder a file lies in, or None for files outside every room."""
    folder = rel.rsplit("/", 1)[0] if "/" in rel else ""
    return folder if folder in allowed else None


# Stand-ins for outside Windows programs (ffmpeg.exe under wine): not part of
# the system, they talk to Windows directly. The test helpers follow the
# platform's pattern: a variant of a helper (stdin_feed_posix.cpp,
# temp_folder_win32.h) may call the system it is named for.
OS_ALLOWED = ("src/platform/", "tests/windows/")
HELPER_VARIANT = re.compile(r"^tests/helpers/[a-z0-9_]+_(posix|win32)\.(cpp|h)$")


def check_file(rel, text, allowed):
    problems = []
    folder = folder_of(rel, allowed)
    room = folder.split("/")[-1] if folder else None
    os_allowed = rel.startswith(OS_ALLOWED) or bool(HELPER_VARIANT.match(rel))
    for number, line in enumerate(text.splitlines(), 1):
        where = "%s:%d: " % (rel, number)
        if OS_HEADER.search(line) and not os_allowed:
            problems.append(where + "operating-system header outside src/platform/: " + line.strip())
        if WIN32_SWITCH.search(line) and not os_allowed:
            problems.append(where + "platform switch outside src/platform/: " + line.strip())
        code = COMMENT_OR_TEXT.sub("", line)
        if not code.lstrip().startswith("#") and TRAILING_UNDERSCORE.search(code):
            problems.append(where + "member named with a trailing underscore, not with F: " +
                            TRAILING_UNDERSCORE.search(code).group(0))
        m = LOCAL_INCLUDE.search(line)
        if not m or room is None:
            continue
        target = m.group(1)
        if ".." in target.split("/"):
            problems.append(where + "include by a relative path: " + target)
            continue
        used = target.split("/")[0] if "/" in target else room
        if used == room or used in allowed[folder]:
            continue
        if used == "helpers" and rel.endswith("_test.cpp"):
            continue  # unit tests use the shared test helpers
        problems.append(where + "%s/ may not include %s" % (room, target))
    return problems


# Debian 12's clang-format, which formatted the tree; another version
# formats a few constructs differently.
CLANG_FORMATS = ("clang-format-14", "clang-format")


def formatting_problems(root, rels):
    """One line for each file that clang-format would change."""
    tool = next((t for t in CLANG_FORMATS if shutil.which(t)), None)
    if tool is None:
        return ["clang-format is not installed (scripts/setup.sh installs it)"]
    unformatted = {}
    for i in range(0, len(rels), 100):
        res = subprocess.run([tool, "--dry-run", "--Werror", "--style=file"] + rels[i:i + 100],
                             cwd=root, capture_output=True, text=True)
        for line in res.stderr.splitlines():
            m = re.match(r"(.+?):(\d+):\d+: (error|warning): ", line)
            if m and m.group(1) not in unformatted:
                unformatted[m.group(1)] = m.group(2)
    return ["%s:%s: not formatted as .clang-format says (clang-format -i %s)" % (f, n, f)
            for f, n in sorted(unformatted.items())]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    allowed = read_rooms(sys.argv[1])
    root = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    problems = []
    checked = []
    for top in ("src", "tests", "fuzz", "bench"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    problems += check_file(rel, f.read(), allowed)
                checked.append(rel)
    if not checked:
        print("no source files found below " + root)
        return 1
    problems += formatting_problems(root, checked)
    for p in problems:
        print(p)
    print("%d files checked, %d problems" % (len(checked), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
