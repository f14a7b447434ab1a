"""The pixel format each picture is kept in on the device, and the pixels it is written with.

The engine converts a picture to its format after decoding, rounding every channel to the
nearest level; what is chosen here decides memory against looks, so the rule is conservative:

- RGB565 for opaque pictures. Their soft gradients would band at 5 and 6 bits, so they are
  dithered here onto the format's levels with a 4 x 4 ordered pattern: the PNG then holds
  exactly what the GPU shows (rounding a value that already sits on a level changes nothing),
  and a gradient becomes a fine even grain instead of steps.
- RGBA4444 for pictures with alpha that are flat: hardly any pair of neighbouring visible pixels
  differs by less than a 4-bit step, which is where steps would show. Alpha is never dithered
  (edges of text and shapes would fray).
- RGBA8888 for everything else, and always for normal maps and lit pictures, whose values are
  directions and shading the lighting shader reads exactly.
"""
import numpy as np

RGBA8888, RGB565, RGBA4444 = "RGBA8888", "RGB565", "RGBA4444"

# Share of neighbour pairs allowed to be gentle steps (0 < difference < one 4-bit step) in a
# picture still called flat.
FLAT_GENTLE_SHARE = 0.005
FOUR_BIT_STEP = 17

_BAYER4 = (np.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]) + 0.5) / 16 - 0.5


def _gentle_share(rgba):
    img = rgba.astype(np.int16)
    gentle = pairs = 0
    for a, b in ((img[:, 1:], img[:, :-1]), (img[1:], img[:-1])):
        visible = (a[..., 3] > 0) | (b[..., 3] > 0)
        diff = np.abs(a - b).max(axis=-1)
        pairs += int(visible.sum())
        gentle += int((visible & (diff > 0) & (diff < FOUR_BIT_STEP)).sum())
    return gentle / max(pairs, 1)


def dither_565(rgba):
    """The picture on RGB565's levels (alpha left as it is), with ordered dithering."""
    h, w = rgba.shape[:2]
    offset = np.tile(_BAYER4, (h // 4 + 1, w // 4 + 1))[:h, :w]
    out = rgba.copy()
    for channel, bits in enumerate((5, 6, 5)):
        top = (1 << bits) - 1
        level = np.clip(np.floor(rgba[..., channel] / 255.0 * top + 0.5 + offset), 0, top)
        out[..., channel] = np.floor(level * 255.0 / top + 0.5).astype(np.uint8)
    return out


def settle(rgba, exact=False):
    """(format name, pixels to write) for a straight-alpha uint8 picture (h, w, 4); `exact` for
    normal maps and lit pictures."""
    if exact:
        return RGBA8888, rgba
    if (rgba[..., 3] == 255).all():
        return RGB565, dither_565(rgba)
    if _gentle_share(rgba) < FLAT_GENTLE_SHARE:
        return RGBA4444, rgba
    return RGBA8888, rgba
