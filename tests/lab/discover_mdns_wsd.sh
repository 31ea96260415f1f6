#!/usr/bin/env bash
# vela-discover inside pc, one short run: every device of the inventory that
# announces itself over mDNS/DNS-SD is shown with its host name, its service
# types and its instance (human) name; every WS-Discovery device with its
# endpoint, its types and the friendly name of its metadata; DHCP clients that
# asked for a lease during the run with their parameter request list.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init

tool=${VELA_BUILD_DIR:?}/src/cli/vela-discover
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && in_pc "$tool" -i "$(inv lab pc_if)" -t 20 --json --ports 80 >"$work/run.json" 2>"$work/run.events"); rc=$?
expect "the run exits 0" "$rc" 0

out=$(python3 - "$work/run.json" "$LAB_DIR/inventory" <<'PY'
import json, sys
devices = {d["ip"]: d for d in json.load(open(sys.argv[1], encoding="utf-8"))["devices"]}
inv = {}
for line in open(sys.argv[2], encoding="utf-8"):
    p = line.rstrip("\n").split(" ", 2)
    if len(p) == 3:
        inv.setdefault(p[0], {})[p[1]] = p[2]

def facts(ip, key):
    return [f["value"] for f in devices.get(ip, {}).get("facts", []) if f["key"] == key]

mdns = wsd = prl = 0
for node, keys in sorted(inv.items()):
    ip = keys.get("ip")
    if not ip or node == "pc":
        continue
    if "mdns_services" in keys:
        mdns += 1
        missing = sorted(set(keys["mdns_services"].split()) - set(facts(ip, "mdns.service")))
        print("mdns", node, "services missing", missing)
        host = keys.get("mdns_host")
        print("mdns", node, "host", host is None or facts(ip, "mdns.hostname") == [host + ".local"])
        name = keys.get("mdns_name")
        print("mdns", node, "instance", name is None or any(v.startswith(name + " (") for v in facts(ip, "mdns.instance")))
    if "wsd_types" in keys:
        wsd += 1
        print("wsd", node, "types", facts(ip, "wsd.types") == [keys["wsd_types"]])
        print("wsd", node, "endpoint", facts(ip, "wsd.endpoint") == ["urn:uuid:" + keys["wsd_uuid"]])
        print("wsd", node, "metadata", len(facts(ip, "wsd.FriendlyName")) == 1)
    if "dhcp_param_list" in keys and facts(ip, "dhcp.prl"):
        prl += 1
        print("dhcp", node, "prl", facts(ip, "dhcp.prl") == [keys["dhcp_param_list"]])
print("counts", mdns > 0, wsd > 0, prl > 0)
PY
)
echo "$out"
expect "every mDNS device's service types are shown" "$(grep -c '^mdns .* services missing \[\]$' <<<"$out")" \
  "$(grep -c '^mdns .* services missing' <<<"$out")"
expect "no mDNS host name or instance name is missed" "$(grep -Ec '^mdns .* (host|instance) False' <<<"$out")" 0
expect "every WS-Discovery fact is shown" "$(grep -Ec '^wsd .* False' <<<"$out")" 0
expect "fingerprints are the clients' own" "$(grep -Ec '^dhcp .* False' <<<"$out")" 0
expect "the household has devices of each kind, and a lease was asked for" "$(grep '^counts' <<<"$out")" \
  "counts True True True"
lab_finish
