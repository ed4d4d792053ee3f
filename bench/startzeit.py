#!/usr/bin/env python3
"""Time from starting the workstation to its main window's first paint, cold and warm.

cold: fresh working directory and fresh server data directory on a free port; the workstation
      starts the data server itself, which first lays out its demo installation.
warm: the server of the cold run still runs; a fresh working directory again.
Each given tarolog binary (e.g. before and after a change; the data server is the one named by
--server for all) is started --runs times per kind, interleaved; min/median/max are printed, both
measured from outside (spawn to the line on stderr) and as the program reports it (from main()).
Runs offscreen; the binaries must print "Hauptfenster gezeichnet nach N ms" when
TAROLOG_STARTZEIT is set.

  bench/startzeit.py --server build/bin/vazaduvizozid build/bin/tarolog [other/tarolog] [--runs 5]
"""
import argparse
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def servers_with_data(data_dir):
    """PIDs of data servers serving this (unique, temporary) data directory."""
    pids = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if b"serve" in args and data_dir.encode() in args:
            pids.append(int(pid))
    return pids


SCREEN = ('{"screens": [{"name": "S1", "x": 0, "y": 0, "width": 1280, "height": 1024, '
          '"logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}')


def start_once(binary, workdir, port, server, data_dir, screen_file, timeout=60):
    os.makedirs(workdir, exist_ok=True)
    with open(os.path.join(workdir, "TAROLOG.INI"), "w", encoding="cp1252", newline="\r\n") as f:
        f.write("[TCP/IP]\nServer=localhost\nPort=%d\nServerpfad=%s\nServerdaten=%s\n[Programm]\nTips=Nein\n"
                % (port, server, data_dir))
    # A screen as large as an office monitor: on the offscreen default (800 px) the first start
    # stops at the question about shrinking the window.
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen:configfile=" + screen_file, TAROLOG_STARTZEIT="1")
    # stderr into a file, not a pipe: the server the workstation starts inherits it and lives on.
    log = os.path.join(workdir, "stderr.txt")
    with open(log, "wb") as err:
        t0 = time.perf_counter()
        p = subprocess.Popen([binary, "--workdir", workdir], stdout=subprocess.DEVNULL, stderr=err, env=env)
    reported = None
    deadline = t0 + timeout
    while reported is None and time.perf_counter() < deadline and p.poll() is None:
        with open(log, "rb") as f:
            m = re.search(rb"Hauptfenster gezeichnet nach (\d+) ms", f.read())
        if m:
            reported = int(m.group(1))
        else:
            time.sleep(0.002)
    outside = (time.perf_counter() - t0) * 1e3
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    with open(log, "rb") as f:
        buf = f.read()
    if reported is None:
        raise RuntimeError("%s: no first paint reported:\n%s" % (binary, buf.decode(errors="replace")[-2000:]))
    return outside, reported


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", required=True)
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    server = os.path.abspath(args.server)
    results = {}
    tmp = tempfile.mkdtemp(prefix="startzeit_")
    screen_file = os.path.join(tmp, "screen.json")
    with open(screen_file, "w") as f:
        f.write(SCREEN)
    try:
        for run in range(args.runs):
            for i, b in enumerate(args.binaries):
                base = os.path.join(tmp, "r%d_%d" % (run, i))
                data = os.path.join(base, "server")
                port = free_port()
                try:
                    results.setdefault(("cold", b), []).append(
                        start_once(b, os.path.join(base, "cold"), port, server, data, screen_file))
                    results.setdefault(("warm", b), []).append(
                        start_once(b, os.path.join(base, "warm"), port, server, data, screen_file))
                finally:
                    for pid in servers_with_data(data):
                        os.kill(pid, signal.SIGTERM)
                    time.sleep(0.2)
        for (kind, b), rows in results.items():
            print("%s  %s" % (kind, b))
            for k, label in enumerate(("spawn_to_paint_ms", "main_to_paint_ms")):
                v = [r[k] for r in rows]
                print("  %-18s min %8.1f  median %8.1f  max %8.1f" % (label, min(v), statistics.median(v), max(v)))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
