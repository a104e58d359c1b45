"""The shipped roster: 53 invented wrestlers and their statistics.

Every name is made up for this game. Numbers come from a seeded generator shaped by each
wrestler's style, so each statistic has a few standout cards and none is best at everything,
and the computer opponent's thresholds (read from the game, see check_computer_rules) are
crossed by some cards but not most.
"""
import random

from kb_layout import SHIPPED_ROSTER_SIZE

# name, style, look. Styles pick which statistic the card is strong on; looks steer the portrait.
WRESTLERS = [
    ("Grendal Stoke", "champion", ""),
    ("Magnus Ferrow", "champion", ""),
    ("Bram Oxhollow", "veteran", ""),
    ("Duke Malvane", "technician", ""),
    ("Iron Pellan", "muscle", ""),
    ("Raszlo Krenn", "technician", ""),
    ("Tobias Quarry", "brawler", ""),
    ("El Quetzalux", "flyer", "mask"),
    ("Hollis Granger", "veteran", ""),
    ("Big Orvo Tamm", "giant", ""),
    ("Saxon Rudd", "brawler", ""),
    ("Vikko Lahtanen", "tall", ""),
    ("Dara Flintwood", "technician", "woman"),
    ("The Bolt of Kelta", "flyer", "mask"),
    ("Corvin Ashe", "veteran", ""),
    ("Mascaron Zafiro", "muscle", "mask"),
    ("Ulric Stonebreaker", "tower", ""),
    ("Tank Bellweather", "muscle", ""),
    ("Jory Kettleblack", "brawler", ""),
    ("Queen Mavra", "technician", "woman"),
    ("Brother Mossgrave", "veteran", ""),
    ("Kip O'Harrow", "flyer", ""),
    ("Doc Gravelle", "heavy", ""),
    ("Nestor Vulk", "brawler", ""),
    ("Senor Tormentix", "flyer", "mask"),
    ("Pog Malloy", "giant", ""),
    ("Ansel Dunmore", "technician", ""),
    ("Zeb Thrashwood", "brawler", ""),
    ("Lotte Hammarsk", "muscle", "woman"),
    ("El Pantanoso", "heavy", "mask"),
    ("Yuri Belokamen", "tower", ""),
    ("Gus Tallowbarrow", "heavy", ""),
    ("Sledge Carrick", "muscle", ""),
    ("Otto Brennvald", "tall", ""),
    ("Farid Kassoum", "technician", ""),
    ("Tiko Vaelua", "heavy", ""),
    ("Hamish Crowther", "veteran", ""),
    ("Skullcap Dobbs", "brawler", ""),
    ("Baron Gristle", "heavy", ""),
    ("Colm Ferrick", "flyer", ""),
    ("Ivo Drazhan", "tall", ""),
    ("Mighty Mirek", "muscle", ""),
    ("Stanko Vrba", "brawler", ""),
    ("Lord Puddingstone", "giant", ""),
    ("Jax Varnum", "flyer", ""),
    ("Cleon Marrowby", "technician", ""),
    ("Nils Grindvik", "veteran", ""),
    ("Bogdan Orlitz", "tower", ""),
    ("Ricky Scuttle", "flyer", ""),
    ("Mascara Tempestad", "brawler", "mask"),
    ("Percy Dunwiddle", "rookie", ""),
    ("Kwame Ironbark", "muscle", ""),
    ("Little Pim Rook", "rookie", ""),
]


class Wrestler:
    def __init__(self, **kw):
        self.__dict__.update(kw)

    def line(self):
        """The roster file's record: eight comma-separated items, CR LF."""
        return '"%s","%s",%d,%d,%d,%d,"%d\'%d",%d\r\n' % (
            self.picture, self.name, self.rank, self.fights_fought, self.fights_won,
            self.weight, self.height_feet, self.height_inches, self.biceps)


def _height(inches_total):
    return inches_total // 12, inches_total % 12


def build_roster():
    rng = random.Random("kelta-boskan-roster-1")
    out = []
    for i, (name, style, look) in enumerate(WRESTLERS):
        rank = i + 1
        fought = rng.randint(28, 118)
        weight = rng.randint(205, 290)
        height = rng.randint(66, 74)  # 5'6 .. 6'2
        biceps = rng.randint(16, 29)
        if style == "champion":
            fought = rng.randint(150, 175)
        elif style == "veteran":
            fought = rng.randint(134, 199)
            biceps = rng.randint(18, 26)
        elif style == "technician":
            fought = rng.randint(70, 128)
            weight = rng.randint(200, 250)
        elif style == "muscle":
            biceps = rng.randint(35, 48)
            weight = rng.randint(250, 340)
        elif style == "brawler":
            weight = rng.randint(260, 330)
            biceps = rng.randint(26, 34)
            fought = rng.randint(80, 138)
        elif style == "flyer":
            weight = rng.randint(180, 215)
            height = rng.randint(66, 70)
            biceps = rng.randint(14, 20)
        elif style == "giant":
            weight = rng.randint(505, 560)
            height = rng.randint(77, 82)
            biceps = rng.randint(28, 38)
            fought = rng.randint(40, 95)
        elif style == "heavy":
            weight = rng.randint(330, 470)
            height = rng.randint(72, 78)
            biceps = rng.randint(24, 36)
        elif style == "tower":
            height = rng.randint(84, 88)  # 7'0 .. 7'4
            weight = rng.randint(300, 420)
            biceps = rng.randint(22, 30)
        elif style == "tall":
            height = rng.randint(78, 83)  # 6'6 .. 6'11
            weight = rng.randint(260, 360)
        elif style == "rookie":
            fought = rng.randint(20, 30)
            weight = rng.randint(190, 230)
        # Better ranks go with better records; size has nothing to do with it.
        ratio = 0.84 - 0.5 * (rank - 1) / (len(WRESTLERS) - 1) + rng.uniform(-0.07, 0.07)
        won = max(1, min(fought, round(fought * ratio)))
        feet, inches = _height(height)
        out.append(Wrestler(picture="w%02d.bmp" % rank, name=name, rank=rank, style=style,
                            look=look, fights_fought=fought, fights_won=won, weight=weight,
                            height_feet=feet, height_inches=inches, biceps=biceps))
    return out


def roster_bytes(roster):
    return "".join(w.line() for w in roster).encode("ascii")


def check_roster(roster):
    names = [w.name for w in roster]
    assert len(roster) == SHIPPED_ROSTER_SIZE and len(set(names)) == SHIPPED_ROSTER_SIZE
    for w in roster:
        assert all(ch.isalpha() and ch.isascii() or ch in " '" for ch in w.name), w.name
        assert 0 <= w.fights_won <= w.fights_fought
        assert 5 <= w.height_feet <= 7 and 0 <= w.height_inches <= 11


def check_computer_rules(roster, rules, cards):
    """The computer opponent's rules as the game holds them (kb_probe), against the roster:
    every rule holds for some cards but not all, and no card passes more than three rules of
    the first pass, so none is best at everything."""
    first_pass = {r["number"] for r in rules if r["pass"] == 1}
    assert len(cards) == len(roster), (len(cards), len(roster))
    for index, held in cards.items():
        assert len(held & first_pass) <= 3, (roster[index - 1].name, sorted(held & first_pass))
    for rule in rules:
        assert 0 < rule["cards"] < len(roster), rule
