#!/usr/bin/env python3
"""Draws the program's icons and writes them as PNG files beside this script.

    python3 resources/icons/make_icons.py

Needs nothing but Python 3. The icons are 32 x 32 pixels and are shown mostly at 16 x 16
(the toolbar's size), so edges and strokes sit on even coordinates: halved, they stay sharp.
Icons marked "themed" come twice: NAME.png in dark ink for light desktops and NAME-dark.png in
light ink for dark ones. The others are coloured and read on either; the media icons come in
a full-colour form (in use) and a greyed one (empty drive). ovrix.png is the 64 x 64 picture of
the About box. The script also writes resources/icons.qrc, the list the build embeds. The
output is the same on every run, so regenerating leaves git quiet.
"""

import math
import os
import struct
import zlib

SUBSAMPLES = 4  # per axis: 16 samples decide a pixel's coverage

# Colours shared by all icons.
OUTLINE = (40, 40, 44)
INK_LIGHT = (48, 48, 52)       # themed icons on a light desktop
INK_DARK = (226, 226, 230)     # themed icons on a dark desktop
WHITE = (250, 250, 250)
METAL = (196, 201, 208)
BLUE = (52, 110, 200)
BLUE_DEEP = (26, 62, 128)
GREEN = (40, 150, 72)
LED_GREEN = (60, 220, 80)
RED = (214, 48, 38)
ORANGE = (232, 122, 24)
YELLOW = (246, 202, 44)
GOLD = (214, 172, 52)
FOLDER = (242, 192, 74)
FOLDER_BACK = (214, 150, 40)
FOLDER_EDGE = (128, 82, 12)
PCB = (22, 122, 64)
CHIP = (34, 34, 38)

# ---- Fonts: rows of '#' and '.', one string per row ----

# Five rows, for the drive letters and the RAM disk's number.
FONT5 = {
    'A': [".##.", "#..#", "####", "#..#", "#..#"],
    'B': ["###.", "#..#", "###.", "#..#", "###."],
    'C': [".###", "#...", "#...", "#...", ".###"],
    'D': ["###.", "#..#", "#..#", "#..#", "###."],
    '2': ["###.", "...#", ".##.", "#...", "####"],
}

# Seven rows, for the frame scales.
FONT7 = {
    '1': [".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"],
    '2': [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    '3': ["###.", "...#", "...#", ".##.", "...#", "...#", "###."],
    '4': ["..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."],
    '5': ["####", "#...", "###.", "...#", "...#", "#..#", ".##."],
    '.': [".", ".", ".", ".", ".", ".", "#"],
    'x': ["....", "....", "....", "#..#", ".##.", ".##.", "#..#"],
}


# ---- Shapes: an inside test on a point and a bounding box ----

class Shape:
    def __init__(self, inside, box):
        self.inside = inside
        self.box = box  # x0, y0, x1, y1


def rect(x0, y0, x1, y1):
    return Shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1))


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return Shape(inside, (x0, y0, x1, y1))


def ellipse(cx, cy, rx, ry):
    return Shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                 (cx - rx, cy - ry, cx + rx, cy + ry))


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def ring(cx, cy, outer, inner, from_deg=None, to_deg=None):
    """A ring, or the part of it from one angle to the other (degrees, clockwise, 0 = east)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (inner <= d <= outer):
            return False
        if from_deg is None:
            return True
        a = math.degrees(math.atan2(y - cy, x - cx))
        return (a - from_deg) % 360.0 <= (to_deg - from_deg) % 360.0
    return Shape(inside, (cx - outer, cy - outer, cx + outer, cy + outer))


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)))


def line(points, width, closed=False):
    """A stroke along the points with round ends and joins."""
    segments = list(zip(points, points[1:]))
    if closed:
        segments.append((points[-1], points[0]))
    half = width / 2.0

    def inside(x, y):
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            px, py = ax + t * dx - x, ay + t * dy - y
            if px * px + py * py <= half * half:
                return True
        return False
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(inside, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half))


def union(*shapes):
    box = (min(s.box[0] for s in shapes), min(s.box[1] for s in shapes),
           max(s.box[2] for s in shapes), max(s.box[3] for s in shapes))
    return Shape(lambda x, y: any(s.inside(x, y) for s in shapes), box)


def minus(shape, *holes):
    return Shape(lambda x, y: shape.inside(x, y) and not any(h.inside(x, y) for h in holes), shape.box)


def text(string, x, y, scale, font):
    """The glyphs as one shape; x, y is the top left corner, glyphs one font pixel apart."""
    cells = []
    for ch in string:
        glyph = font[ch]
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == '#':
                    cells.append(rect(x + col * scale, y + row * scale,
                                      x + (col + 1) * scale, y + (row + 1) * scale))
        x += (len(glyph[0]) + 1) * scale
    return union(*cells)


def text_width(string, scale, font):
    return (sum(len(font[ch][0]) + 1 for ch in string) - 1) * scale


# ---- Canvas ----

class Canvas:
    def __init__(self, size=32):
        self.size = size
        # premultiplied red, green, blue, alpha in 0..1
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, shape, colour):
        """Paints the shape; colour is (r, g, b), (r, g, b, a) or a function of the pixel centre."""
        x0, y0, x1, y1 = shape.box
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.size, int(math.ceil(x1))), min(self.size, int(math.ceil(y1)))
        step = 1.0 / SUBSAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SUBSAMPLES):
                    for sx in range(SUBSAMPLES):
                        if shape.inside(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                            hits += 1
                if hits:
                    c = colour(px + 0.5, py + 0.5) if callable(colour) else colour
                    alpha = (c[3] if len(c) > 3 else 1.0) * hits / (SUBSAMPLES * SUBSAMPLES)
                    self._over(px, py, c, alpha)

    def _over(self, px, py, c, alpha):
        p = self.pixels[py * self.size + px]
        keep = 1.0 - alpha
        for i in range(3):
            p[i] = c[i] / 255.0 * alpha + p[i] * keep
        p[3] = alpha + p[3] * keep

    def erase(self, shape):
        """Cuts the shape out of what is painted (the desktop shows through)."""
        x0, y0, x1, y1 = shape.box
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.size, int(math.ceil(x1))), min(self.size, int(math.ceil(y1)))
        step = 1.0 / SUBSAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = sum(1 for sy in range(SUBSAMPLES) for sx in range(SUBSAMPLES)
                           if shape.inside(px + (sx + 0.5) * step, py + (sy + 0.5) * step))
                keep = 1.0 - hits / (SUBSAMPLES * SUBSAMPLES)
                p = self.pixels[py * self.size + px]
                for i in range(4):
                    p[i] *= keep

    def greyed(self):
        """The same picture, faded to grey: the icon of an empty drive."""
        other = Canvas(self.size)
        for i, (r, g, b, a) in enumerate(self.pixels):
            if a == 0:
                continue
            lum = (0.30 * r + 0.59 * g + 0.11 * b) / a
            grey = 0.30 + 0.55 * lum
            other.pixels[i] = [grey * a, grey * a, grey * a, a]
        return other

    def png(self):
        raw = bytearray()
        for y in range(self.size):
            raw.append(0)
            for x in range(self.size):
                r, g, b, a = self.pixels[y * self.size + x]
                if a <= 0.0:
                    raw += b"\0\0\0\0"
                    continue
                raw += bytes(min(255, int(round(v / a * 255))) for v in (r, g, b))
                raw.append(min(255, int(round(a * 255))))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def outlined(canvas, outer, inner, fill, edge=OUTLINE):
    canvas.fill(outer, edge)
    canvas.fill(inner, fill)


def arrow(tail, tip, width, head):
    """A straight arrow with a triangular head of the given length at the tip."""
    (ax, ay), (bx, by) = tail, tip
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    base = (bx - ux * head, by - uy * head)
    wing = head * 0.75
    shaft = line([tail, (base[0] + ux, base[1] + uy)], width)
    tri = polygon([(bx, by), (base[0] - uy * wing, base[1] + ux * wing),
                   (base[0] + uy * wing, base[1] - ux * wing)])
    return union(shaft, tri)


def double_arrow(a, b, width, head):
    mid = ((a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0)
    return union(arrow(mid, a, width, head), arrow(mid, b, width, head))


def circular_arrow(canvas, colour, cx=16, cy=16):
    canvas.fill(ring(cx, cy, 12, 8, -60, 240), colour)
    a = math.radians(240)
    ex, ey = cx + 10 * math.cos(a), cy + 10 * math.sin(a)
    rx, ry = math.cos(a), math.sin(a)      # outward
    tx, ty = -math.sin(a), math.cos(a)     # along the turn
    canvas.fill(polygon([(ex + rx * 6, ey + ry * 6), (ex - rx * 6, ey - ry * 6),
                         (ex + tx * 7, ey + ty * 7)]), colour)


# ---- The media icons (no themed forms; each also greyed for the empty drive) ----

def floppy(letter):
    c = Canvas()
    outlined(c, polygon([(3, 3), (25, 3), (29, 7), (29, 29), (3, 29)]),
             polygon([(5, 5), (24.2, 5), (27, 7.8), (27, 27), (5, 27)]), BLUE)
    outlined(c, rect(9, 3, 23, 13), rect(11, 5, 21, 11), METAL)
    c.fill(rect(17, 6, 19, 10), BLUE_DEEP)
    c.fill(rect(6, 14, 26, 27), WHITE)
    c.fill(text(letter, 12, 16, 2, FONT5), OUTLINE)
    return c


def hard_disk():
    c = Canvas()
    outlined(c, rounded(3, 4, 29, 28, 3), rounded(5, 6, 27, 26, 2), METAL)
    c.fill(circle(15, 16, 9), (128, 134, 146))
    c.fill(circle(15, 16, 8), lambda x, y: tuple(int(236 - 3 * math.hypot(x - 12, y - 13)) for _ in range(3)))
    c.fill(circle(15, 16, 2), OUTLINE)
    c.fill(line([(24, 8), (18, 18)], 2), (72, 72, 78))
    c.fill(circle(24, 8, 2.5), OUTLINE)
    c.fill(circle(24, 23, 2), LED_GREEN)
    return c


def ram_disk(second):
    c = Canvas()
    outlined(c, rect(2, 6, 30, 22), rect(4, 8, 28, 20), PCB)
    c.fill(rect(6, 10, 14, 18), CHIP)
    c.fill(rect(18, 10, 26, 18), CHIP)
    for x in range(4, 28, 4):
        c.fill(rect(x, 22, x + 2, 26), GOLD)
    if second:
        c.fill(rounded(19, 17, 32, 32, 3), OUTLINE)
        c.fill(rounded(20, 18, 31, 31, 2), ORANGE)
        c.fill(text('2', 22, 20, 2, FONT5), WHITE)
    return c


# ---- Coloured icons ----

def folder(c):
    back = [(2, 5), (11, 5), (14, 8), (28, 8), (28, 26), (2, 26)]
    front = [(2, 26), (7, 13), (31, 13), (27, 26)]
    c.fill(polygon(back), FOLDER_BACK)
    c.fill(line(back, 2, closed=True), FOLDER_EDGE)
    c.fill(polygon(front), FOLDER)
    c.fill(line(front, 2, closed=True), FOLDER_EDGE)


def icon_open():
    c = Canvas()
    folder(c)
    return c


def icon_open_run():
    c = Canvas()
    folder(c)
    tri = [(18, 15), (18, 31), (31, 23)]
    c.fill(polygon(tri), GREEN)
    c.fill(line(tri, 2, closed=True), OUTLINE)
    return c


def icon_open_wav():
    c = Canvas()
    folder(c)
    c.fill(circle(23, 23, 9), OUTLINE)
    c.fill(circle(23, 23, 7.5), BLUE)
    for x, h in ((17, 2), (20, 5), (23, 3), (26, 4)):
        c.fill(rect(x, 23 - h, x + 2, 23 + h), WHITE)
    return c


def icon_computer():
    c = Canvas()
    outlined(c, rounded(4, 2, 28, 21, 2), rect(6, 4, 26, 19), (214, 210, 196))
    c.fill(rect(8, 6, 24, 17), (18, 36, 60))
    c.fill(rect(10, 8, 18, 10), LED_GREEN)
    c.fill(rect(10, 12, 14, 14), LED_GREEN)
    c.fill(rect(16, 12, 18, 14), LED_GREEN)
    c.fill(rect(13, 21, 19, 24), (96, 96, 100))
    outlined(c, rounded(2, 24, 30, 31, 1), rect(4, 26, 28, 29), (214, 210, 196))
    for x in range(6, 27, 4):
        c.fill(rect(x, 26, x + 2, 28), (110, 110, 116))
    return c


def icon_config():
    c = Canvas()
    for y, knob in ((8, 18), (16, 8), (24, 22)):
        c.fill(line([(4, y), (28, y)], 2), (118, 118, 124))
        outlined(c, rounded(knob - 3, y - 5, knob + 3, y + 5, 1.5),
                 rect(knob - 1, y - 3, knob + 1, y + 3), BLUE)
    return c


def icon_reset():
    c = Canvas()
    circular_arrow(c, (206, 58, 40))
    return c


def icon_fast_reset():
    c = Canvas()
    circular_arrow(c, ORANGE)
    bolt = [(18, 7), (11, 17), (15.5, 17), (13, 25), (21, 14), (16.5, 14), (19.5, 7)]
    c.fill(polygon(bolt), YELLOW)
    c.fill(line(bolt, 1.2, closed=True), OUTLINE)
    return c


def icon_pause():
    c = Canvas()
    c.fill(rounded(7, 5, 14, 27, 1.5), OUTLINE)
    c.fill(rounded(18, 5, 25, 27, 1.5), OUTLINE)
    c.fill(rect(9, 7, 12, 25), BLUE)
    c.fill(rect(20, 7, 23, 25), BLUE)
    return c


def triangles(starts, colour):
    c = Canvas()
    width = starts[1] - starts[0]
    for x in starts:
        tri = [(x, 8), (x, 24), (x + width, 16)]
        c.fill(polygon(tri), colour)
        c.fill(line(tri, 1.5, closed=True), OUTLINE)
    return c


def icon_settings():
    c = Canvas()

    def gear(outer, inner, teeth_half_deg):
        def inside(x, y):
            d = math.hypot(x - 16, y - 16)
            if d > outer:
                return False
            a = math.degrees(math.atan2(y - 16, x - 16)) % 45.0
            return d <= inner or min(a, 45.0 - a) <= teeth_half_deg
        return Shape(inside, (16 - outer, 16 - outer, 16 + outer, 16 + outer))
    c.fill(gear(14, 10.5, 9), OUTLINE)
    c.fill(gear(12.5, 9, 7), (150, 160, 176))
    c.fill(circle(16, 16, 6), OUTLINE)
    c.erase(circle(16, 16, 4))
    return c


def icon_printer():
    c = Canvas()
    outlined(c, rect(8, 2, 24, 12), rect(10, 4, 22, 12), WHITE)
    outlined(c, rounded(2, 10, 30, 24, 2), rounded(4, 12, 28, 22, 1), (128, 134, 146))
    c.fill(circle(25, 15, 1.5), LED_GREEN)
    outlined(c, rect(8, 18, 24, 30), rect(10, 20, 22, 28), WHITE)
    for y in (22, 25):
        c.fill(rect(12, y, 20, y + 1), (120, 120, 126))
    return c


def cassette(c):
    outlined(c, rounded(2, 6, 30, 27, 2.5), rounded(4, 8, 28, 25, 1.5), (86, 88, 96))
    c.fill(rect(6, 10, 26, 21), (240, 222, 156))
    c.fill(rect(10, 13, 22, 18), (40, 40, 44))
    for x in (12, 20):
        c.fill(circle(x, 15.5, 3), WHITE)
        c.fill(circle(x, 15.5, 1.2), (40, 40, 44))
    c.fill(polygon([(9, 27), (11, 22), (21, 22), (23, 27)]), OUTLINE)


def icon_tape():
    c = Canvas()
    cassette(c)
    return c


def icon_mute_tape():
    c = Canvas()
    cassette(c)
    c.fill(line([(4, 29), (28, 3)], 6), WHITE)
    c.fill(line([(4, 29), (28, 3)], 3.5), RED)
    return c


def icon_colormode():
    c = Canvas()
    board = minus(ellipse(16, 16, 14, 12), circle(21, 22, 3), circle(30, 22, 5))
    inner = minus(ellipse(16, 16, 12.5, 10.5), circle(21, 22, 4.5), circle(30, 22, 6.5))
    outlined(c, board, inner, (232, 204, 152))
    for x, y, colour in ((9, 13, RED), (15, 8.5, YELLOW), (22, 10, GREEN), (9, 20, BLUE)):
        c.fill(circle(x, y, 2.8), colour)
    return c


def mosaic(colours):
    c = Canvas()
    c.fill(rect(2, 2, 30, 30), OUTLINE)
    for (x, y), colour in zip(((4, 4), (16, 4), (4, 16), (16, 16)), colours):
        c.fill(rect(x, y, x + 12, y + 12), colour)
    return c


def icon_smooth():
    # A disc, blocky on the left and smooth on the right.
    c = Canvas()
    blocks = Shape(lambda x, y: x < 16 and (math.floor(x / 4) * 4 + 2 - 16) ** 2
                   + (math.floor(y / 4) * 4 + 2 - 16) ** 2 <= 13 ** 2, (2, 2, 16, 30))
    c.fill(blocks, BLUE)
    c.fill(minus(circle(16, 16, 13), rect(0, 0, 16, 32)), BLUE)
    c.fill(rect(15, 2, 17, 30), OUTLINE)
    return c


def icon_screenshot():
    c = Canvas()
    outlined(c, rounded(9, 4, 19, 10, 1.5), rect(11, 6, 17, 10), METAL)
    outlined(c, rounded(2, 8, 30, 28, 3), rounded(4, 10, 28, 26, 2), METAL)
    c.fill(circle(16, 18, 7.5), OUTLINE)
    c.fill(circle(16, 18, 5.5), BLUE)
    c.fill(circle(14, 16, 1.6), WHITE)
    c.fill(rect(23, 12, 27, 14), WHITE)
    return c


def icon_ovrix():
    c = Canvas(64)
    c.fill(rounded(2, 2, 62, 62, 12), lambda x, y: (30 + int(y * 0.6), 72 + int(y * 0.9), 140 + int(y * 1.3)))
    outlined(c, rounded(10, 10, 54, 44, 5), rounded(12, 12, 52, 42, 4), (236, 231, 214))
    c.fill(rounded(16, 16, 48, 38, 2), (12, 28, 18))
    c.fill(line([(21, 22), (26, 27), (21, 32)], 2.5), LED_GREEN)
    c.fill(rect(30, 31, 38, 33), LED_GREEN)
    c.fill(rect(28, 44, 36, 49), (90, 90, 96))
    outlined(c, rounded(14, 48, 50, 56, 2), rect(16, 50, 48, 54), (236, 231, 214))
    for x in range(19, 46, 5):
        c.fill(rect(x, 51, x + 3, 53), (120, 120, 126))
    return c


# ---- Themed icons: drawn in the given ink ----

def filtered(ink, sharpen):
    """A 3 x 3 picture enlarged: sharpen 0 keeps the pixels square, else a blend between them."""
    c = Canvas()
    c.fill(line([(3, 3), (29, 3), (29, 29), (3, 29)], 2, closed=True), ink)
    cells = [[1, 0, 1], [0, 1, 0], [1, 0, 1]]

    def value(x, y):
        if sharpen == 0:
            return cells[min(2, int((y - 4) / 8))][min(2, int((x - 4) / 8))]
        fx = min(2.0, max(0.0, (x - 8) / 8.0))
        fy = min(2.0, max(0.0, (y - 8) / 8.0))
        ix, iy = min(1, int(fx)), min(1, int(fy))
        tx, ty = fx - ix, fy - iy
        if sharpen > 1:
            tx = min(1.0, max(0.0, (tx - 0.5) * sharpen + 0.5))
            ty = min(1.0, max(0.0, (ty - 0.5) * sharpen + 0.5))
        top = cells[iy][ix] * (1 - tx) + cells[iy][ix + 1] * tx
        bottom = cells[iy + 1][ix] * (1 - tx) + cells[iy + 1][ix + 1] * tx
        return top * (1 - ty) + bottom * ty
    c.fill(rect(4, 4, 28, 28), lambda x, y: ink + (value(x, y),))
    return c


def window_frame(c, ink, x0, y0, x1, y1):
    c.fill(line([(x0 + 1, y0 + 1), (x1 - 1, y0 + 1), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)], 2, closed=True), ink)
    c.fill(rect(x0, y0, x1, y0 + 5), ink)


def icon_preset(ink):
    c = Canvas()
    window_frame(c, ink, 2, 4, 30, 28)
    c.fill(double_arrow((8, 25), (24, 12), 2, 5.5), ink)
    return c


def icon_resizable(ink):
    c = Canvas()
    c.fill(line([(11, 11), (21, 11), (21, 21), (11, 21)], 2, closed=True), ink)
    for (ax, ay), (bx, by) in (((9, 9), (2, 2)), ((23, 9), (30, 2)), ((9, 23), (2, 30)), ((23, 23), (30, 30))):
        c.fill(arrow((ax, ay), (bx, by), 2, 6), ink)
    return c


def icon_scale(label, ink):
    def build():
        c = Canvas()
        width = text_width(label, 2, FONT7)
        x = (32 - width) // 2
        x -= x % 2
        c.fill(text(label, x, 9, 2, FONT7), ink)
        return c
    return build


def icon_shader(ink):
    c = Canvas()
    c.fill(circle(16, 16, 13.5), ink)

    def shade(x, y):
        t = min(1.0, math.hypot(x - 11.5, y - 11) / 19.0)
        return tuple(int(a + (b - a) * t) for a, b in zip((196, 226, 255), (18, 52, 128)))
    c.fill(circle(16, 16, 12), shade)
    return c


def icon_debug(ink):
    c = Canvas()
    for y0, y1 in ((15, 12), (20, 20), (25, 28)):
        c.fill(line([(10, y0), (3, y1)], 2), ink)
        c.fill(line([(22, y0), (29, y1)], 2), ink)
    c.fill(line([(14, 6), (10, 1.5)], 2), ink)
    c.fill(line([(18, 6), (22, 1.5)], 2), ink)
    c.fill(circle(16, 8.5, 4.5), ink)
    c.fill(ellipse(16, 20, 8, 10), ink)
    c.erase(rect(8, 12, 24, 13.5))
    c.erase(rect(15.2, 13.5, 16.8, 30))
    return c


def icon_keyboard(ink):
    c = Canvas()
    c.fill(line([(3, 7), (29, 7), (29, 25), (3, 25)], 2, closed=True), ink)
    for y in (10, 14):
        for x in range(6, 27, 4):
            c.fill(rect(x, y, x + 2, y + 2), ink)
    c.fill(rect(10, 19, 22, 21), ink)
    return c


def icon_crop(ink):
    c = Canvas()
    c.fill(union(rect(8, 2, 10, 24), rect(8, 22, 30, 24)), ink)
    c.fill(union(rect(2, 8, 24, 10), rect(22, 8, 24, 30)), ink)
    return c


def icon_aspect(ink):
    c = Canvas()
    c.fill(line([(3, 7), (29, 7), (29, 25), (3, 25)], 2, closed=True), ink)
    c.fill(ring(16, 16, 7, 5), BLUE if ink == INK_LIGHT else (120, 176, 255))
    return c


def icon_wide(ink):
    c = Canvas()
    c.fill(line([(2, 9), (30, 9), (30, 24), (2, 24)], 2, closed=True), ink)
    c.fill(double_arrow((6, 16.5), (26, 16.5), 2, 5), ink)
    return c


def icon_font(ink):
    c = Canvas()
    c.fill(line([(6, 28), (16, 4), (26, 28)], 4), ink)
    c.fill(rect(10, 18, 22, 21), ink)
    return c


def icon_mute(ink):
    c = Canvas()
    c.fill(polygon([(3, 12), (9, 12), (17, 5), (17, 27), (9, 20), (3, 20)]), ink)
    c.fill(line([(21, 11), (29, 21)], 3), RED)
    c.fill(line([(29, 11), (21, 21)], 3), RED)
    return c


# ---- What is written ----

PLAIN = {
    "open": icon_open, "open_run": icon_open_run, "open_wav": icon_open_wav,
    "computer": icon_computer, "config": icon_config, "reset": icon_reset,
    "fast_reset": icon_fast_reset, "pause": icon_pause,
    "forward": lambda: triangles([4, 16], GREEN),
    "full_throttle": lambda: triangles([2, 11, 20], ORANGE),
    "settings": icon_settings, "printer": icon_printer, "tape": icon_tape,
    "mute_tape": icon_mute_tape, "colormode": icon_colormode,
    "color": lambda: mosaic([RED, GREEN, BLUE, YELLOW]),
    "bw": lambda: mosaic([(16, 16, 16), WHITE, WHITE, (16, 16, 16)]),
    "gray": lambda: mosaic([(64, 64, 64), (136, 136, 136), (184, 184, 184), (236, 236, 236)]),
    "smooth": icon_smooth, "screenshot": icon_screenshot, "ovrix": icon_ovrix,
}

# In use first, then the greyed form of an empty drive.
MEDIA = [("disk_%s" % d.lower(), "disk_%s_off" % d.lower(), (lambda d=d: floppy(d))) for d in "ABCD"] + [
    ("hdd_on", "hdd", hard_disk),
    ("edd_on", "edd", lambda: ram_disk(False)),
    ("edd2_on", "edd2", lambda: ram_disk(True)),
]

THEMED = {
    "sm_nearest": lambda ink: filtered(ink, 0), "sm_bilinear": lambda ink: filtered(ink, 1),
    "sm_sharp": lambda ink: filtered(ink, 4), "preset": icon_preset, "resizable": icon_resizable,
    "shader": icon_shader, "debug": icon_debug, "keyboard": icon_keyboard, "crop": icon_crop,
    "aspect": icon_aspect, "wide": icon_wide, "font": icon_font, "mute": icon_mute,
}
for name, label in (("1x", "1x"), ("2x", "2x"), ("3x", "3x"), ("4x", "4x"), ("5x", "5x"),
                    ("15x", "1.5x"), ("25x", "2.5x")):
    THEMED[name] = (lambda label: lambda ink: icon_scale(label, ink)())(label)


def all_pictures():
    pictures = {}
    for name, build in PLAIN.items():
        pictures[name] = build()
    for on_name, off_name, build in MEDIA:
        picture = build()
        pictures[on_name] = picture
        pictures[off_name] = picture.greyed()
    for name, build in THEMED.items():
        pictures[name] = build(INK_LIGHT)
        pictures[name + "-dark"] = build(INK_DARK)
    return pictures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pictures = all_pictures()
    for name, picture in sorted(pictures.items()):
        with open(os.path.join(here, name + ".png"), "wb") as f:
            f.write(picture.png())
    # The resource list the build embeds, so that every icon drawn here is reachable as
    # ":/icons/NAME.png".
    with open(os.path.join(here, os.pardir, "icons.qrc"), "w") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
        for name in sorted(pictures):
            f.write("    <file>icons/%s.png</file>\n" % name)
        f.write("</qresource>\n</RCC>\n")
    print("%d icons written to %s, listed in resources/icons.qrc" % (len(pictures), here))


if __name__ == "__main__":
    main()
