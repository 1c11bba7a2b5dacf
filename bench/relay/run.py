#!/usr/bin/env python3
"""Relay benchmark: kv-devservice floods a 100-radio team, a relay re-sends
every packet over UDP on 127.0.0.1, and kv-q7-receiver counts what arrives.

    python3 bench/relay/run.py BUILD_DIR [--before BUILD_DIR] [--duration S]
                               [--repeat N] [--search-steps N]

Relays: the ceiling (kv-relay-baseline: one thread, large reads, packets cut
from the buffer, sendmmsg batches) and kv-relay, plus kv-relay of a second
build with --before. Prints one table: datagrams/s sustained, loss,
duplicates, reordering, added latency p50/p99 (send time in the payload to
arrival), CPU % of one core while the flood lasts, CPU milliseconds per 1,000
messages of the flood and peak RSS, and the relay's CPU % when joined and
idle. The service writes what is due every 10 ms (as a busy service does),
every millisecond, or each message on its own (as spread-out radios arrive).

Importable: other benchmarks register further relays in SYSTEMS and reuse
run_once(), idle_cpu() and the table.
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


def write_config(path, base, radios=RADIOS, address="127.0.0.1", team=TEAM_NAME):
    """The telemetry-server configuration from the client's own templates."""
    with open(os.path.join(ROOT, "resources", "q7.root"), newline="") as f:
        root = f.read()
    with open(os.path.join(ROOT, "resources", "q7.item"), newline="") as f:
        item = f.read()
    items = []
    for serial in radios:
        values = {"%1": "Radio %d" % serial, "%2": team,
                  "%3": "Radio %d on team %s" % (serial, team),
                  "%4": str(uuid.uuid4()).upper(), "%5": address, "%6": str(base + serial)}
        items.append(re.sub(r"%[1-6]", lambda m: values[m.group(0)], item))
    with open(path, "w", newline="") as f:
        f.write(root.replace("%1", "".join(items)))


def task_stats(pid, read):
    """The sum of read(file) over the files of the process's threads in
    /proc/PID/task; a thread that has just ended counts nothing."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/%s" % (pid, task, read[0])) as f:
                total += read[1](f)
        except (OSError, ValueError):
            pass
    return total


def cpu_seconds(pid):
    """CPU time of a running process's threads so far, from the scheduler's
    own count in nanoseconds (/proc/PID/task/*/schedstat), not the clock
    ticks of /proc/PID/stat, too coarse for a relay at 1k messages/s."""
    return task_stats(pid, ("schedstat", lambda f: int(f.read().split()[0]))) / 1e9


def context_switches(pid):
    """Voluntary context switches of all the process's threads so far: each
    is one sleep, so one wake-up."""
    def voluntary(f):
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
        return 0
    return task_stats(pid, ("status", voluntary))


def start_kv_relay(build, port, base, count, env, workdir):
    """kv-relay of a build, without traffic lines: the receiver tells when
    the messages are through."""
    return Program([os.path.join(build, "tools/relay/kv-relay"), "--host", "127.0.0.1",
                    "--port", port, "--user", USER, "--interface", "127.0.0.1",
                    "--udp-base-port", str(base)], env=env, cwd=workdir)


def start_ceiling(build, port, base, count, env, workdir):
    return Program([os.path.join(build, "bench/relay/kv-relay-baseline"), "127.0.0.1", port,
                    USER, str(TEAM_ID), "127.0.0.1", str(base), str(count or 1 << 62)], env=env,
                   cwd=workdir)


# Relay name -> (build directory, starter); main() fills it in.
SYSTEMS = {}


def start_service(build, extra):
    service = Program([os.path.join(build, "tools/devservice/kv-devservice"), "--listen",
                       "127.0.0.1:0", "--seed", SEED] + extra)
    match = service.wait_for(r"listening on 127\.0\.0\.1:(\d+)")
    if not match:
        sys.exit("kv-devservice did not start")
    return service, match.group(1)


def relay_env(workdir):
    # kv-relay keeps its logs in its state folder: inside the run's folder too.
    return dict(os.environ, KV_PASSWORD=PASSWORD, XDG_CONFIG_HOME=os.path.join(workdir, "cfg"),
                XDG_STATE_HOME=os.path.join(workdir, "state"))


def idle_cpu(build, system, seconds, workdir):
    """CPU % of the relay joined to a team that sends nothing, over seconds."""
    relay_build, start = SYSTEMS[system]
    base = free_udp_base([0] + RADIOS)
    programs = []
    try:
        service, port = start_service(build, ["--telemetry-interval", "3600000"])
        programs.append(service)
        relay = start(relay_build, port, base, 0, relay_env(workdir), workdir)
        programs.append(relay)
        if not service.wait_for(r"joined"):
            sys.exit("%s did not join" % system)
        time.sleep(1.0)  # the join's own work settles
        before, start_time = cpu_seconds(relay.proc.pid), time.monotonic()
        time.sleep(seconds)
        used = cpu_seconds(relay.proc.pid) - before
        return 100.0 * used / (time.monotonic() - start_time)
    finally:
        for program in reversed(programs):
            program.finish()


def run_once(build, system, rate, size, tick, duration, workdir):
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
                            "--json", summary, "--duration", str(duration * 3 + WAIT_S),
                            "--expect", str(count)])
        programs.append(receiver)
        if not receiver.wait_for(r"^ready: "):
            sys.exit("kv-q7-receiver did not start")
        service, port = start_service(build, ["--flood", str(rate), "--count", str(count),
                                              "--telemetry-size", str(size),
                                              "--flood-tick", str(tick)])
        programs.append(service)
        relay_build, start = SYSTEMS[system]
        relay = start(relay_build, port, base, count, relay_env(workdir), workdir)
        programs.append(relay)
        if not service.wait_for(r"flood: \d+ messages over"):
            sys.exit("%s did not join" % system)
        cpu_start = cpu_seconds(relay.proc.pid)
        switches_start = context_switches(relay.proc.pid)
        service_cpu_start = cpu_seconds(service.proc.pid)
        flood_start = time.monotonic()
        sent = service.wait_for(r"flood: (\d+) messages sent in (\d+) ms",
                                timeout=duration * 3 + WAIT_S)
        if not sent:
            sys.exit("the flood did not finish")
        # Every message has arrived, or some never will.
        done = receiver.wait_for(r"^received \d+ datagrams", timeout=max(duration, 5.0))
        elapsed = max(time.monotonic() - flood_start, int(sent.group(2)) / 1000.0)
        cpu_flood = cpu_seconds(relay.proc.pid) - cpu_start
        switches = context_switches(relay.proc.pid) - switches_start
        service_cpu = cpu_seconds(service.proc.pid) - service_cpu_start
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
        "cpu_pct": 100.0 * cpu_flood / elapsed,
        "service_cpu_pct": 100.0 * service_cpu / elapsed,
        "cpu_ms_per_1k": cpu_flood * 1e6 / max(int(sent.group(1)), 1),
        "wakes_per_msg": switches / max(int(sent.group(1)), 1),
        "rss_mb": relay.rusage.ru_maxrss / 1024.0,
    }


def median(runs):
    return {key: statistics.median(r[key] for r in runs) for key in runs[0]}


def highest_zero_loss(build, system, tick, duration, workdir, steps):
    """Doubling from 20k, then halving the gap; single runs. Stops where the
    service cannot send any faster: the relay's limit is then above it."""
    good, bad, rate = None, None, 20000
    for _ in range(steps):
        result = run_once(build, system, rate, 64, tick, duration, workdir)
        # Short of the rate at a full core: the service is the limit. Short
        # of it with CPU to spare: the relay held it back through TCP and did
        # not sustain the rate.
        short = result["service_rate"] < 0.9 * rate
        service_bound = short and result["service_cpu_pct"] > 90
        held_back = short and not service_bound
        ok = result["lost"] == 0 and result["caught_up"] and not held_back
        print("  search %-18s %7d msg/s: %s%s" % (
            system, rate, "lost %d" % result["lost"] if result["lost"] else
            "held the service back" if held_back else "no loss",
            ", service sent only %.0f/s" % result["service_rate"] if short else ""),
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
            if bad - low <= max(low // 20, 1000):
                break
            rate = (low + bad) // 2
    return good


ROW = "%-18s %-24s %10s %8s %6s %8s %8s %8s %7s %10s %9s %8s"
HEADER = ("relay", "load", "msg/s", "lost", "dup", "reorder", "p50 ms", "p99 ms", "CPU %",
          "CPU ms/1k", "wakes/msg", "RSS MB")
# Label, messages/s, packet size, the service's write tick in ms (0: each
# message written on its own).
FIXED = [("64 B @ 1k", 1000, 64, 10), ("64 B @ 20k", 20000, 64, 10),
         ("1024 B @ 5k", 5000, 1024, 10),
         ("64 B @ 1k, 1 ms ticks", 1000, 64, 1), ("64 B @ 20k, 1 ms ticks", 20000, 64, 1),
         ("64 B @ 1k, each alone", 1000, 64, 0), ("64 B @ 20k, each alone", 20000, 64, 0)]
# The rows whose CPU per message is compared with the ceiling's.
CPU_COMPARED = [label for label, rate, _, tick in FIXED if tick != 10 or rate == 20000]


def print_row(system, label, r):
    print(ROW % (system, label, "%.0f" % r["rate"], "%d" % r["lost"], "%d" % r["duplicates"],
                 "%d" % r["reordered"], "%.2f" % r["p50_ms"],
                 "%.2f" % r["p99_ms"] + ("" if r["p99_worst_ms"] <= r["p99_ms"] * 2 else "*"),
                 "%.1f" % r["cpu_pct"], "%.1f" % r["cpu_ms_per_1k"], "%.2f" % r["wakes_per_msg"],
                 "%.1f" % r["rss_mb"]),
          flush=True)


def measure(build, systems, args, workdir):
    """Every row for each relay: the fixed loads, the top zero-loss rate and
    the idle CPU. The relays take turns run by run, so that a change in the
    machine's other load falls on all of them alike."""
    results = {}
    for label, rate, size, tick in FIXED:
        runs = {system: [] for system in systems}
        for _ in range(args.repeat):
            for system in systems:
                runs[system].append(run_once(build, system, rate, size, tick, args.duration,
                                             workdir))
        for system in systems:
            results[(system, label)] = median(runs[system])
            print_row(system, label, results[(system, label)])
    for system in systems:
        best = highest_zero_loss(build, system, args.search_tick, args.duration, workdir,
                                 args.search_steps)
        if best:
            results[(system, "max")] = best[1]
        results[(system, "idle")] = idle_cpu(build, system, args.idle, workdir)
        print("  idle %-20s %.2f %% CPU" % (system, results[(system, "idle")]), flush=True)
    return results


def print_table(systems, results, args):
    print()
    print("100 radios, %.0f s per run, median of %d, loopback; the service writes what is due "
          "every 10 ms unless the row says otherwise; latency = payload send time to arrival "
          "(p50: median of the radios' p50, p99: median of their p99, * when the worst radio's "
          "p99 is more than twice that); CPU %% of one core, CPU ms per 1,000 messages and "
          "voluntary context switches (wake-ups) per message while the flood lasts; max zero-loss with %d ms ticks, (>=): the service could send no "
          "faster" % (args.duration, args.repeat, args.search_tick))
    print(ROW % HEADER)
    for system in systems:
        for label, _, _, _ in FIXED:
            print_row(system, label, results[(system, label)])
        if (system, "max") in results:
            best = results[(system, "max")]
            print_row(system, "64 B max zero-loss" + (" (>=)" if best.get("service_bound") else ""),
                      best)
        print(ROW % (system, "idle, joined", "", "", "", "", "", "", "%.2f" % results[(system, "idle")],
                     "", "", ""))
    ceiling = results.get(("ceiling", "max"))
    for system in systems:
        if system != "ceiling" and ceiling and (system, "max") in results:
            print("zero-loss throughput, %s / ceiling: %.2f"
                  % (system, results[(system, "max")]["rate"] / ceiling["rate"]))
    for system in systems:
        if system == "ceiling" or ("ceiling", CPU_COMPARED[0]) not in results:
            continue
        for label in CPU_COMPARED:
            print("CPU per message at %s, %s / ceiling: %.2f"
                  % (label, system, results[(system, label)]["cpu_ms_per_1k"]
                     / max(results[("ceiling", label)]["cpu_ms_per_1k"], 1e-9)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="build directory holding the programs")
    parser.add_argument("--before", help="a second build whose kv-relay is measured as well")
    parser.add_argument("--duration", type=float, default=10.0, help="seconds per run")
    parser.add_argument("--repeat", type=int, default=1,
                        help="runs per fixed row, median reported")
    parser.add_argument("--search-steps", type=int, default=10,
                        help="runs per relay for the highest zero-loss rate")
    parser.add_argument("--search-tick", type=int, default=1,
                        help="the service's write tick in ms during the search (0: each alone)")
    parser.add_argument("--idle", type=float, default=20.0, help="seconds of the idle CPU row")
    args = parser.parse_args()
    # Let a SIGTERM unwind through the clean-ups that end the programs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    build = os.path.abspath(args.build)
    SYSTEMS["ceiling"] = (build, start_ceiling)
    SYSTEMS["kv-relay"] = (build, start_kv_relay)
    if args.before:
        SYSTEMS["kv-relay before"] = (os.path.abspath(args.before), start_kv_relay)
    systems = list(SYSTEMS)
    with tempfile.TemporaryDirectory(prefix="kv-relay-bench-") as workdir:
        results = measure(build, systems, args, workdir)
    print_table(systems, results, args)


if __name__ == "__main__":
    main()
