"""The sizes and places the game's code fixes, read from the game itself (asset_probe layout).

The key colour, the card picture and pointer-cell sizes, each font sheet's name, cell pitch
and grid, the built-in text cell, the card's stat labels with where their values stand, and
the shipped settings line are defined once, in the C++ sources; the asset tools take them
from there instead of typing them again. The probe is built on first import, in the folder
named by KB_ASSET_BUILD_DIR (build-assets/ unless set).
"""
import os

from kb_probe import Probe

_FACTS = {}
_LABELS = []
_SHEETS = {}
for _words in Probe(os.environ.get("KB_ASSET_BUILD_DIR")).run("layout"):
    if _words[0] == "label":
        _LABELS.append((" ".join(_words[2:]), int(_words[1])))
    elif _words[0] == "font":
        _SHEETS[_words[1]] = (_words[2], int(_words[4]))
    else:
        _FACTS[_words[0]] = _words[1:]

KEY = tuple(int(v) for v in _FACTS["key"])
PICTURE_WIDTH, PICTURE_HEIGHT = (int(v) for v in _FACTS["picture"])
POINTER_CELL = int(_FACTS["pointer_cell"][0])
GRID_COLUMNS, GRID_ROWS = (int(v) for v in _FACTS["font_grid"])
BUILTIN_CELL = int(_FACTS["builtin_cell"][0])
# {table: (sheet file inside sprites/, cell pitch)}
FONT_SHEETS = dict(_SHEETS)
# [(label, pixels from the label's left edge to its value)] of a card's text column
STAT_LABELS = list(_LABELS)
# data/options.ini as shipped, without its CR LF
SETTINGS_LINE = _FACTS["settings"][0]
SHIPPED_ROSTER_SIZE = int(SETTINGS_LINE.split(",")[2])
