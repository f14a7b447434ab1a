"""The application's icon for the desktop's menus and launchers, at every size the freedesktop
icon theme ("hicolor") keeps for applications, into OUT/icons/hicolor/NxN/apps/tinktink.png.

Each size is drawn on its own pixel grid rather than scaled down from the biggest, so small
sizes stay crisp: from 48 px up the icon shows three 500-yen coins joined by a chain line on
the game's pink tile; below that only the 500-yen coin, since three coins at 16 px are mush.
"""
import math
import os

import cairo

import coins
import pngio
from style import mix, rounded, sparkle, swatch, vgrad

# Pixel sizes of the hicolor theme's application folders; 512 serves the software centre's
# details page, 64 and 128 its lists.
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
NAME = "tinktink.png"
# Below this size the icon keeps to one coin.
DETAILED_FROM = 48


def _tile(ctx, s):
    """The rounded pink tile; a margin of 1/16 of the size leaves room for the theme's shadow."""
    m = s / 16
    top, bottom, dark = swatch("pink")
    rounded(ctx, m, m, s - 2 * m, s - 2 * m, s * 0.22)
    ctx.set_source(vgrad(m, s - m, top, bottom))
    ctx.fill_preserve()
    ctx.set_line_width(max(1.0, s / 40))
    ctx.set_source_rgb(*dark)
    ctx.stroke()
    # a soft highlight over the upper half, as on the game's buttons
    ctx.save()
    rounded(ctx, m, m, s - 2 * m, s - 2 * m, s * 0.22)
    ctx.clip()
    ctx.set_source(vgrad(m, s * 0.55, (1, 1, 1), (1, 1, 1), 0.45, 0.0))
    ctx.paint()
    ctx.restore()


def _coin(ctx, cx, cy, d, value):
    # a drop shadow below right keeps the coin off the tile at every size
    ctx.arc(cx + d * 0.04, cy + d * 0.06, d / 2, 0, 2 * math.pi)
    ctx.set_source_rgba(*mix(swatch("pink")[2], (0, 0, 0), 0.4), 0.35)
    ctx.fill()
    ctx.save()
    ctx.translate(cx - d / 2, cy - d / 2)
    coins.yen(ctx, d, value)
    ctx.restore()


def draw(size):
    """The icon at `size` x `size` pixels, as straight RGBA."""
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    ctx = cairo.Context(surf)
    s = float(size)
    _tile(ctx, s)
    if size < DETAILED_FROM:
        _coin(ctx, s / 2, s / 2, s * 0.66, 500)
        return pngio.from_cairo(surf)
    # three coins of one value, joined by the line the player's finger draws over them
    spots = ((s * 0.30, s * 0.34), (s * 0.40, s * 0.70), (s * 0.72, s * 0.54))
    for x, y in spots:
        _coin(ctx, x, y, s * 0.38, 500)
    ctx.move_to(*spots[0])
    for x, y in spots[1:]:
        ctx.line_to(x, y)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    for width, colour, alpha in ((0.075, swatch("pink")[2], 0.8), (0.045, (1, 1, 1), 0.95)):
        ctx.set_line_width(s * width)
        ctx.set_source_rgba(*colour, alpha)
        ctx.stroke_preserve()
    ctx.new_path()
    for x, y in spots:
        ctx.arc(x, y, s * 0.045, 0, 2 * math.pi)
        ctx.new_sub_path()
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()
    sparkle(ctx, s * 0.70, s * 0.24, s * 0.09)
    sparkle(ctx, s * 0.20, s * 0.78, s * 0.05, 0.9)
    return pngio.from_cairo(surf)


def write_all(out):
    for size in SIZES:
        folder = os.path.join(out, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        pngio.write(os.path.join(folder, NAME), draw(size))

