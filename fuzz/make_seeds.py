#!/usr/bin/env python3
"""Writes the small seed files of the fuzz corpora (run from the repository folder)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def bmp(width, height, bits, pixel, palette=()):
    row_bytes = ((width * bits + 31) // 32) * 4
    pal = b"".join(struct.pack("<I", c & 0xFFFFFF) for c in palette) if bits <= 8 else b""
    offset = 14 + 40 + len(pal)
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(width):
            v = pixel(x, y)
            if bits >= 24:
                at = x * (bits // 8)
                row[at:at + 3] = bytes((v & 255, (v >> 8) & 255, (v >> 16) & 255))
                if bits == 32:
                    row[at + 3] = 255
            else:
                per = 8 // bits
                shift = (per - 1 - x % per) * bits
                row[x // per] |= (v & ((1 << bits) - 1)) << shift
        rows.append(bytes(row))
    data = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(palette) if bits <= 8 else 0, 0)
    return header + info + pal + data


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, "corpus", folder), exist_ok=True)
    with open(os.path.join(HERE, "corpus", folder, name), "wb") as f:
        f.write(data)


def read_bmp24(path):
    with open(path, "rb") as f:
        b = f.read()
    offset, = struct.unpack_from("<I", b, 10)
    w, h = struct.unpack_from("<ii", b, 18)
    row = ((w * 24 + 31) // 32) * 4
    px = {}
    for y in range(h):
        r = offset + (h - 1 - y) * row
        for x in range(w):
            bl, g, rd = b[r + 3 * x:r + 3 * x + 3]
            px[(x, y)] = (rd << 16) | (g << 8) | bl
    return w, h, px


def main():
    colours = [0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0xFFFFFF]
    pattern = lambda x, y: colours[(x + 2 * y) % len(colours)]
    write("bmp", "p24.bmp", bmp(7, 5, 24, pattern))
    write("bmp", "p32.bmp", bmp(5, 3, 32, pattern))
    write("bmp", "p8.bmp", bmp(9, 4, 8, lambda x, y: (x + y) % 6, colours))
    write("bmp", "p4.bmp", bmp(6, 6, 4, lambda x, y: (x * y) % 6, colours))
    write("bmp", "p1.bmp", bmp(17, 3, 1, lambda x, y: (x ^ y) & 1, colours[:2]))
    write("bmp", "short.bmp", bmp(8, 8, 24, pattern)[:-40])

    lines = open(os.path.join(ROOT, "game", "data", "kelta_boskan_card.dat"), "rb").read().split(b"\r\n")
    write("roster", "shipped_head.dat", b"\r\n".join(lines[:4]) + b"\r\n")
    write("roster", "odd.dat", b'"""Al",5,1,1,1,"6\'10",22\n"x.bmp" ,Big Bad,&H1F,2.5,3.5,"12",\'6,7\r')
    for name, text in [("shipped", b"0,0,53,0,3\r\n"), ("lines", b"1\n0\r53\r\n0\n3"),
                       ("blanks", b"1 , 0 ,53,0,3"), ("semicolons", b"1;0;53;0;3\r\n"),
                       ("huge", b"99999999999999,-5,1001,&B101,2.5")]:
        write("settings", name + ".ini", text)
        write("items", name + ".txt", b"\x55" + text)
    write("items", "quotes.txt", b'\x0f"Big, Bad" ,"x"\r\nBig Bad,ab"c",&O17,1e3,-7')

    # Every target must take an empty input; a byte-order mark and an odd line among good ones.
    for corpus in ("bmp", "font", "items", "roster", "settings"):
        write(corpus, "empty", b"")
    write("settings", "bom.ini", b"\xef\xbb\xbf1,0,53,0,3\r\n")
    write("roster", "bom_and_odd_line.dat", b"\xef\xbb\xbf" + b"\r\n".join(lines[:2]) +
          b'\r\n"short.bmp","Short",7\r\n\r\n' + lines[2] + b',"extra",9\r\n')

    # A font sheet as a 4-bit picture: the key colour, black and three greys are enough.
    w, h, px = read_bmp24(os.path.join(ROOT, "game", "sprites", "24bitFNT1.bmp"))
    palette = [0xFF00FF, 0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF]

    def index(x, y):
        c = px[(x, y)]
        if c == 0xFF00FF:
            return 0
        return 1 + min(3, (c & 255) // 64)

    write("font", "font1_4bit.bmp", bmp(w, h, 4, index, palette))


if __name__ == "__main__":
    main()
