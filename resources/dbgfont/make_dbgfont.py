#!/usr/bin/env python3
"""Draws the debugger's font and writes it as resources/dbgfont/dbgfont.bin.

    python3 resources/dbgfont/make_dbgfont.py [FONT.psf.gz]

The font is 384 glyphs of 8 x 12 pixels, 12 bytes a glyph (one a pixel row, top row
first, bit 7 the leftmost pixel): glyphs 0-255 are the IBM code page 866 set (ASCII,
Cyrillic, box drawing), glyphs 256-383 the 7-bit set of the emulated machines (ASCII
capitals, the KOI-7 Cyrillic capitals at 0x60-0x7E, block graphics below 0x20).

The letters come from the console fonts of Debian's console-setup-linux package, which
scripts/deps.sh installs: the X11 "fixed" 8 x 13 font (public domain) with its top row,
which its letters leave empty, dropped; the pictures it lacks from the 8 x 14 VGA font
without its top and bottom rows. The box-drawing, shade, block and quadrant graphics and
the two marks the debugger uses (the sun of a breakpoint, the arrow of PC) are drawn
here, so that lines meet across cells. A character neither font has is drawn from a
stand-in or left blank; the script says which. Needs nothing but Python 3. The output is
the same on every run.
"""

import unicodedata

import gzip
import os
import struct
import sys

WIDTH, HEIGHT = 8, 12
DEFAULT_FONT = "/usr/share/consolefonts/Uni2-Fixed13.psf.gz"
PICTURE_FONT = "/usr/share/consolefonts/Uni2-VGA14.psf.gz"

# The emulated machines' 7-bit set, by code (the RK-86 character generator's pictures).
MACHINE_SET_LOW = [
    0x0020, 0x2598, 0x259D, 0x2580, 0x2597, 0x259A, 0x2590, 0x259C,
    0x0020, 0x2605, 0x0020, 0x2191, 0x0020, 0x0020, 0x21A3, 0x2193,
    0x2596, 0x258C, 0x259E, 0x259B, 0x2584, 0x2599, 0x259F, 0x2588,
    0x0020, 0x0020, 0x0020, 0x2503, 0x2501, 0x21A2, 0x273F, 0x0020,
]
KOI7_CYRILLIC = "ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧ"  # 0x60 to 0x7E

# Code page 866 below 0x20 and at 0x7F shows the IBM pictures.
CP866_LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

# Characters the console font may lack, and what to draw in their place.
STAND_INS = {"★": "*", "✿": "*", "↣": "→", "↢": "←"}


def machine_char(code):
    if code < 0x20:
        return chr(MACHINE_SET_LOW[code])
    if code == 0x24:
        return "¤"
    if code < 0x60:
        return chr(code)
    if code < 0x7F:
        return KOI7_CYRILLIC[code - 0x60]
    return "▇"


def cp866_char(code):
    if code < 0x20:
        return CP866_LOW[code]
    if code == 0x7F:
        return "⌂"
    return bytes([code]).decode("cp866")


def read_psf(path):
    """The glyphs of a PSF 1 or 2 font with a Unicode table, as {character: rows}."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, row_bytes, offset = 8, 1, 4
        glyph_size = height
        table = data[offset + count * glyph_size:]
        entries = []
        pos = 0
        for _ in range(count):
            chars = []
            while pos + 1 < len(table):
                (value,) = struct.unpack_from("<H", table, pos)
                pos += 2
                if value == 0xFFFF:
                    break
                if value != 0xFFFE:
                    chars.append(chr(value))
            entries.append(chars)
    else:
        magic, _, header, flags, count, glyph_size, height, width = struct.unpack_from("<8I", data)
        if magic != 0x864AB572:
            raise SystemExit(path + ": not a PSF font")
        row_bytes = (width + 7) // 8
        offset = header
        text = data[offset + count * glyph_size:]
        entries = []
        for chunk in text.split(b"\xff")[:count]:
            entries.append(list(chunk.split(b"\xfe")[0].decode("utf-8", "replace")))
    glyphs = {}
    for index, chars in enumerate(entries):
        raw = data[offset + index * glyph_size: offset + (index + 1) * glyph_size]
        rows = [int.from_bytes(raw[r * row_bytes:(r + 1) * row_bytes], "big") >> (row_bytes * 8 - width)
                for r in range(height)]
        for ch in chars:
            glyphs.setdefault(ch, rows)
    return glyphs, width, height


def fit(rows, width, height):
    """A console glyph in the 8 x 12 cell: a 13-row glyph loses its top row, a 14-row
    one its top and bottom rows."""
    if width < WIDTH:
        rows = [r << (WIDTH - width) // 2 for r in rows]
    elif width > WIDTH:
        rows = [r >> (width - WIDTH) for r in rows]
    rows = list(rows)
    if height == HEIGHT + 2:
        rows = rows[1:-1]
    elif height > HEIGHT:
        rows = rows[height - HEIGHT:]
    while len(rows) < HEIGHT:
        rows.append(0)
    return [r & 0xFF for r in rows]


def block(left_top, right_top, left_bottom, right_bottom):
    half = HEIGHT // 2
    rows = []
    for y in range(HEIGHT):
        left, right = (left_top, right_top) if y < half else (left_bottom, right_bottom)
        rows.append((0xF0 if left else 0) | (0x0F if right else 0))
    return rows


# Block and quadrant graphics: (top left, top right, bottom left, bottom right).
QUADRANTS = {
    "▘": (1, 0, 0, 0), "▝": (0, 1, 0, 0), "▀": (1, 1, 0, 0), "▗": (0, 0, 0, 1),
    "▚": (1, 0, 0, 1), "▐": (0, 1, 0, 1), "▜": (1, 1, 0, 1), "▖": (0, 0, 1, 0),
    "▌": (1, 0, 1, 0), "▞": (0, 1, 1, 0), "▛": (1, 1, 1, 0), "▄": (0, 0, 1, 1),
    "▙": (1, 0, 1, 1), "▟": (0, 1, 1, 1), "█": (1, 1, 1, 1),
}


# The centre lines of a cell: a light line on column 3 or row 5, a double line on columns
# 2 and 4 or rows 4 and 6.
CX, CY = 3, 5


def box_arms(ch):
    """{direction: "LIGHT" or "DOUBLE"} of a box-drawing character, from its Unicode name."""
    name = unicodedata.name(ch, "")
    if not name.startswith("BOX DRAWINGS "):
        return None
    words = name[len("BOX DRAWINGS "):].split(" AND ")
    weight = None
    if words[0].split()[0] in ("LIGHT", "DOUBLE", "HEAVY"):
        weight = words[0].split()[0]
        words[0] = words[0][len(weight) + 1:]
    arms = {}
    for part in words:
        tokens = part.split()
        w = weight or (("DOUBLE" if tokens[1] == "DOUBLE" else "LIGHT") if len(tokens) > 1 else "LIGHT")
        w = "LIGHT" if w == "HEAVY" else w
        direction = tokens[0]
        for d in {"VERTICAL": ("UP", "DOWN"), "HORIZONTAL": ("LEFT", "RIGHT")}.get(direction, (direction,)):
            arms[d] = w
    return arms


def draw_box(arms):
    on = [[False] * WIDTH for _ in range(HEIGHT)]

    def fill(x0, x1, y0, y1, value=True):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                on[y][x] = value

    edge = {"UP": 0, "DOWN": HEIGHT - 1, "LEFT": 0, "RIGHT": WIDTH - 1}
    across = {"UP": ("LEFT", "RIGHT"), "DOWN": ("LEFT", "RIGHT"), "LEFT": ("UP", "DOWN"), "RIGHT": ("UP", "DOWN")}
    opposite = {"UP": "DOWN", "DOWN": "UP", "LEFT": "RIGHT", "RIGHT": "LEFT"}
    vertical = ("UP", "DOWN")

    def double_across(d):
        return [a for a in across[d] if arms.get(a) == "DOUBLE"]

    # Double arms: a band three lines wide, then its middle line carved out.
    for d, w in arms.items():
        if w != "DOUBLE":
            continue
        near = double_across(d)
        if d in vertical:
            start = (CY + 1 if d == "UP" else CY - 1) if near else CY
            fill(CX - 1, CX + 1, edge[d], start)
        else:
            start = (CX + 1 if d == "LEFT" else CX - 1) if near else CX
            fill(edge[d], start, CY - 1, CY + 1)
    for d, w in arms.items():
        if w == "DOUBLE":
            if d in vertical:
                fill(CX, CX, edge[d], CY, False)
            else:
                fill(edge[d], CX, CY, CY, False)
    # Light arms run to the centre, or to the double line they meet.
    for d, w in arms.items():
        if w != "LIGHT":
            continue
        doubles = double_across(d)
        end = CY if d in vertical else CX
        if len(doubles) == 2 and arms.get(opposite[d]) != "LIGHT":
            end += {"UP": -1, "DOWN": 1, "LEFT": -1, "RIGHT": 1}[d]
        elif len(doubles) == 1:
            end += {"UP": 1, "DOWN": -1, "LEFT": 1, "RIGHT": -1}[d]
        if d in vertical:
            fill(CX, CX, edge[d], end)
        else:
            fill(edge[d], end, CY, CY)
    return [sum(0x80 >> x for x in range(WIDTH) if on[y][x]) for y in range(HEIGHT)]


def shade(density):
    rows = []
    for y in range(HEIGHT):
        if density == 1:
            rows.append(0x88 if y % 2 == 0 else 0x22)
        elif density == 2:
            rows.append(0xAA if y % 2 == 0 else 0x55)
        else:
            rows.append(0x77 if y % 2 == 0 else 0xDD)
    return rows


def drawn(ch):
    """The glyphs this script draws itself, or None."""
    if ch in QUADRANTS:
        return block(*QUADRANTS[ch])
    if ch == "▇":
        return [0] + [0xFF] * (HEIGHT - 1)
    if ch in "░▒▓":
        return shade("░▒▓".index(ch) + 1)
    if ch == "►":
        return [0x00, 0x40, 0x60, 0x70, 0x78, 0x7C, 0x78, 0x70, 0x60, 0x40, 0x00, 0x00]
    if ch == "◄":
        return [0x00, 0x04, 0x0C, 0x1C, 0x3C, 0x7C, 0x3C, 0x1C, 0x0C, 0x04, 0x00, 0x00]
    if ch == "☼":
        return [0x00, 0x10, 0x92, 0x54, 0x38, 0xEE, 0x38, 0x54, 0x92, 0x10, 0x00, 0x00]
    arms = box_arms(ch)
    if arms:
        return draw_box(arms)
    return None


def glyph(ch, fonts, missing):
    if ch in ("\u0000", " "):
        return [0] * HEIGHT
    picture = drawn(ch)
    if picture:
        return picture
    for glyphs, width, height in fonts:
        if ch in glyphs:
            return fit(glyphs[ch], width, height)
    missing.add(ch)
    if ch in STAND_INS:
        return glyph(STAND_INS[ch], fonts, missing)
    return [0] * HEIGHT


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_FONT
    if not os.path.exists(source):
        raise SystemExit(source + ": not found (scripts/deps.sh installs console-setup-linux)")
    fonts = [read_psf(source)]
    if os.path.exists(PICTURE_FONT):
        fonts.append(read_psf(PICTURE_FONT))
    missing = set()
    out = bytearray()
    for code in range(256):
        out += bytes(glyph(cp866_char(code), fonts, missing))
    for code in range(128):
        out += bytes(glyph(machine_char(code), fonts, missing))
    assert len(out) == 384 * HEIGHT
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dbgfont.bin")
    with open(target, "wb") as f:
        f.write(out)
    if missing:
        print("drawn from stand-ins or blank: " + " ".join("U+%04X" % ord(c) for c in sorted(missing)))
    print("wrote %s (%d bytes)" % (target, len(out)))


if __name__ == "__main__":
    main()
