#!/usr/bin/env python3
"""The whole program's start under Wine, side by side with the bare window built by the same
toolchain, in one run, in one Wine prefix on one display.

Each start is timed from outside, from the spawn of `wine PROGRAM.exe` to the moment its start
trace's "frame" line arrives on its standard output (ZANVI_START_TRACE is set; the times the
program prints are on Windows' clock and are used only as differences between its own marks).
The resident memory is the one the program prints at its first frame. Both programs start from
one folder (the deployed folder with the bare window beside it), software rendering, in turns,
after one unmeasured start each; the program's data (its folders and its registry key) is
removed before each of its starts. Prints the medians and their ratios.

    wine_start.py FOLDER PAIRS
"""

import os
import select
import signal
import statistics
import subprocess
import sys
import time

PROGRAMS = ("zanvivpn.exe", "bare_window.exe")


def fresh_data(prefix):
    users = os.path.join(prefix, "drive_c", "users")
    for top, dirs, _ in os.walk(users):
        for name in list(dirs):
            if name == "ZanviVPN":
                subprocess.run(["rm", "-rf", os.path.join(top, name)], check=True)
                dirs.remove(name)
    subprocess.run(["wine", "reg", "delete", r"HKCU\Software\ZanviVPN", "/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def start_once(folder, program, timeout_s=60):
    """Milliseconds from the spawn to the "frame" line, the marks and the resident KB at it."""
    env = dict(os.environ, ZANVI_START_TRACE="0", QT_QUICK_BACKEND="software")
    started = time.monotonic()
    child = subprocess.Popen(["wine", program], cwd=folder, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    marks = {}
    pending = b""
    frame_ms = None
    deadline = started + timeout_s
    while frame_ms is None and time.monotonic() < deadline:
        ready, _, _ = select.select([child.stdout], [], [], 0.2)
        if not ready:
            continue
        chunk = os.read(child.stdout.fileno(), 4096)
        if not chunk:
            break
        pending += chunk
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            words = line.decode(errors="replace").strip().split()
            if len(words) == 5 and words[0] == "start":
                marks[words[1]] = (float(words[2]), int(words[3]))
                if words[1] == "frame":
                    frame_ms = (time.monotonic() - started) * 1000
    # The program is ended as a crash would end it: nothing of a start is left to save.
    os.killpg(child.pid, signal.SIGKILL)
    child.wait()
    if frame_ms is None:
        raise SystemExit(f"wine-start: {program} drew no frame within {timeout_s} s "
                         f"(marks: {sorted(marks)})")
    return frame_ms, marks


def main():
    folder, pairs = sys.argv[1], int(sys.argv[2])
    prefix = os.environ["WINEPREFIX"]
    figures = {program: {"ms": [], "kb": [], "main_ms": []} for program in PROGRAMS}
    # A running Windows: Wine's own processes (services, the desktop) stay up between the starts
    # while one idle program of the prefix lives; without it each start would also start them.
    holder = subprocess.Popen(["wine", "cmd.exe"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    subprocess.run(["wine", "cmd.exe", "/c", "exit"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    try:
        run_pairs(folder, pairs, prefix, figures)
    finally:
        holder.stdin.close()
        holder.wait()
    report(pairs, figures)


def run_pairs(folder, pairs, prefix, figures):
    for round_ in range(pairs + 1):
        for program in PROGRAMS:
            fresh_data(prefix)
            frame_ms, marks = start_once(folder, program)
            if round_ == 0:
                continue  # Wine's and the fonts' caches of the prefix are filled by the first
            figures[program]["ms"].append(frame_ms)
            figures[program]["kb"].append(marks["frame"][1])
            # From "main" to the first frame, on the program's own clock.
            figures[program]["main_ms"].append(marks["frame"][0] - marks["main"][0])


def report(pairs, figures):
    app, bare = (figures[p] for p in PROGRAMS)

    def med(values):
        return statistics.median(values)

    print(f"wine-start: {pairs} pairs, software rendering, medians (program / bare window)")
    print(f"  spawn to first frame: {med(app['ms']):.0f} / {med(bare['ms']):.0f} ms, "
          f"start_ratio {med(app['ms']) / med(bare['ms']):.2f}")
    print(f"  main to first frame:  {med(app['main_ms']):.0f} / {med(bare['main_ms']):.0f} ms, "
          f"main_ratio {med(app['main_ms']) / med(bare['main_ms']):.2f}")
    print(f"  resident at frame:    {med(app['kb']) / 1024:.1f} / {med(bare['kb']) / 1024:.1f} MB, "
          f"rss_ratio {med(app['kb']) / med(bare['kb']):.2f}")
    print(f"  spawn to first frame, each: program {[round(v) for v in app['ms']]}, "
          f"bare {[round(v) for v in bare['ms']]}")


if __name__ == "__main__":
    main()
