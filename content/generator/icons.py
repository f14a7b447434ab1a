"""Small icons drawn as paths: the skills' marks, hearts, candies, arrows and the like.
Each takes a centre (cx, cy) and a radius-like size s, in points."""
import math

import cairo

from style import PURPLE, WHITE, draw_text, heart, mix, rgb, rounded, star, swatch, vgrad


def _fill_outline(ctx, fill, outline, lw):
    if isinstance(fill, cairo.Pattern):
        ctx.set_source(fill)
    else:
        ctx.set_source_rgb(*fill)
    ctx.fill_preserve()
    ctx.set_line_width(lw)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_source_rgb(*outline)
    ctx.stroke()


def bomb(ctx, cx, cy, s):
    ctx.arc(cx - s * 0.1, cy + s * 0.12, s * 0.68, 0, 2 * math.pi)
    g = cairo.RadialGradient(cx - s * 0.35, cy - s * 0.15, s * 0.05, cx, cy, s * 0.8)
    g.add_color_stop_rgb(0, 0.55, 0.5, 0.7)
    g.add_color_stop_rgb(1, 0.12, 0.08, 0.2)
    _fill_outline(ctx, g, rgb(40, 20, 60), s * 0.06)
    ctx.move_to(cx + s * 0.3, cy - s * 0.4)
    ctx.curve_to(cx + s * 0.5, cy - s * 0.8, cx + s * 0.7, cy - s * 0.6, cx + s * 0.75, cy - s * 0.85)
    ctx.set_line_width(s * 0.12)
    ctx.set_source_rgb(0.6, 0.4, 0.2)
    ctx.stroke()
    star(ctx, cx + s * 0.78, cy - s * 0.88, s * 0.28, s * 0.12, 6)
    ctx.set_source_rgb(1, 0.7, 0.1)
    ctx.fill()


def clock(ctx, cx, cy, s, face=(1, 1, 1), ring=None):
    ring = ring or rgb(56, 150, 240)
    ctx.arc(cx, cy, s * 0.85, 0, 2 * math.pi)
    _fill_outline(ctx, face, ring, s * 0.2)
    ctx.move_to(cx, cy)
    ctx.line_to(cx, cy - s * 0.55)
    ctx.move_to(cx, cy)
    ctx.line_to(cx + s * 0.38, cy + s * 0.1)
    ctx.set_line_width(s * 0.14)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_source_rgb(*PURPLE)
    ctx.stroke()


def up_arrow(ctx, cx, cy, s, col=None):
    col = col or rgb(252, 128, 40)
    ctx.move_to(cx, cy - s)
    ctx.line_to(cx + s * 0.8, cy - s * 0.1)
    ctx.line_to(cx + s * 0.35, cy - s * 0.1)
    ctx.line_to(cx + s * 0.35, cy + s * 0.85)
    ctx.line_to(cx - s * 0.35, cy + s * 0.85)
    ctx.line_to(cx - s * 0.35, cy - s * 0.1)
    ctx.line_to(cx - s * 0.8, cy - s * 0.1)
    ctx.close_path()
    _fill_outline(ctx, vgrad(cy - s, cy + s, rgb(255, 230, 110), col), mix(col, (0, 0, 0), 0.3), s * 0.1)


def exchange(ctx, cx, cy, s, col=None):
    col = col or rgb(56, 150, 240)
    for sgn in (1, -1):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(0 if sgn == 1 else math.pi)
        ctx.new_path()
        ctx.arc(0, 0, s * 0.62, math.pi * 1.05, math.pi * 1.85)
        ctx.set_line_width(s * 0.26)
        ctx.set_source_rgb(*col)
        ctx.stroke()
        a = math.pi * 1.85
        x, y = math.cos(a) * s * 0.62, math.sin(a) * s * 0.62
        ctx.move_to(x + s * 0.3, y - s * 0.05)
        ctx.line_to(x - s * 0.12, y - s * 0.32)
        ctx.line_to(x - s * 0.02, y + s * 0.3)
        ctx.close_path()
        ctx.fill()
        ctx.restore()


def mini_coin(ctx, cx, cy, s, text=None):
    ctx.arc(cx, cy, s, 0, 2 * math.pi)
    g = cairo.RadialGradient(cx - s * 0.3, cy - s * 0.4, s * 0.1, cx, cy, s)
    g.add_color_stop_rgb(0, 1.0, 0.95, 0.6)
    g.add_color_stop_rgb(1, 0.93, 0.62, 0.08)
    _fill_outline(ctx, g, rgb(170, 100, 0), max(0.5, s * 0.1))
    ctx.arc(cx, cy, s * 0.7, 0, 2 * math.pi)
    ctx.set_line_width(max(0.4, s * 0.08))
    ctx.set_source_rgba(0.75, 0.45, 0.0, 0.7)
    ctx.stroke()
    if text:
        draw_text(ctx, text, cx, cy, s * (1.0 if len(text) < 3 else 0.75), fill=rgb(150, 80, 0),
                  outline=None, shadow=False)


def stick(ctx, x0, y0, x1, y1, width):
    """A chocolate-dipped biscuit stick from (x0, y0) (plain end) to (x1, y1)."""
    ang = math.atan2(y1 - y0, x1 - x0)
    length = math.hypot(x1 - x0, y1 - y0)
    ctx.save()
    ctx.translate(x0, y0)
    ctx.rotate(ang)
    rounded(ctx, 0, -width / 2, length, width, width / 2)
    ctx.set_source(vgrad(-width / 2, width / 2, rgb(250, 214, 150), rgb(200, 140, 70)))
    ctx.fill()
    rounded(ctx, length * 0.3, -width / 2 - 0.3, length * 0.7, width + 0.6, width / 2)
    ctx.set_source(vgrad(-width / 2, width / 2, rgb(140, 80, 50), rgb(70, 34, 20)))
    ctx.fill()
    ctx.set_source_rgba(1, 1, 1, 0.35)
    rounded(ctx, length * 0.33, -width * 0.35, length * 0.6, width * 0.22, width * 0.11)
    ctx.fill()
    ctx.restore()


def whistle(ctx, cx, cy, s):
    ctx.arc(cx + s * 0.15, cy + s * 0.15, s * 0.55, 0, 2 * math.pi)
    ctx.new_sub_path()
    rounded(ctx, cx - s * 0.95, cy - s * 0.4, s * 1.1, s * 0.5, s * 0.15)
    _fill_outline(ctx, vgrad(cy - s, cy + s, rgb(255, 236, 120), rgb(240, 150, 20)), rgb(170, 90, 0),
                  s * 0.09)
    ctx.arc(cx + s * 0.15, cy + s * 0.15, s * 0.2, 0, 2 * math.pi)
    ctx.set_source_rgb(0.55, 0.3, 0.0)
    ctx.fill()
    for k in range(3):
        a = -math.pi * 0.75 + k * 0.35
        ctx.move_to(cx - s * 0.9 + math.cos(a) * s * 0.25, cy - s * 0.55 + math.sin(a) * s * 0.25)
        ctx.line_to(cx - s * 0.9 + math.cos(a) * s * 0.5, cy - s * 0.55 + math.sin(a) * s * 0.5)
    ctx.set_line_width(s * 0.1)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_source_rgb(*PURPLE)
    ctx.stroke()


def burst(ctx, cx, cy, s, col):
    star(ctx, cx, cy, s, s * 0.55, 10, 0)
    _fill_outline(ctx, vgrad(cy - s, cy + s, rgb(255, 240, 150), col), mix(col, (0, 0, 0), 0.3), s * 0.08)


def skill_icon(ctx, skill, cx, cy, s):
    """The icon that stands for a skill on marks and my-coins."""
    if skill == 1:
        bomb(ctx, cx, cy, s)
    elif skill == 2:
        clock(ctx, cx, cy, s)
        draw_text(ctx, "+", cx + s * 0.65, cy + s * 0.6, s * 0.9, fill=rgb(64, 190, 84),
                  outline=WHITE, outline_w=s * 0.1, shadow=False)
    elif skill == 3:
        up_arrow(ctx, cx, cy, s)
    elif skill == 4:
        exchange(ctx, cx, cy, s)
    elif 5 <= skill <= 10:
        v = ["1", "5", "10", "50", "100", "500"][skill - 5]
        mini_coin(ctx, cx, cy, s * 0.85, v)
    elif skill in (11, 12, 14, 15):
        if skill == 11:
            stick(ctx, cx, cy + s, cx, cy - s, s * 0.34)
        elif skill == 12:
            stick(ctx, cx - s, cy, cx + s, cy, s * 0.34)
        elif skill == 14:
            stick(ctx, cx, cy + s, cx, cy - s, s * 0.3)
            stick(ctx, cx - s, cy, cx + s, cy, s * 0.3)
        else:
            k = s * 0.72
            stick(ctx, cx - k, cy + k, cx + k, cy - k, s * 0.3)
            stick(ctx, cx - k, cy - k, cx + k, cy + k, s * 0.3)
    elif skill == 13:
        burst(ctx, cx, cy, s, rgb(246, 72, 156))
        ctx.arc(cx, cy, s * 0.28, 0, 2 * math.pi)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
    elif skill == 18:
        rounded(ctx, cx - s * 0.75, cy - s * 0.75, s * 1.5, s * 1.5, s * 0.35)
        _fill_outline(ctx, (1, 1, 1), rgb(246, 72, 156), s * 0.14)
        for dx, dy in ((-0.35, -0.35), (0, 0), (0.35, 0.35), (0.35, -0.35), (-0.35, 0.35)):
            ctx.arc(cx + dx * s, cy + dy * s, s * 0.12, 0, 2 * math.pi)
            ctx.set_source_rgb(*PURPLE)
            ctx.fill()
    elif skill == 19:
        whistle(ctx, cx, cy, s)
    else:
        star(ctx, cx, cy, s, s * 0.45)
        ctx.set_source_rgb(1, 0.8, 0.2)
        ctx.fill()


def heart_icon(ctx, cx, cy, s, style):
    if style == "gold":
        top, bottom, edge = rgb(255, 240, 140), rgb(240, 160, 20), rgb(170, 90, 0)
    else:
        top, bottom, edge = rgb(255, 140, 170), rgb(236, 40, 90), rgb(160, 10, 50)
    heart(ctx, cx, cy + s * 0.1, s * 1.05)
    _fill_outline(ctx, vgrad(cy - s, cy + s, top, bottom), edge, max(0.8, s * 0.1))
    ctx.save()
    ctx.translate(cx - s * 0.38, cy - s * 0.3)
    ctx.rotate(-0.6)
    ctx.scale(s * 0.22, s * 0.13)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(1, 1, 1, 0.8)
    ctx.fill()
    if style == "gold":
        draw_text(ctx, "+", cx + s * 0.05, cy, s * 1.0, fill=WHITE, outline=edge,
                  outline_w=s * 0.08, shadow=False)


def candy(ctx, cx, cy, s, col=None):
    col = col or rgb(255, 90, 170)
    for sx in (-1, 1):
        ctx.move_to(cx + sx * s * 0.45, cy)
        ctx.line_to(cx + sx * s * 1.0, cy - s * 0.5)
        ctx.curve_to(cx + sx * s * 1.1, cy - s * 0.1, cx + sx * s * 1.1, cy + s * 0.1,
                     cx + sx * s * 1.0, cy + s * 0.5)
        ctx.close_path()
        _fill_outline(ctx, mix(col, (1, 1, 1), 0.35), mix(col, (0, 0, 0), 0.35), max(0.6, s * 0.08))
    ctx.arc(cx, cy, s * 0.58, 0, 2 * math.pi)
    _fill_outline(ctx, vgrad(cy - s, cy + s, mix(col, (1, 1, 1), 0.4), col), mix(col, (0, 0, 0), 0.35),
                  max(0.6, s * 0.08))
    ctx.save()
    ctx.arc(cx, cy, s * 0.55, 0, 2 * math.pi)
    ctx.clip()
    ctx.set_line_width(s * 0.16)
    ctx.set_source_rgba(1, 1, 1, 0.85)
    for k in range(-3, 4):
        ctx.move_to(cx + k * s * 0.35 - s, cy + s)
        ctx.line_to(cx + k * s * 0.35 + s, cy - s)
    ctx.stroke()
    ctx.restore()


def gear(ctx, cx, cy, s, col):
    n = 8
    ctx.new_path()
    for i in range(n * 2):
        a = i * math.pi / n
        r = s if i % 2 == 0 else s * 0.78
        ctx.line_to(cx + math.cos(a - 0.2) * r, cy + math.sin(a - 0.2) * r)
        ctx.line_to(cx + math.cos(a + 0.2) * r, cy + math.sin(a + 0.2) * r)
    ctx.close_path()
    ctx.new_sub_path()
    ctx.arc_negative(cx, cy, s * 0.35, 2 * math.pi, 0)
    ctx.set_source_rgb(*col)
    ctx.fill()


def lock(ctx, cx, cy, s):
    ctx.arc(cx, cy - s * 0.2, s * 0.5, math.pi, 2 * math.pi)
    ctx.set_line_width(s * 0.22)
    ctx.set_source_rgb(0.55, 0.55, 0.62)
    ctx.stroke()
    rounded(ctx, cx - s * 0.8, cy - s * 0.25, s * 1.6, s * 1.15, s * 0.25)
    _fill_outline(ctx, vgrad(cy - s * 0.2, cy + s, rgb(255, 226, 120), rgb(220, 150, 30)),
                  rgb(150, 90, 0), s * 0.1)
    ctx.arc(cx, cy + s * 0.25, s * 0.16, 0, 2 * math.pi)
    ctx.set_source_rgb(0.4, 0.25, 0.0)
    ctx.fill()


def trophy(ctx, cx, cy, s):
    gold = vgrad(cy - s, cy + s, rgb(255, 240, 150), rgb(230, 150, 20))
    ctx.move_to(cx - s * 0.7, cy - s * 0.9)
    ctx.line_to(cx + s * 0.7, cy - s * 0.9)
    ctx.curve_to(cx + s * 0.7, cy + s * 0.1, cx + s * 0.3, cy + s * 0.25, cx + s * 0.12, cy + s * 0.3)
    ctx.line_to(cx + s * 0.12, cy + s * 0.6)
    ctx.line_to(cx + s * 0.5, cy + s * 0.75)
    ctx.line_to(cx + s * 0.5, cy + s * 0.95)
    ctx.line_to(cx - s * 0.5, cy + s * 0.95)
    ctx.line_to(cx - s * 0.5, cy + s * 0.75)
    ctx.line_to(cx - s * 0.12, cy + s * 0.6)
    ctx.line_to(cx - s * 0.12, cy + s * 0.3)
    ctx.curve_to(cx - s * 0.3, cy + s * 0.25, cx - s * 0.7, cy + s * 0.1, cx - s * 0.7, cy - s * 0.9)
    ctx.close_path()
    _fill_outline(ctx, gold, rgb(160, 90, 0), s * 0.06)
    for sx in (-1, 1):
        ctx.arc(cx + sx * s * 0.72, cy - s * 0.5, s * 0.25, 0, 2 * math.pi)
        ctx.set_line_width(s * 0.1)
        ctx.set_source_rgb(0.85, 0.6, 0.1)
        ctx.stroke()
    star(ctx, cx, cy - s * 0.35, s * 0.3, s * 0.13)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()
