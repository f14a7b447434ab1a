"""The look shared by every picture: palette, rounded shapes with soft shadows and glossy
highlights, and Japanese text in the game's rounded bold face.

All drawing functions work in points; the caller has already scaled the context by the
resolution factor, so 1x and 2x pictures come from the same code.
"""
import math

import cairo
import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402

FONT_FAMILY = "M PLUS 2"
PURPLE = (71 / 255, 21 / 255, 130 / 255)
WHITE = (1, 1, 1)


def rgb(r, g, b):
    return (r / 255, g / 255, b / 255)


# (top of the gradient, bottom of the gradient, outline / text shadow)
SWATCH = {
    "pink": (rgb(255, 150, 205), rgb(246, 72, 156), rgb(190, 30, 110)),
    "lavender": (rgb(236, 222, 255), rgb(190, 160, 240), rgb(120, 80, 190)),
    "yellow": (rgb(255, 236, 120), rgb(252, 196, 40), rgb(200, 120, 0)),
    "orange": (rgb(255, 196, 110), rgb(252, 128, 40), rgb(200, 70, 0)),
    "blue": (rgb(140, 214, 255), rgb(56, 150, 240), rgb(20, 80, 170)),
    "green": (rgb(160, 236, 130), rgb(64, 190, 84), rgb(20, 120, 40)),
    "red": (rgb(255, 130, 130), rgb(232, 46, 74), rgb(150, 10, 40)),
    "grey": (rgb(220, 220, 226), rgb(160, 160, 172), rgb(100, 100, 110)),
    "gold": (rgb(255, 236, 140), rgb(232, 170, 30), rgb(150, 90, 0)),
    "white": (rgb(255, 255, 255), rgb(246, 238, 255), rgb(190, 160, 230)),
    "cream": (rgb(255, 252, 236), rgb(255, 236, 200), rgb(220, 170, 110)),
    "purple": (rgb(180, 120, 240), rgb(110, 50, 180), rgb(60, 15, 100)),
    "brown": (rgb(230, 170, 100), rgb(180, 110, 50), rgb(110, 60, 20)),
    "selected": (rgb(255, 240, 250), rgb(255, 190, 225), rgb(246, 72, 156)),
    "pressed": (rgb(255, 220, 240), rgb(250, 160, 210), rgb(190, 30, 110)),
    "off": (rgb(255, 255, 255), rgb(244, 236, 255), rgb(190, 160, 230)),
    "on": (rgb(255, 214, 236), rgb(250, 160, 210), rgb(190, 30, 110)),
}
LIGHT = {"white", "lavender", "cream", "selected", "off", "pressed", "on", "grey"}


def swatch(name):
    return SWATCH.get(name, SWATCH["pink"])


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def rounded(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def vgrad(y0, y1, c0, c1, a0=1.0, a1=1.0):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *c0, a0)
    g.add_color_stop_rgba(1, *c1, a1)
    return g


def soft_shadow(ctx, path_fn, dy, blur, alpha, color=(0.25, 0.05, 0.35)):
    """A soft drop shadow: the shape drawn several times, growing and fading."""
    steps = 4
    for i in range(steps, 0, -1):
        ctx.save()
        ctx.translate(0, dy)
        path_fn(i * blur / steps)
        ctx.set_source_rgba(*color, alpha / steps)
        ctx.fill()
        ctx.restore()


def glossy_box(ctx, x, y, w, h, r, sw, border=2.0, shadow=True, gloss=True):
    """The game's standard rounded body: shadow, gradient fill, white rim, highlight band."""
    top, bottom, dark = sw
    if shadow:
        soft_shadow(ctx, lambda g: rounded(ctx, x - g / 2, y - g / 2 + 1, w + g, h + g, r + g / 2),
                    min(2.5, h * 0.06), min(3.0, h * 0.1), 0.35)
    rounded(ctx, x, y, w, h, r)
    ctx.set_source(vgrad(y, y + h, top, bottom))
    ctx.fill_preserve()
    ctx.set_line_width(border)
    ctx.set_source_rgba(1, 1, 1, 0.95)
    ctx.stroke()
    # a thin darker inner edge at the bottom gives the body some thickness
    ctx.save()
    rounded(ctx, x + border, y + border, w - 2 * border, h - 2 * border, max(0, r - border))
    ctx.clip()
    ctx.set_source(vgrad(y + h * 0.7, y + h, dark, dark, 0.0, 0.35))
    ctx.paint()
    ctx.restore()
    if gloss:
        inset = border + 1.0
        gh = (h - 2 * inset) * 0.45
        rounded(ctx, x + inset + 1, y + inset, w - 2 * inset - 2, gh, max(0, r - inset))
        ctx.set_source(vgrad(y + inset, y + inset + gh, WHITE, WHITE, 0.7, 0.08))
        ctx.fill()


def layout(ctx, text, size, wrap=None, align="center"):
    lay = PangoCairo.create_layout(ctx)
    opts = cairo.FontOptions()
    opts.set_hint_style(cairo.HINT_STYLE_NONE)
    opts.set_hint_metrics(cairo.HINT_METRICS_OFF)
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    PangoCairo.context_set_font_options(lay.get_context(), opts)
    fd = Pango.FontDescription.from_string(f"{FONT_FAMILY} Bold")
    fd.set_absolute_size(size * Pango.SCALE)
    lay.set_font_description(fd)
    if wrap:
        lay.set_width(int(wrap * Pango.SCALE))
        lay.set_wrap(Pango.WrapMode.WORD_CHAR)
    lay.set_alignment({"center": Pango.Alignment.CENTER, "left": Pango.Alignment.LEFT,
                       "right": Pango.Alignment.RIGHT}[align])
    lay.set_text(text, -1)
    return lay


def text_size(ctx, text, size):
    lay = layout(ctx, text, size)
    ink, logical = lay.get_pixel_extents()
    return logical.width, logical.height, lay


def fit_size(ctx, text, size, maxw, maxh):
    """The largest size up to `size` at which text fits in maxw x maxh (in steps of 2 %)."""
    s = size
    while s > 4:
        lay = layout(ctx, text, s)
        _, logical = lay.get_extents()
        w, h = logical.width / Pango.SCALE, logical.height / Pango.SCALE
        if w <= maxw and h <= maxh * 1.25:
            return s
        s *= 0.96
    return s


def draw_text(ctx, text, cx, cy, size, fill=WHITE, outline=None, outline_w=None, maxw=None,
              maxh=None, align="center", shadow=True):
    """Text centred on (cx, cy); shrunk to fit maxw x maxh; optional outline and drop shadow."""
    if maxw or maxh:
        size = fit_size(ctx, text, size, maxw or 1e9, maxh or 1e9)
    lay = layout(ctx, text, size, align=align)
    _, logical = lay.get_extents()
    w, h = logical.width / Pango.SCALE, logical.height / Pango.SCALE
    x = cx - w / 2 if align == "center" else (cx if align == "left" else cx - w)
    y = cy - h / 2
    ow = outline_w if outline_w is not None else max(1.2, size * 0.16)
    if shadow and outline is not None:
        ctx.save()
        ctx.move_to(x, y + max(0.8, size * 0.06))
        PangoCairo.layout_path(ctx, lay)
        ctx.set_line_width(ow * 2)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_source_rgba(*outline, 0.45)
        ctx.stroke()
        ctx.restore()
    if outline is not None:
        ctx.move_to(x, y)
        PangoCairo.layout_path(ctx, lay)
        ctx.set_line_width(ow * 2)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_source_rgb(*outline)
        ctx.stroke()
    ctx.move_to(x, y)
    PangoCairo.layout_path(ctx, lay)
    if isinstance(fill, cairo.Pattern):
        ctx.set_source(fill)
    else:
        ctx.set_source_rgb(*fill)
    ctx.fill()
    return w, h


def star(ctx, cx, cy, r_out, r_in, points=5, rot=-math.pi / 2):
    ctx.new_sub_path()
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / points
        (ctx.move_to if i == 0 else ctx.line_to)(cx + r * math.cos(a), cy + r * math.sin(a))
    ctx.close_path()


def heart(ctx, cx, cy, s):
    ctx.new_sub_path()
    ctx.move_to(cx, cy + s * 0.45)
    ctx.curve_to(cx - s * 0.95, cy - s * 0.1, cx - s * 0.55, cy - s * 0.75, cx, cy - s * 0.3)
    ctx.curve_to(cx + s * 0.55, cy - s * 0.75, cx + s * 0.95, cy - s * 0.1, cx, cy + s * 0.45)
    ctx.close_path()


def sparkle(ctx, cx, cy, r, alpha=1.0):
    ctx.save()
    ctx.new_path()
    ctx.move_to(cx, cy - r)
    ctx.curve_to(cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy)
    ctx.curve_to(cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r)
    ctx.curve_to(cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy)
    ctx.curve_to(cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r)
    ctx.set_source_rgba(1, 1, 1, alpha)
    ctx.fill()
    ctx.restore()
