"""Sound recipes, all synthesized with NumPy at RATE samples per second, mono.

make(name, kind, seconds, loop) -> (samples, oggenc quality). The level is the recipe's own:
sounds.py brings every sound to its group's loudness and fades what does not loop. Randomness
comes from a generator seeded by the sound's name. Every effect is heard within a few
milliseconds of being asked for, so a recipe puts its first strike at the start; a swell starts
audibly and grows. Sections: building blocks, voices (formant synthesis), effects by kind, music
(a loop's tails past the end wrap round to the start).
"""
import hashlib
import math

import numpy as np

from sounds import RATE


def rng_for(name):
    return np.random.default_rng(int.from_bytes(hashlib.sha256(name.encode()).digest()[:8], "big"))


def t_axis(seconds):
    return np.arange(int(RATE * seconds)) / RATE


def env(n, attack=0.005, decay=8.0):
    t = np.arange(n) / RATE
    a = np.minimum(1.0, t / max(attack, 1e-4))
    return a * np.exp(-decay * t)


def place(buf, sig, at, wrap=False):
    i = int(at * RATE)
    if wrap:
        idx = (np.arange(len(sig)) + i) % len(buf)
        np.add.at(buf, idx, sig)
        return
    if i >= len(buf):
        return
    end = min(len(buf), i + len(sig))
    buf[i:end] += sig[: end - i]


# Highest frequency a recipe synthesises (Hz): a partial above half the rate would fold back
# as a false, lower tone; this keeps a margin under it for the encoder's own low-pass.
PARTIAL_LIMIT = 0.9 * RATE / 2


# (frequency, amplitude, decay rate), each relative to the bell's first partial
BELL_PARTIALS = ((1.0, 1.0, 1.0), (2.76, 0.5, 1.8), (5.4, 0.25, 3.0), (8.93, 0.12, 4.5))


def bell(freq, seconds, decay=4.0, bright=1.0):
    """A small metal bell / coin: inharmonic partials, the high ones dying first; a partial
    that would pass PARTIAL_LIMIT is left out, as no player could hear it played."""
    t = t_axis(seconds)
    out = np.zeros_like(t)
    for i, (ratio, amp, dk) in enumerate(BELL_PARTIALS):
        if freq * ratio < PARTIAL_LIMIT:
            a = amp if i == 0 else amp * bright
            out += a * np.sin(2 * np.pi * freq * ratio * t) * np.exp(-decay * dk * t)
    return out * np.minimum(1, t / 0.002)


# shape -> (harmonic numbers, amplitude of harmonic k, overall scale); every shape is built
# from its harmonics under PARTIAL_LIMIT, so no shape aliases
SHAPES = {
    "sine": ((1,), lambda k: 1.0, 1.0),
    "tri": (range(1, 64, 2), lambda k: (-1) ** (k // 2) / (k * k), 8 / np.pi ** 2),
    "square": ((1, 3, 5, 7), lambda k: 1 / k, 0.8),  # a soft square: odd harmonics rolled off
    "saw": (range(1, 8), lambda k: 1 / k, 0.6),
}


def tone(freq, seconds, shape="sine", decay=3.0, attack=0.005):
    t = t_axis(seconds)
    ph = 2 * np.pi * freq * t
    ks, amp, scale = SHAPES[shape]
    s = sum(amp(k) * np.sin(ph * k) for k in ks if k * freq < PARTIAL_LIMIT) * scale
    return s * env(len(t), attack, decay)


def noise(seconds, rng):
    return rng.uniform(-1, 1, int(RATE * seconds))


def lowpass(x, cutoff):
    """One-pole low-pass, vectorised through a short FIR approximation (exponential kernel)."""
    a = math.exp(-2 * math.pi * cutoff / RATE)
    n = max(8, int(5 / max(1e-6, (1 - a))))
    n = min(n, 2048)
    k = (1 - a) * a ** np.arange(n)
    return np.convolve(x, k)[: len(x)]


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def sweep(f0, f1, seconds):
    t = t_axis(seconds)
    f = f0 * (f1 / f0) ** (t / seconds)
    ph = 2 * np.pi * np.cumsum(f) / RATE
    return np.sin(ph)


# ---- voices --------------------------------------------------------------------------------

# formant frequencies (F1, F2, F3) of a small, bright cartoon voice
VOWELS = {"a": (900, 1500, 3000), "i": (350, 2600, 3400), "u": (400, 1300, 2600),
          "e": (560, 2200, 3100), "o": (560, 950, 2700), "n": (300, 1200, 2600)}


def voice(syllables, f0=330.0, rng=None, speed=1.0):
    """A sung syllable sequence: [(consonant, vowel, seconds, pitch ratio), ...]. Voiced sound is
    additive synthesis of f0's harmonics weighted by the vowel's formants; consonants are short
    noise bursts (s, k, t, h, f) or voiced onsets (m, n, b, d, y, w, r)."""
    rng = rng or np.random.default_rng(1)
    # a consonant's noise leads its vowel; the first one's lead comes before the line's vowel
    lead = int(RATE * BURSTS[syllables[0][0]][0] * 0.6) if syllables[0][0] in BURSTS else 0
    total = sum(s[2] for s in syllables) / speed + 0.1
    n = lead + int(RATE * total)
    f0t = np.zeros(n)
    form = np.zeros((n, 3))
    amp = np.zeros(n)
    out = np.zeros(n)
    pos = lead
    prev = VOWELS["a"]
    for i, (cons, vow, dur, pr) in enumerate(syllables):
        m = int(RATE * dur / speed)
        seg = slice(pos, min(n, pos + m))
        k = seg.stop - seg.start
        target = np.array(VOWELS[vow], float)
        tr = np.minimum(1, np.arange(k) / max(1, int(0.04 * RATE)))[:, None]
        form[seg] = np.array(prev, float) * (1 - tr) + target * tr
        prev = target
        glide = np.linspace(pr * 1.04, pr * 0.97, k)
        f0t[seg] = f0 * glide
        a = np.ones(k)
        att = int(0.015 * RATE)
        a[:att] = np.linspace(0, 1, min(att, k))[:k] if k >= att else a[:k]
        # a syllable eases into the next; the line's last one dies away
        last = i == len(syllables) - 1
        rel = min(k, int((0.06 if last else 0.03) * RATE))
        a[k - rel:] *= np.linspace(1, 0.0 if last else 0.6, rel)
        if cons in "mnbdywr" and cons:
            dip = min(k, int(0.05 * RATE))
            a[:dip] *= np.linspace(0.25, 1, dip)
        amp[seg] = a
        if cons in BURSTS:
            nd, band, cutoff, gain = BURSTS[cons]
            m_nd = int(RATE * nd)
            # a 4 ms attack: even a hard consonant grows out of silence
            attack = np.minimum(1, np.arange(m_nd) / (0.004 * RATE))
            burst = noise(nd, rng) * np.linspace(1, 0.2, m_nd) * attack
            burst = (highpass if band == "high" else lowpass)(burst, cutoff) * gain
            place(out, burst * 0.35, (pos - int(RATE * nd * 0.6)) / RATE)
            amp[seg.start:seg.start + int(RATE * nd * 0.4)] *= 0.3
        pos += m
    # the syllables' envelopes and pitches join without a step, which would click: over 5 ms
    # the level, over 10 ms the pitch (a singer's slide)
    amp = np.convolve(amp, np.ones(int(0.005 * RATE)) / int(0.005 * RATE), mode="same")
    voiced_at = f0t > 0
    f0t = np.convolve(f0t, np.ones(int(0.01 * RATE)) / int(0.01 * RATE), mode="same")
    f0t = np.where(voiced_at, f0t, 0)
    # vibrato on long notes
    t = np.arange(n) / RATE
    f0t = np.where(f0t > 0, f0t * (1 + 0.015 * np.sin(2 * np.pi * 5.5 * t)), 0)
    phase = 2 * np.pi * np.cumsum(f0t) / RATE
    voiced = np.zeros(n)
    for h in range(1, 24):
        fh = f0t * h
        w = np.zeros(n)
        for i, bw in enumerate((90.0, 120.0, 180.0)):
            w += (1.0, 0.6, 0.25)[i] / (1 + ((fh - form[:, i]) / bw) ** 2)
        w *= (fh < PARTIAL_LIMIT)
        voiced += w * np.sin(phase * h) / h ** 0.3
    out += voiced * amp * 0.5
    return out


# noise consonant -> (seconds, "high" or "low" pass, cutoff in Hz, gain)
BURSTS = {"s": (0.09, "high", 3500, 1.0), "sh": (0.1, "high", 3500, 1.0),
          "ch": (0.07, "high", 3500, 1.0), "h": (0.06, "low", 2500, 0.8),
          "f": (0.07, "low", 2500, 0.8), "k": (0.025, "high", 1500, 1.3),
          "t": (0.02, "high", 1500, 1.3)}

VOICE_LINES = {  # (syllables, base pitch in Hz, speed)
    "voice_ready": ([("y", "o", 0.14, 1.0), ("", "o", 0.16, 1.0), ("", "i", 0.2, 1.12)], 360, 1.0),
    "voice_ask": ([("", "e", 0.14, 1.0), ("n", "n", 0.1, 1.0), ("ch", "o", 0.18, 1.1),
                   ("", "o", 0.25, 1.25)], 340, 1.0),
    "voice_bonus": ([("", "o", 0.16, 1.0), ("m", "a", 0.16, 1.12), ("k", "e", 0.3, 1.33)], 360, 1.0),
    "voice_stop": ([("s", "o", 0.14, 1.2), ("k", "o", 0.14, 1.1), ("m", "a", 0.14, 1.0),
                    ("d", "e", 0.3, 0.9)], 340, 1.0),
    "voice_cheer1": ([("w", "a", 0.16, 1.0), ("", "a", 0.14, 1.2), ("", "i", 0.26, 1.35)], 400, 1.0),
    "voice_cheer2": ([("y", "a", 0.12, 1.0), ("t", "a", 0.14, 1.2), ("n", "e", 0.34, 1.5)], 380, 1.0),
    "voice_cheer3": ([("", "o", 0.12, 1.0), ("m", "i", 0.12, 1.12), ("g", "o", 0.14, 1.26),
                      ("t", "o", 0.34, 1.5)], 360, 1.0),
    "voice_cheer4": ([("s", "a", 0.12, 1.3), ("s", "u", 0.1, 1.15), ("g", "a", 0.4, 1.0)], 360, 1.0),
    "voice_boom": ([("d", "o", 0.2, 1.0), ("", "o", 0.5, 0.8), ("n", "n", 0.3, 0.7)], 300, 1.0),
    "voice_heave": ([("y", "o", 0.12, 1.0), ("", "i", 0.12, 1.1), ("sh", "o", 0.3, 1.3)], 340, 1.0),
    "voice_huh": ([("h", "a", 0.16, 1.0), ("", "a", 0.3, 1.45)], 330, 1.0),
    "voice_fu": ([("f", "u", 0.26, 1.2)], 360, 1.0),
    "voice_baban": ([("b", "a", 0.12, 1.0), ("b", "a", 0.14, 1.2), ("", "a", 0.5, 1.26),
                     ("n", "n", 0.25, 1.0)], 330, 1.0),
}


# ---- effects -------------------------------------------------------------------------------

def streak_length(name):
    s = name.split("-")[1].split("_")[0]
    return 3.5 if s == "34" else float(s) if s.isdigit() else 16.0


def effect(name, kind, seconds, rng, loop):
    n = int(RATE * seconds)
    out = np.zeros(n)
    if kind == "chime":
        # the chain's chime climbs a semitone per coin from A5; two strikes, the second a fifth up
        k = streak_length(name)
        f = 880.0 * 2 ** ((k - 2) / 12)
        place(out, bell(f, seconds, 4.0), 0)
        place(out, 0.8 * bell(f * 1.5, seconds - 0.07, 4.5), 0.07)
        if k >= 7:
            place(out, 0.6 * bell(f * 2, seconds - 0.14, 5.0), 0.14)
    elif kind == "chime_big":
        for i, semi in enumerate((0, 4, 7, 12, 16, 19)):
            place(out, 0.8 * bell(880 * 2 ** ((14 + semi) / 12), seconds - i * 0.07, 4.0), i * 0.07)
    elif kind == "click":
        out += sweep(1400, 500, seconds) * env(n, 0.001, 40)
    elif kind == "tap":
        out += bell(2600, seconds, 30)
    elif kind == "tink":
        out += bell(1900, seconds, 12) + 0.5 * bell(2450, seconds, 14)
    elif kind == "tink_open":
        for i, f in enumerate((1320, 1760, 2217)):
            place(out, bell(f, seconds - i * 0.12, 6), i * 0.12)
    elif kind == "shake":
        for i in range(9):
            place(out, 0.6 * bell(rng.uniform(1500, 3000), 0.2, 18), rng.uniform(0, seconds - 0.2))
    elif kind == "register":
        place(out, highpass(noise(0.05, rng), 2000) * env(int(0.05 * RATE), 0.001, 60), 0)
        place(out, 0.9 * bell(2093, seconds - 0.06, 2.5), 0.06)
        place(out, 0.8 * bell(2637, seconds - 0.12, 2.5), 0.12)
        for i in range(6):
            place(out, 0.3 * bell(rng.uniform(2500, 4000), 0.15, 20), 0.02 + i * 0.03)
    elif kind == "sparkle":
        for i in range(8):
            place(out, 0.6 * bell(1760 * 2 ** (i * 2 / 12), seconds - i * 0.06, 5), i * 0.06)
    elif kind == "bird":
        for i in range(3):
            c = sweep(2200, 3600, 0.09) * env(int(0.09 * RATE), 0.002, 10)
            place(out, c, i * 0.22)
            place(out, 0.7 * sweep(3400, 2600, 0.07) * env(int(0.07 * RATE), 0.005, 15), 0.1 + i * 0.22)
    elif kind == "boom":
        out += lowpass(noise(seconds, rng), 300) * env(n, 0.002, 5) * 3
        out += sweep(120, 40, seconds) * env(n, 0.002, 4)
    elif kind == "count":
        # "3", "2", "1": a whole tone higher at each number, so the ear follows the count to the
        # start; the last one rings on
        left = int(name[len("count")])
        f = 880.0 * 2 ** ((3 - left) * 2 / 12)
        out += tone(f, seconds, "square", 10 if left > 1 else 6) * 0.6
    elif kind in ("swoosh", "swoosh_down", "whoosh_big"):
        nz = noise(seconds, rng)
        t = t_axis(seconds)
        lo = lowpass(nz, 600) * 2
        hi = highpass(nz, 2500)
        mixk = t / seconds if kind != "swoosh_down" else 1 - t / seconds
        # the air is moving from the first moment, then swells through the middle
        swell = 0.3 * (1 - t / seconds) + 0.7 * np.sin(np.pi * t / seconds) ** 2
        out += (lo * (1 - mixk) + hi * mixk) * swell
        if kind == "swoosh_down":
            out += 0.4 * sweep(1200, 400, seconds) * np.sin(np.pi * t / seconds)
        if kind == "whoosh_big":
            place(out, 0.8 * sweep(160, 50, 0.4) * env(int(0.4 * RATE), 0.002, 6), seconds - 0.45)
    elif kind == "page":
        t = t_axis(seconds)
        # the first touch of the paper is heard at once, the sheet's sweep swells after it
        swell = 0.35 * (1 - t / seconds) + 0.65 * np.sin(np.pi * t / seconds) ** 3
        out += highpass(noise(seconds, rng), 1200) * swell * 0.7
    elif kind == "paper":
        t = t_axis(seconds)
        buzz = np.sign(np.sin(2 * np.pi * 110 * t)) * 0.15 + lowpass(noise(seconds, rng), 1500)
        ticks = (np.sin(2 * np.pi * 18 * t) > 0.9) * 0.6
        out += buzz * (0.5 + ticks) * np.minimum(1, t / 0.01)
    elif kind == "don":
        out += sweep(140, 70, seconds) * env(n, 0.002, 5) + lowpass(noise(seconds, rng), 800) * env(n, 0.001, 30)
    elif kind == "doon":
        out += sweep(110, 45, seconds) * env(n, 0.003, 3) * 1.2
        out += lowpass(noise(seconds, rng), 400) * env(n, 0.001, 8) * 1.5
    elif kind == "drumroll":
        # evenly spaced strokes, so that as a loop it has no seam
        step = seconds / 40
        for i in range(40):
            hit = highpass(noise(0.08, rng), 900) * env(int(0.08 * RATE), 0.001, 45)
            place(out, hit * (0.7 + 0.3 * (i % 2)), i * step, wrap=loop)
    elif kind == "drumhit":
        # the last stroke: the drum's falling note under the noise of its skin, and a cymbal
        # that rings on
        out += sweep(150, 65, seconds) * env(n, 0.002, 7) * 1.2
        out += lowpass(noise(seconds, rng), 250) * env(n, 0.002, 9) * 1.5
        out += highpass(noise(seconds, rng), 4000) * env(n, 0.002, 3) * 0.6
    elif kind == "popcorn":
        times = np.sort(rng.uniform(0, seconds - 0.1, 26) ** 1.3 / (seconds ** 0.3))
        times -= times[0]  # the first kernel pops the moment the skill starts
        for tt in times:
            pop = highpass(noise(0.04, rng), 1500) * env(int(0.04 * RATE), 0.0005, 80)
            place(out, pop + 0.5 * bell(rng.uniform(600, 900), 0.04, 60), tt)
    elif kind == "clock":
        for i in range(4):
            place(out, bell(3000 if i % 2 == 0 else 2200, 0.08, 50), i * 0.3)
    elif kind == "whistle":
        for start, dur in ((0.0, 0.25), (0.33, 0.42)):
            t = t_axis(dur)
            w = np.sin(2 * np.pi * (2300 + 40 * np.sin(2 * np.pi * 30 * t)) * t)
            w += 0.2 * highpass(noise(dur, rng), 3000)
            place(out, w * np.minimum(1, t / 0.02) * np.minimum(1, (dur - t) / 0.03), start)
    elif kind == "reveal":
        for i, semi in enumerate((0, 4, 7, 11, 12, 16, 19, 24)):
            place(out, 0.6 * bell(523 * 2 ** (semi / 12), seconds - i * 0.08, 3), i * 0.08)
        t = t_axis(seconds)
        out += 0.08 * highpass(noise(seconds, rng), 6000) * np.exp(-2 * t)
    elif kind == "crank":
        for i in range(8):
            tt = 0.6 * (i / 8) ** 0.8
            place(out, highpass(noise(0.03, rng), 2000) * env(int(0.03 * RATE), 0.0005, 100), tt)
        place(out, lowpass(noise(0.2, rng), 600) * env(int(0.2 * RATE), 0.001, 25) * 2, 0.75)
        place(out, 0.5 * bell(700, 0.25, 12), 0.78)
    elif kind.startswith("jingle"):
        tunes = {
            "jingle_lucky": [(0, 0.12), (4, 0.12), (7, 0.12), (12, 0.5)],
            "jingle_levelup": [(0, 0.1), (2, 0.1), (4, 0.1), (5, 0.1), (7, 0.1), (12, 0.6)],
            "jingle_hiscore": [(7, 0.15), (7, 0.15), (7, 0.15), (4, 0.3), (9, 0.15), (7, 0.15),
                               (12, 0.8)],
        }[kind]
        at = 0.0
        for semi, dur in tunes:
            f = 784 * 2 ** (semi / 12)
            place(out, 0.5 * tone(f, dur + 0.3, "square", 6) + 0.4 * bell(f * 2, dur + 0.3, 4), at)
            at += dur
        for semi in (0, 4, 7):  # a closing chord
            place(out, 0.3 * tone(392 * 2 ** ((semi + 12) / 12), seconds - at, "tri", 2.5), at - 0.5)
    elif kind.startswith("voice_"):
        # two lines of one kind are two takes: a little higher or lower, a little quicker or slower
        syl, f0, speed = VOICE_LINES[kind]
        f0 *= 2 ** (rng.uniform(-0.6, 0.6) / 12)
        speed *= rng.uniform(0.96, 1.04)
        place(out, voice(syl, f0, rng, speed), 0.0)
    else:
        raise ValueError(kind)
    return out


# ---- music ---------------------------------------------------------------------------------

SONGS = {  # tempo, key (semitones from C4), chords (degrees of the major scale), feel
    "title.ogg": (128, 0, [0, 4, 5, 3], "bright"),
    "bgm_loop.ogg": (144, 5, [0, 5, 3, 4], "drive"),
    "gacha.ogg": (120, 7, [0, 3, 4, 0], "bounce"),
    "record.ogg": (100, 2, [0, 5, 1, 4], "calm"),
    "stamp.ogg": (112, 10, [0, 3, 0, 4], "walk"),
    "zukan.ogg": (96, 9, [0, 5, 3, 4], "box"),
    "item.ogg": (116, 3, [0, 1, 4, 0], "bounce"),
}
SCALE = [0, 2, 4, 5, 7, 9, 11]


def note_hz(semi_from_c4):
    return 261.63 * 2 ** (semi_from_c4 / 12)


def chord_tones(key, degree):
    return [key + SCALE[(degree + k) % 7] + 12 * ((degree + k) // 7) for k in (0, 2, 4)]


# seconds a song played once rings on after its last bar
TAIL = 1.5


def music(name, seconds, rng, loop):
    bpm, key, prog, feel = SONGS[name]
    beat = 60.0 / bpm
    # whole phrases of four bars, as near the wanted length as the 20..40 s window allows
    bars = max(4, round(seconds / (16 * beat)) * 4)
    while bars * 4 * beat < 20.5:
        bars += 4
    while bars * 4 * beat > 40 and bars > 4:
        bars -= 4
    length = bars * 4 * beat
    n = int(round((length if loop else length + TAIL) * RATE))
    out = np.zeros(n)
    lead_shape = {"box": "sine", "calm": "tri"}.get(feel, "square")
    # drums
    kick = sweep(120, 45, 0.25) * env(int(0.25 * RATE), 0.002, 14)
    snare = highpass(noise(0.18, rng), 1200) * env(int(0.18 * RATE), 0.001, 22)
    hat = highpass(noise(0.05, rng), 6000) * env(int(0.05 * RATE), 0.001, 70)
    melody_prev = 7
    motif = None
    for bar in range(bars):
        degree = prog[bar % len(prog)]
        tones = chord_tones(key, degree)
        t0 = bar * 4 * beat
        # bass: root on beats 1 and 3 (walking in "walk")
        for b in range(4):
            if feel == "walk" or b % 2 == 0:
                semi = tones[0] - 24 + (0 if b % 2 == 0 or feel != "walk" else 7)
                place(out, 0.45 * tone(note_hz(semi), beat * 0.95, "tri", 2.0), t0 + b * beat, wrap=loop)
        # chord pad / arpeggio
        if feel in ("box", "calm"):
            for i in range(8):
                semi = tones[i % 3] + (12 if i >= 4 else 0)
                place(out, 0.16 * bell(note_hz(semi + 12), beat * 1.2, 3.0, 0.4), t0 + i * beat / 2, wrap=loop)
        else:
            for b in range(4):
                for semi in tones:
                    place(out, 0.07 * tone(note_hz(semi), beat * 0.45, "saw", 6.0), t0 + b * beat + beat / 2,
                          wrap=loop)
        # drums
        if feel != "box":
            for b in range(4):
                if b % 2 == 0 or feel == "drive":
                    place(out, 0.55 * kick, t0 + b * beat, wrap=loop)
                if b % 2 == 1:
                    place(out, 0.3 * snare, t0 + b * beat, wrap=loop)
                for h in range(2):
                    place(out, 0.12 * hat, t0 + b * beat + h * beat / 2, wrap=loop)
        # melody: a four-bar motif repeated with a changed ending, on chord tones and steps
        if bar % 4 == 0:
            motif = []
            for i in range(8):
                step = int(rng.integers(-2, 3))
                melody_prev = int(np.clip(melody_prev + step, 0, 11))
                dur = 1 if rng.random() < 0.7 else 2
                motif.append((melody_prev, dur))
        pos = 0.0
        for i, (deg, dur) in enumerate(motif):
            if pos >= 8:
                break
            d = deg if bar % 4 != 3 or i < 6 else (deg + 2) % 12
            semi = key + SCALE[d % 7] + 12 * (d // 7) + 12
            if rng.random() < 0.85:
                place(out, 0.28 * tone(note_hz(semi), beat * dur * 0.5 * 0.95 + 0.15, lead_shape, 4.0, 0.01),
                      t0 + pos * beat / 2, wrap=loop)
            pos += dur
    return out


def make(name, kind, seconds, loop):
    rng = rng_for(name)
    if kind == "music":
        return music(name, seconds, rng, loop), 1
    return effect(name, kind, seconds, rng, loop), 3
