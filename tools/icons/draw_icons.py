#!/usr/bin/env python3
"""Draws the program's icon and its document icons as PNG files (no libraries needed).

Each picture is a stack of shapes given by distance functions, sampled 4x4 per pixel.
Run from the repository's root: tools/icons/draw_icons.py resources/icons
"""
import math
import os
import struct
import sys
import zlib


def png(path, size, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


# Shapes on a 0..1 square: each answers whether a point lies inside.
def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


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
    return inside


def limbs(joints, width):
    parts = [segment(*joints[i], *joints[i + 1], width) for i in range(len(joints) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def moved(shape, dx, dy, scale):
    return lambda x, y: shape((x - dx) / scale, (y - dy) / scale)


def dancer(colour):
    """A figure in mid-step: arms up and out, one knee lifted."""
    w = 0.075
    return [
        (circle(0.52, 0.2, 0.08), colour),
        (limbs([(0.5, 0.3), (0.47, 0.58)], w), colour),                       # body
        (limbs([(0.5, 0.36), (0.33, 0.27), (0.22, 0.12)], w), colour),        # raised arm
        (limbs([(0.5, 0.36), (0.68, 0.42), (0.82, 0.33)], w), colour),        # open arm
        (limbs([(0.47, 0.58), (0.4, 0.74), (0.36, 0.92)], w), colour),        # standing leg
        (limbs([(0.47, 0.58), (0.66, 0.64), (0.62, 0.82)], w), colour),       # lifted leg
    ]


def standing(colour):
    w = 0.075
    return [
        (circle(0.5, 0.18, 0.08), colour),
        (limbs([(0.5, 0.28), (0.5, 0.58)], w), colour),
        (limbs([(0.5, 0.34), (0.36, 0.46), (0.33, 0.6)], w), colour),
        (limbs([(0.5, 0.34), (0.64, 0.46), (0.67, 0.6)], w), colour),
        (limbs([(0.5, 0.58), (0.42, 0.92)], w), colour),
        (limbs([(0.5, 0.58), (0.58, 0.92)], w), colour),
    ]


def bones(colour):
    joints = [(0.5, 0.15), (0.5, 0.45), (0.3, 0.3), (0.7, 0.3), (0.38, 0.85), (0.62, 0.85)]
    layers = [(segment(0.5, 0.15, 0.5, 0.45, 0.05), colour), (segment(0.3, 0.3, 0.7, 0.3, 0.05), colour),
              (segment(0.5, 0.45, 0.38, 0.85, 0.05), colour), (segment(0.5, 0.45, 0.62, 0.85, 0.05), colour)]
    layers += [(circle(x, y, 0.07), colour) for x, y in joints]
    layers += [(circle(x, y, 0.035), (255, 255, 255, 255)) for x, y in joints]
    return layers


def palette(colours):
    layers = []
    for i, colour in enumerate(colours):
        x0 = 0.12 + (i % 2) * 0.42
        y0 = 0.12 + (i // 2) * 0.42
        layers.append((rounded_rect(x0, y0, x0 + 0.34, y0 + 0.34, 0.05), colour))
        layers.append((moved(limbs([(0.5, 0.25), (0.5, 0.6), (0.35, 0.85)], 0.12), x0, y0, 0.34),
                       (255, 255, 255, 255)))
        layers.append((moved(circle(0.5, 0.2, 0.13), x0, y0, 0.34), (255, 255, 255, 255)))
    return layers


def menu_list(colour):
    layers = []
    for i in range(4):
        y = 0.2 + i * 0.2
        layers.append((rounded_rect(0.12, y - 0.06, 0.24, y + 0.06, 0.02), colour))
        layers.append((segment(0.34, y, 0.86, y, 0.07), (90, 90, 90, 255)))
    return layers


def clock(colour):
    return [(ring(0.5, 0.5, 0.4, 0.08), colour), (segment(0.5, 0.5, 0.5, 0.22, 0.07), colour),
            (segment(0.5, 0.5, 0.7, 0.6, 0.07), colour), (circle(0.5, 0.5, 0.06), colour)]


TEAL = (31, 111, 120, 255)
CREAM = (255, 248, 232, 255)
ORANGE = (240, 140, 40, 255)


def program_icon():
    return [(rounded_rect(0.04, 0.04, 0.96, 0.96, 0.18), TEAL),
            (segment(0.2, 0.86, 0.8, 0.86, 0.04), ORANGE)] + \
           [(moved(shape, 0.1, 0.06, 0.8), colour) for shape, colour in dancer(CREAM)]


def document_icon(emblem, band):
    page = [(0.16, 0.04), (0.64, 0.04), (0.86, 0.26), (0.86, 0.96), (0.16, 0.96)]
    fold = [(0.64, 0.04), (0.64, 0.26), (0.86, 0.26)]
    inner = [(0.18, 0.06), (0.63, 0.06), (0.84, 0.27), (0.84, 0.94), (0.18, 0.94)]
    layers = [(polygon(page), (120, 120, 120, 255)), (polygon(inner), (255, 255, 255, 255)),
              (polygon(fold), (200, 200, 200, 255)), (rounded_rect(0.18, 0.82, 0.84, 0.94, 0.0), band)]
    layers += [(moved(shape, 0.25, 0.25, 0.52), colour) for shape, colour in emblem]
    return layers


def render(layers, size):
    samples = 4
    pixels = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    colour = None
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    if colour:
                        a = colour[3] / 255.0
                        for k in range(3):
                            acc[k] += colour[k] * a
                        acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                pixels += [int(round(acc[k] / acc[3])) for k in range(3)] + [int(round(alpha * 255))]
            else:
                pixels += [0, 0, 0, 0]
    return pixels


ICONS = {
    "tervaly": program_icon(),
    "application-x-tervaly-dance": document_icon(dancer(TEAL), TEAL),
    "application-x-tervaly-figure": document_icon(standing((50, 90, 170, 255)), (50, 90, 170, 255)),
    "application-x-tervaly-skeleton-info": document_icon(bones((120, 60, 150, 255)), (120, 60, 150, 255)),
    "application-x-tervaly-stance-palette": document_icon(
        palette([ORANGE, TEAL, (50, 90, 170, 255), (190, 60, 60, 255)]), ORANGE),
    "application-x-tervaly-palette-menu": document_icon(menu_list((60, 140, 70, 255)), (60, 140, 70, 255)),
    "application-x-tervaly-job": document_icon(clock((190, 60, 60, 255)), (190, 60, 60, 255)),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/icons"
    for size in (48, 128):
        folder = os.path.join(out, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        for name, layers in ICONS.items():
            png(os.path.join(folder, name + ".png"), size, render(layers, size))


if __name__ == "__main__":
    main()
