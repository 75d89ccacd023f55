"""Rillwerk as another program uses it: installed into a prefix of its own
(the library, its headers, the CMake package and rillwerk.pc, nothing of the
tree's inside), the examples built from outside the tree once through
find_package(Rillwerk) and once through pkg-config, run on files made here
with ffmpeg, and their output held against mutagen's reading of the same
files; and the tree taken into another project with add_subdirectory."""

import json
import os
import re
import shlex
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (BUILD, FFMPEG, SOURCE, KeptManifest, base_env, library_folder,  # noqa: E402
                         project_version, temp_folder)

# librillwerk's folder below a prefix.
LIBDIR = library_folder()
EXAMPLES = ("read_tags", "set_field", "export_cover", "list_chapters")
TITLE = "Kapitel Ü – Straße"

# What mutagen reads of a file: the fields, the stream, the cover, the chapters.
MUTAGEN = r"""
import json, sys, mutagen.mp3
f = mutagen.mp3.MP3(sys.argv[1])
t = f.tags
def text(key):
    return str(t[key].text[0]) if t is not None and key in t else ""
pics = t.getall("APIC") if t is not None else []
front = [p for p in pics if p.type == 3] or pics
chapters = []
for c in (t.getall("CHAP") if t is not None else []):
    chapters.append([c.start_time, c.end_time, c.element_id,
                     str(c.sub_frames["TIT2"].text[0]) if "TIT2" in c.sub_frames else ""])
print(json.dumps({
    "title": text("TIT2"), "artist": text("TPE1"), "album": text("TALB"), "track": text("TRCK"),
    "bitrate": f.info.bitrate // 1000, "samplerate": f.info.sample_rate,
    "channels": f.info.channels, "length": f.info.length,
    "version": t.version[1] if t is not None else 0,
    "cover": [front[0].mime, len(front[0].data)] if front else None,
    "cover_hex": front[0].data.hex() if front else "",
    "chapters": chapters,
    "frames": sorted(k for k in (t.keys() if t is not None else []) if not k.startswith("TIT2")),
}))
"""


class KeptDevManifest(KeptManifest):
    """The install of the library's component writes a manifest of its own."""

    PATH = os.path.join(BUILD, "install_manifest_dev.txt")


def check(cmd, **kw):
    res = subprocess.run(cmd, capture_output=True, text=True, errors="replace", **kw)
    assert res.returncode == 0, f"{cmd}:\n{res.stdout}{res.stderr}"
    return res.stdout


def mutagen_reading(path):
    return json.loads(check(["/usr/bin/python3", "-c", MUTAGEN, path]))


def milliseconds(text):
    h, m, s = text.split(":")
    return round((int(h) * 3600 + int(m) * 60 + float(s)) * 1000)


def make_files(folder):
    """An album track with a cover, an audio book with chapters (ffmpeg
    writes them from its metadata file), and a file without any tag."""
    cover = os.path.join(folder, "cover.png")
    check([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i", "testsrc=size=96x96",
           "-frames:v", "1", "-y", cover])
    track = os.path.join(folder, "track.mp3")
    check([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
           "-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-b:a", "160k",
           "-ar", "44100", "-ac", "2", "-c:v", "copy", "-id3v2_version", "3",
           "-metadata", "title=" + TITLE, "-metadata", "artist=Anna Muster",
           "-metadata", "album=Das Album", "-metadata", "track=4/12",
           "-metadata:s:v", "comment=Cover (front)", "-y", track])
    meta = os.path.join(folder, "chapters.txt")
    with open(meta, "w", encoding="utf-8") as f:
        f.write(";FFMETADATA1\ntitle=Hörbuch\n")
        for start, end, title in ((0, 1500, "Vorwort"), (1500, 4200, "Erstes Kapitel"),
                                  (4200, 6000, "Zweites Kapitel – Ende")):
            f.write(f"[CHAPTER]\nTIMEBASE=1/1000\nSTART={start}\nEND={end}\ntitle={title}\n")
    book = os.path.join(folder, "book.mp3")
    check([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=frequency=330:duration=6",
           "-i", meta, "-map_metadata", "1", "-map_chapters", "1", "-c:a", "libmp3lame",
           "-b:a", "64k", "-ar", "22050", "-ac", "1", "-y", book])
    bare = os.path.join(folder, "bare.mp3")
    check([FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=frequency=550:duration=2",
           "-c:a", "libmp3lame", "-b:a", "96k", "-ar", "48000", "-id3v2_version", "0",
           "-write_xing", "0", "-y", bare])
    return {"track": track, "book": book, "bare": bare}


class InstalledLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = temp_folder(cls.addClassCleanup, 0o755)
        cls.prefix = os.path.join(cls.tmp, "präfix")
        with KeptDevManifest():
            check(["cmake", "--install", BUILD, "--prefix", cls.prefix, "--component", "dev"])
        # Built from a copy outside the tree, so nothing of the tree is seen.
        cls.examples = os.path.join(cls.tmp, "examples")
        check(["cp", "-r", os.path.join(SOURCE, "examples"), cls.examples])
        env = base_env()
        cls.builds = {}
        by_cmake = os.path.join(cls.tmp, "by-cmake")
        check(["cmake", "-S", cls.examples, "-B", by_cmake, "-DCMAKE_PREFIX_PATH=" + cls.prefix,
               "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror"], env=env)
        check(["cmake", "--build", by_cmake, "-j4"], env=env)
        cls.builds["find_package"] = by_cmake
        by_pkg = os.path.join(cls.tmp, "by-pkg-config")
        check(["cp", "-r", cls.examples, by_pkg])
        check(["make", "-C", by_pkg, "-j4", "CXXFLAGS=-O2 -Wall -Wextra -Werror"],
              env=base_env(PKG_CONFIG_PATH=os.path.join(cls.prefix, LIBDIR, "pkgconfig")))
        cls.builds["pkg-config"] = by_pkg
        cls.files = make_files(cls.tmp)

    def run_example(self, build, name, *args, status=0):
        res = subprocess.run([os.path.join(self.builds[build], name)] + list(args),
                             capture_output=True, text=True, env=base_env(), timeout=60)
        self.assertEqual(res.returncode, status, f"{name} {args}: {res.stdout}{res.stderr}")
        return res.stdout

    def test_the_prefix_holds_the_library_and_nothing_of_the_tree(self):
        found = set()
        for root, _, names in os.walk(self.prefix):
            for name in names:
                found.add(os.path.relpath(os.path.join(root, name), self.prefix))
        for needed in (LIBDIR + "/librillwerk.a", "include/rillwerk/rillwerk.h",
                       "include/rillwerk/version.h", "include/rillwerk/mpeg/mp3_file.h",
                       "include/rillwerk/id3/id3v2_pictures.h", "include/rillwerk/platform/stream.h",
                       LIBDIR + "/cmake/Rillwerk/RillwerkConfig.cmake",
                       LIBDIR + "/cmake/Rillwerk/RillwerkConfigVersion.cmake",
                       LIBDIR + "/cmake/Rillwerk/RillwerkTargets.cmake",
                       LIBDIR + "/pkgconfig/rillwerk.pc"):
            self.assertIn(needed, found)
        outside = [f for f in found
                   if not re.match(r"(include/rillwerk/|lib/|share/doc/librillwerk-dev/)", f)]
        self.assertEqual(outside, [], "only the library's files, below include/rillwerk and lib")
        # The programs are another component; the tree's private headers stay home.
        self.assertFalse([f for f in found if "temp_file" in f or f.startswith("bin/")])

    def test_every_header_compiles_alone_and_the_version_is_the_projects(self):
        include = os.path.join(self.prefix, "include")
        headers = []
        for root, _, names in os.walk(os.path.join(include, "rillwerk")):
            headers += [os.path.relpath(os.path.join(root, n), include) for n in names]
        self.assertGreater(len(headers), 20)
        for header in sorted(headers):
            with open(os.path.join(include, header), encoding="utf-8") as f:
                text = f.read()
            # Their own includes name the installed place, nothing else.
            for included in re.findall(r'#include ["<]([^">]+)[">]', text):
                if "/" in included:
                    self.assertTrue(included.startswith("rillwerk/"), f"{header}: {included}")
            check(["g++", "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
                   "-I" + include, "-x", "c++", "-"], input=f"#include <{header}>\n")
        program = os.path.join(self.tmp, "version")
        check(["g++", "-std=c++17", "-I" + include, "-x", "c++", "-o", program, "-"],
              input="#include <rillwerk/version.h>\n#include <cstdio>\nint main() {\n"
                    "std::printf(\"%d.%d.%d %s\", RILLWERK_VERSION_MAJOR, RILLWERK_VERSION_MINOR,"
                    " RILLWERK_VERSION_PATCH, RILLWERK_VERSION_STRING); }\n")
        major, minor = project_version().split(".")
        self.assertEqual(check([program]), f"{int(major)}.{int(minor)}.0 {project_version()}")
        # pkg-config tells the same version and the prefix it was installed to.
        env = base_env(PKG_CONFIG_PATH=os.path.join(self.prefix, LIBDIR, "pkgconfig"))
        self.assertEqual(check(["pkg-config", "--modversion", "rillwerk"], env=env).strip(),
                         project_version())
        # pkgconf escapes each byte of a name that is not ASCII.
        cflags = subprocess.run(["pkg-config", "--cflags", "rillwerk"], capture_output=True,
                                env=env, check=True).stdout.decode("latin-1")
        words = [w.encode("latin-1").decode() for w in shlex.split(cflags)]
        self.assertEqual([w[:2] for w in words], ["-I"])
        self.assertEqual(os.path.realpath(words[0][2:]), os.path.realpath(include))

    def test_the_static_library_goes_into_a_shared_object_of_the_consumer(self):
        # A plugin, or a consumer's own shared library, links librillwerk.a.
        include, lib = os.path.join(self.prefix, "include"), os.path.join(self.prefix, LIBDIR)
        plugin = os.path.join(self.tmp, "plugin.so")
        check(["g++", "-std=c++17", "-shared", "-fPIC", "-I" + include, "-x", "c++", "-",
               "-o", plugin, "-L" + lib, "-lrillwerk"],
              input="#include <rillwerk/rillwerk.h>\nextern \"C\" int Bitrate(const char* path) "
                    "{\n  rillwerk::TMP3File file;\n  file.ReadFromFile(path);\n"
                    "  return file.Bitrate();\n}\n")
        res = subprocess.run(["/usr/bin/python3", "-c",
                              "import ctypes, sys\nlib = ctypes.CDLL(sys.argv[1])\n"
                              "print(lib.Bitrate(sys.argv[2].encode()))", plugin,
                              self.files["track"]], capture_output=True, text=True)
        self.assertEqual((res.returncode, res.stdout.strip()), (0, "160"), res.stderr)

    def test_read_tags_tells_what_mutagen_reads(self):
        for build in self.builds:
            for name, path in self.files.items():
                with self.subTest(build=build, file=name):
                    seen = dict(line.split(": ", 1) for line in
                                self.run_example(build, "read_tags", path).splitlines())
                    expected = mutagen_reading(path)
                    for field in ("title", "artist", "album"):
                        self.assertEqual(seen[field], expected[field], field)
                    # Without a track in either tag it is ID3v1's "no track", 0.
                    self.assertEqual(seen["track"], expected["track"] or "0")
                    for field in ("bitrate", "samplerate", "channels"):
                        self.assertEqual(int(seen[field]), expected[field], field)
                    self.assertLess(abs(int(seen["duration"]) - expected["length"]), 1)
                    cover = expected["cover"]
                    self.assertEqual(seen["cover"],
                                     f"{cover[0]}, {cover[1]} bytes" if cover else "none")
        self.assertEqual(mutagen_reading(self.files["track"])["title"], TITLE)

    def test_set_field_writes_back_what_mutagen_then_reads(self):
        cases = (("track", "title", "Neuer Titel – ß", 3),   # the file's own version stays
                 ("bare", "artist", "Jemand Neues", 4))       # a new tag is version 2.4
        for build in self.builds:
            for name, field, value, version in cases:
                with self.subTest(build=build, file=name, field=field):
                    path = os.path.join(self.tmp, f"{build}-{name}.mp3")
                    check(["cp", self.files[name], path])
                    before = mutagen_reading(path)
                    self.run_example(build, "set_field", path, field, value)
                    after = mutagen_reading(path)
                    key = {"title": "title", "artist": "artist"}[field]
                    self.assertEqual(after[key], value)
                    self.assertEqual(after["version"], version)
                    for other in ("title", "artist", "album", "track", "cover", "bitrate"):
                        if other != key:
                            self.assertEqual(after[other], before[other], other)
        self.run_example("find_package", "set_field", self.files["bare"], "colour", "x", status=2)
        self.run_example("find_package", "set_field", os.path.join(self.tmp, "missing.mp3"),
                         "title", "x", status=1)

    def test_export_cover_writes_the_picture_bytes(self):
        expected = mutagen_reading(self.files["track"])
        for build in self.builds:
            with self.subTest(build=build):
                out = self.run_example(build, "export_cover", self.files["track"],
                                       os.path.join(self.tmp, build + "-cover")).strip()
                self.assertEqual(out, os.path.join(self.tmp, build + "-cover.png"))
                with open(out, "rb") as f:
                    self.assertEqual(f.read().hex(), expected["cover_hex"])
                self.run_example(build, "export_cover", self.files["bare"],
                                 os.path.join(self.tmp, "none"), status=1)

    def test_list_chapters_tells_the_chapters_mutagen_reads(self):
        expected = mutagen_reading(self.files["book"])["chapters"]
        self.assertEqual(len(expected), 3)
        for build in self.builds:
            with self.subTest(build=build):
                lines = self.run_example(build, "list_chapters", self.files["book"]).splitlines()
                seen = []
                for line in lines:
                    start, end, element, title = line.split(" ", 3)
                    seen.append([milliseconds(start), milliseconds(end), element, title])
                self.assertEqual(seen, sorted(expected))
                self.assertEqual(self.run_example(build, "list_chapters", self.files["bare"]), "")


class HeaderStaging(unittest.TestCase):
    """The step that stages the public headers: a header that includes one
    of the library's headers not among the public ones stops it, for
    installed it would not compile."""

    def stage(self, source, headers):
        stage = os.path.join(source, "..", "stage")
        return subprocess.run(["cmake", "-DSOURCE=" + source, "-DSTAGE=" + stage,
                               "-DHEADERS=" + ",".join(headers), "-P",
                               os.path.join(SOURCE, "cmake", "stage_headers.cmake")],
                              capture_output=True, text=True), os.path.join(stage, "rillwerk")

    def test_includes_are_rewritten_and_a_missing_one_stops_the_staging(self):
        tmp = temp_folder(self.addCleanup, 0o755)
        source = os.path.join(tmp, "src")
        for folder in ("id3", "platform"):
            os.makedirs(os.path.join(source, folder))
        with open(os.path.join(source, "id3", "tag.h"), "w") as f:
            f.write('#pragma once\n#include <string>\n#include "platform/stream.h"\n')
        with open(os.path.join(source, "platform", "stream.h"), "w") as f:
            f.write("#pragma once\n")
        res, staged = self.stage(source, ["id3/tag.h", "platform/stream.h"])
        self.assertEqual(res.returncode, 0, res.stderr)
        with open(os.path.join(staged, "id3", "tag.h")) as f:
            self.assertEqual(f.read(), "#pragma once\n#include <string>\n"
                                       "#include <rillwerk/platform/stream.h>\n")
        with open(os.path.join(staged, "rillwerk.h")) as f:
            umbrella = f.read()
        self.assertIn("#include <rillwerk/id3/tag.h>", umbrella)
        self.assertNotIn("platform", umbrella)

        res, _ = self.stage(source, ["id3/tag.h"])
        self.assertNotEqual(res.returncode, 0)
        self.assertIn("id3/tag.h includes platform/stream.h", res.stderr)


class SharedLibrary(unittest.TestCase):
    def test_the_shared_build_has_a_soname_and_serves_the_examples(self):
        tmp = temp_folder(self.addCleanup, 0o755)
        build, prefix = os.path.join(tmp, "build"), os.path.join(tmp, "prefix")
        check(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
               "-DRILLWERK_SHARED=ON", "-DBUILD_TESTING=OFF"])
        check(["cmake", "--build", build, "-j6", "--target", "rillwerk", "rillwerk_headers"])
        check(["cmake", "--install", build, "--prefix", prefix, "--component", "dev"])
        lib = os.path.join(prefix, LIBDIR)
        major, minor = (int(n) for n in project_version().split("."))
        # The development link, the soname's link and the library itself.
        self.assertEqual(os.readlink(os.path.join(lib, "librillwerk.so")), "librillwerk.so.1")
        self.assertEqual(os.readlink(os.path.join(lib, "librillwerk.so.1")),
                         f"librillwerk.so.{major}.{minor}.0")
        self.assertFalse(os.path.exists(os.path.join(lib, "librillwerk.a")))
        dynamic = check(["readelf", "-d", os.path.join(lib, "librillwerk.so.1")])
        self.assertIn("Library soname: [librillwerk.so.1]", dynamic)

        examples = os.path.join(tmp, "examples")
        check(["cp", "-r", os.path.join(SOURCE, "examples"), examples])
        check(["make", "-C", examples, "read_tags", "LDFLAGS=-Wl,-rpath," + lib],
              env=base_env(PKG_CONFIG_PATH=os.path.join(lib, "pkgconfig")))
        program = os.path.join(examples, "read_tags")
        self.assertIn("[librillwerk.so.1]", check(["readelf", "-d", program]))
        mp3 = make_files(tmp)["bare"]
        self.assertIn("bitrate: 96\nsamplerate: 48000\n", check([program, mp3]))


class AsSubdirectory(unittest.TestCase):
    def test_another_project_builds_on_the_tree(self):
        tmp = temp_folder(self.addCleanup, 0o755)
        consumer = os.path.join(tmp, "consumer")
        os.mkdir(consumer)
        with open(os.path.join(consumer, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.16)\nproject(Consumer LANGUAGES CXX)\n"
                    f"add_subdirectory(\"{SOURCE}\" sondrel EXCLUDE_FROM_ALL)\n"
                    "add_executable(consumer main.cpp)\n"
                    "target_link_libraries(consumer PRIVATE Rillwerk::rillwerk)\n")
        with open(os.path.join(consumer, "main.cpp"), "w") as f:
            f.write("#include <rillwerk/rillwerk.h>\n#include <iostream>\n"
                    "int main(int, char** argv) {\n  rillwerk::TMP3File file;\n"
                    "  file.ReadFromFile(argv[1]);\n"
                    "  std::cout << file.Bitrate() << ' ' << RILLWERK_VERSION_STRING << '\\n';\n}\n")
        build = os.path.join(tmp, "build")
        # A consumer's machine need not have what the tree's programs and
        # tests are built with.
        check(["cmake", "-S", consumer, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
               "-DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON",
               "-DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON",
               "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"])
        check(["cmake", "--build", build, "-j6", "--target", "consumer"])
        # Only the library was built, not the programs or the tests of the tree.
        self.assertFalse(os.path.exists(os.path.join(build, "sondrel", "sondrel")))
        self.assertFalse(os.path.exists(os.path.join(build, "sondrel", "id3_tests")))
        mp3 = make_files(tmp)["bare"]
        self.assertEqual(check([os.path.join(build, "consumer"), mp3]).strip(),
                         "96 " + project_version())


if __name__ == "__main__":
    unittest.main(verbosity=2)
