#!/usr/bin/env bash
# Discovery of the household lab, side by side with nmap in the same run on the
# same lab, in five households: default, hostile (scenario), lossy (10 % loss,
# 50 ms delay on the LAN), busy (2,000 datagrams/s of multicast chatter from a
# lab device) and large (scenario, 212 devices). Per household and tool one row:
# seconds until every device has a row, seconds until every fact of the
# inventory was first known (a missing fact is listed, never "done"), facts
# found, CPU seconds, peak RSS, frames dropped (from vela-discover --stats), and
# the aims beside them. vela-discover runs DISCOVER_BENCH_SECONDS; nmap runs
# inside pc: `-sn` for devices, then a SYN scan of the same TCP ports (no -sV)
# with UDP 137/161/1900 and its NetBIOS, SNMP, UPnP, title and banner scripts
# for facts. Labs: `bench` (default, lossy, busy), `benchhostile`, `benchlarge`,
# one at a time, each taken down after use.
#
# Usage: scripts/discover-bench.sh [BUILD_DIR]          (relative or absolute)
#   BENCH_HOUSEHOLDS="default lossy"   a subset (default: all five)
#   DISCOVER_BENCH_SECONDS=120         length of each vela-discover run
#   BENCH_DRY_RUN=1                    print the plan and exit
# Needs root; without it (or the lab tool, or the program) it says so and exits 0.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# The runs below change directory: a relative build folder is resolved first.
[ -d "$build" ] && build=$(cd "$build" && pwd)
tool=$build/src/cli/vela-discover
household=$root/tools/lab/household
seconds=${DISCOVER_BENCH_SECONDS:-120}
nmap_bound=600  # seconds: no nmap run of the bench takes longer
all="default hostile lossy busy large"
wanted=${BENCH_HOUSEHOLDS:-$all}

[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 10 ] && [ "$seconds" -le 3600 ] ||
  { echo "discover-bench: DISCOVER_BENCH_SECONDS takes 10 to 3600" >&2; exit 2; }
households=()
for h in $wanted; do
  [[ " $all " == *" $h "* ]] || { echo "discover-bench: no household '$h' (of: $all)" >&2; exit 2; }
done
# Households sharing the default lab run one after the other, then the scenarios.
for h in default lossy busy hostile large; do
  [[ " $wanted " == *" $h "* ]] && households+=("$h")
done

lab_of() { case "$1" in hostile) echo benchhostile ;; large) echo benchlarge ;; *) echo bench ;; esac; }
scenario_of() { case "$1" in hostile|large) echo "$1" ;; esac; }
# Minutes a household takes on a busy machine: bringing the lab up (large: ~6)
# plus vela-discover and the nmap runs.
estimate() { case "$1" in large) echo $((7 + (seconds + 240) / 60)) ;; hostile) echo $((2 + (seconds + 180) / 60)) ;;
                          default) echo $((1 + (seconds + 120) / 60)) ;; *) echo $(((seconds + 120) / 60)) ;; esac; }

plan() {
  local total=0 h
  for h in "${households[@]}"; do total=$((total + $(estimate "$h"))); done
  echo "discover-bench: households ${households[*]}; vela-discover $tool" \
    "($([ -x "$tool" ] && echo present || echo missing)), $seconds s a run; about $total minutes on a busy machine"
}
if [ -n "${BENCH_DRY_RUN:-}" ]; then plan; exit 0; fi
if [ "$(id -u)" -ne 0 ] || [ ! -x "$household" ] || [ ! -x "$tool" ]; then
  echo "discover-bench: skipped (needs root, tools/lab/household and $tool)" >&2
  exit 0
fi
have_nmap=1
command -v nmap >/dev/null || { have_nmap=0; echo "discover-bench: nmap is missing; its rows say n/a" >&2; }
plan >&2

work=$(mktemp -d -t discover-bench-XXXXXX)
chmod 755 "$work"
lab_up=
chatter_pid=
cleanup() {
  if [ -n "$chatter_pid" ]; then kill "$chatter_pid" 2>/dev/null || true; wait "$chatter_pid" 2>/dev/null || true; fi
  if [ -n "$lab_up" ]; then "$household" down --name "$lab_up" >&2 || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# use_lab NAME [SCENARIO]: the lab that is up is NAME; others are taken down first.
use_lab() {
  [ "$lab_up" = "$1" ] && return 0
  if [ -n "$lab_up" ]; then "$household" down --name "$lab_up" >&2; lab_up=; fi
  local t0=$SECONDS
  "$household" up --name "$1" ${2:+--scenario "$2"} >&2
  lab_up=$1
  echo "lab $1${2:+ (scenario $2)} up in $((SECONDS - t0)) s" >>"$work/notes"
}

in_pc() { "$household" exec --name "$lab_up" pc -- "$@"; }

run_household() { # household
  local h=$1 dir=$work/$1 lan ports
  use_lab "$(lab_of "$h")" "$(scenario_of "$h")"
  mkdir -p "$dir"
  cp "$(in_pc printenv VELA_LAB_DIR)/inventory" "$dir/inventory"
  lan=$(awk '$1 == "lab" && $2 == "lan_cidr" {print $3}' "$dir/inventory")
  ports=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import discover_facts as d
print(",".join(map(str, sorted(d.DEFAULT_PORTS))))' "$root/scripts")
  case "$h" in
    lossy) "$household" impair --name "$lab_up" --loss 10 --delay 50 >&2 ;;
    busy)
      "$household" chatter --name "$lab_up" --rate 2000 --seconds $((seconds + 2 * nmap_bound + 60)) >"$dir/chatter.log" 2>&1 &
      chatter_pid=$!
      sleep 2 ;;
  esac
  echo "== $h: vela-discover, $seconds s" >&2
  (cd "$dir" && in_pc python3 "$root/scripts/measure.py" "$dir/vela.json" -- \
    "$tool" --json --stats -t "$seconds" >"$dir/vela.measure" 2>"$dir/vela.stderr") || true
  if [ "$have_nmap" -eq 1 ]; then
    echo "== $h: nmap -sn $lan" >&2
    in_pc python3 "$root/scripts/measure.py" "$dir/sn.txt" -- \
      timeout "$nmap_bound" nmap -n -sn "$lan" -oX "$dir/sn.xml" >"$dir/sn.measure" 2>>"$dir/nmap.stderr" || true
    echo "== $h: nmap SYN scan of the same TCP ports, UDP 137/161/1900, fact scripts" >&2
    in_pc python3 "$root/scripts/measure.py" "$dir/full.txt" -- \
      timeout "$nmap_bound" nmap -n -sS -sU -p "T:$ports,U:137,161,1900" --host-timeout 300s --script-timeout 60s \
      --script nbstat,snmp-sysdescr,snmp-info,upnp-info,http-title,banner \
      "$lan" -oX "$dir/full.xml" >"$dir/full.measure" 2>>"$dir/nmap.stderr" || true
  fi
  case "$h" in
    lossy) "$household" impair --name "$lab_up" --clear >&2 ;;
    busy) kill "$chatter_pid" 2>/dev/null || true; wait "$chatter_pid" 2>/dev/null || true; chatter_pid= ;;
  esac
}

start=$SECONDS
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores" >"$work/notes"
echo "nmap $(nmap --version 2>/dev/null | sed -n 's/^Nmap version \([^ ]*\).*/\1/p') inside pc: -sn for devices;" \
  "-sS -sU on the same TCP ports and UDP 137/161/1900 with its fact scripts (60 s each), no -sV, for facts;" \
  "each nmap run cut off after $nmap_bound s" >>"$work/notes"
for h in "${households[@]}"; do run_household "$h"; done
[ -z "$lab_up" ] || { "$household" down --name "$lab_up" >&2; lab_up=; }
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$work/notes"
echo "the whole run took $((SECONDS - start)) s" >>"$work/notes"
python3 "$root/scripts/discover_bench_table.py" --seconds "$seconds" "$work" "${households[@]}" | tee "$work/table.txt"
echo "(files in $work)"
