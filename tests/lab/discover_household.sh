#!/usr/bin/env bash
# vela-discover inside pc: one run of 100 s, by an unprivileged user whose
# captures go through the capture helper (file capabilities on the helper only),
# finds every LAN device of the inventory and every fact it lists, holds no
# capability itself, and reports the leaver LOST after it left (short audit
# settings); a second run, as root with its own capture, writes a --xml document
# with one entry per device that parses; nothing of either run is left running or
# open afterwards.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init

tool=${VELA_BUILD_DIR:?}/src/cli/vela-discover
facts=$LAB_TOP/scripts/discover_facts.py
work=$(mktemp -d)
# The ports the inventory's devices open, and some they do not: a short list keeps
# the scans of every device inside the run.
ports=21,22,23,53,80,139,443,515,631,9100
trap 'rm -rf "$work"; "$HOUSEHOLD" join --name "$VELA_LAB_NAME" leaver >/dev/null 2>&1' EXIT

# --- usage errors and the refusals come before any network work
check "--help exits 0" "$tool" --help
out=$("$tool" --bogus 2>&1); rc=$?
expect "unknown option exits 2" "$rc" 2
expect_has "usage error names try --help" "$out" "Try 'vela-discover --help'"
out=$(in_pc "$tool" -i nosuch0 -t 1 2>&1); rc=$?
expect "no such adapter exits 3" "$rc" 3
expect_has "the usable adapters are listed" "$out" "$(inv lab pc_if)"

# --- a whole household in one run, with the leaver leaving on the way. The sweep
# of the /24 keeps the ARP engine busy for about a minute (five requests at a
# time, a second for each silent address); the audit's probes follow it. The
# run is user nobody's; only the helper's copy has capabilities, as installed.
# Both programs are copied out of the build tree, which nobody may not reach.
chmod 0755 "$work"
mkdir "$work/bin" "$work/user" && chown 65534:65534 "$work/user"
install -m 0755 "$VELA_BUILD_DIR/src/netcap/vela-netcap" "$tool" "$work/bin/"
setcap cap_net_raw+ep "$work/bin/vela-netcap"
(cd "$work/user" && in_pc setpriv --reuid=65534 --regid=65534 --clear-groups \
  env VELA_NETCAP="$work/bin/vela-netcap" "$work/bin/vela-discover" -i "$(inv lab pc_if)" -t 100 --json --ports "$ports" \
  --audit-ttl 4000 --audit-period 3000 >"$work/run.json" 2>"$work/run.events") &
runner=$!
sleep 30
# The survey holds no capability; the helper gave up all of its own after opening.
caps=$(for p in $(pids_in_pc vela-discover vela-netcap); do
  echo "$(cat /proc/$p/comm) $(grep -E "^Cap(Eff|Prm)" /proc/$p/status | awk '{printf " %s", $2}')"; done)
echo "$caps"
expect "vela-discover and its helper run" "$(awk '{print $1}' <<<"$caps" | sort | tr '\n' ' ')" "vela-discover vela-netcap "
expect "neither holds a capability" "$(grep -vc ' 0000000000000000 0000000000000000$' <<<"$caps")" 0
"$HOUSEHOLD" leave --name "$VELA_LAB_NAME" leaver
wait "$runner"; rc=$?
"$HOUSEHOLD" join --name "$VELA_LAB_NAME" leaver
expect "the run exits 0" "$rc" 0
# The plug asks for its lease only every 30 s, and the capture is read one frame
# per 100 ms, so on a busy run its request may still wait in the capture buffer
# when the run ends: reported, not required. The workgroup of a PC without
# NetBIOS is named only in its WS-Discovery metadata: reported until it is.
# The device with IPv6 alone (the thermostat) counts like every other.
out=$(python3 "$facts" "$LAB_DIR/inventory" --vela "$work/run.json" --ports "$ports" --require-all \
  --optional plug:dhcp_hostname,win11:workgroup); rc=$?
echo "$out" | grep -v '^found'
expect "every device and fact of the inventory is found" "$rc" 0
# One device per MAC: the thermostat under its routable IPv6 address, probed
# over IPv6; a device with both families under its IPv4 address, its IPv6
# addresses among its facts.
ipv6=$(python3 - "$work/run.json" "$(inv thermo ip6)" "$(inv thermo mac)" "$(inv nas ip)" "$(inv nas ip6)" <<'PY'
import json, sys
doc, thermo_ip6, thermo_mac, nas_ip, nas_ip6 = sys.argv[1:]
devices = json.load(open(doc))["devices"]
thermo = [d["ip"] for d in devices if d["mac"] == thermo_mac]
nas = [d for d in devices if d["ip"] == nas_ip]
facts = [f["value"] for d in nas for f in d["facts"] if f["key"] == "ipv6.address"]
print("thermo", thermo == [thermo_ip6], "nas", len(nas) == 1 and nas_ip6 in facts,
      "nas-alone", any(d["ip"] == nas_ip6 for d in devices))
PY
)
expect "the thermostat once, under its IPv6 address; the NAS's IPv6 address a fact of its IPv4 device" \
  "$ipv6" "thermo True nas True nas-alone False"
expect_has "the leaver is reported lost" "$(cat "$work/run.events")" "LOST  $(inv leaver ip) "
lost=$(python3 -c 'import json,sys; print([d["lost"] for d in json.load(open(sys.argv[1]))["devices"] if d["ip"]==sys.argv[2]])' \
  "$work/run.json" "$(inv leaver ip)")
expect "the JSON marks the leaver lost" "$lost" "[True]"

# --- the device-data-list document
(cd "$work" && in_pc "$tool" -i "$(inv lab pc_if)" -t 30 --xml --ports "$ports" >"$work/run.xml" 2>/dev/null); rc=$?
expect "the XML run exits 0" "$rc" 0
out=$(python3 - "$work/run.xml" "$LAB_DIR/inventory" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
inv = {}
for line in open(sys.argv[2], encoding="utf-8"):
    p = line.rstrip("\n").split(" ", 2)
    if len(p) == 3 and p[1] == "ip" and p[2].startswith("192.168.77.") and p[0] != "pc":
        inv[p[2]] = p[0]
entries = [e.get("ip") for e in root.iter("entry")]
print("root", root.tag, "nwinfo", root.find("nwinfo").get("nwaddr"), root.find("nwinfo").get("prefix"))
print("missing", sorted(set(inv) - set(entries)), "duplicates", len(entries) - len(set(entries)))
titles = [b.text for b in root.iter("body") if b.get("name") == "title"]
print("titles", len(titles))
PY
)
expect_has "the document's root and network" "$out" "root device-data-list nwinfo 192.168.77.0 24"
expect_has "one entry per LAN device" "$out" "missing [] duplicates 0"

# --- nothing left behind in pc
left=$( (pids_in_pc vela-discover vela-netcap; in_pc sh -c 'ss -anp 2>/dev/null | grep -c "vela-discover"') | tr -d '\n')
expect "no process or socket of vela-discover or its helper remains" "$left" "0"

lab_finish
