"""Deterministic PNG output: straight (not premultiplied) RGBA, Paeth filter on every row,
zlib at a fixed level, no ancillary chunks (no time, no gamma), so the bytes depend only on the pixels."""
import struct
import zlib

import numpy as np


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(img):
    h, w, c = img.shape
    x = img.astype(np.int16)
    a = np.zeros_like(x)
    a[:, 1:] = x[:, :-1]
    b = np.zeros_like(x)
    b[1:] = x[:-1]
    cc = np.zeros_like(x)
    cc[1:, 1:] = x[:-1, :-1]
    p = a + b - cc
    pa, pb, pc = np.abs(p - a), np.abs(p - b), np.abs(p - cc)
    pred = np.where((pa <= pb) & (pa <= pc), a, np.where(pb <= pc, b, cc))
    out = ((x - pred) & 0xFF).astype(np.uint8).reshape(h, w * c)
    return np.concatenate([np.full((h, 1), 4, np.uint8), out], axis=1)


def encode(rgba, level=6):
    """rgba: uint8 array (h, w, 4), straight alpha. Returns the PNG file's bytes."""
    rgba = np.ascontiguousarray(rgba, dtype=np.uint8)
    h, w, _ = rgba.shape
    raw = _paeth(rgba).tobytes()
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) +
            _chunk(b"IDAT", zlib.compress(raw, level)) + _chunk(b"IEND", b""))


def write(path, rgba, level=6):
    with open(path, "wb") as f:
        f.write(encode(rgba, level))


def from_cairo(surface):
    """A cairo ARGB32 image surface (premultiplied, BGRA in memory) as straight RGBA."""
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    buf = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)[:, : w * 4].reshape(h, w, 4)
    b, g, r, a = (buf[..., i].astype(np.uint32) for i in range(4))
    safe = np.maximum(a, 1)
    out = np.empty((h, w, 4), np.uint8)
    for i, ch in enumerate((r, g, b)):
        out[..., i] = np.where(a > 0, np.minimum((ch * 255 + safe // 2) // safe, 255), 0)
    out[..., 3] = a
    return out
