"""Picture recipes, one function per manifest kind. render(row, scale) draws a row of
manifest.tsv at a resolution factor and returns straight RGBA pixels."""
import hashlib
import math
import random

import cairo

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
