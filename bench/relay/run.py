#!/usr/bin/env python3
"""Relay benchmark: kv-devservice floods a 100-radio team, kv-relay (or the
Qt-free baseline relay) re-sends every packet over UDP on 127.0.0.1, and
kv-q7-receiver counts what arrives.

    python3 bench/relay/run.py BUILD_DIR [--duration S] [--repeat N]

Prints one table: datagrams/s sustained, loss, duplicates, reordering, added
latency p50/p99 (send time in the payload to arrival), CPU seconds per 100k
messages and peak RSS of the relay, for kv-relay and the baseline.
"""

import argparse
import json
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SEED = os.path.join(HERE, "bench-seed.json")
USER, PASSWORD, TEAM_ID, TEAM_NAME = "bench@bench.example", "Pw-bench1", 1, "Hundred"
RADIOS = list(range(1, 101))
WAIT_S = 60  # bound on every wait for a program


class Program:
    """A child process whose standard output a thread keeps reading, so that
    the program never blocks on a full pipe."""

    def __init__(self, args, env=None, cwd=None):
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     env=env, cwd=cwd)
        self.lines = []
        self.lock = threading.Lock()
        self.rusage = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.lock:
                self.lines.append(raw.decode(errors="replace"))

    def wait_for(self, pattern, timeout=WAIT_S):
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            with self.lock:
                fresh = self.lines[seen:]
                seen = len(self.lines)
            for line in fresh:
                match = regex.search(line)
                if match:
                    return match
            # The reader ends at the program's end; poll() would reap it
            # before finish() can take its resource use.
            if time.monotonic() >= deadline or (not self.reader.is_alive() and not fresh):
                return None
            time.sleep(0.02)

    def finish(self, sig=signal.SIGTERM, timeout=WAIT_S):
        """Ends the program, gathering its resource use; kills it on time-out."""
        if self.rusage is not None:
            return
        os.kill(self.proc.pid, sig)  # Popen.send_signal() would reap it
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.rusage = rusage
                self.proc.returncode = os.waitstatus_to_exitcode(status)
                return
            time.sleep(0.02)
        os.kill(self.proc.pid, signal.SIGKILL)
        _, status, self.rusage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = os.waitstatus_to_exitcode(status)


def free_udp_base(offsets):
    for _ in range(200):
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.bind(("127.0.0.1", 0))
        base = probe.getsockname()[1]
        probe.close()
        if base + max(offsets) > 65535:
            continue
        held = []
        try:
            for offset in offsets:
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                held.append(s)
                s.bind(("127.0.0.1", base + offset))
            return base
        except OSError:
            pass
        finally:
            for s in held:
                s.close()
    sys.exit("no free UDP port range on 127.0.0.1")


def write_config(path, base):
    """The telemetry-server configuration from the client's own templates."""
    with open(os.path.join(ROOT, "resources", "q7.root"), newline="") as f:
        root = f.read()
    with open(os.path.join(ROOT, "resources", "q7.item"), newline="") as f:
        item = f.read()
    items = []
    for serial in RADIOS:
        values = {"%1": "Radio %d" % serial, "%2": TEAM_NAME,
                  "%3": "Radio %d on team %s" % (serial, TEAM_NAME),
                  "%4": str(uuid.uuid4()).upper(), "%5": "127.0.0.1", "%6": str(base + serial)}
        items.append(re.sub(r"%[1-6]", lambda m: values[m.group(0)], item))
    with open(path, "w", newline="") as f:
        f.write(root.replace("%1", "".join(items)))


def run_once(build, system, rate, size, duration, workdir):
    count = int(rate * duration)
    base = free_udp_base([0] + RADIOS)
    config = os.path.join(workdir, "bench.q7cfg")
    summary = os.path.join(workdir, "summary.json")
    if os.path.exists(summary):
        os.remove(summary)
    write_config(config, base)
    programs = []
    try:
        receiver = Program([os.path.join(build, "tools/q7-receiver/kv-q7-receiver"), "-f", config,
                            "--json", summary, "--duration", str(duration * 3 + WAIT_S)])
        programs.append(receiver)
        if not receiver.wait_for(r"^ready: "):
            sys.exit("kv-q7-receiver did not start")
        service = Program([os.path.join(build, "tools/devservice/kv-devservice"), "--listen",
                           "127.0.0.1:0", "--seed", SEED, "--flood", str(rate), "--count",
                           str(count), "--telemetry-size", str(size)])
        programs.append(service)
        match = service.wait_for(r"listening on 127\.0\.0\.1:(\d+)")
        if not match:
            sys.exit("kv-devservice did not start")
        port = match.group(1)
        env = dict(os.environ, KV_PASSWORD=PASSWORD, XDG_CONFIG_HOME=os.path.join(workdir, "cfg"))
        if system == "kv-relay":
            relay = Program([os.path.join(build, "tools/relay/kv-relay"), "--host", "127.0.0.1",
                             "--port", port, "--user", USER, "--interface", "127.0.0.1",
                             "--udp-base-port", str(base), "--stats", "0.25"], env=env,
                            cwd=workdir)
            caught_up = r"traffic: total %d packets" % count
        else:
            relay = Program([os.path.join(build, "bench/relay/kv-relay-baseline"), "127.0.0.1",
                             port, USER, str(TEAM_ID), "127.0.0.1", str(base), str(count)],
                            env=env)
            caught_up = r"^relayed %d" % count
        programs.append(relay)
        if not service.wait_for(r"flood: \d+ messages over"):
            sys.exit("%s did not join" % system)
        flood_start = time.monotonic()
        sent = service.wait_for(r"flood: (\d+) messages sent in (\d+) ms",
                                timeout=duration * 3 + WAIT_S)
        if not sent:
            sys.exit("the flood did not finish")
        done = relay.wait_for(caught_up, timeout=WAIT_S)
        elapsed = max(time.monotonic() - flood_start, int(sent.group(2)) / 1000.0)
        relay.finish()
        receiver.finish()
        with open(summary) as f:
            items = json.load(f)["items"]
    finally:
        for program in reversed(programs):
            program.finish()

    datagrams = sum(i["datagrams"] for i in items)
    duplicates = sum(i.get("duplicates", 0) for i in items)
    received = datagrams - duplicates
    p50s = [i["latency_ns"]["p50"] for i in items if "latency_ns" in i]
    p99s = [i["latency_ns"]["p99"] for i in items if "latency_ns" in i]
    cpu = relay.rusage.ru_utime + relay.rusage.ru_stime
    return {
        "sent": int(sent.group(1)),
        "service_rate": int(sent.group(1)) * 1000.0 / max(int(sent.group(2)), 1),
        "caught_up": bool(done),
        "rate": received / elapsed,
        "lost": int(sent.group(1)) - received,
        "duplicates": duplicates,
        "reordered": sum(i.get("reordered", 0) for i in items),
        "p50_ms": statistics.median(p50s) / 1e6 if p50s else 0.0,
        "p99_ms": statistics.median(p99s) / 1e6 if p99s else 0.0,
        "p99_worst_ms": max(p99s) / 1e6 if p99s else 0.0,
        "cpu_per_100k": cpu * 100000.0 / max(count, 1),
        "rss_mb": relay.rusage.ru_maxrss / 1024.0,
    }


def median_run(build, system, rate, size, duration, repeat, workdir):
    runs = [run_once(build, system, rate, size, duration, workdir) for _ in range(repeat)]
    return {key: statistics.median(r[key] for r in runs) for key in runs[0]}


def highest_zero_loss(build, system, duration, workdir, steps):
    """Doubling from 20k, then halving the gap; single runs. Stops where the
    service cannot send any faster: the relay's limit is then above it."""
    good, bad, rate = None, None, 20000
    for _ in range(steps):
        result = run_once(build, system, rate, 64, duration, workdir)
        ok = result["lost"] == 0 and result["caught_up"]
        service_bound = result["service_rate"] < 0.9 * rate
        print("  search %-18s %7d msg/s: %s%s" % (
            system, rate, "no loss" if ok else "lost %d" % result["lost"],
            ", service sent only %.0f/s" % result["service_rate"] if service_bound else ""),
            flush=True)
        if ok:
            good = (rate, dict(result, service_bound=service_bound))
            if service_bound:
                break
        else:
            bad = rate
        if bad is None:
            rate *= 2
        else:
            low = good[0] if good else 0
            if bad - low <= max(low // 8, 1000):
                break
            rate = (low + bad) // 2
    return good


ROW = "%-18s %-22s %10s %8s %6s %8s %8s %8s %11s %8s"


def print_row(system, label, r):
    print(ROW % (system, label, "%.0f" % r["rate"], "%d" % r["lost"], "%d" % r["duplicates"],
                 "%d" % r["reordered"], "%.2f" % r["p50_ms"],
                 "%.2f" % r["p99_ms"] + ("" if r["p99_worst_ms"] <= r["p99_ms"] * 2 else "*"),
                 "%.3f" % r["cpu_per_100k"], "%.1f" % r["rss_mb"]), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="build directory holding the programs")
    parser.add_argument("--duration", type=float, default=10.0, help="seconds per run")
    parser.add_argument("--repeat", type=int, default=1,
                        help="runs per fixed row, median reported")
    parser.add_argument("--search-steps", type=int, default=7,
                        help="runs per system for the highest zero-loss rate")
    args = parser.parse_args()
    # Let a SIGTERM unwind through the clean-ups that end the programs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    build = os.path.abspath(args.build)

    fixed = [("64 B @ 1k", 1000, 64), ("64 B @ 20k", 20000, 64), ("1024 B @ 5k", 5000, 1024)]
    results = {}
    with tempfile.TemporaryDirectory(prefix="kv-relay-bench-") as workdir:
        for system in ("kv-relay", "baseline"):
            for label, rate, size in fixed:
                results[(system, label)] = median_run(build, system, rate, size, args.duration,
                                                      args.repeat, workdir)
                print_row(system, label, results[(system, label)])
            best = highest_zero_loss(build, system, args.duration, workdir, args.search_steps)
            if best:
                results[(system, "max")] = best[1]

    print()
    print("100 radios, %.0f s per run, loopback; latency = payload send time to arrival "
          "(p50: median of the radios' p50, p99: median of their p99, * when the worst radio's "
          "p99 is more than twice that); (>=): the service could send no faster"
          % args.duration)
    print(ROW % ("relay", "load", "msg/s", "lost", "dup", "reorder", "p50 ms", "p99 ms",
                 "CPU s/100k", "RSS MB"))
    for system in ("kv-relay", "baseline"):
        for label, _, _ in fixed:
            print_row(system, label, results[(system, label)])
        if (system, "max") in results:
            best = results[(system, "max")]
            print_row(system, "64 B max zero-loss" + (" (>=)" if best.get("service_bound") else ""),
                      best)
    if ("kv-relay", "max") in results and ("baseline", "max") in results:
        ratio = results[("kv-relay", "max")]["rate"] / results[("baseline", "max")]["rate"]
        print("zero-loss throughput, kv-relay / baseline: %.2f" % ratio)


if __name__ == "__main__":
    main()
