"""Asks the game's own code what it makes of a game folder (tools/asset_probe.cpp).

The glyph scan, the text drawing and the computer opponent's threshold rules are defined once,
in the C++ sources; the asset tool checks its output against them through this program instead
of repeating them. The program is built with CMake on first use (and brought up to date on
every run) in a build folder of its own, build-assets/ unless told otherwise.
"""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGET = "asset_probe"


class Probe:
    def __init__(self, build_dir=None):
        self.build_dir = os.path.abspath(build_dir or os.path.join(ROOT, "build-assets"))
        self.program = None

    def _build(self):
        if self.program:
            return self.program
        if not os.path.exists(os.path.join(self.build_dir, "CMakeCache.txt")):
            subprocess.run(["cmake", "-S", ROOT, "-B", self.build_dir,
                            "-DCMAKE_BUILD_TYPE=Release", "-DKB_TESTS=OFF"],
                           check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", self.build_dir, "--target", TARGET, "-j2"],
                       check=True, stdout=subprocess.DEVNULL)
        self.program = os.path.join(self.build_dir, TARGET)
        return self.program

    def run(self, command, game_dir=None, *extra, lines=None):
        """The program's output lines, each split into words (no game folder for `layout`)."""
        folder = [game_dir] if game_dir is not None else []
        done = subprocess.run([self._build(), command, *folder, *extra], check=True,
                              input="".join(line + "\n" for line in lines or []),
                              stdout=subprocess.PIPE, text=True)
        return [line.split() for line in done.stdout.splitlines()]

    def fonts(self, game_dir):
        """{table: {"height": h, "space": s, "glyphs": {code: (width, first_row, last_row)}}};
        rows are None for a glyph that draws nothing."""
        tables = {}
        for words in self.run("fonts", game_dir):
            table = tables.setdefault(words[0], {"glyphs": {}})
            if words[1] == "height":
                table["height"], table["space"] = int(words[2]), int(words[4])
            else:
                rows = (None, None) if words[6] == "-" else (int(words[6]), int(words[7]))
                table["glyphs"][int(words[2])] = (int(words[4]),) + rows
        return tables

    def text(self, game_dir, lines, picture=None):
        """Draws (table, x, y, text) lines with drawText and returns how far each moved the pen;
        the page goes to `picture` (PPM) when one is named."""
        out = self.run("text", game_dir, *([picture] if picture else []),
                       lines=["%s %d %d %s" % line for line in lines])
        return [int(words[1]) for words in out]

    def computer(self, game_dir):
        """(rules, cards): rules as dicts with number, pass, choice, cards and the condition
        text; cards as {roster index: set of rule numbers that hold for the card}."""
        rules, cards = [], {}
        for words in self.run("computer", game_dir):
            if words[0] == "rule":
                rules.append({"number": int(words[1]), "pass": int(words[3]),
                              "choice": int(words[5]), "cards": int(words[7]),
                              "when": " ".join(words[9:])})
            else:
                cards[int(words[1])] = {int(w) for w in words[3:]}
        return rules, cards
