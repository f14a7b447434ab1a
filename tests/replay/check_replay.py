#!/usr/bin/env python3
"""Replays of the committed journals, run on the game binary.

  check_replay.py play GAME JOURNAL EXPECTED
      the replay ends with status 0 and its report's plays, coins, profile, skills and scenes
      are the recorded ones (EXPECTED, written by record-fixtures)
  check_replay.py diverges GAME JOURNAL LENGTH:MULTIPLIER
      with one chain rule changed (chains of LENGTH multiply by MULTIPLIER), the replay ends
      with status 3 naming frame K, and K is the first frame whose stage holds a chain of that
      length: the journal's first K frames replayed show none, its first K + 1 show one
  check_replay.py refusals GAME JOURNAL
      journals that are damaged, newer, cut short or that name a document outside the data
      folder are refused (or, cut short, replayed as far as they go) with one clear line and a
      non-zero status, never a crash or a hang
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

TIMEOUT = 300


def replay(game, journal, *extra, env=None):
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "report.json")
        run = subprocess.run([game, "--headless", "--unpaced", "--replay", journal, "--report", report, *extra],
                             capture_output=True, text=True, timeout=TIMEOUT, env={**os.environ, **(env or {})})
        data = json.load(open(report)) if os.path.exists(report) else None
        return run.returncode, run.stderr, data


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def play(game, journal, expected_file):
    status, err, report = replay(game, journal)
    if status != 0:
        fail(f"the replay of {journal} ended with status {status}:\n{err}")
    expected = json.load(open(expected_file))
    for key, value in expected.items():
        if report.get(key) != value:
            fail(f'the replay\'s "{key}" is {json.dumps(report.get(key), ensure_ascii=False)}, '
                 f"the recording's {json.dumps(value, ensure_ascii=False)}")
    print(f"ok   {os.path.basename(journal)}: {report['frames']} frames, the same report")


def diverges(game, journal, rule):
    length = rule.split(":")[0]
    status, err, _ = replay(game, journal, env={"TINKTINK_TEST_CHAIN_MULTIPLIER": rule})
    found = re.search(r"replay diverged at frame (\d+): ", err)
    if status != 3 or not found:
        fail(f"with the changed rule the replay ended with status {status}, expected 3 and the frame:\n{err}")
    frame = int(found.group(1))
    chains = []
    for frames in (frame, frame + 1):
        status, err, report = replay(game, journal, "--frames", str(frames))
        if status != 0:
            fail(f"the replay of the first {frames} frames ended with status {status}:\n{err}")
        chains.append(report["chains"].get(length, 0))
    if chains[0] != 0 or chains[1] == 0:
        fail(f"the replay diverged at frame {frame}, but chains of {length} by then: {chains[0]}, "
             f"one frame later: {chains[1]}")
    print(f"ok   a changed rule for chains of {length} is named at frame {frame}, the first it matters in")


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def record(kind, payload):
    return bytes([kind]) + varint(len(payload)) + payload


def text(s):
    b = s.encode()
    return varint(len(b)) + b


def refusals(game, journal):
    good = open(journal, "rb").read()
    header = b"TKJOURNL" + struct.pack("<I", 1)
    outside = header + zlib.compress(record(2, text("../outside") + text("x")) + record(11, varint(0) + text("{}")))
    cases = [
        ("not a journal", b"<?xml version='1.0'?><plist/>", 1, "not a journal"),
        ("a newer format", good[:8] + struct.pack("<I", 7) + good[12:], 1, "format 7 is newer"),
        ("a damaged stream", good[:len(good) // 2] + bytes(b ^ 0x5A for b in good[len(good) // 2:]), 1, "damaged"),
        ("a document outside the data folder", outside, 1, "outside the data folder"),
        ("cut short", good[:len(good) // 2], 1, "cut short"),
    ]
    with tempfile.TemporaryDirectory() as scratch:
        for name, data, expected_status, words in cases:
            path = os.path.join(scratch, "case.journal")
            open(path, "wb").write(data)
            status, err, _ = replay(game, path)
            if status != expected_status or words not in err:
                fail(f"{name}: status {status} (expected {expected_status}), and standard error:\n{err}")
            if "outside" in name and os.path.exists(os.path.join(os.path.dirname(scratch), "outside")):
                fail(f"{name}: a file was written outside the data folder")
        run = subprocess.run([game, "--headless", "--replay", journal, "--seed", "3"], capture_output=True,
                             text=True, timeout=TIMEOUT)
        if run.returncode != 2 or "cannot go with --replay" not in run.stderr:
            fail(f"--seed with --replay: status {run.returncode}:\n{run.stderr}")
    print(f"ok   {len(cases)} damaged, newer or unsafe journals refused, and a replay keeps to its journal's run")


if __name__ == "__main__":
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "play" and len(sys.argv) == 5:
        play(*sys.argv[2:])
    elif what == "diverges" and len(sys.argv) == 5:
        diverges(*sys.argv[2:])
    elif what == "refusals" and len(sys.argv) == 4:
        refusals(*sys.argv[2:])
    else:
        sys.exit(__doc__)
