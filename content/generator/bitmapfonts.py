"""Bitmap fonts in the text .fnt format.

A font either has a page PNG of its own or shares a named page with the other fonts of that
name in the table: fonts shown together on a stage then live in one texture, so their labels
batch into one draw call. Sharing changes only where a glyph sits on the page, never its
pixels or metrics.

Glyphs are drawn from the game's rounded bold face with a vertical two-tone fill and a round
outline; "#", "@" and "!" become a coin, a candy and a star where the font's table says "yes",
and "j" becomes two chain links where it says "chain" (the score pop-up's "3j" reads "3 chain").
All metrics are in the page's pixels (a 2x font is twice as large as its 1x twin).
"""
import math

import cairo
import numpy as np
import style  # noqa: F401  (selects the Pango version first)
from gi.repository import Pango, PangoCairo

import packer
import pngio
from style import layout, star, rounded

CHARS = [chr(c) for c in range(32, 127)] + ["\u00a5"]


def _col(text):
    return tuple(int(v) / 255 for v in text.split(","))


# The characters each value of the table's "symbols" column draws as pictures.
SYMBOLS = {"yes": "#@!", "chain": "j", "no": ""}


def _chainlink(ctx, cx, cy, r, turn):
    """The path of one oval chain link centred at (cx, cy), tilted by `turn` radians."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(turn)
    ctx.scale(1.0, 0.58)
    ctx.new_sub_path()
    ctx.arc(0, 0, r, 0, 2 * math.pi)
    ctx.restore()


def _symbol(ctx, ch, x, y, size, fill, fill2, outline, ow):
    """Draws a coin (#), candy (@), star (!) or chain (j) glyph in a box of size x size at
    (x, y)."""
    cx, cy, r = x + size * 0.5, y + size * 0.55, size * 0.36
    if ch == "j":
        # Two links hooked into each other on a rising diagonal, in the font's own colours:
        # the outline all round first, then the fill, then the first link's near side again
        # over the second, so they read as interlocked rather than stacked.
        links = [(cx - r * 0.42, cy + r * 0.3), (cx + r * 0.42, cy - r * 0.3)]
        width = max(1.5, size * 0.12)
        turn = -math.pi / 5
        for lx, ly in links:
            _chainlink(ctx, lx, ly, r * 0.72, turn)
            ctx.set_line_width(width + 2 * ow)
            ctx.set_source_rgb(*(outline or (0.35, 0.2, 0.5)))
            ctx.stroke()
        g = cairo.LinearGradient(0, y, 0, y + size)
        g.add_color_stop_rgb(0, *fill)
        g.add_color_stop_rgb(1, *fill2)
        for lx, ly in links:
            _chainlink(ctx, lx, ly, r * 0.72, turn)
            ctx.set_line_width(width)
            ctx.set_source(g)
            ctx.stroke()
        lx, ly = links[0]
        ctx.save()
        ctx.rectangle(cx - r * 0.2, y, size, cy - y)
        ctx.clip()
        _chainlink(ctx, lx, ly, r * 0.72, turn)
        ctx.set_line_width(width + 2 * ow)
        ctx.set_source_rgb(*(outline or (0.35, 0.2, 0.5)))
        ctx.stroke()
        _chainlink(ctx, lx, ly, r * 0.72, turn)
        ctx.set_line_width(width)
        ctx.set_source(g)
        ctx.stroke()
        ctx.restore()
    elif ch == "#":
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


def _draw(spec, scale):
    """The font's glyphs as (char, rgba or None, xoffset, xadvance, yoffset) plus its line
    metrics, all in page pixels."""
    name = spec["name"]
    size = float(spec["size"]) * scale
    fill, fill2 = _col(spec["fill"]), _col(spec["fill2"])
    outline = None if spec["outline"] == "-" else _col(spec["outline"])
    symbols = SYMBOLS[spec["symbols"]]
    ow = size * 0.09 if outline else 0.0
    pad = int(math.ceil(ow)) + 1
    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_ARGB32, 4, 4))
    base_lay = layout(probe, "0", size)
    line_h = int(math.ceil(base_lay.get_extents()[1].height / Pango.SCALE))
    baseline = int(round(base_lay.get_baseline() / Pango.SCALE))
    glyphs = []
    for ch in CHARS:
        if ch in symbols:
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
        if ch in symbols:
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
    return {"name": name, "size": int(round(size)), "line_h": line_h, "baseline": baseline,
            "glyphs": glyphs}


def _page_size(sizes):
    """Glyph positions on the smallest page (power-of-two sides up to 2048) that holds them."""
    best = None
    for width in (128, 256, 512, 1024, 2048):
        placed = packer.skyline(sizes, width)
        if placed is None:
            continue
        pos, height = placed
        height = 1 << max(5, (height - 1).bit_length())
        if height <= 2048 and (best is None or width * height < best[0]):
            best = (width * height, width, height, pos)
    if best is None:
        raise ValueError("bitmap-font glyphs do not fit a 2048 x 2048 page")
    return best[1:]


def build(specs, scale, page_name):
    """Draws the fonts of specs onto one page fonts/<page_name>.png and writes each one's .fnt."""
    fonts = [_draw(spec, scale) for spec in specs]
    inked = [(f, k) for f in fonts for k, g in enumerate(f["glyphs"]) if g[1] is not None]
    # tallest first, then widest, then by font and code: a fixed order keeps the output stable
    inked.sort(key=lambda fk: (-fk[0]["glyphs"][fk[1]][1].shape[0],
                               -fk[0]["glyphs"][fk[1]][1].shape[1], fk[0]["name"], fk[1]))
    sizes = [(f["glyphs"][k][1].shape[1], f["glyphs"][k][1].shape[0]) for f, k in inked]
    page_w, page_h, pos = _page_size(sizes)
    page = np.zeros((page_h, page_w, 4), np.uint8)
    spots = {}
    for (f, k), (gx, gy) in zip(inked, pos):
        img = f["glyphs"][k][1]
        page[gy:gy + img.shape[0], gx:gx + img.shape[1]] = img
        spots[(f["name"], k)] = (gx, gy)
    files = []
    for f in fonts:
        lines = [f'info face="{f["name"]}" size={f["size"]} bold=1 italic=0 charset="" unicode=1 '
                 f'stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing={packer.PAD},{packer.PAD}',
                 f"common lineHeight={f['line_h']} base={f['baseline']} scaleW={page_w} "
                 f"scaleH={page_h} pages=1 packed=0",
                 f'page id=0 file="{page_name}.png"',
                 f"chars count={len(f['glyphs'])}"]
        for k, (ch, img, ox, adv, oy) in enumerate(f["glyphs"]):
            gh, gw = (0, 0) if img is None else img.shape[:2]
            gx, gy = spots.get((f["name"], k), (0, 0))
            lines.append(f"char id={ord(ch)} x={gx} y={gy} width={gw} height={gh} xoffset={ox} "
                         f"yoffset={oy} xadvance={adv} page=0 chnl=15")
        lines.append("kernings count=0")
        files.append((f"fonts/{f['name']}.fnt", "\n".join(lines) + "\n"))
    files.append((f"fonts/{page_name}.png", pngio.encode(page)))
    return files


def pages(table):
    """The table's fonts grouped by page, in table order: [(page name, [spec, ...]), ...]; a
    font whose page is "-" has a page of its own under its own name."""
    groups = {}
    for spec in table:
        groups.setdefault(spec["name"] if spec["page"] == "-" else spec["page"], []).append(spec)
    return list(groups.items())


def build_job(job):
    page_name, specs, scale = job
    return build(specs, scale, page_name)
