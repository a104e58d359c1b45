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
    benchmarks = {b["name"]: b for b in data["benchmarks"]}
    # A benchmark with its own minimum time carries it in its name; it is looked up without.
    for b in data["benchmarks"]:
        benchmarks.setdefault(re.sub(r"/min_time:[0-9.]+", "", b["name"]), b)
    return benchmarks, data["context"]


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


def frame_ms(b):
    # frame_us counter: seconds per frame (rate inverted), from the CPU time of the run.
    return b["frame_us"] * 1e3


frames, context = load("frames.json")
loading, _ = load("loading.json")
sdl, _ = load("sdl.json")
latency, _ = load("latency.json")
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
# Before the game slept while it waited (it polled every 10 ms), this took 24.8 ms on average
# (median 24.1, worst 39.3) on the same machine, measured just after the run that follows it
# (commit 2582a17, load average 6).
click = latency["BM_SdlClickToChangedFrame/iterations:200/manual_time"]
row(f"click to the first changed frame, options screen, real window (median {click['median_ms']:.1f} ms, "
    f"worst {click['worst_ms']:.1f} ms)", ms(click), "ms", 24.8 + 10,
    "one 10 ms frame more than when it polled (24.8 ms)")
ours, theirs = ms(sdl["BM_OurLoadBitmapCard"]), ms(sdl["BM_SdlLoadBmpAndConvertCard"])
row("loadBitmap of a card picture (read + decode)", ours, "ms", theirs,
    f"SDL_LoadBMP + convert to ARGB8888: {theirs:.3f} ms")
row("start-up to the first menu frame, 53 wrestlers", ms(loading["BM_StartUpToFirstMenuFrame/53"]), "ms", 250, "250 ms")
# The floor of loading 1000 card pictures: reading and decoding the same files, nothing else.
floor_pictures = ms(loading["BM_ReadAndDecodePictures/1000"])
fresh_floor = ms(loading["BM_ReadAndDecodeInFreshProcess/1000/real_time"])


def against_floor(what, value, floor, floor_text, cap=None):
    limit = 2 * floor if cap is None else min(cap, 2 * floor)
    cap_text = "" if cap is None else f", and {cap:.0f} ms"
    row(f"{what} (ratio to floor {value / floor:.2f})", value, "ms", limit,
        f"2 x floor = {2 * floor:.1f} ms{cap_text}; floor: {floor_text} {floor:.1f} ms")


against_floor("start-up to the first menu frame, 1000 wrestlers", ms(loading["BM_StartUpToFirstMenuFrame/1000"]),
              floor_pictures, "read + decode of the same 1000 pictures", cap=2000)
against_floor("start-up to the first menu frame, 1000 wrestlers, in a fresh process",
              ms(loading["BM_StartUpInFreshProcess/1000/real_time"]), fresh_floor,
              "read + decode of the same 1000 pictures into fresh memory, kept, in a fresh process")
row("loadFonts", ms(loading["BM_LoadFonts"]), "ms", 50, "50 ms")
row("deleteWrestler, 53 wrestlers (both files, roster, pictures)", ms(loading["BM_DeleteWrestler/53"]), "ms", 500,
    "500 ms")
row("add form's rewrite, 53 wrestlers", ms(loading["BM_AppendWrestler/53"]), "ms", 500, "500 ms")
against_floor("deleteWrestler, 1000 wrestlers (both files, roster, pictures)", ms(loading["BM_DeleteWrestler/1000"]),
              floor_pictures, "read + decode of the 1000 pictures", 500)
against_floor("add form's rewrite, 1000 wrestlers", ms(loading["BM_AppendWrestler/1000"]), floor_pictures,
              "read + decode of the 1000 pictures", 500)
row("restoring the shipped 53 over 1000 wrestlers", ms(loading["BM_RestoreShippedRoster/1000"]), "ms", 500, "500 ms")

idle = open(os.path.join(out, "idle.txt")).read().strip().splitlines()
memory = open(os.path.join(out, "memory.txt")).read().strip().splitlines()
own_memory = open(os.path.join(out, "menu_memory.txt")).read().strip().splitlines()

print("# Performance\n")
load = os.getloadavg()[0]
print(f"Measured on {cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}, commit {commit}, "
      f"Release build, load average {load:.1f} at the end of the run. Render again with `scripts/bench.sh`.\n")
print("| what | measured | limit | |")
print("|---|---|---|---|")
print("\n".join(rows))
print("""
Start-up and roster changes are measured in a process that keeps the memory it frees, as a running game
does; the fresh-process rows fork a new process for each start, so that every page of the pictures is new
to it, and compare it with reading and decoding the same pictures into fresh memory that is kept. A fresh
process pays the kernel for each new 4 KB page of memory it touches (the page faults counted in the last
section), and the floor pays the same for the pictures. Times are wall-clock; with other builds running on
the machine they are longer than the CPU time in proportion to the load.""")
print("\n## Idle cost of the real game under Xvfb (limit: 0.005 CPU s per wall s, half a per cent of a core)\n")
print("Every screen that waits for the player, with the pointer at rest over the window; the floor is a program")
print("that opens the same window and blocks in SDL's event wait (`bench/idle_floor.cpp`).\n")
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
print("\n## The game's own memory at the main menu (headless backend, `bench/menu_memory`)\n")
print("Limit: within 2 x what the game must hold, its pictures (one per wrestler and the logo, plus the four")
print("pointer and arrow images) and its two pages. Counted with `mallinfo2` (heap in use plus heap blocks")
print("from mmap), so the window system's libraries do not count. The rest is the C++ runtime and the")
print("program-wide tables that exist before start-up (roster and card table entries), the headless double's")
print("copy of the last page shown (on the window, SDL's texture plays that part) and the glyph tables.\n")
print("```")
print("\n".join(own_memory))
print("```")

# Sections written by hand (figures from before a change, for comparison) are kept as they are.
try:
    previous_text = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "performance.md")).read()
    for kept in re.findall(r"<!-- kept: .*?<!-- /kept -->\n?", previous_text, re.S):
        print()
        print(kept, end="")
except OSError:
    pass

# The web page's figures come from scripts/measure-web.sh (a browser build and headless
# Chromium); a desktop run keeps the section that script last wrote.
try:
    previous = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "performance.md")).read()
    kept = re.search(r"<!-- web: .*?<!-- /web -->\n?", previous, re.S)
    if kept:
        print()
        print(kept.group(0), end="")
except OSError:
    pass
