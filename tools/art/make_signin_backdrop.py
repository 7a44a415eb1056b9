#!/usr/bin/env python3
"""Draws the sign-in screen's backdrop texture (128 x 64 RGB PNG): a dark field with a cool glow at the
upper right, a faint warm one at the lower left, soft diagonal bands and a little grain. The hub stretches
it over the whole window and darkens it, so only its broad shapes show.

    tools/art/make_signin_backdrop.py src/resources/signin-backdrop.png
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 128, 64
BASE = (27, 29, 34)
COOL = (129, 227, 255)
WARM = (124, 92, 255)


def glow(x, y, cx, cy, radius):
    d = math.hypot((x - cx) / radius, (y - cy) / (radius * 0.75))
    return max(0.0, 1.0 - d) ** 2


def pixel(x, y, seed):
    cool = 0.16 * glow(x, y, 104, 6, 70)
    warm = 0.10 * glow(x, y, 14, 60, 60)
    band = 0.018 * (0.5 + 0.5 * math.sin((x + 2 * y) * 0.21))
    grain = ((seed >> 16) & 0xFF) / 255.0 - 0.5
    out = []
    for i in range(3):
        v = BASE[i] * (1 - cool - warm) + COOL[i] * cool + WARM[i] * warm + 255 * band + 2 * grain
        out.append(max(0, min(255, int(round(v)))))
    return out


def main(path):
    seed = 0x1F2E3D
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)
        for x in range(WIDTH):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            rows.extend(pixel(x, y, seed))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
