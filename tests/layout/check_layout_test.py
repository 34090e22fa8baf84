#!/usr/bin/env python3
"""The layout check's rules on small hand-made screens: each fault it must see, and the layered
screens (a pop-up over a menu, a label on its button) it must leave alone."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layout import problems  # noqa: E402


def el(path, kind, rect, text=None, text_rect=None, blocked=False):
    e = {"path": path, "kind": kind, "rect": rect, "interactable": kind == "button",
         "blocked": blocked}
    if text is not None:
        e["text"], e["text_rect"] = text, text_rect
    return e


def screen(*elements):
    return {"ref": "layout", "screen": [1280, 720], "elements": list(elements)}


MENU = [el("/C/Menu", "panel", [0, 0, 1280, 720]),
        el("/C/Menu/Play", "button", [100, 100, 300, 100]),
        el("/C/Menu/Play/Label", "text", [100, 100, 300, 100], "PLAY", [200, 130, 100, 40]),
        el("/C/Menu/Title", "text", [100, 20, 600, 60], "TUK-TUK TOWN", [150, 25, 500, 50])]


class Rules(unittest.TestCase):
    def test_a_clean_menu_and_a_popup_over_it_pass(self):
        popup = [el("/C/Popup", "panel", [0, 0, 1280, 720]),
                 el("/C/Popup/Box", "panel", [90, 10, 700, 400]),
                 el("/C/Popup/Box/Ok", "button", [150, 110, 300, 100]),
                 el("/C/Popup/Box/Ok/Label", "text", [150, 110, 300, 100], "OK",
                    [280, 140, 40, 40]),
                 el("/C/Popup/Box/Message", "text", [100, 20, 600, 60], "SURE?",
                    [300, 25, 100, 50])]
        self.assertEqual(problems(screen(*MENU)), [])
        covered = [dict(e, blocked=True) for e in MENU]
        self.assertEqual(problems(screen(*covered, *popup)), [])

    def test_each_fault_is_named(self):
        cases = {
            "buttons overlap": el("/C/Menu/Store", "button", [350, 150, 200, 100]),
            "text runs out of its box": el("/C/Menu/Long", "text", [700, 300, 100, 40],
                                           "A LONG CAPTION", [650, 300, 200, 40]),
            "texts overlap": el("/C/Menu/Sub", "text", [100, 60, 600, 40], "drive",
                                [300, 60, 100, 30]),
            "button and text overlap": el("/C/Menu/Badge", "button", [600, 30, 80, 40]),
            "button overlaps a panel": el("/C/Menu/Card", "panel", [380, 120, 200, 200]),
            "button runs off the screen": el("/C/Menu/Next", "button", [1250, 300, 90, 90]),
            "text runs off the screen": el("/C/Menu/Edge", "text", [1200, 600, 200, 40],
                                           "EDGE", [1260, 600, 60, 40]),
        }
        for fault, extra in cases.items():
            with self.subTest(fault=fault):
                found = problems(screen(*MENU, extra))
                self.assertTrue(any(f.startswith(fault) for f in found), found)

    def test_covered_buttons_may_overlap_but_a_covered_text_still_may_not_run_out(self):
        under = [dict(e, blocked=True) for e in MENU] + [
            el("/C/Menu/Store", "button", [350, 150, 200, 100], blocked=True)]
        self.assertEqual(problems(screen(*under)), [])
        spill = el("/C/Menu/Long", "text", [700, 300, 100, 40], "A LONG CAPTION",
                   [650, 300, 200, 40], blocked=True)
        self.assertTrue(problems(screen(*under, spill))[0].startswith("text runs out"))


if __name__ == "__main__":
    unittest.main()
