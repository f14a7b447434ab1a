"""Picture recipes, one function per manifest kind. render(row, scale) draws a row of
manifest.tsv at a resolution factor and returns straight RGBA pixels."""
import hashlib
import math
import random

import cairo

import coins
import icons
import numpy as np
import pngio
from style import (PURPLE, WHITE, LIGHT, draw_text, glossy_box, mix, rounded, rgb, swatch,
                   vgrad, soft_shadow, star, heart, sparkle)

RECIPES = {}


def recipe(*kinds):
    def deco(fn):
        for k in kinds:
            RECIPES[k] = fn
        return fn
    return deco


def rng_for(name):
    """A random source seeded by the picture's name: the same picture on every run."""
    return random.Random(int.from_bytes(hashlib.sha256(name.encode()).digest()[:8], "big"))


def label_lines(text):
    return "" if text in ("-", "") else text.replace("|", "\n")


def render(row, scale):
    w, h = float(row["w"]), float(row["h"])
    pw, ph = max(1, round(w * scale)), max(1, round(h * scale))
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, pw, ph)
    ctx = cairo.Context(surf)
    ctx.scale(scale, scale)
    fn = RECIPES.get(row["kind"], placeholder)
    out = fn(ctx, w, h, row, scale)
    if out is not None:  # a recipe that computes pixels directly (normal maps)
        return out
    return pngio.from_cairo(surf)


def placeholder(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    glossy_box(ctx, 1, 1, w - 2, h - 3, min(w, h) * 0.25, sw, border=1.5)
    t = label_lines(row["text"])
    if t:
        light = row["style"] in LIGHT
        draw_text(ctx, t, w / 2, h / 2 - 1, h * 0.4, fill=PURPLE if light else WHITE,
                  outline=None if light else sw[2], maxw=w - 8, maxh=h - 6)


# --- buttons and panels --------------------------------------------------------------------

@recipe("button")
def button(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    r = min(h * 0.45, w * 0.45)
    glossy_box(ctx, 1.5, 1.0, w - 3, h - 4.0, r, sw, border=2.0)
    t = label_lines(row["text"])
    light = row["style"] in LIGHT
    lines = t.count("\n") + 1
    draw_text(ctx, t, w / 2, (h - 3) / 2 + 0.5, (h - 8) * (0.5 if lines == 1 else 0.36),
              fill=PURPLE if light else WHITE, outline=None if light else sw[2],
              outline_w=max(1.0, h * 0.045), maxw=w - max(12, h * 0.5), maxh=(h - 12))


def _text_colours(style):
    sw = swatch(style)
    light = style in LIGHT
    return (PURPLE if light else WHITE), (None if light else sw[2])


@recipe("iconbutton")
def iconbutton(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    s = min(w, h)
    glossy_box(ctx, 1.5, 1, w - 3, h - 3.5, s * 0.32, sw, border=1.8)
    cx, cy, r = w / 2, (h - 2.5) / 2, s * 0.3
    fg, ol = _text_colours(row["style"])
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    kind = row["text"]
    if kind == "gear":
        icons.gear(ctx, cx, cy, r * 1.1, PURPLE)
    elif kind == "pause":
        for dx in (-0.35, 0.35):
            rounded(ctx, cx + dx * r - r * 0.2, cy - r * 0.75, r * 0.4, r * 1.5, r * 0.15)
        ctx.set_source_rgb(*PURPLE)
        ctx.fill()
    elif kind == "close":
        for a in (1, -1):
            ctx.move_to(cx - r * 0.7, cy - a * r * 0.7)
            ctx.line_to(cx + r * 0.7, cy + a * r * 0.7)
        ctx.set_line_width(r * 0.4)
        ctx.set_source_rgb(*PURPLE)
        ctx.stroke()
    elif kind == "rec":
        ctx.arc(cx, cy, r * 0.75, 0, 2 * math.pi)
        ctx.set_source_rgb(*(WHITE if row["style"] == "red" else rgb(236, 40, 70)))
        ctx.fill()
    elif kind == "shuffle":
        icons.exchange(ctx, cx, cy - h * 0.08, r * 0.95, WHITE)
        draw_text(ctx, "シャッフル", cx, h * 0.74, h * 0.17, fill=WHITE, outline=sw[2],
                  outline_w=1.0, maxw=w - 8)
    else:
        draw_text(ctx, kind, cx, cy, h * 0.55, fill=fg, outline=ol)


@recipe("menubutton")
def menubutton(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    pressed = row["style"] == "pressed"
    glossy_box(ctx, 1.5, 1 + (1.5 if pressed else 0), w - 3, h - 4.5, w * 0.28, sw, border=2,
               shadow=not pressed)
    label, icon = row["text"].split("|")
    cx, cy, s = w / 2, h * 0.4 + (1.5 if pressed else 0), w * 0.22
    if icon == "candy":
        icons.candy(ctx, cx, cy, s * 0.9)
    elif icon == "capsule":
        ctx.arc(cx, cy, s, math.pi, 2 * math.pi)
        ctx.close_path()
        ctx.set_source_rgb(*rgb(252, 128, 40))
        ctx.fill()
        ctx.arc(cx, cy, s, 0, math.pi)
        ctx.close_path()
        ctx.set_source_rgb(*rgb(255, 255, 255))
        ctx.fill_preserve()
        ctx.set_line_width(1)
        ctx.set_source_rgb(*rgb(200, 160, 220))
        ctx.stroke()
        ctx.arc(cx, cy, s, 0, 2 * math.pi)
        ctx.set_line_width(1.2)
        ctx.set_source_rgb(*PURPLE)
        ctx.stroke()
    elif icon == "book":
        for sx, col in ((-1, rgb(246, 72, 156)), (1, rgb(120, 80, 220))):
            ctx.move_to(cx, cy - s * 0.65)
            ctx.curve_to(cx + sx * s * 0.4, cy - s * 0.9, cx + sx * s * 0.8, cy - s * 0.85, cx + sx * s * 1.05, cy - s * 0.7)
            ctx.line_to(cx + sx * s * 1.05, cy + s * 0.8)
            ctx.curve_to(cx + sx * s * 0.8, cy + s * 0.65, cx + sx * s * 0.4, cy + s * 0.7, cx, cy + s * 0.9)
            ctx.close_path()
            ctx.set_source_rgb(*col)
            ctx.fill()
        icons.mini_coin(ctx, cx + s * 0.5, cy, s * 0.3)
    elif icon == "chart":
        for k, hh in enumerate((0.6, 1.1, 1.6)):
            rounded(ctx, cx - s * 0.95 + k * s * 0.7, cy + s * 0.8 - s * hh, s * 0.5, s * hh, s * 0.1)
            ctx.set_source_rgb(*[rgb(56, 150, 240), rgb(64, 190, 84), rgb(246, 72, 156)][k])
            ctx.fill()
    draw_text(ctx, label, w / 2, h * 0.78 + (1.5 if pressed else 0), h * 0.2, fill=PURPLE,
              outline=None, maxw=w - 8)


@recipe("plus")
def plus(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    ctx.arc(w / 2, h / 2, min(w, h) / 2 - 1.5, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, sw[0], sw[1]))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    s = min(w, h) * 0.26
    ctx.set_line_width(s * 0.6)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(w / 2 - s, h / 2)
    ctx.line_to(w / 2 + s, h / 2)
    ctx.move_to(w / 2, h / 2 - s)
    ctx.line_to(w / 2, h / 2 + s)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()


@recipe("arrowbutton")
def arrowbutton(ctx, w, h, row, scale):
    sw = swatch("pink")
    ctx.arc(w / 2, h / 2, min(w, h) / 2 - 1.5, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, sw[0], sw[1]))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    d = -1 if row["style"] == "left" else 1
    s = min(w, h) * 0.22
    ctx.move_to(w / 2 + d * s * 1.1, h / 2)
    ctx.line_to(w / 2 - d * s * 0.7, h / 2 - s * 1.1)
    ctx.line_to(w / 2 - d * s * 0.7, h / 2 + s * 1.1)
    ctx.close_path()
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()


@recipe("gachabutton")
def gachabutton(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    glossy_box(ctx, 1.5, 1, w - 3, h - 4, 16, sw, border=2)
    top, sub = row["text"].split("|")
    fg, ol = _text_colours(row["style"])
    if row["name"].endswith("_xx_off.png"):
        # the game writes the count at (34, 22) and "coin + price で" at (75, 46) on top
        draw_text(ctx, top, 96, h - 22, 17, fill=fg, outline=ol, maxw=w - 66)
        ctx.arc(34, h - 22, 15, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, 0.3)
        ctx.fill()
    elif sub:
        draw_text(ctx, top, w / 2, h * 0.58, 19, fill=fg, outline=ol, maxw=w - 20)
        icons.mini_coin(ctx, w / 2 - 30, h * 0.26, 5.5)
        draw_text(ctx, sub + "で", w / 2 + 4, h * 0.26, 11, fill=rgb(255, 250, 210), outline=ol,
                  outline_w=1.0, shadow=False)
    else:
        draw_text(ctx, top, w / 2, h * 0.5, 17, fill=fg, outline=ol, maxw=w - 20)


@recipe("shopbutton")
def shopbutton(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    glossy_box(ctx, 1.5, 1 + (1 if row["style"] == "on" else 0), w - 3, h - 4, 12, sw, border=2,
               shadow=row["style"] == "off")
    cy = (h - 3) / 2
    what = row["text"]
    if what == "candy":
        icons.candy(ctx, 22, cy, 7)
    else:
        # The game writes "× candies" and "× gain" right-aligned on the button: ending at
        # x = 119 and 215 for lives, 129 and 255 for coins (room for five-digit amounts).
        coins = what.endswith("coin")
        ax = 136 if coins else 128
        icons.candy(ctx, 22, cy, 6.5)
        ctx.move_to(ax, cy - 5)
        ctx.line_to(ax + 8, cy)
        ctx.line_to(ax, cy + 5)
        ctx.close_path()
        ctx.set_source_rgb(*PURPLE)
        ctx.fill()
        if coins:
            icons.mini_coin(ctx, ax + 22, cy, 7.5)
        else:
            icons.heart_icon(ctx, ax + 24, cy, 8, "red")
    # a price tag at the right end; where the coin amount ends at x = 255 it is a slim one
    # with a gap of a few points before it
    tx, tw = (w - 22, 18) if what.endswith("coin") else (w - 36, 30)
    rounded(ctx, tx, 5, tw, h - 13, min(8, tw / 3))
    ctx.set_source(vgrad(5, h - 8, rgb(255, 150, 205), rgb(246, 72, 156)))
    ctx.fill()
    draw_text(ctx, "購入" if what == "candy" else "交換", tx + tw / 2, cy, 10, fill=WHITE,
              outline=rgb(190, 30, 110), outline_w=0.8, shadow=False, maxw=tw - 2)


# --- panels and strips ------------------------------------------------------------------------

def _panel_colours():
    return rgb(255, 255, 255), rgb(250, 240, 255), rgb(246, 72, 156)


@recipe("panel_top")
def panel_top(ctx, w, h, row, scale):
    """The head of a popup: rounded top corners and a pink band; continues into panel_mid."""
    face, face2, accent = _panel_colours()
    r = 16
    ctx.move_to(0, h + 1)
    ctx.line_to(0, r)
    ctx.arc(r, r, r, math.pi, 1.5 * math.pi)
    ctx.arc(w - r, r, r, 1.5 * math.pi, 2 * math.pi)
    ctx.line_to(w, h + 1)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, rgb(255, 160, 210), rgb(246, 90, 166)))
    ctx.fill()
    rounded(ctx, 6, h - 6, w - 12, 12, 0)
    _panel_inner(ctx, 6, h - 4, w - 12, h)
    ctx.set_source_rgba(1, 1, 1, 0.45)
    rounded(ctx, 10, 4, w - 20, h * 0.35, 8)
    ctx.fill()


def _panel_inner(ctx, x, y, w, h):
    ctx.rectangle(x, y, w, h)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()


@recipe("panel_mid")
def panel_mid(ctx, w, h, row, scale):
    """A tile of the popup's body: pink sides and a white face, seamless when stacked."""
    ctx.rectangle(0, 0, w, h)
    ctx.set_source_rgb(*rgb(246, 90, 166))
    ctx.fill()
    ctx.rectangle(6, 0, w - 12, h)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()


@recipe("panel_bottom")
def panel_bottom(ctx, w, h, row, scale):
    r = 16
    ctx.move_to(0, 0)
    ctx.line_to(w, 0)
    ctx.line_to(w, h - r - 3)
    ctx.arc(w - r, h - r - 3, r, 0, 0.5 * math.pi)
    ctx.arc(r, h - r - 3, r, 0.5 * math.pi, math.pi)
    ctx.close_path()
    ctx.set_source_rgba(0.3, 0.05, 0.35, 0.25)
    ctx.save()
    ctx.translate(0, 2.5)
    ctx.fill_preserve()
    ctx.restore()
    ctx.set_source(vgrad(0, h, rgb(246, 90, 166), rgb(230, 60, 140)))
    ctx.fill()
    r2 = 11
    ctx.move_to(6, 0)
    ctx.line_to(w - 6, 0)
    ctx.line_to(w - 6, h - r2 - 9)
    ctx.arc(w - 6 - r2, h - r2 - 9, r2, 0, 0.5 * math.pi)
    ctx.arc(6 + r2, h - r2 - 9, r2, 0.5 * math.pi, math.pi)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(250, 236, 250)))
    ctx.fill()


@recipe("popuppanel")
def popuppanel(ctx, w, h, row, scale):
    glossy_box(ctx, 3, 3, w - 6, h - 7, 20, (rgb(255, 160, 210), rgb(246, 90, 166), rgb(190, 30, 110)),
               border=2.5, gloss=False)
    rounded(ctx, 10, 10, w - 20, h - 21, 14)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(250, 238, 252)))
    ctx.fill()
    ctx.save()
    rounded(ctx, 10, 10, w - 20, h - 21, 14)
    ctx.clip()
    ctx.set_source_rgba(*rgb(246, 72, 156), 0.06)
    for yy in range(0, int(h), 12):
        for xx in range(0, int(w), 12):
            if (xx + yy) // 12 % 2 == 0:
                ctx.arc(xx + 6, yy + 6, 2, 0, 2 * math.pi)
                ctx.fill()
    ctx.restore()


@recipe("strip", "bar", "missionbox", "datapanel")
def strip(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    r = min(h * 0.5, 12)
    glossy_box(ctx, 1.5, 1, w - 3, h - 3.5, r, sw, border=1.6, gloss=row["kind"] == "strip")
    t = label_lines(row["text"])
    if not t:
        return
    fg, ol = _text_colours(row["style"])
    if row["kind"] == "strip" and row["name"] in ("game_pause_halt_mission_01.png",
                                                  "prepare_ralliy_challenge.png",
                                                  "stats_data_tobb_kakutoku.png"):
        # a caption at the left; the game writes its number or text to the right
        draw_text(ctx, t, 12, (h - 3) / 2, h * 0.45, fill=fg, outline=ol, align="left",
                  maxw=w * 0.55, maxh=h - 8)
    else:
        draw_text(ctx, t, w / 2, (h - 3) / 2, h * 0.55, fill=fg, outline=ol, maxw=w - 14,
                  maxh=h - 7)


@recipe("notice")
def notice(ctx, w, h, row, scale):
    """A slim pill for the stage's collector-coin notices: they share the narrow column left of
    the clock plate and stack 11 points apart, so the text fills the pill's whole height."""
    sw = swatch(row["style"])
    glossy_box(ctx, 0.5, 0.5, w - 1, h - 1, h * 0.5, sw, border=1.0, shadow=False, gloss=False)
    fg, ol = _text_colours(row["style"])
    draw_text(ctx, row["text"], w / 2, h / 2, h * 0.8, fill=fg, outline=ol,
              outline_w=max(0.5, h * 0.05), shadow=False, maxw=w - h * 0.6, maxh=h + 2)


@recipe("barcaption")
def barcaption(ctx, w, h, row, scale):
    draw_text(ctx, row["text"], 10, h / 2, h * 0.6, fill=PURPLE, outline=None, align="left")
    icons.mini_coin(ctx, w - 12, h / 2, h * 0.35)


@recipe("header")
def header(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    # a ribbon: the ends fold back behind the band
    for sx in (0, 1):
        x = 0 if sx == 0 else w - 22
        ctx.move_to(x + (0 if sx == 0 else 22), h * 0.2)
        ctx.line_to(x + (22 if sx == 0 else 0), h * 0.2)
        ctx.line_to(x + (22 if sx == 0 else 0), h - 2)
        ctx.line_to(x + (0 if sx == 0 else 22), h - 2)
        ctx.line_to(x + (7 if sx == 0 else 15), h * 0.6)
        ctx.close_path()
        ctx.set_source_rgb(*sw[2])
        ctx.fill()
    glossy_box(ctx, 12, 1, w - 24, h - 7, 8, sw, border=2)
    draw_text(ctx, row["text"], w / 2, (h - 6) / 2 + 0.5, h * 0.5, fill=WHITE, outline=sw[2],
              maxw=w - 40, maxh=h - 12)


@recipe("caption")
def caption(ctx, w, h, row, scale):
    fg = PURPLE if row["style"] == "purple" else WHITE
    ol = None if row["style"] == "purple" else rgb(110, 40, 170)
    if row["style"] == "white":
        draw_text(ctx, row["text"], w / 2, h / 2, h * 0.8, fill=fg, outline=ol, maxw=w - 2, maxh=h)
    else:
        draw_text(ctx, row["text"], w / 2, h / 2, h * 0.8, fill=fg, outline=WHITE,
                  outline_w=max(0.8, h * 0.06), shadow=False, maxw=w - 2, maxh=h)


@recipe("badge")
def badge(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    glossy_box(ctx, 1, 1, w - 2, h - 2.5, h * 0.5, sw, border=1.2, shadow=False)
    t = label_lines(row["text"])
    if t:
        fg, ol = _text_colours(row["style"])
        draw_text(ctx, t, w / 2, (h - 1.5) / 2, h * 0.62, fill=fg, outline=ol,
                  outline_w=max(0.6, h * 0.06), maxw=w - h * 0.6, maxh=h - 3, shadow=False)


@recipe("rarebadge")
def rarebadge(ctx, w, h, row, scale):
    r = int(row["style"])
    sw = [swatch("blue"), swatch("green"), swatch("red"), swatch("gold")][r - 1]
    glossy_box(ctx, 1.5, 1, w - 3, h - 3.5, h * 0.5, sw, border=max(1.0, h * 0.06))
    if r == 4:  # rainbow band for the rarest
        ctx.save()
        rounded(ctx, 3, 3, w - 6, h - 7, h * 0.45)
        ctx.clip()
        import colorsys
        for i in range(12):
            ctx.rectangle(w * i / 12, 0, w / 12 + 0.5, h)
            ctx.set_source_rgba(*colorsys.hsv_to_rgb(i / 12, 0.5, 1), 0.55)
            ctx.fill()
        ctx.restore()
    for k in range(r if h > 24 else 0):
        star(ctx, w / 2 - (r - 1) * 7 + k * 14, h * 0.2, 5, 2.2)
        ctx.set_source_rgb(1, 0.9, 0.3)
        ctx.fill_preserve()
        ctx.set_line_width(0.8)
        ctx.set_source_rgb(*sw[2])
        ctx.stroke()
    draw_text(ctx, row["text"], w / 2, (h - 2.5) / 2 + (h * 0.08 if h > 24 else 0), h * 0.6,
              fill=WHITE, outline=sw[2], outline_w=max(0.8, h * 0.06), maxh=h - 4)


@recipe("nameframe")
def nameframe(ctx, w, h, row, scale):
    glossy_box(ctx, 2, 2, w - 4, h - 6, 14, swatch("pink"), border=2, gloss=False)
    rounded(ctx, 7, 7, w - 14, h - 16, 10)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(255, 240, 250)))
    ctx.fill()
    for x in (13, w - 13):
        star(ctx, x, 12, 4, 1.8)
        ctx.set_source_rgb(1, 0.85, 0.3)
        ctx.fill()


@recipe("slot")
def slot(ctx, w, h, row, scale):
    style = row["style"]
    sw = swatch("pink" if style in ("pink", "selected") else "lavender")
    glossy_box(ctx, 1.5, 1, w - 3, h - 3.5, 12, sw, border=2, gloss=False)
    rounded(ctx, 5, 4.5, w - 10, h - 11, 9)
    inner = rgb(255, 236, 246) if style == "selected" else rgb(255, 255, 255)
    ctx.set_source(vgrad(0, h, inner, mix(inner, rgb(230, 210, 250), 0.5)))
    ctx.fill()
    if style == "selected":
        rounded(ctx, 5, 4.5, w - 10, h - 11, 9)
        ctx.set_line_width(2.5)
        ctx.set_source_rgb(1.0, 0.8, 0.2)
        ctx.stroke()


@recipe("cell")
def cell(ctx, w, h, row, scale):
    on = row["style"] == "on"
    sw = swatch("yellow" if on else "lavender")
    glossy_box(ctx, 1, 1, w - 2, h - 3, 10, sw, border=1.8, gloss=False)
    rounded(ctx, 4.5, 4, w - 9, h - 10, 7)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(244, 236, 255) if not on else rgb(255, 246, 210)))
    ctx.fill()
    ctx.arc(w / 2, h / 2 - 1, w * 0.3, 0, 2 * math.pi)
    ctx.set_line_width(1.2)
    ctx.set_dash([2.5, 2.5])
    ctx.set_source_rgba(*PURPLE, 0.25)
    ctx.stroke()
    ctx.set_dash([])


@recipe("check")
def check(ctx, w, h, row, scale):
    ctx.arc(w / 2, h / 2, min(w, h) / 2 - 1, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(255, 150, 205), rgb(246, 72, 156)))
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    ctx.move_to(w * 0.27, h * 0.52)
    ctx.line_to(w * 0.44, h * 0.7)
    ctx.line_to(w * 0.75, h * 0.32)
    ctx.set_line_width(min(w, h) * 0.14)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()


@recipe("line")
def line(ctx, w, h, row, scale):
    rounded(ctx, 0, 0, w, h, h / 2)
    g = cairo.LinearGradient(0, 0, w, 0)
    g.add_color_stop_rgba(0, *PURPLE, 0.2)
    g.add_color_stop_rgba(0.5, *PURPLE, 0.8)
    g.add_color_stop_rgba(1, *PURPLE, 0.2)
    ctx.set_source(g)
    ctx.fill()


@recipe("slidertrack")
def slidertrack(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    rounded(ctx, 1, 1, w - 2, h - 2, h / 2 - 1)
    if row["style"] == "pink":
        ctx.set_source(vgrad(0, h, sw[0], sw[1]))
    else:
        ctx.set_source(vgrad(0, h, rgb(200, 180, 230), rgb(235, 225, 250)))
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()


@recipe("sliderthumb")
def sliderthumb(ctx, w, h, row, scale):
    soft_shadow(ctx, lambda g: ctx.arc(w / 2, h / 2, w / 2 - 3 + g / 2, 0, 2 * math.pi), 1.5, 2, 0.4)
    ctx.new_path()
    ctx.arc(w / 2, h / 2 - 0.5, w / 2 - 3, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(235, 220, 250)))
    ctx.fill_preserve()
    ctx.set_line_width(2.5)
    ctx.set_source_rgb(*rgb(246, 72, 156))
    ctx.stroke()
    ctx.arc(w / 2, h / 2 - 0.5, w * 0.14, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb(246, 72, 156))
    ctx.fill()


# --- icons ------------------------------------------------------------------------------------

@recipe("heart")
def heart_r(ctx, w, h, row, scale):
    icons.heart_icon(ctx, w / 2, h / 2 - 1, min(w, h) * 0.66, row["style"])


@recipe("clock")
def clock_r(ctx, w, h, row, scale):
    icons.clock(ctx, w / 2, h / 2, min(w, h) * 0.48, ring=rgb(246, 72, 156))


@recipe("coinicon")
def coinicon(ctx, w, h, row, scale):
    icons.mini_coin(ctx, w / 2, h / 2, min(w, h) / 2 - 0.8)


@recipe("candy")
def candy_r(ctx, w, h, row, scale):
    icons.candy(ctx, w / 2, h / 2, min(w, h) * 0.45)


@recipe("exchange")
def exchange_r(ctx, w, h, row, scale):
    ctx.arc(w / 2, h / 2, min(w, h) / 2 - 1, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(220, 236, 255)))
    ctx.fill_preserve()
    ctx.set_line_width(1.2)
    ctx.set_source_rgb(*rgb(56, 150, 240))
    ctx.stroke()
    icons.exchange(ctx, w / 2, h / 2, min(w, h) * 0.32)


@recipe("lock")
def lock_r(ctx, w, h, row, scale):
    icons.lock(ctx, w / 2, h / 2 + 1, min(w, h) * 0.45)


@recipe("trophy")
def trophy_r(ctx, w, h, row, scale):
    icons.trophy(ctx, w / 2, h / 2, min(w, h) * 0.46)


@recipe("stamp")
def stamp(ctx, w, h, row, scale):
    """A red rubber stamp, slightly turned."""
    ctx.translate(w / 2, h / 2)
    ctx.rotate(-0.12)
    red = rgb(230, 40, 60)
    if abs(w - h) < 8:
        ctx.arc(0, 0, min(w, h) / 2 - 2, 0, 2 * math.pi)
    else:
        rounded(ctx, -w / 2 + 5, -h / 2 + 6, w - 10, h - 12, 8)
    ctx.set_source_rgba(*red, 0.12)
    ctx.fill_preserve()
    ctx.set_line_width(min(w, h) * 0.07)
    ctx.set_source_rgba(*red, 0.9)
    ctx.stroke()
    draw_text(ctx, row["text"], 0, 0, min(w, h) * 0.5, fill=red, outline=None, maxw=w - 20,
              maxh=h - 14)


@recipe("skillmark")
def skillmark(ctx, w, h, row, scale):
    m = row["style"]
    s = min(w, h)
    ctx.arc(w / 2, h / 2, s / 2 - 1.5, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(255, 226, 242)))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgb(*rgb(246, 72, 156))
    ctx.stroke()
    skill = {"bomb": 1, "clock": 2, "up": 3, "exchange": 4, "1": 5, "5": 6, "10": 7, "50": 8,
             "100": 9, "500": 10, "stick": 11, "whistle": 19}[m]
    icons.skill_icon(ctx, skill, w / 2, h / 2, s * 0.32)


@recipe("skillframe")
def skillframe(ctx, w, h, row, scale):
    s = min(w, h)
    for i in range(16):
        a = 2 * math.pi * i / 16
        star(ctx, w / 2 + math.cos(a) * (s / 2 - 4), h / 2 + math.sin(a) * (s / 2 - 4), 4, 2, 4, a)
    ctx.set_source_rgb(1, 0.85, 0.3)
    ctx.fill()
    ctx.arc(w / 2, h / 2, s / 2 - 6, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(236, 222, 255), rgb(170, 130, 230)))
    ctx.fill_preserve()
    ctx.set_line_width(2.5)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()


@recipe("item")
def item(ctx, w, h, row, scale):
    n = int(row["style"])
    group = {1: "score", 2: "score", 3: "score", 4: "coin", 5: "xp", 6: "xp", 7: "xp", 8: "time",
             9: "time", 10: "time", 11: "mycoin", 12: "exchange", 13: "exchange"}[n]
    sw = swatch({"score": "pink", "coin": "yellow", "xp": "green", "time": "blue",
                 "mycoin": "purple", "exchange": "orange"}[group])
    s = min(w, h)
    glossy_box(ctx, 1, 1, w - 2, h - 2.5, s * 0.25, sw, border=max(1.0, s * 0.04),
               shadow=s > 20)
    top, bottom = row["text"].split("|")
    cx = w / 2
    if s >= 40:
        ic = s * 0.18
        iy = h * 0.32
        if group == "score":
            icons.up_arrow(ctx, cx - s * 0.2, iy, ic)
            star(ctx, cx + s * 0.18, iy, ic * 0.9, ic * 0.4)
            ctx.set_source_rgb(1, 0.95, 0.5)
            ctx.fill()
        elif group == "coin":
            icons.mini_coin(ctx, cx, iy, ic * 1.05, "?")
        elif group == "xp":
            draw_text(ctx, "EXP", cx, iy, s * 0.26, fill=WHITE, outline=sw[2], outline_w=1.0)
        elif group == "time":
            icons.clock(ctx, cx, iy, ic * 1.05)
        elif group == "mycoin":
            icons.mini_coin(ctx, cx, iy - 1, ic)
            ctx.move_to(cx, iy + ic * 1.9)
            ctx.line_to(cx - ic * 0.6, iy + ic * 1.2)
            ctx.line_to(cx + ic * 0.6, iy + ic * 1.2)
            ctx.close_path()
            ctx.set_source_rgb(1, 1, 1)
            ctx.fill()
        else:
            icons.exchange(ctx, cx, iy, ic * 1.05, WHITE)
        draw_text(ctx, bottom, cx, h * 0.72, s * 0.3, fill=WHITE, outline=sw[2],
                  outline_w=max(0.8, s * 0.04), maxw=w - 5)
    else:
        # small icons (stage strip, receipt) keep only the figure
        draw_text(ctx, bottom, cx, h / 2 - 0.3, s * 0.48, fill=WHITE, outline=sw[2],
                  outline_w=max(0.6, s * 0.05), maxw=w - 2.5, shadow=False)


# --- coins ------------------------------------------------------------------------------------

@recipe("yen")
def yen_r(ctx, w, h, row, scale):
    coins.yen(ctx, w, int(row["style"]))


@recipe("collector")
def collector_r(ctx, w, h, row, scale):
    coins.collector(ctx, w, int(row["style"]), int(row["text"]))


@recipe("mycoin")
def mycoin_r(ctx, w, h, row, scale):
    rarity, skill = (int(v) for v in row["style"].split("/"))
    coins.mycoin(ctx, w, rarity, skill, int(row["text"]), icons.skill_icon)


@recipe("sparkcoin")
def sparkcoin(ctx, w, h, row, scale):
    ctx.save()
    ctx.translate(3, 3)
    coins.yen(ctx, w - 6, 500)
    ctx.restore()
    sparkle(ctx, w * 0.8, h * 0.2, w * 0.18)
    sparkle(ctx, w * 0.18, h * 0.82, w * 0.12)


@recipe("deco")
def deco(ctx, w, h, row, scale):
    st = row["style"]
    if st == "star":
        star(ctx, w / 2, h / 2 + 1, w / 2 - 1, w * 0.22)
        ctx.set_source(vgrad(0, h, rgb(255, 246, 150), rgb(252, 190, 30)))
        ctx.fill_preserve()
        ctx.set_line_width(1.5)
        ctx.set_source_rgb(1, 1, 1)
        ctx.stroke()
    else:
        coins.yen(ctx, w, int(st))


@recipe("normal_dome")
def normal_dome(ctx, w, h, row, scale):
    return coins.dome_normals(round(w * scale), round(h * scale))


def basket_outline(w, h):
    """The inside edge of the basket in picture points (y down), from the wall the stage builds:
    a chain 30 points thick round the picture, straight sides and a three-part funnel bottom."""
    W, H = w + 60, h + 60  # the stage node is the picture plus 30 points on every side
    pts = [(0, H / 4), (W / 4, H / 4 - 75), (W / 2, 0), (3 * W / 4, H / 4 - 75), (W, H / 4)]
    # offset every bottom segment inwards (upwards) by the wall's 30 points and intersect
    lines = []
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        dx, dy = x1 - x0, y1 - y0
        L = math.hypot(dx, dy)
        nx, ny = -dy / L, dx / L  # left normal: up for a segment running right
        lines.append(((x0 + nx * 30, y0 + ny * 30), (dx, dy)))
    out = [(30, H)]
    xs = [30] + [None] * (len(lines) - 1) + [W - 30]
    for i in range(len(lines) + 1):
        if i == 0:
            (px, py), (dx, dy) = lines[0]
            t = (30 - px) / dx
            out.append((30, py + dy * t))
        elif i == len(lines):
            (px, py), (dx, dy) = lines[-1]
            t = (W - 30 - px) / dx
            out.append((W - 30, py + dy * t))
        else:
            (ax, ay), (adx, ady) = lines[i - 1]
            (bx, by), (bdx, bdy) = lines[i]
            den = adx * bdy - ady * bdx
            t = ((bx - ax) * bdy - (by - ay) * bdx) / den
            out.append((ax + adx * t, ay + ady * t))
    out.append((W - 30, H))
    return [(x - 30, h - (y - 30)) for x, y in out]


def _basket_path(ctx, w, h):
    pts = basket_outline(w, h)
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)


@recipe("basket")
def basket(ctx, w, h, row, scale):
    pts = basket_outline(w, h)
    # the glassy inside
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.close_path()
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.18)
    g.add_color_stop_rgba(1, 1, 0.85, 0.95, 0.55)
    ctx.set_source(g)
    ctx.fill()
    # the rim: a thick rounded pink wall along the sides and the funnel
    for lw, col, a in ((14, rgb(190, 30, 110), 1.0), (11, rgb(246, 90, 166), 1.0),
                       (5, rgb(255, 170, 214), 1.0), (1.6, rgb(255, 255, 255), 0.9)):
        ctx.save()
        ctx.translate(0, 0 if lw > 5 else -1.5)
        _basket_path(ctx, w, h)
        ctx.set_line_width(lw)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_source_rgba(*col, a)
        ctx.stroke()
        ctx.restore()
    # rivets along the sides
    for y in np.arange(h * 0.1, pts[1][1] - 10, 34):
        for x in (0, w):
            ctx.arc(x + (3.2 if x == 0 else -3.2), y, 1.6, 0, 2 * math.pi)
            ctx.set_source_rgb(1, 0.9, 0.96)
            ctx.fill()


@recipe("normal_basket")
def normal_basket(ctx, w, h, row, scale):
    """The basket's rim as a rounded tube: normals from the blurred rim mask."""
    pw, ph = round(w * scale), round(h * scale)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, pw, ph)
    c = cairo.Context(surf)
    c.scale(scale, scale)
    pts = basket_outline(w, h)
    c.move_to(*pts[0])
    for p in pts[1:]:
        c.line_to(*p)
    c.close_path()
    c.set_source_rgba(1, 1, 1, 0.25)  # the flat inside faces the viewer
    c.fill()
    _basket_path(c, w, h)
    c.set_line_width(14)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    c.set_source_rgba(1, 1, 1, 1)
    c.stroke()
    mask = pngio.from_cairo(surf)[..., 3]
    out = coins.height_normals(mask, strength=6.0 * scale, blur_px=3 * scale)
    out[..., 3] = np.maximum(mask, 1)
    return out


# --- big words, logos and signs ---------------------------------------------------------------

def _bigword(ctx, w, h, text, style, size=None):
    sw = swatch(style)
    fill = vgrad(h * 0.2, h * 0.8, mix(sw[0], (1, 1, 1), 0.3), sw[1])
    size = size or h * 0.62
    from style import fit_size
    size = fit_size(ctx, text, size, w - 14, h - 10)
    draw_text(ctx, text, w / 2, h / 2 + 2, size, fill=rgb(110, 30, 140), outline=rgb(110, 30, 140),
              outline_w=size * 0.2, shadow=False)
    draw_text(ctx, text, w / 2, h / 2, size, fill=fill, outline=WHITE, outline_w=size * 0.11,
              shadow=False)


@recipe("bigword")
def bigword(ctx, w, h, row, scale):
    _bigword(ctx, w, h, row["text"], row["style"])
    sparkle(ctx, w * 0.92, h * 0.22, h * 0.14)
    sparkle(ctx, w * 0.08, h * 0.75, h * 0.1)


@recipe("logo")
def logo(ctx, w, h, row, scale):
    """The title logo: the game's name in chunky pink letters on a gold coin-edge plate."""
    glossy_box(ctx, 6, 14, w - 12, h - 24, (h - 24) / 2, swatch("yellow"), border=3)
    text = row["text"]
    from style import fit_size
    size = fit_size(ctx, text, h * 0.55, w - 40, h - 30)
    draw_text(ctx, text, w / 2, h / 2 + 3, size, fill=rgb(110, 30, 140), outline=rgb(110, 30, 140),
              outline_w=size * 0.22, shadow=False)
    fill = vgrad(h * 0.25, h * 0.75, rgb(255, 170, 214), rgb(240, 50, 140))
    draw_text(ctx, text, w / 2, h / 2, size, fill=fill, outline=WHITE, outline_w=size * 0.12,
              shadow=False)
    for x, y, r in ((w * 0.05, h * 0.2, 9), (w * 0.95, h * 0.78, 8), (w * 0.7, h * 0.12, 6)):
        sparkle(ctx, x, y, r)


@recipe("tag")
def tag(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.rotate(-0.08)
    glossy_box(ctx, -w / 2 + 3, -h / 2 + 3, w - 6, h - 7, 8, sw, border=2)
    draw_text(ctx, row["text"], 0, -1, h * 0.5, fill=WHITE, outline=sw[2], maxw=w - 14)
    ctx.restore()


@recipe("ribbon")
def ribbon(ctx, w, h, row, scale):
    header(ctx, w, h, row, scale)


@recipe("skilllogo")
def skilllogo(ctx, w, h, row, scale):
    n = int(row["style"])
    style = ["pink", "blue", "orange", "green", "yellow", "purple", "red"][n % 7]
    sw = swatch(style)
    ctx.move_to(18, 4)
    ctx.line_to(w - 4, 4)
    ctx.line_to(w - 18, h - 6)
    ctx.line_to(4, h - 6)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, sw[0], sw[1]))
    ctx.fill_preserve()
    ctx.set_line_width(3)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    icons.skill_icon(ctx, n, 30, h / 2 - 1, 13)
    draw_text(ctx, row["text"], w / 2 + 14, h / 2 - 1, h * 0.48, fill=WHITE, outline=sw[2],
              maxw=w - 70)


@recipe("bigmark")
def bigmark(ctx, w, h, row, scale):
    st = row["style"]
    cx, cy = w / 2, h / 2
    s = min(w, h) / 2
    if st == "bomb":
        icons.bomb(ctx, cx - s * 0.1, cy + s * 0.1, s * 0.8)
    elif st == "flash":
        g = cairo.RadialGradient(cx, cy, 0, cx, cy, s)
        g.add_color_stop_rgba(0, 1, 1, 0.9, 1)
        g.add_color_stop_rgba(0.4, 1, 0.8, 0.3, 0.8)
        g.add_color_stop_rgba(1, 1, 0.4, 0.6, 0)
        ctx.set_source(g)
        ctx.paint()
        icons.burst(ctx, cx, cy, s * 0.7, rgb(252, 128, 40))
    elif st == "clockface":
        icons.clock(ctx, cx, cy, s * 0.95)
        ctx.set_source_rgb(*PURPLE)
        for i in range(12):
            a = 2 * math.pi * i / 12
            ctx.arc(cx + math.cos(a) * s * 0.6, cy + math.sin(a) * s * 0.6, s * 0.04, 0, 2 * math.pi)
            ctx.fill()
    elif st == "clockhand":
        # pivot at 29.49 % of the height from the bottom, as the stage turns it there
        py = h * (1 - 0.2949)
        rounded(ctx, w * 0.3, 3, w * 0.4, h - 6, w * 0.2)
        ctx.set_source_rgb(*rgb(246, 72, 156))
        ctx.fill()
        ctx.arc(w / 2, py, w * 0.45, 0, 2 * math.pi)
        ctx.set_source_rgb(*PURPLE)
        ctx.fill()
    elif st == "scoreup":
        _bigword(ctx, w, h, "スコアUP!", "orange")
    elif st in ("bird1", "bird2"):
        up = st == "bird1"
        ctx.arc(cx, cy + 2, s * 0.45, 0, 2 * math.pi)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
        for sx in (-1, 1):
            ctx.move_to(cx + sx * s * 0.2, cy)
            ctx.curve_to(cx + sx * s * 0.6, cy + (-s * 0.9 if up else s * 0.2),
                         cx + sx * s * 1.1, cy + (-s * 0.7 if up else s * 0.6),
                         cx + sx * s * 1.3, cy + (-s * 0.6 if up else s * 0.7))
            ctx.curve_to(cx + sx * s, cy + s * 0.1, cx + sx * s * 0.6, cy + s * 0.3, cx + sx * s * 0.2, cy + s * 0.3)
            ctx.close_path()
            ctx.set_source_rgb(*rgb(140, 200, 255))
            ctx.fill()
        ctx.arc(cx + s * 0.15, cy - s * 0.05, s * 0.08, 0, 2 * math.pi)
        ctx.set_source_rgb(*PURPLE)
        ctx.fill()
        ctx.move_to(cx + s * 0.4, cy + s * 0.05)
        ctx.line_to(cx + s * 0.65, cy + s * 0.15)
        ctx.line_to(cx + s * 0.4, cy + s * 0.25)
        ctx.set_source_rgb(1, 0.7, 0.1)
        ctx.fill()
    elif st == "bigstick":
        icons.stick(ctx, 8, h / 2, w - 8, h / 2, h * 0.5)
    elif st == "snackbox":
        glossy_box(ctx, 8, 10, w - 16, h - 20, 10, swatch("red"), border=3)
        for k in range(5):
            icons.stick(ctx, 26 + k * 17, h * 0.55, 22 + k * 18, 2, 9)
        glossy_box(ctx, 8, h * 0.45, w - 16, h * 0.5, 10, swatch("red"), border=3)
        draw_text(ctx, "トッベル", w / 2, h * 0.7, 20, fill=WHITE, outline=rgb(150, 10, 40),
                  maxw=w - 26)
    elif st == "whistle":
        icons.whistle(ctx, cx, cy, s * 0.85)
    elif st == "notes":
        for k, (x, y) in enumerate(((0.2, 0.6), (0.5, 0.35), (0.8, 0.55))):
            ctx.arc(w * x, h * y + 14, 9, 0, 2 * math.pi)
            ctx.set_source_rgb(*[rgb(246, 72, 156), rgb(56, 150, 240), rgb(252, 128, 40)][k])
            ctx.fill()
            ctx.rectangle(w * x + 6, h * y - 26, 3, 40)
            ctx.fill()


@recipe("stick")
def stick_r(ctx, w, h, row, scale):
    icons.stick(ctx, 2, h / 2, w - 2, h / 2, h - 3)


@recipe("bigsnack")
def bigsnack(ctx, w, h, row, scale):
    for k in range(4):
        icons.stick(ctx, 6, h * 0.25 + k * h * 0.17, w - 6, h * 0.2 + k * h * 0.17, h * 0.15)
    glossy_box(ctx, 4, h * 0.55, w * 0.45, h * 0.42, 8, swatch("red"), border=2)
    draw_text(ctx, "BIG!", w * 0.25, h * 0.76, h * 0.26, fill=WHITE, outline=rgb(150, 10, 40))


@recipe("snackpack")
def snackpack(ctx, w, h, row, scale):
    sw = swatch(row["style"])
    ctx.move_to(3, 4)
    for k in range(6):  # crimped top
        ctx.line_to(3 + (w - 6) * (k + 0.5) / 6, 1 if k % 2 == 0 else 4)
    ctx.line_to(w - 3, 4)
    ctx.line_to(w - 2, h - 4)
    ctx.line_to(2, h - 4)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, sw[0], sw[1]))
    ctx.fill_preserve()
    ctx.set_line_width(1.2)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    for k in range(3):
        icons.stick(ctx, w * 0.3 + k * w * 0.2, h * 0.85, w * 0.3 + k * w * 0.2, h * 0.3, w * 0.14)
    ctx.rectangle(2, h * 0.62, w - 4, h * 0.2)
    ctx.set_source_rgba(1, 1, 1, 0.85)
    ctx.fill()
    draw_text(ctx, "TOB", w / 2, h * 0.72, h * 0.15, fill=sw[2], outline=None, shadow=False)


@recipe("bubble")
def bubble(ctx, w, h, row, scale):
    rounded(ctx, 2, 2, w - 4, h - 10, 12)
    ctx.move_to(18, h - 9)
    ctx.line_to(10, h - 1)
    ctx.line_to(30, h - 9)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgb(*rgb(246, 72, 156))
    ctx.stroke()
    rounded(ctx, 4, 4, w - 8, h - 14, 10)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()
    draw_text(ctx, row["text"], w / 2, (h - 8) / 2 + 1, 14, fill=PURPLE, maxw=w - 14)


@recipe("clockplate")
def clockplate(ctx, w, h, row, scale):
    glossy_box(ctx, 2, 1, w - 4, h - 4, 14, swatch("purple"), border=2.5, gloss=False)
    rounded(ctx, 8, 5, w - 16, h - 12, 10)
    ctx.set_source(vgrad(0, h, rgb(60, 20, 100), rgb(100, 40, 160)))
    ctx.fill()
    draw_text(ctx, row["text"], w / 2, 8, 7, fill=rgb(255, 200, 240), shadow=False)


@recipe("shutter")
def shutter(ctx, w, h, row, scale):
    _basket_inside(ctx, w, h)
    ctx.set_source_rgba(1, 1, 1, 0.7)
    ctx.fill()
    ctx.save()
    _basket_inside(ctx, w, h)
    ctx.clip()
    ctx.set_source_rgba(*rgb(246, 72, 156), 0.15)
    ctx.set_line_width(12)
    for k in range(-10, 12):
        ctx.move_to(k * 30, 0)
        ctx.line_to(k * 30 + h, h)
    ctx.stroke()
    ctx.restore()
    draw_text(ctx, row["text"], w / 2, h * 0.45, 30, fill=rgb(246, 72, 156), outline=WHITE)


def _basket_inside(ctx, w, h):
    pts = basket_outline(w, h)
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.close_path()


@recipe("meterpanel")
def meterpanel(ctx, w, h, row, scale):
    """The my-coin meter: the shape picture (opaque where the meter may show) and the frame
    drawn over it with a window for the bar. The scene puts the 82 x 31 bar at (w - 82, 3)
    counted up from the panel's bottom edge, i.e. rows h - 34 .. h - 3 from the top here; the
    level badge and number sit on the bar, so the window stays clear of other drawing."""
    wx, wy, ww, wh = w - 82, h - 34, 79, 31
    if row["style"] == "shape":
        rounded(ctx, wx, wy, ww, wh, 11)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
        return
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    rounded(ctx, 16, 1, w - 17, h - 2, 14)
    rounded(ctx, wx, wy, ww, wh, 11)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(236, 222, 255)))
    ctx.fill()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    rounded(ctx, wx, wy, ww, wh, 11)
    ctx.set_line_width(1.5)
    ctx.set_source_rgb(*PURPLE)
    ctx.stroke()
    ctx.arc(23, 23, 22, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(255, 150, 205), rgb(246, 72, 156)))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    draw_text(ctx, "MY COIN", wx + ww / 2, wy / 2 + 0.5, 7, fill=PURPLE, outline=WHITE,
              outline_w=1.0, shadow=False)


@recipe("xpbar")
def xpbar(ctx, w, h, row, scale):
    if row["style"] == "shape":
        rounded(ctx, 46, 12, w - 50, 22, 11)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
        return
    ctx.arc(22, 22, 21, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(255, 150, 205), rgb(246, 72, 156)))
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    rounded(ctx, 46, 12, w - 50, 22, 11)
    ctx.set_line_width(2)
    ctx.set_source_rgb(*PURPLE)
    ctx.stroke()
    draw_text(ctx, "EXP", 58, 6, 7, fill=PURPLE, shadow=False)


# --- the mascot and the walker ----------------------------------------------------------------

def mascot(ctx, cx, cy, s, mood="happy", flip=False, step=0.0, blink=False):
    """The snack mascot: a round biscuit-coloured body with a chocolate cap, stubby arms and
    legs. s is the body's radius; step (-1..1) swings the legs; mood picks the face."""
    ctx.save()
    ctx.translate(cx, cy)
    if flip:
        ctx.scale(-1, 1)
    brown, dark = rgb(250, 206, 140), rgb(120, 64, 36)
    # legs
    for sx, ph in ((-1, step), (1, -step)):
        ctx.save()
        ctx.translate(sx * s * 0.38 + ph * s * 0.25, s * 0.9)
        rounded(ctx, -s * 0.18, -s * 0.2, s * 0.36, s * 0.42, s * 0.16)
        ctx.set_source_rgb(*dark)
        ctx.fill()
        ctx.restore()
    up = mood in ("excited", "happy", "final")

    def arms():
        for sx in (-1, 1):
            ctx.save()
            ctx.translate(sx * s * (1.0 if up else 0.9), s * (-0.15 if up else 0.25))
            ctx.rotate(sx * (0.5 if up else 0.4))
            rounded(ctx, -s * 0.14, -s * 0.35, s * 0.28, s * 0.6, s * 0.14)
            ctx.set_source_rgb(*brown)
            ctx.fill_preserve()
            ctx.set_line_width(max(0.8, s * 0.06))
            ctx.set_source_rgb(*dark)
            ctx.stroke()
            ctx.restore()
    if not up:
        arms()
    # body
    ctx.arc(0, s * 0.1, s, 0, 2 * math.pi)
    ctx.set_source(vgrad(-s, s, rgb(255, 226, 170), rgb(236, 170, 90)))
    ctx.fill_preserve()
    ctx.set_line_width(max(0.8, s * 0.07))
    ctx.set_source_rgb(*dark)
    ctx.stroke()
    # chocolate cap with drips
    ctx.move_to(-s * 0.98, -s * 0.05)
    ctx.curve_to(-s * 0.9, -s * 1.2, s * 0.9, -s * 1.2, s * 0.98, -s * 0.05)
    for k in range(5, -1, -1):
        x = -s * 0.98 + k * s * 0.392
        ctx.curve_to(x + s * 0.1, -s * (0.05 if k % 2 else 0.25), x + s * 0.1, -s * 0.3, x, -s * 0.05)
    ctx.close_path()
    ctx.set_source(vgrad(-s, 0, rgb(150, 84, 50), rgb(96, 48, 26)))
    ctx.fill()
    ctx.arc(-s * 0.35, -s * 0.7, s * 0.13, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.45)
    ctx.fill()
    if up:  # raised arms wave in front of the body's sides
        arms()
    # face
    ex, ey = s * 0.33, s * 0.2
    ctx.set_source_rgb(*dark)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(max(0.8, s * 0.09))
    if blink or mood == "giggling":
        for sx in (-1, 1):
            ctx.arc(sx * ex, ey + s * 0.05, s * 0.12, math.pi * 1.1, math.pi * 1.9)
            ctx.stroke()
    elif mood == "worried":
        for sx in (-1, 1):
            ctx.arc(sx * ex, ey, s * 0.1, 0, 2 * math.pi)
            ctx.fill()
            ctx.move_to(sx * ex - s * 0.15, ey - s * (0.2 if sx < 0 else 0.3))
            ctx.line_to(sx * ex + s * 0.15, ey - s * (0.3 if sx < 0 else 0.2))
            ctx.stroke()
    else:
        for sx in (-1, 1):
            ctx.arc(sx * ex, ey, s * 0.12, 0, 2 * math.pi)
            ctx.fill()
            ctx.arc(sx * ex - s * 0.04, ey - s * 0.05, s * 0.04, 0, 2 * math.pi)
            ctx.set_source_rgb(1, 1, 1)
            ctx.fill()
            ctx.set_source_rgb(*dark)
    if mood == "worried":
        ctx.arc(0, s * 0.62, s * 0.16, math.pi * 1.15, math.pi * 1.85)
        ctx.stroke()
    elif mood == "final":
        ctx.arc(0, s * 0.5, s * 0.14, 0, 2 * math.pi)
        ctx.fill()
    else:
        ctx.arc(0, s * 0.42, s * (0.22 if mood in ("happy", "excited", "giggling") else 0.14), 0.15,
                math.pi - 0.15)
        ctx.close_path()
        ctx.set_source_rgb(*rgb(200, 60, 80))
        ctx.fill()
    for sx in (-1, 1):  # cheeks
        ctx.arc(sx * s * 0.6, s * 0.42, s * 0.13, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 0.45, 0.6, 0.55)
        ctx.fill()
    if mood == "final":  # a headband
        rounded(ctx, -s * 0.95, -s * 0.25, s * 1.9, s * 0.22, s * 0.1)
        ctx.set_source_rgb(*rgb(236, 40, 70))
        ctx.fill()
    ctx.restore()


MASCOT_MOODS = {"01_a_1": ("idle", 0.0, False), "01_a_2": ("idle", 0.0, True),
                "01_b": ("excited", 0.0, False), "02_a": ("worried", -0.6, False),
                "02_b": ("worried", 0.6, False), "03_a": ("happy", 0.0, False),
                "03_b": ("giggling", 0.0, False), "04_a": ("final", -0.5, False),
                "04_b": ("final", 0.5, False)}


@recipe("mascot")
def mascot_r(ctx, w, h, row, scale):
    mood, step, blink = MASCOT_MOODS[row["style"]]
    bob = -2 if row["style"] in ("01_b", "03_a", "04_b") else 0
    mascot(ctx, w / 2, h * 0.5 + bob, w * 0.33, mood, step=step, blink=blink)


@recipe("mascotbig")
def mascotbig(ctx, w, h, row, scale):
    mascot(ctx, w / 2, h * 0.5, w * 0.33, "happy")


@recipe("walker")
def walker(ctx, w, h, row, scale):
    st = row["style"]
    if st.startswith("walk"):
        k = int(st[4:]) - 1
        phase = math.sin(2 * math.pi * k / 10)
        bob = abs(math.cos(2 * math.pi * k / 10)) * -1.5
        mascot(ctx, w / 2, h * 0.46 + bob, w * 0.36, "happy", step=phase)
    else:
        mascot(ctx, w / 2, h * 0.46, w * 0.36, "idle", blink=st == "stop2")


# --- the receipt and the register -------------------------------------------------------------

RECEIPT_INK = PURPLE


@recipe("receipthead")
def receipthead(ctx, w, h, row, scale):
    icons.mini_coin(ctx, 20, h / 2, 11)
    draw_text(ctx, row["text"], w / 2 + 8, h / 2, h * 0.48, fill=RECEIPT_INK, maxw=w - 50)


@recipe("receiptword")
def receiptword(ctx, w, h, row, scale):
    draw_text(ctx, row["text"], w / 2, h / 2, h * 0.6, fill=RECEIPT_INK, maxw=w - 10, maxh=h)


@recipe("receiptsection")
def receiptsection(ctx, w, h, row, scale):
    ctx.set_dash([3, 2])
    ctx.set_line_width(1)
    ctx.set_source_rgba(*RECEIPT_INK, 0.6)
    ctx.move_to(4, h - 1.5)
    ctx.line_to(w - 4, h - 1.5)
    ctx.stroke()
    ctx.set_dash([])
    draw_text(ctx, "■ " + row["text"], 6, h / 2 - 1, h * 0.62, fill=RECEIPT_INK, align="left")


@recipe("receiptrow")
def receiptrow(ctx, w, h, row, scale):
    draw_text(ctx, row["text"], 4, h / 2, h * 0.7, fill=RECEIPT_INK, align="left", maxw=w - 6,
              maxh=h)


@recipe("receipttotal")
def receipttotal(ctx, w, h, row, scale):
    rounded(ctx, 1, 1, w - 2, h - 2, 4)
    ctx.set_source_rgba(*rgb(255, 220, 240), 1)
    ctx.fill_preserve()
    ctx.set_line_width(1.2)
    ctx.set_source_rgb(*RECEIPT_INK)
    ctx.stroke()
    draw_text(ctx, row["text"], 8, h / 2, h * 0.5, fill=RECEIPT_INK, align="left")


@recipe("downarrow")
def downarrow(ctx, w, h, row, scale):
    for k in range(3):
        x = w / 2 + (k - 1) * 24
        ctx.move_to(x - 7, 3)
        ctx.line_to(x, h - 3)
        ctx.line_to(x + 7, 3)
    ctx.set_line_width(2)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_source_rgb(*RECEIPT_INK)
    ctx.stroke()


@recipe("rightarrow")
def rightarrow(ctx, w, h, row, scale):
    ctx.move_to(2, h / 2)
    ctx.line_to(w - 4, h / 2)
    ctx.move_to(w - 9, 2)
    ctx.line_to(w - 3, h / 2)
    ctx.line_to(w - 9, h - 2)
    ctx.set_line_width(2)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_source_rgb(*RECEIPT_INK)
    ctx.stroke()


@recipe("jagged")
def jagged(ctx, w, h, row, scale):
    n = int(w // 8)
    ctx.move_to(0, h)
    for k in range(n + 1):
        ctx.line_to(k * w / n, 1 if k % 2 == 0 else h - 1)
    ctx.line_to(w, h)
    ctx.close_path()
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()


@recipe("papershade")
def papershade(ctx, w, h, row, scale):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgrad(0, h, (0.3, 0.1, 0.3), (0.3, 0.1, 0.3), 0.0, 0.35))
    ctx.fill()


@recipe("register")
def register(ctx, w, h, row, scale):
    """The cash register: a pink body with a paper slot on top, keys and a display."""
    glossy_box(ctx, 4, 16, w - 8, h - 18, 18, swatch("pink"), border=3)
    # the slot the paper comes out of (the receipt sits at the top centre)
    rounded(ctx, w / 2 - 128, 8, 256, 16, 8)
    ctx.set_source_rgb(*rgb(120, 30, 90))
    ctx.fill()
    # display
    rounded(ctx, 22, 34, 110, 36, 8)
    ctx.set_source(vgrad(34, 70, rgb(40, 60, 50), rgb(70, 110, 90)))
    ctx.fill()
    draw_text(ctx, "¥", 40, 52, 20, fill=rgb(160, 255, 180), shadow=False)
    # keys
    for j in range(3):
        for i in range(5):
            x, y = 150 + i * 27, 36 + j * 24
            glossy_box(ctx, x, y, 22, 18, 5, swatch(["white", "yellow", "lavender"][(i + j) % 3]),
                       border=1.2, shadow=False)
    draw_text(ctx, "TINKTINK", w / 2, h - 22, 16, fill=WHITE, outline=rgb(190, 30, 110))


@recipe("prbar")
def prbar(ctx, w, h, row, scale):
    rounded(ctx, 0, 0, w, h, h / 2)
    ctx.set_source(vgrad(0, h, rgb(255, 150, 205), rgb(246, 72, 156)))
    ctx.fill()
    if row["text"] != "-":
        draw_text(ctx, row["text"], 16, h / 2, h * 0.8, fill=WHITE, shadow=False)


@recipe("swipe")
def swipe(ctx, w, h, row, scale):
    for d in (-1, 1):
        y = h / 2 + d * h * 0.3
        ctx.move_to(w / 2 - 10, y - d * 5)
        ctx.line_to(w / 2, y + d * 4)
        ctx.line_to(w / 2 + 10, y - d * 5)
        ctx.set_line_width(4)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_source_rgb(*rgb(246, 72, 156))
        ctx.stroke()
    draw_text(ctx, row["text"], w / 2, h / 2, 10, fill=PURPLE, outline=WHITE, outline_w=1.5,
              shadow=False, maxw=w)


# --- the capsule machine ----------------------------------------------------------------------

@recipe("machine")
def machine(ctx, w, h, row, scale):
    cx = w / 2
    # glass dome full of capsules
    gr = w * 0.42
    gy = gr + 6
    ctx.arc(cx, gy, gr, 0, 2 * math.pi)
    ctx.set_source_rgba(*rgb(220, 240, 255), 0.9)
    ctx.fill()
    rng = rng_for(row["name"])
    ctx.save()
    ctx.arc(cx, gy, gr - 3, 0, 2 * math.pi)
    ctx.clip()
    cols = [rgb(56, 150, 240), rgb(64, 190, 84), rgb(232, 46, 74), rgb(252, 196, 40), rgb(246, 72, 156)]
    for k in range(40):
        x = cx + rng.uniform(-gr, gr)
        y = gy + gr * 0.1 + rng.uniform(-gr * 0.2, gr)
        r = rng.uniform(9, 13)
        ctx.arc(x, y, r, math.pi, 2 * math.pi)
        ctx.set_source_rgb(*cols[k % len(cols)])
        ctx.fill()
        ctx.arc(x, y, r, 0, math.pi)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
        ctx.arc(x, y, r, 0, 2 * math.pi)
        ctx.set_line_width(0.8)
        ctx.set_source_rgba(0.3, 0.2, 0.4, 0.5)
        ctx.stroke()
    ctx.restore()
    ctx.arc(cx, gy, gr, 0, 2 * math.pi)
    ctx.set_line_width(4)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    ctx.save()
    ctx.arc(cx - gr * 0.35, gy - gr * 0.4, gr * 0.3, math.pi * 1.0, math.pi * 1.6)
    ctx.set_line_width(6)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_source_rgba(1, 1, 1, 0.8)
    ctx.stroke()
    ctx.restore()
    # body
    by = gy + gr * 0.75
    glossy_box(ctx, 10, by, w - 20, h - by - 4, 18, swatch("pink"), border=3)
    draw_text(ctx, "ガチャ", cx, by + 15, 14, fill=WHITE, outline=rgb(190, 30, 110))
    # the handle's socket under the handle picture, which the scene puts at (160, 174), that is
    # (109, 225) in this picture placed at (166, 264); the outlet to its right
    ctx.arc(109, 225, 27, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb(255, 236, 246))
    ctx.fill()
    rounded(ctx, 150, 208, 52, 40, 12)
    ctx.set_source_rgb(*rgb(120, 30, 90))
    ctx.fill()


@recipe("handle")
def handle(ctx, w, h, row, scale):
    ctx.arc(w / 2, h / 2, w / 2 - 2, 0, 2 * math.pi)
    ctx.set_source(vgrad(0, h, rgb(255, 236, 120), rgb(240, 160, 20)))
    ctx.fill_preserve()
    ctx.set_line_width(2.5)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    rounded(ctx, w / 2 - 6, 4, 12, h - 8, 6)
    ctx.set_source(vgrad(0, h, rgb(255, 255, 255), rgb(255, 220, 150)))
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    ctx.set_source_rgb(*rgb(200, 120, 0))
    ctx.stroke()


CAPSULE = {"blue": rgb(56, 150, 240), "green": rgb(64, 190, 84), "red": rgb(232, 46, 74)}


@recipe("capsule_top")
def capsule_top(ctx, w, h, row, scale):
    ctx.arc(w / 2, h, w / 2 - 2, math.pi, 2 * math.pi)
    ctx.close_path()
    ctx.set_source_rgba(*rgb(230, 246, 255), 0.75)
    ctx.fill_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    ctx.arc(w * 0.35, h * 0.55, w * 0.18, math.pi * 1.1, math.pi * 1.5)
    ctx.set_line_width(4)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.stroke()


@recipe("capsule_bottom")
def capsule_bottom(ctx, w, h, row, scale):
    ctx.arc(w / 2, 0, w / 2 - 2, 0, math.pi)
    ctx.close_path()
    if row["style"] == "rainbow":
        import colorsys
        g = cairo.LinearGradient(0, 0, w, 0)
        for i in range(7):
            g.add_color_stop_rgb(i / 6, *colorsys.hsv_to_rgb(i / 7, 0.65, 1.0))
        ctx.set_source(g)
    else:
        c = CAPSULE[row["style"]]
        ctx.set_source(vgrad(0, h, mix(c, (1, 1, 1), 0.35), c))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    rounded(ctx, 2, 0, w - 4, 6, 2)
    ctx.set_source_rgba(1, 1, 1, 0.8)
    ctx.fill()


# --- backgrounds ------------------------------------------------------------------------------

BG = {  # top colour, bottom colour, pattern colour
    "title": (rgb(255, 206, 232), rgb(206, 176, 255), (1, 1, 1)),
    "prepare": (rgb(240, 226, 255), rgb(255, 214, 236), (1, 1, 1)),
    "stage": (rgb(98, 52, 160), rgb(236, 120, 190), (1, 1, 1)),
    "result": (rgb(255, 240, 214), rgb(255, 200, 220), rgb(255, 160, 200)),
    "gacha": (rgb(255, 240, 150), rgb(255, 150, 200), (1, 1, 1)),
    "zukan": (rgb(200, 236, 255), rgb(236, 214, 255), (1, 1, 1)),
    "rally": (rgb(200, 246, 200), rgb(190, 236, 255), (1, 1, 1)),
    "rally2": (rgb(255, 230, 200), rgb(255, 200, 226), (1, 1, 1)),
    "stats": (rgb(214, 240, 255), rgb(230, 214, 255), (1, 1, 1)),
    "staff": (rgb(255, 214, 236), rgb(214, 200, 255), (1, 1, 1)),
}


def _background(ctx, w, h, theme, name):
    top, bottom, pat = BG[theme]
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgrad(0, h, top, bottom))
    ctx.fill()
    rng = rng_for(name)
    if theme in ("title", "gacha"):  # sun rays from behind the logo
        cx, cy = w / 2, h * 0.38
        for i in range(24):
            a = 2 * math.pi * i / 24
            ctx.move_to(cx, cy)
            ctx.arc(cx, cy, h, a, a + math.pi / 24)
            ctx.close_path()
        ctx.set_source_rgba(1, 1, 1, 0.16)
        ctx.fill()
    # soft bokeh circles and a faint dot grid: busy enough to feel alive, quiet enough for text
    for _ in range(22):
        r = rng.uniform(8, 34)
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        g = cairo.RadialGradient(x, y, 0, x, y, r)
        g.add_color_stop_rgba(0, *pat, 0.28)
        g.add_color_stop_rgba(1, *pat, 0.0)
        ctx.arc(x, y, r, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
    ctx.set_source_rgba(*pat, 0.12)
    for j, y in enumerate(range(6, int(h), 16)):
        for x in range(6 + (j % 2) * 8, int(w), 16):
            ctx.arc(x, y, 1.4, 0, 2 * math.pi)
            ctx.fill()


def _card(ctx, x, y, w, h, title=None, style="white"):
    """A white rounded card on a background, in the layout's coordinates (y up from the bottom
    of a 480-point picture), with an optional caption tab."""
    top = 480 - (y + h)
    glossy_box(ctx, x, top, w, h, 12, swatch(style), border=2, gloss=False)
    if title:
        draw_text(ctx, title, x + 10, top + 11, 10, fill=PURPLE, align="left", shadow=False)


@recipe("bg")
def bg(ctx, w, h, row, scale):
    theme = row["style"]
    _background(ctx, w, h, theme, row["name"])
    if theme == "prepare":
        _card(ctx, 60, 424, 200, 52)          # best score (title 462, score 436), clear of
        #                                       the back button (268..320) and recording (8..73)
        _card(ctx, 6, 386, 308, 34)           # lives at 403
        _card(ctx, 6, 306, 308, 78)           # my-coin: title 371, skill text 337
        _card(ctx, 6, 266, 190, 28)           # coins at 280
        _card(ctx, 204, 266, 110, 28)         # candies at 280
        _card(ctx, 6, 160, 308, 100)          # item description 242, items at 195
        _card(ctx, 6, 44, 308, 54, None, "cream")  # the stage mission (83) and its text (57)
    elif theme == "stage":
        ctx.rectangle(0, 430, w, 50)
        ctx.set_source_rgba(1, 1, 1, 0.0)
        ctx.fill()
        glossy_box(ctx, 2, 2, w - 4, 44, 14, (rgb(255, 255, 255), rgb(240, 226, 255), PURPLE),
                   border=2, gloss=False)  # top strip: items, pause
        glossy_box(ctx, 2, 410, w - 4, 68, 14, (rgb(255, 255, 255), rgb(240, 226, 255), PURPLE),
                   border=2, gloss=False)  # bottom strip: score, coins, lives
        ctx.rectangle(0, 0, w, h)
    elif theme == "result":
        ctx.rectangle(0, h - 40, w, 40)
        ctx.set_source_rgb(*rgb(200, 120, 160))
        ctx.fill()
        for x in range(0, int(w), 40):  # a striped shop awning at the top
            ctx.move_to(x, 0)
            ctx.line_to(x + 20, 0)
            ctx.line_to(x + 20, 30)
            ctx.arc(x + 10, 30, 10, 0, math.pi)
            ctx.close_path()
        ctx.set_source_rgb(*rgb(246, 90, 166))
        ctx.fill()
    elif theme == "zukan":
        # headers and page buttons from y = 420 down, seven rows of cells to y = 6
        glossy_box(ctx, 4, 60, w - 8, h - 62, 18, swatch("white"), border=3, gloss=False)
    elif theme == "rally2":
        # the mission table fills y = 0 .. 377; its rows scroll, so the panel has no rules
        glossy_box(ctx, 6, h - 380, w - 12, 378, 14, swatch("cream"), border=2, gloss=False)
        draw_text(ctx, "スタンプラリー2", w / 2, 52, 20, fill=WHITE, outline=rgb(190, 30, 110))
    elif theme == "stats":
        _card(ctx, 10, 280, 140, 56, "あなたのスコア")
        _card(ctx, 160, 280, 150, 56, "世界ランキング")
        _card(ctx, 10, 225, 140, 50, "世界一のスコア")
        # the six counts, written by the scene at x = 79 / 240 and y = 192, 137, 81
        counts = (("マイコイン", "コレクターコイン"), ("スタンプラリー1", "スタンプラリー2"),
                  ("プレイ回数", "消したコイン"))
        for y, pair in zip((192, 137, 81), counts):
            _card(ctx, 10, y - 22, 138, 52, pair[0], "cream")
            _card(ctx, 166, y - 22, 148, 52, pair[1], "cream")


@recipe("ground")
def ground(ctx, w, h, row, scale):
    """The title's ground: rolling hills with a coin pile, under the menu buttons."""
    ctx.move_to(0, h * 0.35)
    ctx.curve_to(w * 0.3, h * 0.05, w * 0.6, h * 0.45, w, h * 0.2)
    ctx.line_to(w, h)
    ctx.line_to(0, h)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, rgb(170, 236, 140), rgb(90, 190, 100)))
    ctx.fill()
    ctx.move_to(0, h * 0.55)
    ctx.curve_to(w * 0.4, h * 0.35, w * 0.7, h * 0.65, w, h * 0.45)
    ctx.line_to(w, h)
    ctx.line_to(0, h)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, rgb(130, 216, 120), rgb(64, 160, 80)))
    ctx.fill()
    rng = rng_for(row["name"])
    for _ in range(30):
        x, y = rng.uniform(0, w), rng.uniform(h * 0.6, h)
        heart(ctx, x, y, 3) if rng.random() < 0.3 else ctx.arc(x, y, 2, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, 0.5)
        ctx.fill()


@recipe("rallymap")
def rallymap(ctx, w, h, row, scale):
    """A stamp-rally map: the road through the twenty stages the walker follows, with a
    numbered stop at every stage position (positions in layout points, y up)."""
    d = int(row["style"])
    _background(ctx, w, h, "rally", row["name"])
    way = [(9, 315), (80, 315), (155, 315), (230, 315), (305, 315), (305, 246), (240, 246),
           (165, 246), (90, 246), (15, 246), (9, 177), (80, 177), (155, 177), (230, 177),
           (305, 177), (305, 108), (240, 108), (165, 108), (90, 108), (9, 108), (9, 38), (80, 38),
           (155, 38), (230, 38)]
    pts = [(x, 480 - y) for x, y in way]
    for lw, col in ((22, rgb(200, 150, 90)), (17, rgb(255, 236, 190))):
        ctx.move_to(*pts[0])
        for p in pts[1:]:
            ctx.line_to(*p)
        ctx.set_line_width(lw)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_source_rgb(*col)
        ctx.stroke()
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.set_line_width(2)
    ctx.set_dash([6, 6])
    ctx.set_source_rgba(*rgb(246, 72, 156), 0.6)
    ctx.stroke()
    ctx.set_dash([])
    xs = [44, 119, 194, 269, 277, 202, 127, 52]
    ys = [317, 248, 179, 110, 41]
    for k in range(20):
        x, y = xs[k % 8], 480 - ys[k // 4]
        ctx.arc(x, y, 17, 0, 2 * math.pi)
        ctx.set_source(vgrad(y - 17, y + 17, rgb(255, 255, 255), rgb(255, 220, 240)))
        ctx.fill_preserve()
        ctx.set_line_width(2.5)
        ctx.set_source_rgb(*rgb(246, 72, 156))
        ctx.stroke()
        draw_text(ctx, str(20 * (d - 1) + k + 1), x, y, 13, fill=PURPLE, shadow=False)
    draw_text(ctx, f"スタンプラリー  マップ{d}", w / 2, 50, 18, fill=WHITE, outline=rgb(20, 120, 40))
    # the start flag and the goal
    ctx.move_to(pts[-1][0] + 40, pts[-1][1] + 10)
    ctx.line_to(pts[-1][0] + 40, pts[-1][1] - 34)
    ctx.set_line_width(2)
    ctx.set_source_rgb(*PURPLE)
    ctx.stroke()
    ctx.move_to(pts[-1][0] + 40, pts[-1][1] - 34)
    ctx.line_to(pts[-1][0] + 62, pts[-1][1] - 27)
    ctx.line_to(pts[-1][0] + 40, pts[-1][1] - 20)
    ctx.close_path()
    ctx.set_source_rgb(*rgb(236, 40, 70))
    ctx.fill()


@recipe("marker")
def marker(ctx, w, h, row, scale):
    ctx.move_to(2, 2)
    ctx.line_to(w - h / 2, 2)
    ctx.line_to(w - 2, h / 2)
    ctx.line_to(w - h / 2, h - 2)
    ctx.line_to(2, h - 2)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, rgb(255, 150, 205), rgb(246, 72, 156)))
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()


@recipe("loading")
def loading(ctx, w, h, row, scale):
    glossy_box(ctx, 4, 4, w - 8, h - 10, 18, swatch("white"), border=2.5)
    if h > 80:
        mascot(ctx, w * 0.25, h * 0.5, h * 0.22, "happy")
        for k in range(3):
            icons.mini_coin(ctx, w * 0.55 + k * 24, h * 0.68, 8)
        draw_text(ctx, row["text"], w * 0.64, h * 0.38, 20, fill=PURPLE, maxw=w * 0.6)
    else:
        draw_text(ctx, row["text"], w / 2, h / 2 - 2, 16, fill=PURPLE, maxw=w - 20)


@recipe("stafflist")
def stafflist(ctx, w, h, row, scale):
    _background(ctx, w, h, "staff", row["name"])
    glossy_box(ctx, 16, 60, w - 32, 380, 18, swatch("white"), border=3, gloss=False)
    draw_text(ctx, "スタッフ", w / 2, 90, 24, fill=WHITE, outline=rgb(190, 30, 110))
    roles = [("企画", "ティンク工房"), ("プログラム", "ティンク工房 開発チーム"),
             ("グラフィック", "ティンク工房 デザインチーム"), ("サウンド", "ティンク工房 サウンドチーム"),
             ("テスト", "ティンク工房 品質チーム"), ("スペシャルサンクス", "遊んでくれたみなさん")]
    y = 140
    for role, who in roles:
        draw_text(ctx, role, w / 2, y, 12, fill=rgb(246, 72, 156), shadow=False)
        draw_text(ctx, who, w / 2, y + 20, 15, fill=PURPLE, shadow=False, maxw=w - 60)
        y += 50
    mascot(ctx, w - 50, 462, 14, "happy")


# --- my-coin cut-ins (rarity 3 and 4) --------------------------------------------------------

@recipe("cutin_band")
def cutin_band(ctx, w, h, row, scale):
    """Cut-in picture 1: a slanted band across the screen with the my-coin large on it."""
    rarity, skill = (int(v) for v in row["style"].split("/"))
    sw = swatch("gold" if rarity == 4 else "pink")
    ctx.move_to(0, 18)
    ctx.line_to(w, 4)
    ctx.line_to(w, h - 18)
    ctx.line_to(0, h - 4)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, sw[0], sw[1]))
    ctx.fill_preserve()
    ctx.set_line_width(4)
    ctx.set_source_rgb(1, 1, 1)
    ctx.stroke()
    rng = rng_for(row["name"])
    ctx.set_source_rgba(1, 1, 1, 0.5)
    for _ in range(14):  # speed lines
        y = rng.uniform(24, h - 24)
        x = rng.uniform(0, w * 0.5)
        ctx.rectangle(x, y, rng.uniform(30, 90), 2)
        ctx.fill()
    d = h - 20
    ctx.save()
    ctx.translate(w * 0.62 - d / 2, 10)
    coins.mycoin(ctx, d, rarity, skill, int(row["text"]), icons.skill_icon)
    ctx.restore()
    draw_text(ctx, "スキル発動！", w * 0.28, h / 2, 26, fill=WHITE, outline=sw[2])
    sparkle(ctx, w * 0.9, h * 0.25, 10)


@recipe("cutin_side")
def cutin_side(ctx, w, h, row, scale):
    """Cut-in picture 2: the mascot cheering from the side of the screen."""
    rounded(ctx, 6, 4, w - 12, 44, 14)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill_preserve()
    ctx.set_line_width(2.5)
    ctx.set_source_rgb(*rgb(246, 72, 156))
    ctx.stroke()
    draw_text(ctx, "いっけー！", w / 2, 26, 18, fill=rgb(246, 72, 156), maxw=w - 20)
    mascot(ctx, w / 2, h * 0.68, w * 0.28, "excited")
