"""Font sheets for the game's two glyph tables and the built-in 8x8 status-line font.

The sheets follow the layout the game's loader scans: a 12 x 8 grid of C x C cells for codes
32..127, a separator row and column at each cell's top-left, glyphs left/top-aligned inside,
and a metrics cell right of the grid whose marker pixels give the space width and line height.
How the game reads a sheet is not repeated here: make_assets.py asks the game's own loader
(tools/asset_probe.cpp) and compares with what build_sheet says it drew.
"""
from PIL import Image, ImageDraw, ImageFont

from kb_layout import BUILTIN_CELL, FONT_SHEETS, GRID_COLUMNS, GRID_ROWS, KEY
from kb_font8 import parse_glyphs

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
FIRST_CODE, LAST_CODE = 32, 127
# Faint fringe pixels below this coverage stay transparent: they would only widen the scanned
# advance and leave dark specks around letters on coloured backgrounds.
MIN_COVERAGE = 24


class SheetSpec:
    def __init__(self, name, font_file, size, pitch, space_width, colour, max_left_bearing,
                 max_height=99):
        self.name = name
        self.font_file = font_file
        self.size = size
        # The text font's lines stand 10 pixels apart and its hover box is 11 rows high, so
        # its line is at most 11 rows; the rare glyph that reaches lower ('_' and '|' at 11 px)
        # is lifted into the line rather than cut (see build_sheet).
        self.max_height = max_height
        self.pitch = pitch
        self.space_width = space_width
        self.colour = colour  # function (row, height) -> (r, g, b) at full coverage
        self.max_left_bearing = max_left_bearing


def white(_row, _height):
    return (255, 255, 255)


def gold_to_orange(row, height):
    # Warm title lettering: pale gold at the top fading into deep orange at the baseline.
    t = row / max(1, height - 1)
    top, mid, bottom = (255, 236, 140), (255, 196, 40), (240, 104, 16)
    if t < 0.5:
        a, b, u = top, mid, t / 0.5
    else:
        a, b, u = mid, bottom, (t - 0.5) / 0.5
    return tuple(round(a[i] + (b[i] - a[i]) * u) for i in range(3))


# The sheet's name and cell pitch are the game's (kb_layout); the lettering is ours.
FONT1 = SheetSpec(FONT_SHEETS["font1"][0], "DejaVuSans.ttf", 11, FONT_SHEETS["font1"][1], 4, white, 1, 11)
FONTB1 = SheetSpec(FONT_SHEETS["fontB1"][0], "DejaVuSans-Bold.ttf", 34, FONT_SHEETS["fontB1"][1], 10,
                   gold_to_orange, 1)


def _coverage(font, ch):
    """Coverage mask of one character drawn with its pen at (64, 128) on the baseline."""
    im = Image.new("L", (256, 256), 0)
    ImageDraw.Draw(im).text((64, 128), ch, font=font, fill=255, anchor="ls")
    return im


def _ink_box(mask):
    thresholded = mask.point(lambda v: 255 if v >= MIN_COVERAGE else 0)
    return thresholded.getbbox()


class Glyph:
    """Where a glyph's ink went on the sheet: what the game's loader should cut from it."""

    def __init__(self, advance, first_row, last_row):
        self.advance = advance      # the rightmost inked interior column of the cell
        self.first_row = first_row  # rows of the glyph image that hold ink, from 0
        self.last_row = last_row


def build_sheet(spec):
    """Returns (Pillow RGB image of the sheet, glyph height, {code: Glyph} of codes 33..126).

    Every glyph is drawn whole: each one's ink rows lie inside the glyph height, which the
    height marker gives the loader. A glyph that hangs below the line is lifted just enough
    to fit; one taller than the line stops the tool.
    """
    c = spec.pitch
    font = ImageFont.truetype(DEJAVU + spec.font_file, spec.size)
    masks, boxes = {}, {}
    for code in range(FIRST_CODE + 1, LAST_CODE):
        mask = _coverage(font, chr(code))
        masks[code], boxes[code] = mask, _ink_box(mask)
    top = min(b[1] for b in boxes.values())
    bottom = max(b[3] for b in boxes.values())
    height = min(bottom - top, c - 1, spec.max_height)
    sheet = Image.new("RGB", ((GRID_COLUMNS + 1) * c + 1, GRID_ROWS * c), KEY)
    px = sheet.load()
    glyphs = {}
    for code, mask in masks.items():
        x0, y0, x1, y1 = boxes[code]
        bearing = max(0, min(spec.max_left_bearing, x0 - 64))
        width = x1 - x0
        assert bearing + width <= c - 1, (spec.name, chr(code), bearing + width)
        lift = max(0, y1 - top - height)
        assert y0 - top - lift >= 0, (spec.name, chr(code), "taller than the line", y1 - y0)
        g = code - FIRST_CODE
        cx, cy = (g % GRID_COLUMNS) * c + 1, (g // GRID_COLUMNS) * c + 1
        m = mask.load()
        for row in range(height):
            colour = spec.colour(row, height)
            for col in range(width):
                v = m[x0 + col, top + lift + row]
                if v < MIN_COVERAGE:
                    continue
                px[cx + bearing + col, cy + row] = tuple(round(ch * v / 255) for ch in colour)
        glyphs[code] = Glyph(bearing + width, y0 - top - lift, y1 - 1 - top - lift)
    # Metrics cell right of the grid: its (1, 1) stays key; one marker pixel for the space width
    # on row 1 and one for the line height in the cell's last interior column.
    marker = (255, 255, 255)
    metrics = GRID_COLUMNS * c
    px[metrics + spec.space_width + 1, 1] = marker
    px[metrics + c - 1, height + 1] = marker
    return sheet, height, glyphs


# ----------------------------------------------------------------- built-in 8x8 font

CELL = BUILTIN_CELL


def build_builtin_font():
    """95 lists of 8 row bytes (bit 7 = leftmost pixel) for codes 32..126.

    Rasterised outlines turn to mush at 8x8, so the status-line font is drawn by hand
    (kb_font8) and only packed here: letters in columns 1..5, a clear column 0 and 6..7.
    """
    shapes = parse_glyphs()
    glyphs = []
    for code in range(32, 127):
        rows = []
        for line in shapes[code]:
            bits = 0
            for i, ch in enumerate(line):
                if ch == "#":
                    bits |= 0x80 >> (i + 1)
            rows.append(bits)
        glyphs.append(rows)
    return glyphs


def builtin_font_source(glyphs):
    out = ["// Built-in 8x8 character font for status lines, codes 32..126, one byte per row",
           "// from the top, bit 7 the leftmost pixel. Generated by tools/make_assets.py; do not edit.",
           "#pragma once",
           "",
           "#include <cstdint>",
           "",
           "inline constexpr std::uint8_t kBuiltinFont[95][8] = {"]
    for code, rows in zip(range(32, 127), glyphs):
        name = {"\\": "backslash", " ": "space"}.get(chr(code), chr(code))
        body = ", ".join("0x%02X" % b for b in rows)
        out.append("    {%s},  // %d %s" % (body, code, name))
    out.append("};")
    return "\n".join(out) + "\n"


def render_builtin_strip(glyphs, lines, scale=1):
    h = CELL * len(lines)
    w = CELL * max(len(t) for t in lines)
    im = Image.new("RGB", (w, h), (0, 0, 0))
    px = im.load()
    for row, text in enumerate(lines):
        for i, ch in enumerate(text):
            code = ord(ch)
            if not 32 <= code <= 126:
                continue
            for y, bits in enumerate(glyphs[code - 32]):
                for x in range(CELL):
                    if bits & (0x80 >> x):
                        px[i * CELL + x, row * CELL + y] = (255, 255, 255)
    if scale != 1:
        im = im.resize((w * scale, h * scale), Image.NEAREST)
    return im
