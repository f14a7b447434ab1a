"""Bitmap fonts in the text .fnt format with one page PNG each.

Glyphs are drawn from the game's rounded bold face with a vertical two-tone fill and a round
outline; "#", "@" and "!" become a coin, a candy and a star where the font's table says so.
All metrics are in the page's pixels (a 2x font is twice as large as its 1x twin).
"""
import math

import cairo
import numpy as np
import style  # noqa: F401  (selects the Pango version first)
from gi.repository import Pango, PangoCairo

import pngio
from style import layout, star, rounded

CHARS = [chr(c) for c in range(32, 127)] + ["\u00a5"]


def _col(text):
    return tuple(int(v) / 255 for v in text.split(","))


def _symbol(ctx, ch, x, y, size, fill, fill2, outline, ow):
    """Draws a coin (#), candy (@) or star (!) glyph in a box of size x size at (x, y)."""
    cx, cy, r = x + size * 0.5, y + size * 0.55, size * 0.36
    if ch == "#":
        ctx.arc(cx, cy, r + ow, 0, 2 * math.pi)
        ctx.set_source_rgb(*(outline or (0.55, 0.35, 0.0)))
        ctx.fill()
        g = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r)
        g.add_color_stop_rgb(0, 1.0, 0.95, 0.6)
        g.add_color_stop_rgb(1, 0.93, 0.66, 0.1)
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
        ctx.arc(cx, cy, r * 0.68, 0, 2 * math.pi)
        ctx.set_line_width(max(1, r * 0.12))
        ctx.set_source_rgba(0.75, 0.45, 0.0, 0.8)
        ctx.stroke()
    elif ch == "@":
        for sx in (-1, 1):
            ctx.move_to(cx + sx * r * 0.7, cy)
            ctx.line_to(cx + sx * r * 1.35, cy - r * 0.5)
            ctx.line_to(cx + sx * r * 1.35, cy + r * 0.5)
            ctx.close_path()
        ctx.arc(cx, cy, r * 0.8, 0, 2 * math.pi)
        ctx.set_source_rgb(*(outline or (0.6, 0.1, 0.3)))
        ctx.set_line_width(ow * 2)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke_preserve()
        ctx.set_source_rgb(1.0, 0.45, 0.7)
        ctx.fill()
        ctx.arc(cx, cy, r * 0.8, 0, 2 * math.pi)
        ctx.clip()
        ctx.set_source_rgba(1, 1, 1, 0.85)
        for k in range(-3, 4):
            ctx.move_to(cx + k * r * 0.45 - r, cy - r)
            ctx.line_to(cx + k * r * 0.45 + r, cy + r)
        ctx.set_line_width(max(1, r * 0.18))
        ctx.stroke()
        ctx.reset_clip()
    elif ch == "!":
        star(ctx, cx, cy, r * 1.2, r * 0.55)
        ctx.set_source_rgb(*(outline or (0.6, 0.35, 0.0)))
        ctx.set_line_width(ow * 2)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke_preserve()
        ctx.set_source_rgb(1.0, 0.82, 0.2)
        ctx.fill()


def build(spec, scale):
    name = spec["name"]
    size = float(spec["size"]) * scale
    fill, fill2 = _col(spec["fill"]), _col(spec["fill2"])
    outline = None if spec["outline"] == "-" else _col(spec["outline"])
    symbols = spec["symbols"] == "yes"
    ow = size * 0.09 if outline else 0.0
    pad = int(math.ceil(ow)) + 1
    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_ARGB32, 4, 4))
    base_lay = layout(probe, "0", size)
    line_h = int(math.ceil(base_lay.get_extents()[1].height / Pango.SCALE))
    baseline = int(round(base_lay.get_baseline() / Pango.SCALE))
    glyphs = []
    for ch in CHARS:
        if symbols and ch in "#@!":
            adv = int(round(size * 0.95))
            cell_w, ox = adv + 2 * pad, -pad
        else:
            lay = layout(probe, ch, size)
            ink, logical = lay.get_extents()
            adv = int(round(logical.width / Pango.SCALE))
            if ch == " ":
                glyphs.append((ch, None, 0, adv, 0))
                continue
            ix0 = math.floor(ink.x / Pango.SCALE) - pad
            ix1 = math.ceil((ink.x + ink.width) / Pango.SCALE) + pad
            cell_w, ox = ix1 - ix0, ix0
        surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, cell_w, line_h + 2 * pad)
        ctx = cairo.Context(surf)
        if symbols and ch in "#@!":
            _symbol(ctx, ch, pad, pad + (line_h - size) * 0.5, size, fill, fill2, outline, ow)
        else:
            ctx.move_to(-ox, pad)
            PangoCairo.layout_path(ctx, layout(ctx, ch, size))
            if outline:
                ctx.set_line_width(ow * 2)
                ctx.set_line_join(cairo.LINE_JOIN_ROUND)
                ctx.set_source_rgb(*outline)
                ctx.stroke_preserve()
            g = cairo.LinearGradient(0, pad + line_h * 0.25, 0, pad + line_h * 0.8)
            g.add_color_stop_rgb(0, *fill)
            g.add_color_stop_rgb(1, *fill2)
            ctx.set_source(g)
            ctx.fill()
        img = pngio.from_cairo(surf)
        rows = np.flatnonzero(img[..., 3].any(axis=1))
        top = int(rows[0]) if rows.size else 0
        bottom = int(rows[-1]) + 1 if rows.size else 1
        # keep only the inked rows; yoffset below puts them back at their height in the line
        glyphs.append((ch, img[top:bottom], ox, adv, top - pad))
    # one row-by-row page, glyphs in code order
    page_w = 256 * scale if size < 24 * scale else 512 * scale
    x = y = row_h = 0
    spots = []
    for ch, img, ox, adv, oy in glyphs:
        if img is None:
            spots.append((0, 0))
            continue
        gh, gw = img.shape[:2]
        if x + gw + 2 > page_w:
            x, y, row_h = 0, y + row_h + 2, 0
        spots.append((x, y))
        x += gw + 2
        row_h = max(row_h, gh)
    page_h = y + row_h
    page_h = 1 << max(5, (page_h - 1).bit_length())
    page = np.zeros((page_h, page_w, 4), np.uint8)
    lines = [f'info face="{name}" size={int(round(size))} bold=1 italic=0 charset="" unicode=1 '
             f'stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=2,2',
             f"common lineHeight={line_h} base={baseline} scaleW={page_w} scaleH={page_h} "
             f"pages=1 packed=0",
             f'page id=0 file="{name}.png"',
             f"chars count={len(glyphs)}"]
    for (ch, img, ox, adv, oy), (gx, gy) in zip(glyphs, spots):
        if img is None:
            gw = gh = 0
        else:
            gh, gw = img.shape[:2]
            page[gy:gy + gh, gx:gx + gw] = img
        lines.append(f"char id={ord(ch)} x={gx} y={gy} width={gw} height={gh} xoffset={ox} "
                     f"yoffset={oy} xadvance={adv} page=0 chnl=15")
    lines.append("kernings count=0")
    return [(f"fonts/{name}.fnt", "\n".join(lines) + "\n"),
            (f"fonts/{name}.png", pngio.encode(page))]


def build_job(job):
    spec, scale = job
    return build(spec, scale)
