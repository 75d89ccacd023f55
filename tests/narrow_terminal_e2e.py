"""The in-place letter of a question and the progress figure in terminals so
narrow that the text wraps, and so low that the screen scrolls (tmux)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (FIGURE, Tmux, base_env, install_copy, make_mp3,  # noqa: E402
                         progress_standin, temp_folder)

# Ten figures, one a quarter of a second.
STEADY = progress_standin(10, records=10, pause=0.25)
QUESTION_HEAD = 'Soll der Outordner "'
QUESTION_TAIL = '" angelegt werden, (J/N)? '


class NarrowTerminalTest(unittest.TestCase):
    def setUp(self):
        self.root = temp_folder(self.addCleanup, mode=0o755)
        self.inp = os.path.join(self.root, "in")
        # Two to convert: "Bearbeite 2 Dateien (128 Bits/44100 Sample): " is 45
        # columns, so the figure behind it wraps at 52 and the text at 40.
        for name, r in (("k1.mp3", (128, 44100)), ("k2.mp3", (128, 44100)),
                        ("k3.mp3", (128, 44100)), ("x1.mp3", (64, 22050)),
                        ("x2.mp3", (64, 22050))):
            make_mp3(os.path.join(self.inp, "Buch", name), *r)
        self.prog = install_copy(os.path.join(self.root, "prog"), STEADY)

    def terminal(self, width, height, out):
        term = Tmux(width, height, env=base_env())
        self.addCleanup(term.close)
        term.start([self.prog, self.inp, out, "-E:" + os.path.join(self.root, "log.txt")])
        return term

    def test_progress_figure_stays_in_place_when_wrapped_and_scrolled(self):
        for width in (52, 47, 40):
            with self.subTest(width=width):
                out = os.path.join(self.root, "out%d" % width)
                os.makedirs(out)
                term = self.terminal(width, 10, out)
                screen = term.wait_text("Gefunden:", timeout=60)
                self.assertIn("Gefunden: 5 | Bearbeitet: 2 | Fehler: 0", screen)
                lines = term.history().splitlines()
                status = [l for l in lines if "Bearbeite 2 Dateien" in l]
                self.assertEqual(len(status), 1, "\n".join(lines))
                self.assertEqual([p for _, p in FIGURE.findall(status[0])], ["100"], status[0][:200])
                self.assertEqual(sum(len(FIGURE.findall(l)) for l in lines), 1,
                                 "\n".join(lines))

    def question_at_edge(self, width):
        """An output folder whose question ends exactly at the right edge."""
        base = os.path.join(self.root, "n")
        fill = 2 * width - len(QUESTION_HEAD) - len(QUESTION_TAIL) - len(base) - 1
        self.assertGreater(fill, 0)
        return base + "x" * fill

    def test_question_letter_at_the_right_edge_overwrites_in_place(self):
        for width in (52, 40):
            with self.subTest(width=width):
                out = self.question_at_edge(width)
                question = QUESTION_HEAD + out + "/" + QUESTION_TAIL
                self.assertEqual(len(question), 2 * width)
                term = self.terminal(width, 10, out)
                # The default letter comes right behind the question.
                term.wait_match(r"\(J/N\)\?\nJ(\n|$)")
                screen = term.screen()
                row = next(i for i, l in enumerate(screen) if l.endswith("(J/N)?"))
                self.assertEqual(screen[row + 1], "J", "\n".join(screen))
                term.send("n")
                term.settle()
                screen = term.screen()
                self.assertTrue(screen[row].endswith("(J/N)?"), "\n".join(screen))
                self.assertEqual(screen[row + 1], "N", "\n".join(screen))
                self.assertEqual(term.cursor(), (0, row + 1))
                term.send("Enter")
                term.wait_dead()
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
