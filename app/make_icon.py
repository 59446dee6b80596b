#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes zoriven.ico: one 32 x 32 image in 16 colours (4 bits a pixel).

The picture: "A / Я" (Latin and Cyrillic) on a dark blue tile with rounded corners, outside of
which the icon is transparent. Run it from anywhere; it writes next to itself.
"""
import os
import struct

# The 16 colours of the standard Windows palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
NAVY, WHITE, YELLOW, CYAN, SILVER = 4, 15, 11, 14, 7

LETTER_A = [
    "...###...",
    "..##.##..",
    "..##.##..",
    ".##...##.",
    ".##...##.",
    ".##...##.",
    "##.....##",
    "#########",
    "#########",
    "##.....##",
    "##.....##",
    "##.....##",
    "##.....##",
    "##.....##",
]
LETTER_YA = [
    "..#######",
    ".##....##",
    "##.....##",
    "##.....##",
    "##.....##",
    ".##....##",
    "..#######",
    "....##.##",
    "...##..##",
    "...##..##",
    "..##...##",
    "..##...##",
    ".##....##",
    "##.....##",
]

SIZE = 32


def inside_tile(x, y):
    """Whether (x, y) is on the tile: a square with its corners rounded off."""
    if not (1 <= x <= 30 and 1 <= y <= 30):
        return False
    cx = 4 if x < 4 else 27 if x > 27 else x
    cy = 4 if y < 4 else 27 if y > 27 else y
    return (x - cx) ** 2 + (y - cy) ** 2 <= 10


def picture():
    pixels = [[None] * SIZE for _ in range(SIZE)]  # None: transparent
    for y in range(SIZE):
        for x in range(SIZE):
            if inside_tile(x, y):
                pixels[y][x] = NAVY
    # A thin light border along the tile's top and left edges.
    for i in range(4, 28):
        pixels[1][i] = SILVER
        pixels[i][1] = SILVER

    def draw(letter, left, top, colour):
        for dy, row in enumerate(letter):
            for dx, ch in enumerate(row):
                if ch == "#":
                    pixels[top + dy][left + dx] = colour

    draw(LETTER_A, 2, 9, WHITE)
    draw(LETTER_YA, 21, 9, YELLOW)
    # The slash between them.
    for i in range(16):
        y = 24 - i
        x = 12 + i // 2
        pixels[y][x] = CYAN
        pixels[y][x + 1] = CYAN
    return pixels


def ico_bytes(pixels):
    xor_rows = []
    and_rows = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            hi = pixels[y][x] or 0
            lo = pixels[y][x + 1] or 0
            row.append((hi << 4) | lo)
        xor_rows.append(bytes(row))
        mask = 0
        for x in range(SIZE):
            mask = (mask << 1) | (1 if pixels[y][x] is None else 0)
        and_rows.append(struct.pack(">I", mask))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zoriven.ico")
    with open(out, "wb") as f:
        f.write(ico_bytes(picture()))


if __name__ == "__main__":
    main()
