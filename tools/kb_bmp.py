"""Plain 24-bit BMP writing, in the one form the game's loader is sure to accept (the game's own
decoder reads the files back: kb_probe)."""
import struct

from kb_layout import KEY  # noqa: F401  (the colour the game draws as see-through)


def encode_bmp(width, height, pixel):
    """Bytes of an uncompressed bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y from the top."""
    stride = (width * 3 + 3) & ~3
    pad = b"\0" * (stride - width * 3)
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + pad)
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    return header + info + image


def image_to_bmp(img):
    """Bytes of a BMP holding a Pillow image (converted to RGB)."""
    rgb = img.convert("RGB")
    w, h = rgb.size
    data = rgb.load()
    return encode_bmp(w, h, lambda x, y: data[x, y])


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)

