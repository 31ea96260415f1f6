#!/usr/bin/env bash
# Benchmarks that need the household lab: runs the lab part of vela_bench
# (benchmarks named BM_Lab...) inside the lab's pc node. Brings up its own lab
# "bench" unless VELA_LAB_NAME names one that is up, and takes down only what it
# brought up. Needs root; without it (or without the lab tool) it says so and
# exits 0. Usage: scripts/lab-bench.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench=$build/bench/vela_bench
source "$root/scripts/bench-lab.bash"
bench_lab_start lab-bench "$bench" bench

log=$(mktemp -t lab-bench-XXXXXX.log)
"$household" exec --name "$name" pc -- "$bench" --benchmark_filter='BM_Lab' 2>"$log"
echo "lab-bench: library log in $log" >&2
