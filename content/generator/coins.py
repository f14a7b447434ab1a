"""Coins: the six yen coins, the 147 collector coins, the 94 my-coins, and the dome normal map
they share. Every coin is drawn in a d x d box (points); its centre is the box's centre."""
import colorsys
import math

import cairo
import numpy as np

from style import PURPLE, draw_text, heart, mix, rgb, sparkle, star

# value -> (face light, face dark, hole radius as a share of the diameter)
YEN = {
    1: (rgb(246, 247, 250), rgb(176, 181, 190), 0.0),
    5: (rgb(250, 216, 120), rgb(184, 132, 36), 0.105),
    10: (rgb(236, 150, 96), rgb(146, 72, 34), 0.0),
    50: (rgb(240, 242, 246), rgb(150, 156, 168), 0.095),
    100: (rgb(224, 227, 235), rgb(116, 122, 138), 0.0),
    500: (rgb(253, 236, 164), rgb(208, 178, 86), 0.0),
}
# value -> (type size of the numeral as a share of the diameter, its centre below the coin's
# centre as a share of the face's radius, how far its metal is darkened from the face's dark
# tone towards black). The numeral is the same metal toned darker, as in the struck relief of a
# worn coin, so that its luminance differs from the face's by 3:1 or more: a player who cannot
# tell silver, brass and bronze apart still reads the value.
NUMERAL = {1: (0.56, 0.12, 0.38), 5: (0.3, 0.58, 0.38), 10: (0.44, 0.02, 0.36),
           50: (0.26, -0.62, 0.7), 100: (0.38, 0.02, 0.32), 500: (0.36, 0.02, 0.52)}


def yen_face_radius(d, value):
    """Radius of the face inside the rim of a yen coin drawn d points wide."""
    return (d / 2 - 0.5) * (1 - (0.14 if value == 500 else 0.12))


def _disc(ctx, cx, cy, r, light, dark, rim=0.1):
    """A metal disc: dark edge, raised rim band, face lit from the upper left."""
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source_rgb(*mix(dark, (0, 0, 0), 0.25))
    ctx.fill()
    g = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
    g.add_color_stop_rgb(0, *mix(light, (1, 1, 1), 0.4))
    g.add_color_stop_rgb(0.5, *light)
    g.add_color_stop_rgb(1, *dark)
    ctx.arc(cx, cy, r * 0.965, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    fr = r * (1 - rim)
    g = cairo.RadialGradient(cx - fr * 0.35, cy - fr * 0.45, fr * 0.05, cx, cy, fr * 1.05)
    g.add_color_stop_rgb(0, *mix(light, (1, 1, 1), 0.35))
    g.add_color_stop_rgb(0.6, *mix(light, dark, 0.25))
    g.add_color_stop_rgb(1, *mix(light, dark, 0.55))
    ctx.arc(cx, cy, fr, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    # inner edge of the rim: shadow at the top left, light at the bottom right (it is sunken)
    g = cairo.LinearGradient(cx - fr, cy - fr, cx + fr, cy + fr)
    g.add_color_stop_rgba(0, *mix(dark, (0, 0, 0), 0.3), 0.8)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.8)
    ctx.arc(cx, cy, fr, 0, 2 * math.pi)
    ctx.set_line_width(max(0.6, r * 0.04))
    ctx.set_source(g)
    ctx.stroke()
    return fr


def _emboss(ctx, draw_path, light, dark, depth, shade=0.42, body=None):
    """Raised relief: a dark edge below right, a light edge above left, then the body (by default
    the face's own metal, shade of the way from light to dark)."""
    for dx, col, a in ((depth, mix(dark, (0, 0, 0), 0.3), 0.7), (-depth * 0.7, (1, 1, 1), 0.8)):
        ctx.save()
        ctx.translate(dx, dx)
        draw_path()
        ctx.set_source_rgba(*col, a)
        ctx.fill()
        ctx.restore()
    draw_path()
    ctx.set_source_rgb(*(body or mix(light, dark, shade)))
    ctx.fill()


def _numeral_path(ctx, text, cx, cy, size):
    """A function that adds the outline of text centred on (cx, cy) to ctx's path."""
    from style import layout
    from gi.repository import PangoCairo, Pango
    lay = layout(ctx, text, size)
    _, lg = lay.get_extents()
    w, h = lg.width / Pango.SCALE, lg.height / Pango.SCALE

    def path():
        ctx.move_to(cx - w / 2, cy - h / 2)
        PangoCairo.layout_path(ctx, lay)
    return path


def _numeral(ctx, text, cx, cy, size, light, dark):
    _emboss(ctx, _numeral_path(ctx, text, cx, cy, size), light, dark, max(0.35, size * 0.05))


def _yen_numeral_path(ctx, d, value):
    size, dy, _ = NUMERAL[value]
    return _numeral_path(ctx, str(value), d / 2, d / 2 + yen_face_radius(d, value) * dy, d * size)


def numeral_relief(d, value):
    """How far (points) the light and dark edges of a yen coin's raised numeral reach."""
    return max(0.35, d * NUMERAL[value][0] * 0.05)


def _yen_numeral(ctx, d, value, light, dark):
    _emboss(ctx, _yen_numeral_path(ctx, d, value), light, dark, numeral_relief(d, value),
            body=mix(dark, (0, 0, 0), NUMERAL[value][2]))


def yen_numeral_mask(d, value, scale):
    """Coverage (0..1, rows of pixels) of the yen coin's numeral alone, as drawn at scale in a
    coin picture d points wide: where the content test looks for the numeral and its face."""
    px = max(1, round(d * scale))
    surf = cairo.ImageSurface(cairo.FORMAT_A8, px, px)
    ctx = cairo.Context(surf)
    ctx.scale(scale, scale)
    _yen_numeral_path(ctx, d, value)()
    ctx.fill()
    surf.flush()
    buf = np.frombuffer(surf.get_data(), np.uint8).reshape(px, surf.get_stride())[:, :px]
    return buf / 255.0


def _petals(ctx, cx, cy, r_in, r_out, n, width):
    for i in range(n):
        a = 2 * math.pi * i / n
        ctx.save()
        ctx.translate(cx + math.cos(a) * (r_in + r_out) / 2, cy + math.sin(a) * (r_in + r_out) / 2)
        ctx.rotate(a)
        ctx.scale((r_out - r_in) / 2, width)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()


def yen(ctx, d, value):
    light, dark, hole = YEN[value]
    cx = cy = d / 2
    r = d / 2 - 0.5
    fr = _disc(ctx, cx, cy, r, light, dark, 1 - yen_face_radius(d, value) / r)
    depth = max(0.35, d * 0.012)
    if value == 500:  # a beaded ring inside the rim
        for i in range(36):
            a = 2 * math.pi * i / 36
            ctx.arc(cx + math.cos(a) * fr * 0.9, cy + math.sin(a) * fr * 0.9, fr * 0.035, 0, 2 * math.pi)
        ctx.set_source_rgba(*mix(dark, (0, 0, 0), 0.1), 0.7)
        ctx.fill()
    if value == 10:  # a ring of short teeth
        for i in range(48):
            a = 2 * math.pi * i / 48
            ctx.move_to(cx + math.cos(a) * fr * 0.86, cy + math.sin(a) * fr * 0.86)
            ctx.line_to(cx + math.cos(a) * fr * 0.95, cy + math.sin(a) * fr * 0.95)
        ctx.set_line_width(max(0.4, d * 0.012))
        ctx.set_source_rgba(*dark, 0.6)
        ctx.stroke()
    if hole:
        hr = d * hole
        if value == 5:  # rice-ear lines round the hole
            for i in range(16):
                a = 2 * math.pi * i / 16
                ctx.move_to(cx + math.cos(a) * hr * 1.5, cy + math.sin(a) * hr * 1.5)
                ctx.line_to(cx + math.cos(a) * hr * 2.3, cy + math.sin(a) * hr * 2.3)
            ctx.set_line_width(max(0.5, d * 0.02))
            ctx.set_line_cap(cairo.LINE_CAP_ROUND)
            ctx.set_source_rgba(*dark, 0.75)
            ctx.stroke()
        else:  # chrysanthemum round the hole, the value above it
            _emboss(ctx, lambda: _petals(ctx, cx, cy, hr * 1.4, hr * 3.3, 12, hr * 0.5),
                    light, dark, depth, 0.5)
        # the hole, with a bevelled edge
        ctx.arc(cx, cy, hr + max(0.6, d * 0.02), 0, 2 * math.pi)
        ctx.set_source_rgb(*mix(dark, (0, 0, 0), 0.2))
        ctx.fill()
        ctx.set_operator(cairo.OPERATOR_CLEAR)
        ctx.arc(cx, cy, hr, 0, 2 * math.pi)
        ctx.fill()
        ctx.set_operator(cairo.OPERATOR_OVER)
    else:
        if value == 1:  # a sapling: stem and two leaves above the numeral
            def leaves():
                for s in (-1, 1):
                    ctx.save()
                    ctx.translate(cx + s * fr * 0.2, cy - fr * 0.42)
                    ctx.rotate(s * 0.7)
                    ctx.scale(fr * 0.22, fr * 0.1)
                    ctx.arc(0, 0, 1, 0, 2 * math.pi)
                    ctx.restore()
            _emboss(ctx, leaves, light, dark, depth)
        if value == 100:  # cherry blossoms
            for k, (ox, oy, s) in enumerate(((-0.5, -0.45, 0.2), (0.45, -0.5, 0.17), (0.52, 0.42, 0.15))):
                _emboss(ctx, lambda ox=ox, oy=oy, s=s: _petals(ctx, cx + fr * ox, cy + fr * oy, 0,
                                                               fr * s, 5, fr * s * 0.3),
                        light, dark, depth)
    _yen_numeral(ctx, d, value, light, dark)
    # a soft specular glint
    g = cairo.RadialGradient(cx - r * 0.42, cy - r * 0.5, 0, cx - r * 0.42, cy - r * 0.5, r * 0.55)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.55)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()


# ---- collector coins -----------------------------------------------------------------------

METALS = [  # (light, dark)
    (rgb(255, 232, 120), rgb(196, 138, 20)),   # gold
    (rgb(238, 240, 248), rgb(140, 146, 166)),  # silver
    (rgb(246, 170, 120), rgb(160, 80, 40)),    # copper
    (rgb(255, 196, 214), rgb(200, 90, 130)),   # rose gold
    (rgb(170, 240, 200), rgb(30, 140, 100)),   # jade
    (rgb(170, 210, 255), rgb(40, 90, 190)),    # sapphire
    (rgb(220, 190, 255), rgb(120, 60, 190)),   # amethyst
    (rgb(255, 170, 170), rgb(190, 40, 60)),    # ruby
    (rgb(200, 240, 120), rgb(100, 150, 20)),   # peridot
    (rgb(150, 236, 240), rgb(20, 130, 150)),   # aqua
    (rgb(255, 210, 150), rgb(200, 110, 20)),   # amber
    (rgb(210, 205, 200), rgb(100, 92, 86)),    # pewter
]
MOTIFS = ["star", "flower", "heart", "crown", "wave", "sun", "leaf", "diamond", "moon", "bell"]


def motif_path(ctx, motif, cx, cy, s):
    """A motif of radius about s centred on (cx, cy), as a path ready to fill."""
    if motif == "star":
        star(ctx, cx, cy + s * 0.08, s, s * 0.45)
    elif motif == "flower":
        _petals(ctx, cx, cy, s * 0.15, s, 6, s * 0.3)
        ctx.new_sub_path()
        ctx.arc(cx, cy, s * 0.28, 0, 2 * math.pi)
    elif motif == "heart":
        heart(ctx, cx, cy + s * 0.1, s * 1.15)
    elif motif == "crown":
        ctx.move_to(cx - s, cy + s * 0.6)
        ctx.line_to(cx - s, cy - s * 0.4)
        ctx.line_to(cx - s * 0.5, cy + s * 0.05)
        ctx.line_to(cx, cy - s * 0.7)
        ctx.line_to(cx + s * 0.5, cy + s * 0.05)
        ctx.line_to(cx + s, cy - s * 0.4)
        ctx.line_to(cx + s, cy + s * 0.6)
        ctx.close_path()
    elif motif == "wave":
        for k in range(3):
            y = cy - s * 0.55 + k * s * 0.55
            ctx.move_to(cx - s, y)
            ctx.curve_to(cx - s * 0.5, y - s * 0.35, cx - s * 0.2, y + s * 0.35, cx + s * 0.1, y)
            ctx.curve_to(cx + s * 0.4, y - s * 0.35, cx + s * 0.7, y + s * 0.35, cx + s, y)
            ctx.line_to(cx + s, y + s * 0.22)
            ctx.curve_to(cx + s * 0.7, y + s * 0.57, cx + s * 0.4, y - s * 0.13, cx + s * 0.1, y + s * 0.22)
            ctx.curve_to(cx - s * 0.2, y + s * 0.57, cx - s * 0.5, y - s * 0.13, cx - s, y + s * 0.22)
            ctx.close_path()
    elif motif == "sun":
        ctx.arc(cx, cy, s * 0.45, 0, 2 * math.pi)
        for i in range(12):
            a = 2 * math.pi * i / 12
            ctx.new_sub_path()
            ctx.move_to(cx + math.cos(a - 0.13) * s * 0.6, cy + math.sin(a - 0.13) * s * 0.6)
            ctx.line_to(cx + math.cos(a) * s, cy + math.sin(a) * s)
            ctx.line_to(cx + math.cos(a + 0.13) * s * 0.6, cy + math.sin(a + 0.13) * s * 0.6)
            ctx.close_path()
    elif motif == "leaf":
        ctx.move_to(cx - s * 0.8, cy + s * 0.8)
        ctx.curve_to(cx - s, cy - s * 0.6, cx + s * 0.2, cy - s, cx + s * 0.9, cy - s * 0.9)
        ctx.curve_to(cx + s, cy - s * 0.1, cx + s * 0.5, cy + s, cx - s * 0.8, cy + s * 0.8)
        ctx.close_path()
    elif motif == "diamond":
        ctx.move_to(cx, cy - s)
        ctx.line_to(cx + s * 0.75, cy - s * 0.25)
        ctx.line_to(cx, cy + s)
        ctx.line_to(cx - s * 0.75, cy - s * 0.25)
        ctx.close_path()
    elif motif == "moon":
        ctx.arc(cx, cy, s * 0.85, 0.5, 2 * math.pi - 0.5)
        ctx.arc_negative(cx + s * 0.45, cy - s * 0.1, s * 0.6, 2 * math.pi - 1.4, 1.2)
        ctx.close_path()
    elif motif == "bell":
        ctx.move_to(cx - s * 0.85, cy + s * 0.55)
        ctx.curve_to(cx - s * 0.6, cy + s * 0.3, cx - s * 0.7, cy - s * 0.85, cx, cy - s * 0.85)
        ctx.curve_to(cx + s * 0.7, cy - s * 0.85, cx + s * 0.6, cy + s * 0.3, cx + s * 0.85, cy + s * 0.55)
        ctx.close_path()
        ctx.new_sub_path()
        ctx.arc(cx, cy + s * 0.7, s * 0.18, 0, 2 * math.pi)


def collector(ctx, d, rarity, index):
    motif = MOTIFS[index % len(MOTIFS)]
    light, dark = METALS[(index // len(MOTIFS) * 5 + index) % len(METALS)]
    cx = cy = d / 2
    r = d / 2 - 0.5
    if rarity == 4:  # a gold crown of rays behind the rarest coins
        for i in range(16):
            a = 2 * math.pi * i / 16 + 0.1
            ctx.move_to(cx + math.cos(a - 0.1) * r * 0.9, cy + math.sin(a - 0.1) * r * 0.9)
            ctx.line_to(cx + math.cos(a) * r, cy + math.sin(a) * r)
            ctx.line_to(cx + math.cos(a + 0.1) * r * 0.9, cy + math.sin(a + 0.1) * r * 0.9)
        ctx.set_source_rgb(1.0, 0.8, 0.2)
        ctx.fill()
        r *= 0.9
    rim = {1: 0.1, 2: 0.13, 3: 0.15, 4: 0.16}[rarity]
    if rarity >= 3:  # the rim itself in gold, the face in the coin's metal
        fr = _disc(ctx, cx, cy, r, rgb(255, 230, 120), rgb(190, 130, 20), rim)
        g = cairo.RadialGradient(cx - fr * 0.35, cy - fr * 0.45, fr * 0.05, cx, cy, fr)
        g.add_color_stop_rgb(0, *mix(light, (1, 1, 1), 0.4))
        g.add_color_stop_rgb(1, *mix(light, dark, 0.5))
        ctx.arc(cx, cy, fr * 0.97, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
    else:
        fr = _disc(ctx, cx, cy, r, light, dark, rim)
    if rarity >= 2:  # a second ring
        ctx.arc(cx, cy, fr * 0.86, 0, 2 * math.pi)
        ctx.set_line_width(max(0.5, d * 0.02))
        ctx.set_source_rgba(*dark, 0.7)
        ctx.stroke()
    if rarity >= 3:  # beads
        n = 20 if rarity == 3 else 28
        for i in range(n):
            a = 2 * math.pi * i / n
            ctx.arc(cx + math.cos(a) * fr * 0.93, cy + math.sin(a) * fr * 0.93, fr * 0.04, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, 0.85)
        ctx.fill()
    # background pattern by index: dots, rays or stripes, faint
    pat = (index // 3) % 3
    ctx.save()
    ctx.arc(cx, cy, fr * 0.82, 0, 2 * math.pi)
    ctx.clip()
    ctx.set_source_rgba(*dark, 0.18)
    if pat == 0:
        step = fr * 0.28
        for yy in np.arange(cy - fr, cy + fr, step):
            for xx in np.arange(cx - fr, cx + fr, step):
                ctx.arc(xx, yy, step * 0.16, 0, 2 * math.pi)
                ctx.fill()
    elif pat == 1:
        for i in range(24):
            a = 2 * math.pi * i / 24
            if i % 2 == 0:
                ctx.move_to(cx, cy)
                ctx.arc(cx, cy, fr, a, a + math.pi / 24)
                ctx.close_path()
        ctx.fill()
    else:
        ctx.set_line_width(fr * 0.08)
        for k in range(-6, 7):
            ctx.move_to(cx + k * fr * 0.3 - fr, cy + fr)
            ctx.line_to(cx + k * fr * 0.3 + fr, cy - fr)
        ctx.stroke()
    ctx.restore()
    _emboss(ctx, lambda: motif_path(ctx, motif, cx, cy - fr * 0.1, fr * 0.48), light, dark,
            max(0.35, d * 0.015), 0.62)
    if rarity == 4:  # a gem in the middle of the motif
        g = cairo.RadialGradient(cx - fr * 0.04, cy - fr * 0.16, 0, cx, cy - fr * 0.1, fr * 0.16)
        g.add_color_stop_rgb(0, 1, 0.9, 1)
        g.add_color_stop_rgb(1, 0.9, 0.1, 0.5)
        ctx.arc(cx, cy - fr * 0.1, fr * 0.14, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
    # the catalogue number at the bottom
    _numeral(ctx, str(index), cx, cy + fr * 0.6, d * 0.16, light, dark)
    g = cairo.RadialGradient(cx - r * 0.42, cy - r * 0.5, 0, cx - r * 0.42, cy - r * 0.5, r * 0.6)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.5)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    if rarity >= 3:
        sparkle(ctx, cx + r * 0.62, cy - r * 0.62, d * 0.1)
        if rarity == 4:
            sparkle(ctx, cx - r * 0.7, cy + r * 0.45, d * 0.07)


# ---- my-coins ------------------------------------------------------------------------------

def mycoin(ctx, d, rarity, skill, index, draw_skill_icon):
    """A my-coin: a bright enamel face in its own colour and pattern, the skill's icon in the
    middle, a rim that grows richer with rarity, and its number."""
    hue = (index * 0.618034) % 1.0
    face_l = colorsys.hsv_to_rgb(hue, 0.35, 1.0)
    face_d = colorsys.hsv_to_rgb(hue, 0.85, 0.85)
    cx = cy = d / 2
    r = d / 2 - 0.5
    if rarity == 4:
        for i in range(12):
            a = 2 * math.pi * i / 12
            star(ctx, cx + math.cos(a) * r * 0.93, cy + math.sin(a) * r * 0.93, r * 0.1, r * 0.04)
        ctx.set_source_rgb(1, 0.85, 0.3)
        ctx.fill()
        r *= 0.9
    rims = {1: (rgb(250, 250, 255), rgb(180, 170, 210)), 2: (rgb(240, 244, 252), rgb(130, 140, 170)),
            3: (rgb(255, 232, 120), rgb(196, 138, 20)), 4: (rgb(255, 200, 240), rgb(150, 60, 200))}
    rl, rd = rims[rarity]
    fr = _disc(ctx, cx, cy, r, rl, rd, 0.13 if rarity < 3 else 0.16)
    if rarity == 4:  # rainbow rim
        for i in range(36):
            a0, a1 = 2 * math.pi * i / 36, 2 * math.pi * (i + 1) / 36 + 0.01
            ctx.arc(cx, cy, r * 0.93, a0, a1)
            ctx.arc_negative(cx, cy, fr * 1.02, a1, a0)
            ctx.close_path()
            ctx.set_source_rgba(*colorsys.hsv_to_rgb(i / 36, 0.55, 1.0), 0.85)
            ctx.fill()
    g = cairo.RadialGradient(cx - fr * 0.3, cy - fr * 0.4, fr * 0.05, cx, cy, fr)
    g.add_color_stop_rgb(0, *face_l)
    g.add_color_stop_rgb(1, *face_d)
    ctx.arc(cx, cy, fr * 0.97, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    ctx.save()
    ctx.arc(cx, cy, fr * 0.97, 0, 2 * math.pi)
    ctx.clip()
    ctx.set_source_rgba(1, 1, 1, 0.28)
    pat = index % 4
    if pat == 0:  # polka dots
        step = fr * 0.36
        for j, yy in enumerate(np.arange(cy - fr, cy + fr + step, step)):
            for xx in np.arange(cx - fr + (j % 2) * step / 2, cx + fr + step, step):
                ctx.arc(xx, yy, step * 0.18, 0, 2 * math.pi)
                ctx.fill()
    elif pat == 1:  # stripes
        ctx.set_line_width(fr * 0.14)
        for k in range(-6, 7):
            ctx.move_to(cx + k * fr * 0.34 - fr, cy - fr)
            ctx.line_to(cx + k * fr * 0.34 + fr, cy + fr)
        ctx.stroke()
    elif pat == 2:  # checks
        step = fr * 0.4
        for j, yy in enumerate(np.arange(cy - fr, cy + fr, step)):
            for i, xx in enumerate(np.arange(cx - fr, cx + fr, step)):
                if (i + j) % 2 == 0:
                    ctx.rectangle(xx, yy, step, step)
        ctx.fill()
    else:  # rays
        for i in range(0, 16, 2):
            a = 2 * math.pi * i / 16
            ctx.move_to(cx, cy)
            ctx.arc(cx, cy, fr, a, a + math.pi / 8)
            ctx.close_path()
        ctx.fill()
    ctx.restore()
    # the skill icon on a white medallion
    ctx.arc(cx, cy - fr * 0.08, fr * 0.56, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.92)
    ctx.fill_preserve()
    ctx.set_line_width(max(0.5, d * 0.02))
    ctx.set_source_rgb(*face_d)
    ctx.stroke()
    draw_skill_icon(ctx, skill, cx, cy - fr * 0.08, fr * 0.42)
    from style import draw_text as dt
    dt(ctx, str(index), cx, cy + fr * 0.7, d * 0.17, fill=(1, 1, 1), outline=face_d,
       outline_w=max(0.6, d * 0.025), shadow=False)
    g = cairo.RadialGradient(cx - r * 0.42, cy - r * 0.5, 0, cx - r * 0.42, cy - r * 0.5, r * 0.6)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.5)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    if rarity >= 3:
        sparkle(ctx, cx + r * 0.6, cy - r * 0.62, d * 0.11)


# ---- normal maps ---------------------------------------------------------------------------

def dome_normals(pw, ph):
    """Tangent-space normals of a coin (x right, y up, z out; encoded n * 0.5 + 0.5): a low dome
    over the face and a steep bevel on the last 12 % of the radius. Alpha follows the disc."""
    ys, xs = np.mgrid[0:ph, 0:pw].astype(np.float64)
    cx, cy = pw / 2, ph / 2
    R = min(pw, ph) / 2
    dx, dy = (xs + 0.5 - cx) / R, -(ys + 0.5 - cy) / R
    rho = np.sqrt(dx * dx + dy * dy)
    slope = np.where(rho < 0.86, 0.25 * rho, 0.25 * 0.86 + (rho - 0.86) * 5.0)
    slope = np.minimum(slope, 3.0)
    safe = np.maximum(rho, 1e-6)
    nx, ny = slope * dx / safe, slope * dy / safe
    n = np.stack([nx, ny, np.ones_like(nx)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    out = np.empty((ph, pw, 4), np.uint8)
    out[..., :3] = np.clip(np.round((n * 0.5 + 0.5) * 255), 0, 255).astype(np.uint8)
    edge = np.clip((1.0 - rho) * R + 0.5, 0, 1)
    out[..., 3] = np.round(edge * 255).astype(np.uint8)
    return out


def height_normals(alpha, strength, blur_px):
    """Normals from a height field (a blurred alpha, so edges round off), x right, y up."""
    h = alpha.astype(np.float64) / 255.0
    k = max(1, int(blur_px))
    for axis in (0, 1):  # a box blur three times is close to a Gaussian
        for _ in range(3):
            c = np.cumsum(np.pad(h, [(k, k) if a == axis else (0, 0) for a in (0, 1)], mode="edge"),
                          axis=axis)
            if axis == 0:
                h = (c[2 * k:] - np.concatenate([np.zeros((1, c.shape[1])), c[:-2 * k - 1]]))[: h.shape[0]] / (2 * k + 1)
            else:
                h = (c[:, 2 * k:] - np.concatenate([np.zeros((c.shape[0], 1)), c[:, :-2 * k - 1]], axis=1))[:, : h.shape[1]] / (2 * k + 1)
    gy, gx = np.gradient(h)
    n = np.stack([-gx * strength, gy * strength, np.ones_like(h)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    out = np.empty(alpha.shape + (4,), np.uint8)
    out[..., :3] = np.clip(np.round((n * 0.5 + 0.5) * 255), 0, 255).astype(np.uint8)
    out[..., 3] = alpha
    return out
