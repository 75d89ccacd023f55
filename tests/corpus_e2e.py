"""The corpus of odd files (corpus_util) through a real run: every file that
ffmpeg alone converts with the target arguments is converted, at the target
rates, and its ID3 frames as mutagen reads them equal its source's; one
conversion at a time and side by side give the same result."""

import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_util import TARGET, ffmpeg_converts, id3_frames, make_corpus  # noqa: E402
from e2e_support import install_copy, temp_folder  # noqa: E402
from harmonise_util import files_below, rates, read_log, run, summary  # noqa: E402


def digests(root):
    out = {}
    for rel in files_below(root):
        with open(os.path.join(root, rel), "rb") as f:
            out[rel] = hashlib.sha256(f.read()).hexdigest()
    return out


class CorpusTest(unittest.TestCase):
    def test_every_file_the_encoder_converts_is_converted_with_its_tags(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        odd = make_corpus(inp)
        convertible = {rel for rel in odd if ffmpeg_converts(os.path.join(inp, rel), root)}
        self.assertEqual(set(odd) - convertible, set(), "ffmpeg alone fails on these")
        prog = install_copy(os.path.join(root, "prog"))
        results = {}
        for jobs in ("-J:1", None):
            out = os.path.join(root, "out" + (jobs or ""))
            os.makedirs(out)
            log = os.path.join(root, "log" + (jobs or "") + ".txt")
            text, _ = run(prog, [inp, out, "-E:" + log] + ([jobs] if jobs else []), timeout=600)
            lines = read_log(log) if os.path.exists(log) else []
            results[jobs] = (summary(text), lines, digests(out))
            with self.subTest(jobs=jobs):
                self.assertEqual(set(files_below(out)), convertible)
                self.assertEqual(summary(text), (3 * len(odd), len(convertible), 0), text)
                for rel in sorted(convertible):
                    copy = os.path.join(out, rel)
                    self.assertEqual(rates(copy), TARGET, rel)
                    self.assertEqual(id3_frames(copy), id3_frames(os.path.join(inp, rel)),
                                     f"{rel}: {odd[rel]}")
        self.assertEqual(results["-J:1"], results[None])
        # What the tag step could not carry is named, one line each.
        shown = os.path.join(inp, "Kaputt", "ueber-das-ende.mp3")
        self.assertIn(f'Die Tags der Datei "{shown}" konnten nicht vollständig übernommen werden: TPE1!',
                      results[None][1])
        self.assertEqual(len(results[None][1]), 2, results[None][1])


if __name__ == "__main__":
    unittest.main(verbosity=2)
