#!/usr/bin/env python3
"""The performance page's renderer on results and pages of its own: its sections written
again, every other section and text kept in its place, an error in the results refused."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

RENDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "render_performance.py")

# Every benchmark the renderer reads, by results file: (name, milliseconds, counters).
FRAME_S = {"BM_FloorClearAndCopy": 0.0001, "BM_ClearDrawCardCopy": 0.00011,
           "BM_MainMenuFrame/manual_time": 0.000121, "BM_OptionsFrame/manual_time": 0.000122,
           "BM_GalleryFrameAtRest/manual_time": 0.000123, "BM_MatchFrameBothCards/manual_time": 0.000124}
RESULTS = {
    "frames.json": [(name, 1.0, {"frame_us": seconds}) for name, seconds in FRAME_S.items()],
    "loading.json": [(name, ms, {}) for name, ms in [
        ("BM_StartUpToFirstMenuFrame/53", 6.0), ("BM_StartUpToFirstMenuFrame/1000", 60.0),
        ("BM_ReadAndDecodePictures/1000", 50.0), ("BM_StartUpInFreshProcess/1000/min_time:3.000/real_time", 500.0),
        ("BM_ReadAndDecodeInFreshProcess/1000/min_time:3.000/real_time", 400.0), ("BM_LoadFonts", 1.4),
        ("BM_DeleteWrestler/53", 4.0), ("BM_AppendWrestler/53", 5.0), ("BM_DeleteWrestler/1000", 60.0),
        ("BM_AppendWrestler/1000", 70.0), ("BM_RestoreShippedRoster/1000", 7.0),
        ("BM_StartUpWithJunkDataFiles/740000", 150.0), ("BM_StartUpWithJunkDataFiles/33554432", 5.0)]],
    "sdl.json": [("BM_SdlPresentPage", 1.9, {}), ("BM_SdlPresentUnchangedPage", 0.08, {}),
                 ("BM_OurLoadBitmapCard", 0.03, {}), ("BM_SdlLoadBmpAndConvertCard", 0.05, {})],
    "latency.json": [("BM_SdlClickToChangedFrame/iterations:200/manual_time", 17.0,
                      {"median_ms": 16.5, "worst_ms": 26.0})],
}
TEXTS = {
    "idle.txt": "main menu                    0.0020 CPU s per wall s\n"
                "not enough wrestlers         0.0012 CPU s per wall s (1.5 s)\n"
                "floor (SDL_WaitEvent)        0.0000 CPU s per wall s\n",
    "memory.txt": "memory at the menu,   53 wrestlers: peak  106.6 MB, own (anonymous)   38.7 MB\n"
                  "memory of the floor window: peak   90.0 MB, own (anonymous)   30.0 MB\n",
    "menu_memory.txt": "memory at the menu,   53 wrestlers (headless, mallinfo2): in use    8.9 MB; must hold"
                       "    7.1 MB (pictures 4.7 + pages 2.5); ratio 1.24\n",
}

OURS = ["summary", "idle", "memory", "menu-memory"]


def write_results(folder, error=None):
    for name, entries in RESULTS.items():
        benchmarks = []
        for bench, ms, counters in entries:
            entry = {"name": bench, "real_time": ms, "cpu_time": ms, "time_unit": "ms", **counters}
            if bench == error:
                entry.update(error_occurred=True, error_message="the screen ended before Escape")
            benchmarks.append(entry)
        with open(os.path.join(folder, name), "w") as f:
            json.dump({"context": {}, "benchmarks": benchmarks}, f)
    for name, text in TEXTS.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


def ours(name, text="old figures"):
    return f"<!-- bench: {name} -->\n## {name}\n{text}\n<!-- /bench -->\n"


def kept(name, text):
    return f"<!-- kept: {name} -->\n## {name}\n{text}\n<!-- /kept -->\n"


WEB = "<!-- web: scripts/measure-web.sh -->\n## The web page\n| a | 1 |\n<!-- /web -->\n"

# Sections that are not ours, by any name and kind, and text outside the markers.
OTHERS = [kept("one-roster", "before | after"), kept("online-scale", "matches: 3000"), WEB,
          kept("opponents", "who wins"), "Loose lines someone wrote.\n", kept("pictures", "import times"),
          "<!-- online: scripts/another.sh -->\nits own figures\n<!-- /online -->\n"]


def render(page_text, error=None):
    with tempfile.TemporaryDirectory() as folder:
        write_results(folder, error)
        page = os.path.join(folder, "performance.md")
        if page_text is not None:
            with open(page, "w") as f:
                f.write(page_text)
        run = subprocess.run([sys.executable, RENDER, folder, page], capture_output=True, text=True)
        return run.returncode, run.stdout, run.stderr


def order_of(text, pieces):
    """Where each piece starts in text; fails when one is missing or changed."""
    return [text.index(piece) for piece in pieces]


class RenderTest(unittest.TestCase):
    def test_every_other_section_kept_in_its_place(self):
        # (what, the page's pieces in order): ours and the others interleaved.
        cases = [
            ("ours first, the others after", [ours(n) for n in OURS] + OTHERS),
            ("the others between ours", [ours("summary"), OTHERS[0], ours("idle"), OTHERS[1], OTHERS[2],
                                         ours("memory"), OTHERS[3], OTHERS[4], ours("menu-memory")] + OTHERS[5:]),
            ("the others first", OTHERS + [ours(n) for n in OURS]),
        ]
        for what, pieces in cases:
            with self.subTest(what):
                status, out, err = render("\n".join(pieces))
                self.assertEqual(status, 0, err)
                # Ours are written again where they stood (their old figures gone), the others
                # are there whole, everything in the page's order.
                self.assertNotIn("old figures", out)
                anchors = [p.split("\n")[0] if p.startswith("<!-- bench:") else p for p in pieces]
                where = order_of(out, anchors)
                self.assertEqual(where, sorted(where))

    def test_new_figures_beside_their_limits(self):
        status, out, err = render("\n".join([ours(n) for n in OURS] + OTHERS))
        self.assertEqual(status, 0, err)
        self.assertIn("| main menu frame, the pointer moving every frame (headless) | 0.121 ms | "
                      "3 x floor = 0.300 ms | within |", out)
        self.assertIn("| main menu | 0.0020 | 0.005 | within |", out)
        self.assertIn("| 53 wrestlers | 38.7 MB (peak 106.6) | floor 30.0 + 2 x 7.1 = 44.3 MB | within |", out)
        self.assertIn("| 53 wrestlers | 8.9 MB (ratio 1.24) | 2 x 7.1 = 14.2 MB | within |", out)

    def test_a_section_of_ours_missing_goes_after_the_one_before_it(self):
        pieces = [ours("summary"), OTHERS[0], ours("memory"), OTHERS[1]]
        status, out, err = render("\n".join(pieces))
        self.assertEqual(status, 0, err)
        where = order_of(out, ["<!-- bench: summary -->", "<!-- bench: idle -->", OTHERS[0],
                               "<!-- bench: memory -->", "<!-- bench: menu-memory -->", OTHERS[1]])
        self.assertEqual(where, sorted(where))

    def test_no_page_gives_ours_in_order(self):
        status, out, err = render(None)
        self.assertEqual(status, 0, err)
        where = order_of(out, ["<!-- bench: " + n + " -->" for n in OURS])
        self.assertEqual(where, sorted(where))
        self.assertTrue(out.startswith("<!-- bench: summary -->\n# Performance\n"))

    def test_a_section_no_longer_ours_is_dropped_and_others_stay(self):
        pieces = [ours(n) for n in OURS] + [ours("retired", "gone")] + OTHERS
        status, out, err = render("\n".join(pieces))
        self.assertEqual(status, 0, err)
        self.assertNotIn("retired", out)
        where = order_of(out, OTHERS)
        self.assertEqual(where, sorted(where))

    def test_a_benchmark_that_reported_an_error_is_refused(self):
        status, out, err = render("\n".join(OURS), error="BM_OptionsFrame/manual_time")
        self.assertNotEqual(status, 0)
        self.assertIn("BM_OptionsFrame/manual_time reported an error", err)


if __name__ == "__main__":
    unittest.main()
