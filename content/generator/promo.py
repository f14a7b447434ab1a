"""Pictures for the game's promotion server, at their exact pixel sizes: the three frames of
the cycling feature button, the two wide pictures and the ticker's icon."""
import math
import os

import cairo

import coins
import icons
import pngio
from pictures import mascot
from style import PURPLE, WHITE, draw_text, glossy_box, rgb, sparkle, swatch, vgrad


def _card(ctx, w, h, style, top, bottom):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgrad(0, h, top, bottom))
    ctx.fill()
    for i in range(12):
        a = 2 * math.pi * i / 12
        ctx.move_to(w * 0.8, h * 0.5)
        ctx.arc(w * 0.8, h * 0.5, w, a, a + math.pi / 12)
        ctx.close_path()
    ctx.set_source_rgba(1, 1, 1, 0.15)
    ctx.fill()
    ctx.rectangle(2, 2, w - 4, h - 4)
    ctx.set_line_width(4)
    ctx.set_source_rgb(*swatch(style)[1])
    ctx.stroke()


def banner(n):
    w, h = 300, 100
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surf)
    if n == 1:
        _card(ctx, w, h, "pink", rgb(255, 220, 240), rgb(255, 170, 214))
        for k, v in enumerate((1, 5, 10)):
            ctx.save()
            ctx.translate(190 + k * 30, 22 + (k % 2) * 24)
            coins.yen(ctx, 40, v)
            ctx.restore()
        ctx.move_to(210, 50)
        ctx.line_to(270, 62)
        ctx.set_line_width(6)
        ctx.set_source_rgba(*rgb(246, 72, 156), 0.6)
        ctx.stroke()
        draw_text(ctx, "コインをつなげて", 100, 36, 20, fill=WHITE, outline=rgb(190, 30, 110))
        draw_text(ctx, "チャリーン！", 100, 66, 26, fill=rgb(255, 240, 120), outline=rgb(190, 30, 110))
    elif n == 2:
        _card(ctx, w, h, "purple", rgb(236, 220, 255), rgb(190, 150, 250))
        mascot(ctx, 245, 55, 26, "excited")
        draw_text(ctx, "マイコインの", 110, 34, 19, fill=WHITE, outline=rgb(90, 30, 150))
        draw_text(ctx, "スキルで大量ゲット！", 115, 66, 21, fill=rgb(255, 240, 120),
                  outline=rgb(90, 30, 150), maxw=210)
    else:
        _card(ctx, w, h, "green", rgb(220, 250, 210), rgb(160, 230, 150))
        icons.trophy(ctx, 250, 50, 32)
        draw_text(ctx, "スタンプラリーで", 110, 34, 20, fill=WHITE, outline=rgb(20, 120, 40))
        draw_text(ctx, "ごほうびゲット！", 110, 66, 24, fill=rgb(255, 240, 120), outline=rgb(20, 120, 40))
    return pngio.from_cairo(surf)


def wide(kind):
    w, h = 560, 160
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surf)
    if kind == "title":
        _card(ctx, w, h, "pink", rgb(255, 214, 236), rgb(210, 180, 255))
        for k, v in enumerate((500, 100, 50, 10, 5, 1)):
            ctx.save()
            ctx.translate(20 + k * 88, 96 + (k % 2) * 10)
            coins.yen(ctx, 52, v)
            ctx.restore()
        glossy_box(ctx, 80, 14, 400, 72, 36, swatch("yellow"), border=3)
        draw_text(ctx, "ティンクティンク", 280, 50, 44, fill=rgb(246, 72, 156), outline=WHITE)
    else:
        _card(ctx, w, h, "orange", rgb(255, 240, 200), rgb(255, 190, 150))
        draw_text(ctx, "ハイスコアをねらえ！", 250, 62, 40, fill=rgb(255, 240, 120),
                  outline=rgb(200, 70, 0))
        draw_text(ctx, "あなたの記録はどこまで伸びる？", 250, 118, 20, fill=PURPLE)
        mascot(ctx, 490, 80, 40, "happy")
    sparkle(ctx, w * 0.93, h * 0.2, 12)
    sparkle(ctx, w * 0.06, h * 0.25, 9)
    return pngio.from_cairo(surf)


def ticker_icon():
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, 48, 48)
    ctx = cairo.Context(surf)
    glossy_box(ctx, 1, 1, 46, 45, 12, swatch("pink"), border=2)
    mascot(ctx, 24, 24, 12, "happy")
    return pngio.from_cairo(surf)


def write_all(out):
    os.makedirs(out, exist_ok=True)
    for n in (1, 2, 3):
        pngio.write(os.path.join(out, f"banner_{n}.png"), banner(n))
    pngio.write(os.path.join(out, "picture_title.png"), wide("title"))
    pngio.write(os.path.join(out, "picture_result.png"), wide("result"))
    pngio.write(os.path.join(out, "ticker_icon.png"), ticker_icon())
