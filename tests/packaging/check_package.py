#!/usr/bin/python3
"""Builds the Debian packages of a build tree with CPack, checks what they hold, unpacks them
into a scratch root (dpkg -x) and runs the installed server and game from there.

usage: check_package.py BUILD_DIR SOURCE_DIR

The packages are built as `make package` builds them except for the compression (gzip instead
of xz, which would take most of the test's time on pictures that are compressed already).
Sections: building and unpacking, the file lists, the control fields, the menu entry and
metadata, the manual pages, the unit, the installed programs running.
"""
import glob
import json
import os
import re
import selectors
import signal
import subprocess
import sys
import tempfile
import unittest

BUILD = SOURCE = None
WORK = ROOT = None
PACKAGES = {}  # package name -> path of its .deb

# Every size the hicolor icon theme keeps for applications.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
APP_ID = "jp.tinktink.game"


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise KeyError(name)


def files_under(root):
    out = set()
    for top, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(top, n), root))
    return out


def setUpModule():
    global WORK, ROOT
    WORK = tempfile.mkdtemp(prefix="tinktink-package-")
    out = os.path.join(WORK, "packages")
    made = run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out,
               "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=gzip")
    if made.returncode != 0:
        raise RuntimeError("cpack failed:\n" + made.stdout + made.stderr)
    for deb in glob.glob(os.path.join(out, "*.deb")):
        PACKAGES[run("dpkg-deb", "-f", deb, "Package").stdout.strip()] = deb
    ROOT = os.path.join(WORK, "root")
    for deb in PACKAGES.values():
        unpacked = run("dpkg", "-x", deb, ROOT)
        if unpacked.returncode != 0:
            raise RuntimeError(f"dpkg -x {deb}: {unpacked.stderr}")


def tearDownModule():
    if WORK:
        subprocess.run(["rm", "-rf", WORK], check=False)


def field(package, name):
    return run("dpkg-deb", "-f", PACKAGES[package], name).stdout.strip()


def contents(package):
    """{path: (mode, owner)} of the regular files in a package."""
    listing = run("dpkg-deb", "-c", PACKAGES[package]).stdout.splitlines()
    out = {}
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        if mode.startswith("-"):
            out[path.removeprefix("./")] = (mode, owner)
    return out


class FileLists(unittest.TestCase):
    def test_three_packages_named_for_their_version_and_architecture(self):
        version = field("tinktink", "Version")
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(sorted(os.path.basename(p) for p in PACKAGES.values()),
                         sorted([f"tinktink_{version}_{arch}.deb", f"tinktink-data_{version}_all.deb",
                                 f"tinktink-server_{version}_{arch}.deb"]))

    def test_each_package_holds_exactly_its_files(self):
        resources = {"usr/share/games/tinktink/Resources/" + f
                     for f in files_under(os.path.join(BUILD, "Resources"))}
        content = {"usr/share/tinktink-server/content/" + f
                   for f in files_under(os.path.join(BUILD, "server", "content"))}
        icons = {f"usr/share/icons/hicolor/{s}x{s}/apps/tinktink.png" for s in ICON_SIZES}

        def docs(package):
            return {f"usr/share/doc/{package}/copyright", f"usr/share/doc/{package}/changelog.Debian.gz"}
        expected = {
            "tinktink": icons | {
                "usr/games/tinktink",
                f"usr/share/applications/{APP_ID}.desktop",
                f"usr/share/metainfo/{APP_ID}.metainfo.xml",
                "usr/share/man/man6/tinktink.6.gz",
            } | docs("tinktink"),
            "tinktink-data": resources | docs("tinktink-data"),
            "tinktink-server": content | {
                "usr/bin/tinktink-server",
                "usr/lib/systemd/system/tinktink-server.service",
                "usr/share/man/man1/tinktink-server.1.gz",
            } | docs("tinktink-server"),
        }
        self.assertGreater(len(resources), 100, "the build tree's resources are missing")
        for package, files in expected.items():
            with self.subTest(package=package):
                held = set(contents(package))
                self.assertEqual(sorted(held - files), [], "files that belong to no package")
                self.assertEqual(sorted(files - held), [], "files missing from the package")

    def test_programs_are_executable_and_everything_is_root_owned(self):
        programs = {"usr/games/tinktink", "usr/bin/tinktink-server"}
        for package in PACKAGES:
            for path, (mode, owner) in contents(package).items():
                with self.subTest(path=path):
                    self.assertEqual(owner, "root/root")
                    self.assertEqual(mode, "-rwxr-xr-x" if path in programs else "-rw-r--r--")

    def test_programs_are_stripped(self):
        for path in ("usr/games/tinktink", "usr/bin/tinktink-server"):
            with self.subTest(path=path):
                self.assertNotIn("not stripped", run("file", os.path.join(ROOT, path)).stdout)

    def test_icons_are_drawn_at_their_folders_sizes(self):
        sys.path.insert(0, os.path.join(SOURCE, "tests", "content"))
        from check_content import png_info
        for s in ICON_SIZES:
            with self.subTest(size=s):
                self.assertEqual(png_info(os.path.join(
                    ROOT, f"usr/share/icons/hicolor/{s}x{s}/apps/tinktink.png")), (s, s))


class ControlFields(unittest.TestCase):
    def test_the_game_needs_its_data_at_its_own_version_and_its_libraries(self):
        version = field("tinktink", "Version")
        depends = field("tinktink", "Depends")
        self.assertIn(f"tinktink-data (= {version})", depends)
        # found by dpkg-shlibdeps from what the program links
        for library in ("libsdl2-2.0-0", "libopenal1", "libcurl4", "libbox2d2", "libc6"):
            self.assertIn(library, depends)
        self.assertIn("tinktink-server", field("tinktink", "Recommends"))

    def test_data_is_architecture_independent_and_versions_agree(self):
        self.assertEqual(field("tinktink-data", "Architecture"), "all")
        self.assertEqual({field(p, "Version") for p in PACKAGES}, {field("tinktink", "Version")})
        self.assertEqual(field("tinktink", "Version"), cache_value("CMAKE_PROJECT_VERSION") + "-1")

    def test_the_server_enables_its_unit_through_debians_helpers(self):
        self.assertIn("init-system-helpers", field("tinktink-server", "Depends"))
        control = os.path.join(WORK, "control")
        run("dpkg-deb", "-e", PACKAGES["tinktink-server"], control)
        for script in ("postinst", "prerm", "postrm"):
            with self.subTest(script=script):
                path = os.path.join(control, script)
                self.assertTrue(os.access(path, os.X_OK))
                self.assertEqual(run("sh", "-n", path).returncode, 0)
        with open(os.path.join(control, "postinst"), encoding="utf-8") as f:
            self.assertIn("deb-systemd-helper enable", f.read())
        # a game or data package runs nothing at install time
        for package in ("tinktink", "tinktink-data"):
            listing = run("dpkg-deb", "-I", PACKAGES[package]).stdout
            self.assertNotRegex(listing, r"\b(postinst|prerm|postrm|preinst)\b")


class MenuEntryAndMetadata(unittest.TestCase):
    def desktop_entry(self):
        with open(os.path.join(ROOT, f"usr/share/applications/{APP_ID}.desktop"), encoding="utf-8") as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def test_the_validators_accept_them(self):
        for command in (["desktop-file-validate", f"usr/share/applications/{APP_ID}.desktop"],
                        ["appstreamcli", "validate", "--no-net", "--pedantic",
                         f"usr/share/metainfo/{APP_ID}.metainfo.xml"]):
            with self.subTest(command=command[0]):
                checked = run(*command, cwd=ROOT)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                if command[0] == "desktop-file-validate":
                    self.assertEqual(checked.stdout + checked.stderr, "")

    def test_the_entry_starts_the_installed_game_with_the_packaged_icon(self):
        entry = self.desktop_entry()
        self.assertEqual(entry["Exec"], "/usr/games/tinktink")
        self.assertEqual(entry["Icon"], "tinktink")
        self.assertEqual(entry["Name[ja]"], "ティンクティンク")
        with open(os.path.join(ROOT, f"usr/share/metainfo/{APP_ID}.metainfo.xml"), encoding="utf-8") as f:
            metainfo = f.read()
        self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>', metainfo)
        self.assertIn(f'<release version="{cache_value("CMAKE_PROJECT_VERSION")}"', metainfo)


class ManualPages(unittest.TestCase):
    PAGES = (("usr/share/man/man6/tinktink.6.gz", "usr/games/tinktink"),
             ("usr/share/man/man1/tinktink-server.1.gz", "usr/bin/tinktink-server"))

    def source(self, page):
        return run("zcat", os.path.join(ROOT, page)).stdout

    def test_they_format_without_warnings(self):
        for page, _ in self.PAGES:
            with self.subTest(page=page):
                formatted = subprocess.run(["groff", "-man", "-ww", "-z", "-K", "utf8"],
                                           input=self.source(page), capture_output=True, text=True)
                self.assertEqual((formatted.returncode, formatted.stderr), (0, ""))

    def test_every_option_of_the_help_is_in_the_page(self):
        for page, program in self.PAGES:
            with self.subTest(page=page):
                helped = run(os.path.join(ROOT, program), "--help").stdout
                options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", helped))
                self.assertGreater(len(options), 5)
                text = self.source(page).replace("\\-", "-")
                self.assertEqual(sorted(o for o in options if o not in text), [])


class Unit(unittest.TestCase):
    UNIT = "usr/lib/systemd/system/tinktink-server.service"

    def test_it_parses_cleanly_and_starts_the_installed_server(self):
        with open(os.path.join(ROOT, self.UNIT), encoding="utf-8") as f:
            unit = f.read()
        self.assertIn("ExecStart=/usr/bin/tinktink-server\n", unit)
        # systemd-analyze checks that the program exists, so it reads a copy naming the scratch root's
        copy = os.path.join(WORK, "tinktink-server.service")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(unit.replace("ExecStart=/usr/", f"ExecStart={ROOT}/usr/"))
        verified = run("systemd-analyze", "verify", "--man=no", copy)
        self.assertEqual((verified.returncode, verified.stdout + verified.stderr), (0, ""))

    def test_it_stays_hardened(self):
        # exposure on systemd's scale of 0 (locked down) to 10, times ten: the unit rates about 1.4
        checked = run("systemd-analyze", "security", "--offline=true", f"--root={ROOT}",
                      "--threshold=20", "tinktink-server.service")
        self.assertEqual(checked.returncode, 0, checked.stdout[-2000:] + checked.stderr)


class InstalledPrograms(unittest.TestCase):
    """The unpacked programs find their resources and content from their own folders (nothing
    of the build tree) and keep the player's data in the XDG folders."""

    def start_server(self):
        log = open(os.path.join(WORK, "server.log"), "w", encoding="utf-8")
        server = subprocess.Popen([os.path.join(ROOT, "usr/bin/tinktink-server"), "--port", "0",
                                   "--threads", "1"], cwd=WORK, stdout=subprocess.PIPE,
                                  stderr=log, text=True)

        def stop():
            server.send_signal(signal.SIGTERM)
            server.communicate(timeout=10)
            log.close()
            # a stop by signal is a clean exit (and, in a sanitizer build, a leak-free one)
            self.assertEqual(server.returncode, 0)
        self.addCleanup(stop)
        waiting = selectors.DefaultSelector()
        waiting.register(server.stdout, selectors.EVENT_READ)
        line = server.stdout.readline() if waiting.select(timeout=20) else ""
        waiting.close()
        match = re.search(r"listening on (http://\S+)", line)
        if not match:
            self.fail("the installed server did not start: " + line)
        return match.group(1)

    def test_the_installed_game_draws_its_title_against_the_installed_server(self):
        url = self.start_server()
        before = files_under(ROOT)
        home = os.path.join(WORK, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "SDL_"))}
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), SDL_VIDEODRIVER="offscreen")
        # Mesa leaves a few allocations behind at exit, so a sanitizer build checks this drawn
        # run for memory errors only, as the render tests do; the server stays leak-checked.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        report, shot = os.path.join(WORK, "report.json"), os.path.join(WORK, "title.png")
        # the version check, the fade and some of the title's opening, drawn off screen
        played = run(os.path.join(ROOT, "usr/games/tinktink"), "--unpaced", "--fixed-dt",
                     "--seed", "1", "--frames", "200", "--server", url, "--report", report,
                     "--screenshot", shot, cwd=WORK, env=env, timeout=120)
        self.assertEqual(played.returncode, 0, played.stderr)
        with open(report, encoding="utf-8") as f:
            summary = json.load(f)
        self.assertEqual(summary["frames"], 200)
        self.assertEqual(list(summary["scenes"])[:2], ["Versioncheck", "title"])
        self.assertEqual(summary["alerts"], [])
        # the promotion document and its pictures came from the installed content
        self.assertEqual(summary["promotion"]["document"], "loaded")

        # the pictures were read: without them the title is one flat colour
        sys.path.insert(0, os.path.join(SOURCE, "tests", "content"))
        from check_content import png_pixels
        w, h, rows = png_pixels(shot)
        colours = {bytes(r[i:i + 3]) for r in rows[::4] for i in range(0, 4 * w, 16)}
        self.assertGreater(len(colours), 500, "the title was drawn without its pictures")

        self.assertTrue(os.path.isfile(os.path.join(home, "data", "tinktink", "e")),
                        "the saved game is not in $XDG_DATA_HOME/tinktink")
        self.assertEqual(sorted(f for f in files_under(home) if not f.startswith("data/")), [],
                         "the game wrote outside $XDG_DATA_HOME")
        self.assertEqual(files_under(ROOT), before, "the game wrote into its installation")


if __name__ == "__main__":
    BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
