"""Drawn pictures: the pointer sheet, the logo, the missing-picture card and the wrestler portraits.

Everything is painted with Pillow at four times the final size and scaled down, which gives
smooth edges without any outside artwork. Each portrait comes from a generator seeded with the
wrestler's picture name, so a rerun paints the same picture.
"""
import math
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from kb_layout import KEY, PICTURE_HEIGHT, PICTURE_WIDTH, POINTER_CELL

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
S = 4  # supersampling factor
W, H = PICTURE_WIDTH, PICTURE_HEIGHT
C = POINTER_CELL  # one cell of the pointer sheet


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def shade(c, f):
    return tuple(max(0, min(255, round(v * f))) for v in c)


class Canvas:
    """Drawing in final-pixel coordinates onto a supersampled image.

    zoom() scales everything drawn afterwards about a fixed point, so a figure can be framed
    closer without changing its proportions.
    """

    def __init__(self, w, h, background=(0, 0, 0), mode="RGB"):
        self.w, self.h = w, h
        self.img = Image.new(mode, (w * S, h * S), background)
        self.d = ImageDraw.Draw(self.img)
        self.z, self.ax, self.ay = 1.0, 0.0, 0.0

    def zoom(self, z, ax, ay):
        self.z, self.ax, self.ay = z, ax, ay

    def _x(self, x):
        return ((x - self.ax) * self.z + self.ax) * S

    def _y(self, y):
        return ((y - self.ay) * self.z + self.ay) * S

    def _w(self, width):
        return max(1, round(width * self.z * S))

    def _p(self, pts):
        return [(self._x(x), self._y(y)) for x, y in pts]

    def _box(self, x0, y0, x1, y1):
        return [self._x(x0), self._y(y0), self._x(x1), self._y(y1)]

    def ellipse(self, cx, cy, rx, ry, fill, outline=None, width=0):
        self.d.ellipse(self._box(cx - rx, cy - ry, cx + rx, cy + ry), fill=fill, outline=outline,
                       width=self._w(width) if width else 0)

    def rect(self, x0, y0, x1, y1, fill, outline=None, width=0, radius=0):
        box = self._box(x0, y0, x1, y1)
        w = self._w(width) if width else 0
        if radius:
            self.d.rounded_rectangle(box, radius=radius * self.z * S, fill=fill, outline=outline,
                                     width=w)
        else:
            self.d.rectangle(box, fill=fill, outline=outline, width=w)

    def chord(self, cx, cy, rx, ry, start, end, fill, outline=None, width=0):
        self.d.chord(self._box(cx - rx, cy - ry, cx + rx, cy + ry), start, end, fill=fill,
                     outline=outline, width=self._w(width) if width else 0)

    def poly(self, pts, fill, outline=None, width=0):
        self.d.polygon(self._p(pts), fill=fill)
        if outline is not None and width:
            self.line(list(pts) + [pts[0]], outline, width)

    def line(self, pts, colour, width, round_caps=True):
        self.d.line(self._p(pts), fill=colour, width=self._w(width), joint="curve")
        if round_caps:
            r = width / 2
            for x, y in (pts[0], pts[-1]):
                self.ellipse(x, y, r, r, colour)

    def arc(self, cx, cy, rx, ry, start, end, colour, width):
        self.d.arc(self._box(cx - rx, cy - ry, cx + rx, cy + ry), start, end, fill=colour,
                   width=self._w(width))

    def text(self, x, y, s, size, fill, font="DejaVuSans-Bold.ttf", anchor="mm", stroke=0,
             stroke_fill=None):
        f = ImageFont.truetype(DEJAVU + font, round(size * self.z * S))
        self.d.text((self._x(x), self._y(y)), s, font=f, fill=fill, anchor=anchor,
                    stroke_width=round(stroke * self.z * S), stroke_fill=stroke_fill)

    def overlay(self, layer, blur=0):
        """Alpha-composites an RGBA layer of the same supersampled size."""
        if blur:
            layer = layer.filter(ImageFilter.GaussianBlur(blur * S))
        base = self.img.convert("RGBA")
        base.alpha_composite(layer)
        self.img = base.convert("RGB")
        self.d = ImageDraw.Draw(self.img)

    def layer(self):
        lay = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        return lay, ImageDraw.Draw(lay)

    def final(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


# ------------------------------------------------------------------------ pointer sheet

ARROW = [
    "B",
    "BB",
    "BWB",
    "BWWB",
    "BWWWB",
    "BWWWWB",
    "BWWWWWB",
    "BWWWWWWB",
    "BWWWWWWWB",
    "BWWWWWWWWB",
    "BWWWWWWWWWB",
    "BWWWWWWBBBBB",
    "BWWWBWWB",
    "BWWBBWWB",
    "BWB  BWWB",
    "BB   BWWB",
    "B     BWWB",
    "      BWWB",
    "       BB",
]


def _paint_arrow(px, ox, fill_top, fill_bottom, border):
    for y, row in enumerate(ARROW):
        for x, ch in enumerate(row):
            if ch == "B":
                px[ox + x, y] = border
            elif ch == "W":
                px[ox + x, y] = mix(fill_top, fill_bottom, y / (len(ARROW) - 1))


def _direction_arrow(pointing_right):
    """A C x C gold arrow with a dark rim, edges blended toward black, key colour around it."""
    c = Canvas(C, C, 0, "L")
    # Shape mask only; colours are applied per pixel below.
    pts = [(1.5, 7), (9.5, 7), (9.5, 2), (18.5, 10), (9.5, 18), (9.5, 13), (1.5, 13)]
    if not pointing_right:
        pts = [(C - x, y) for x, y in pts]
    c.d.polygon(c._p(pts), fill=255)
    outer = c.img.resize((C, C), Image.BOX)
    inner_img = c.img.filter(ImageFilter.MinFilter(2 * S - 1)).resize((C, C), Image.BOX)
    out = Image.new("RGB", (C, C), KEY)
    po, pi, pd = outer.load(), inner_img.load(), out.load()
    for y in range(C):
        body = mix((255, 236, 120), (236, 120, 16), y / (C - 1))
        rim = (90, 40, 0)
        for x in range(C):
            a, b = po[x, y] / 255, pi[x, y] / 255
            if a < 0.12:
                continue
            colour = mix(rim, body, b)
            pd[x, y] = shade(colour, min(1.0, a * 1.1))
    return out


def make_cursor_sheet():
    sheet = Image.new("RGB", (5 * C, C), KEY)
    px = sheet.load()
    # Cell 0: the pointer while the button is held, lit up in gold.
    _paint_arrow(px, 0 * C, (255, 240, 150), (255, 170, 30), (70, 30, 0))
    # Cell 2: the everyday pointer, white with a dark rim so it reads on any card.
    _paint_arrow(px, 2 * C, (255, 255, 255), (205, 210, 225), (16, 16, 24))
    sheet.paste(_direction_arrow(True), (3 * C, 0))
    sheet.paste(_direction_arrow(False), (4 * C, 0))
    return sheet


# ------------------------------------------------------------------------ logo

def _arena_backdrop(c, rng, top, bottom, spots=2):
    for y in range(c.h * S):
        c.d.line([(0, y), (c.w * S, y)], fill=mix(top, bottom, y / (c.h * S)))
    lay, ld = c.layer()
    for i in range(spots):
        x = rng.uniform(10, c.w - 10)
        spread = rng.uniform(18, 30)
        ld.polygon([(x * S, -2 * S), ((x - spread) * S, c.h * S), ((x + spread) * S, c.h * S)],
                   fill=(255, 250, 220, 34))
        ld.polygon([(x * S, -2 * S), ((x - spread / 2.5) * S, c.h * S),
                    ((x + spread / 2.5) * S, c.h * S)], fill=(255, 250, 230, 26))
    c.overlay(lay, blur=2.5)


def _crowd(c, rng, y0, y1, tint):
    lay, ld = c.layer()
    for _ in range(int((y1 - y0) * c.w / 14)):
        x = rng.uniform(-2, c.w + 2)
        y = rng.uniform(y0, y1)
        r = rng.uniform(2.2, 3.6)
        depth = (y - y0) / max(1, y1 - y0)
        col = mix(tint, (rng.randint(40, 160), rng.randint(40, 140), rng.randint(40, 160)), 0.35)
        col = shade(col, 0.35 + 0.45 * depth)
        ld.ellipse([(x - r) * S, (y - r) * S, (x + r) * S, (y + r * 1.2) * S], fill=col + (255,))
        ld.ellipse([(x - r * 1.6) * S, (y + r) * S, (x + r * 1.6) * S, (y + r * 4) * S],
                   fill=shade(col, 0.8) + (255,))
        if rng.random() < 0.04:  # the odd camera flash
            ld.ellipse([(x - 1) * S, (y - 1) * S, (x + 1) * S, (y + 1) * S],
                       fill=(255, 255, 230, 255))
    c.overlay(lay, blur=0.35)


def _ropes(c, ys, colours, post_x=None):
    if post_x is not None:
        c.rect(post_x - 3, ys[0] - 6, post_x + 3, c.h + 2, (170, 170, 185), (60, 60, 70), 0.8)
        for y, col in zip(ys, colours):
            c.rect(post_x - 4.5, y - 3, post_x + 4.5, y + 3, shade(col, 0.85), (30, 30, 30), 0.6,
                   radius=1.5)
    for y, col in zip(ys, colours):
        c.line([(-2, y), (c.w + 2, y + 1.5)], shade(col, 0.45), 3.2, round_caps=False)
        c.line([(-2, y - 0.4), (c.w + 2, y + 1.1)], col, 2.2, round_caps=False)
        c.line([(-2, y - 0.9), (c.w + 2, y + 0.6)], mix(col, (255, 255, 255), 0.5), 0.6,
               round_caps=False)


def make_logo():
    rng = random.Random("kelta-boskan-logo")
    c = Canvas(W, H)
    _arena_backdrop(c, rng, (30, 16, 60), (6, 4, 16), spots=3)
    _crowd(c, rng, 118, 150, (90, 60, 120))
    # Ring apron and canvas.
    c.poly([(-2, 150), (122, 150), (122, 182), (-2, 182)], (20, 40, 120))
    c.poly([(-2, 146), (122, 146), (122, 152), (-2, 152)], (230, 230, 240))
    _ropes(c, [124, 133, 142], [(220, 30, 40), (240, 240, 240), (40, 70, 220)])
    # The strap of a championship belt across the middle.
    strap, strap_dark = (26, 22, 24), (8, 6, 8)
    c.poly([(-2, 60), (122, 60), (122, 100), (-2, 100)], strap, strap_dark, 1.2)
    for x in range(4, 118, 9):
        c.ellipse(x, 64, 1.1, 1.1, (200, 170, 60))
        c.ellipse(x, 96, 1.1, 1.1, (200, 170, 60))
    # Side plates.
    for sx in (14, 106):
        c.ellipse(sx, 80, 11, 13, (196, 150, 40), (100, 60, 10), 1.2)
        c.ellipse(sx, 80, 7, 9, (240, 200, 80), (140, 90, 20), 0.8)
        c.text(sx, 80, "\u2605", 11, (170, 20, 30), font="DejaVuSans.ttf")
    # Main plate: layered gold with a red gem ring.
    plate = [(60 + 44 * math.cos(a) * (1 if abs(math.cos(a)) > 0.2 else 0.98),
              80 + 50 * math.sin(a)) for a in [i * math.pi / 8 for i in range(16)]]
    c.poly(plate, (150, 100, 20), (70, 40, 5), 1.4)
    c.ellipse(60, 80, 38, 43, (212, 166, 48))
    c.ellipse(60, 80, 35, 40, (250, 214, 96))
    lay, ld = c.layer()
    ld.ellipse([22 * S, 37 * S, 98 * S, 123 * S], outline=(255, 255, 220, 120), width=S * 2)
    c.overlay(lay, blur=0.8)
    for i in range(12):
        a = i * math.pi / 6
        c.ellipse(60 + 33 * math.cos(a), 80 + 38 * math.sin(a), 2.2, 2.2, (200, 20, 40),
                  (90, 0, 10), 0.5)
    c.ellipse(60, 80, 27, 30, (180, 40, 40), (100, 10, 10), 1.0)
    c.ellipse(60, 80, 25, 28, (232, 188, 70))
    c.text(60.6, 82.6, "KB", 25, (110, 60, 0))
    c.text(60, 82, "KB", 25, (255, 246, 200), stroke=0.8, stroke_fill=(150, 90, 10))
    c.text(60, 62, "\u2605 \u2605 \u2605", 6, (200, 30, 40), font="DejaVuSans.ttf")
    c.text(60, 100, "\u2605", 7, (200, 30, 40), font="DejaVuSans.ttf")
    # Title banner at the top.
    c.rect(6, 8, 114, 36, (150, 16, 24), (255, 214, 90), 1.2, radius=4)
    c.text(60, 16, "KELTA", 11, (255, 236, 160), stroke=0.5, stroke_fill=(90, 0, 0))
    c.text(60, 29, "BOSKAN", 11, (255, 236, 160), stroke=0.5, stroke_fill=(90, 0, 0))
    return c.final()


def make_missing_image():
    c = Canvas(W, H)
    for y in range(H * S):
        c.d.line([(0, y), (W * S, y)], fill=mix((70, 72, 84), (24, 24, 30), y / (H * S)))
    for i in range(0, W + H, 12):  # faint hatching, like an empty frame
        c.line([(i, 0), (i - H, H)], (60, 62, 72), 1.2, round_caps=False)
    sil, rim = (34, 34, 40), (110, 110, 124)
    c.poly([(8, 182), (14, 122), (30, 106), (50, 100), (70, 100), (90, 106), (106, 122),
            (112, 182)], sil, rim, 1.5)
    c.rect(50, 82, 70, 104, sil)
    c.ellipse(60, 62, 22, 27, sil, rim, 1.5)
    c.text(61.5, 66.5, "?", 40, (0, 0, 0))
    c.text(60, 65, "?", 40, (255, 210, 70), stroke=1, stroke_fill=(120, 70, 0))
    c.text(60, 146, "?", 26, (120, 120, 136))
    c.rect(3, 3, 117, 177, None, (140, 140, 150), 1.2)
    return c.final()
