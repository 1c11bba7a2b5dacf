#!/usr/bin/env python3
"""Start-up benchmark of the client under Xvfb.

    python3 bench/startup/run.py BUILD_DIR [--runs N] [--idle S]

Measures, as medians of N runs:
- the time from process start to the login dialog's window being mapped,
  for korvane-vantix and for kv-startup-baseline (a bare QApplication with
  one empty QDialog), and their ratio;
- the resident set (VmRSS) at the login dialog for both, and of the client
  after it has logged in to kv-devservice, joined a team and stayed idle for
  S seconds with the service's demo telemetry flowing.

It runs inside scripts/private-network, so the relayed telemetry goes to an
interface that exists only in the benchmark's own network namespace.
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

USER, PASSWORD, TEAM = "ada@example.org", "Demo-pass1", "Red"  # demo seed, one team
DIALOG_TITLE = "Login"
WAIT_S = 15  # bound on every wait
TARGET_MS, TARGET_MB = 300, 60


def fail(text):
    sys.exit("startup bench: " + text)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def wait_for_line(path, pattern, start_at=0):
    """Waits for the `start_at`-th or later line of the file matching
    `pattern`; returns the match and the number of lines read."""
    regex = re.compile(pattern)
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        with open(path, errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines[start_at:], start_at):
            match = regex.search(line)
            if match:
                return match, number + 1
        time.sleep(0.05)
    fail("timed out waiting for '%s' in %s" % (pattern, path))


class Bench:
    def __init__(self, build, workdir):
        self.workdir = workdir
        self.client = os.path.join(build, "app/korvane-vantix")
        self.baseline = os.path.join(build, "bench/startup/kv-startup-baseline")
        self.watch = os.path.join(build, "bench/startup/kv-map-watch")
        self.service = os.path.join(build, "tools/devservice/kv-devservice")
        for program in (self.client, self.baseline, self.watch, self.service):
            if not os.access(program, os.X_OK):
                fail("%s is not built (targets korvane-vantix kv-devservice "
                     "kv-startup-baseline kv-map-watch)" % program)
        self.runs = 0

    def client_env(self, port):
        self.runs += 1
        config = os.path.join(self.workdir, "config-%d" % self.runs)
        os.makedirs(config)
        # A runtime folder of its own: a client the user runs holds the
        # single-instance lock in the real one.
        runtime = os.path.join(self.workdir, "runtime-%d" % self.runs)
        os.makedirs(runtime, mode=0o700)
        return dict(os.environ, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                    KV_SERVICE_HOST="127.0.0.1", KV_SERVICE_PORT=str(port))

    def start_until_dialog(self, program, env):
        """Starts `program`; returns it, the milliseconds until its dialog was
        mapped, and the dialog's window id."""
        watch = subprocess.Popen([self.watch, DIALOG_TITLE, str(WAIT_S * 1000)],
                                 stdout=subprocess.PIPE, text=True)
        if watch.stdout.readline().strip() != "ready":
            watch.wait()
            fail("kv-map-watch did not start")
        start = time.monotonic_ns()
        proc = subprocess.Popen([program], env=env, cwd=self.workdir,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        line = watch.stdout.readline().split()
        watch.wait()
        if len(line) != 2:
            stop(proc)
            fail("%s showed no '%s' window" % (os.path.basename(program), DIALOG_TITLE))
        return proc, (int(line[0]) - start) / 1e6, line[1]

    def dialog_run(self, program, env):
        proc, ms, _ = self.start_until_dialog(program, env)
        rss = rss_kb(proc.pid)
        stop(proc)
        return ms, rss

    def joined_run(self, port, service_log, idle_s, lines_read):
        proc, _, window = self.start_until_dialog(self.client, self.client_env(port))
        try:
            subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True,
                           timeout=WAIT_S)
            subprocess.run(["xdotool", "type", "--delay", "10", USER], check=True, timeout=WAIT_S)
            subprocess.run(["xdotool", "key", "Tab"], check=True, timeout=WAIT_S)
            subprocess.run(["xdotool", "type", "--delay", "10", PASSWORD], check=True,
                           timeout=WAIT_S)
            subprocess.run(["xdotool", "key", "Return"], check=True, timeout=WAIT_S)
            _, lines_read = wait_for_line(service_log, r": %s joined %s$" % (
                re.escape(USER), TEAM), lines_read)
            time.sleep(idle_s)
            if proc.poll() is not None:
                fail("the client ended while joined")
            return rss_kb(proc.pid), lines_read
        finally:
            stop(proc)


def start_display(workdir):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number.isdigit():
        stop(xvfb)
        fail("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    return xvfb


def row(name, values, unit, target=""):
    print("%-34s %8.1f %8.1f %8.1f  %-3s %s" % (name, statistics.median(values), min(values),
                                                max(values), unit, target))


def enter_private_network():
    if os.environ.get("KV_PRIVATE_NETWORK") == "1":
        return
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    wrapper = os.path.join(root, "scripts", "private-network")
    os.execv(wrapper, [wrapper, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])


def main():
    enter_private_network()
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle", type=float, default=3.0, help="seconds joined before sampling")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="kv-startup-") as workdir:
        bench = Bench(os.path.abspath(args.build), workdir)
        os.environ.pop("QT_QPA_PLATFORM", None)
        xvfb = start_display(workdir)
        service_log = os.path.join(workdir, "service.log")
        with open(service_log, "w") as log:
            service = subprocess.Popen([bench.service, "--listen", "127.0.0.1:0"], stdout=log,
                                       stderr=subprocess.STDOUT)
        try:
            match, lines_read = wait_for_line(service_log, r"^listening on 127\.0\.0\.1:(\d+)$")
            port = int(match.group(1))
            baseline_env = dict(os.environ)

            # One unmeasured run of each fills the page cache.
            bench.dialog_run(bench.client, bench.client_env(port))
            bench.dialog_run(bench.baseline, baseline_env)
            client_ms, client_kb, base_ms, base_kb, joined_kb = [], [], [], [], []
            for _ in range(args.runs):
                ms, kb = bench.dialog_run(bench.client, bench.client_env(port))
                client_ms.append(ms)
                client_kb.append(kb)
                ms, kb = bench.dialog_run(bench.baseline, baseline_env)
                base_ms.append(ms)
                base_kb.append(kb)
                kb, lines_read = bench.joined_run(port, service_log, args.idle, lines_read)
                joined_kb.append(kb)
        finally:
            stop(service)
            stop(xvfb)

    mb = lambda values: [v / 1024.0 for v in values]
    print("%d runs, idle %.1f s when joined" % (args.runs, args.idle))
    print("%-34s %8s %8s %8s" % ("", "median", "min", "max"))
    row("start to login dialog, client", client_ms, "ms", "(target < %d ms)" % TARGET_MS)
    row("start to dialog, baseline", base_ms, "ms")
    print("%-34s %8.2f" % ("  ratio client / baseline",
                           statistics.median(client_ms) / statistics.median(base_ms)))
    row("RSS at login dialog, client", mb(client_kb), "MB")
    row("RSS at dialog, baseline", mb(base_kb), "MB")
    row("RSS joined and idle, client", mb(joined_kb), "MB", "(target < %d MB)" % TARGET_MB)
    print("%-34s %8.2f" % ("  ratio joined / baseline",
                           statistics.median(joined_kb) / statistics.median(base_kb)))


if __name__ == "__main__":
    main()
