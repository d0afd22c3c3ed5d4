#!/usr/bin/env python3
"""Times shell commands in turn, round after round, and prints the median
wall time and the peak memory of each.

Taking the commands in turn keeps the compared commands under the same load
on a shared machine, where a block of runs of one command followed by a block
of the other would measure the load instead. The order turns by one place
every round (and runs backwards every other round), so that no command
always follows the same one.

    interleave.py RUNS PREPARE NAME=COMMAND...

PREPARE runs, untimed, before every timed command (and may drop the page
cache). Output: one line per command, "NAME MEDIAN MIN MAX PEAK_RSS_KIB"
(seconds; the peak needs /usr/bin/time, Debian package "time"; 0 without
it), plus each run's times on stderr.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_timed(command, peak_file):
    # The peak comes from /usr/bin/time: a child of this process would start
    # with Python's own resident size as its peak (Linux keeps it across exec).
    argv = ["/bin/sh", "-c", command]
    if os.access("/usr/bin/time", os.X_OK):
        argv = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv
    start = time.monotonic()
    status = subprocess.run(argv, stdout=subprocess.DEVNULL).returncode
    elapsed = time.monotonic() - start
    if status != 0:
        sys.exit(f"failed ({status}): {command}")
    try:
        with open(peak_file) as f:
            return elapsed, int(f.read().split()[-1])
    except (OSError, ValueError, IndexError):
        return elapsed, 0  # unknown without /usr/bin/time


def order_of(commands, round_number):
    turned = commands[round_number % len(commands):] + commands[:round_number % len(commands)]
    return turned if round_number % 2 == 0 else list(reversed(turned))


def main():
    runs, prepare = int(sys.argv[1]), sys.argv[2]
    commands = [arg.split("=", 1) for arg in sys.argv[3:]]
    times = {name: [] for name, _ in commands}
    peaks = {name: 0 for name, _ in commands}
    fd, peak_file = tempfile.mkstemp(prefix="interleave-peak-")
    os.close(fd)
    # One round untimed first, to warm the page cache and the allocator.
    for round_number in range(runs + 1):
        for name, command in order_of(commands, round_number):
            subprocess.run(["/bin/sh", "-c", prepare], check=True)
            elapsed, peak = run_timed(command, peak_file)
            if round_number > 0:
                times[name].append(elapsed)
                peaks[name] = max(peaks[name], peak)
    os.unlink(peak_file)
    for name, _ in commands:
        t = times[name]
        print(f"{name} {statistics.median(t):.4f} {min(t):.4f} {max(t):.4f} {peaks[name]}")
        print(f"  {name}: " + " ".join(f"{x:.3f}" for x in t), file=sys.stderr)


if __name__ == "__main__":
    main()
