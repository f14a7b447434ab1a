#!/usr/bin/python3
"""Checks a generated resource tree against the content tables: every named picture, sheet
frame, font, particle file and sound exists in both resolution folders and loads; the coins'
numerals read in grey; every sound starts on time, never clips, fades in and out and sits at its
group's loudness, measured on the samples the game decodes.

usage: check_content.py RESOURCES_DIR CONTENT_DIR
"""
import os
import plistlib
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

RES = CONTENT = None
SCALES = (("1x", 1), ("2x", 2))


def table(name):
    with open(os.path.join(CONTENT, name), encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    head = lines[0].split("\t")
    return [dict(zip(head, l.split("\t"))) for l in lines[1:]]


def png_info(path):
    """Reads a PNG's chunks, checks every CRC, inflates the image data and checks that it holds
    exactly one filter byte (0..4) and one row per line. Returns (width, height)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        crc = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"{path}: bad CRC in {kind}")
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + n
    w, h, depth, ctype = ihdr[:4]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    stride = (w * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    if len(raw) != h * (stride + 1):
        raise ValueError(f"{path}: image data holds {len(raw)} bytes, expected {h * (stride + 1)}")
    if any(raw[r * (stride + 1)] > 4 for r in range(h)):
        raise ValueError(f"{path}: unknown row filter")
    return w, h


def find(folder, rel):
    for p in (os.path.join(RES, folder, rel), os.path.join(RES, rel)):
        if os.path.isfile(p):
            return p
    return None


def parse_rect(s):
    nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", s)]
    return nums


class Pictures(unittest.TestCase):
    def test_every_file_exists_at_both_scales_with_its_size(self):
        problems = []
        for row in table("manifest.tsv"):
            if row["sheet"] != "-":
                continue
            for folder, s in SCALES:
                p = find(folder, row["name"])
                if not p:
                    problems.append(f"{folder}: missing {row['name']}")
                    continue
                size = png_info(p)
                want = (round(float(row["w"]) * s), round(float(row["h"]) * s))
                if size != want:
                    problems.append(f"{folder}: {row['name']} is {size}, expected {want}")
        self.assertEqual(problems, [])

    def test_normal_maps_match_their_pictures(self):
        problems = []
        names = {r["name"] for r in table("manifest.tsv")}
        for n in sorted(names):
            if n.endswith("_n.png") and n.startswith("standaloneimages/"):
                base = n[:-6] + ".png"
                if base not in names:
                    problems.append(f"{n} has no picture")
                    continue
                for folder, _ in SCALES:
                    if png_info(find(folder, n)) != png_info(find(folder, base)):
                        problems.append(f"{folder}: {n} differs in size from {base}")
        self.assertEqual(problems, [])


class Sheets(unittest.TestCase):
    def load(self, folder, sheet):
        path = find(folder, f"res/{sheet}/{sheet}.plist")
        self.assertIsNotNone(path, f"{folder}: sheet {sheet} missing")
        with open(path, "rb") as f:
            doc = plistlib.load(f)
        meta = doc["metadata"]
        self.assertEqual(meta["format"], 2)
        tex = os.path.join(os.path.dirname(path), meta["textureFileName"])
        tw, th = png_info(tex)
        self.assertEqual(parse_rect(meta["size"]), [tw, th], f"{folder}/{sheet}: size")
        return doc["frames"], (tw, th)

    def test_every_frame_is_in_its_sheet_inside_the_texture_without_overlap(self):
        rows = [r for r in table("manifest.tsv") if r["sheet"] != "-"]
        sheets = sorted({r["sheet"] for r in rows})
        problems = []
        for folder, s in SCALES:
            for sheet in sheets:
                frames, (tw, th) = self.load(folder, sheet)
                rects = []
                for name, fr in frames.items():
                    x, y, w, h = parse_rect(fr["frame"])
                    if fr["rotated"]:
                        w, h = h, w
                    if x < 0 or y < 0 or x + w > tw or y + h > th:
                        problems.append(f"{folder}/{sheet}: {name} outside the texture")
                    sx, sy, sw, sh = parse_rect(fr["sourceColorRect"])
                    ow, oh = parse_rect(fr["sourceSize"])
                    if sx + sw > ow or sy + sh > oh:
                        problems.append(f"{folder}/{sheet}: {name} trimmed rect outside its source")
                    rects.append((x, y, w, h, name))
                rects.sort()
                for i, (x, y, w, h, n) in enumerate(rects):
                    for x2, y2, w2, h2, n2 in rects[i + 1:]:
                        if x2 >= x + w:
                            break
                        if y < y2 + h2 and y2 < y + h:
                            problems.append(f"{folder}/{sheet}: {n} overlaps {n2}")
                for r in rows:
                    if r["sheet"] != sheet:
                        continue
                    fr = frames.get(r["name"])
                    if fr is None:
                        problems.append(f"{folder}/{sheet}: no frame {r['name']}")
                        continue
                    want = [round(float(r["w"]) * s), round(float(r["h"]) * s)]
                    if parse_rect(fr["sourceSize"]) != want:
                        problems.append(f"{folder}/{sheet}: {r['name']} source size "
                                        f"{fr['sourceSize']}, expected {want}")
        self.assertEqual(problems, [])

    def test_lit_frames_are_stored_whole(self):
        # the point-light shader maps the frame's rectangle onto the whole normal map
        for folder, _ in SCALES:
            for sheet, name in (("coin", "game_coin-500.png"), ("game", "game_game_back02.png")):
                frames, _ = self.load(folder, sheet)
                fr = frames[name]
                self.assertEqual(parse_rect(fr["sourceColorRect"])[2:], parse_rect(fr["sourceSize"]))
                self.assertFalse(fr["rotated"])


def png_pixels(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG, filters undone."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", data[pos + 8:pos + 18])
            assert (depth, ctype) == (8, 6), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + n]
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for r in range(h):
        kind, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            pred = (0, a, b, (a + b) // 2)[kind] if kind < 4 else \
                (a if abs(b - c) <= abs(a - c) and abs(b - c) <= abs(a + b - 2 * c) else
                 b if abs(a - c) <= abs(a + b - 2 * c) else c)
            line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line
    return w, h, rows


def relative_luminance(rgb):
    """Luminance (0..1) of sRGB bytes, as a player sees the picture in grey."""
    import numpy as np
    c = np.asarray(rgb, np.float64) / 255.0
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return lin @ np.array([0.2126, 0.7152, 0.0722])


def grow(mask, radius):
    """mask widened by radius pixels in every direction (a disc)."""
    import numpy as np
    out, r = mask.copy(), int(radius)
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy <= r * r:
                out |= np.roll(np.roll(mask, dy, 0), dx, 1)
    return out


def numeral_contrast(rgba, coverage, relief_px):
    """Luminance contrast (WCAG's (L1 + 0.05) / (L2 + 0.05)) between the inside of a numeral,
    where its outline covers a pixel fully, and the face in a band around it, beyond the
    relief's light and dark edges. Medians, so a petal or a glint in the band counts little."""
    import numpy as np
    lum, opaque = relative_luminance(rgba[..., :3]), rgba[..., 3] == 255
    glyph = coverage > 0
    inner = int(np.ceil(relief_px)) + 1
    band = grow(glyph, inner + 2 * max(1, round(relief_px))) & ~grow(glyph, inner) & opaque
    core = (coverage >= 0.95) & opaque
    assert core.sum() >= 5 and band.sum() >= 20, "numeral or face too small to measure"
    a, b = float(np.median(lum[core])), float(np.median(lum[band]))
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


class CoinNumerals(unittest.TestCase):
    maxDiff = None
    MIN_CONTRAST = 3.0  # the least contrast at which large text reads, for any colour vision

    def test_yen_numerals_stand_out_from_their_faces_in_grey(self):
        # where the numeral lies comes from the generator's own drawing of it alone
        import numpy as np
        import coins
        problems = []
        for folder, s in SCALES:
            with open(find(folder, "res/coin/coin.plist"), "rb") as f:
                frames = plistlib.load(f)["frames"]
            w, h, rows = png_pixels(find(folder, "res/coin/coin.png"))
            sheet = np.frombuffer(b"".join(rows), np.uint8).reshape(h, w, 4)
            for row in table("manifest.tsv"):
                if row["kind"] != "yen" or row["sheet"] != "coin":
                    continue
                value, d = int(row["style"]), float(row["w"])
                x, y, fw, fh = (int(v) for v in parse_rect(frames[row["name"]]["frame"]))
                coverage = coins.yen_numeral_mask(d, value, s)
                relief = coins.numeral_relief(d, value) * s
                c = numeral_contrast(sheet[y:y + fh, x:x + fw], coverage, relief)
                if c < self.MIN_CONTRAST:
                    problems.append(f"{folder}: {row['name']} numeral contrast {c:.2f}:1")
        self.assertEqual(problems, [])


class PixelFormats(unittest.TestCase):
    FORMATS = {"RGBA8888", "RGB565", "RGBA4444"}

    def test_every_sheet_names_a_format_and_lit_sheets_keep_rgba8888(self):
        lit = {r["sheet"] for r in table("manifest.tsv")
               if r["sheet"] != "-" and (r["kind"] in ("yen", "basket") or r["name"].endswith("_n.png"))}
        for folder, _ in SCALES:
            for sheet in sorted({r["sheet"] for r in table("manifest.tsv") if r["sheet"] != "-"}):
                with open(find(folder, f"res/{sheet}/{sheet}.plist"), "rb") as f:
                    fmt = plistlib.load(f)["metadata"].get("pixelFormat")
                self.assertIn(fmt, self.FORMATS, f"{folder}/{sheet}")
                if sheet in lit:
                    self.assertEqual(fmt, "RGBA8888", f"{folder}/{sheet}")

    def test_pictures_named_in_a_folders_formats_exist_and_are_never_lit(self):
        names = {r["name"] for r in table("manifest.tsv")}
        listed = 0
        for folder, _ in SCALES:
            for root, _, files in os.walk(os.path.join(RES, folder)):
                if "pixelformats.plist" not in files:
                    continue
                with open(os.path.join(root, "pixelformats.plist"), "rb") as f:
                    formats = plistlib.load(f)
                rel = os.path.relpath(root, os.path.join(RES, folder))
                for name, fmt in formats.items():
                    listed += 1
                    self.assertIn(fmt, self.FORMATS - {"RGBA8888"}, name)
                    self.assertIn(f"{rel}/{name}", names)
                    self.assertFalse(name.endswith("_n.png") or f"{rel}/{name[:-4]}_n.png" in names, name)
        self.assertGreater(listed, 0)

    def test_rgb565_pictures_are_opaque_and_already_on_the_formats_levels(self):
        # so the engine's conversion changes nothing the contact sheets do not show
        levels = [{round(k * 255 / (2 ** b - 1)) for k in range(2 ** b)} for b in (5, 6, 5)]
        w, h, rows = png_pixels(find("1x", "standaloneimages/game_game_back01.png"))
        with open(find("1x", "standaloneimages/pixelformats.plist"), "rb") as f:
            self.assertEqual(plistlib.load(f)["game_game_back01.png"], "RGB565")
        for row in rows:
            self.assertTrue(all(v == 255 for v in row[3::4]))
            for c in range(3):
                self.assertTrue(set(row[c::4]) <= levels[c])

    def test_the_game_sheet_fits_2048(self):
        for folder, _ in SCALES:
            self.assertLessEqual(max(png_info(find(folder, "res/game/game.png"))), 2048, folder)


class Fonts(unittest.TestCase):
    def test_every_font_has_its_glyphs_on_its_page(self):
        needed = {ord(c) for c in "0123456789¥#@!,.:-/+%jxLvMA ()"}
        problems = []
        for spec in table("fonts.tsv"):
            for folder, _ in SCALES:
                path = find(folder, f"fonts/{spec['name']}.fnt")
                if not path:
                    problems.append(f"{folder}: missing font {spec['name']}")
                    continue
                text = open(path, encoding="utf-8").read()
                page = re.search(r'page id=0 file="([^"]+)"', text).group(1)
                pw, ph = png_info(os.path.join(os.path.dirname(path), page))
                chars = {}
                for m in re.finditer(r"char id=(\d+) x=(\d+) y=(\d+) width=(\d+) height=(\d+)", text):
                    cid, x, y, w, h = (int(v) for v in m.groups())
                    chars[cid] = (x, y, w, h)
                    if x + w > pw or y + h > ph:
                        problems.append(f"{folder}: {spec['name']} glyph {cid} off its page")
                missing = sorted(chr(c) for c in needed - set(chars))
                if missing:
                    problems.append(f"{folder}: {spec['name']} lacks {''.join(missing)}")
                if int(re.search(r"chars count=(\d+)", text).group(1)) != len(chars):
                    problems.append(f"{folder}: {spec['name']} chars count is wrong")
        self.assertEqual(problems, [])

    def test_fonts_of_a_shared_page_use_it_without_overlap(self):
        # labels of these fonts batch only if they name one page file; a glyph drawn over
        # another font's glyph would show the wrong pixels
        problems = []
        for folder, _ in SCALES:
            pages = {}
            for spec in table("fonts.tsv"):
                text = open(find(folder, f"fonts/{spec['name']}.fnt"), encoding="utf-8").read()
                page = re.search(r'page id=0 file="([^"]+)"', text).group(1)
                want = (spec["name"] if spec["page"] == "-" else spec["page"]) + ".png"
                if page != want:
                    problems.append(f"{folder}: {spec['name']} uses page {page}, expected {want}")
                rects = [tuple(int(v) for v in m.groups()) for m in re.finditer(
                    r"char id=\d+ x=(\d+) y=(\d+) width=(\d+) height=(\d+)", text)]
                pages.setdefault(page, []).extend(
                    (spec["name"], r) for r in rects if r[2] and r[3])
            for page, glyphs in pages.items():
                pw, ph = png_info(os.path.join(RES, folder, "fonts", page))
                if pw > 2048 or ph > 2048:
                    problems.append(f"{folder}: {page} is {pw} x {ph}")
                glyphs.sort(key=lambda g: g[1])
                for i, (na, (ax, ay, aw, ah)) in enumerate(glyphs):
                    for nb, (bx, by, bw, bh) in glyphs[i + 1:]:
                        if bx >= ax + aw:
                            break
                        if by < ay + ah and ay < by + bh:
                            problems.append(f"{folder}: {page}: {na} and {nb} overlap at {ax},{ay}")
        self.assertEqual(problems, [])

    def test_truetype_font_is_there(self):
        for folder, _ in SCALES:
            p = find(folder, "fonts/rounded-x-mplus-2p-bold.ttf")
            self.assertIsNotNone(p)
            with open(p, "rb") as f:
                self.assertIn(f.read(4), (b"OTTO", b"\x00\x01\x00\x00", b"true"))

    def test_truetype_font_has_the_symbols_of_the_game_texts(self):
        # Texts the game writes in the TrueType font with symbols plain M+ lacks.
        texts = ("(Lv.2 → Lv.3)", "↓↓アイテムを選んでください。", "両替使用回数＋1回",
                 "※大会参加時には通常の")
        from fontTools.ttLib import TTFont
        for folder, _ in SCALES:
            cmap = TTFont(find(folder, "fonts/rounded-x-mplus-2p-bold.ttf")).getBestCmap()
            missing = sorted({c for t in texts for c in t if ord(c) not in cmap})
            self.assertEqual(missing, [], folder)


class Particles(unittest.TestCase):
    def test_every_effect_parses_and_finds_its_texture(self):
        keys = {"maxParticles", "duration", "particleLifespan", "emitterType", "startParticleSize",
                "finishParticleSize", "blendFuncSource", "blendFuncDestination", "textureFileName"}
        problems = []
        for spec in table("particles.tsv"):
            for folder, _ in SCALES:
                p = find(folder, f"particles/{spec['name']}.plist")
                if not p:
                    problems.append(f"{folder}: missing {spec['name']}")
                    continue
                with open(p, "rb") as f:
                    d = plistlib.load(f)
                lost = keys - set(d)
                if lost:
                    problems.append(f"{folder}: {spec['name']} lacks {sorted(lost)}")
                tex = os.path.join(os.path.dirname(p), d.get("textureFileName", ""))
                if not os.path.isfile(tex):
                    problems.append(f"{folder}: {spec['name']} texture missing")
                else:
                    png_info(tex)
                if d.get("maxParticles", 0) <= 0 or d.get("particleLifespan", 0) <= 0:
                    problems.append(f"{folder}: {spec['name']} emits nothing")
        self.assertEqual(problems, [])


def decoded(path):
    """The samples (-1..1) of an OGG file as the game gets them: libvorbisfile's 16-bit output,
    here through oggdec, which reads with the same library."""
    import numpy as np
    r = subprocess.run(["oggdec", "-Q", "-R", "-o", "-", path], capture_output=True)
    if r.returncode != 0:
        raise ValueError(f"{path} does not decode: {r.stderr.decode()}")
    return np.frombuffer(r.stdout, "<i2") / 32768.0


class Sounds(unittest.TestCase):
    """Every sound as the game decodes it; the targets and limits are the generator's own."""
    RATE = 22050
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        import loudness
        import sounds
        cls.loudness, cls.sounds = loudness, sounds
        cls.rows = table("sounds.tsv")
        cls.samples, cls.problems = {}, []
        for row in cls.rows:
            rel = sounds.path(row)
            one, two = find("1x", rel), find("2x", rel)
            if not one or not two:
                cls.problems.append(f"missing {rel}")
                continue
            with open(one, "rb") as a, open(two, "rb") as b:
                if a.read() != b.read():
                    cls.problems.append(f"{rel} differs between 1x and 2x")
            try:
                cls.samples[row["name"]] = decoded(one)
            except ValueError as e:
                cls.problems.append(str(e))

    def each(self, check, rows=None):
        """check(row, samples) -> a problem or None, over the rows (default: every sound)."""
        problems = []
        for row in rows or self.rows:
            x = self.samples.get(row["name"])
            if x is not None:
                problem = check(row, x)
                if problem:
                    problems.append(f"{row['name']}: {problem}")
        self.assertEqual(problems, [])

    def test_every_sound_decodes_and_music_loops_are_20_to_40_seconds(self):
        self.assertEqual(self.problems, [])
        total = sum(os.path.getsize(find("1x", self.sounds.path(r))) for r in self.rows)
        self.assertLess(total, 8 * 1024 * 1024, "all sounds together must stay under 8 MB")

        def length(row, x):
            seconds = len(x) / self.RATE
            if seconds < 0.05:
                return f"only {seconds:.3f} s"
            if row["kind"] == "music" and not 20 <= seconds <= 40:
                return f"a music loop of {seconds:.1f} s"
        self.each(length)

    def test_true_peak_stays_under_the_ceiling(self):
        ceiling = self.sounds.CEILING
        self.each(lambda row, x: (lambda tp: tp > ceiling and f"true peak {tp:+.2f} dBTP")(
            self.loudness.true_peak(x, row["loop"] == "yes")))

    def test_loudness_is_its_groups(self):
        def level(row, x):
            want = self.sounds.TARGETS[self.sounds.group(row["kind"])]
            got = self.loudness.integrated(x, self.RATE)
            if abs(got - want) > self.sounds.TOLERANCE:
                return f"{got:.1f} LUFS, its group's target is {want:.0f}"
        self.each(level)

    def test_effects_are_heard_within_5_ms(self):
        def prompt(row, x):
            t = self.loudness.onset(x, self.RATE)
            if t is None or t > 0.005:
                return f"first heard after {t * 1000:.1f} ms" if t is not None else "silent"
        self.each(prompt, [r for r in self.rows
                           if self.sounds.group(r["kind"]) == "effects" and r["loop"] == "no"])

    def test_sounds_start_and_end_in_silence_and_loops_have_no_seam(self):
        def ends(row, x):
            import numpy as np
            if row["loop"] == "yes":
                steps = np.abs(np.diff(x))
                seam = abs(x[0] - x[-1])
                if seam > np.percentile(steps, 99.9):
                    return f"a step of {seam:.3f} where the loop joins"
                return None
            first, last = self.loudness.edges(x, self.RATE)
            if max(first, last) > self.loudness.EDGE_LEVEL:
                return f"steps out of silence by {first:.3f} and back by {last:.3f}"
        self.each(ends)

    def test_no_two_names_sound_the_same_unless_they_share_on_purpose(self):
        import hashlib
        by_sound = {}
        for row in self.rows:
            if row["name"] in self.samples:
                key = hashlib.sha256(self.samples[row["name"]].tobytes()).hexdigest()
                by_sound.setdefault(key, []).append(row)
        alike = []
        for rows in by_sound.values():
            roots = {r["name"] if r["shares"] == "-" else r["shares"] for r in rows}
            if len(rows) > 1 and len(roots) > 1:
                alike.append(sorted(r["name"] for r in rows))
        self.assertEqual(alike, [])


class Meters(unittest.TestCase):
    """The generator's meters read the standard's reference signals as a BS.1770 meter does."""

    def test_reference_signals(self):
        import numpy as np
        import loudness
        rate = 48000
        t = np.arange(rate * 4) / rate
        sine = np.sin(2 * np.pi * 997 * t)
        quarter = np.sin(np.pi / 2 * np.arange(4000) + np.pi / 4)  # samples peak at -3 dB
        cases = [  # (what, reading, expected, tolerance)
            ("997 Hz at full scale, LUFS", loudness.integrated(sine, rate), -3.01, 0.05),
            ("997 Hz 20 dB down, LUFS", loudness.integrated(0.1 * sine, rate), -23.01, 0.05),
            # the relative gate leaves out a tail 30 dB down: of the 40 blocks it keeps, 37 lie
            # in the sine and three across the join hold 3/4, 1/2 and 1/4 of it
            ("with a quiet tail, LUFS", loudness.integrated(np.concatenate([sine, 0.03 * sine]), rate),
             -3.01 + 10 * np.log10(38.5 / 40), 0.02),
            ("a short blip in silence, LUFS", loudness.integrated(sine[:4800], rate), -3.01 - 6.02, 0.1),
            ("silence, LUFS", loudness.integrated(np.zeros(rate), rate), loudness.SILENCE, 0),
            ("quarter-rate sine, dBTP", loudness.true_peak(quarter, loop=True), 0.0, 0.1),
        ]
        for what, got, want, tol in cases:
            self.assertLessEqual(abs(got - want), tol, f"{what}: {got:.3f}, expected {want}")


class Synthesis(unittest.TestCase):
    """The generator's oscillators put energy only on the partials they mean to, never on one
    folded back from above half the rate."""
    maxDiff = None

    def peaks(self, x, rate, floor_db=-50):
        import numpy as np
        spec = np.abs(np.fft.rfft(x * np.hanning(len(x))))
        db = 20 * np.log10(spec / spec.max() + 1e-12)
        hz = np.fft.rfftfreq(len(x), 1 / rate)
        top = (db[1:-1] > floor_db) & (db[1:-1] > db[:-2]) & (db[1:-1] >= db[2:])
        return hz[1:-1][top]

    def test_bells_and_tones_have_no_partial_past_the_limit(self):
        import synth
        rate, limit = synth.RATE, synth.PARTIAL_LIMIT
        cases = [("bell", f, synth.bell(f, 0.3, 4), [f * p[0] for p in synth.BELL_PARTIALS])
                 for f in (880, 1900, 2600, 3000, 4186)]
        cases += [(shape, f, synth.tone(f, 0.3, shape, 1), [f * k for k in synth.SHAPES[shape][0]])
                  for shape in ("tri", "square", "saw") for f in (392, 1568, 2600)]
        problems = []
        for what, f, x, partials in cases:
            meant = [p for p in partials if p < limit]
            for hz in self.peaks(x, rate):
                if not any(abs(hz - p) <= 0.01 * p + 10 for p in meant):
                    problems.append(f"{what} at {f} Hz: a partial at {hz:.0f} Hz")
        self.assertEqual(problems, [])


class Shader(unittest.TestCase):
    # The light's own values; what differs per sprite comes as vertex data (v_extra).
    UNIFORMS = {"u_lightColor", "u_ambientColor", "u_brightness", "u_cutoffRadius", "u_halfRadius",
                "u_lightHeight", "u_normals"}

    def test_compiles_as_glsl_es_100_with_the_lighting_uniforms(self):
        for folder, _ in SCALES:
            p = find(folder, "pointlight.frag")
            self.assertIsNotNone(p)
            r = subprocess.run(["glslangValidator", p], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            src = open(p, encoding="utf-8").read()
            declared = set(re.findall(r"^uniform\s+\w+\s+(\w+)\s*;", src, re.M))
            # u_texture is the renderer's own sampler for the sprite
            self.assertEqual(declared - {"u_texture"}, self.UNIFORMS)


if __name__ == "__main__":
    RES, CONTENT = sys.argv[1], sys.argv[2]
    # the meters, the levels and the drawing of the numerals are the generator's own
    sys.path.insert(0, os.path.join(CONTENT, "generator"))
    unittest.main(argv=sys.argv[:1], verbosity=2)
