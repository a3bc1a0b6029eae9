"""What a long history costs a headless run: the wall time and the peak
resident size of a run of one fetch (20 new items, every one stored) with
no seen-id file and with one of many ids, and whether the run's end wrote
the whole file again. Several builds are measured turn about in one run,
so that they can be compared on a noisy machine.

  /usr/bin/python3 bench/headless_history_bench.py --ids 1000000 \\
      --ids 10000000 NEW/feed-collector OLD/feed-collector

Talks only to a feed simulator on 127.0.0.1 (--api-host); needs no root.
Linux builds only (the peak size is the kernel's count for the child).
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from headless_memory_bench import Simulator  # noqa: E402

SEEN_ID_FILE = "去重复文本.txt"


def write_seen_ids(path, count):
    """|count| 19-digit ids, as program_bench.py writes them."""
    with open(path, "wb") as f:
        step = 100000
        for first in range(0, count, step):
            f.write(b"".join(b"%d\r\n" % (5230948571230000000 + i)
                             for i in range(first, min(count, first + step))))


def run_once(binary, host, seen_ids):
    """One headless run of one fetch from a copy of |binary| in a folder of
    its own, beside a copy of |seen_ids| (None: no file). Returns the wall
    time, the peak RSS in MiB and whether the seen-id file was replaced."""
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, os.path.basename(binary))
        shutil.copy2(binary, program)
        path = os.path.join(folder, SEEN_ID_FILE)
        if seen_ids:
            shutil.copyfile(seen_ids, path)
        inode = os.stat(path).st_ino if seen_ids else None
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        started = time.monotonic()
        pid = os.fork()
        if pid == 0:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execve(program, [program, "--headless", "--count", "1",
                                "--delay", "0", "--api-host", host],
                      environment)
        _, status, usage = os.wait4(pid, 0)
        took = time.monotonic() - started
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError("%s exited with %d" %
                               (binary, os.waitstatus_to_exitcode(status)))
        replaced = inode is not None and os.stat(path).st_ino != inode
        return took, usage.ru_maxrss / 1024, replaced


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--ids", type=int, action="append",
                        help="ids in the seen-id file (repeatable; default "
                        "1000000)")
    parser.add_argument("--repeat", type=int, default=3,
                        help="runs of each build and size (default 3)")
    args = parser.parse_args()
    sizes = [0] + (args.ids or [1000000])
    with tempfile.TemporaryDirectory() as folder:
        files = {0: None}
        for count in sizes[1:]:
            files[count] = os.path.join(folder, "ids-%d" % count)
            write_seen_ids(files[count], count)
        results = {}  # (binary, count) -> [(took, rss, replaced)]
        for _ in range(args.repeat):
            for count in sizes:
                for binary in args.binaries:
                    # A simulator of its own for every run: the same 20
                    # new items each time.
                    simulator = Simulator(20, 1)
                    try:
                        results.setdefault((binary, count), []).append(
                            run_once(binary, simulator.host, files[count]))
                    finally:
                        simulator.stop()
        for binary in args.binaries:
            print(binary)
            empty = results[(binary, 0)]
            empty_took = statistics.median(r[0] for r in empty)
            empty_rss = statistics.median(r[1] for r in empty)
            for count in sizes:
                runs = results[(binary, count)]
                took = statistics.median(r[0] for r in runs)
                rss = statistics.median(r[1] for r in runs)
                size = os.path.getsize(files[count]) if count else 0
                print("  %9d ids: run of 1 fetch %6.2f s (+%.2f s, %.2f to "
                      "%.2f), peak RSS %7.1f MiB (+%.1f MiB, %.2f bytes per "
                      "byte of the file)%s" % (
                          count, took, took - empty_took,
                          min(r[0] for r in runs), max(r[0] for r in runs),
                          rss, rss - empty_rss,
                          (rss - empty_rss) * 1048576 / size if size else 0,
                          ", file rewritten at the end" if any(
                              r[2] for r in runs) else ""),
                      flush=True)


if __name__ == "__main__":
    main()
