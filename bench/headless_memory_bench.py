"""The memory of a headless run as its pages grow: the peak resident size
of the whole program after a run of few and of many large feed pages,
every item new (so every one is shown and stored). A window that shows
nothing must not keep what it does not show: the two figures should be
close, whatever the number of rows.

  /usr/bin/python3 bench/headless_memory_bench.py build/native-release/src/app/feed-collector
  /usr/bin/python3 bench/headless_memory_bench.py NEW/feed-collector OLD/feed-collector

Talks only to a feed simulator on 127.0.0.1 (--api-host); needs no root.
Linux builds only (the peak size is the kernel's count for the child).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SIMULATOR = os.path.join(os.path.dirname(HERE), "tools", "feed-sim",
                         "feed_sim.py")


class Simulator:
    """feed_sim.py on a free loopback port, its pages made beforehand."""

    def __init__(self, items, pages):
        self.process = subprocess.Popen(
            [sys.executable, SIMULATOR, "--port", "0", "--items", str(items),
             "--repeat-rate", "0", "--nested-id-rate", "0",
             "--pregenerate", str(pages), "--quiet"],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        found = re.search(r"http://([\d.]+):(\d+)/", line)
        if not found:
            self.process.kill()
            raise RuntimeError("the simulator did not start: %r" % line)
        self.host = "%s:%s" % found.groups()

    def stop(self):
        self.process.kill()
        self.process.wait()


def peak_rss_mib(binary, host, fetches):
    """Runs one headless run of |fetches| from a copy of |binary| in a
    folder of its own (a program in a folder it may write keeps its files
    there); returns the program's peak resident size in MiB and its
    summary line."""
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, os.path.basename(binary))
        shutil.copy2(binary, program)
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        summary = os.path.join(folder, "summary")
        pid = os.fork()
        if pid == 0:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 2)
            os.dup2(os.open(summary, os.O_WRONLY | os.O_CREAT, 0o600), 1)
            os.execve(program, [program, "--headless", "--count",
                                str(fetches), "--delay", "0",
                                "--api-host", host],
                      environment)
        _, status, usage = os.wait4(pid, 0)
        with open(summary) as f:
            line = f.read().strip()
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError("%s exited with %d: %s" %
                               (binary, os.waitstatus_to_exitcode(status),
                                line))
        return usage.ru_maxrss / 1024, line


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--items", type=int, default=20000,
                        help="items per page (default 20000)")
    parser.add_argument("--few", type=int, default=2,
                        help="pages of the short run (default 2)")
    parser.add_argument("--many", type=int, default=6,
                        help="pages of the long run (default 6)")
    args = parser.parse_args()
    def measure(binary, pages):
        # A simulator of its own for every run: each run gets the same
        # pages, all made before it starts.
        simulator = Simulator(args.items, pages)
        try:
            return peak_rss_mib(binary, simulator.host, pages)
        finally:
            simulator.stop()

    for binary in args.binaries:
        few, few_summary = measure(binary, args.few)
        many, many_summary = measure(binary, args.many)
        print("%s\n  peak RSS after %d pages of %d items %7.1f MiB  (%s)\n"
              "  peak RSS after %d pages               %7.1f MiB  (%s)\n"
              "  %.2f times" % (binary, args.few, args.items, few,
                                few_summary, args.many, many, many_summary,
                                many / few),
              flush=True)

if __name__ == "__main__":
    main()
