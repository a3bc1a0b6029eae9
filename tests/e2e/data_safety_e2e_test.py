"""End-to-end tests of what the collector promises about its two files when
things go wrong: the program killed, the record file held by another
program or read-only, the disk full, two copies in one folder, odd seen-id
files, and the user's own typing in the hidden seen-id box.

The promise: a record's id is marked seen only once its whole line is in
the record file; no line in either file is ever cut; a kill duplicates at
most the record in flight; a record that could not be stored is said so in
the status line and comes again at the next run.

  /usr/bin/python3 tests/e2e/data_safety_e2e_test.py -v

Binaries as in collector_e2e_test.py, plus FEED_FILE_HOLDER (the Win32
helper that holds a file open without sharing). FEED_E2E_SEED repeats the
random kill moments of an earlier run; FEED_E2E_VERBOSE prints figures.

Every scenario runs against both builds. For the Windows build under Wine
the record file is held by a Win32 helper in the same Wine prefix (Wine
keeps the sharing rules among the processes of one wineserver, not towards
Linux processes), and the read-only file is an immutable one: Wine runs as
root here, and root writes through missing write permission, which is how
Wine keeps the read-only attribute. The Linux build runs as an unprivileged
user for that scenario.
"""

import collections
import os
import pwd
import random
import re
import signal
import subprocess
import sys
import time
import unittest

import collector_e2e_test as base
import export_files
import harness
from harness import RECORD_FILE, SEEN_ID_FILE, ground_truth

import feed_items  # noqa: E402 (the simulator's, on harness's path)
import feed_sim  # noqa: E402

FILE_HOLDER = base.build_file("FEED_FILE_HOLDER", "windows", "tests", "e2e",
                              "file_holder.exe")
VERBOSE = bool(os.environ.get("FEED_E2E_VERBOSE"))
BOM = b"\xef\xbb\xbf"

# A record line and its id that no simulator serves, for files that hold
# something before a run.
OLD_ID = "5100000000000000017"
OLD_LINE = ("老用户----123456789----%s----旧的标题----2023-01-02 03:04:05----"
            "http://txmov2.a.yximgs.com/old.mp4\r\n" % OLD_ID).encode("gbk")


def served_ids(seed, pages):
    """The photo_ids that each of the first |pages| pages the simulator
    serves for |seed| (other options at their defaults) shows for the first
    time."""
    options = feed_sim.parse_options(["--seed", str(seed)])
    generator = feed_items.FeedGenerator(options.seed, options.items,
                                         options.repeat_rate,
                                         options.nested_id_rate)
    result = []
    for _ in range(pages):
        page = generator.next_page()
        generator.llsid()  # the reply's, made before the next page
        generator.mark_delivered(page)
        ids = [feed_items.stored_fields(item)["photo_id"] for item in page]
        result.append([i for i in dict.fromkeys(ids)
                       if not any(i in earlier for earlier in result)])
    return result


def requests_served(simulator):
    """How many requests the simulator has answered so far (cheaply)."""
    try:
        with open(simulator.truth_path, "rb") as f:
            return f.read().count(b'"type": "request"')
    except FileNotFoundError:
        return 0


def status_line(rows, not_stored=0, seen_ids_not_stored=False):
    return "采集到:%d 条%s%s" % (
        rows, " 未保存:%d 条" % not_stored if not_stored else "",
        " 去重复未保存" if seen_ids_not_stored else "")


def shown(truth, seen, stored=()):
    """The rows a run shows: every delivered item whose id is not seen;
    an id becomes seen when its record is |stored|."""
    seen = set(seen)
    rows = 0
    for item in ground_truth.delivered_items(truth):
        photo_id = item["stored"]["photo_id"]
        if photo_id not in seen:
            rows += 1
            if photo_id in stored:
                seen.add(photo_id)
    return rows


def served_fields(simulator):
    return [item["stored"] for item in
            ground_truth.delivered_items(simulator.truth())]


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class FlockHolder:
    """Another Linux program busy with a file: an exclusive lock on it for
    as long as it lives."""

    def __init__(self, path):
        self.process = subprocess.Popen(
            [sys.executable, "-c", "import fcntl, sys\n"
             "f = open(sys.argv[1], 'rb')\n"
             "fcntl.flock(f, fcntl.LOCK_EX)\n"
             "print('held', flush=True)\n"
             "sys.stdin.read()\n", path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "held":
            raise harness.Failure("could not lock " + path)

    def release(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(10)
            self.process.stdout.close()


class Win32Holder:
    """Another Windows program busy with a file: open without sharing, in
    the program's Wine prefix."""

    def __init__(self, wine, path):
        self._release = path + ".release"
        self.process = wine.environment.start(
            ["wine", FILE_HOLDER, windows_path(path),
             windows_path(self._release)],
            env=wine.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        if self.process.stdout.readline().strip() != "held":
            raise harness.Failure("could not hold " + path)

    def release(self):
        if self.process.poll() is None:
            open(self._release, "w").close()
            self.process.wait(20)
            self.process.stdout.close()


class ReadOnly:
    """A file without write permission until released."""

    def __init__(self, path):
        self.path = path
        os.chmod(path, 0o444)

    def release(self):
        os.chmod(self.path, 0o644)


class Immutable:
    """A file that refuses every write, root's too, until released."""

    def __init__(self, path):
        self.path = path
        if subprocess.run(["chattr", "+i", path],
                          capture_output=True).returncode != 0:
            raise unittest.SkipTest("this file system cannot make a file "
                                    "immutable")

    def release(self):
        subprocess.run(["chattr", "-i", self.path], check=True)


class DataSafetyScenarios(base.Scenarios):
    """The scenarios, for any build; subclasses start the program."""

    # Fetches of a run that is killed, and about how long one takes: the
    # kill comes after a random request, within a fetch's time. Linux
    # fetches take a few milliseconds, so that the test's polling does not
    # put every kill near the end.
    killed_run_fetches = 100
    fetch_seconds = 0.005

    @classmethod
    def mount_small_disk(cls):
        """A small file system of its own for the full-disk scenario, with
        room for the program and 1 MiB. Mounted before anything starts in
        the environment's namespace: each process there sees the mounts of
        the moment it started (Wine's files are opened by its wineserver)."""
        cls.small_disk = cls.environment.path("small-disk")
        os.makedirs(cls.small_disk)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % (
            os.path.getsize(cls.binary) + (1 << 20)), "feed-e2e-small-disk",
            cls.small_disk], check=True)

    @classmethod
    def unmount_small_disk(cls):
        subprocess.run(["umount", "-l", cls.small_disk])

    def start_program(self, directory, **options):
        raise NotImplementedError

    def hold(self, path):
        """Makes |path| held by another program; returns the holder."""
        raise NotImplementedError

    def setUp(self):
        super().setUp()
        os.makedirs(self.directory, exist_ok=True)
        self.holders = []

    def tearDown(self):
        for holder in self.holders:
            holder.release()
        super().tearDown()

    def program(self, directory=None, wait=True, **options):
        program = self.start_program(directory or self.directory, **options)
        self.programs.append(program)
        if wait:
            program.wait_for_window()
        return program

    def write_file(self, name, data, directory=None):
        with open(os.path.join(directory or self.directory, name), "wb") as f:
            f.write(data)

    def export_both(self, directory=None):
        """Programs started in |directory| from now on also write both
        exports."""
        self.write_file(export_files.SETTINGS_FILE, b"export = jsonl,csv\n",
                        directory)

    def assert_exports(self, program, simulators, ids, duplicates=0):
        """Each export holds whole lines of served items only: the records
        |ids| of the record file, in its order, or, when a kill may have
        stored the record in flight again in some file (|duplicates| at
        most), the same items."""
        for export in export_files.export_ids(program, simulators):
            if duplicates == 0:
                self.assertEqual(export, ids)
            else:
                self.assertEqual(set(export), set(ids))
                self.assertLessEqual(len(export) - len(set(export)),
                                     duplicates)

    # Runs.
    def collect(self, program, simulator, fetches, status=None):
        """Clicks 采集 and waits until the run has made its requests, the
        status line reads |status| (a function of the simulator's ground
        truth when callable; None: anything) and the status line and both
        files have stayed as they are for a while. Returns the status."""
        before = len(simulator.requests())
        program.click(program.window().button())
        harness.wait_until(lambda: len(simulator.requests()) >= before +
                           fetches, 120, "%d requests" % fetches, interval=0.2)
        if callable(status):
            status = status(simulator.truth())
        return self.settle(program, status)

    def settle(self, program, status=None):
        """Waits for the end of a run (harness.Program.settle); a status
        line that reads otherwise fails the test."""
        try:
            return program.settle(status)
        except harness.Failure as failure:
            self.fail(str(failure))

    def set_settings(self, program, fetches):
        program.set_settings(fetches, 0)

    # Reading the files.
    def record_ids(self, program, simulators):
        """The photo_id of every line of the record file, in order, after
        checking that each line is whole: byte for byte the line of an item
        one of |simulators| served."""
        known = {}
        for simulator in simulators:
            for item in ground_truth.delivered_items(simulator.truth()):
                known[ground_truth.record_line(item["stored"])] = \
                    item["stored"]["photo_id"]
        data = program.file_bytes(RECORD_FILE) or b""
        self.assertTrue(data == b"" or data.endswith(b"\r\n"),
                        "the record file ends in a cut line: %r" % data[-200:])
        ids = []
        for number, line in enumerate(data.split(b"\r\n")[:-1], start=1):
            line += b"\r\n"
            self.assertTrue(line in known, "record line %d is not an item's "
                            "whole line: %r" % (number,
                                                line.decode("gbk", "replace")))
            ids.append(known[line])
        return ids

    def seen_ids(self, program, line_end=b"\r\n", bom_allowed=False):
        """The lines of the seen-id file, after checking that each is a
        whole id line (ended by |line_end|, a pattern)."""
        data = program.file_bytes(SEEN_ID_FILE) or b""
        if bom_allowed and data.startswith(BOM):
            data = data[len(BOM):]
        lines = re.split(line_end, data)
        self.assertEqual(lines[-1], b"", "the seen-id file ends in a cut "
                         "line: %r" % data[-100:])
        for line in lines[:-1]:
            self.assertRegex(line, rb"^[0-9]+\Z", "a seen-id line that is "
                             "not an id: %r" % data[-100:])
        return [line.decode() for line in lines[:-1]]

    def assert_stored_once(self, ids, expected):
        counts = collections.Counter(ids)
        self.assertEqual(sorted(i for i, n in counts.items() if n > 1), [],
                         "stored twice")
        self.assertEqual(set(ids), set(expected), "stored ids")

    # Scenarios.
    def test_kills_at_random_moments_duplicate_at_most_the_record_in_flight(
            self):
        seed = int(os.environ.get("FEED_E2E_SEED") or time.time())
        moments = random.Random(seed)
        kills = 8
        fetches = self.killed_run_fetches
        duplicates_after_kill = []
        requests_at_kill = []
        self.export_both()
        for _ in range(kills):
            # The same seed serves the same items again: what the killed
            # run stored must be suppressed now, from the seen-id file.
            simulator = self.simulator("--seed", "31")
            program = self.program()
            self.set_settings(program, fetches)
            program.click(program.window().button())
            request = moments.randint(1, fetches - 1)
            harness.wait_until(lambda: requests_served(simulator) >= request,
                               60, "request %d" % request, interval=0.005)
            time.sleep(moments.uniform(0, self.fetch_seconds))
            program.kill()
            harness.wait_until(lambda: program.window() is None, 20,
                               "the killed program's window to go")
            requests_at_kill.append(len(simulator.requests()))
            # Whole lines in every file after every kill.
            ids = self.record_ids(program, self.simulators)
            self.seen_ids(program)
            export_files.export_ids(program, self.simulators)
            duplicates_after_kill.append(len(ids) - len(set(ids)))

        seen_before = self.seen_ids(program)
        simulator = self.simulator("--seed", "31")
        program = self.program()
        self.set_settings(program, fetches)
        self.collect(program, simulator, fetches, lambda truth: status_line(
            len(ground_truth.expected_records(truth, seen_before))))
        note = "(FEED_E2E_SEED=%d; requests at each kill %s)" % (
            seed, requests_at_kill)
        if VERBOSE:
            print(" duplicates after each kill %s %s" % (
                duplicates_after_kill, note), end="", flush=True)

        ids = self.record_ids(program, self.simulators)
        counts = collections.Counter(ids)
        self.assertLessEqual(max(counts.values()), 1 + kills, note)
        self.assertLessEqual(len(ids) - len(counts), kills, note)
        # Nothing lost: every item served is stored.
        served = [r["photo_id"] for r in
                  ground_truth.expected_records(simulator.truth())]
        self.assertEqual(set(ids), set(served), note)
        # Every stored id is seen, and only stored ones.
        self.assertEqual(set(self.seen_ids(program)), set(ids), note)
        self.assert_exports(program, self.simulators, ids, kills)

    def held_record_file_scenario(self, hold, held=RECORD_FILE, **options):
        """A run while the record file (or, with the exports, the file
        |held|) cannot be written, then one after it can, against the same
        items."""
        self.write_file(RECORD_FILE, OLD_LINE)
        if held != RECORD_FILE:
            self.export_both()
            self.write_file(held, b"")
        self.write_file(SEEN_ID_FILE, OLD_ID.encode() + b"\r\n")
        if options.get("user"):
            entry = pwd.getpwnam(options["user"])
            for name in (RECORD_FILE, SEEN_ID_FILE):
                os.chown(os.path.join(self.directory, name), entry.pw_uid,
                         entry.pw_gid)
        holder = hold(os.path.join(self.directory, held))
        self.holders.append(holder)

        simulator = self.simulator("--seed", "41")
        program = self.program(**options)
        self.set_settings(program, 2)
        # Every row shows, repeats included: nothing is marked seen.
        held_rows = []

        def held_status(truth):
            held_rows.append(shown(truth, [OLD_ID]))
            return status_line(held_rows[0], held_rows[0])
        self.collect(program, simulator, 2, held_status)
        self.assertEqual(program.window().rows(), held_rows[0])
        self.assertEqual(program.file_bytes(RECORD_FILE), OLD_LINE)
        self.assertEqual(self.seen_ids(program), [OLD_ID])

        holder.release()
        first_run = simulator
        simulator = self.simulator("--seed", "41")
        records = []

        def free_status(truth):
            records[:] = ground_truth.expected_records(truth, [OLD_ID])
            return status_line(held_rows[0] + len(records))
        self.collect(program, simulator, 2, free_status)
        self.assertGreater(len(records), 20)
        self.assertEqual(served_fields(simulator), served_fields(first_run))
        self.assertEqual(
            program.file_bytes(RECORD_FILE),
            OLD_LINE + b"".join(ground_truth.record_line(r) for r in records))
        self.assertEqual(self.seen_ids(program),
                         [OLD_ID] + [r["photo_id"] for r in records])
        if held != RECORD_FILE:
            self.assert_exports(program, [simulator],
                                [r["photo_id"] for r in records])

    def test_held_record_file_stores_nothing_until_it_is_free(self):
        # The last of the files a record goes to: the lines that went into
        # the others are taken back.
        self.held_record_file_scenario(self.hold, export_files.CSV_FILE)

    def test_read_only_record_file_stores_nothing_until_it_is_writable(self):
        self.held_record_file_scenario(self.read_only,
                                       **self.read_only_options)

    def test_full_disk_cuts_no_line_and_loses_nothing_once_space_is_free(
            self):
        # The program's folder is a small file system of its own, filled up
        # to four pages: the run's first lines fit, the rest do not.
        self.export_both(self.small_disk)
        program = self.program(self.small_disk)
        filler = os.path.join(self.small_disk, "filler")
        with open(filler, "wb") as f:
            space = os.statvfs(self.small_disk)
            # A page for each of the four files: the record file, the
            # seen-id file and the two exports.
            f.write(b"\0" * (space.f_bavail * space.f_frsize - 4 * 4096))
        self.set_settings(program, 4)
        simulator = self.simulator("--seed", "61")
        status = self.collect(program, simulator, 4)
        records = ground_truth.expected_records(simulator.truth())
        ids = self.record_ids(program, [simulator])
        seen = self.seen_ids(program)
        self.assert_exports(program, [simulator], ids)
        self.assertTrue(0 < len(ids) < len(records),
                        "%d of %d stored: the disk was not full in the middle "
                        "of the run" % (len(ids), len(records)))
        self.assertEqual(len(ids), len(set(ids)), "stored twice")
        self.assertLessEqual(set(seen), set(ids),
                             "seen ids without their record line")
        rows = shown(simulator.truth(), [], set(ids))
        # The note on the seen-id list when an id is not in the file; it
        # may also say that the whole-list save found no space.
        self.assertIn(status, [status_line(rows, rows - len(ids), True)] +
                      [status_line(rows, rows - len(ids))] * (
                          set(ids) == set(seen)))

        # Space again; the same items: those not stored come again.
        os.remove(filler)
        simulator = self.simulator("--seed", "61")
        status = self.collect(program, simulator, 4)
        stored_before = set(ids)
        ids = self.record_ids(program, [simulator])
        self.assert_stored_once(ids, [r["photo_id"] for r in records])
        self.assertEqual(set(self.seen_ids(program)), set(ids))
        self.assert_exports(program, [simulator], ids)
        self.assertEqual(status, status_line(
            rows + shown(simulator.truth(), stored_before, set(ids))))

    def test_two_copies_in_one_folder_store_each_item_once(self):
        # Many repeats: each copy is served items the other has stored.
        simulator = self.simulator("--seed", "51", "--repeat-rate", "0.5")
        self.export_both()
        first = self.program()
        self.claim(first, [])
        second = self.program(wait=False)
        self.claim(second, [first])
        # Both open at the same place; the second, on top, moves aside.
        second.move(0, 0)
        fetches = self.killed_run_fetches
        for program in (first, second):
            self.set_settings(program, fetches)
        # Both clicks at once.
        clicks = []
        for program in (first, second):
            clicks += ["mousemove"] + list(harness.centre(
                program.window().button())) + ["click", "1"]
        first.xdotool(*clicks)
        harness.wait_until(lambda: len(simulator.requests()) >= 2 * fetches,
                           120, "both runs' requests", interval=0.2)
        for program in (first, second):
            self.settle(program)
            program.close_window()
            program.wait_for_exit(10)

        # A run's first request carries no cookie: the second run began
        # before the first had made all its requests.
        starts = [r["n"] for r in simulator.requests()
                  if r["cookies"] == "none"]
        self.assertEqual(len(starts), 2)
        self.assertLessEqual(starts[1], fetches, "the runs did not overlap")
        ids = self.record_ids(first, [simulator])
        self.assert_stored_once(ids, [r["photo_id"] for r in
                                      ground_truth.expected_records(
                                          simulator.truth())])
        self.assertEqual(set(self.seen_ids(first)), set(ids))
        self.assert_exports(first, [simulator], ids)

    def claim(self, program, others):
        """Tells the program's window from the others' (the Windows build's
        windows are told apart by handle)."""
        program.wait_for_window()

    def seen_id_file_scenario(self, seed, old_file, old_ids, **line_format):
        """A run against a seen-id file written by someone else, holding the
        ids of items the simulator is about to serve."""
        self.write_file(SEEN_ID_FILE, old_file)
        simulator = self.simulator("--seed", str(seed))
        program = self.program()
        self.set_settings(program, 2)
        records = []

        def status(truth):
            records[:] = ground_truth.expected_records(truth, old_ids)
            return status_line(len(records))
        self.collect(program, simulator, 2, status)
        served = {i["stored"]["photo_id"] for i in
                  ground_truth.delivered_items(simulator.truth())}
        self.assertLessEqual(set(old_ids), served)
        self.assertEqual(program.window().rows(), len(records))
        self.assertEqual(self.record_ids(program, [simulator]),
                         [r["photo_id"] for r in records])
        self.assertEqual(self.seen_ids(program, **line_format),
                         old_ids + [r["photo_id"] for r in records])

    def test_zero_byte_in_the_seen_id_file_reads_as_a_line_break(self):
        pages = served_ids(71, 2)
        old = pages[0][:3] + pages[1][:3]
        # A zero byte between two ids, and one after the last.
        old_file = ("%s\r\n%s\r\n%s\0%s\r\n%s\r\n%s\0" % tuple(old)).encode()
        # It may have become a "\n" or a "\r\n".
        self.seen_id_file_scenario(71, old_file, old, line_end=rb"\r?\n")

    def test_byte_order_mark_is_not_part_of_the_first_id(self):
        pages = served_ids(72, 2)
        old = pages[0][:3] + pages[1][:2]
        old_file = BOM + "".join(i + "\r\n" for i in old).encode()
        self.seen_id_file_scenario(72, old_file, old, bom_allowed=True)

    def test_tab_into_the_seen_id_box_adds_to_the_list(self):
        pages = served_ids(81, 2)
        old = pages[0][:4]
        typed = pages[1][0]  # served in the run: typing it suppresses it
        self.write_file(SEEN_ID_FILE, "".join(i + "\r\n" for i in old).encode())
        simulator = self.simulator("--seed", "81")
        program = self.program()
        self.set_settings(program, 2)

        # From the fetch count box, Tab as a user does until the focus is in
        # the hidden box; it cannot be clicked.
        def window_with_focus():
            window = program.window()
            return window if window and window.focused() else None
        program.click(program.window().boxes()[0])
        path = []
        for _ in range(12):
            program.press("Tab")
            window = harness.wait_until(window_with_focus, 10,
                                        "a control with the focus")
            path.append(window.focused()["role"])
            if window.focused() is window.seen_id_box():
                break
        else:
            self.fail("Tab never reached the seen-id box: " + repr(path))
        program.xdotool("type", "--delay", "20", typed)
        program.press("Return")
        harness.wait_until(
            lambda: typed in program.window().seen_id_box()["text"], 10,
            "the typed id in the box")
        in_box = re.split(r"\r?\n", program.window().seen_id_box()["text"])
        self.assertEqual([i for i in old if i not in in_box], [],
                         "old ids gone from the box after typing")

        records = []

        def status(truth):
            records[:] = ground_truth.expected_records(truth, old + [typed])
            return status_line(len(records))
        self.collect(program, simulator, 2, status)
        self.assertIn(typed, {i["stored"]["photo_id"] for i in
                              ground_truth.delivered_items(simulator.truth())})
        self.assertEqual(self.record_ids(program, [simulator]),
                         [r["photo_id"] for r in records])
        # The box's own line ends (a lone "\n" where Return made one).
        self.assertEqual(sorted(self.seen_ids(program, rb"\r?\n")),
                         sorted(old + [typed] +
                                [r["photo_id"] for r in records]))


class LinuxDataSafetyTest(DataSafetyScenarios, unittest.TestCase):
    binary = base.LINUX_BINARY
    # Root may write to any file: the program runs as nobody.
    read_only = ReadOnly
    read_only_options = {"user": "nobody"}

    @classmethod
    def setUpClass(cls):
        base.check_can_run(
            harness.missing_prerequisites(linux_binary=cls.binary),
            cls.binary)
        cls.environment = harness.Environment(base.api_host())
        cls.mount_small_disk()

    @classmethod
    def tearDownClass(cls):
        cls.unmount_small_disk()
        cls.environment.close()

    def start_program(self, directory, **options):
        return harness.LinuxProgram(self.environment, self.binary, directory,
                                    **options)

    def hold(self, path):
        return FlockHolder(path)


class WindowsDataSafetyTest(DataSafetyScenarios, unittest.TestCase):
    binary = base.WINDOWS_BINARY
    killed_run_fetches = 20
    fetch_seconds = 0.15
    # Wine keeps the read-only attribute as the file's permission bits,
    # which root, as Wine runs here, writes through: the file is made
    # immutable instead, which refuses root's writes as a read-only file
    # refuses a user's.
    read_only = Immutable
    read_only_options = {}

    @classmethod
    def setUpClass(cls):
        base.check_can_run(
            harness.missing_prerequisites(windows_binary=cls.binary),
            cls.binary, base.WINDOW_PROBE, FILE_HOLDER)
        cls.environment = harness.Environment(base.api_host())
        try:
            cls.mount_small_disk()
            cls.wine = harness.WineEnvironment(cls.environment,
                                               base.WINDOW_PROBE)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "small_disk", None):
            cls.unmount_small_disk()
        cls.environment.close()

    def start_program(self, directory, **options):
        return harness.WindowsProgram(self.wine, self.binary, directory)

    def hold(self, path):
        return Win32Holder(self.wine, path)

    def claim(self, program, others):
        program.claim_window(others)


def headless_module():
    """The headless scenarios' module, which imports this one: imported
    once this one is loaded."""
    import headless_e2e_test
    return headless_e2e_test


class SharedFolderScenarios(base.Scenarios):
    """Copies without a window sharing one folder while its files are moved,
    deleted and written by others, for any build; subclasses start the
    program. The faults are real: copies started and killed, the record
    file renamed and unlinked while a run stores into it, another program
    appending to the seen-id file, a file saved as UTF-16."""

    # How long the copies race, in all, and how long each collecting copy
    # lives before it is killed.
    race_seconds = 20
    round_seconds = 4

    def setUp(self):
        super().setUp()
        os.makedirs(self.directory, exist_ok=True)

    def make_program(self, directory):
        raise NotImplementedError

    def program(self):
        program = self.make_program(self.directory)
        self.programs.append(program)
        return program

    def path(self, name):
        return os.path.join(self.directory, name)

    def lines_of(self, simulator, data):
        """The photo_ids of |data|'s record lines, each checked whole."""
        known = {}
        for item in ground_truth.delivered_items(simulator.truth()):
            known[ground_truth.record_line(item["stored"])] = \
                item["stored"]["photo_id"]
        self.assertTrue(data == b"" or data.endswith(b"\r\n"),
                        "a cut record line: %r" % data[-200:])
        ids = []
        for line in data.split(b"\r\n")[:-1]:
            line += b"\r\n"
            self.assertIn(line, known, "not an item's whole line")
            ids.append(known[line])
        return ids

    def seen_ids(self, program):
        return DataSafetyScenarios.seen_ids(self, program)

    def test_saving_copies_and_an_archived_record_file_lose_no_id(self):
        # One copy collects, killed now and then and started again; short
        # copies that only save (--count 0) start all the time; the user
        # moves the record file into an archive folder now and then, which
        # leaves the folder without one.
        simulator = self.simulator("--seed", "41", "--repeat-rate", "0.5")
        archive = self.path("archive")
        os.makedirs(archive)
        archived = []
        kills = saves = 0
        race_end = time.monotonic() + self.race_seconds
        while time.monotonic() < race_end:
            collector = self.program()
            collector.start("--headless", "--count", "100000", "--delay", "5")
            round_end = time.monotonic() + self.round_seconds
            while time.monotonic() < round_end:
                saver = self.program()
                saver.start("--headless", "--count", "0")
                time.sleep(random.uniform(0, 0.3))
                if os.path.exists(self.path(RECORD_FILE)):
                    moved = os.path.join(archive, "%d.txt" % len(archived))
                    os.rename(self.path(RECORD_FILE), moved)
                    archived.append(moved)
                saver.finish(60)
                saves += 1
            collector.signal(signal.SIGKILL)
            collector.finish(30)
            kills += 1
        # A new start stores what the simulator serves now, once.
        self.program().run("--headless", "--count", "3", "--delay", "0")

        ids = []
        for name in archived + [self.path(RECORD_FILE)]:
            data = b""
            if os.path.exists(name):
                with open(name, "rb") as f:
                    data = f.read()
            ids += self.lines_of(simulator, data)
        seen = set(self.seen_ids(self.programs[-1]))
        counts = collections.Counter(ids)
        twice = sorted(i for i, n in counts.items() if n > 1)
        unlisted = sorted(set(ids) - seen)
        note = "%d records, %d kills, %d saves, %d archived, %d twice, " \
            "%d unlisted" % (len(ids), kills, saves, len(archived),
                             len(twice), len(unlisted))
        if VERBOSE:
            print(" " + note, end="", flush=True)
        self.assertGreater(len(ids), 100, note)
        # A kill may cost the record in flight: stored, its id not yet
        # listed, and stored again later.
        self.assertLessEqual(len(twice) + len(unlisted), kills,
                             "twice %s, unlisted %s; %s" % (twice, unlisted,
                                                            note))

    def test_record_file_deleted_during_a_reply_loses_no_record(self):
        # Big replies, so that the deletions fall inside them. A hard link
        # keeps what was in the file when its name went: lines that reach
        # it later would be lost with a real deletion, so only what it held
        # then counts (less, should the program take a line back out).
        simulator = self.simulator("--seed", "42", "--items", "400")
        program = self.program()
        program.start("--headless", "--count", "30", "--delay", "0")
        harness.wait_until(lambda: os.path.exists(self.path(RECORD_FILE)),
                           60, "the record file")
        links = []
        for number in range(6):
            link = self.path("link-%d" % number)
            try:
                os.link(self.path(RECORD_FILE), link)
                os.unlink(self.path(RECORD_FILE))
            except FileNotFoundError:
                continue
            links.append((link, os.stat(link).st_size))
            time.sleep(0.1)
        result = program.finish(120)
        kept = b""
        for link, size in links:
            with open(link, "rb") as f:
                data = f.read(size)
            kept += data[:data.rfind(b"\r\n") + 2]
        ids = self.lines_of(simulator, kept)
        ids += self.lines_of(simulator,
                             program.file_bytes(RECORD_FILE) or b"")
        seen = self.seen_ids(program)
        self.assertEqual(collections.Counter(ids).most_common(1)[0][1], 1)
        self.assertEqual(sorted(set(seen) - set(ids)), [],
                         "listed ids whose records went into a deleted file")
        self.assertEqual(sorted(set(ids) - set(seen)), [])
        self.assertIn(result.code, (0, 1), result.err)

    def test_a_line_written_in_two_pieces_is_one_id(self):
        simulator = self.simulator("--seed", "43")
        program = self.program()
        self.write_file(SEEN_ID_FILE, b"5100000000000000001\r\n")
        program.start("--headless", "--count", "8", "--delay", "500")
        harness.wait_until(lambda: len(simulator.requests()) >= 2, 60,
                           "two requests")
        with open(self.path(SEEN_ID_FILE), "ab") as f:
            f.write(b"98765")
        time.sleep(1.5)
        with open(self.path(SEEN_ID_FILE), "ab") as f:
            f.write(b"43210\r\n")
        result = program.finish(120)
        self.assertEqual(result.code, 0, result.err)
        seen = self.seen_ids(program)
        self.assertIn("9876543210", seen)
        self.assertNotIn("98765", seen)
        self.assertNotIn("43210", seen)
        records = ground_truth.expected_records(
            simulator.truth(), ["5100000000000000001", "9876543210"])
        self.assertEqual(self.lines_of(simulator,
                                       program.file_bytes(RECORD_FILE)),
                         [r["photo_id"] for r in records])

    def test_a_utf16_seen_id_file_is_read_and_kept(self):
        pages = served_ids(44, 2)
        old = pages[0][:3] + pages[1][:3] + ["5100000000000000001"]
        for encoding, mark in (("utf-16-le", b"\xff\xfe"),
                               ("utf-16-be", b"\xfe\xff")):
            with self.subTest(encoding=encoding):
                for name in (RECORD_FILE, SEEN_ID_FILE):
                    if os.path.exists(self.path(name)):
                        os.unlink(self.path(name))
                # As Notepad saves "Unicode": a mark, CR LF, no last line end.
                self.write_file(SEEN_ID_FILE, mark + "\r\n".join(old).encode(
                    encoding))
                os.utime(self.path(SEEN_ID_FILE),
                         (time.time() - 60, time.time() - 60))
                simulator = self.simulator("--seed", "44")
                result = self.program().run("--headless", "--count", "2",
                                            "--delay", "0")
                self.assertEqual(result.code, 0, result.err)
                records = ground_truth.expected_records(simulator.truth(),
                                                        old)
                self.assertEqual(
                    self.lines_of(simulator,
                                  self.programs[-1].file_bytes(RECORD_FILE)),
                    [r["photo_id"] for r in records])
                # Every old id kept, now in the program's own format.
                self.assertEqual(self.seen_ids(self.programs[-1]),
                                 old + [r["photo_id"] for r in records])

    def write_file(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)


class LinuxSharedFolderTest(SharedFolderScenarios, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        base.check_can_run(
            harness.missing_prerequisites(), base.LINUX_BINARY)
        cls.environment = harness.Environment(base.api_host(),
                                              display="no-display")

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()

    def make_program(self, directory):
        return headless_module().LinuxHeadless(
            self.environment, base.LINUX_BINARY, directory)

    def test_a_record_file_that_fails_to_reach_the_disk_stores_nothing(self):
        # A failing device cannot be made here: the failure is injected,
        # by a library preloaded into the program whose fdatasync fails
        # with EIO (the record file's sync; the save's own syncs use fsync
        # and work). Linux only: under Wine the sync is made elsewhere.
        shim = self.path("failing_sync.so")
        source = self.path("failing_sync.c")
        with open(source, "w") as f:
            f.write("#include <errno.h>\n"
                    "int fdatasync(int fd) { (void)fd; errno = EIO; "
                    "return -1; }\n")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, source],
                       check=True)
        simulator = self.simulator("--seed", "45")
        program = self.program()
        program.env = dict(program.env, LD_PRELOAD=shim)
        result = program.run("--headless", "--count", "2", "--delay", "0")
        records = ground_truth.expected_records(simulator.truth())
        self.assertEqual(result.code, 1, result.out + result.err)
        # Nothing stored; each item not stored (an item served again is
        # not stored again).
        stored, _, not_stored = result.summary()[3:6]
        self.assertEqual(stored, 0)
        self.assertGreaterEqual(not_stored, len(records))
        self.assertIn(program.file_bytes(RECORD_FILE), (None, b""))
        self.assertEqual(self.seen_ids(program), [])
        # The device works again: everything is stored, once.
        simulator = self.simulator("--seed", "45")
        del program.env["LD_PRELOAD"]
        result = program.run("--headless", "--count", "2", "--delay", "0")
        self.assertEqual(result.code, 0, result.out + result.err)
        records = ground_truth.expected_records(simulator.truth())
        self.assertEqual(self.lines_of(simulator,
                                       program.file_bytes(RECORD_FILE)),
                         [r["photo_id"] for r in records])
        self.assertEqual(self.seen_ids(program),
                         [r["photo_id"] for r in records])


class WindowsSharedFolderTest(SharedFolderScenarios, unittest.TestCase):
    # Each start under Wine takes about a second. Wine keeps its sharing
    # rules among its own processes only: the test's renames and deletions
    # reach the files while the program holds them, as on Linux.
    race_seconds = 30
    round_seconds = 10

    @classmethod
    def setUpClass(cls):
        binary = headless_module().WINDOWS_CONSOLE_BINARY
        base.check_can_run(
            harness.missing_prerequisites(windows_binary=binary), binary)
        cls.environment, cls.wine = harness.open_wine_environment(
            base.api_host(), None)

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()

    def make_program(self, directory):
        module = headless_module()
        return module.WindowsHeadless(
            self.wine, module.WINDOWS_CONSOLE_BINARY, directory)

    def test_a_line_written_in_two_pieces_is_one_id(self):
        # On Windows no other program may write the file while this one
        # holds it (it shares the file with readers only): the piece would
        # be refused, not joined. The test's writer is a Linux process,
        # which Wine's sharing rules do not stop, so under Wine it writes
        # where Windows would not let it. The unit table covers the rule.
        self.skipTest("another program cannot write a held file on Windows")


if __name__ == "__main__":
    unittest.main()
