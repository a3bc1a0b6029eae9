"""End-to-end tests of the two packages, as a user installs them.

The .deb must be installed already (scripts/test installs it as root with
apt-get and removes it afterwards): its files are checked where dpkg put
them, and /usr/bin/feed-collector runs as an ordinary user, who finds the
two files in ~/.local/share/feed-collector. The zip is unpacked into a
fresh folder and its exe runs from there under Wine. Each runs the main
scenario of collector_e2e_test.py against the feed simulator; that file
runs every scenario on the same sources.

  /usr/bin/python3 tests/e2e/package_e2e_test.py -v

Packages: FEED_DEB (the .deb file that was installed) and FEED_ZIP;
without one its tests are skipped. Needs root, like the other end-to-end
tests.
"""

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
                    "/usr/share/icons/hicolor/scalable/apps/feed-collector.svg"}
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


def load_tests(loader, tests, pattern):
    """Each package's own tests and the main scenario."""
    suite = unittest.TestSuite()
    for case in (DebPackageTest, ZipPackageTest):
        suite.addTests(case(name) for name in loader.getTestCaseNames(case)
                       if name == MAIN_SCENARIO or name in vars(case))
    return suite


if __name__ == "__main__":
    unittest.main()
