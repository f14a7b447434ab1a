#!/usr/bin/python3
"""Checks that the content generator gives the same bytes on every run: the build tree's own
run is compared, file by file, with another run of the same generator on the same machine.

That other run is kept in a cache outside the build tree, under a key made of the generator's
sources and tables and of every installed Debian package's version (Cairo, Pango, NumPy and the
fonts draw the pixels), so a second build tree, or the next clean clone, compares against it
instead of generating again. Without a cached run, the generator runs into a scratch folder
with every core, is compared, and is kept only when it matched.

usage: check_deterministic.py GENERATOR BUILD_DIR
Cache: $TINKTINK_CONTENT_CACHE, else $XDG_CACHE_HOME/tinktink/content, else
~/.cache/tinktink/content; TINKTINK_CONTENT_CACHE=off generates every time."""
import filecmp
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

PARTS = ("Resources", "promo")
COMPLETE = "complete"  # written last into a cached run: without it the run is not used
KEPT = 3  # cached runs kept (about 45 MB each), for trees of other versions of the generator


def files(root):
    out = set()
    for top, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(top, n), root))
    return out


def differences(build, other):
    bad = []
    for part in PARTS:
        a, b = os.path.join(build, part), os.path.join(other, part)
        fa, fb = files(a), files(b)
        bad += [f"{part}/{f}: only in one run" for f in sorted(fa ^ fb)]
        for f in sorted(fa & fb):
            if not filecmp.cmp(os.path.join(a, f), os.path.join(b, f), shallow=False):
                bad.append(f"{part}/{f}: differs")
    return bad


def cache_root():
    setting = os.environ.get("TINKTINK_CONTENT_CACHE", "")
    if setting == "off":
        return None
    if setting:
        return setting
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "tinktink", "content")


def cache_key(gen):
    """The generator's inputs and the installed packages; None when the packages cannot be read,
    since a library that changed under an old run would fail the check for nothing."""
    try:
        packages = subprocess.run(["dpkg-query", "-W", "-f", "${Package}=${Version}\n"], check=True,
                                  capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    h = hashlib.sha256(sys.version.encode() + b"\0" + packages)
    content = os.path.dirname(os.path.dirname(os.path.abspath(gen)))
    for top, dirs, names in os.walk(content):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for n in sorted(names):
            path = os.path.join(top, n)
            h.update(os.path.relpath(path, content).encode() + b"\0")
            with open(path, "rb") as f:
                h.update(hashlib.sha256(f.read()).digest())
    return h.hexdigest()[:32]


def keep(run, cached):
    """Moves a matched run into the cache, and drops all but the newest few cached runs."""
    for extra in set(os.listdir(run)) - set(PARTS):
        shutil.rmtree(os.path.join(run, extra), ignore_errors=True)
    with open(os.path.join(run, COMPLETE), "w") as f:
        f.write("matched a build tree's run\n")
    try:
        os.rename(run, cached)
    except OSError:
        return  # another tree kept the same run first
    root = os.path.dirname(cached)
    runs = [os.path.join(root, n) for n in os.listdir(root) if not n.startswith("run-")]
    runs.sort(key=os.path.getmtime, reverse=True)
    for old in runs[KEPT:]:
        shutil.rmtree(old, ignore_errors=True)


def report(bad, against):
    for b in bad[:50]:
        print(b)
    print(f"{len(bad)} differences against {against}")
    sys.exit(1 if bad else 0)


def main():
    gen, build = sys.argv[1], sys.argv[2]
    root = cache_root()
    key = cache_key(gen) if root else None
    cached = os.path.join(root, key) if key else None
    if cached and os.path.exists(os.path.join(cached, COMPLETE)):
        os.utime(cached)  # the newest used are the ones kept
        report(differences(build, cached), f"the cached run {cached}")

    if cached:
        try:
            os.makedirs(root, exist_ok=True)
        except OSError:
            cached = None  # nowhere to keep a run: this one is only compared
    # A scratch folder beside the cache, so that keeping the run is a rename, never a copy.
    tmp = tempfile.mkdtemp(dir=root if cached else None, prefix="run-")
    try:
        subprocess.run([sys.executable, "-B", gen, tmp], check=True, stdout=subprocess.DEVNULL)
        bad = differences(build, tmp)
        if cached and not bad:
            keep(tmp, cached)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    report(bad, "a fresh run")


if __name__ == "__main__":
    main()
