#!/usr/bin/python3
"""Makes every file the game ships: font sheets, the built-in 8x8 font, pointer sheet, logo,
missing-picture card, wrestler portraits, the shipped roster and the default settings.

Run from anywhere with Debian's Python and Pillow:  /usr/bin/python3 tools/make_assets.py
Options: --preview DIR writes PNG previews (font sheets, text samples, contact sheet) to DIR;
--only fonts|data|sprites|portraits limits what is made; --build-dir DIR is where CMake builds
the game's own probe (tools/asset_probe.cpp) that checks the output. Output is deterministic.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

from kb_probe import Probe  # noqa: E402

# The modules below read the game's layout (kb_layout) when imported: main() imports them
# once it knows the probe's build folder.
kb_art = kb_fonts = kb_layout = kb_portrait = kb_roster = None
image_to_bmp = write_bytes = None

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = os.path.join(ROOT, "game")
SPRITES = os.path.join(GAME, "sprites")
DATA = os.path.join(GAME, "data")
FONT_INC = os.path.join(ROOT, "src", "platform", "builtin_font_data.inc")



def save_bmp(name, img):
    write_bytes(os.path.join(SPRITES, name), image_to_bmp(img))


def make_fonts(probe, preview):
    built = {}
    for spec in (kb_fonts.FONT1, kb_fonts.FONTB1):
        sheet, height, glyphs = kb_fonts.build_sheet(spec)
        write_bytes(os.path.join(SPRITES, spec.name), image_to_bmp(sheet))
        built[spec.name] = (spec, height, glyphs)
        if preview:
            sheet.resize((sheet.width * 2, sheet.height * 2), Image.NEAREST).save(
                os.path.join(preview, spec.name.replace(".bmp", "_sheet.png")))
    # What the game's own loader cuts from the files just written must be what we drew:
    # the markers, and every glyph whole (its advance and the rows that hold its ink).
    tables = probe.fonts(GAME)
    # The game's glyph tables and the sheets they are cut from.
    for table_name, sheet_name in {"font1": kb_fonts.FONT1.name, "fontB1": kb_fonts.FONTB1.name}.items():
        spec, height, glyphs = built[sheet_name]
        table = tables[table_name]
        assert table["height"] == height and table["space"] == spec.space_width, table_name
        for code, glyph in glyphs.items():
            want = (glyph.advance, glyph.first_row, glyph.last_row)
            assert table["glyphs"][code] == want, (table_name, chr(code), table["glyphs"][code], want)
        print("%s (%s): glyph height %d, space %d" % (sheet_name, table_name, height,
                                                     spec.space_width))
    # The room a card's text column leaves each font1 label (spacing 1) before its value.
    labels = kb_layout.STAT_LABELS
    advances = probe.text(GAME, [("font1", 0, 0, text) for text, _limit in labels])
    for (text, limit), width in zip(labels, advances):
        print("  font1 %-15r %3d px (room %d)" % (text, width, limit))
        assert width < limit, text
    titles = ["KELTA", "BOSKAN", "YOU WON!!!", "COMP WON~!", "DRAW~!", "GALLERY:",
              "Not Enough Wrestlers!"]
    for text, width in zip(titles, probe.text(GAME, [("fontB1", 0, 0, t) for t in titles])):
        print("  fontB1 %-24r %3d px" % (text, width))
    if preview:
        page = os.path.join(preview, "font_sample.ppm")
        probe.text(GAME, [
            ("font1", 10, 10, "Fight Fought: 120"),
            ("font1", 10, 36, "Rank:"),
            ("font1", 56, 36, "7"),
            ("font1", 10, 62, "Weight: 385   Height: 6'11   Biceps: 44   Fight Won: 98"),
            ("font1", 10, 88, "The quick brown fox jumps over the lazy dog 0123456789 ~!@#$%^&*()"),
            ("font1", 10, 104, "gjpqy_| [{(Quip)}] under_score jolly gypsy quay"),
            ("fontB1", 10, 120, "KELTA BOSKAN"),
            ("fontB1", 10, 160, "COMP WON~! gjpqy_|"),
        ], page)
        Image.open(page).crop((0, 0, 640, 200)).resize((1280, 400), Image.NEAREST).save(
            os.path.join(preview, "font_sample.png"))
        os.remove(page)


def make_builtin_font(preview):
    glyphs = kb_fonts.build_builtin_font()
    with open(FONT_INC, "w", newline="\n") as f:
        f.write(kb_fonts.builtin_font_source(glyphs))
    print("builtin_font_data.inc: 95 glyphs")
    if preview:
        lines = ["".join(chr(c) for c in range(32, 80)), "".join(chr(c) for c in range(80, 127)),
                 "Loading Graphics...", "Destroyed Images", "Closed All Open Files", "Peace."]
        kb_fonts.render_builtin_strip(glyphs, lines, 1).save(os.path.join(preview, "font8.png"))
        kb_fonts.render_builtin_strip(glyphs, lines, 3).save(os.path.join(preview, "font8_x3.png"))


def make_data(probe):
    roster = kb_roster.build_roster()
    kb_roster.check_roster(roster)
    data = kb_roster.roster_bytes(roster)
    write_bytes(os.path.join(DATA, "kelta_boskan_card.dat"), data)
    write_bytes(os.path.join(DATA, "kelta_boskan_card_2.dat"), data)
    write_bytes(os.path.join(DATA, "options.ini"), (kb_layout.SETTINGS_LINE + "\r\n").encode("ascii"))
    # The game reads the files back and weighs every card by its opponent's rules.
    rules, cards = probe.computer(GAME)
    kb_roster.check_computer_rules(roster, rules, cards)
    print("roster: %d wrestlers; cards for which each computer rule holds:" % len(roster))
    for rule in rules:
        print("  %2d %-36s %2d" % (rule["number"], rule["when"], rule["cards"]))
    return roster


def make_sprites(preview):
    save_bmp("cursor.bmp", kb_art.make_cursor_sheet())
    save_bmp("ulo.bmp", kb_art.make_logo())
    save_bmp("missingimage.bmp", kb_art.make_missing_image())
    print("cursor.bmp, ulo.bmp, missingimage.bmp")
    if preview:
        cur = kb_art.make_cursor_sheet()
        board = Image.new("RGB", (100, 40), (0, 0, 0))
        board.paste((90, 110, 140), (0, 20, 100, 40))
        for oy in (0, 20):
            p = board.load()
            for y in range(20):
                for x in range(100):
                    c = cur.getpixel((x, y))
                    if c != kb_layout.KEY:
                        p[x, y + oy] = c
        board.resize((600, 240), Image.NEAREST).save(os.path.join(preview, "cursor.png"))
        strip = Image.new("RGB", (240, 180))
        strip.paste(kb_art.make_logo(), (0, 0))
        strip.paste(kb_art.make_missing_image(), (120, 0))
        strip.resize((480, 360), Image.LANCZOS).save(os.path.join(preview, "logo_missing.png"))


def make_portraits(roster, preview):
    pictures = []
    for w in roster:
        img = kb_portrait.paint_wrestler(w)
        save_bmp(w.picture, img)
        pictures.append(img)
    print("portraits: %d" % len(pictures))
    if preview:
        cols = 9
        rows = (len(pictures) + cols - 1) // cols
        sheet = Image.new("RGB", (cols * 124, rows * 184), (40, 40, 40))
        for i, img in enumerate(pictures):
            sheet.paste(img, ((i % cols) * 124 + 2, (i // cols) * 184 + 2))
        sheet.save(os.path.join(preview, "contact_sheet.png"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--preview", metavar="DIR", help="write PNG previews to DIR")
    ap.add_argument("--only", choices=["fonts", "data", "sprites", "portraits"])
    ap.add_argument("--build-dir", metavar="DIR",
                    help="CMake build folder for tools/asset_probe.cpp (default build-assets)")
    args = ap.parse_args()
    if args.build_dir:
        os.environ["KB_ASSET_BUILD_DIR"] = os.path.abspath(args.build_dir)
    global kb_art, kb_fonts, kb_layout, kb_portrait, kb_roster, image_to_bmp, write_bytes
    import kb_art
    import kb_fonts
    import kb_layout
    import kb_portrait
    import kb_roster
    from kb_bmp import image_to_bmp, write_bytes
    probe = Probe(args.build_dir)
    for folder in (SPRITES, DATA):
        os.makedirs(folder, exist_ok=True)
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
    only = args.only
    if only in (None, "fonts"):
        make_fonts(probe, args.preview)
        make_builtin_font(args.preview)
    roster = make_data(probe) if only in (None, "data", "portraits") else None
    if only in (None, "sprites"):
        make_sprites(args.preview)
    if only in (None, "portraits"):
        make_portraits(roster, args.preview)


if __name__ == "__main__":
    main()
