"""End-to-end tests of the collector without a window (--headless).

Each build runs in a network namespace where the feed simulator owns the
configured API address on port 80, as in collector_e2e_test.py. The Linux
program runs with no display at all (no DISPLAY, no X server); the Windows
console program runs under Wine, started from a console by `wine cmd /c`.
The files beside the program are compared with the simulator's ground
truth; the summary line and the exit status with its counts.

  /usr/bin/python3 tests/e2e/headless_e2e_test.py -v

Binaries as collector_e2e_test.py finds them (FEED_COLLECTOR_LINUX; the
console twin: FEED_COLLECTOR_WINDOWS_CONSOLE).
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unicodedata
import unittest

import collector_e2e_test as base
import export_files
import data_safety_e2e_test as safety
import harness
from harness import RECORD_FILE, SEEN_ID_FILE, ground_truth

WINDOWS_CONSOLE_BINARY = base.build_file(
    "FEED_COLLECTOR_WINDOWS_CONSOLE", "windows", "feed-collector-console.exe")

SUMMARY = re.compile(
    r"^(finished|stopped): fetch (\d+) of (\d+), (\d+) stored, "
    r"(\d+) duplicates skipped, (\d+) records not stored, "
    r"(\d+) fetches failed, \d+\.\d s(?:, last failure: (.*))?\n$")


START_LINE_PREFIX = "feed-collector: request: "


class Result:
    def __init__(self, code, out, err, seconds):
        self.code = code
        self.raw_out = out
        self.out = out.decode(errors="replace")
        self.raw_err = err
        self.err = err.decode(errors="replace")
        # The line a run starts with, telling its request and proxy; the
        # progress follows it.
        self.start_line = None
        if self.err.startswith(START_LINE_PREFIX):
            self.start_line, _, self.err = self.err.partition("\n")
        self.seconds = seconds

    def _match(self):
        match = SUMMARY.match(self.out)
        if not match:
            raise harness.Failure("no summary line in %r (stderr %r)" % (
                self.out, self.err))
        return match

    def summary(self):
        """(how it ended, fetch, fetches, stored, duplicates, records not
        stored, fetches failed)."""
        groups = self._match().groups()
        return (groups[0],) + tuple(int(g) for g in groups[1:7])

    def last_failure(self):
        """The reason the summary gives for the last failed fetch, or None."""
        return self._match().group(8)


def terminal_screen(text, columns):
    """The rows a terminal |columns| wide shows after |text|, as far as
    this program's output needs (and Wine's console, which redraws it):
    characters (Chinese ones two columns wide), line feeds, carriage
    returns, the wrap at the last column, erasing to the end of the row and
    moving right; the rows without their trailing blanks."""
    rows = [[]]
    column = 0
    pending_wrap = False
    for escape, ch in re.findall(r"(\x1b\[[?0-9;]*[A-Za-z])|(.)", text,
                                 re.S):
        if escape:
            count = re.sub(r"\D", "", escape[2:-1])
            if escape.endswith("K"):
                del rows[-1][column:]
            elif escape.endswith("C"):
                column = min(columns - 1, column + int(count or 1))
            continue
        if ch == "\n":
            rows.append([])
            column = 0
            pending_wrap = False
            continue
        if ch == "\r":
            column = 0
            pending_wrap = False
            continue
        width = 2 if unicodedata.east_asian_width(ch) in "WF" else 1
        if pending_wrap or column + width > columns:
            rows.append([])
            column = 0
            pending_wrap = False
        row = rows[-1]
        while len(row) < column + width:
            row.append(" ")
        row[column] = ch
        for extra in range(1, width):
            row[column + extra] = ""
        column += width
        if column >= columns:
            pending_wrap = True
            column = columns - 1
    shown = ["".join(row).rstrip() for row in rows]
    while shown and not shown[-1]:
        shown.pop()
    return shown


class HeadlessProgram(harness.Program):
    """The program in its own directory, started once per call of start()
    with the given options; its output goes to files."""

    def command(self, options):
        raise NotImplementedError

    def start(self, *options):
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self._started = time.monotonic()
        # A session of its own, as a shell gives a job: a signal to its
        # group reaches it as Ctrl+C in a terminal does.
        self.process = self.environment.start(
            self.command(options), env=self.env, cwd="/",
            stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err,
            start_new_session=True)
        return self.process

    def signal(self, number):
        os.killpg(self.process.pid, number)

    def finish(self, timeout=120):
        code = self.wait_for_exit(timeout)
        seconds = time.monotonic() - self._started
        with self._out, self._err:
            self._out.seek(0)
            self._err.seek(0)
            return Result(code, self._out.read(), self._err.read(), seconds)

    def run(self, *options, timeout=120):
        self.start(*options)
        return self.finish(timeout)

    def run_on_terminal(self, columns, *options, timeout=120):
        """Runs the program with standard output and error on a terminal
        (a pty) |columns| wide; returns its exit status and what the
        terminal received."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", 24, columns, 0, 0))
        try:
            self.process = self.environment.start(
                self.command(options), env=self.env, cwd="/",
                stdin=slave, stdout=slave, stderr=slave,
                start_new_session=True)
        finally:
            os.close(slave)
        received = b""
        deadline = time.monotonic() + timeout
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.5)
                if not ready:
                    if self.process.poll() is not None:
                        break
                    continue
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the other side is closed
                    break
                if not chunk:
                    break
                received += chunk
        finally:
            os.close(master)
        return self.wait_for_exit(10), received


class LinuxHeadless(HeadlessProgram):
    def __init__(self, environment, binary, directory):
        super().__init__(environment, binary, directory)
        self.env = {k: v for k, v in environment.env.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def command(self, options):
        return [self.binary] + list(options)


class WindowsHeadless(HeadlessProgram):
    def __init__(self, wine, binary, directory):
        super().__init__(wine.environment, binary, directory)
        self.env = wine.env

    def windows_path(self):
        # Z: is the Unix root in a Wine prefix.
        return "Z:" + self.binary.replace("/", "\\")

    def command(self, options):
        return ["wine", "cmd", "/c", self.windows_path()] + list(options)

    def signal(self, number):
        """Under Wine a SIGINT to the program's own process is its console's
        Ctrl+C (CTRL_C_EVENT). Not to the whole group: Wine's launcher
        (start.exe, which runs cmd) would end at once with status 0 while
        the program is still saving (measured with Wine 8)."""
        path = self.windows_path().encode()
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    argv0 = f.read().split(b"\0")[0]
            except OSError:
                continue
            if argv0 == path:
                os.kill(int(pid), number)
                return
        raise harness.Failure("the program's process is not there")


# A server that answers at once and then sends its body one byte every two
# seconds, for ever: no wait for a byte ever reaches a time-out. Prints its
# port once it listens.
TRICKLING_SERVER = r"""
import socket, sys, threading, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
def serve(connection):
    try:
        connection.recv(65536)
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json"
                           b"\r\nContent-Length: 100000\r\n\r\n")
        while True:
            connection.sendall(b" ")
            time.sleep(2)
    except OSError:
        pass
    connection.close()
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
"""

# A server that answers every request with a redirect (status argv[2]):
# argv[1] "closed" to a port of 127.0.0.1 where nothing listens, "loop" to
# itself. Prints its port, then the closed port, once it listens.
REDIRECTING_SERVER = r"""
import socket, sys, threading
mode, status = sys.argv[1], sys.argv[2]
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
closed = probe.getsockname()[1]
probe.close()
port = listener.getsockname()[1]
print(port, closed, flush=True)
target = closed if mode == "closed" else port
def serve(connection):
    reader = connection.makefile("rb")
    try:
        while True:
            length = 0
            line = reader.readline()
            if not line:
                break
            while line not in (b"\r\n", b"\n", b""):
                line = reader.readline()
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
            reader.read(length)
            connection.sendall(b"HTTP/1.1 %s Redirect\r\nLocation: http://127.0.0.1"
                               b":%d/rest/n/feed/list\r\nContent-Length: 0\r\n"
                               b"\r\n" % (status.encode(), target))
    except OSError:
        pass
    connection.close()
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
"""

# The time-out of every fetch (the program's own, fixed), and how much later
# a fetch may end.
FETCH_TIMEOUT = 30.0
FETCH_TIMEOUT_MARGIN = 2.0

# An address that the environment routes to a link whose far end is down:
# packets sent there vanish without an answer, as behind a firewall that
# drops them.
DROPPED_ADDRESS = "198.51.100.7"


class HeadlessScenarios(base.Scenarios):
    """The scenarios, for any build; subclasses start the program."""

    # How long the program may take to end after a signal.
    stop_limit = 2.0

    def make_program(self, directory):
        raise NotImplementedError

    def program(self, directory=None):
        program = self.make_program(directory or self.directory)
        self.programs.append(program)
        return program

    def assert_files(self, program, records):
        data = program.file_bytes(RECORD_FILE) or b""
        if all(None not in r.values() for r in records):
            expected = b"".join(ground_truth.record_line(r) for r in records)
            self.assertEqual(data, expected)
        else:
            pattern = b"".join(ground_truth.record_line_pattern(r).pattern
                               for r in records)
            self.assertRegex(data, b"^" + pattern + b"$")
        ids = b"".join(r["photo_id"].encode("ascii") + b"\r\n" for r in records)
        self.assertEqual(program.file_bytes(SEEN_ID_FILE) or b"", ids)

    def test_collects_what_the_truth_says_and_a_second_run_stores_nothing(self):
        simulator = self.simulator("--seed", "7")
        program = self.program()
        result = program.run("--headless", "--count", "3", "--delay", "0")
        self.assertEqual(result.code, 0, result.err)
        truth = simulator.truth()
        records = ground_truth.expected_records(truth)
        self.assertGreater(len(records), 40)
        self.assert_files(program, records)
        delivered = ground_truth.delivered_items(truth)
        self.assertEqual(result.summary(), (
            "finished", 3, 3, len(records), len(delivered) - len(records), 0,
            0))
        # Not a terminal: one plain line per fetch.
        lines = result.err.splitlines()
        self.assertEqual([line.split(",")[0] for line in lines],
                         ["fetch 1 of 3", "fetch 2 of 3", "fetch 3 of 3"])
        self.assertEqual([r["cookies"] for r in simulator.requests()],
                         ["none", "ok", "ok"])
        record_file = program.file_bytes(RECORD_FILE)
        seen_ids = program.file_bytes(SEEN_ID_FILE)

        # The same items again, to a new start: all of them seen.
        simulator = self.simulator("--seed", "7", "--chunked")
        result = program.run("--headless", "--count", "3", "--delay", "0")
        self.assertEqual(result.code, 0, result.err)
        delivered = ground_truth.delivered_items(simulator.truth())
        self.assertEqual(result.summary(),
                         ("finished", 3, 3, 0, len(delivered), 0, 0))
        self.assertEqual(program.file_bytes(RECORD_FILE), record_file)
        self.assertEqual(program.file_bytes(SEEN_ID_FILE), seen_ids)

    def test_exports_keep_every_character_beside_the_same_record_file(self):
        simulator = self.simulator("--seed", "13", "--export-captions")
        program = self.program()
        result = program.run("--headless", "--count", "3", "--delay", "0",
                             "--export", "jsonl,csv")
        self.assertEqual(result.code, 0, result.err)
        records = ground_truth.expected_records(simulator.truth())
        self.assert_files(program, records)
        ids = [r["photo_id"] for r in records]
        jsonl, csv_ids = export_files.export_ids(program, [simulator])
        self.assertEqual(jsonl, ids)
        self.assertEqual(csv_ids, ids)
        # What the exports are for came along.
        captions = [export_files.expected_fields(item)["caption"] for item in
                    ground_truth.delivered_items(simulator.truth())]
        for needed in ("\U0001F600", "----", ",", '"', "\n", "\r\n"):
            self.assertTrue(any(needed in c for c in captions), needed)

        # The same items to a start without the exports (the settings
        # file's none under the default): the same record file.
        plain = self.program(os.path.join(self.directory, "plain"))
        with open(os.path.join(plain.directory, export_files.SETTINGS_FILE),
                  "w") as f:
            f.write("export = none\n")
        self.simulator("--seed", "13", "--export-captions")
        result = plain.run("--headless", "--count", "3", "--delay", "0")
        self.assertEqual(result.code, 0, result.err)
        self.assertEqual(plain.file_bytes(RECORD_FILE),
                         program.file_bytes(RECORD_FILE))
        self.assertIsNone(plain.file_bytes(export_files.JSONL_FILE))
        self.assertIsNone(plain.file_bytes(export_files.CSV_FILE))

    def test_faulty_replies_among_fed_ones_end_with_status_zero(self):
        simulator = self.simulator(
            "--seed", "9", "--repeat-rate", "0.3", "--fault", "error@1",
            "--fault", "cut@2", "--fault", "stall@3", "--stall-seconds", "1")
        program = self.program()
        # The window's number rules: " 4.7" is 4 fetches.
        result = program.run("--headless", "--count", " 4.7", "--delay=0")
        self.assertEqual(result.code, 0, result.err)
        truth = simulator.truth()
        self.assertEqual([r["reply"] for r in simulator.requests()],
                         ["error", "cut", "stall", "feed"])
        records = ground_truth.expected_records(truth)
        delivered = ground_truth.delivered_items(truth)
        self.assertGreater(len(delivered), len(records))  # some repeated
        self.assert_files(program, records)
        # The refusal and the stall failed; the cut reply's whole items
        # were fed.
        self.assertEqual(result.summary(), (
            "finished", 4, 4, len(records), len(delivered) - len(records), 0,
            2))
        lines = result.err.splitlines()
        self.assertIn(", this fetch failed: 操作太快了", lines[0])
        self.assertNotIn("this fetch failed", lines[1])
        self.assertIn(", this fetch failed: ", lines[2])
        self.assertNotIn("this fetch failed", lines[3])

    def test_interrupt_during_a_stalled_request_saves_and_ends_soon(self):
        simulator = self.simulator("--seed", "10", "--fault", "stall@2",
                                   "--stall-seconds", "120")
        program = self.program()
        program.start("--headless", "--count", "3", "--delay", "0")
        harness.wait_until(lambda: len(simulator.requests()) == 2, 60,
                           "the stalled request")
        time.sleep(0.3)
        signalled = time.monotonic()
        program.signal(signal.SIGINT)
        result = program.finish(30)
        took = time.monotonic() - signalled
        if os.environ.get("FEED_E2E_VERBOSE"):
            print(" ended %.2f s after the signal" % took, end="", flush=True)
        self.assertLess(took, self.stop_limit)
        self.assertEqual(result.code, 3, result.err)
        truth = simulator.truth()
        records = ground_truth.expected_records(truth)
        self.assertGreater(len(records), 0)
        self.assert_files(program, records)
        delivered = ground_truth.delivered_items(truth)
        # The request broken off by the stop did not fail.
        self.assertEqual(result.summary(), (
            "stopped", 2, 3, len(records), len(delivered) - len(records), 0,
            0))
        self.assertEqual(len(simulator.requests()), 2)

    def test_nothing_listening_every_fetch_fails_and_it_exits_four_soon(self):
        program = self.program()
        result = program.run("--headless", "--count", "3", "--delay", "0",
                             timeout=60)
        self.assertEqual(result.code, 4, result.out + result.err)
        self.assertLess(result.seconds, 10)
        self.assertEqual(result.summary(), ("finished", 3, 3, 0, 0, 0, 3))
        # The web request's numbered error, and where it went.
        self.assertRegex(result.last_failure(),
                         r"^7\d\d .* \(%s:80\)$" % re.escape(base.api_host()))
        lines = result.err.splitlines()
        self.assertEqual(len(lines), 3, result.err)
        for line in lines:
            self.assertIn(", this fetch failed: 7", line)

    def test_a_refusing_service_is_named_in_utf8(self):
        self.simulator("--seed", "13", "--fault", "error")
        program = self.program()
        result = program.run("--headless", "--count", "2", "--delay", "0")
        self.assertEqual(result.code, 4, result.out + result.err)
        self.assertEqual(result.summary(), ("finished", 2, 2, 0, 0, 0, 2))
        # UTF-8, whatever the system's code page (the Windows program's
        # output goes to a file here).
        self.assertTrue(result.raw_out.endswith(
            ", last failure: 操作太快了\n".encode("utf-8")), result.raw_out)
        self.assertEqual(result.err.count("this fetch failed: 操作太快了"), 2)

        # Refused once among three: the other pages are stored, and the run
        # counts as a success.
        simulator = self.simulator("--seed", "13", "--fault", "error@2")
        result = program.run("--headless", "--count", "3", "--delay", "0")
        self.assertEqual(result.code, 0, result.out + result.err)
        truth = simulator.truth()
        records = ground_truth.expected_records(truth)
        self.assertGreater(len(records), 20)
        self.assert_files(program, records)
        delivered = ground_truth.delivered_items(truth)
        self.assertEqual(result.summary(), (
            "finished", 3, 3, len(records), len(delivered) - len(records), 0,
            1))
        self.assertEqual(result.last_failure(), "操作太快了")

    def test_a_server_error_names_its_status_and_exits_four(self):
        self.simulator("--seed", "14", "--fault", "server-error")
        program = self.program()
        result = program.run("--headless", "--count", "2", "--delay", "0")
        self.assertEqual(result.code, 4, result.out + result.err)
        self.assertEqual(result.summary(), ("finished", 2, 2, 0, 0, 0, 2))
        self.assertEqual(result.last_failure(), "HTTP 500")
        self.assertIsNone(program.file_bytes(RECORD_FILE))

    def test_api_host_sends_the_requests_there(self):
        # Not the built-in address: a port of the loopback interface.
        simulator = self.simulator("--seed", "15", address="127.0.0.1")
        program = self.program()
        result = program.run("--headless", "--count", "2", "--delay", "0",
                             "--api-host", simulator.host_and_port)
        self.assertEqual(result.code, 0, result.out + result.err)
        truth = simulator.truth()
        records = ground_truth.expected_records(truth)
        self.assertGreater(len(records), 20)
        self.assert_files(program, records)
        self.assertEqual([r["problems"] for r in simulator.requests()],
                         [[], []])

    def drop_packets_to(self, address):
        """Routes |address| in the environment into a veth whose peer is
        down, its neighbour entry fixed so that no ARP failure answers."""
        namespace = self.environment.name
        if subprocess.run(["ip", "-n", namespace, "link", "show", "feed-drop"],
                          capture_output=True).returncode == 0:
            return
        for command in (
                ["link", "add", "feed-drop", "type", "veth", "peer", "name",
                 "feed-drop-peer"],
                ["link", "set", "feed-drop", "up"],
                ["route", "add", address + "/32", "dev", "feed-drop"],
                ["neigh", "add", address, "lladdr", "02:00:00:00:00:01", "dev",
                 "feed-drop", "nud", "permanent"]):
            subprocess.run(["ip", "-n", namespace] + command, check=True,
                           capture_output=True)

    def test_each_fetch_ends_within_its_timeout_when_packets_drop_or_trickle(
            self):
        self.drop_packets_to(DROPPED_ADDRESS)
        trickler = self.environment.start(
            [harness.SYSTEM_PYTHON, "-c", TRICKLING_SERVER],
            stdout=subprocess.PIPE, text=True)
        port = trickler.stdout.readline().strip()
        self.assertTrue(port.isdigit(), port)
        # Every fetch takes its whole time-out: both run at once.
        cases = {"dropped packets": DROPPED_ADDRESS + ":80",
                 "a trickling body": "127.0.0.1:" + port}
        programs = {}
        for what, host in cases.items():
            program = self.program(os.path.join(self.directory, what.split()[1]))
            program.start("--headless", "--count", "1", "--delay", "0",
                          "--api-host", host)
            programs[what] = program
        try:
            for what, program in programs.items():
                result = program.finish(FETCH_TIMEOUT * 3)
                self.assertEqual(result.code, 4, result.out + result.err)
                self.assertEqual(result.summary()[:7],
                                 ("finished", 1, 1, 0, 0, 0, 1))
                # The run's clock at the fetch's end, from its line.
                line = result.err.splitlines()[0]
                seconds = float(re.search(r", (\d+\.\d) s\b", line).group(1))
                if os.environ.get("FEED_E2E_VERBOSE"):
                    print(" %s: %.1f s" % (what, seconds), end="", flush=True)
                self.assertGreaterEqual(seconds, FETCH_TIMEOUT - 0.1, what)
                self.assertLessEqual(seconds,
                                     FETCH_TIMEOUT + FETCH_TIMEOUT_MARGIN, what)
                self.assertRegex(result.last_failure(),
                                 r"^请求超时: 7\d\d .* \(%s\)$" %
                                 re.escape(cases[what]))
        finally:
            harness.stop_process(trickler)
            trickler.stdout.close()

    # The redirect status the build's HTTP service follows for a POST as it
    # should (Wine's WinHTTP fails a POST answered by 302 at once).
    redirect_status = "302"

    def test_a_failure_after_a_redirect_names_where_it_happened(self):
        for mode in ("closed", "loop"):
            server = self.environment.start(
                [harness.SYSTEM_PYTHON, "-c", REDIRECTING_SERVER, mode,
                 self.redirect_status], stdout=subprocess.PIPE, text=True)
            try:
                port, closed = server.stdout.readline().split()
                program = self.program()
                result = program.run("--headless", "--count", "1", "--delay",
                                     "0", "--api-host", "127.0.0.1:" + port,
                                     timeout=60)
            finally:
                harness.stop_process(server)
                server.stdout.close()
            self.assertEqual(result.code, 4, result.out + result.err)
            self.assertLess(result.seconds, 15)
            # Not the API address, which answered every time.
            expected = {"closed": r"^7\d\d .* \(127\.0\.0\.1:%s\)$" % closed,
                        "loop": r"^712 重定向过多! \(127\.0\.0\.1:%s\)$" % port}
            self.assertRegex(result.last_failure(), expected[mode])

    # What a run leaves when its files are touched while it goes.
    def hold(self, path):
        """Makes |path| held by another program; returns the holder."""
        raise NotImplementedError

    def wait_for_seen_ids(self, program, count, timeout=60):
        harness.wait_until(
            lambda: (program.file_bytes(SEEN_ID_FILE) or b"").count(b"\r\n")
            >= count, timeout, "%d seen ids" % count)

    def test_seen_id_file_rewritten_in_place_during_a_pause_keeps_every_id(
            self):
        older = ["52309485712300000%02d" % n for n in range(8)]
        simulator = self.simulator("--seed", "18")
        program = self.program()
        self.write_file(SEEN_ID_FILE, "".join(i + "\r\n" for i in older))
        program.start("--headless", "--count", "2", "--delay", "4000")
        first_page = ground_truth.expected_records(
            harness.wait_until(simulator.truth, 60, "the first page"), older)
        self.wait_for_seen_ids(program, len(older) + len(first_page))
        # During the pause an editor saves over the same file: a short id
        # and a whole line put in front, the rest as it was.
        typed = ["77", "5230948571239999999"]
        path = os.path.join(program.directory, SEEN_ID_FILE)
        with open(path, "r+b") as f:
            known = f.read()
            f.seek(0)
            f.write(b"".join(i.encode() + b"\r\n" for i in typed) + known)
        result = program.finish()
        self.assertEqual(result.code, 0, result.out + result.err)
        records = ground_truth.expected_records(simulator.truth(), older)
        self.assertGreater(len(records), len(first_page))
        ids = [r["photo_id"] for r in records]
        # Every id kept, each once, and nothing else: no part of a line.
        seen = safety.DataSafetyScenarios.seen_ids(self, program)
        self.assertEqual(sorted(seen), sorted(older + typed + ids))
        self.assertEqual(
            program.file_bytes(RECORD_FILE),
            b"".join(ground_truth.record_line(r) for r in records))

    def test_seen_id_file_held_then_a_kill_stores_nothing_twice(self):
        simulator = self.simulator("--seed", "19")
        program = self.program()
        self.write_file(SEEN_ID_FILE, "")
        holder = self.hold(os.path.join(program.directory, SEEN_ID_FILE))
        try:
            program.start("--headless", "--count", "100", "--delay", "0")
            harness.wait_until(lambda: len(simulator.requests()) >= 6, 60,
                               "six requests while the file is held")
            program.signal(signal.SIGKILL)
            program.finish(30)
        finally:
            holder.release()
        # Nothing could be listed, so nothing was stored.
        self.assertIn(program.file_bytes(RECORD_FILE), (None, b""))
        # The same feed again: each item stored once.
        simulator = self.simulator("--seed", "19")
        result = program.run("--headless", "--count", "6", "--delay", "0")
        self.assertEqual(result.code, 0, result.out + result.err)
        records = ground_truth.expected_records(simulator.truth())
        self.assert_files(program, records)

    def write_file(self, name, text, directory=None):
        with open(os.path.join(directory or self.directory, name), "wb") as f:
            f.write(text.encode())

    def test_on_an_80_column_terminal_one_progress_line_stays(self):
        simulator = self.simulator("--seed", "13", "--fault", "error@3")
        program = self.program()
        code, received = program.run_on_terminal(
            80, "--headless", "--count", "5", "--delay", "0")
        self.assertEqual(code, 0, received)
        screen = terminal_screen(received.decode("utf-8", "replace"), 80)
        summary = next(i for i, row in enumerate(screen)
                       if row.startswith("finished: "))
        # The line that names the request, one progress line, redrawn in
        # place, and the whole summary after it (which may wrap: it is not
        # redrawn).
        progress = [row for row in screen[:summary]
                    if not row.startswith("feed-collector: request: ")]
        self.assertEqual(len(progress), 1, screen)
        self.assertRegex(progress[0], r"^fetch 5/5: \d+ stored, ")
        self.assertIn("last failure: 操作太快了", "".join(screen[summary:]))
        self.assertEqual(len(simulator.requests()), 5)

    def test_bad_options_exit_two_and_touch_nothing(self):
        simulator = self.simulator("--seed", "12")
        program = self.program()
        for options in (["--headless", "--count"],
                        ["--headless", "--count", "--delay", "5"],
                        ["--headless", "--bogus"],
                        ["--headless", "extra"],
                        ["--count", "3"],
                        ["--headless", "--api-host", "1.2.3"],
                        ["--headless", "--api-host=1.2.3.4:0"],
                        ["--api-host", "1.2.3.4:0"]):
            with self.subTest(options=options):
                result = program.run(*options)
                self.assertEqual(result.code, 2)
                self.assertIn("Usage: ", result.err)
                self.assertEqual(result.out, "")
        self.assertEqual(simulator.requests(), [])
        self.assertEqual(sorted(os.listdir(program.directory)),
                         [os.path.basename(program.binary)])

        result = program.run("--help")
        self.assertEqual(result.code, 0)
        self.assertIn("--no-suppress", result.out)
        self.assertIn("--api-host ADDRESS[:PORT]", result.out)
        self.assertIn("built in: " + base.api_host(), result.out)
        result = program.run("--version")
        self.assertEqual((result.code, result.out), (0, "feed-collector 1.0.0\n"))


class LinuxHeadlessTest(HeadlessScenarios, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        base.check_can_run(
            harness.missing_prerequisites(), base.LINUX_BINARY)
        # No X server: the program must not need one.
        cls.environment = harness.Environment(base.api_host(),
                                              display="no-display")

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()

    def make_program(self, directory):
        return LinuxHeadless(self.environment, base.LINUX_BINARY, directory)

    def hold(self, path):
        return safety.FlockHolder(path)

    @staticmethod
    def stopped(pid):
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"

    @staticmethod
    def holds_record_file(pid, path):
        """Whether process |pid| holds an exclusive lock on |path| now."""
        inode = os.stat(path).st_ino
        with open("/proc/locks") as f:
            for line in f:
                fields = line.split()
                # "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
                if len(fields) > 5 and fields[1] == "FLOCK" and \
                        fields[3] == "WRITE" and fields[4] == str(pid) and \
                        fields[5].rsplit(":", 1)[1] == str(inode):
                    return True
        return False

    def test_a_copy_stopped_holding_the_files_then_killed_loses_no_id(self):
        # Big pages: a copy spends most of its time storing, files held.
        simulator = self.simulator("--seed", "20", "--items", "400")
        # One copy has read the list and stored its first page...
        other = self.program()
        other.start("--headless", "--count", "3", "--delay", "2000")
        self.wait_for_seen_ids(other, 100)
        # ...when a second one starts in the same folder, and is stopped (a
        # debugger, a laptop lid) while it holds the files.
        stuck = self.program()
        record_file = os.path.join(self.directory, RECORD_FILE)
        stuck.start("--headless", "--count", "50", "--delay", "0")
        self.wait_for_seen_ids(stuck, 800)
        for _ in range(200):
            os.kill(stuck.process.pid, signal.SIGSTOP)
            # A signal arrives when it arrives: look once it has stopped.
            harness.wait_until(lambda: self.stopped(stuck.process.pid), 10,
                               "the copy to stop", interval=0.001)
            if self.holds_record_file(stuck.process.pid, record_file):
                break
            os.kill(stuck.process.pid, signal.SIGCONT)
            time.sleep(0.01)
        else:
            self.fail("never caught the copy holding the files")
        seen_at_stop = stuck.file_bytes(SEEN_ID_FILE)

        # The first copy's run goes on meanwhile: it cannot store, and must
        # not replace the list without what the stopped copy listed. (Its
        # summary says the list was not saved when the list had taken in
        # the stopped copy's ids; a list the file holds needs no save.)
        result = other.finish(60)
        self.assertEqual(result.code, 1, result.out + result.err)
        self.assertRegex(result.out, r"\b[1-9][0-9]* records not stored")
        self.assertTrue(stuck.file_bytes(SEEN_ID_FILE).startswith(
            seen_at_stop))

        stuck.signal(signal.SIGKILL)
        stuck.finish(30)
        records = safety.DataSafetyScenarios.record_ids(self, stuck,
                                                        [simulator])
        seen = safety.DataSafetyScenarios.seen_ids(self, stuck)
        self.assertEqual(len(records), len(set(records)), "stored twice")
        # Every stored record's id is listed, but the one in flight.
        self.assertLessEqual(len(set(records) - set(seen)), 1)
        self.assertEqual(set(seen) - set(records), set())


class WindowsHeadlessTest(HeadlessScenarios, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        base.check_can_run(
            harness.missing_prerequisites(windows_binary=WINDOWS_CONSOLE_BINARY),
            WINDOWS_CONSOLE_BINARY)
        cls.environment, cls.wine = harness.open_wine_environment(
            base.api_host(), None)

    @classmethod
    def tearDownClass(cls):
        cls.environment.close()

    redirect_status = "307"

    def make_program(self, directory):
        return WindowsHeadless(self.wine, WINDOWS_CONSOLE_BINARY, directory)

    def hold(self, path):
        # Wine keeps sharing rules among the processes of one wineserver:
        # the holder is a Win32 program in the same prefix.
        return safety.Win32Holder(self.wine, path)


if __name__ == "__main__":
    unittest.main()
