#!/usr/bin/env python3
"""End-to-end time and peak memory of `tarolog-report monat --pdf` and `jahr --pdf`.

Starts one data server on a fresh demo installation, then runs each given tarolog-report
binary (e.g. before and after a change, interleaved so that load on the machine hits all
alike) --runs times per command and prints min/median/max of wall time, CPU time (user +
system, less disturbed by other load than wall time) and peak RSS, and whether the PDFs of
all binaries have the same number of pages and the same text.

  bench/report_pdf.py --server build/bin/vazaduvizozid build/bin/tarolog-report [other/tarolog-report]
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import date


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_once(cmd):
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError("%s ended with %d" % (" ".join(cmd), p.returncode))
    return wall * 1e3, (ru.ru_utime + ru.ru_stime) * 1e3, ru.ru_maxrss / 1024.0


def pdf_text(path):
    if not shutil.which("pdftotext"):
        return None
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, check=True).stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", required=True)
    ap.add_argument("reports", nargs="+")
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args()

    tmp = tempfile.mkdtemp(prefix="report_pdf_")
    port = free_port()
    srv = subprocess.Popen([args.server, "serve", "--data", os.path.join(tmp, "data"), "--port", str(port)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 120
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError("server did not start")
                time.sleep(0.02)
        last_year = date.today().year - 1
        jobs = {
            "monat --pdf": lambda out: ["monat", "06.%d" % last_year, "--pdf", out],
            "jahr --pdf": lambda out: ["jahr", str(last_year), "--pdf", out],
        }
        results = {}
        texts = {}
        for name, argv in jobs.items():
            for run in range(args.runs):
                for i, rep in enumerate(args.reports):
                    out = os.path.join(tmp, "r%d.pdf" % i)
                    wd = os.path.join(tmp, "wd%d" % i)
                    cmd = [rep, "--port", str(port), "--workdir", wd] + argv(out)
                    results.setdefault((name, rep), []).append(run_once(cmd))
                    if run == 0:
                        texts[(name, rep)] = pdf_text(out)
        for (name, rep), rows in results.items():
            print("%s  %s" % (name, rep))
            for k, label in enumerate(("wall_ms", "cpu_ms", "peak_rss_mb")):
                v = [r[k] for r in rows]
                print("  %-12s min %8.1f  median %8.1f  max %8.1f" % (label, min(v), statistics.median(v), max(v)))
        for name in jobs:
            t = [texts[(name, rep)] for rep in args.reports]
            if t[0] is None:
                print("%s: pdftotext missing, text not compared" % name)
            else:
                print("%s: PDF text %s" % (name, "identical" if all(x == t[0] for x in t) else "DIFFERS"))
    finally:
        srv.send_signal(signal.SIGTERM)
        srv.wait(10)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
