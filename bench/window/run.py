#!/usr/bin/env python3
"""Window benchmark: kv-devservice floods a team of 100, 1,000 or 4,000 radios,
the window (under Xvfb) and kv-relay each re-send every packet over UDP, and
kv-q7-receiver counts what arrives.

    python3 bench/window/run.py BUILD_DIR [--radios N,...] [--rate R] [--duration S]
                                [--repeat N] [--client PATH ...]

Prints one table: added latency p50/p99 (send time in the payload to
arrival), loss, CPU (share of one core over the flood) and peak RSS, for the
window and for kv-relay, and the window's time from the join to its filled
traffic view. Runs inside scripts/private-network: the relayed telemetry goes
to an interface that exists only in the benchmark's own network namespace.
"""

import argparse
import importlib.machinery
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def _bench(name):
    """Another benchmark's run.py, for the pieces this one shares."""
    loader = importlib.machinery.SourceFileLoader(
        name + "_bench", os.path.join(ROOT, "bench", name, "run.py"))
    module = types.ModuleType(loader.name)
    module.__file__ = loader.path
    loader.exec_module(module)
    return module


relay_bench, startup_bench = _bench("relay"), _bench("startup")
Program, write_config, free_udp_base = (relay_bench.Program, relay_bench.write_config,
                                        relay_bench.free_udp_base)
start_service, start_kv_relay = relay_bench.start_service, relay_bench.start_kv_relay
cpu_seconds, relay_env = relay_bench.cpu_seconds, relay_bench.relay_env
start_display, stop = startup_bench.start_display, startup_bench.stop

USER, PASSWORD, TEAM_NAME = "bench@bench.example", "Pw-bench1", "Fleet"
ADDRESS = "192.0.2.10"  # the private namespace's interface
UDP_BASE = 13000        # the window's fixed base port
WAIT_S = 60             # bound on every wait
FILLED = re.compile(r"Traffic view filled: (\d+) radios in ([\d.]+) ms")
TARGETS = {"latency_ms": 1.0, "cpu_ratio": 1.3, "fill_ms": 200.0, "rss_mb": 80.0}


def fail(text):
    sys.exit("window bench: " + text)


def enter_private_network():
    if os.environ.get("KV_PRIVATE_NETWORK") == "1":
        return
    wrapper = os.path.join(ROOT, "scripts", "private-network")
    os.execv(wrapper, [wrapper, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])


def write_seed(path, radios):
    seed = {
        "users": [{"id": 1, "name": "Bench Window", "email": USER, "password": PASSWORD}],
        "teams": [{"id": 1, "name": TEAM_NAME, "maxConnections": 4, "radios": radios,
                   "members": [{"user": 1, "level": 2, "radios": []}]}],
    }
    with open(path, "w") as f:
        json.dump(seed, f)


def log_in(build, program, env, errors, workdir):
    """Starts the window, types the credentials into its login dialog."""
    watch = subprocess.Popen([os.path.join(build, "bench/startup/kv-map-watch"), "Login",
                              str(WAIT_S * 1000)], stdout=subprocess.PIPE, text=True)
    if watch.stdout.readline().strip() != "ready":
        watch.wait()
        fail("kv-map-watch did not start")
    stderr = open(errors, "w")
    window = subprocess.Popen([program], env=env, cwd=workdir, stdout=subprocess.DEVNULL,
                              stderr=stderr)
    stderr.close()
    line = watch.stdout.readline().split()
    watch.wait()
    if len(line) != 2:
        window.kill()
        fail("the window showed no login dialog")
    for args in (["windowfocus", "--sync", line[1]], ["type", "--delay", "5", USER],
                 ["key", "Tab"], ["type", "--delay", "5", PASSWORD], ["key", "Return"]):
        subprocess.run(["xdotool"] + args, check=True, timeout=WAIT_S)
    return window


def finish(proc):
    """Ends a child that is not a Program, returning its resource use."""
    os.kill(proc.pid, signal.SIGTERM)
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        pid, _, rusage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = 0
            return rusage
        time.sleep(0.02)
    os.kill(proc.pid, signal.SIGKILL)
    return os.wait4(proc.pid, 0)[2]


def run_once(build, system, client, radios, rate, duration, workdir):
    count = int(rate * duration)
    serials = list(range(1, radios + 1))
    # kv-relay sends on loopback; the window offers only the namespace's interface.
    address, base = ("127.0.0.1", free_udp_base([0] + serials)) if system == "kv-relay" else (
        ADDRESS, UDP_BASE)
    config = os.path.join(workdir, "bench.q7cfg")
    summary = os.path.join(workdir, "summary.json")
    seed = os.path.join(workdir, "seed.json")
    errors = os.path.join(workdir, "window.err")
    for path in (summary, errors):
        if os.path.exists(path):
            os.remove(path)
    write_config(config, base, serials, address, TEAM_NAME)
    write_seed(seed, serials)
    programs, window = [], None
    try:
        receiver = Program([os.path.join(build, "tools/q7-receiver/kv-q7-receiver"), "-f", config,
                            "--json", summary, "--duration", str(duration * 3 + WAIT_S)])
        programs.append(receiver)
        if not receiver.wait_for(r"^ready: "):
            fail("kv-q7-receiver did not start")
        # The later --seed replaces the relay bench's.
        service, port = start_service(build, ["--seed", seed, "--flood", str(rate), "--count",
                                              str(count), "--telemetry-size", "64"])
        programs.append(service)
        config_home = os.path.join(workdir, "cfg-%d" % time.monotonic_ns())
        if system == "kv-relay":
            relay, _ = start_kv_relay(build, port, base, count,
                                      dict(relay_env(workdir), XDG_CONFIG_HOME=config_home),
                                      workdir)
            programs.append(relay)
            pid = relay.proc.pid
        else:
            # A runtime folder of its own: the one-instance lock of a window
            # started elsewhere must not send this one away.
            runtime = config_home + "-run"
            os.makedirs(runtime, mode=0o700)
            env = dict(os.environ, XDG_CONFIG_HOME=config_home, XDG_RUNTIME_DIR=runtime,
                       KV_SERVICE_HOST="127.0.0.1", KV_SERVICE_PORT=port,
                       QT_LOGGING_RULES="kv.app.debug=true")
            window = log_in(build, client, env, errors, workdir)
            pid = window.pid
        if not service.wait_for(r"flood: \d+ messages over"):
            fail("%s did not join" % system)
        cpu_start, flood_start = cpu_seconds(pid), time.monotonic()
        if not service.wait_for(r"flood: (\d+) messages sent in (\d+) ms",
                                timeout=duration * 3 + WAIT_S):
            fail("the flood did not finish")
        cpu_pct = 100.0 * (cpu_seconds(pid) - cpu_start) / (time.monotonic() - flood_start)
        time.sleep(1.0)  # what the relay still holds arrives
        if window:
            rusage = finish(window)
            window = None
        else:
            relay.finish()
            rusage = relay.rusage
        receiver.finish()
        with open(summary) as f:
            items = json.load(f)["items"]
    finally:
        if window:
            window.kill()
            window.wait()
        for program in reversed(programs):
            program.finish()

    fill_ms = None
    if system != "kv-relay":
        with open(errors, errors="replace") as f:
            match = FILLED.search(f.read())
        if match:
            fill_ms = float(match.group(2))
    p50s = [i["latency_ns"]["p50"] for i in items if "latency_ns" in i]
    p99s = [i["latency_ns"]["p99"] for i in items if "latency_ns" in i]
    return {
        "lost": count - sum(i["datagrams"] - i.get("duplicates", 0) for i in items),
        "p50_ms": statistics.median(p50s) / 1e6 if p50s else float("nan"),
        "p99_ms": statistics.median(p99s) / 1e6 if p99s else float("nan"),
        "cpu_pct": cpu_pct,
        "rss_mb": rusage.ru_maxrss / 1024.0,
        "fill_ms": fill_ms,
    }


def median_run(runs):
    out = {}
    for key in runs[0]:
        values = [r[key] for r in runs if r[key] is not None]
        out[key] = statistics.median(values) if values else None
    return out


ROW = "%-26s %7s %8s %8s %8s %7s %8s %9s"


def print_row(name, radios, r):
    fill = "%.1f" % r["fill_ms"] if r["fill_ms"] is not None else "-"
    print(ROW % (name, radios, "%.2f" % r["p50_ms"], "%.2f" % r["p99_ms"], "%d" % r["lost"],
                 "%.0f" % r["cpu_pct"], "%.1f" % r["rss_mb"], fill), flush=True)


def main():
    enter_private_network()
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="build directory holding the programs")
    parser.add_argument("--radios", default="100,1000,4000", help="team sizes, comma-separated")
    parser.add_argument("--rate", type=int, default=20000, help="messages per second")
    parser.add_argument("--duration", type=float, default=8.0, help="seconds of flood per run")
    parser.add_argument("--repeat", type=int, default=1, help="runs per row, median reported")
    parser.add_argument("--client", action="append", default=[],
                        help="a window program to measure (default: BUILD_DIR's); repeatable, "
                             "e.g. an earlier build as the baseline")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    build = os.path.abspath(args.build)
    clients = [os.path.abspath(c) for c in args.client] or [
        os.path.join(build, "app/korvane-vantix")]
    sizes = [int(n) for n in args.radios.split(",")]

    os.environ.pop("QT_QPA_PLATFORM", None)
    xvfb = start_display(None)
    results = {}
    try:
        with tempfile.TemporaryDirectory(prefix="kv-window-bench-") as workdir:
            systems = [("kv-relay", None)] + [("window", c) for c in clients]
            for radios in sizes:
                for system, client in systems:
                    name = system if client is None else os.path.relpath(client, ROOT)
                    runs = [run_once(build, system, client, radios, args.rate, args.duration,
                                     workdir) for _ in range(args.repeat)]
                    results[(name, radios)] = median_run(runs)
                    print_row(name, radios, results[(name, radios)])
    finally:
        stop(xvfb)

    print()
    print("%d msg/s of 64-byte packets for %.0f s, medians of %d run(s); latency = payload "
          "send time to arrival (median of the radios' p50 / p99); CPU = %% of one core while "
          "the flood lasts; fill = join to the traffic view's first paint"
          % (args.rate, args.duration, args.repeat))
    print(ROW % ("program", "radios", "p50 ms", "p99 ms", "lost", "CPU %", "RSS MB", "fill ms"))
    for (name, radios), r in results.items():
        print_row(name, radios, r)
    print()
    print("targets: window p50/p99 within %.0f ms of kv-relay's, CPU at most %.1f x kv-relay's, "
          "fill within %.0f ms, RSS under %.0f MB" % (
              TARGETS["latency_ms"], TARGETS["cpu_ratio"], TARGETS["fill_ms"], TARGETS["rss_mb"]))
    for (name, radios), r in results.items():
        if name == "kv-relay":
            continue
        relay = results[("kv-relay", radios)]
        verdicts = [
            ("p50", r["p50_ms"] - relay["p50_ms"] <= TARGETS["latency_ms"]),
            ("p99", r["p99_ms"] - relay["p99_ms"] <= TARGETS["latency_ms"]),
            ("CPU %.2fx" % (r["cpu_pct"] / max(relay["cpu_pct"], 1e-9)),
             r["cpu_pct"] <= TARGETS["cpu_ratio"] * relay["cpu_pct"]),
            ("fill", None if r["fill_ms"] is None else r["fill_ms"] <= TARGETS["fill_ms"]),
            ("RSS", r["rss_mb"] < TARGETS["rss_mb"]),
        ]
        print("%-26s %5d radios: %s" % (name, radios, ", ".join(
            "%s %s" % (label, {True: "met", False: "MISSED", None: "not reported"}[ok])
            for label, ok in verdicts)))


if __name__ == "__main__":
    main()
