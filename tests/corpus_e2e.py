"""The corpus of odd files (e2e_support.make_corpus) through a real run: every file that
ffmpeg alone converts with the target arguments is converted, at the target
rates, and its ID3 frames as mutagen reads them equal its source's, besides
the mark of its input that it carries; one conversion at a time and side by
side give the same result."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (CORPUS_TARGET, assert_marked, digests, ffmpeg_converts, files_below, id3_frames,  # noqa: E402
                         install_copy, make_corpus, rates, read_log, run_with_jobs, summary,
                         temp_folder)


class CorpusTest(unittest.TestCase):
    def test_every_file_the_encoder_converts_is_converted_with_its_tags(self):
        root = temp_folder(self.addCleanup, mode=0o755)
        inp = os.path.join(root, "in")
        odd = make_corpus(inp)
        convertible = {rel for rel in odd if ffmpeg_converts(os.path.join(inp, rel), root)}
        self.assertEqual(set(odd) - convertible, set(), "ffmpeg alone fails on these")
        prog = install_copy(os.path.join(root, "prog"))
        results = {}
        for jobs in (1, None):
            text, out, log = run_with_jobs(prog, inp, root, jobs, timeout=600)
            results[jobs] = (summary(text), read_log(log, missing_ok=True), digests(out))
            with self.subTest(jobs=jobs):
                self.assertEqual(set(files_below(out)), convertible)
                self.assertEqual(summary(text), (3 * len(odd), len(convertible), 0), text)
                for rel in sorted(convertible):
                    copy = os.path.join(out, rel)
                    self.assertEqual(rates(copy), CORPUS_TARGET, rel)
                    self.assertEqual(id3_frames(copy), id3_frames(os.path.join(inp, rel)),
                                     f"{rel}: {odd[rel]}")
                    assert_marked(self, copy, os.path.join(inp, rel))
        self.assertEqual(results[1], results[None])
        # What the tag step could not carry is named, one line each.
        shown = os.path.join(inp, "Kaputt", "ueber-das-ende.mp3")
        self.assertIn(f'Die Tags der Datei "{shown}" konnten nicht vollständig übernommen werden: TPE1!',
                      results[None][1])
        self.assertEqual(len(results[None][1]), 2, results[None][1])


if __name__ == "__main__":
    unittest.main(verbosity=2)
