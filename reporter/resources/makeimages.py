#!/usr/bin/env python3
"""Draws the reporter theme's PNG templates (pure blue on transparent; the style tints
them with palette colours). Run from this folder after changing a shape."""
import struct
import zlib

SCALE = 8  # supersampling per pixel edge


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def render(path, width, height, inside, opacity=1.0):
    """inside(x, y) tells whether a point in pixel units is covered."""
    pixels = []
    for y in range(height):
        for x in range(width):
            hits = sum(inside(x + (i + 0.5) / SCALE, y + (j + 0.5) / SCALE)
                       for i in range(SCALE) for j in range(SCALE))
            alpha = round(255 * opacity * hits / (SCALE * SCALE))
            pixels += [0, 0, 255, alpha]
    write_png(path, width, height, pixels)


def triangle(px, py):
    # Points down: top edge from (4, 6) to (12, 6), tip at (8, 10.5).
    if py < 6 or py > 10.5:
        return False
    half = 4 * (10.5 - py) / 4.5
    return abs(px - 8) <= half


def rounded_outline(size, radius, round_top=True):
    def inside(px, py):
        def in_rounded(x, y, inset):
            lo, hi = inset, size - inset
            if not (lo <= x <= hi and lo <= y <= hi):
                return False
            r = radius - inset
            # distance to the nearest corner centre when in a corner square
            cx = lo + r if x < lo + r else (hi - r if x > hi - r else None)
            if round_top:
                cy = lo + r if y < lo + r else (hi - r if y > hi - r else None)
            else:
                cy = hi - r if y > hi - r else None
            if cx is not None and cy is not None:
                return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
            return True
        return in_rounded(px, py, 0) and not in_rounded(px, py, 1)
    return inside


render("light/theme/images/nerrit_arrow.png", 16, 16, triangle)
render("light/theme/images/nerrit_arrow_disabled.png", 16, 16, triangle, 0.5)
render("light/theme/images/nerrit_frame_group.png", 12, 12, rounded_outline(12, 3))
render("light/theme/images/nerrit_frame_tab_north.png", 12, 12, rounded_outline(12, 3, round_top=False))
