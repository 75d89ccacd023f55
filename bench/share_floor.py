#!/usr/bin/python3
"""The floor of planning on a share: the least that a walk over a tree has
to ask of it, with a given number of requests under way: list every folder,
open each *.mp3, read its first 4 KiB, close it. Prints the seconds it took
and the number of files.

Usage: share_floor.py <folder> [requests under way, default 16]"""

import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor

HEAD = 4096


def head(path):
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        os.pread(fd, HEAD, 0)
    finally:
        os.close(fd)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    root = sys.argv[1]
    width = int(sys.argv[2]) if len(sys.argv) == 3 else 16
    start = time.monotonic()
    files = []
    with ThreadPoolExecutor(width) as pool:
        # Each level's folders are listed together, then every file is read.
        level = [root]
        while level:
            listings = list(pool.map(lambda f: (f, list(os.scandir(f))), level))
            level = []
            for folder, entries in listings:
                for e in entries:
                    if e.is_dir(follow_symlinks=False):
                        level.append(e.path)
                    elif e.name.lower().endswith(".mp3") and e.is_file(follow_symlinks=False):
                        files.append(e.path)
        for _ in pool.map(head, files):
            pass
    print("%.3f %d" % (time.monotonic() - start, len(files)))


if __name__ == "__main__":
    main()
