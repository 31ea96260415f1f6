#!/usr/bin/env bash
# Benchmarks that need the household lab: the lab part of vela_bench (benchmarks
# named BM_Lab...) inside the lab's pc node, each capture mode in a process of its
# own so that peak memory is its own, then one table of what one device's 66-port
# SYN scan and a /24 ARP sweep cost in each mode: the former per-probe captures
# (emulated), the capture channel alone, with the passive reader open as in a
# Discovery run, and through the capture helper as an unprivileged user runs it.
# Brings up its own lab "bench" unless VELA_LAB_NAME names one that is up, and
# takes down only what it brought up. Needs root; without it (or without the lab
# tool) it says so and exits 0. Usage: scripts/lab-bench.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -d "$build" ] && build=$(cd "$build" && pwd)  # relative folders too
bench=$build/bench/vela_bench
source "$root/scripts/bench-lab.bash"
bench_lab_start lab-bench "$bench" bench

log=$(mktemp -t lab-bench-XXXXXX.log)
results=$(mktemp -d -t lab-bench-XXXXXX)
for test in BM_LabSynScan66Ports BM_LabArpSweep24; do
  for mode in 3 0 1 2; do
    "$household" exec --name "$name" pc -- "$bench" --benchmark_filter="^$test/$mode/" \
      --benchmark_format=json >"$results/$test-$mode.json" 2>>"$log"
  done
done
python3 - "$results" <<'PY'
import json, os, sys
modes = {3: "per-probe captures (before)", 0: "channel, engine alone", 1: "channel + reader (as in a run)",
         2: "through vela-netcap (unprivileged)"}
print(f"{'benchmark':<22} {'capture':<35} {'wall ms':>8} {'CPU ms':>7} {'peak RSS KB':>11} {'helper RSS KB':>13} "
      f"{'peak fds':>8} {'pcap opens':>10} {'helpers':>7}")
for test in ("BM_LabSynScan66Ports", "BM_LabArpSweep24"):
    for mode in (3, 0, 1, 2):
        path = os.path.join(sys.argv[1], f"{test}-{mode}.json")
        try:
            b = json.load(open(path))["benchmarks"][0]
        except (OSError, ValueError, IndexError, KeyError):
            print(f"{test:<22} {modes[mode]:<35} (no result)")
            continue
        if b.get("error_occurred"):
            print(f"{test:<22} {modes[mode]:<35} {b.get('error_message')}")
            continue
        scale = {"ms": 1, "us": 1e-3, "ns": 1e-6}[b.get("time_unit", "ms")]
        cpu = b["cpu_time"] * scale + b.get("helper_cpu_ms", 0) / max(b.get("iterations", 1), 1)
        print(f"{test:<22} {modes[mode]:<35} {b['real_time'] * scale:8.1f} {cpu:7.1f} {b['peak_rss_kb']:11.0f} "
              f"{b.get('helper_rss_kb', 0):13.0f} {b['peak_fds']:8.0f} {b['pcap_opens']:10.0f} {b.get('helpers', 0):7.0f}")
PY
echo "lab-bench: CPU counts the helper's share; library log in $log" >&2
rm -rf "$results"
