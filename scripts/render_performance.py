#!/usr/bin/env python3
"""Renders docs/performance.md from the results folder that scripts/bench.sh fills."""
import json
import os
import platform
import re
import subprocess
import sys

out = sys.argv[1]


def load(name):
    with open(os.path.join(out, name)) as f:
        data = json.load(f)
    return {b["name"]: b for b in data["benchmarks"]}, data["context"]


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


def frame_ms(b):
    # frame_us counter: seconds per frame (rate inverted), from the CPU time of the run.
    return b["frame_us"] * 1e3


frames, context = load("frames.json")
loading, _ = load("loading.json")
sdl, _ = load("sdl.json")
commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
cpu = re.sub(r"\s+", " ", next((l.split(":", 1)[1] for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")).strip()

floor = frame_ms(frames["BM_FloorClearAndCopy"])
rows = []


def row(what, value, unit, limit, limit_text):
    verdict = "within" if value <= limit else ("over" if value <= 2 * limit else "OVER TWICE")
    rows.append(f"| {what} | {value:.3f} {unit} | {limit_text} | {verdict} |")


row("floor: clear + copy of two 640 x 480 pages (headless)", floor, "ms", floor, "the floor itself")
row("clear + a 120 x 180 transparent card picture + copy (headless)", frame_ms(frames["BM_ClearDrawCardCopy"]),
    "ms", 1.0, "1 ms, and close to the floor")
for name, label in [("BM_MainMenuFrame", "main menu frame"), ("BM_OptionsFrame", "options screen frame"),
                    ("BM_GalleryFrameAtRest", "gallery frame at rest"),
                    ("BM_MatchFrameBothCards", "match frame, both cards shown")]:
    row(label + " (headless)", frame_ms(frames[name]), "ms", 3 * floor, f"3 x floor = {3 * floor:.3f} ms")
row("presenting a page on the SDL window under Xvfb", ms(sdl["BM_SdlPresentPage"]), "ms", 2.0,
    "2 ms (SDL's own upload and render under Xvfb)")
row("presenting an unchanged page (a game waiting for a click)", ms(sdl["BM_SdlPresentUnchangedPage"]), "ms", 0.5,
    "0.5 ms")
ours, theirs = ms(sdl["BM_OurLoadBitmapCard"]), ms(sdl["BM_SdlLoadBmpAndConvertCard"])
row("loadBitmap of a card picture (read + decode)", ours, "ms", theirs,
    f"SDL_LoadBMP + convert to ARGB8888: {theirs:.3f} ms")
row("start-up to the first menu frame, 53 wrestlers", ms(loading["BM_StartUpToFirstMenuFrame/53"]), "ms", 250, "250 ms")
row("start-up to the first menu frame, 1000 wrestlers", ms(loading["BM_StartUpToFirstMenuFrame/1000"]), "ms", 2000, "2 s")
row("loadFonts", ms(loading["BM_LoadFonts"]), "ms", 50, "50 ms")
for n in (53, 1000):
    row(f"deleteWrestler, {n} wrestlers (both files, roster, pictures)", ms(loading[f"BM_DeleteWrestler/{n}"]), "ms",
        500, "500 ms")
    row(f"add form's rewrite, {n} wrestlers", ms(loading[f"BM_AppendWrestler/{n}"]), "ms", 500, "500 ms")

idle = open(os.path.join(out, "idle.txt")).read().strip().splitlines()
memory = open(os.path.join(out, "memory.txt")).read().strip().splitlines()

print("# Performance\n")
print(f"Measured on {cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}, commit {commit}, "
      f"Release build. Render again with `scripts/bench.sh`.\n")
print("| what | measured | limit | |")
print("|---|---|---|---|")
print("\n".join(rows))
print("\n## Idle cost of the real game under Xvfb (limit: 0.10 CPU s per wall s)\n")
print("```")
print("\n".join(idle))
print("```")
print("\n## Memory of the real game at the main menu\n")
print("Each card picture is 120 x 180 x 4 = 86 400 bytes; 1000 of them are 86.4 MB. The glyph tables hold only")
print("their glyphs (a few hundred kilobytes), not 3.6 MB each. The peak resident size includes the shared")
print("libraries mapped from disk (under Xvfb, Mesa's software GL with LLVM, about 60 MB).\n")
print("```")
print("\n".join(memory))
print("```")
