#!/usr/bin/env python3
"""Writes the demo's pictures (small RGBA PNGs) next to this script."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(name, width, height, shade):
    rows = []
    for y in range(height):
        rows.append(b"\0" + b"".join(bytes(shade(x, y)) for x in range(width)))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as handle:
        handle.write(png)


def disc(colour, size):
    r = size / 2 - 0.5

    def shade(x, y):
        d = ((x - r) ** 2 + (y - r) ** 2) ** 0.5
        return colour + (255 if d <= r else 0,)

    return shade


def button(colour):
    def shade(x, y):
        edge = x < 2 or y < 2 or x > 157 or y > 37
        return (255, 255, 255, 255) if edge else colour + (224,)

    return shade


write("logo.png", 64, 64, lambda x, y: (255, 64 + 2 * y, 4 * x, 255 if abs(x - 32) + abs(y - 32) < 32 else 0))
write("star_a.png", 32, 32, disc((255, 224, 64), 32))
write("star_b.png", 32, 32, disc((64, 160, 255), 32))
write("button_a.png", 160, 40, button((48, 96, 160)))
write("button_b.png", 160, 40, button((160, 64, 48)))
