"""Card portraits: one painted wrestler per roster entry, shaped by the card's statistics.

The body follows the numbers (weight widens the frame, biceps thicken the arms, height lifts
the head); the look (skin, hair, mask, paint, gear, pose, arena) comes from a generator seeded
with the picture's file name, so every card is distinct and every rerun identical.
"""
import math
import random

from kb_art import Canvas, H, W, _arena_backdrop, _crowd, _ropes, mix, shade

SKINS = [(255, 220, 186), (243, 198, 156), (228, 176, 130), (204, 146, 100), (168, 112, 74),
         (132, 86, 54), (98, 62, 40), (236, 188, 160), (214, 164, 120)]
HAIRS = [(28, 22, 22), (66, 42, 28), (118, 78, 44), (226, 196, 120), (170, 72, 30),
         (168, 168, 172), (236, 236, 236)]
DYED = [(40, 110, 230), (230, 60, 150), (60, 200, 90), (250, 220, 40)]
GEAR = [(200, 24, 36), (20, 60, 200), (20, 20, 24), (240, 200, 30), (120, 30, 170),
        (20, 150, 80), (240, 240, 240), (240, 110, 20), (20, 170, 200), (170, 20, 90)]
ARENAS = [((40, 14, 60), (6, 2, 12)), ((10, 30, 70), (2, 6, 14)), ((60, 14, 14), (10, 2, 2)),
          ((14, 50, 40), (2, 8, 8)), ((50, 40, 12), (10, 8, 2)), ((30, 30, 40), (4, 4, 8))]
ROPE_SETS = [[(220, 30, 40), (240, 240, 240), (40, 70, 220)], [(230, 30, 40)] * 3,
             [(30, 30, 30), (240, 200, 40), (30, 30, 30)], [(240, 240, 240)] * 3,
             [(40, 160, 240), (240, 240, 240), (40, 160, 240)]]


class Look:
    pass


def _choose_look(w, rng):
    k = Look()
    woman = w.look == "woman"
    masked = w.look == "mask"
    k.woman = woman
    k.skin = rng.choice(SKINS)
    k.hair_colour = rng.choice(DYED) if rng.random() < 0.12 else rng.choice(HAIRS)
    if masked:
        k.hair = "none"
    elif woman:
        k.hair = rng.choice(["long", "long", "ponytail", "braids"])
    else:
        k.hair = rng.choice(["bald", "bald", "short", "short", "mohawk", "long", "spiky",
                             "topknot", "afro", "flattop"])
    k.beard = "none"
    if not woman and not masked:
        k.beard = rng.choice(["none", "none", "beard", "goatee", "moustache", "stubble",
                              "horseshoe"])
    k.mask = masked
    k.mask_colour, k.mask_trim = rng.sample(GEAR, 2)
    k.mask_pattern = rng.choice(["flames", "stripe", "diamond", "star", "fangs"])
    k.paint = "none"
    if not masked and rng.random() < 0.3:
        k.paint = rng.choice(["stripes", "band", "half", "skull", "dots"])
    k.paint_colour = rng.choice([(20, 20, 20), (230, 230, 230), (200, 30, 40), (40, 90, 210),
                                 (250, 200, 30)])
    k.gear, k.trim = rng.sample(GEAR, 2)
    k.singlet = woman or rng.random() < 0.18
    k.tattoo = not woman and rng.random() < 0.35
    k.chest_hair = not woman and rng.random() < 0.2 and k.hair != "none"
    k.mouth = rng.choice(["grim", "shout", "grin", "smirk"])
    k.wrist = rng.random() < 0.6
    k.elbow_pads = rng.random() < 0.25
    k.arena = rng.choice(ARENAS)
    k.ropes = rng.choice(ROPE_SETS)
    k.post = rng.choice([None, None, 10, 110])
    return k


class Body:
    pass


def _body(w, rng, k):
    b = Body()
    bulk = max(0.0, min(1.0, (w.weight - 180) / 380))
    arm = max(0.0, min(1.0, (w.biceps - 14) / 34))
    tall = max(0.0, min(1.0, (w.height_feet * 12 + w.height_inches - 64) / 24))
    b.bulk, b.arm = bulk, arm
    b.cx = 60 + rng.uniform(-4, 4)
    b.head_rx = 10.5 + 2.5 * bulk - (1 if k.woman else 0)
    b.head_ry = 13.5
    b.head_cy = 44 - 18 * tall + rng.uniform(-2, 2)
    b.shoulder_y = b.head_cy + b.head_ry + 4 + 3 * bulk
    b.sw = (26 + 13 * bulk + 9 * arm) * (0.86 if k.woman else 1.0)
    b.waist_y = b.shoulder_y + 62
    b.ww = b.sw * (0.66 if bulk < 0.4 else 0.8) + 10 * bulk
    b.ua = 10 + 10 * arm + 3 * bulk - (2 if k.woman else 0)
    b.fa = b.ua * 0.8
    b.nw = 7 + 4 * bulk + 3 * arm - (1.5 if k.woman else 0)
    b.pose = rng.choice(["flex", "flex", "down", "hips", "crossed", "raise"])
    return b


def _limb(c, pts, width, skin, outline, fore_width=None):
    """An arm from shoulder through elbow to wrist: rims first, then flesh, so joints stay smooth."""
    fore = width if fore_width is None else fore_width
    segs = [(pts[i], pts[i + 1], width if i == 0 else fore) for i in range(len(pts) - 1)]
    for p0, p1, wd in segs:
        c.line([p0, p1], outline, wd + 1.4)
    for p0, p1, wd in segs:
        c.line([p0, p1], skin, wd)
    hi = shade(skin, 1.14)
    for (x0, y0), (x1, y1), wd in segs:
        c.line([(x0 - wd * 0.18, y0 - wd * 0.18), (x1 - wd * 0.18, y1 - wd * 0.18)], hi, wd * 0.25)


def _fist(c, x, y, r, skin, outline, band=None):
    if band is not None:
        c.ellipse(x, y + r * 0.9, r * 1.05, r * 0.7, band, shade(band, 0.5), 0.8)
    c.ellipse(x, y, r, r * 0.95, skin, outline, 0.9)
    for i in range(3):  # knuckle creases
        c.line([(x - r * 0.5 + i * r * 0.5, y - r * 0.55), (x - r * 0.5 + i * r * 0.5, y - r * 0.15)],
               outline, 0.5, round_caps=False)


def _arms(c, b, k, skin, outline, stage):
    """Paints both arms for the pose; stage 'back' runs before the torso, 'front' after it."""
    cx, sy, sw, ua, fa = b.cx, b.shoulder_y, b.sw, b.ua, b.fa
    band = k.trim if k.wrist else None
    for side in (-1, 1):
        jx, jy = cx + side * (sw - 4), sy + 8
        pose = b.pose
        if pose == "raise":
            pose = "up" if side == 1 else "down"
        if pose == "flex":
            if stage != "front":
                continue
            ex = cx + side * min(sw + 15 + 4 * b.arm, 45)
            ey = sy + 6
            fx, fy = cx + side * min(sw + 10, 40), max(20, sy - 19 - 3 * b.arm)
            _limb(c, [(jx, jy), (ex, ey), (fx, fy)], ua, skin, outline, fa)
            # The peak of the biceps bulges up off the upper arm.
            mx, my = (jx + ex) / 2, (jy + ey) / 2 - ua * 0.35
            c.ellipse(mx, my, ua * 0.75, ua * 0.55 + 2 * b.arm, skin, outline, 0.7)
            c.ellipse(mx - 1, my - ua * 0.2, ua * 0.3, ua * 0.16, shade(skin, 1.15))
            if k.elbow_pads:
                c.ellipse(ex, ey, fa * 0.65, fa * 0.65, k.gear, shade(k.gear, 0.5), 0.7)
            _fist(c, fx, fy - fa * 0.2, fa * 0.75, skin, outline, band)
        elif pose == "up":
            if stage != "front":
                continue
            ex, ey = cx + side * min(sw + 8, 44), sy - 12
            fx, fy = cx + side * min(sw + 5, 41), max(20, sy - 36)
            _limb(c, [(jx, jy), (ex, ey), (fx, fy)], ua, skin, outline, fa)
            _fist(c, fx, fy, fa * 0.8, skin, outline, band)
        elif pose == "down":
            if stage != "front":
                continue
            ex, ey = cx + side * (sw + 2), sy + 40
            fx, fy = cx + side * (sw + 1), sy + 72
            _limb(c, [(jx, jy), (ex, ey), (fx, fy)], ua, skin, outline, fa)
            _fist(c, fx, fy, fa * 0.75, skin, outline, band)
        elif pose == "hips":
            if stage != "front":
                continue
            ex, ey = cx + side * (sw + 13), sy + 34
            hx, hy = cx + side * (b.ww + 1), b.waist_y - 4
            _limb(c, [(jx, jy), (ex, ey), (hx, hy)], ua, skin, outline, fa)
            _fist(c, hx, hy, fa * 0.7, skin, outline, band)
        elif pose == "crossed":
            ex, ey = cx + side * (sw + 1), sy + 40
            if stage == "front":
                _limb(c, [(jx, jy), (ex, ey)], ua, skin, outline)
    if b.pose == "crossed" and stage == "front":
        y = sy + 38
        for side in (1, -1):  # the right forearm under, the left one over it
            ex = cx + side * (sw + 1)
            hx = cx - side * (sw * 0.55)
            _limb(c, [(ex, y + 2 * side), (hx, y - 4 + 2 * side)], fa, skin, outline)
            _fist(c, hx, y - 4 + 2 * side, fa * 0.65, skin, outline, band)


def _torso(c, b, k, skin, outline):
    cx, sy, sw, ww, wy = b.cx, b.shoulder_y, b.sw, b.ww, b.waist_y
    shadow = shade(skin, 0.8)
    pts = [(cx - sw + 2, sy + 2), (cx + sw - 2, sy + 2), (cx + sw + 1, sy + 12),
           (cx + sw - 5, sy + 26), (cx + ww + 1, wy), (cx + ww + 3, H + 2), (cx - ww - 3, H + 2),
           (cx - ww - 1, wy), (cx - sw + 5, sy + 26), (cx - sw - 1, sy + 12)]
    c.poly(pts, skin, outline, 1.2)
    # Trapezius slopes from the neck out to the shoulders.
    trap = [(cx - b.nw - 1, sy - 5), (cx + b.nw + 1, sy - 5), (cx + sw - 5, sy + 3),
            (cx - sw + 5, sy + 3)]
    c.poly(trap, skin, outline, 1.0)
    c.poly([(cx - b.nw, sy - 4), (cx + b.nw, sy - 4), (cx + sw - 7, sy + 3.5),
            (cx - sw + 7, sy + 3.5)], skin)
    # Shoulders (deltoids) round off the frame.
    for side in (-1, 1):
        c.ellipse(cx + side * (sw - 5), sy + 9, 8 + 4 * b.arm, 9 + 3 * b.arm, skin, outline, 1.0)
    # Side shading toward the flanks.
    for side in (-1, 1):
        c.poly([(cx + side * (sw - 6), sy + 18), (cx + side * (sw - 4), sy + 26),
                (cx + side * (ww + 0.5), wy), (cx + side * (ww - 5), wy)], shadow)
    if k.singlet:
        return
    # Chest, belly and abs.
    for side in (-1, 1):
        px = cx + side * sw * 0.34
        c.arc(px, sy + 16, sw * 0.36, 10 + 2 * b.arm, 10 if side > 0 else 60,
              120 if side > 0 else 170, outline, 1.0)
        c.ellipse(px - side * 1, sy + 14, sw * 0.2, 3.5, shade(skin, 1.1))
    c.line([(cx, sy + 10), (cx, sy + 28)], shadow, 0.8)
    if b.bulk > 0.42:
        c.ellipse(cx, wy - 10, ww - 1, 17 * b.bulk + 6, shade(skin, 1.03), outline, 0.8)
        c.ellipse(cx, wy - 14, 1.4, 1.8, outline)
    else:
        for row in range(3):
            y = sy + 34 + row * 8
            for side in (-1, 1):
                c.arc(cx + side * 4.5, y, 4, 3.4, 20, 160, shadow, 0.8)
        c.line([(cx, sy + 30), (cx, wy - 8)], shadow, 0.8)
        c.ellipse(cx, wy - 6, 1.1, 1.4, outline)
    if k.chest_hair:
        rng = random.Random(int(cx * 1000))
        for _ in range(26):
            x = cx + rng.uniform(-sw * 0.45, sw * 0.45)
            y = sy + rng.uniform(18, 30) + abs(x - cx) * -0.1
            c.line([(x, y), (x + rng.uniform(-1, 1), y + 1.8)], k.hair_colour, 0.5)


def _tattoo(c, b, k):
    if not k.tattoo:
        return
    ink = (30, 50, 70)
    side = 1
    x0 = b.cx + side * (b.sw - 8)
    y = b.shoulder_y + 14
    pts = []
    for i in range(7):
        pts.append((x0 + i * 1.8 * side, y + (2.2 if i % 2 else -2.2)))
    c.line(pts, ink, 1.1)
    c.ellipse(b.cx - b.sw * 0.35, b.shoulder_y + 16, 3, 3, None, ink, 0.8)


def _attire(c, b, k, skin, outline):
    cx, wy, ww = b.cx, b.waist_y, b.ww
    gear, trim = k.gear, k.trim
    dark = shade(gear, 0.55)
    if k.singlet:
        sy, sw = b.shoulder_y, b.sw
        neck_y = sy + (8 if k.woman else 16)
        pts = [(cx - sw * 0.62, sy + 2), (cx - sw * 0.38, sy + 2), (cx - sw * 0.3, neck_y),
               (cx + sw * 0.3, neck_y), (cx + sw * 0.38, sy + 2), (cx + sw * 0.62, sy + 2),
               (cx + sw - 5, sy + 26), (cx + ww + 1.5, wy), (cx + ww + 3.5, H + 2),
               (cx - ww - 3.5, H + 2), (cx - ww - 1.5, wy), (cx - sw + 5, sy + 26)]
        if not k.woman:
            pts = [(cx - sw * 0.5, sy + 1), (cx - sw * 0.34, sy + 1), (cx - sw * 0.3, neck_y + 8),
                   (cx + sw * 0.3, neck_y + 8), (cx + sw * 0.34, sy + 1), (cx + sw * 0.5, sy + 1),
                   (cx + sw * 0.42, sy + 26), (cx + ww + 1.5, wy), (cx + ww + 3.5, H + 2),
                   (cx - ww - 3.5, H + 2), (cx - ww - 1.5, wy), (cx - sw * 0.42, sy + 26)]
        c.poly(pts, gear, dark, 1.0)
        # A bold stripe down the front.
        c.poly([(cx - 3, neck_y + 2), (cx + 3, neck_y + 2), (cx + 5, H + 2), (cx - 5, H + 2)],
               trim)
        if k.woman:
            for side in (-1, 1):
                c.arc(cx + side * sw * 0.3, sy + 20, sw * 0.3, 8, 20, 160, dark, 0.9)
    # Trunks from the waist down, thighs below them.
    top = wy - 1
    leg_y = 168
    for side in (-1, 1):
        c.poly([(cx + side * 1, leg_y - 2), (cx + side * (ww + 3), leg_y - 4),
                (cx + side * (ww + 4), H + 2), (cx + side * 2, H + 2)], skin, outline, 1.0)
    c.poly([(cx - ww - 1.5, top), (cx + ww + 1.5, top), (cx + ww + 3.5, leg_y - 2), (cx + 2, leg_y + 2),
            (cx, leg_y - 6), (cx - 2, leg_y + 2), (cx - ww - 3.5, leg_y - 2)], gear, dark, 1.1)
    c.poly([(cx - ww - 1.5, top), (cx + ww + 1.5, top), (cx + ww + 2, top + 5), (cx - ww - 2, top + 5)],
           trim, shade(trim, 0.5), 0.8)
    for side in (-1, 1):
        c.poly([(cx + side * (ww - 2), top + 5), (cx + side * (ww + 2), top + 5),
                (cx + side * (ww + 3.2), leg_y - 3), (cx + side * (ww - 1), leg_y - 2)], trim)
    if b.belt:
        strap = (30, 24, 20)
        c.poly([(cx - ww - 2, wy - 3), (cx + ww + 2, wy - 3), (cx + ww + 2.5, wy + 7),
                (cx - ww - 2.5, wy + 7)], strap, (10, 8, 6), 0.8)
        for side in (-1, 1):
            c.ellipse(cx + side * (ww - 4), wy + 2, 4, 5, (200, 160, 50), (110, 70, 10), 0.6)
        c.ellipse(cx, wy + 2, 14, 10, (210, 160, 40), (100, 60, 10), 1.0)
        c.ellipse(cx, wy + 2, 10.5, 7, (252, 216, 96), (170, 110, 20), 0.7)
        c.ellipse(cx, wy + 2, 3.2, 3.2, (200, 20, 40), (90, 0, 10), 0.5)
        c.ellipse(cx - 3, wy - 1, 3, 1.2, (255, 250, 210))


def _hair_back(c, b, k):
    cx, cy, rx, ry = b.cx, b.head_cy, b.head_rx, b.head_ry
    hc, dark = k.hair_colour, shade(k.hair_colour, 0.6)
    if k.hair == "long":
        c.rect(cx - rx - 4, cy - ry + 2, cx + rx + 4, cy + ry + 16, hc, dark, 1.0, radius=7)
    elif k.hair == "braids":
        for side in (-1, 1):
            for i in range(6):
                c.ellipse(cx + side * (rx + 1), cy + 2 + i * 5, 3.2, 3.2, hc, dark, 0.7)
    elif k.hair == "afro":
        c.ellipse(cx, cy - 5, rx + 8, ry + 5, hc, dark, 1.0)
    elif k.hair == "ponytail":
        c.line([(cx + rx - 2, cy - ry + 4), (cx + rx + 6, cy + 2), (cx + rx + 5, cy + 16)], hc, 5)


def _head(c, b, k, skin, outline):
    cx, cy, rx, ry = b.cx, b.head_cy, b.head_rx, b.head_ry
    # Neck.
    nw = b.nw
    c.poly([(cx - nw, cy + 4), (cx + nw, cy + 4), (cx + nw + 2, b.shoulder_y + 6),
            (cx - nw - 2, b.shoulder_y + 6)], shade(skin, 0.9), outline, 1.0)
    if not k.mask:
        for side in (-1, 1):
            c.ellipse(cx + side * rx, cy + 1, 2.8, 4.2, skin, outline, 0.8)
    c.ellipse(cx, cy, rx, ry, skin, outline, 1.1)
    if b.bulk > 0.5:  # heavy jowls
        c.ellipse(cx, cy + ry * 0.45, rx * 0.95, ry * 0.55, skin)
        c.arc(cx, cy + ry * 0.45, rx * 0.95, ry * 0.55, 20, 160, outline, 1.0)


def _face(c, b, k, skin, outline):
    cx, cy, rx, ry = b.cx, b.head_cy, b.head_rx, b.head_ry
    ey = cy + 1
    if k.paint != "none" and not k.mask:
        pc = k.paint_colour
        if k.paint == "stripes":
            for side in (-1, 1):
                for dx in (-1.6, 1.6):
                    c.line([(cx + side * 4.8 + dx, ey + 2), (cx + side * 4.8 + dx, ey + 7)], pc, 1.2)
        elif k.paint == "band":
            c.rect(cx - rx + 0.5, ey - 3.5, cx + rx - 0.5, ey + 3, pc, radius=1.5)
        elif k.paint == "half":
            pts = [(cx, cy - ry + 1)] + [(cx + rx * math.cos(a), cy + ry * math.sin(a))
                                         for a in [-math.pi / 2 + i * math.pi / 10 for i in range(11)]]
            c.poly(pts, pc)
        elif k.paint == "skull":
            c.ellipse(cx, cy - 1, rx - 1, ry - 2, (236, 236, 230))
            for side in (-1, 1):
                c.ellipse(cx + side * 4.8, ey, 3.6, 3.2, (20, 20, 20))
            c.poly([(cx, ey + 3), (cx - 1.6, ey + 6), (cx + 1.6, ey + 6)], (20, 20, 20))
        elif k.paint == "dots":
            for i in range(4):
                c.ellipse(cx - rx + 3 + i * 0.6, ey + 3 + i * 1.6, 0.9, 0.9, pc)
                c.ellipse(cx + rx - 3 - i * 0.6, ey + 3 + i * 1.6, 0.9, 0.9, pc)
    if k.mask:
        _mask(c, b, k)
    # Eyes: white, a dark iris, and brows pulled into a scowl.
    for side in (-1, 1):
        x = cx + side * 4.6
        c.ellipse(x, ey, 2.5, 1.5, (250, 250, 245), outline, 0.4)
        c.ellipse(x - side * 0.3, ey + 0.1, 1.05, 1.15, (30, 20, 15))
        brow = k.hair_colour if k.hair not in ("bald", "none") else shade(skin, 0.45)
        if k.mask:
            brow = shade(k.mask_trim, 0.5)
        c.line([(x - side * 2.6, ey - 2.4), (x + side * 2.8, ey - 3.8 - (0 if k.woman else 0.4))],
               brow, 1.2 if not k.woman else 0.8)
    # Nose.
    c.poly([(cx, ey + 1), (cx - 1.8, ey + 6), (cx + 1.8, ey + 6)], shade(skin, 0.82))
    c.line([(cx - 1.6, ey + 6.2), (cx + 1.6, ey + 6.2)], outline, 0.6)
    my = cy + 9.5
    lips = shade(skin, 0.55) if not k.woman else (170, 50, 60)
    if k.mouth == "shout":
        c.ellipse(cx, my, 3.2, 2.2, (60, 10, 10), lips, 0.7)
        c.rect(cx - 2.2, my - 2, cx + 2.2, my - 1, (245, 245, 240))
    elif k.mouth == "grin":
        c.poly([(cx - 3.8, my - 1), (cx + 3.8, my - 1), (cx + 2.4, my + 1.6), (cx - 2.4, my + 1.6)],
               (245, 245, 240), lips, 0.6)
        c.line([(cx - 3, my + 0.2), (cx + 3, my + 0.2)], shade(skin, 0.5), 0.3)
    elif k.mouth == "smirk":
        c.line([(cx - 3, my), (cx + 1, my + 0.4), (cx + 3.4, my - 1.2)], lips, 0.9)
    else:
        c.line([(cx - 3.2, my), (cx + 3.2, my)], lips, 1.0)
    if k.woman:
        for side in (-1, 1):
            c.line([(cx + side * 2.6, ey - 1.2), (cx + side * 7.2, ey - 2.2)], (20, 15, 15), 0.6)


def _facial_hair(c, b, k):
    cx, cy, rx, ry = b.cx, b.head_cy, b.head_rx, b.head_ry
    hc = k.hair_colour
    my = cy + 9.5
    if k.beard == "beard":
        pts = [(cx - rx + 0.5, cy + 1)]
        for i in range(13):
            a = math.pi - i * math.pi / 12
            pts.append((cx + (rx + 0.5) * math.cos(a), cy + 2 + (ry + 3) * math.sin(a) * 0.95))
        pts += [(cx + rx - 0.5, cy + 1), (cx + rx - 2, cy + 5), (cx + 5, my - 2), (cx + 4, my + 2.5),
                (cx - 4, my + 2.5), (cx - 5, my - 2), (cx - rx + 2, cy + 5)]
        c.poly(pts, hc, shade(hc, 0.6), 0.6)
        c.ellipse(cx, my, 3.2, 1.3, shade(hc, 0.5))
    elif k.beard == "goatee":
        c.poly([(cx - 3.5, my + 1.5), (cx + 3.5, my + 1.5), (cx + 2, cy + ry + 2), (cx - 2, cy + ry + 2)],
               hc, shade(hc, 0.6), 0.5)
        c.line([(cx - 3.4, my - 1.6), (cx + 3.4, my - 1.6)], hc, 1.3)
    elif k.beard == "moustache":
        c.line([(cx - 5, my + 0.6), (cx - 2, my - 1.8), (cx + 2, my - 1.8), (cx + 5, my + 0.6)], hc, 1.6)
    elif k.beard == "horseshoe":
        c.line([(cx - 3.8, my + 4.5), (cx - 3.8, my - 1.6), (cx + 3.8, my - 1.6), (cx + 3.8, my + 4.5)],
               hc, 1.5)
    elif k.beard == "stubble":
        rng = random.Random(int(cx * 977 + cy))
        for _ in range(70):
            a = rng.uniform(0.15, math.pi - 0.15)
            r = rng.uniform(0.55, 0.98)
            x = cx + rx * r * math.cos(a)
            y = cy + 3 + (ry - 3) * r * math.sin(a)
            if abs(y - my) < 1.5 and abs(x - cx) < 4:
                continue
            c.ellipse(x, y, 0.35, 0.35, shade(hc, 0.8))


def _hair_front(c, b, k, skin):
    cx, cy, rx, ry = b.cx, b.head_cy, b.head_rx, b.head_ry
    hc, dark = k.hair_colour, shade(k.hair_colour, 0.6)

    def cap(depth, extra=1.2):
        a = math.degrees(math.asin(max(-1, min(1, (ry - depth) / (ry + extra)))))
        c.chord(cx, cy, rx + extra, ry + extra, 180 + a, 360 - a, hc, dark, 1.0)

    if k.hair == "bald":
        c.ellipse(cx - 3, cy - ry + 4, 4, 2, shade(skin, 1.18))
    elif k.hair in ("short", "flattop", "ponytail", "braids", "afro"):
        cap(8)
        if k.hair == "flattop":
            c.rect(cx - rx + 0.5, cy - ry - 5, cx + rx - 0.5, cy - ry + 4, hc, dark, 0.8)
        for side in (-1, 1):  # sideburns
            c.rect(cx + side * (rx - 1.2) - 1, cy - 5, cx + side * (rx - 1.2) + 1, cy + 1, hc)
    elif k.hair == "long":
        cap(9)
        c.poly([(cx - 2, cy - ry + 1), (cx - rx + 2, cy - 2), (cx - rx - 1, cy - 5)], hc)
    elif k.hair == "mohawk":
        pts = [(cx - 2.6, cy - 4)]
        for i in range(7):
            t = i / 6
            ang = math.pi * (0.85 - 0.7 * t)
            bx = cx + (rx + 1) * math.cos(ang) * 0.25
            by = cy - ry * math.sin(ang) - 1
            pts.append((bx + (t - 0.5) * 10, by - (9 if i % 2 else 3)))
        pts.append((cx + 2.6, cy - 4))
        c.poly(pts, hc, dark, 0.8)
    elif k.hair == "spiky":
        cap(7)
        for i in range(7):
            a = math.pi * (1.1 + 0.8 * i / 6)
            x, y = cx + rx * math.cos(a), cy + ry * math.sin(a)
            tx, ty = cx + (rx + 8) * math.cos(a), cy + (ry + 8) * math.sin(a)
            n = (-math.sin(a) * 3, math.cos(a) * 3)
            c.poly([(x + n[0], y + n[1]), (tx, ty), (x - n[0], y - n[1])], hc, dark, 0.6)
    elif k.hair == "topknot":
        c.ellipse(cx - 3, cy - ry + 4, 4, 2, shade(skin, 1.18))
        c.ellipse(cx, cy - ry - 3, 4, 4, hc, dark, 0.8)
        c.rect(cx - 2.5, cy - ry - 0.5, cx + 2.5, cy - ry + 1.5, k.trim)


def _mask(c, b, k):
    cx, cy, rx, ry = b.cx, b.head_cy, b.head_rx, b.head_ry
    mc, tc = k.mask_colour, k.mask_trim
    c.ellipse(cx, cy, rx + 0.6, ry + 0.6, mc, shade(mc, 0.45), 1.1)
    c.rect(cx - rx * 0.8, cy + ry - 4, cx + rx * 0.8, b.shoulder_y + 2, mc)  # hood tucked in
    if k.mask_pattern == "stripe":
        c.poly([(cx - 2.5, cy - ry + 0.5), (cx + 2.5, cy - ry + 0.5), (cx + 2, cy - 2), (cx - 2, cy - 2)],
               tc)
    elif k.mask_pattern == "diamond":
        c.poly([(cx, cy - ry + 1.5), (cx + 4, cy - 7), (cx, cy - 2.5), (cx - 4, cy - 7)], tc,
               shade(tc, 0.5), 0.5)
    elif k.mask_pattern == "star":
        pts = []
        for i in range(10):
            r = 5 if i % 2 == 0 else 2.1
            a = -math.pi / 2 + i * math.pi / 5
            pts.append((cx + r * math.cos(a), cy - 7 + r * math.sin(a)))
        c.poly(pts, tc, shade(tc, 0.5), 0.4)
    elif k.mask_pattern == "fangs":
        for side in (-1, 1):
            c.poly([(cx + side * 3, cy + 5), (cx + side * 8, cy + 4), (cx + side * 5.5, cy + 12)], tc)
    # Flames or wings sweep back from the eye holes on every mask.
    for side in (-1, 1):
        x = cx + side * 4.6
        if k.mask_pattern == "flames":
            for j in range(3):
                c.poly([(x - side * 1, cy - 2), (x + side * 3, cy - 3.5),
                        (x + side * (4 + j * 1.5), cy - 9 - j * 2.5)], tc)
        else:
            c.poly([(x - side * 2, cy - 2.5), (x + side * 3.5, cy - 3.2), (x + side * 7.5, cy - 6)], tc)
        c.ellipse(x, cy + 1, 4, 3, tc, shade(tc, 0.5), 0.5)
        c.ellipse(x, cy + 1, 3, 2.1, k.skin)
    c.ellipse(cx, cy + 9.5, 5, 3, tc, shade(tc, 0.5), 0.5)
    c.ellipse(cx, cy + 9.5, 4, 2.2, k.skin)


def paint_wrestler(w):
    rng = random.Random("portrait:" + w.picture)
    k = _choose_look(w, rng)
    b = _body(w, rng, k)
    b.belt = w.rank <= 4 or (w.fights_won > 86 and rng.random() < 0.5)
    skin = k.skin
    outline = shade(skin, 0.42)
    c = Canvas(W, H)
    top, bottom = k.arena
    _arena_backdrop(c, rng, top, bottom, spots=rng.randint(1, 3))
    _crowd(c, rng, 66, 112, mix(top, (120, 120, 120), 0.4))
    _ropes(c, [112, 124, 136], k.ropes, k.post)
    # Frame the wrestler from the waist up, a little closer than life size.
    c.zoom(1.28, 60, 58)
    _hair_back(c, b, k)
    _arms(c, b, k, skin, outline, "back")
    _torso(c, b, k, skin, outline)
    _tattoo(c, b, k)
    _attire(c, b, k, skin, outline)
    _arms(c, b, k, skin, outline, "front")
    _head(c, b, k, skin, outline)
    _face(c, b, k, skin, outline)
    if not k.mask:
        _facial_hair(c, b, k)
        _hair_front(c, b, k, skin)
    img = c.final()
    return img
