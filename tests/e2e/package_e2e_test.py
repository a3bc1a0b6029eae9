"""End-to-end tests of the two packages, as a user installs them.

The .deb must be installed already (scripts/test installs it as root with
apt-get and removes it afterwards): its files are checked where dpkg put
them, and /usr/bin/feed-collector runs as an ordinary user, who finds the
two files in ~/.local/share/feed-collector. The zip is unpacked into a
fresh folder and its exe runs from there under Wine. The Windows installer
installs silently under Wine into Program Files, and the installed program
keeps its files in %LOCALAPPDATA%\\feed-collector, which its uninstaller
leaves alone. Each runs the main scenario of collector_e2e_test.py against
the feed simulator; that file runs every scenario on the same sources.

  /usr/bin/python3 tests/e2e/package_e2e_test.py -v

Packages: FEED_DEB (the .deb file that was installed), FEED_ZIP and
FEED_SETUP (the installer); without one its tests are skipped. Needs root,
like the other end-to-end tests.
"""

import glob
import gzip
import os
import pwd
import re
import shutil
import subprocess
import unittest
import zipfile

import harness
from collector_e2e_test import (WINDOW_PROBE, CollectorScenarios, api_host,
                                check_can_run)

INSTALLED_BINARY = "/usr/bin/feed-collector"
# An ordinary user of the test machine's own, made when missing.
USER = "feed-e2e"
MAIN_SCENARIO = "test_collects_new_items_and_suppresses_them_at_the_next_start"
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll",
    "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "ws2_32.dll"}


def package_file(variable):
    path = os.environ.get(variable)
    if not path:
        raise unittest.SkipTest("%s is not set" % variable)
    return path


def output(*args):
    return subprocess.run(args, check=True, capture_output=True,
                          text=True).stdout


class DebPackageTest(CollectorScenarios, unittest.TestCase):
    created_user = False

    @classmethod
    def setUpClass(cls):
        cls.deb = package_file("FEED_DEB")
        check_can_run(harness.missing_prerequisites(
            linux_binary=INSTALLED_BINARY), cls.deb, INSTALLED_BINARY)
        cls.version = output("dpkg-deb", "--field", cls.deb, "Version").strip()
        try:
            pwd.getpwnam(USER)
        except KeyError:
            subprocess.run(["useradd", "--create-home", "--shell",
                            "/usr/sbin/nologin", USER], check=True)
            cls.created_user = True
        cls.home = pwd.getpwnam(USER).pw_dir
        cls.environment = harness.Environment(api_host())

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()
        if cls.created_user:
            subprocess.run(["userdel", "--remove", USER], capture_output=True)

    def data_folder(self):
        return os.path.join(self.home, ".local", "share", "feed-collector")

    def setUp(self):
        super().setUp()
        # The user's first start of the program.
        shutil.rmtree(self.data_folder(), ignore_errors=True)

    def start_program(self, directory, arguments=()):
        return harness.LinuxProgram(self.environment, INSTALLED_BINARY,
                                    self.data_folder(), user=USER,
                                    installed=True, arguments=arguments)

    def test_installs_the_program_its_menu_entry_and_icon(self):
        self.assertEqual(output("dpkg-query", "--show", "--showformat",
                                "${Status} ${Version}", "feed-collector"),
                         "install ok installed " + self.version)
        installed = set(output("dpkg-query", "--listfiles",
                               "feed-collector").split())
        sizes = [16, 24, 32, 48, 64, 128, 256]
        expected = {INSTALLED_BINARY,
                    "/usr/share/applications/feed-collector.desktop",
                    "/usr/share/icons/hicolor/scalable/apps/feed-collector.svg",
                    "/usr/share/man/man1/feed-collector.1.gz",
                    "/usr/share/doc/feed-collector/copyright",
                    "/usr/share/doc/feed-collector/changelog.gz"}
        expected |= {"/usr/share/icons/hicolor/%dx%d/apps/feed-collector.png"
                     % (size, size) for size in sizes}
        self.assertEqual({f for f in installed if os.path.isfile(f)}, expected)

        entry = "/usr/share/applications/feed-collector.desktop"
        if shutil.which("desktop-file-validate"):
            self.assertEqual(output("desktop-file-validate", entry), "")
        with open(entry) as f:
            fields = dict(line.strip().split("=", 1) for line in f
                          if "=" in line)
        # The menu starts the program by name and finds its icon by name in
        # the theme.
        self.assertEqual(fields["Exec"], "feed-collector")
        self.assertEqual(shutil.which(fields["Exec"]), INSTALLED_BINARY)
        self.assertEqual(fields["Icon"], "feed-collector")

    def test_manual_page_renders_and_lists_every_option_of_help(self):
        page = "/usr/share/man/man1/feed-collector.1.gz"
        with gzip.open(page, "rt", encoding="utf-8") as f:
            source = f.read()
        self.assertIn(self.version, source)
        if shutil.which("man") is None:
            self.skipTest("man is not installed")
        rendered = subprocess.run(
            ["man", "-l", page], env=dict(os.environ, MANWIDTH="80",
                                          MAN_KEEP_FORMATTING="0"),
            capture_output=True, text=True, timeout=30)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")
        text = re.sub(r".\x08", "", rendered.stdout)  # no overstrikes
        for heading in ("NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS",
                        "FILES", "ENVIRONMENT", "EXAMPLES"):
            self.assertRegex(text, r"(?m)^%s$" % heading)
        usage = output(INSTALLED_BINARY, "--help")
        options = set(re.findall(r"--[a-z][a-z-]*", usage))
        self.assertGreaterEqual(options, {"--headless", "--help", "--version"})
        documented = set(re.findall(r"--[a-z][a-z-]*", text))
        self.assertEqual(options - documented, set(),
                         "options of --help that the manual page lacks")
        for status in re.findall(r"\b(\d+) [a-z]", usage.split(
                "Exit status:", 1)[1]):
            self.assertRegex(text, r"(?m)^\s+%s\s" % status)

    def test_help_names_the_folder_of_the_files(self):
        usage = subprocess.run(
            [shutil.which("runuser") or "/usr/sbin/runuser", "-u", USER, "--",
             INSTALLED_BINARY, "--help"],
            env={"PATH": "/usr/bin:/bin", "HOME": self.home},
            capture_output=True, text=True, timeout=10).stdout
        self.assertIn("Files are kept in %s\n" % self.data_folder(), usage)

    def test_depends_on_the_libraries_the_program_links(self):
        depends = output("dpkg-deb", "--field", self.deb, "Depends")
        # dpkg-shlibdeps names each library's package with the least
        # version whose symbols the program uses.
        for package in ("libc6", "libgtk-3-0", "libcurl4", "libpcre2-8-0",
                        "libglib2.0-0"):
            self.assertRegex(depends, r"(^|, )%s \(>= [^)]+\)" %
                             re.escape(package))

    def test_prints_its_version_without_a_display(self):
        env = {"PATH": "/usr/bin:/bin"}
        result = subprocess.run([INSTALLED_BINARY, "--version"], env=env,
                                capture_output=True, text=True, timeout=10)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, "feed-collector %s\n" % self.version, ""))


class ZipPackageTest(CollectorScenarios, unittest.TestCase):
    # Under Wine a window takes about 2 s to close (collector_e2e_test.py).
    close_limit = 4.5

    @classmethod
    def setUpClass(cls):
        cls.zip = package_file("FEED_ZIP")
        check_can_run(harness.missing_prerequisites(windows_binary=cls.zip),
                      cls.zip, WINDOW_PROBE)
        cls.top = os.path.basename(cls.zip)[:-len(".zip")]
        cls.environment, cls.wine = harness.open_wine_environment(
            api_host(), WINDOW_PROBE)
        unpacked = cls.environment.path("unpacked")
        try:
            with zipfile.ZipFile(cls.zip) as archive:
                archive.extractall(unpacked)
        except BaseException:
            cls.environment.close()
            raise
        cls.folder = os.path.join(unpacked, cls.top)
        cls.exe = os.path.join(cls.folder, "feed-collector.exe")

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()

    def start_program(self, directory, arguments=()):
        # Started where it was unpacked: its files appear beside it.
        return harness.WindowsProgram(self.wine, self.exe, self.folder,
                                      arguments=arguments)

    def test_holds_the_programs_and_the_readme_alone(self):
        self.assertRegex(self.top, r"^feed-collector-\d+\.\d+\.\d+-win64$")
        with zipfile.ZipFile(self.zip) as archive:
            files = sorted(n for n in archive.namelist()
                           if not n.endswith("/"))
            self.assertEqual(files, [self.top + "/README.txt",
                                     self.top + "/feed-collector-console.exe",
                                     self.top + "/feed-collector.exe"])
            readme = archive.read(self.top + "/README.txt")
        with open(os.path.join(harness.ROOT, "README.md"), "rb") as f:
            self.assertEqual(readme, f.read().replace(b"\n", b"\r\n"))

    def test_exe_needs_only_system_dlls(self):
        objdump = shutil.which("x86_64-w64-mingw32-objdump")
        if objdump is None:
            self.skipTest("x86_64-w64-mingw32-objdump is not installed")
        for exe in (self.exe, os.path.join(self.folder,
                                           "feed-collector-console.exe")):
            dump = output(objdump, "-p", exe)
            dlls = {name.strip().lower() for name in
                    re.findall(r"DLL Name: (\S+)", dump)}
            self.assertTrue(dlls, exe)
            self.assertLessEqual(dlls, SYSTEM_DLLS, exe)


    def test_folder_it_may_not_write_keeps_its_files_in_local_app_data(self):
        # An immutable folder: not even root (as whom Wine runs here) may
        # create a file in it.
        folder = self.environment.path("read-only")
        shutil.copytree(self.folder, folder)
        subprocess.run(["chattr", "+i", folder], check=True)
        try:
            data = local_app_data(self.wine) + "/feed-collector"
            shutil.rmtree(data, ignore_errors=True)
            simulator = self.simulator("--seed", "11")
            program = harness.WindowsProgram(
                self.wine, os.path.join(folder, "feed-collector.exe"), data,
                installed=True)
            self.programs.append(program)
            program.wait_for_window()
            program.set_settings(1, 0)
            program.collect(simulator, 1)
            self.assertTrue(program.file_bytes("已去重复.txt"))
            self.assertTrue(program.file_bytes("去重复文本.txt"))
            self.assertEqual(sorted(os.listdir(folder)),
                             sorted(os.listdir(self.folder)))
        finally:
            subprocess.run(["chattr", "-i", folder])


def local_app_data(wine):
    """The Unix path of %LOCALAPPDATA% in |wine|'s prefix."""
    found = [path for path in glob.glob(os.path.join(
        wine.env["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local"))
        if "/Public/" not in path]
    if len(found) != 1:
        raise RuntimeError("no single LOCALAPPDATA in the prefix: %r" % found)
    return found[0]


class InstallerPackageTest(CollectorScenarios, unittest.TestCase):
    close_limit = 4.5
    installed = "C:\\Program Files\\feed-collector"
    uninstall_key = ("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion"
                     "\\Uninstall\\feed-collector")

    @classmethod
    def setUpClass(cls):
        cls.setup = package_file("FEED_SETUP")
        check_can_run(harness.missing_prerequisites(windows_binary=cls.setup),
                      cls.setup, WINDOW_PROBE)
        cls.environment, cls.wine = harness.open_wine_environment(
            api_host(), WINDOW_PROBE)
        try:
            cls.wine_run(cls.setup, "/S")
            cls.folder = cls.unix_path(cls.installed)
            cls.data = local_app_data(cls.wine) + "/feed-collector"
        except BaseException:
            cls.environment.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()

    @classmethod
    def wine_run(cls, *args):
        return cls.environment.run(["wine"] + list(args), env=cls.wine.env)

    @classmethod
    def unix_path(cls, windows_path):
        return subprocess.run(
            cls.environment.command(["winepath", "-u", windows_path]),
            env=cls.wine.env, check=True, capture_output=True,
            text=True).stdout.strip()

    def setUp(self):
        super().setUp()
        # The user's first start of the program.
        shutil.rmtree(self.data, ignore_errors=True)

    def start_program(self, directory, arguments=()):
        # Started as the Start-menu entry starts it, from where it was
        # installed: its files go to the user's data folder.
        return harness.WindowsProgram(
            self.wine, os.path.join(self.folder, "feed-collector.exe"),
            self.data, arguments=arguments, installed=True)

    def registry(self):
        result = subprocess.run(
            self.environment.command(["wine", "reg", "query",
                                      self.uninstall_key]),
            env=self.wine.env, capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            return None
        return dict(re.findall(r"(?m)^\s+(\w+)\s+REG_\w+\s+(.*?)\s*$",
                               result.stdout))

    def test_is_named_for_its_version(self):
        self.assertRegex(os.path.basename(self.setup),
                         r"^feed-collector-\d+\.\d+\.\d+-win64-setup\.exe$")

    def test_installs_both_programs_a_start_menu_entry_and_an_uninstaller(self):
        self.assertEqual(
            sorted(os.listdir(self.folder)),
            ["README.txt", "Uninstall.exe", "feed-collector-console.exe",
             "feed-collector.exe"])
        menus = glob.glob(os.path.join(
            self.wine.env["WINEPREFIX"], "drive_c", "ProgramData",
            "Microsoft", "Windows", "Start Menu", "Programs", "*",
            "feed-collector.lnk"))
        self.assertEqual(len(menus), 1, "the Start-menu entry")
        entry = self.registry()
        self.assertIsNotNone(entry, "registered with Apps & features")
        version = re.search(r"-(\d+\.\d+\.\d+)-win64-setup",
                            self.setup).group(1)
        self.assertEqual(entry.get("DisplayName"), "feed-collector")
        self.assertEqual(entry.get("DisplayVersion"), version)
        self.assertEqual(entry.get("Publisher"), "feed-collector")
        self.assertEqual(entry.get("DisplayIcon"),
                         self.installed + "\\feed-collector.exe")
        self.assertIn("Uninstall.exe", entry.get("UninstallString", ""))
        self.assertGreater(int(entry.get("EstimatedSize", "0"), 0), 100)

    def test_uninstall_removes_the_program_and_keeps_the_collected_files(self):
        # Last of the class (the names sort so): it removes the program.
        self.test_collects_new_items_and_suppresses_them_at_the_next_start()
        kept = self.data_files()
        # The two files, and the lock copies take turns by.
        self.assertEqual(sorted(kept), ["去重复文本.txt", "去重复文本.txt.lock",
                                        "已去重复.txt"])
        self.wine_run(self.installed + "\\Uninstall.exe", "/S")
        # The uninstaller runs on from a copy of itself and returns at once.
        harness.wait_until(
            lambda: not os.path.exists(self.folder) or None, 60,
            "the program folder removed")
        self.assertIsNone(self.registry())
        self.assertEqual(self.data_files(), kept)

    def data_files(self):
        files = {}
        for name in os.listdir(self.data):
            with open(os.path.join(self.data, name), "rb") as f:
                files[name] = f.read()
        return files


def load_tests(loader, tests, pattern):
    """Each package's own tests and the main scenario."""
    suite = unittest.TestSuite()
    for case in (DebPackageTest, ZipPackageTest, InstallerPackageTest):
        suite.addTests(case(name) for name in loader.getTestCaseNames(case)
                       if name == MAIN_SCENARIO or name in vars(case))
    return suite


if __name__ == "__main__":
    unittest.main()
