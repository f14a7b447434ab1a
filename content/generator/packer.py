"""Sprite-sheet packer: trims transparent borders, packs with a skyline (bottom-left) rule into
the smallest texture that fits, and writes the usual plist (format 2) beside one PNG.

Conventions of the plist (all in texture pixels, y down inside the texture):
- frame: {{x,y},{w,h}} of the trimmed picture in the texture (w, h as drawn, never rotated here);
- sourceSize: the untrimmed picture's size; sourceColorRect: the trimmed part inside it;
- offset: centre of the trimmed part minus centre of the untrimmed picture, x right, y UP.
"""
import numpy as np

import pixelformat
from plist import dumps

PAD = 2  # pixels between frames, so linear filtering never bleeds a neighbour in


def _extrude(tex, px, py, w, h):
    """Copies the frame's outermost pixels one pixel out into the padding, so that filtering at
    its edge blends with the frame's own colour instead of transparency (tiles that are stacked
    edge to edge would otherwise show a faint seam between them)."""
    th, tw = tex.shape[:2]
    x0, x1 = max(px - 1, 0), min(px + w + 1, tw)
    if px > 0:
        tex[py:py + h, px - 1] = tex[py:py + h, px]
    if px + w < tw:
        tex[py:py + h, px + w] = tex[py:py + h, px + w - 1]
    if py > 0:
        tex[py - 1, x0:x1] = tex[py, x0:x1]
    if py + h < th:
        tex[py + h, x0:x1] = tex[py + h - 1, x0:x1]


def trim(img):
    """(x, y, w, h) of the opaque part of img; at least 1 x 1 so an empty picture stays valid."""
    alpha = img[..., 3]
    rows = np.flatnonzero(alpha.any(axis=1))
    cols = np.flatnonzero(alpha.any(axis=0))
    if rows.size == 0:
        return 0, 0, 1, 1
    return int(cols[0]), int(rows[0]), int(cols[-1] - cols[0] + 1), int(rows[-1] - rows[0] + 1)


def skyline(sizes, width):
    """Places (w, h) boxes; returns positions and used height, or None when a box is too wide."""
    sky = [(0, 0, width)]  # segments (x, y, w)
    pos = []
    for w, h in sizes:
        w2, h2 = w + PAD, h + PAD
        if w2 > width + PAD:
            return None
        best = None
        for i in range(len(sky)):
            x = sky[i][0]
            if x + w2 > width + PAD:
                break
            y, j, covered = 0, i, 0
            while covered < w2 and j < len(sky):
                y = max(y, sky[j][1])
                covered += sky[j][2]
                j += 1
            if best is None or y + h2 < best[0] or (y + h2 == best[0] and x < best[1]):
                best = (y + h2, x, y, i)
        if best is None:
            return None
        top, x, y, i = best
        pos.append((x, y))
        # raise the skyline under the new box
        new, end = [], x + w2
        for sx, sy, sw in sky:
            if sx + sw <= x or sx >= end:
                new.append((sx, sy, sw))
                continue
            if sx < x:
                new.append((sx, sy, x - sx))
            if sx + sw > end:
                new.append((end, sy, sx + sw - end))
        new.append((x, top, w2))
        new.sort()
        merged = []
        for seg in new:
            if merged and merged[-1][1] == seg[1] and merged[-1][0] + merged[-1][2] == seg[0]:
                merged[-1] = (merged[-1][0], seg[1], merged[-1][2] + seg[2])
            else:
                merged.append(seg)
        sky = merged
    height = max(y + h for (x, y), (w, h) in zip(pos, sizes)) if pos else 1
    return pos, height


def pack(frames, texture_name, keep_whole=(), exact=False):
    """frames: list of (name, rgba); names in keep_whole are stored untrimmed (lit frames,
    whose normal map covers the whole picture); `exact` keeps the texture RGBA8888 (a sheet of
    lit frames or normal maps), otherwise pixelformat decides. Returns (texture rgba, plist
    text)."""
    items = []
    for name, img in frames:
        if name in keep_whole:
            x, y, w, h = 0, 0, img.shape[1], img.shape[0]
        else:
            x, y, w, h = trim(img)
        items.append((name, img, (x, y, w, h)))
    # tallest first, then widest, then by name: a fixed order keeps the output stable
    order = sorted(range(len(items)), key=lambda i: (-items[i][2][3], -items[i][2][2], items[i][0]))
    sizes = [(items[i][2][2], items[i][2][3]) for i in order]
    best = None
    for width in (128, 256, 512, 1024, 2048, 4096):
        r = skyline(sizes, width)
        if r is None:
            continue
        pos, height = r
        height = (height + 3) // 4 * 4
        if height > 4096:
            continue
        area = width * height
        if best is None or area < best[0]:
            best = (area, width, height, pos)
    _, tw, th, pos = best
    tex = np.zeros((th, tw, 4), np.uint8)
    placed = {}
    for k, i in enumerate(order):
        name, img, (x, y, w, h) = items[i]
        px, py = pos[k]
        tex[py:py + h, px:px + w] = img[y:y + h, x:x + w]
        _extrude(tex, px, py, w, h)
        placed[name] = (px, py, x, y, w, h, img.shape[1], img.shape[0])
    fmt, tex = pixelformat.settle(tex, exact)
    fr = {}
    for name, _, _ in sorted(items, key=lambda t: t[0]):
        px, py, x, y, w, h, sw, sh = placed[name]
        ox = x + w / 2 - sw / 2
        oy = sh / 2 - (y + h / 2)
        fr[name] = {
            "frame": f"{{{{{px},{py}}},{{{w},{h}}}}}",
            "offset": f"{{{_num(ox)},{_num(oy)}}}",
            "rotated": False,
            "sourceColorRect": f"{{{{{x},{y}}},{{{w},{h}}}}}",
            "sourceSize": f"{{{sw},{sh}}}",
        }
    meta = {"format": 2, "pixelFormat": fmt, "realTextureFileName": texture_name, "size": f"{{{tw},{th}}}",
            "textureFileName": texture_name}
    return tex, dumps({"frames": fr, "metadata": meta})


def _num(v):
    return str(int(v)) if float(v).is_integer() else f"{v:.1f}"
