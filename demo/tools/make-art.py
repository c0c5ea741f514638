#!/usr/bin/env python3
"""Draws the demo game's art and writes its item table: every image of the demo is made here.

Writes assets/UI/Demo.atlas/*.png (the atlas sprites), assets/AssetResources/Sound/Click.wav
and config/json/Items.json under the demo directory given (default: the one above this script).
The output is deterministic, so running it again changes nothing. Licence: the same as the
rest of the project; nothing here is taken from elsewhere.
"""
import json
import math
import os
import struct
import sys
import wave
import zlib


def png(path, width, height, pixel):
    """Writes an RGBA PNG; pixel(x, y) returns (r, g, b, a) in 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def rounded(size, radius, fill, border=None, border_width=0):
    """A rounded rectangle: fill inside, an optional border, transparent corners."""
    def pixel(x, y):
        cx = min(max(x + 0.5, radius), size - radius)
        cy = min(max(y + 0.5, radius), size - radius)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        if d > radius:
            return (0, 0, 0, 0)
        if border and d > radius - border_width:
            return border
        if border and (x < border_width or y < border_width or
                       x >= size - border_width or y >= size - border_width):
            return border
        return fill
    return pixel


HUES = [
    (231, 76, 60), (230, 126, 34), (241, 196, 15), (46, 204, 113), (26, 188, 156),
    (52, 152, 219), (155, 89, 182), (236, 100, 165), (149, 165, 166), (211, 84, 0),
    (39, 174, 96), (41, 128, 185), (142, 68, 173), (192, 57, 43), (22, 160, 133),
    (243, 156, 18),
]
SHAPES = ["gem", "ring", "star", "potion"]


def icon(index):
    r, g, b = HUES[index]
    shape = SHAPES[index % len(SHAPES)]
    size = 64

    def inside(x, y):
        u, v = (x + 0.5 - 32) / 24, (y + 0.5 - 32) / 24
        if shape == "gem":
            return abs(u) + abs(v) <= 1
        if shape == "ring":
            d = math.hypot(u, v)
            return 0.55 <= d <= 1
        if shape == "star":
            a = math.atan2(v, u)
            d = math.hypot(u, v)
            return d <= 0.55 + 0.45 * abs(math.cos(2.5 * a))
        # potion: a round flask with a neck
        return math.hypot(u, v - 0.25) <= 0.7 or (abs(u) <= 0.25 and -1 <= v <= 0)

    def pixel(x, y):
        if not inside(x, y):
            return (0, 0, 0, 0)
        shade = 1.15 - 0.4 * (y / size)
        return (min(255, int(r * shade)), min(255, int(g * shade)), min(255, int(b * shade)), 255)
    return pixel


def coin(x, y):
    d = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
    if d > 15:
        return (0, 0, 0, 0)
    if d > 12:
        return (200, 140, 20, 255)
    return (255, 205, 60, 255)


def monster(x, y):
    u, v = (x + 0.5 - 64) / 60, (y + 0.5 - 64) / 60
    if math.hypot(u, v + 0.1) <= 0.18 * 0 + 0.0:
        return (0, 0, 0, 0)
    for ex in (-0.35, 0.35):
        if math.hypot(u - ex, v + 0.2) <= 0.16:
            return (255, 255, 255, 255) if math.hypot(u - ex, v + 0.2) > 0.07 else (20, 20, 30, 255)
    if abs(u) <= 0.45 and 0.25 <= v <= 0.4:
        return (60, 10, 20, 255)
    if math.hypot(u, v) <= 0.95 and v >= -0.9:
        return (120, 200, 80, 255) if v < 0.6 else (90, 160, 60, 255)
    return (0, 0, 0, 0)


def click_wav(path):
    rate = 22050
    frames = bytearray()
    for i in range(int(rate * 0.06)):
        t = i / rate
        s = math.sin(2 * math.pi * 880 * t) * math.exp(-t * 60) * 0.6
        frames.extend(struct.pack("<h", int(s * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


NAMES = ["Ember", "Frost", "Moss", "Dusk", "Dawn", "Tide", "Storm", "Stone", "Sun", "Moon"]
KINDS = {"gem": "Gem", "ring": "Ring", "star": "Charm", "potion": "Potion"}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    atlas = os.path.join(root, "assets", "UI", "Demo.atlas")
    os.makedirs(atlas, exist_ok=True)
    png(os.path.join(atlas, "white.png"), 8, 8, lambda x, y: (255, 255, 255, 255))
    png(os.path.join(atlas, "panel.png"), 32, 32,
        rounded(32, 8, (255, 255, 255, 255)))
    png(os.path.join(atlas, "frame.png"), 32, 32,
        rounded(32, 8, (255, 255, 255, 255), (255, 255, 255, 120), 3))
    png(os.path.join(atlas, "coin.png"), 32, 32, coin)
    png(os.path.join(atlas, "monster.png"), 128, 128, monster)
    for i in range(len(HUES)):
        png(os.path.join(atlas, "icon%02d.png" % i), 64, 64, icon(i))
    with open(os.path.join(atlas, "borders.txt"), "w") as f:
        f.write("panel 10 10 10 10\nframe 10 10 10 10\n")
    sound = os.path.join(root, "assets", "AssetResources", "Sound")
    os.makedirs(sound, exist_ok=True)
    click_wav(os.path.join(sound, "Click.wav"))
    items = []
    for i in range(240):
        k = i % len(HUES)
        items.append({
            "id": 1000 + i,
            "name": "%s %s" % (NAMES[(i // len(HUES)) % len(NAMES)], KINDS[SHAPES[k % 4]]),
            "icon": "icon%02d" % k,
            "price": 10 + (i * 37) % 490,
        })
    config = os.path.join(root, "config", "json")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Items.json"), "w") as f:
        json.dump({"items": items}, f, indent=0)
        f.write("\n")


if __name__ == "__main__":
    main()
