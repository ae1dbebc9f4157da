#!/usr/bin/env python3
"""Draws VELK's window icons and writes velk.ico and velk_small.ico.

The picture is a taped cardboard box with a label that carries the
character 文 in red ink. The 48 and 32 pixel images come from one vector
drawing, supersampled; small things turn to mud when scaled down, so the
glyph of the 32 pixel image and the whole 16 pixel image are placed pixel
by pixel. Standard library only.

Usage: python3 make_icons.py [output folder]   (default: this script's folder)
"""

import os
import struct
import sys

OUTLINE = (66, 38, 18)
FRONT = (196, 140, 78)
FRONT_SHADE = (178, 124, 66)
TOP = (222, 174, 112)
SIDE = (150, 100, 52)
EDGE_LIGHT = (236, 198, 142)
TAPE = (240, 216, 160)
TAPE_EDGE = (206, 172, 112)
LABEL = (250, 244, 226)
LABEL_EDGE = (160, 120, 80)
INK = (186, 30, 30)
COLOURS = (OUTLINE, FRONT, FRONT_SHADE, TOP, SIDE, EDGE_LIGHT, TAPE, TAPE_EDGE,
           LABEL, LABEL_EDGE, INK)

# Index 0 stays black: transparent pixels point at it, so that the XOR
# image leaves the screen untouched where the AND mask lets it through.
TRANSPARENT_INDEX = 0

DESIGN = 48.0  # the vector drawing's coordinates run from 0 to 48


# ---------------------------------------------------------------- vector shapes

class Polygon:
    def __init__(self, points):
        self.points = points
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        inside = False
        pts = self.points
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y):
                if x < xi + (y - yi) * (xj - xi) / (yj - yi):
                    inside = not inside
            j = i
        return inside


class Stroke:
    """A straight pen stroke with round ends, so joined strokes meet cleanly."""

    def __init__(self, p, q, width):
        self.p, self.q, self.r = p, q, width / 2.0
        self.bbox = (min(p[0], q[0]) - self.r, min(p[1], q[1]) - self.r,
                     max(p[0], q[0]) + self.r, max(p[1], q[1]) + self.r)

    def contains(self, x, y):
        (px, py), (qx, qy) = self.p, self.q
        dx, dy = qx - px, qy - py
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else ((x - px) * dx + (y - py) * dy) / length2
        t = max(0.0, min(1.0, t))
        ex, ey = px + t * dx - x, py + t * dy - y
        return ex * ex + ey * ey <= self.r * self.r


def rect(x0, y0, x1, y1):
    return Polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def outline(points, width):
    return [Stroke(points[i], points[(i + 1) % len(points)], width)
            for i in range(len(points))]


def polyline(points, width):
    return [Stroke(points[i], points[i + 1], width) for i in range(len(points) - 1)]


def glyph_wen(x0, y0, x1, y1, pen):
    """文 as four brush strokes inside the given box, in output pixels.

    The bar lies on whole pixels, thinner than the falling strokes as a
    brush would draw it.
    """
    w, h = x1 - x0, y1 - y0

    def at(u, v):
        return (x0 + u * w, y0 + v * h)

    bar = round(y0 + 0.25 * h)
    strokes = [
        Stroke(at(0.48, 0.01), at(0.52, 0.09), pen),
        rect(x0, bar - 1, x1, bar + 1),
    ]
    strokes += polyline([at(0.73, 0.33), at(0.57, 0.58), at(0.33, 0.84), at(0.02, 0.98)], pen)
    strokes += polyline([at(0.27, 0.33), at(0.43, 0.58), at(0.67, 0.84), at(0.98, 0.96)], pen)
    return strokes


# 文 for the 32 pixel image, placed pixel by pixel like the 16 pixel one.
GLYPH_32 = [
    ".....##....",
    "......#....",
    "###########",
    ".##.....##.",
    "..##...##..",
    "...##.##...",
    "....###....",
    "...##.##...",
    ".##.....##.",
    "##.......##",
]


def pixel_glyph(x0, y0, rows):
    return [rect(x0 + x, y0 + y, x0 + x + 1, y0 + y + 1)
            for y, row in enumerate(rows) for x, c in enumerate(row) if c == '#']


def box_drawing(size):
    """The box as (shape, colour, crisp) triples in output pixels, painted in order.

    Edges are snapped to pixel centres and lines are sized in pixels, so the
    outline stays sharp whatever the image size. Crisp shapes are sampled
    once per pixel; below 48 pixels the glyph is placed by hand, since a
    smoothed one blurs into a blot there.
    """
    s = size / DESIGN

    def edge(v):
        return int(v * s) + 0.5

    x0, x1, y0, y1 = edge(3), edge(33), edge(15), edge(44.5)
    depth = round(10 * s)
    front = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    top = [(x0, y0), (x0 + depth, y0 - depth), (x1 + depth, y0 - depth), (x1, y0)]
    side = [(x1, y0), (x1 + depth, y0 - depth), (x1 + depth, y1 - depth), (x1, y1)]
    line = 1.4 if size >= 48 else 1.2

    mid = round((x0 + x1) / 2)
    half = round(4.5 * s)
    tape_top = [(mid - half, y0), (mid + half, y0),
                (mid + half + depth, y0 - depth), (mid - half + depth, y0 - depth)]
    flap_bottom = edge(19)
    tape_front = [(mid - half, y0), (mid + half, y0),
                  (mid + half, flap_bottom), (mid - half, flap_bottom)]

    lx0, ly0, lx1, ly1 = round(7.5 * s), round(21 * s), round(29.5 * s), round(41.5 * s)
    inset = 2.0 * s + 1

    shapes = [
        (Polygon(front), FRONT, False),
        (rect(x0, y1 - round(4 * s), x1, y1), FRONT_SHADE, False),
        (Polygon(top), TOP, False),
        (Polygon(side), SIDE, False),
        (Polygon(tape_top), TAPE, False),
        (Polygon(tape_front), TAPE, False),
        (Stroke((mid - half, flap_bottom), (mid + half, flap_bottom), 1.0), TAPE_EDGE, False),
        (rect(lx0, ly0, lx1, ly1), LABEL_EDGE, False),
        (rect(lx0 + 1, ly0 + 1, lx1 - 1, ly1 - 1), LABEL, False),
    ]
    if size >= 48:
        glyph = glyph_wen(lx0 + inset, ly0 + inset * 0.6, lx1 - inset, ly1 - inset, 2.4)
    else:
        gw, gh = len(GLYPH_32[0]), len(GLYPH_32)
        glyph = pixel_glyph((lx0 + lx1 - gw) // 2, (ly0 + ly1 - gh) // 2, GLYPH_32)
    for shape in glyph:
        shapes.append((shape, INK, size < 48))
    shapes.append((Stroke((x0 + 1, y0 + 1), (x1 - 1, y0 + 1), 1.0), EDGE_LIGHT, False))
    for shape in outline(front, line) + outline(top, line) + outline(side, line):
        shapes.append((shape, OUTLINE, False))
    return shapes


def render(size, shapes, supersample=8):
    """Paints the shapes on a fine grid and averages it down.

    Returns rows of (r, g, b) or None; a pixel is opaque when at least half
    of its samples are covered, since the AND mask has only one bit.
    """
    n = size * supersample
    unit = 1.0 / supersample
    grid = [None] * (n * n)
    for shape, colour, crisp in shapes:
        bx0, by0, bx1, by1 = shape.bbox
        i0 = max(0, int(bx0 / unit) - 1)
        i1 = min(n, int(bx1 / unit) + 2)
        j0 = max(0, int(by0 / unit) - 1)
        j1 = min(n, int(by1 / unit) + 2)
        if crisp:
            i0, j0 = i0 - i0 % supersample, j0 - j0 % supersample
            i1 = min(n, i1 + (-i1) % supersample)
            j1 = min(n, j1 + (-j1) % supersample)
        for j in range(j0, j1):
            row = j * n
            for i in range(i0, i1):
                if crisp:
                    x, y = i // supersample + 0.5, j // supersample + 0.5
                else:
                    x, y = (i + 0.5) * unit, (j + 0.5) * unit
                if shape.contains(x, y):
                    grid[row + i] = colour
    pixels = []
    half = supersample * supersample / 2.0
    for py in range(size):
        out = []
        for px in range(size):
            r = g = b = count = 0
            for j in range(py * supersample, (py + 1) * supersample):
                row = j * n
                for i in range(px * supersample, (px + 1) * supersample):
                    c = grid[row + i]
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        count += 1
            if count >= half:
                out.append((round(r / count), round(g / count), round(b / count)))
            else:
                out.append(None)
        pixels.append(out)
    return pixels


# ---------------------------------------------------------------- 16 x 16

SMALL_KEY = {
    '.': None, 'o': OUTLINE, 'f': FRONT, 's': SIDE, 't': TOP, 'p': TAPE,
    'l': LABEL, 'r': INK, 'h': FRONT_SHADE, 'w': EDGE_LIGHT,
}

SMALL = [
    "...ooooooooooooo",
    "..ottttpppttttoo",
    ".ottttpppttttoso",
    "ooooopppooooosso",
    "owwwwpppwwwwosso",
    "oflllllllllfosso",
    "ofllllrllllfosso",
    "oflrrrrrrrlfosso",
    "ofllrlllrllfosso",
    "oflllrlrlllfosso",
    "ofllllrllllfosso",
    "oflllrlrlllfosso",
    "oflrrlllrrlfosso",
    "oflllllllllfoso.",
    "ohhhhhhhhhhhoo..",
    "ooooooooooooo...",
]


def small_pixels():
    return [[SMALL_KEY[c] for c in row] for row in SMALL]


# ---------------------------------------------------------------- palette

def make_palette(images):
    """Black first, then the drawing's own colours, then the shades that its
    smoothed edges made, so every pixel keeps its exact colour."""
    palette = [(0, 0, 0)] + list(COLOURS)
    for pixels in images:
        for row in pixels:
            for c in row:
                if c is not None and c not in palette:
                    palette.append(c)
    if len(palette) > 256:
        sys.exit('make_icons: %d colours do not fit in an 8-bit palette' % len(palette))
    return palette + [(0, 0, 0)] * (256 - len(palette))


# ---------------------------------------------------------------- ICO format

def and_mask(pixels):
    size = len(pixels)
    stride = (size + 31) // 32 * 4
    data = bytearray()
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        data += bits
    return bytes(data)


def bitmap_header(size, bits, image_bytes):
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0,
                       image_bytes, 0, 0, 0, 0)


def dib_24(pixels):
    size = len(pixels)
    stride = (size * 3 + 3) // 4 * 4
    xor = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for c in row:
            r, g, b = c if c is not None else (0, 0, 0)
            line += bytes((b, g, r))
        xor += line + bytes(stride - len(line))
    mask = and_mask(pixels)
    return bitmap_header(size, 24, len(xor) + len(mask)) + bytes(xor) + mask


def dib_8(pixels, palette):
    size = len(pixels)
    stride = (size + 3) // 4 * 4
    index = {}
    for i, c in enumerate(palette):
        index.setdefault(c, i)
    xor = bytearray()
    for row in reversed(pixels):
        line = bytearray(TRANSPARENT_INDEX if c is None else index[c] for c in row)
        xor += line + bytes(stride - len(line))
    mask = and_mask(pixels)
    quads = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    return bitmap_header(size, 8, len(xor) + len(mask)) + quads + bytes(xor) + mask


def write_ico(path, images):
    """images: (size, bits per pixel, DIB bytes), in directory order."""
    offset = 6 + 16 * len(images)
    head = struct.pack('<HHH', 0, 1, len(images))
    body = b''
    for size, bits, dib in images:
        head += struct.pack('<BBBBHHII', size, size, 0, 0, 1, bits,
                            len(dib), offset + len(body))
        body += dib
    with open(path, 'wb') as f:
        f.write(head + body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    large = render(48, box_drawing(48))
    medium = render(32, box_drawing(32))
    small = small_pixels()
    palette = make_palette([medium, small])
    write_ico(os.path.join(out, 'velk.ico'), [
        (48, 24, dib_24(large)),
        (32, 8, dib_8(medium, palette)),
        (16, 8, dib_8(small, palette)),
    ])
    write_ico(os.path.join(out, 'velk_small.ico'), [(16, 8, dib_8(small, palette))])


if __name__ == '__main__':
    main()
