#!/usr/bin/env bash
# The `large` scenario: 200 more devices of mixed kinds come up beside the lab
# under test, every one answers ARP from pc with its inventory MAC, the crowd's
# web pages and DHCP names are there, and `down` leaves nothing behind.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
: "${VELA_LAB_NAME:=vtest}"
large=${VELA_LARGE_LAB:-${VELA_LAB_NAME}large}
top=$(cd "$(dirname "$0")/../.." && pwd)
"$top/tools/lab/household" down --name "$large" >/dev/null 2>&1
start=$SECONDS
"$top/tools/lab/household" up --name "$large" --scenario large ||
  { echo "FAIL large lab did not come up"; exit 1; }
echo "large lab up in $((SECONDS - start)) s"
trap '"$HOUSEHOLD" down --name "$large" >/dev/null 2>&1' EXIT
VELA_LAB_NAME=$large
lab_init

nodes=$(awk '$2 == "ip" && $1 != "lab" && $1 != "pc" && $1 != "service" {print $1}' "$LAB_DIR/inventory")
count=$(wc -w <<<"$nodes")
[ "$count" -ge 210 ] && pass "$count LAN devices in the inventory" || fail "only $count LAN devices"

# Each device answers ARP with its MAC (50 asked at a time).
answers=$(for n in $nodes; do echo "$(inv "$n" ip) $(inv "$n" mac)"; done |
  in_pc xargs -P 50 -L 1 sh -c 'arping -c 1 -C 1 -w 3 -i eth0 "$0" 2>/dev/null | grep -q "from $1 " && echo "$0"' | wc -l)
expect "every device answers ARP" "$answers" "$count"
expect "a crowd camera's page" "$(in_pc curl -s -m 5 "http://$(inv d001 ip)/" | sed -n 's:.*<title>\(.*\)</title>.*:\1:p')" \
  "$(inv d001 http_title)"
check "a crowd printer's 9100" in_pc nc -z -w 2 "$(inv d004 ip)" 9100
expect_has "a crowd phone's DHCP name" \
  "$(in_pc busybox nslookup "$(inv d003 dhcp_hostname).$(inv lab domain)" "$(inv lab dns_server)" 2>&1)" "Address: $(inv d003 ip)"

"$HOUSEHOLD" down --name "$large" && pass "large lab down" || fail "large lab down"
left=$(ip netns list | awk '{print $1}' | grep -E "^$large-"; ls -d "/run/vela-lab/$large" /etc/netns/"$large"-* 2>/dev/null)
expect "nothing left of $large" "$left" ""
trap - EXIT
lab_finish
