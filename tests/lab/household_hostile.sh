#!/usr/bin/env bash
# The `hostile` scenario comes up beside the lab under test, each of its
# misbehaving devices misbehaves as its inventory says (endless HTTP body and
# headers, Telnet flood, SNMP walks that never end, malformed NBNS, SSDP flood
# with an entity bomb, ARP from random MACs, nasty DHCP names), the ordinary
# devices are still there, and `down` leaves nothing behind.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
: "${VELA_LAB_NAME:=vtest}"
hostile=${VELA_HOSTILE_LAB:-${VELA_LAB_NAME}hostile}
top=$(cd "$(dirname "$0")/../.." && pwd)
"$top/tools/lab/household" down --name "$hostile" >/dev/null 2>&1
start=$SECONDS
"$top/tools/lab/household" up --name "$hostile" --scenario hostile ||
  { echo "FAIL hostile lab did not come up"; exit 1; }
echo "hostile lab up in $((SECONDS - start)) s"
trap '"$HOUSEHOLD" down --name "$hostile" >/dev/null 2>&1' EXIT
VELA_LAB_NAME=$hostile
lab_init

expect "scenario named" "$(inv lab scenario)" hostile
for node in $(inv lab must_survive); do
  [ -n "$(inv "$node" hostile)" ] && [ -n "$(inv "$node" ip)" ] && pass "$node: $(inv "$node" hostile)" ||
    fail "$node has no hostile/ip facts"
done
for node in $(inv lab should_find); do
  [ -n "$(inv "$node" mac)" ] || fail "should_find names $node, which is not in the inventory"
done
for node in nas printer winpc; do
  check "ordinary $node still answers ARP" in_pc arping -c 1 -C 1 -w 2 -i eth0 "$(inv "$node" ip)"
done

# Bytes a client gets in 2 s (curl/nc stop at the time limit; the server never does).
expect_big() { # what bytes minimum
  [ "${2:-0}" -ge "$3" ] && pass "$1 ($2 bytes in 2 s)" || fail "$1: only ${2:-0} bytes in 2 s"
}
expect_big "endless HTTP body" "$(in_pc curl -s -m 2 "$(inv bodyhttp http_url)" | wc -c)" 1000000
expect_big "endless HTTP headers" "$(in_pc curl -s -m 2 -D - -o /dev/null "$(inv headhttp http_url)" | wc -c)" 100000
expect_big "endless Telnet" "$(in_pc timeout 2 nc "$(inv telflood ip)" 23 </dev/null | wc -c)" 100000
expect_has "nasty page title" "$(in_pc curl -s -m 2 "$(inv oddhttp http_url)" | od -An -c -w4096 | tr -s ' ')" \
  '< t i t l e > B a d , " N a m e " \r \n X 001 \a 033'

sl=$(inv snmploop ip)
out=$(in_pc timeout 5 snmpwalk -v2c -c public -t 1 -r 0 "$sl" 1.3.6.1.2.1.2 2>&1)
expect_has "snmp walk loops" "$out" "OID not increasing"
lines=$(in_pc timeout 3 snmpwalk -v2c -c public -t 1 -r 0 -Cc "$sl" 1.3.6.1.2.1.1 2>/dev/null | wc -l)
[ "$lines" -gt 100 ] && pass "snmp walk never leaves the subtree ($lines lines in 3 s)" || fail "snmp walk ended after $lines lines"

out=$(in_pc /usr/bin/python3 - "$(inv badnbns ip)" <<'PY'
import socket, struct, sys
q = struct.pack(">HHHHHH", 0x1234, 0, 1, 0, 0, 0) + b" CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\0" + struct.pack(">HH", 0x21, 1)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
bad = 0
for _ in range(4):
    s.sendto(q, (sys.argv[1], 137))
    data = s.recv(2048)
    if len(data) > 56 and data[12] == 0x20:
        rdlen = struct.unpack_from(">H", data, 54)[0]
        bad += rdlen != len(data) - 56 or (rdlen and data[56] * 18 > rdlen - 1)
    else:
        bad += 1
print("malformed", bad)
PY
)
expect "every NBNS answer malformed" "$out" "malformed 4"

out=$(in_pc /usr/bin/python3 - "$(inv ssdpbomb ip)" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
s.sendto(b"M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n"
         b"ST: ssdp:all\r\n\r\n", ("239.255.255.250", 1900))
n = 0
try:
    while True:
        data, peer = s.recvfrom(4096)
        n += peer[0] == sys.argv[1]
except socket.timeout:
    pass
print("answers", n)
PY
)
n=${out#answers }
[ "${n:-0}" -ge 100 ] && pass "ssdp flood ($n answers to one search)" || fail "ssdp flood: $out"
expect_has "ssdp location is an entity bomb" "$(in_pc curl -s -m 2 "$(inv ssdpbomb upnp_location)")" '<!ENTITY lol9 "&lol8;&lol8;'

macs=$(in_pc timeout 2 tcpdump -l -n -e -i eth0 "arp and ether src not $(inv router mac)" 2>/dev/null | awk '{print $2}' | sort -u | wc -l)
[ "$macs" -ge 15 ] && pass "ARP from random MACs ($macs in 2 s)" || fail "ARP flood: $macs MACs in 2 s"
out=$(in_pc timeout 12 tcpdump -c 1 -n -vv -i eth0 "udp port 67 and ether src $(inv oddname mac)" 2>/dev/null)
expect_has "nasty DHCP host name" "$out" 'Hostname (12), length 20: "Bad, "Name"^M^JX^A^G'

"$HOUSEHOLD" down --name "$hostile" && pass "hostile lab down" || fail "hostile lab down"
left=$(ip netns list | awk '{print $1}' | grep -E "^$hostile-"; ls -d "/run/vela-lab/$hostile" /etc/netns/"$hostile"-* 2>/dev/null)
expect "nothing left of $hostile" "$left" ""
trap - EXIT
lab_finish
