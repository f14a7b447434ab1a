"""Loudness and peak meters for mono sounds, after ITU-R BS.1770: K-weighted, gated integrated
loudness in LUFS and the true (inter-sample) peak in dBTP. NumPy only; the IIR stages are
applied through their exact frequency response on a zero-padded FFT, which gives the same
block energies as running the filters sample by sample at a fraction of the cost in Python.

Sections: the K-weighting filter, integrated loudness, true peak, onset.
"""
import math

import numpy as np

# ---- K-weighting ---------------------------------------------------------------------------


def _biquads(rate):
    """The two K-weighting stages (a high shelf for the head, a high-pass for the low end) as
    (b, a) coefficients at any rate, from the analog parameters that give the standard's
    published 48 kHz coefficients."""
    k = math.tan(math.pi * 1681.974450955533 / rate)
    q = 0.7071752369554196
    vh = 10 ** (3.999843853973347 / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
              (vh - vb * k / q + k * k) / a0],
             [1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    k = math.tan(math.pi * 38.13547087602444 / rate)
    q = 0.5003270373238773
    a0 = 1 + k / q + k * k
    high = ([1.0, -2.0, 1.0], [1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return shelf, high


def k_weighted(x, rate):
    # the high-pass stage rings for a few tens of milliseconds; half a second of padding keeps
    # the circular convolution from folding any of it back onto the start
    n = len(x) + rate // 2
    n_fft = 1 << (n - 1).bit_length()
    z = np.exp(-1j * np.linspace(0, math.pi, n_fft // 2 + 1))
    h = np.ones_like(z)
    for b, a in _biquads(rate):
        h *= np.polyval(b[::-1], z) / np.polyval(a[::-1], z)
    return np.fft.irfft(np.fft.rfft(x, n_fft) * h, n_fft)[:len(x)]


# ---- integrated loudness -------------------------------------------------------------------

BLOCK = 0.4  # seconds, the gating block
HOP = 0.1    # seconds between block starts (75 % overlap)
ABSOLUTE_GATE = -70.0  # LUFS
RELATIVE_GATE = -10.0  # LU under the loudness of the blocks that pass the absolute gate
SILENCE = -120.0  # LUFS reported for a sound without a block above the absolute gate


def _lufs(mean_square):
    return -0.691 + 10 * np.log10(np.maximum(mean_square, 1e-30))


def integrated(x, rate):
    """Integrated loudness in LUFS of a sound played once in silence: a sound shorter than one
    block is measured in one block with the silence that follows it, as a meter would hear it."""
    y = k_weighted(np.asarray(x, np.float64), rate)
    block, hop = int(BLOCK * rate), int(HOP * rate)
    if len(y) < block:
        y = np.pad(y, (0, block - len(y)))
    c = np.concatenate([[0.0], np.cumsum(y * y)])
    starts = np.arange(0, len(y) - block + 1, hop)
    z = (c[starts + block] - c[starts]) / block
    z = z[_lufs(z) > ABSOLUTE_GATE]
    if not len(z):
        return SILENCE
    z = z[_lufs(z) > _lufs(z.mean()) + RELATIVE_GATE]
    return float(_lufs(z.mean()))


# ---- true peak -----------------------------------------------------------------------------

OVERSAMPLE = 8  # interpolated samples per sample
# samples of a loop's other end set on either side of it, so that its join is interpolated as
# it plays; the ringing of the cut beyond them has died away long before it reaches the loop
CONTEXT = 4096


def _fast_length(n):
    """The smallest length >= n made of the factors 2, 3 and 5, which the FFT handles fast."""
    best, p5 = 1 << (n - 1).bit_length(), 1
    while p5 < best:
        p35 = p5
        while p35 < best:
            p2 = p35 << max(0, (-(-n // p35) - 1).bit_length())
            best = min(best, p2)
            p35 *= 3
        p5 *= 5
    return best


def true_peak(x, loop=False):
    """Largest magnitude of the band-limited signal between the samples, in dBTP. The signal is
    interpolated ideally (zero-padded FFT), which reads a little above a standard four-times
    meter near half the rate: the ceiling then holds for any playback's reconstruction. A loop
    is read as the circle it plays as; anything else as a sound with silence around it."""
    x = np.asarray(x, np.float64)
    if not len(x):
        return SILENCE
    m = min(CONTEXT, len(x)) if loop else 0
    ext = np.concatenate([x[len(x) - m:], x, x[:m]])
    n = _fast_length(len(ext) + 64)
    up = np.fft.irfft(np.fft.rfft(ext, n), n * OVERSAMPLE) * OVERSAMPLE
    body = up[m * OVERSAMPLE:(m + len(x)) * OVERSAMPLE] if loop else up
    peak = max(float(np.max(np.abs(body))), float(np.max(np.abs(x))))
    return 20 * math.log10(peak) if peak > 0 else SILENCE


# ---- onset and edges -----------------------------------------------------------------------

ONSET_LEVEL = 0.01  # -40 dBFS: the first sample a player can hear over a quiet room
EDGE = 0.0002  # seconds at each end in which a sound must still be near silence
EDGE_LEVEL = 0.0316  # -30 dBFS: a step from silence this small is masked by what follows it


def onset(x, rate):
    """Seconds from the start to the first sample at ONSET_LEVEL or above (None if never)."""
    loud = np.flatnonzero(np.abs(np.asarray(x)) >= ONSET_LEVEL)
    return loud[0] / rate if len(loud) else None


def edges(x, rate):
    """Largest magnitude in the first and in the last EDGE seconds: how big a step the sound
    makes out of silence and back into it."""
    n = max(1, int(EDGE * rate))
    x = np.abs(np.asarray(x))
    return float(np.max(x[:n])), float(np.max(x[-n:]))
