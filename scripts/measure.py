#!/usr/bin/env python3
"""Runs a command and prints its wall time, CPU seconds and peak RSS.

  measure.py OUT_FILE -- CMD ARGS...

The command's standard output goes to OUT_FILE; the figures are printed as one
line "wall=S cpu=S maxrss_kb=N rc=N" on standard output.
"""
import os
import resource
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen(sys.argv[3:], stdout=out)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
    rc = os.waitstatus_to_exitcode(status)
    print(f"wall={wall:.1f} cpu={usage.ru_utime + usage.ru_stime:.2f} maxrss_kb={usage.ru_maxrss} rc={rc}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
