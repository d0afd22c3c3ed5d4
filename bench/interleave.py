#!/usr/bin/env python3
"""Times shell commands in turn, round after round, and prints the median
wall time and the peak memory of each.

Taking the commands in turn (and in alternating order) keeps a compared pair
under the same load on a shared machine, where a block of runs of one
command followed by a block of the other would measure the load instead.

    interleave.py RUNS PREPARE NAME=COMMAND...

PREPARE runs, untimed, before every timed command. Output: one line per
command, "NAME MEDIAN_SECONDS PEAK_RSS_KIB", plus each run's times on stderr.
"""
import os
import statistics
import subprocess
import sys
import time


def run_timed(command):
    start = time.monotonic()
    proc = subprocess.Popen(["/bin/sh", "-c", command], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {command}")
    return elapsed, usage.ru_maxrss  # ru_maxrss is in KiB on Linux


def main():
    runs, prepare = int(sys.argv[1]), sys.argv[2]
    commands = [arg.split("=", 1) for arg in sys.argv[3:]]
    times = {name: [] for name, _ in commands}
    peaks = {name: 0 for name, _ in commands}
    # One round untimed first, to warm the page cache and the allocator.
    for round_number in range(runs + 1):
        order = commands if round_number % 2 == 0 else list(reversed(commands))
        for name, command in order:
            subprocess.run(["/bin/sh", "-c", prepare], check=True)
            elapsed, peak = run_timed(command)
            if round_number > 0:
                times[name].append(elapsed)
                peaks[name] = max(peaks[name], peak)
    for name, _ in commands:
        print(f"{name} {statistics.median(times[name]):.4f} {peaks[name]}")
        print(f"  {name}: " + " ".join(f"{t:.3f}" for t in times[name]), file=sys.stderr)


if __name__ == "__main__":
    main()
