#!/usr/bin/python3
"""Runs the content generator into a scratch folder and compares every file it writes with the
build tree's copy, byte for byte. usage: check_deterministic.py GENERATOR BUILD_DIR"""
import filecmp
import os
import subprocess
import sys
import tempfile


def files(root):
    out = set()
    for top, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(top, n), root))
    return out


def main():
    gen, build = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, "-B", gen, tmp, "--jobs", "2"], check=True,
                       stdout=subprocess.DEVNULL)
        bad = []
        for part in ("Resources", "promo"):
            a, b = os.path.join(build, part), os.path.join(tmp, part)
            fa, fb = files(a), files(b)
            bad += [f"{part}/{f}: only in one run" for f in sorted(fa ^ fb)]
            for f in sorted(fa & fb):
                if not filecmp.cmp(os.path.join(a, f), os.path.join(b, f), shallow=False):
                    bad.append(f"{part}/{f}: differs")
    for b in bad[:50]:
        print(b)
    print(f"{len(bad)} differences")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
