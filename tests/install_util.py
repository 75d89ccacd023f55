"""Helpers for the installation tests: the build's version, a kept
install_manifest.txt, and a small tree for one real conversion."""

import os

from e2e_support import BUILD
from harmonise_util import make_mp3

MANIFEST = os.path.join(BUILD, "install_manifest.txt")


class KeptManifest:
    """Installing from the build rewrites its install_manifest.txt; the one of
    the developer's own installation must survive the test."""

    def __enter__(self):
        self.saved = None
        if os.path.exists(MANIFEST):
            with open(MANIFEST, "rb") as f:
                self.saved = f.read()
        return self

    def __exit__(self, *exc):
        if self.saved is None:
            if os.path.exists(MANIFEST):
                os.remove(MANIFEST)
        else:
            with open(MANIFEST, "wb") as f:
                f.write(self.saved)


def book(root):
    """One book of three files, one of them at other rates: (input folder,
    relative path of the file to convert, target rates)."""
    inp = os.path.join(root, "Hörbücher")
    for name, kbit, hz in (("01.mp3", 128, 44100), ("02.mp3", 128, 44100), ("03.mp3", 64, 22050)):
        make_mp3(os.path.join(inp, "Der Hund", name), kbit, hz)
    return inp, os.path.join("Der Hund", "03.mp3"), (128, 44100)


def files_and_links(root):
    """Every file and link below root (relative paths), folders left out."""
    found = []
    for dirpath, dirs, names in os.walk(root):
        found += [os.path.relpath(os.path.join(dirpath, n), root) for n in names]
        found += [os.path.relpath(os.path.join(dirpath, d), root) for d in dirs
                  if os.path.islink(os.path.join(dirpath, d))]
    return sorted(found)

