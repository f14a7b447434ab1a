"""Contact sheets: every picture of a sprite sheet (or of a family of files) on one page, on a
light checkerboard with its name, so a person can look at the whole set at once."""
import math
import os

import cairo
import numpy as np

import pngio
from style import layout
from gi.repository import PangoCairo


def _surface(rgba):
    h, w = rgba.shape[:2]
    a = rgba[..., 3:4].astype(np.uint16)
    pre = (rgba[..., :3].astype(np.uint16) * a + 127) // 255
    bgra = np.concatenate([pre[..., ::-1], a], axis=2).astype(np.uint8)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = surf.get_stride()
    buf = np.frombuffer(surf.get_data(), np.uint8).reshape(h, stride)
    buf[:, : w * 4] = bgra.reshape(h, w * 4)
    surf.mark_dirty()
    return surf


def _checker():
    tile = cairo.ImageSurface(cairo.FORMAT_ARGB32, 16, 16)
    c = cairo.Context(tile)
    c.set_source_rgb(0.96, 0.95, 0.98)
    c.paint()
    c.set_source_rgb(0.86, 0.85, 0.9)
    c.rectangle(0, 0, 8, 8)
    c.rectangle(8, 8, 8, 8)
    c.fill()
    p = cairo.SurfacePattern(tile)
    p.set_extend(cairo.EXTEND_REPEAT)
    return p


def page(entries, cols=None, cell=None, label=True, width=1200):
    """entries: list of (name, rgba). Pictures flow left to right in rows at their own size
    (fixed cells when `cell` is given); returns the page as RGBA."""
    lab = 14 if label else 0
    boxes = []
    for name, img in entries:
        iw, ih = img.shape[1], img.shape[0]
        if cell:
            s = min(1.0, cell / iw, cell / ih)
            boxes.append((cell + 8, cell + 8 + lab, s))
        else:
            boxes.append((max(iw + 8, 70 if label else 0), ih + 8 + lab, 1.0))
    x = y = row_h = 0
    spots = []
    for bw, bh, _ in boxes:
        if x + bw > width and x > 0:
            x, y, row_h = 0, y + row_h, 0
        spots.append((x + 4, y + 4))
        x += bw
        row_h = max(row_h, bh)
    W, H = width + 8, y + row_h + 8
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(0.93, 0.92, 0.96)
    ctx.paint()
    from gi.repository import Pango
    for (name, img), (bw, bh, s), (x, y) in zip(entries, boxes, spots):
        iw, ih = img.shape[1], img.shape[0]
        ctx.save()
        ctx.rectangle(x + 2, y + 2, bw - 4, bh - 4 - lab)
        ctx.clip()
        ctx.set_source(_checker())
        ctx.paint()
        ctx.restore()
        ctx.save()
        ctx.translate(x + (bw - iw * s) / 2, y + 4)
        ctx.scale(s, s)
        ctx.set_source_surface(_surface(img), 0, 0)
        ctx.paint()
        ctx.restore()
        if label:
            lay = layout(ctx, name.replace(".png", "").replace("standaloneimages/", ""), 8)
            lay.set_width(int((bw - 4) * Pango.SCALE))
            lay.set_ellipsize(Pango.EllipsizeMode.START)
            ctx.move_to(x + 2, y + bh - lab - 1)
            ctx.set_source_rgb(0.28, 0.08, 0.51)
            PangoCairo.show_layout(ctx, lay)
    return pngio.from_cairo(surf)


def page_job(job):
    path, entries, kw = job
    pngio.write(path, page(entries, **kw), level=3)


def write_all(pool, out, manifest, images):
    os.makedirs(out, exist_ok=True)
    groups = {}
    for row in manifest:
        img = images[(row["sheet"], row["name"])]
        name = row["name"]
        if row["sheet"] != "-":
            groups.setdefault("sheet_" + row["sheet"], []).append((name, img))
        elif "collectorcoin" in name or "mycoin_" in name:
            if name.endswith("_n.png"):
                groups.setdefault("coins_normalmaps", []).append((name, img))
            elif "big" in name:
                groups.setdefault("coins_big", []).append((name, img))
            else:
                groups.setdefault("coins_" + ("collector" if "collector" in name else "mycoin"),
                                  []).append((name, img))
        else:
            groups.setdefault("standaloneimages", []).append((name, img))
    coins = [e for e in groups.get("sheet_coin", [])] + groups.get("coins_collector", []) + \
        groups.get("coins_mycoin", [])
    groups["coins_all"] = coins
    jobs = []
    for g in sorted(groups):
        small = g in ("coins_all", "coins_collector", "coins_mycoin", "coins_normalmaps")
        jobs.append((os.path.join(out, g + ".png"), groups[g],
                     dict(cols=16 if small else None, cell=56 if small else None,
                          label=g != "coins_normalmaps")))
    pool.map(page_job, jobs)
