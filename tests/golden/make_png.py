#!/usr/bin/env python3
"""Writes small RGBA test pictures: make_png.py OUT WIDTH HEIGHT RRGGBBAA [X,Y,W,H:RRGGBBAA ...]"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(argv):
    out, width, height, fill = argv[1], int(argv[2]), int(argv[3]), bytes.fromhex(argv[4])
    pixels = [[fill for _ in range(width)] for _ in range(height)]
    for rect in argv[5:]:
        box, colour = rect.split(":")
        x, y, w, h = (int(v) for v in box.split(","))
        for row in range(y, min(height, y + h)):
            for col in range(x, min(width, x + w)):
                pixels[row][col] = bytes.fromhex(colour)
    raw = b"".join(b"\0" + b"".join(row) for row in pixels)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(out, "wb") as handle:
        handle.write(png)


if __name__ == "__main__":
    main(sys.argv)
