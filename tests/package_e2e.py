"""The Debian packages: built by scripts/build_deb.sh from the release build,
their control fields and file lists, lintian without errors, and the
packages installed into a throw-away root with dpkg, the programs run there,
the library's examples built there through pkg-config and find_package, and
removed again."""

import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (BUILD, SOURCE, base_env, files_and_links, library_folder,  # noqa: E402
                         project_version, rates, run, small_book, summary, temp_folder, text_of)

EXE, DOC, LINK = 0o755, 0o644, "link"
# librillwerk's folder in the package, below /usr.
LIBDIR = "usr/" + library_folder()
# Every file and link of the package: kind (mode or link) and link target.
EXPECTED = {
    "usr/bin/sondrel": (LINK, "../lib/sondrel/sondrel"),
    "usr/bin/sondrel-info": (EXE, None),
    "usr/lib/sondrel/sondrel": (EXE, None),
    "usr/lib/sondrel/ffmpeg": (LINK, "../../bin/ffmpeg"),
    "usr/share/man/man1/sondrel.1.gz": (DOC, None),
    "usr/share/man/man1/sondrel-info.1.gz": (DOC, None),
    "usr/share/doc/sondrel/copyright": (DOC, None),
    "usr/share/doc/sondrel/changelog.gz": (DOC, None),
    "usr/share/bash-completion/completions/sondrel": (DOC, None),
    "usr/share/bash-completion/completions/sondrel-info": (DOC, None),
}


def output(*cmd, **kw):
    res = subprocess.run(list(cmd), capture_output=True, text=True, **kw)
    assert res.returncode == 0, f"{cmd}: {res.stdout}{res.stderr}"
    return res.stdout


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = temp_folder(cls.addClassCleanup, 0o755)
        printed = output(os.path.join(SOURCE, "scripts", "build_deb.sh"), "--build", BUILD,
                         "--out", os.path.join(cls.tmp, "paket")).strip().split("\n")
        cls.dev, cls.deb = printed[-2:]
        cls.arch = output("dpkg", "--print-architecture").strip()

    def test_name_and_control_fields(self):
        version = project_version()
        self.assertEqual(os.path.basename(self.deb), f"sondrel_{version}_{self.arch}.deb")
        fields = dict(line.split(": ", 1) for line in output(
            "dpkg-deb", "-f", self.deb, "Package", "Version", "Architecture", "Depends").splitlines())
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]),
                         ("sondrel", version, self.arch))
        depends = {re.match(r"[\w.+-]+", d.strip()).group(0) for d in fields["Depends"].split(",")}
        # The encoder, and what dpkg-shlibdeps found the programs linked to.
        self.assertLessEqual({"ffmpeg", "libc6", "libstdc++6"}, depends)

    def test_file_list_owners_and_modes(self):
        tar = tarfile.open(fileobj=io.BytesIO(subprocess.run(
            ["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True, check=True).stdout))
        found = {}
        for m in tar.getmembers():
            name = m.name[2:] if m.name.startswith("./") else m.name
            self.assertEqual((m.uid, m.gid, m.uname, m.gname), (0, 0, "root", "root"), name)
            if m.isdir():
                self.assertEqual(m.mode & 0o7777, 0o755, name)
            else:
                found[name] = (LINK, m.linkname) if m.issym() else (m.mode & 0o7777, None)
        self.assertEqual(found, EXPECTED)
        # The pages in the package are the ones in the source tree, with the
        # project's version.
        for page in ("sondrel.1", "sondrel-info.1"):
            packed = gzip.decompress(tar.extractfile("./usr/share/man/man1/" + page + ".gz").read())
            with open(os.path.join(SOURCE, "man", page), "rb") as f:
                source = f.read().replace(b"@PROJECT_VERSION@", project_version().encode())
            self.assertEqual(packed, source, page)

    def test_the_library_package_holds_what_a_developer_builds_with(self):
        version = project_version()
        self.assertEqual(os.path.basename(self.dev), f"librillwerk-dev_{version}_{self.arch}.deb")
        fields = dict(line.split(": ", 1) for line in output(
            "dpkg-deb", "-f", self.dev, "Package", "Version", "Architecture", "Section",
            "Depends").splitlines())
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"],
                          fields["Section"]), ("librillwerk-dev", version, self.arch, "libdevel"))
        self.assertNotIn("ffmpeg", fields["Depends"])
        tar = tarfile.open(fileobj=io.BytesIO(subprocess.run(
            ["dpkg-deb", "--fsys-tarfile", self.dev], capture_output=True, check=True).stdout))
        found = {}
        for m in tar.getmembers():
            self.assertEqual((m.uid, m.gid), (0, 0), m.name)
            if not m.isdir():
                found[m.name[2:]] = m.mode & 0o7777
        self.assertEqual(set(found.values()), {DOC})
        headers = {f for f in found if f.startswith("usr/include/")}
        self.assertTrue(all(f.startswith("usr/include/rillwerk/") for f in headers), headers)
        self.assertLessEqual({"usr/include/rillwerk/rillwerk.h", "usr/include/rillwerk/version.h",
                              "usr/include/rillwerk/platform/stream.h"}, headers)
        self.assertEqual(set(found) - headers, {
            LIBDIR + "/librillwerk.a", LIBDIR + "/pkgconfig/rillwerk.pc",
            LIBDIR + "/cmake/Rillwerk/RillwerkConfig.cmake",
            LIBDIR + "/cmake/Rillwerk/RillwerkConfigVersion.cmake",
            LIBDIR + "/cmake/Rillwerk/RillwerkTargets.cmake",
            LIBDIR + "/cmake/Rillwerk/RillwerkTargets-release.cmake",
            "usr/share/doc/librillwerk-dev/copyright", "usr/share/doc/librillwerk-dev/changelog.gz"})

    def test_lintian_finds_no_error_and_no_warning(self):
        res = subprocess.run(["lintian", "--fail-on", "warning", self.deb, self.dev],
                             capture_output=True, text=True)
        errors = [l for l in res.stdout.splitlines() if l[:2] in ("E:", "W:")]
        self.assertEqual((res.returncode, errors), (0, []), res.stdout + res.stderr)

    def test_programs_are_hardened_as_debian_builds_them(self):
        tar = tarfile.open(fileobj=io.BytesIO(subprocess.run(
            ["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True, check=True).stdout))
        unpacked = os.path.join(self.tmp, "ausgepackt")
        for binary in ("usr/lib/sondrel/sondrel", "usr/bin/sondrel-info"):
            with self.subTest(binary):
                tar.extract("./" + binary, unpacked)
                path = os.path.join(unpacked, binary)
                dynamic = output("readelf", "-d", "-W", path)
                self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW")
                self.assertIn("GNU_RELRO", output("readelf", "-l", "-W", path))
                imported = output("nm", "-D", "--undefined-only", path)
                self.assertIn("__stack_chk_fail", imported)
                self.assertRegex(imported, r"__\w+_chk\b(?<!stack_chk)")
        # lintian's informational tags included: none about hardening.
        res = subprocess.run(["lintian", "-I", self.deb], capture_output=True, text=True)
        self.assertEqual([l for l in res.stdout.splitlines() if "hardening" in l], [], res.stdout)

    def test_a_build_without_the_hardening_flags_is_not_packaged(self):
        plain = os.path.join(self.tmp, "ungehaertet")
        output("cmake", "-S", SOURCE, "-B", plain, "-DCMAKE_BUILD_TYPE=Release",
               "-DSONDREL_DEB_BUILDFLAGS=OFF", "-DBUILD_TESTING=OFF")
        res = subprocess.run([os.path.join(SOURCE, "scripts", "build_deb.sh"), "--build", plain,
                              "--out", os.path.join(self.tmp, "nichts")], capture_output=True,
                             text=True)
        self.assertEqual(res.returncode, 1)
        self.assertIn("not built with the hardening flags of dpkg-buildflags", res.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "nichts")))

    def test_installed_into_a_root_runs_and_is_removed(self):
        root = os.path.join(self.tmp, "wurzel")
        os.makedirs(os.path.join(root, "var", "lib", "dpkg", "updates"))
        os.makedirs(os.path.join(root, "usr", "bin"))
        open(os.path.join(root, "var", "lib", "dpkg", "status"), "w").close()
        # The encoder the package depends on, standing in for Debian's ffmpeg.
        os.symlink("/usr/bin/ffmpeg", os.path.join(root, "usr", "bin", "ffmpeg"))
        dpkg = ["dpkg", "--root=" + root, "--force-depends"]
        output(*dpkg, "-i", self.deb)

        for binary in ("usr/lib/sondrel/sondrel", "usr/bin/sondrel-info"):
            sections = output("readelf", "-S", "-W", os.path.join(root, binary))
            self.assertNotIn(".symtab", sections, binary + " is not stripped")

        inp, converted, target = small_book(self.tmp)
        out = os.path.join(self.tmp, "Neu")
        os.mkdir(out)
        text = text_of(run([inp, out, "-E:" + os.path.join(self.tmp, "lauf.log")],
                           exe=os.path.join(root, "usr", "bin", "sondrel"), cwd="/"))
        self.assertEqual(summary(text), (3, 1, 0), text)
        self.assertEqual(rates(os.path.join(out, converted)), target)
        self.assertEqual(output(os.path.join(root, "usr", "bin", "sondrel-info"), "--version").strip(),
                         "sondrel-info " + project_version())

        # The library's examples build against the package, both ways, and run.
        output(*dpkg, "-i", self.dev)
        examples = os.path.join(self.tmp, "beispiele")
        shutil.copytree(os.path.join(SOURCE, "examples"), examples)
        output("make", "-C", examples, "-j4",
               env=base_env(PKG_CONFIG_PATH=os.path.join(root, LIBDIR, "pkgconfig")))
        by_cmake = os.path.join(self.tmp, "beispiele-cmake")
        output("cmake", "-S", examples, "-B", by_cmake,
               "-DCMAKE_PREFIX_PATH=" + os.path.join(root, "usr"))
        output("cmake", "--build", by_cmake, "-j4")
        for build in (examples, by_cmake):
            shown = output(os.path.join(build, "read_tags"), os.path.join(inp, converted))
            self.assertIn("bitrate: 64\nsamplerate: 22050\n", shown)

        output(*dpkg, "-r", "sondrel", "librillwerk-dev")
        self.assertEqual(files_and_links(os.path.join(root, "usr")), ["bin/ffmpeg"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
