#!/usr/bin/env bash
# Classification of the household lab by a whole survey: in the default
# household and in `othermakers` (the same kinds of devices from other real
# makers) one survey runs through vela-survey-cli (mode 2, a detection of
# DETECT seconds, no mail) with the lab's device server classifying, while
# tcpdump in pc records the frames pc sends of the newer protocols. One table
# row per household: devices listed of the LAN devices (the IPv6-only one
# named), a correct type (the inventory's `type` against the answered type
# key), a human name (one that is not the IP, the MAC or the vendor), and the
# frames pc sent per listed device of mDNS (UDP 5353), WS-Discovery (UDP 3702
# and its metadata on TCP 5357) and ICMPv6 (echoes and the kernel's neighbour
# solicitations for the survey's IPv6 traffic; not the advertisements that
# answer other hosts); then every miss by device (the scoring is
# scripts/classify_bench_table.py). The lab (`classify`, or
# CLASSIFY_BENCH_LAB) is brought up for each household with this build's
# device server, and taken down after it.
#
# Usage: scripts/classify-bench.sh [BUILD_DIR]            (relative or absolute)
#   CLASSIFY_BENCH_HOUSEHOLDS="default"   a subset (default: default othermakers)
#   CLASSIFY_BENCH_DETECT=30              detection seconds (default 90)
#   CLASSIFY_BENCH_LAB=NAME               the lab's name (default classify)
#   BENCH_DRY_RUN=1                       print the plan and exit
# Needs root; without it (or the lab tool, or the programs) it says so and exits 0.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# The runs below change directory: a relative build folder is resolved first.
[ -d "$build" ] && build=$(cd "$build" && pwd)
cli=$build/src/cli/vela-survey-cli
devserver=$build/src/devserver/vela-device-server
household=$root/tools/lab/household
detect=${CLASSIFY_BENCH_DETECT:-90}
lab=${CLASSIFY_BENCH_LAB:-classify}
all="default othermakers"
wanted=${CLASSIFY_BENCH_HOUSEHOLDS:-$all}

[[ "$detect" =~ ^[0-9]+$ ]] && [ "$detect" -ge 10 ] && [ "$detect" -le 900 ] ||
  { echo "classify-bench: CLASSIFY_BENCH_DETECT takes 10 to 900" >&2; exit 2; }
[[ "$lab" =~ ^[A-Za-z0-9_]{1,24}$ ]] ||
  { echo "classify-bench: CLASSIFY_BENCH_LAB is 1 to 24 letters, digits or _" >&2; exit 2; }
households=()
for h in $wanted; do
  [[ " $all " == *" $h "* ]] || { echo "classify-bench: no household '$h' (of: $all)" >&2; exit 2; }
done
for h in $all; do
  [[ " $wanted " == *" $h "* ]] && households+=("$h")
done

scenario_of() { case "$1" in othermakers) echo othermakers ;; esac; }

plan() {
  # A household: the lab up and down (about 2 minutes on a busy machine), the
  # survey's check, detection and classification.
  local minutes=$(((${#households[@]} * (detect + 180) + 59) / 60)) p
  echo "classify-bench: households ${households[*]} in lab '$lab'; a detection of $detect s each;" \
    "about $minutes minutes on a busy machine"
  for p in "$cli" "$devserver"; do
    echo "  $p ($([ -x "$p" ] && echo present || echo missing))"
  done
}
if [ -n "${BENCH_DRY_RUN:-}" ]; then plan; exit 0; fi
if [ "$(id -u)" -ne 0 ] || [ ! -x "$household" ] || [ ! -x "$cli" ] || [ ! -x "$devserver" ]; then
  echo "classify-bench: skipped (needs root, tools/lab/household, $cli and $devserver)" >&2
  exit 0
fi
command -v tcpdump >/dev/null || { echo "classify-bench: skipped (needs tcpdump)" >&2; exit 0; }
plan >&2

work=$(mktemp -d -t classify-bench-XXXXXX)
chmod 755 "$work"
lab_up=
capture_pid=
stop_capture() {
  [ -n "$capture_pid" ] || return 0
  kill -INT "$capture_pid" 2>/dev/null || true
  local i
  for i in $(seq 50); do kill -0 "$capture_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$capture_pid" 2>/dev/null || true
  capture_pid=
}
cleanup() {
  stop_capture
  if [ -n "$lab_up" ]; then "$household" down --name "$lab_up" >&2 || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_pc() { "$household" exec --name "$lab" pc -- "$@"; }
inv() { awk -v n="$2" -v k="$3" '$1 == n && $2 == k { sub(/^[^ ]+ [^ ]+ ?/, ""); print; exit }' "$1"; }

run_household() { # household
  local h=$1 dir=$work/$1 t0=$SECONDS
  mkdir -p "$dir/program" "$dir/tmp" "$dir/lock"
  VELA_DEVICE_SERVER=$devserver "$household" up --name "$lab" ${2:+--scenario "$2"} >&2
  lab_up=$lab
  echo "$h: lab up in $((SECONDS - t0)) s" >>"$work/notes"
  cp "$(in_pc printenv VELA_LAB_DIR)/inventory" "$dir/inventory"
  local inventory=$dir/inventory service_ip url
  service_ip=$(inv "$inventory" service ip)
  url=$(inv "$inventory" service devserver_url)
  [ -n "$url" ] || echo "$h: no device server in the lab: $(inv "$inventory" service devserver_absent)" >>"$work/notes"
  # The survey's settings: the lab's device server classifies; one port to
  # check; the log on, so the document sent to the server stays in
  # program/send.dat (vela-device-server --explain=... shows each guess's rules).
  cat >"$dir/program/settings.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<settings>
  <version>1.0.0</version>
  <log>on</log>
  <downloadUrl>http://$service_ip/</downloadUrl>
  <okapiServer><url>$url</url><type>$(inv "$inventory" service devserver_type)</type></okapiServer>
  <portList><TCP><Port>$(inv "$inventory" service tcp_open)</Port><Host>$service_ip</Host></TCP></portList>
</settings>
EOF
  cp "$dir/program/settings.xml" "$(inv "$inventory" service www_dir)/settings.xml"
  # What pc sends of mDNS, WS-Discovery and ICMPv6 while the survey runs.
  in_pc sh -c 'echo $$ >"$1"; exec tcpdump -i eth0 -Q out -n -U -w "$2" \
    "udp port 5353 or udp port 3702 or tcp port 5357 or icmp6"' sh "$dir/capture.pid" "$dir/pc.pcap" \
    2>"$dir/tcpdump.err" &
  local i
  for i in $(seq 100); do grep -q "listening on" "$dir/tcpdump.err" 2>/dev/null && break; sleep 0.1; done
  capture_pid=$(cat "$dir/capture.pid" 2>/dev/null || true)
  grep -q "listening on" "$dir/tcpdump.err" 2>/dev/null ||
    echo "$h: tcpdump did not start, frames unknown: $(head -c 300 "$dir/tcpdump.err" 2>/dev/null)" >>"$work/notes"
  echo "== $h: survey with a detection of $detect s" >&2
  t0=$SECONDS
  in_pc env -C "$dir" VELA_PROGRAM_DIR="$dir/program" TMPDIR="$dir/tmp" VELA_LOCK_DIR="$dir/lock" \
    XDG_STATE_HOME="$dir/state" VELA_DEPLOY_CONF="$(inv "$inventory" service devserver_deploy_conf)" \
    "$cli" --mode 2 --no-send --detect-seconds "$detect" --json "$dir/result.json" \
    >"$dir/survey.out" 2>"$dir/survey.err" || echo "$h: the survey ended with status $?" >>"$work/notes"
  echo "$h: the survey took $((SECONDS - t0)) s" >>"$work/notes"
  stop_capture
  "$household" down --name "$lab" >&2
  lab_up=
}

start=$SECONDS
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores" >"$work/notes"
for h in "${households[@]}"; do run_household "$h" "$(scenario_of "$h")"; done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); the whole run took $((SECONDS - start)) s" >>"$work/notes"

# Frames of each protocol that pc sent, per household, for the table.
count() { tcpdump -r "$1" -n "$2" 2>/dev/null | wc -l || true; }
for h in "${households[@]}"; do
  pcap=$work/$h/pc.pcap
  { echo "mdns $(count "$pcap" 'udp dst port 5353')"
    echo "wsd $(count "$pcap" 'udp dst port 3702 or tcp dst port 5357')"
    echo "icmp6 $(count "$pcap" 'icmp6 and ip6[40] != 136')"; } >"$work/$h/frames"
done

python3 "$root/scripts/classify_bench_table.py" "$work" "$detect" "${households[@]}" | tee "$work/table.txt"
echo "(files in $work)"
