"""The game's TrueType font: Debian's M+ 2 Bold with the few symbols the game's texts use and
M+ lacks.

The level-up message reads "(Lv.2 → Lv.3)", the prepare scene's hint "↓↓アイテムを選んでください。",
two items "両替使用回数＋1回" and the tournament notice "※大会参加時には…"; without the glyphs
FreeType leaves a gap there. They are drawn here as full-width outlines in M+ Bold's stroke
weight and added to the font's CFF outlines, character map and metrics. The head table keeps its
time stamp, so the bytes are the same on every run.
"""
import io
import math

from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/opentype/mplus/Mplus2-Bold.otf"

STROKE = 110  # units of the 1000-unit em: M+ Bold's stem width
MIDDLE = 380  # the kana's centre line, where the font's own dashes sit


def _bar(x0, y0, x1, y1, t=STROKE):
    """A stroke from (x0, y0) to (x1, y1), t thick, as a counter-clockwise contour."""
    a = math.atan2(y1 - y0, x1 - x0)
    dx, dy = -math.sin(a) * t / 2, math.cos(a) * t / 2
    return [(round(x0 - dx), round(y0 - dy)), (round(x1 - dx), round(y1 - dy)),
            (round(x1 + dx), round(y1 + dy)), (round(x0 + dx), round(y0 + dy))]


def _dot(x, y, r=62):
    return [(x, y - r), (x + r, y), (x, y + r), (x - r, y)]


# Each symbol: code point, glyph name, contours (all counter-clockwise, so overlaps fill).
SYMBOLS = (
    (0x2192, "uni2192", [[(90, 325), (640, 325), (500, 185), (580, 105), (875, 380), (580, 655),
                          (500, 575), (640, 435), (90, 435)]]),
    (0x2193, "uni2193", [[(555, 790), (555, 240), (695, 380), (775, 300), (500, 5), (225, 300),
                          (305, 380), (445, 240), (445, 790)]]),
    (0xFF0B, "uniFF0B", [_bar(130, MIDDLE, 870, MIDDLE), _bar(500, 10, 500, 750)]),
    (0x203B, "uni203B", [_bar(250, 130, 750, 630), _bar(750, 130, 250, 630),
                         _dot(500, 700), _dot(500, 60), _dot(180, MIDDLE), _dot(820, MIDDLE)]),
)
ADVANCE = 1000


def _charstring(contours, top):
    pen = T2CharStringPen(ADVANCE, glyphSet=None)
    for points in contours:
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.getCharString(private=top.Private, globalSubrs=top.GlobalSubrs)


def build():
    """The font file's bytes."""
    font = TTFont(SOURCE, recalcTimestamp=False)
    top = font["CFF "].cff.topDictIndex[0]
    strings = top.CharStrings
    order = font.getGlyphOrder()
    cmaps = [t for t in font["cmap"].tables if t.isUnicode()]
    for code, name, contours in SYMBOLS:
        if code in font.getBestCmap():
            continue  # a newer M+ that has the symbol keeps its own
        strings.charStringsIndex.append(_charstring(contours, top))
        strings.charStrings[name] = len(strings.charStringsIndex) - 1
        top.charset.append(name)
        if order is not top.charset:
            order.append(name)
        points = [p for c in contours for p in c]
        font["hmtx"][name] = (ADVANCE, min(x for x, _ in points))
        if "vmtx" in font:
            vorigin = font["VORG"].defaultVertOriginY if "VORG" in font else 880
            font["vmtx"][name] = (ADVANCE, vorigin - max(y for _, y in points))
        for t in cmaps:
            t.cmap[code] = name
    font.setGlyphOrder(order)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()
