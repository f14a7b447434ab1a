"""Sound recipes. make(name, kind, seconds) -> (mono samples in -1..1 at RATE, oggenc quality)."""
import numpy as np

from sounds import RATE


def tone(freq, seconds, decay=6.0):
    t = np.arange(int(RATE * seconds)) / RATE
    return np.sin(2 * np.pi * freq * t) * np.exp(-decay * t)


def make(name, kind, seconds):
    return tone(880, seconds) * 0.5, 2
