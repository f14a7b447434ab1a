#!/usr/bin/python3
"""Generates the game's content into a build tree.

usage: main.py OUT_DIR [--jobs N] [--stamp FILE]

Writes OUT_DIR/Resources/{1x,2x} (sheets, pictures, fonts, particles, sounds, shader),
OUT_DIR/contact-sheets/ and OUT_DIR/promo/. Every picture is drawn from the tables beside this
folder (manifest.tsv, fonts.tsv, particles.tsv, sounds.tsv); nothing random is left unseeded and
every list is walked in a fixed order, so two runs give the same bytes.

Sections: loading the tables, the picture jobs (parallel), sheets, the rest, the stamp.
"""
import argparse
import os
import shutil
import sys
import time
from multiprocessing import get_context

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import gamefont  # noqa: E402
import pngio  # noqa: E402
import packer  # noqa: E402
import pixelformat  # noqa: E402
import plist  # noqa: E402

SCALES = (("1x", 1), ("2x", 2))


def read_table(name):
    rows = []
    with open(os.path.join(CONTENT, name), encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    header = lines[0].split("\t")
    for l in lines[1:]:
        rows.append(dict(zip(header, l.split("\t"))))
    return rows


def render_job(job):
    """One picture at one scale; runs in a worker process. A file comes back encoded in its
    pixel format (and as pixels at 1x, for the contact sheets) with that format's name; a sheet
    frame comes back as pixels to be packed."""
    import pictures
    row, scale, exact = job
    img = pictures.render(row, scale)
    if row["sheet"] == "-":
        fmt, img = pixelformat.settle(img, exact)
        return (img if scale == 1 else None), (pngio.encode(img), fmt)
    return img, None


# frames drawn with the point light keep their whole rectangle, so the shader's share of the
# picture matches the normal map exactly
LIT_KINDS = {"yen", "basket"}


def exact_pixels(row, names):
    """Normal maps and the pictures lit with them keep every bit of their pixels."""
    name = row["name"]
    return (row["kind"] in LIT_KINDS or row["kind"].startswith("normal") or name.endswith("_n.png")
            or name[:-4] + "_n.png" in names)


def pack_job(job):
    frames, name, whole, exact = job
    tex, text = packer.pack(frames, name, whole, exact)
    return pngio.encode(tex), text


def pixel_format_manifests(files):
    """{folder: plist text} naming the pictures of each folder that are not RGBA8888."""
    folders = {}
    for rel, fmt in sorted(files):
        if fmt != pixelformat.RGBA8888:
            folder, name = os.path.split(rel)
            folders.setdefault(folder, {})[name] = fmt
    return {folder: plist.dumps(names) for folder, names in folders.items()}


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode, **({} if mode == "wb" else {"encoding": "utf-8", "newline": "\n"})) as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--stamp")
    args = ap.parse_args()
    t0 = time.monotonic()
    res = os.path.join(args.out, "Resources")
    manifest = read_table("manifest.tsv")
    names = {row["name"] for row in manifest}
    jobs = [(row, s, exact_pixels(row, names)) for _, s in SCALES for row in manifest]

    import sounds
    import bitmapfonts
    import particles
    import contact
    import promo
    import appicon

    ctx = get_context("fork")
    with ctx.Pool(args.jobs) as pool:
        # sounds encode in subprocesses of their own; start them first so they overlap the drawing
        sound_jobs = sounds.start(pool, read_table("sounds.tsv"))
        images = pool.map(render_job, jobs, chunksize=4)
        by_scale = {s: {} for _, s in SCALES}
        for (row, s, _), img in zip(jobs, images):
            by_scale[s][(row["sheet"], row["name"])] = img
        sheet_jobs = []
        for _, s in SCALES:
            sheets = {}
            for (sheet, name), (img, data) in by_scale[s].items():
                if sheet != "-":
                    sheets.setdefault(sheet, []).append((name, img))
            whole = {r["name"] for r in manifest if r["kind"] in LIT_KINDS}
            exact = {r["sheet"] for r in manifest if r["sheet"] != "-" and exact_pixels(r, names)}
            sheet_jobs += [((s, sheet), (sheets[sheet], sheet + ".png", whole, sheet in exact))
                           for sheet in sorted(sheets)]
        packed = dict(zip([k for k, _ in sheet_jobs], pool.map(pack_job, [j for _, j in sheet_jobs])))
        contact.write_all(pool, os.path.join(args.out, "contact-sheets"), manifest,
                          {k: v[0] for k, v in by_scale[1].items()})
        font_keys = [(page, specs, s) for _, s in SCALES
                     for page, specs in bitmapfonts.pages(read_table("fonts.tsv"))]
        font_jobs = pool.map(bitmapfonts.build_job, font_keys)
        part_jobs = pool.map(particles.build_job,
                             [(p, s) for _, s in SCALES for p in read_table("particles.tsv")])
        sound_files = sounds.finish(sound_jobs)
    truetype = gamefont.build()

    for folder, s in SCALES:
        root = os.path.join(res, folder)
        if os.path.isdir(root):
            shutil.rmtree(root)
        formats = []
        for (sheet, name), (img, encoded) in by_scale[s].items():
            if sheet == "-":
                data, fmt = encoded
                write_bytes(os.path.join(root, name), data)
                formats.append((name, fmt))
        for folder, text in pixel_format_manifests(formats).items():
            write_bytes(os.path.join(root, folder, "pixelformats.plist"), text)
        for (scale, sheet), (tex, text) in sorted(packed.items()):
            if scale == s:
                write_bytes(os.path.join(root, "res", sheet, sheet + ".png"), tex)
                write_bytes(os.path.join(root, "res", sheet, sheet + ".plist"), text)
        for (_, _, scale), files in zip(font_keys, font_jobs):
            if scale == s:
                for rel, data in files:
                    write_bytes(os.path.join(root, rel), data)
        for (spec, scale), files in zip([(p, s2) for _, s2 in SCALES for p in read_table("particles.tsv")],
                                        part_jobs):
            if scale == s:
                for rel, data in files:
                    write_bytes(os.path.join(root, rel), data)
        for rel, data in sound_files:
            write_bytes(os.path.join(root, rel), data)
        write_bytes(os.path.join(root, "fonts", "rounded-x-mplus-2p-bold.ttf"), truetype)
        shutil.copyfile(os.path.join(CONTENT, "pointlight.frag"), os.path.join(root, "pointlight.frag"))

    promo.write_all(os.path.join(args.out, "promo"))
    appicon.write_all(os.path.join(args.out, "icons"))

    if args.stamp:
        write_bytes(args.stamp, "content generated\n")
    print(f"content: {len(manifest)} pictures x 2 scales, {len(sound_files)} sounds "
          f"in {time.monotonic() - t0:.1f} s")


if __name__ == "__main__":
    main()
