"""The whole program as a user meets it, on its real windows (GTK under
Xvfb, Win32 under Wine), against the feed simulator: start-up time with an
empty and with a large seen-id file beside the program, the memory the
program holds after start-up, and the rows per second of a whole run of
large feed pages (every item new, so every one is shown and stored).

Each binary given is measured in the same run, so that two builds (today's
and an earlier one) can be compared as ratios on a noisy machine.

  /usr/bin/python3 bench/program_bench.py --linux build/native/src/app/feed-collector
  /usr/bin/python3 bench/program_bench.py --windows build/windows/feed-collector.exe \\
      --windows OLD/feed-collector.exe

Needs root (network namespaces), as the end-to-end tests do. Times count
from the process's start to the window first answering the probe that
reads it (the accessibility bus for GTK, a Win32 probe under Wine), which
adds the probe's own time (a few tenths of a second) to every figure
alike.
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import collector_e2e_test as e2e  # noqa: E402
import harness  # noqa: E402
from harness import SEEN_ID_FILE  # noqa: E402


def seen_id_file(count, made={}):
    if count not in made:
        made[count] = b"".join(b"%d\r\n" % (5230948571230000000 + i)
                               for i in range(count))
    return made[count]


def rss_kib(program):
    """The resident memory of the program's own process, in KiB."""
    name = os.path.basename(program.binary).encode()
    pids = [program.process.pid]
    # Under Wine the program runs in a process of its own, named after it.
    pids += [int(p) for p in os.listdir("/proc") if p.isdigit()]
    for pid in pids:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().split(b"\0")
            with open("/proc/%d/status" % pid) as f:
                status = f.read()
        except OSError:
            continue
        if not any(part.endswith(name) for part in command[:2]):
            continue
        for line in status.splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


class Bench:
    programs = 0  # started, by every bench of the run

    def __init__(self, environment, start):
        self.environment = environment
        self.start = start  # directory -> Program

    def program(self, ids):
        Bench.programs += 1
        directory = self.environment.path("run-%d" % Bench.programs)
        os.makedirs(directory)
        if ids:
            with open(os.path.join(directory, SEEN_ID_FILE), "wb") as f:
                f.write(seen_id_file(ids))
        started = time.monotonic()
        program = self.start(directory)

        def answers():
            try:
                window = program.window()
            except subprocess.TimeoutExpired:  # a window too busy to answer
                return False
            return window is not None and len(window.boxes()) >= 2
        harness.wait_until(answers, 120, "the window", interval=0.02)
        return program, time.monotonic() - started

    def start_up(self, ids):
        program, took = self.program(ids)
        time.sleep(1)  # what start-up left behind settles
        rss = rss_kib(program)
        harness.stop_process(program.process)
        return took, rss

    def run(self, items, fetches, timeout):
        """A whole run, from the click to the seen-id list saved at its
        end. The window is not read meanwhile: reading a list of many rows
        over the accessibility bus takes longer than the run."""
        # The pages are made before the run, so that serving them costs
        # next to nothing.
        simulator = harness.Simulator(self.environment, "--seed", "5",
                                      "--items", str(items),
                                      "--repeat-rate", "0", "--pregenerate",
                                      str(fetches), "--quiet", truth=False)
        program, _ = self.program(0)
        try:
            program.set_settings(fetches, 0)
            button = program.window().button()
            # An empty list to begin with: the save at the end puts a new
            # file in its place.
            path = os.path.join(program.directory, SEEN_ID_FILE)
            open(path, "wb").close()
            before = program.file_stamp(SEEN_ID_FILE)
            clicked = time.time()
            program.click(button)
            program.wait_for_seen_id_save(before, timeout)
            took = os.stat(path).st_mtime - clicked
            with open(os.path.join(program.directory, e2e.RECORD_FILE),
                      "rb") as f:
                rows = f.read().count(b"\r\n")
            return rows, took
        finally:
            harness.stop_process(program.process)
            simulator.stop()


def measure(name, bench, args):
    print("== %s" % name, flush=True)
    bench.start_up(0)  # the first start in an environment also starts its services
    empty, empty_rss = bench.start_up(0)
    full, full_rss = bench.start_up(args.ids)
    print("start-up, no seen-id file        %6.2f s  RSS %7.1f MB" %
          (empty, (empty_rss or 0) / 1024))
    print("start-up, %9d ids (%4.1f MB)  %6.2f s  RSS %7.1f MB  "
          "(+%.2f s, +%.1f MB)" % (
              args.ids, len(seen_id_file(args.ids)) / 1e6, full,
              (full_rss or 0) / 1024, full - empty,
              ((full_rss or 0) - (empty_rss or 0)) / 1024), flush=True)
    if not args.fetches:
        return
    rows, took = bench.run(args.items, args.fetches, args.timeout)
    print("run of %d x %d items: %d rows stored in %.1f s = %.0f rows/s" % (
        args.fetches, args.items, rows, took, rows / took), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--linux", action="append", default=[],
                        help="a Linux build's feed-collector")
    parser.add_argument("--windows", action="append", default=[],
                        help="a Windows build's feed-collector.exe")
    parser.add_argument("--ids", type=int, default=1000000)
    parser.add_argument("--items", type=int, default=20000)
    parser.add_argument("--fetches", type=int, default=3,
                        help="fetches of the whole run (0: start-up only)")
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()
    environment = harness.Environment(e2e.api_host())
    try:
        for binary in args.linux:
            measure(binary, Bench(environment, lambda d, b=binary:
                                  harness.LinuxProgram(environment, b, d)),
                    args)
        if args.windows:
            wine = harness.WineEnvironment(environment, e2e.WINDOW_PROBE)
            for binary in args.windows:
                measure(binary, Bench(environment, lambda d, b=binary:
                                      harness.WindowsProgram(wine, b, d)),
                        args)
    finally:
        environment.close()


if __name__ == "__main__":
    main()
