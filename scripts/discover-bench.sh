#!/usr/bin/env bash
# Discovery of the whole household lab, side by side with nmap on the same lab:
# vela-discover for DISCOVER_BENCH_SECONDS (default 300), then `nmap -sn` for
# presence and `nmap -sS -sU -sV` with the NetBIOS, SNMP, UPnP, HTTP-title and
# banner scripts for facts. Prints for both: seconds until every device is known,
# seconds until every fact is known, facts found out of the inventory's, CPU
# seconds, peak RSS; for vela-discover also the average load and the engines'
# longest and 99th-percentile step. Needs root; brings up its own lab "dbench"
# unless VELA_LAB_NAME names one that is up. Usage: scripts/discover-bench.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tool=$build/src/cli/vela-discover
seconds=${DISCOVER_BENCH_SECONDS:-300}
source "$root/scripts/bench-lab.bash"
bench_lab_start discover-bench "$tool" dbench
work=$(mktemp -d -t discover-bench-XXXXXX)
inventory=$("$household" exec --name "$name" pc -- printenv VELA_LAB_DIR)/inventory
lan=$(awk '$1 == "lab" && $2 == "lan_cidr" {print $3}' "$inventory")
ports=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import discover_facts as d; print(",".join(map(str, sorted(d.DEFAULT_PORTS))))' "$root/scripts")
facts() { python3 "$root/scripts/discover_facts.py" "$inventory" "$@" --summary; }
# field NAME TEXT: the value after "NAME=" or "NAME " in TEXT.
field() { sed -n "s/.*$1[= ]\([^ ]*\).*/\1/p" <<<"$2"; }

echo "== vela-discover, $seconds s"
vela=$(cd "$work" && "$household" exec --name "$name" pc -- python3 "$root/scripts/measure.py" "$work/vela.json" -- \
  "$tool" -q --json --stats -t "$seconds" 2>"$work/vela.stderr")
vela_facts=$(facts --vela "$work/vela.json")
echo "   $vela_facts"
echo "   $(grep 'engine steps' "$work/vela.stderr")"

echo "== nmap -sn $lan"
sn=$("$household" exec --name "$name" pc -- python3 "$root/scripts/measure.py" "$work/sn.txt" -- \
  nmap -sn -n "$lan" -oX "$work/sn.xml")
echo "== nmap -sS -sU -sV with scripts, TCP ports of the library's list"
full=$("$household" exec --name "$name" pc -- python3 "$root/scripts/measure.py" "$work/full.txt" -- \
  nmap -n -sS -sU -sV --script nbstat,snmp-sysdescr,snmp-info,upnp-info,broadcast-upnp-info,http-title,banner \
  -p "T:$ports,U:137,161,1900" "$lan" -oX "$work/full.xml")
nmap_facts=$(facts --nmap "$work/full.xml")
sn_devices=$(facts --nmap "$work/sn.xml" | sed -n 's/.*devices \([0-9/]*\).*/\1/p')

printf '\n%-34s %16s %16s\n' "" "vela-discover" "nmap"
printf '%-34s %16s %16s\n' "every device known (s)" "$(field all-devices-at "$vela_facts")" "$(field wall "$sn") ($sn_devices)"
printf '%-34s %16s %16s\n' "every fact known (s)" "$(field last-fact-at "$vela_facts")" "$(field wall "$full")"
printf '%-34s %16s %16s\n' "facts found" "$(sed -n 's/^facts \([0-9/]*\).*/\1/p' <<<"$vela_facts")" \
  "$(sed -n 's/^facts \([0-9/]*\).*/\1/p' <<<"$nmap_facts")"
printf '%-34s %16s %16s\n' "CPU seconds" "$(field cpu "$vela")" "$(field cpu "$full") (+$(field cpu "$sn"))"
printf '%-34s %16s %16s\n' "peak RSS (MB)" "$(awk -v k="$(field maxrss_kb "$vela")" 'BEGIN{printf "%.1f", k/1024}')" \
  "$(awk -v k="$(field maxrss_kb "$full")" 'BEGIN{printf "%.1f", k/1024}')"
printf '%-34s %16s\n' "average load of one core (%)" \
  "$(awk -v c="$(field cpu "$vela")" -v s="$seconds" 'BEGIN{printf "%.2f", 100*c/s}')"
echo "(files in $work)"
