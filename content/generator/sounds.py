"""Sounds: synthesized by synth.py, brought to their group's loudness under a true-peak ceiling,
faded in and out unless they loop, written as 16-bit WAV and encoded by oggenc with a fixed
serial number (so the files are the same on every run). Level, ceiling and silent ends hold for
the samples the game decodes: each file is decoded again and encoded anew where the encoder
moved its level or peak, or left its noise on the first samples.

Sections: groups and their levels, mastering, encoding, the pool's jobs.
"""
import io
import os
import subprocess
import tempfile
import wave

import numpy as np

import loudness

RATE = 22050

# ---- groups and their levels ---------------------------------------------------------------

# Integrated loudness (LUFS) of each group. Effects and voices share one level, so a voice line
# is heard neither over nor under the chimes and hits around it; -18 leaves 17 dB under the
# ceiling for the sharp attack of a click, a pop or a drum. Music sits 4 LU lower, so at the
# game's equal default volumes every effect and voice carries over it.
TARGETS = {"effects": -18.0, "voices": -18.0, "music": -22.0}
TOLERANCE = 1.0  # LU either side of its target that a finished sound may land
CEILING = -1.0  # dBTP: the highest true peak of a decoded sound, so the game's mixer never clips
# dB under the ceiling at which the limiter holds sample peaks: room for the peaks between the
# samples and for the encoder's overshoot, which otherwise cost a second encoding
LIMIT_HEADROOM = 1.5
FADE_OUT = 0.02  # seconds
# (silence before the sound, fade in), seconds, tried in turn until the decoded sound starts in
# silence: the encoder's noise spreads over its first block and can land on the first samples,
# and which start keeps it off them differs from sound to sound. All keep an effect's onset
# within 5 ms.
STARTS = ((0, 0.002), (0, 0.004), (0.001, 0.002), (0.001, 0.004), (0.002, 0.002),
          (0.002, 0.004), (0.0015, 0.003), (0.0005, 0.003))


def group(kind):
    return "music" if kind == "music" else "voices" if kind.startswith("voice_") else "effects"


# ---- mastering -----------------------------------------------------------------------------

LIMIT_WINDOW = 0.01  # seconds over which the limiter's gain moves: no audible pumping, no buzz


def limit(x, threshold):
    """x with its gain lowered around every sample above threshold, smoothly: the gain is the
    smallest one needed within a window, averaged over the same window, so it is never above
    the gain that sample needs."""
    if not len(x) or np.max(np.abs(x)) <= threshold:
        return x
    need = np.minimum(1.0, threshold / np.maximum(np.abs(x), 1e-12))
    w = int(LIMIT_WINDOW * RATE) | 1
    h = w // 2
    held = np.lib.stride_tricks.sliding_window_view(np.pad(need, h, mode="edge"), w).min(axis=1)
    gain = np.convolve(np.pad(held, h, mode="edge"), np.ones(w) / w, mode="valid")
    return x * gain


def fades(x, start):
    """x after `start` (silence, raised-cosine fade in) and with a linear fade out, so it starts
    and ends at silence."""
    silence, fade_in = start
    x = np.concatenate([np.zeros(int(silence * RATE)), x])
    i, n = int(silence * RATE), int(fade_in * RATE)
    x[i:i + n] *= 0.5 - 0.5 * np.cos(np.pi * np.arange(n) / n)
    n = min(len(x), int(FADE_OUT * RATE))
    x[len(x) - n:] *= np.linspace(1, 0, n)
    return x


def master(x, target):
    """x at target loudness with its peaks limited. Limiting takes a little loudness away, so
    the gain is set twice."""
    for _ in range(2):
        x = x * 10 ** ((target - loudness.integrated(x, RATE)) / 20)
        x = limit(x, 10 ** ((CEILING - LIMIT_HEADROOM) / 20))
    return x


# ---- encoding ------------------------------------------------------------------------------

def to_wav(samples, rate=RATE, channels=1):
    pcm = np.round(np.clip(samples, -1, 1) * 32767).astype("<i2")
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())
    return buf.getvalue()


def encode(samples, quality, serial):
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.ogg")
        with open(src, "wb") as f:
            f.write(to_wav(samples))
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", dst, src],
                       check=True)
        with open(dst, "rb") as f:
            return f.read()


def decode(data):
    """The samples (-1..1) the game gets from an OGG file: libvorbisfile's 16-bit output."""
    r = subprocess.run(["oggdec", "-Q", "-R", "-o", "-", "-"], input=data, capture_output=True,
                       check=True)
    return np.frombuffer(r.stdout, "<i2") / 32768.0


SETTLE = 0.5  # LU from its target at which a decoded sound's level is left as it is
NEAR_CEILING = 0.5  # dB under the ceiling at which a sound too quiet for its target is left so


def settled(name, x, quality, serial, target, loop):
    """(file, decoded samples) of x encoded at the gain that puts the decoded sound at target,
    or as near as the ceiling allows. The encoder is close to linear, so a gain step or two
    corrects what it moved."""
    for _ in range(6):
        data = encode(x, quality, serial)
        y = decode(data)
        peak, level = loudness.true_peak(y, loop), loudness.integrated(y, RATE)
        if peak <= CEILING and (abs(target - level) <= SETTLE or
                                (level < target and peak >= CEILING - NEAR_CEILING)):
            return data, y
        x = x * 10 ** (min(target - level, CEILING - 0.2 - peak) / 20)
    raise RuntimeError(f"{name}: no gain settles: {level:.1f} LUFS, true peak {peak:.2f} dBTP")


def finished(name, kind, seconds, loop, serial):
    """The OGG file of one sound: at its group's loudness, under the ceiling and, unless it
    loops, starting and ending in silence, all as the game decodes it."""
    import synth
    samples, quality = synth.make(name, kind, seconds, loop)
    target = TARGETS[group(kind)]
    x = master(samples, target)
    if loop:
        return settled(name, x, quality, serial, target, True)[0]
    for start in STARTS:
        data, y = settled(name, fades(x, start), quality, serial, target, False)
        if max(loudness.edges(y, RATE)) <= loudness.EDGE_LEVEL:
            return data
    raise RuntimeError(f"{name}: every start leaves the encoder's noise on the first samples")


# ---- the pool's jobs -----------------------------------------------------------------------

def encode_job(args):
    name, kind, seconds, loop, serial = args
    return finished(name, kind, float(seconds), loop == "yes", serial)


def path(row):
    return "oggsounds/" + ("tinkbgm_" if row["kind"] == "music" else "tinkse_") + row["name"]


def start(pool, table):
    jobs = []
    for i, row in enumerate(table):
        if row["shares"] == "-":
            args = (row["name"], row["kind"], row["seconds"], row["loop"], 1000 + i)
            jobs.append((row, pool.apply_async(encode_job, (args,))))
    return jobs, table


def finish(started):
    """(path, bytes) of every sound, a name that shares another's sound with its bytes."""
    jobs, table = started
    done = {row["name"]: (path(row), r.get()) for row, r in jobs}
    return [done[row["name"]] if row["shares"] == "-" else (path(row), done[row["shares"]][1])
            for row in table]
