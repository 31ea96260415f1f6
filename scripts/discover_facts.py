#!/usr/bin/env python3
"""Which facts of the household lab's inventory a discovery found, and when.

Reads the lab inventory and what a discovery reported: vela-discover's event
lines (its standard error without -q), its --json document, or nmap's XML
output (-oX). Reports per LAN device which of the inventory's facts were found:
presence (IP and MAC), names, DHCP options, UPnP, SNMP, titles, realm, banners
and the open TCP ports among those scanned. Devices with only IPv6 (no `ip`)
count too, found under their `ip6` address or by their MAC. When the
inventory's `lab should_find` lists nodes, only those count.

A fact's time is when it was first known: the first event line that carried
it. The JSON document only keeps the last record of each kind, so its times
are those of the last report (an upper bound); give --events for first times.
"Every fact" has a time only when every fact was found; the missing ones are
listed, never counted as done.

  discover_facts.py INVENTORY [--events FILE] [--vela FILE] [--ports LIST]
                    [--require-all] [--optional NODE:KEY,...] [--summary]
  discover_facts.py INVENTORY --nmap FILE [--ports LIST] [--summary]

Exit status 0, or 1 with --require-all when a fact is missing.
"""
import argparse
import ipaddress
import json
import re
import sys
import xml.etree.ElementTree as ET

# Inventory keys whose value a discovery should find somewhere in a device's facts.
VALUE_KEYS = [
    "netbios_name", "workgroup", "dhcp_hostname", "dhcp_vendor_class",
    "upnp_friendlyName", "upnp_manufacturer", "upnp_modelName", "upnp_modelNumber",
    "snmp_sysName", "snmp_sysDescr", "snmp_hrDeviceDescr", "snmp_prtGeneralPrinterName",
    "http_title", "http_realm", "ssh_banner_prefix", "telnet_banner", "telnet_banner_line2",
]

# The TCP ports vela-discover scans by default.
DEFAULT_PORTS = {
    20, 21, 22, 23, 25, 53, 80, 81, 110, 111, 139, 443, 445, 515, 541, 548, 631, 873, 1024, 1048,
    1900, 2020, 3389, 5000, 5009, 5024, 5040, 5050, 5060, 5080, 5120, 5321, 6000, 7200, 8000, 8080,
    8763, 8764, 8765, 8766, 8767, 8768, 8769, 8770, 8771, 8772, 8866, 9100, 9900, 10000, 15000,
    20000, 22939, 30000, 30001, 34567, 40001, 49500, 49999, 50000, 51312, 54000, 54023, 54660,
    62078, 65020,
}

MAC = re.compile(r"^[0-9a-fA-F]{2}(:[0-9a-fA-F]{2}){5}$")
# "   12.3s DATA  192.168.77.20   00:11:32:77:00:14 nbns nbns.hostname=HOMENAS ..."
EVENT = re.compile(r"^\s*(\d+(?:\.\d+)?)s (FOUND|LOST |DATA ) (\S+)\s*(.*)$")
# The start of each " key=value" of a DATA line; keys are "kind.name".
FACT_KEY = re.compile(r"(?:^| )([a-z]+\.[^\s=]*)=")


def load_inventory(path):
    facts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split(" ", 2)
            if len(parts) < 2:
                continue
            facts.setdefault(parts[0], {})[parts[1]] = parts[2] if len(parts) > 2 else ""
    return facts


def address(keys):
    """The address a device is reported under: its IPv4 address, else its IPv6 one."""
    return keys.get("ip") or keys.get("ip6", "")


def lan_devices(inventory):
    """The LAN devices that a discovery should find: those with an IPv4 address
    in the LAN, and those with IPv6 alone (an IPv6-only device is a device too)."""
    net = ipaddress.ip_network(inventory["lab"]["lan_cidr"])
    should = inventory["lab"].get("should_find", "").split()
    # A list of nodes narrows the set; a sentence ("every node ...") does not.
    only = set(should) if should and all(n in inventory for n in should) else None
    out = {}
    for node, keys in inventory.items():
        if node in ("lab", "pc") or not address(keys) or (only is not None and node not in only):
            continue
        try:
            if "ip" not in keys or ipaddress.ip_address(keys["ip"]) in net:
                ipaddress.ip_address(address(keys))
                out[node] = keys
        except ValueError:
            pass
    return out


def expected(keys, scanned):
    """(fact name, checker input) pairs of one device."""
    wanted = [("presence", keys.get("mac", "").lower())]
    for key in VALUE_KEYS:
        if keys.get(key):
            wanted.append((key, keys[key]))
    if "open_tcp" in keys:
        ports = {int(p) for p in keys["open_tcp"].split()} & scanned
        wanted.append(("open_tcp", ports))
    return wanted


# What a discovery reported, per IP address:
#   {"macs": {mac: first time}, "values": [(time, text)], "ports": [(time, {open ports})]}
# Times are seconds since the start, or None where the tool reports none. A
# "ports" entry is one finished scan report, even one with no open port.
def new_device():
    return {"macs": {}, "values": [], "ports": []}


def note_mac(dev, mac, at):
    """Keeps the first time MAC was seen at the device's address."""
    if not mac:
        return
    if mac not in dev["macs"]:
        dev["macs"][mac] = at
    elif at is not None:
        old = dev["macs"][mac]
        dev["macs"][mac] = at if old is None else min(old, at)


def event_values(text):
    """The values of a DATA line's "key=value key=value ..." text."""
    text = re.sub(r" \(\+\d+ objects\)$", "", text)
    marks = list(FACT_KEY.finditer(text))
    out = []
    for i, m in enumerate(marks):
        end = marks[i + 1].start() if i + 1 < len(marks) else len(text)
        out.append((m.group(1), text[m.end():end]))
    return out


def events_found(lines):
    """From vela-discover's event lines: first-known times."""
    out = {}
    for line in lines:
        m = EVENT.match(line.rstrip("\n"))
        if not m:
            continue
        at, what, ip, rest = float(m.group(1)), m.group(2).strip(), m.group(3), m.group(4)
        dev = out.setdefault(ip, new_device())
        words = rest.split(" ", 1)
        mac = words[0].lower() if words and MAC.match(words[0]) else ""
        if mac:
            rest = words[1] if len(words) > 1 else ""
        if what == "LOST":
            continue
        note_mac(dev, mac, at)
        if what != "DATA":
            continue
        _, _, facts = rest.partition(" ")
        for key, value in event_values(" " + facts):
            if key == "ports.open":
                dev["ports"].append((at, {int(p) for p in value.split(",") if p.isdigit()}))
            else:
                dev["values"].append((at, value))
    return out


def vela_found(doc):
    """From the --json document: the last record of each kind, with its time."""
    out = {}
    for d in doc.get("devices", []):
        dev = out.setdefault(d["ip"], new_device())
        note_mac(dev, d.get("mac", "").lower(), d.get("found_at"))
        for f in d.get("facts", []):
            if f["key"] == "ports.open":
                dev["ports"].append((f.get("at"), {int(p) for p in f["value"].split(",") if p.isdigit()}))
            else:
                dev["values"].append((f.get("at"), f["value"]))
    return out


def nmap_hosts(path):
    """The <host> elements of nmap's XML; of a run cut off by a time bound, those
    that were written whole."""
    parser = ET.XMLPullParser(events=("end",))
    hosts = []
    with open(path, "rb") as f:
        try:
            parser.feed(f.read())
            parser.close()
        except ET.ParseError:
            pass
        hosts += [elem for _, elem in parser.read_events() if elem.tag == "host"]
    return hosts


def nmap_found(path):
    out = {}
    for host in nmap_hosts(path):
        ip, mac, values, ports = None, "", [], set()
        for addr in host.iter("address"):
            if addr.get("addrtype") == "ipv4" or (addr.get("addrtype") == "ipv6" and ip is None):
                ip = addr.get("addr")
            elif addr.get("addrtype") == "mac":
                mac = addr.get("addr", "").lower()
        for hn in host.iter("hostname"):
            values.append(hn.get("name", ""))
        scanned_any = False
        for port in host.iter("port"):
            scanned_any = True
            state = port.find("state")
            if port.get("protocol") == "tcp" and state is not None and state.get("state") == "open":
                ports.add(int(port.get("portid")))
            svc = port.find("service")
            if svc is not None:
                values.append(" ".join(v for v in (svc.get("product"), svc.get("version"),
                                                   svc.get("extrainfo")) if v))
        scanned_any = scanned_any or host.find("ports") is not None
        for script in host.iter("script"):
            values.append(script.get("output", ""))
            for elem in script.iter("elem"):
                values.append(elem.text or "")
        if ip:
            dev = out.setdefault(ip, new_device())
            note_mac(dev, mac, None)
            dev["values"] += [(None, v) for v in values]
            if scanned_any:
                dev["ports"].append((None, ports))
    return out


def merge(a, b):
    """Both reports of one run (events and the JSON document) as one."""
    for ip, dev in b.items():
        into = a.setdefault(ip, new_device())
        for mac, at in dev["macs"].items():
            note_mac(into, mac, at)
        into["values"] += dev["values"]
        into["ports"] += dev["ports"]
    return a


def earliest(times):
    """The first of the times, None when none is known; times holds at least one entry."""
    known = [t for t in times if t is not None]
    return min(known) if known else None


def ports_known(reports, want, scanned):
    """(found, time): the open ports seen so far first equal the inventory's. A port
    reported open that the inventory does not list makes the fact wrong, not found."""
    if not reports:
        return False, None
    seen, reached, first = set(), False, None
    for at, ports in sorted(reports, key=lambda r: (r[0] is None, r[0] or 0.0)):
        seen |= ports & scanned
        if not reached and seen == want:
            reached, first = True, at
    return (True, first) if seen == want else (False, None)


def check(inventory, found, scanned):
    """One row (node, fact name, found, first-known time or None) per fact of the inventory."""
    rows = []
    for node, keys in sorted(lan_devices(inventory).items()):
        dev = found.get(address(keys))
        if dev is None:
            # Reported under another of its addresses (an IPv6 device's link-local one).
            mac = keys.get("mac", "").lower()
            dev = next((d for d in found.values() if mac and mac in d["macs"]), None)
        for name, want in expected(keys, scanned):
            if dev is None:
                rows.append((node, name, False, None))
            elif name == "presence":
                ok = want in dev["macs"]
                rows.append((node, name, ok, dev["macs"][want] if ok else None))
            elif name == "open_tcp":
                ok, at = ports_known(dev["ports"], want, scanned)
                rows.append((node, name, ok, at))
            else:
                hits = [at for at, v in dev["values"] if want in v]
                rows.append((node, name, bool(hits), earliest(hits) if hits else None))
    return rows


def summarize(rows):
    """Counts and times of the rows; a time only when everything it covers was found."""
    def all_at(selected):
        if not selected or not all(r[2] for r in selected) or any(r[3] is None for r in selected):
            return None
        return max(r[3] for r in selected)

    devices = [r for r in rows if r[1] == "presence"]
    ports = [r for r in rows if r[1] == "open_tcp"]
    return {
        "facts": sum(1 for r in rows if r[2]),
        "facts_total": len(rows),
        "devices": sum(1 for r in devices if r[2]),
        "devices_total": len(devices),
        "all_devices_at": all_at(devices),
        "all_facts_at": all_at(rows),
        "all_port_facts_at": all_at(ports),
        "missing": [f"{r[0]}:{r[1]}" for r in rows if not r[2]],
        "missing_devices": [r[0] for r in devices if not r[2]],
    }


def found_by(rows, limit):
    """How many facts were first known within LIMIT seconds."""
    return sum(1 for r in rows if r[2] and r[3] is not None and r[3] <= limit)


def summary_line(s):
    def t(v):
        return "-" if v is None else f"{v:.1f}"
    return (f"facts {s['facts']}/{s['facts_total']} devices {s['devices']}/{s['devices_total']}"
            f" all-devices-at {t(s['all_devices_at'])} all-facts-at {t(s['all_facts_at'])}"
            f" missing {','.join(s['missing']) or '-'}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("inventory")
    ap.add_argument("--events", help="vela-discover's event lines (first-known times)")
    ap.add_argument("--vela", help="vela-discover's --json document")
    ap.add_argument("--nmap", help="nmap's XML output")
    ap.add_argument("--ports", help="the TCP ports that were scanned (default: the 66 of the library)")
    ap.add_argument("--require-all", action="store_true")
    ap.add_argument("--optional", default="",
                    help="NODE:KEY,... reported but not required by --require-all")
    ap.add_argument("--summary", action="store_true")
    args = ap.parse_args()
    inventory = load_inventory(args.inventory)
    if args.nmap:
        found = nmap_found(args.nmap)
    elif args.events or args.vela:
        found = {}
        if args.events:
            with open(args.events, encoding="utf-8", errors="replace") as f:
                found = events_found(f)
        if args.vela:
            with open(args.vela, encoding="utf-8") as f:
                found = merge(found, vela_found(json.load(f)))
    else:
        ap.error("give --events, --vela or --nmap")
    scanned = {int(p) for p in args.ports.split(",")} if args.ports else DEFAULT_PORTS
    rows = check(inventory, found, scanned)
    optional = {tuple(x.split(":", 1)) for x in args.optional.split(",") if ":" in x}
    required_missing = [r for r in rows if not r[2] and (r[0], r[1]) not in optional]
    if not args.summary:
        for node, name, ok, at in rows:
            when = f" at {at:.1f}s" if ok and at is not None else ""
            print(f"{'found  ' if ok else 'MISSING'} {node:8} {name}{when}")
    print(summary_line(summarize(rows)))
    return 1 if args.require_all and required_missing else 0


if __name__ == "__main__":
    sys.exit(main())
