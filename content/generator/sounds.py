"""Sounds: synthesized with NumPy, written as 16-bit WAV and encoded by oggenc with a fixed
serial number, so the files are the same on every run."""
import io
import os
import subprocess
import tempfile
import wave

import numpy as np

RATE = 22050


def to_wav(samples, rate=RATE, channels=1):
    pcm = (np.clip(samples, -1, 1) * 32000).astype("<i2")
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())
    return buf.getvalue()


def encode_job(args):
    name, kind, seconds, serial = args
    import synth
    samples, quality = synth.make(name, kind, float(seconds))
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.ogg")
        with open(src, "wb") as f:
            f.write(to_wav(samples))
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", dst, src],
                       check=True)
        with open(dst, "rb") as f:
            return f.read()


def start(pool, table):
    jobs = []
    for i, row in enumerate(table):
        prefix = "tinkbgm_" if row["kind"] == "music" else "tinkse_"
        rel = "oggsounds/" + prefix + row["name"]
        jobs.append((rel, pool.apply_async(encode_job, ((row["name"], row["kind"], row["seconds"],
                                                         1000 + i),))))
    return jobs


def finish(jobs):
    return [(rel, r.get()) for rel, r in jobs]
