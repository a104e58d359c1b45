#!/usr/bin/env python3
"""Renders docs/performance.md from the results folder that scripts/bench.sh fills.

    render_performance.py RESULTS [PAGE]

PAGE (default docs/performance.md) is read first: the page is a run of sections, each between
markers, `<!-- KIND: NAME -->` and `<!-- /KIND -->`. The sections of kind `bench` are this
script's own and are written again; every other section (`kept`, written by hand or by another
measuring script, `web` from scripts/measure-web.sh, any other kind) and any text outside the
markers is kept as it is, in its place. A section of ours that the page does not have yet goes
after the one before it in our order. The new page is printed."""
import json
import os
import platform
import re
import subprocess
import sys

out = sys.argv[1]
page = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs",
                                                          "performance.md")


def load(name):
    with open(os.path.join(out, name)) as f:
        data = json.load(f)
    benchmarks = {b["name"]: b for b in data["benchmarks"]}
    for b in data["benchmarks"]:
        # A benchmark with its own minimum time or count carries it in its name; it is looked
        # up without.
        benchmarks.setdefault(re.sub(r"/(min_time:[0-9.]+|iterations:[0-9]+)", "", b["name"]), b)
        if b.get("error_occurred"):
            sys.exit(f"{name}: {b['name']} reported an error: {b.get('error_message')}")
    return benchmarks, data["context"]


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


def frame_ms(b):
    # frame_us counter: seconds per frame (the floor's from its rate inverted, the screens' from
    # the moments their pages were shown).
    return b["frame_us"] * 1e3


def verdict(value, limit):
    return "within" if value <= limit else ("over" if value <= 2 * limit else "OVER TWICE")


frames, context = load("frames.json")
loading, _ = load("loading.json")
sdl, _ = load("sdl.json")
latency, _ = load("latency.json")
commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
cpu = re.sub(r"\s+", " ", next((l.split(":", 1)[1] for l in open("/proc/cpuinfo") if l.startswith("model name")),
                               "?")).strip()

floor = frame_ms(frames["BM_FloorClearAndCopy"])
rows = []


def row(what, value, unit, limit, limit_text):
    rows.append(f"| {what} | {value:.3f} {unit} | {limit_text} | {verdict(value, limit)} |")


row("floor: clear + copy of two 640 x 480 pages (headless)", floor, "ms", floor, "the floor itself")
row("clear + a 120 x 180 transparent card picture + copy (headless)", frame_ms(frames["BM_ClearDrawCardCopy"]),
    "ms", 1.0, "1 ms, and close to the floor")
for name, label in [("BM_MainMenuFrame", "main menu frame"), ("BM_OptionsFrame", "options screen frame"),
                    ("BM_GalleryFrameAtRest", "gallery frame at rest"),
                    ("BM_MatchFrameBothCards", "match frame, both cards shown")]:
    row(label + ", the pointer moving every frame (headless)", frame_ms(frames[name + "/manual_time"]), "ms",
        3 * floor, f"3 x floor = {3 * floor:.3f} ms")
row("presenting a page on the SDL window under Xvfb", ms(sdl["BM_SdlPresentPage"]), "ms", 2.0,
    "2 ms (SDL's own upload and render under Xvfb)")
row("presenting an unchanged page (a game waiting for a click)", ms(sdl["BM_SdlPresentUnchangedPage"]), "ms", 0.5,
    "0.5 ms")
# Before the game slept while it waited (it polled every 10 ms), this took 24.8 ms on average
# (median 24.1, worst 39.3) on the same machine, measured just after the run that follows it
# (commit 2582a17, load average 6).
click = latency["BM_SdlClickToChangedFrame/manual_time"]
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
# At the size cap the file is read whole and found to hold nothing: what a start with any data
# file the game accepts can cost. Past the cap it is not read at all.
row("start-up to the first menu frame, both data files junk at the size cap (740,000 bytes each)",
    ms(loading["BM_StartUpWithJunkDataFiles/740000"]), "ms", 250, "250 ms, as a start with the shipped files")
row("start-up to the first menu frame, both data files junk of 32 MiB (past the cap, not read)",
    ms(loading["BM_StartUpWithJunkDataFiles/33554432"]), "ms", 250, "250 ms, as a start with the shipped files")


def lines(name):
    return open(os.path.join(out, name)).read().strip().splitlines()


# Idle CPU: "SCREEN VALUE CPU s per wall s [(SECONDS s)]" a line, the floor last.
idle_limit = 0.005
idle_rows = []
for line in lines("idle.txt"):
    m = re.match(r"(.*?)\s+([0-9.]+) CPU s per wall s(?: \(([0-9.]+) s\))?$", line)
    if not m:
        sys.exit(f"idle.txt: not a measurement: {line}")
    what, value, short = m.group(1), float(m.group(2)), m.group(3)
    if short:
        what += f" (over {short} s of its two, from the scheduler's count)"
    if what.startswith("floor"):
        idle_rows.append(f"| {what} | {value:.4f} | the floor itself | |")
    else:
        idle_rows.append(f"| {what} | {value:.4f} | {idle_limit} | {verdict(value, idle_limit)} |")

# The real game's memory against the floor program's (the same window, nothing else) and what
# the game must hold: "memory at the menu, N wrestlers: peak P MB, own (anonymous) A MB" a line,
# then the floor's "memory of the floor window: peak P MB, own (anonymous) A MB".
picture_mb = 120 * 180 * 4 / 1e6
pages_mb = 2 * 640 * 480 * 4 / 1e6
pointer_mb = 4 * 20 * 20 * 4 / 1e6
memory_lines = lines("memory.txt")
window_floor = None
for line in memory_lines:
    m = re.match(r"memory of the floor window: peak\s+([0-9.]+) MB, own \(anonymous\)\s+([0-9.]+) MB", line)
    if m:
        window_floor = float(m.group(2))
memory_rows = []
for line in memory_lines:
    m = re.match(r"memory at the menu,\s+(\d+) wrestlers: peak\s+([0-9.]+) MB, own \(anonymous\)\s+([0-9.]+) MB", line)
    if not m:
        continue
    size, peak, own = int(m.group(1)), float(m.group(2)), float(m.group(3))
    hold = (size + 1) * picture_mb + pointer_mb + pages_mb
    if window_floor is None:
        memory_rows.append(f"| {size} wrestlers | {own:.1f} MB (peak {peak:.1f}) | (no floor measured) | |")
    else:
        limit = window_floor + 2 * hold
        memory_rows.append(f"| {size} wrestlers | {own:.1f} MB (peak {peak:.1f}) | floor {window_floor:.1f} + 2 x "
                           f"{hold:.1f} = {limit:.1f} MB | {verdict(own, limit)} |")
if window_floor is not None:
    memory_rows.append(f"| the floor window (`bench/idle_floor`) | {window_floor:.1f} MB | the floor itself | |")

# The game's own memory on the headless backend: the summary line of each size carries what it
# holds and what it must hold.
own_memory = lines("menu_memory.txt")
own_rows = []
for line in own_memory:
    m = re.match(r"memory at the menu,\s+(\d+) wrestlers \(headless, mallinfo2\): in use\s+([0-9.]+) MB; must hold\s+"
                 r"([0-9.]+) MB.*; ratio ([0-9.]+)$", line)
    if m:
        size, used, hold, ratio = int(m.group(1)), float(m.group(2)), float(m.group(3)), m.group(4)
        own_rows.append(f"| {size} wrestlers | {used:.1f} MB (ratio {ratio}) | 2 x {hold:.1f} = "
                        f"{2 * hold:.1f} MB | {verdict(used, 2 * hold)} |")

load_average = os.getloadavg()[0]
ours = {}
ours["summary"] = f"""# Performance

Measured on {cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}, commit {commit}, Release build, load
average {load_average:.1f} at the end of the run. Render again with `scripts/bench.sh`; the sections between
`kept` and `web` markers are written by hand or by other scripts (`scripts/measure-web.sh`,
`scripts/measure-online.sh`) and stay as they are.

| what | measured | limit | |
|---|---|---|---|
""" + "\n".join(rows) + """

The screens' frames are frames that draw: the pointer moves by a pixel in the middle of every
frame, within one item, so that every frame draws the screen and shows a new page (a screen left
alone sleeps until input after a frame that changed nothing, and draws no frames to count). Each
counts 300 frames after the screen has come to rest. Start-up and roster changes are measured in
a process that keeps the memory it frees, as a running game does; the fresh-process rows fork a
new process for each start, so that every page of the pictures is new to it, and compare it with
reading and decoding the same pictures into fresh memory that is kept. A fresh process pays the
kernel for each new 4 KB page of memory it touches (the page faults counted in the last section),
and the floor pays the same for the pictures. Times are wall-clock; with other builds running on
the machine they are longer than the CPU time in proportion to the load.
"""
ours["idle"] = """## Idle cost of the real game under Xvfb

Every screen that waits for the player, with the pointer at rest over the window, in CPU seconds
per wall second (`scripts/measure-idle.sh`); limit 0.005, half a per cent of a core. The floor is a
program that opens the same window and blocks in SDL's event wait (`bench/idle_floor.cpp`).

| screen | CPU s per wall s | limit | |
|---|---|---|---|
""" + "\n".join(idle_rows) + "\n"
ours["memory"] = """## Memory of the real game at the main menu

The game's own (anonymous) resident memory under Xvfb (`scripts/measure-memory.sh`), against the
same for the floor window (`bench/idle_floor`: SDL, the window system's libraries and Mesa's
software GL, nothing of the game) plus twice what the game must hold: a 120 x 180 x 4 = 86 400
byte picture for each wrestler and the logo, the four pointer and arrow images and the two pages.
The peak resident size also counts the shared libraries mapped from disk (under Xvfb, Mesa's
software GL with LLVM, about 60 MB).

| roster | own memory | limit | |
|---|---|---|---|
""" + "\n".join(memory_rows) + "\n"
ours["menu-memory"] = """## The game's own memory at the main menu (headless backend, `bench/menu_memory`)

Limit: within 2 x what the game must hold, its pictures (one per wrestler and the logo, plus the four
pointer and arrow images) and its two pages. Counted with `mallinfo2` (heap in use plus heap blocks
from mmap), so the window system's libraries do not count. The rest is the C++ runtime and the
program-wide tables that exist before start-up (roster and card table entries), the headless double's
copy of the last page shown (on the window, SDL's texture plays that part) and the glyph tables.

| roster | in use | limit | |
|---|---|---|---|
""" + "\n".join(own_rows) + """

```
""" + "\n".join(own_memory) + """
```
"""
order = list(ours)

# The page as it was: text outside markers, and marked sections (kind, name, whole text).
marker = re.compile(r"<!-- ([a-z][a-z-]*): ?(.*?) -->\n.*?<!-- /\1 -->\n?", re.S)
previous = open(page).read() if os.path.exists(page) else ""
pieces = []
at = 0
for m in marker.finditer(previous):
    if m.start() > at:
        pieces.append(("text", None, previous[at:m.start()]))
    pieces.append((m.group(1), m.group(2).strip(), m.group(0)))
    at = m.end()
if at < len(previous):
    pieces.append(("text", None, previous[at:]))


def section(name):
    return f"<!-- bench: {name} -->\n{ours[name].rstrip()}\n<!-- /bench -->\n"


# Each of ours that the page lacks goes right after the one before it in our order that the
# page has; those before all of them (all, on a page with none) go where the first one is, or
# at the top.
present = [name for kind, name, _ in pieces if kind == "bench" and name in ours]
follow = {}
anchor = None
for name in order:
    if name in present:
        anchor = name
    else:
        follow.setdefault(anchor, []).append(name)


def sections(names):
    return "\n".join(section(name) for name in names)


result = []
if follow.get(None) and not present:
    result.append(sections(follow[None]) + ("\n" if pieces else ""))
written = set()
for kind, name, text in pieces:
    if kind != "bench":
        result.append(text)
        continue
    if name not in ours or name in written:
        continue  # a section this script no longer writes, or one twice
    if not written and follow.get(None):
        result.append(sections(follow[None]) + "\n")
    written.add(name)
    result.append(sections([name] + follow.get(name, [])))
sys.stdout.write("".join(result))
