#!/usr/bin/env python3
"""Server cost per request, measured from outside on whole server processes.

Starts each given vazaduvizozid binary on a realistic installation (the demo's two plants of two
years, made with "init --demo", and a third plant with 20 years of 60 values a day, imported)
and measures
  DR  the server's CPU time per day read (user + system time of the process over N reads of
      random days of one client, divided by N) and the round trip p50/p99 of those reads, for
      the demo plant and for the 20-year plant,
  DW  writes per second of one client and the latency percentiles of 20 clients writing at once
      (each write changes the day, and is committed with full sync before its reply).
Several binaries are measured side by side in one run (e.g. before and after a change), each
--runs times; min/median/max over the runs are printed. CPU time comes from /proc and is far
less disturbed by other load on the machine than wall time. The anchors (a raw echo, a raw
SQLite commit) are measured by bench_server in the same run as the server's figures.

  bench/server_load.py build/bin/vazaduvizozid [/other/build/bin/vazaduvizozid] [--runs 3] [--years 20]
"""
import argparse
import itertools
import os
import random
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
from datetime import date, timedelta

DEMO_PLANT = 1
LONG_PLANT = 3


def short(text, cap):
    b = text.encode("cp1252")[:cap]
    return bytes([len(b)]) + b + b"\0" * (cap - len(b))


def frame(cmd, d, payload=b"", name="", plant=LONG_PLANT):
    head = (short("$US$", 4) + short("@_ANL%d" % plant, 7) + short(d.strftime("%d.%m.%Y"), 10) + short(cmd, 2)
            + short("", 2) + short("%08d" % len(payload), 8) + short(name, 40)
            + struct.pack("<d", float(sum(payload))) + short("$VM$", 4))
    assert len(head) == 93
    return head + payload


def day_record(d, seed):
    v = [-999.0] * 253
    for p in range(60):
        v[p] = seed * 0.5 + p + 1
    v[250], v[251], v[252] = d.day, d.month, d.year
    return struct.pack("<253d", *v)


class Client:
    def __init__(self, port):
        self.s = socket.create_connection(("127.0.0.1", port))
        self.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def call(self, data):
        self.s.sendall(data)
        while True:
            head = self._read(93)
            size = int(head[31:31 + head[30]] or b"0")
            self._read(size)
            cmd = head[25:25 + head[24]]
            if cmd != b"XX":
                return head[28:28 + head[27]] == b"OK"

    def _read(self, n):
        buf = bytearray()
        while len(buf) < n:
            chunk = self.s.recv(n - len(buf))
            if not chunk:
                raise ConnectionError("closed")
            buf += chunk
        return bytes(buf)

    def logon(self):
        pw = bytes(((c - 18 + i + 1) & 0xFF) for i, c in enumerate(b"KIWAM"))
        return self.call(frame("PP", date.today(), pw, "AGRCLRV"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Server:
    def __init__(self, binary, years):
        self.tmp = tempfile.mkdtemp(prefix="server_load_")
        data = os.path.join(self.tmp, "data")
        run = lambda *a, inp=b"": subprocess.run([binary, *a, "--data", data], input=inp, check=True,
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run("init", "--demo")
        # The load is measured with the old log-on, which a script can send without libsodium.
        ini = os.path.join(data, "vazaduvizozid.ini")
        with open(ini, "rb") as f:
            text = f.read()
        with open(ini, "wb") as f:
            f.write(text.replace(b"AlteAnmeldung=0", b"AlteAnmeldung=1"))
        for n, content in (("c", b""), ("g", b"x"), ("l", b"x")):
            with open(os.path.join(self.tmp, n), "wb") as f:
                f.write(content)
        self.long_first = date.today() - timedelta(days=int(years * 365.25))
        run("plant", "add", "Zwanzig Jahre", "--catalogue", os.path.join(self.tmp, "c"), "--groups",
            os.path.join(self.tmp, "g"), "--limits", os.path.join(self.tmp, "l"), "--from",
            self.long_first.strftime("%d.%m.%Y"))
        csv = os.path.join(self.tmp, "zwanzig.csv")
        with open(csv, "w", encoding="cp1252") as f:
            f.write("Datum;" + ";".join(str(p) for p in range(1, 61)) + "\n")
            d = self.long_first
            while d < date.today():
                f.write(d.strftime("%d.%m.%Y;") + ";".join(("%.3f" % (d.timetuple().tm_yday + p * 0.25)).replace(".", ",")
                                                           for p in range(1, 61)) + "\n")
                d += timedelta(days=1)
        run("import", "--plant", str(LONG_PLANT), csv)
        self.demo_first = date(date.today().year - 1, 1, 1)
        self.port = free_port()
        self.proc = subprocess.Popen([binary, "serve", "--data", data, "--port", str(self.port)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.01)
        raise RuntimeError("server did not start")

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(10)
        shutil.rmtree(self.tmp, ignore_errors=True)


# Every write of a run carries values no earlier one had: an unchanged day is answered without
# a commit and would flatter.
SEEDS = itertools.count(1000)


def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(p * len(v)))] if v else 0.0


def measure_dr(srv, n, plant, first):
    c = Client(srv.port)
    rng = random.Random(11)
    span = (date.today() - first).days
    reqs = [frame("DR", first + timedelta(days=rng.randint(0, span)), plant=plant) for i in range(n)]
    for r in reqs[:200]:
        c.call(r)  # warm up
    lat = []
    cpu0 = cpu_seconds(srv.proc.pid)
    for r in reqs:
        t0 = time.perf_counter()
        if not c.call(r):
            raise RuntimeError("DR refused")
        lat.append((time.perf_counter() - t0) * 1e6)
    cpu = cpu_seconds(srv.proc.pid) - cpu0
    return cpu / n * 1e6, pct(lat, 0.5), pct(lat, 0.99)


def measure_dw(srv, clients, per_client):
    lat = [[] for _ in range(clients)]
    errors = []
    ready = threading.Barrier(clients + 1)

    def work(k):
        try:
            c = Client(srv.port)
            if not c.logon():
                raise RuntimeError("log-on refused")
            reqs = []
            for i in range(per_client):
                d = date.today() - timedelta(days=1 + (k * 37 + i) % 300)
                reqs.append(frame("DW", d, day_record(d, next(SEEDS))))
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)
            ready.wait()
            return
        ready.wait()
        for r in reqs:
            t0 = time.perf_counter()
            if not c.call(r):
                errors.append(RuntimeError("DW refused"))
                return
            lat[k].append((time.perf_counter() - t0) * 1e3)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(clients)]
    for t in threads:
        t.start()
    ready.wait()
    t0 = time.perf_counter()
    for t in threads:
        t.join()
    secs = time.perf_counter() - t0
    if errors:
        raise errors[0]
    flat = [x for l in lat for x in l]
    return {"per_s": len(flat) / secs, "p50_ms": pct(flat, 0.5), "p99_ms": pct(flat, 0.99)}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--reads", type=int, default=10000)
    ap.add_argument("--years", type=int, default=20, help="years of the long plant (default 20)")
    args = ap.parse_args()
    results = {b: {} for b in args.binaries}
    for run in range(args.runs):
        for b in args.binaries:  # interleaved, so load on the machine hits all alike
            srv = Server(b, args.years)
            try:
                r = {}
                for name, plant, first in (("demo", DEMO_PLANT, srv.demo_first), ("long", LONG_PLANT, srv.long_first)):
                    cpu, p50, p99 = measure_dr(srv, args.reads, plant, first)
                    r.update({"cpu_us_per_DR_" + name: cpu, "DR_p50_us_" + name: p50, "DR_p99_us_" + name: p99})
                w1 = measure_dw(srv, 1, 300)
                w20 = measure_dw(srv, 20, 50)
                r.update({"DW1_per_s": w1["per_s"], "DW1_p50_ms": w1["p50_ms"], "DW20_per_s": w20["per_s"],
                          "DW20_p50_ms": w20["p50_ms"], "DW20_p99_ms": w20["p99_ms"],
                          "server_peak_rss_kb": peak_rss_kb(srv.proc.pid)})
            finally:
                srv.close()
            for k, v in r.items():
                results[b].setdefault(k, []).append(v)
    for b in args.binaries:
        print(b)
        for k, v in results[b].items():
            print("  %-20s min %10.1f  median %10.1f  max %10.1f" % (k, min(v), statistics.median(v), max(v)))


if __name__ == "__main__":
    sys.exit(main())
