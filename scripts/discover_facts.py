#!/usr/bin/env python3
"""Which facts of the household lab's inventory a discovery found.

Reads the lab inventory and either vela-discover's --json document or nmap's
XML output (-oX), and reports per LAN device which of the inventory's facts
were found: presence (IP and MAC), names, DHCP options, UPnP, SNMP, titles,
realm, banners and the open TCP ports among those scanned.

  discover_facts.py INVENTORY --vela FILE [--ports LIST] [--require-all] [--summary]
  discover_facts.py INVENTORY --nmap FILE [--summary]

Exit status 0, or 1 with --require-all when a fact is missing.
"""
import argparse
import ipaddress
import json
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


def lan_devices(inventory):
    net = ipaddress.ip_network(inventory["lab"]["lan_cidr"])
    out = {}
    for node, keys in inventory.items():
        if node in ("lab", "pc") or "ip" not in keys:
            continue
        try:
            if ipaddress.ip_address(keys["ip"]) in net:
                out[node] = keys
        except ValueError:
            pass
    return out


def expected(keys, scanned):
    """(fact name, checker input) pairs of one device."""
    wanted = [("presence", (keys["ip"], keys.get("mac", "").lower()))]
    for key in VALUE_KEYS:
        if keys.get(key):
            wanted.append((key, keys[key]))
    if "open_tcp" in keys:
        ports = {int(p) for p in keys["open_tcp"].split()} & scanned
        wanted.append(("open_tcp", ports))
    return wanted


def vela_found(doc):
    """ip -> (mac, [values], open ports, {value: first time})"""
    out = {}
    for d in doc.get("devices", []):
        values, times, ports = [], {}, set()
        for f in d.get("facts", []):
            values.append(f["value"])
            times.setdefault(f["value"], f.get("at", 0.0))
            if f["key"] == "ports.open" and f["value"]:
                ports = {int(p) for p in f["value"].split(",")}
        out[d["ip"]] = {"mac": d["mac"].lower(), "values": values, "ports": ports, "times": times,
                        "found_at": d.get("found_at", 0.0)}
    return out


def nmap_found(path):
    out = {}
    for host in ET.parse(path).getroot().iter("host"):
        ip, mac, values, ports = None, "", [], set()
        for addr in host.iter("address"):
            if addr.get("addrtype") == "ipv4":
                ip = addr.get("addr")
            elif addr.get("addrtype") == "mac":
                mac = addr.get("addr", "").lower()
        for hn in host.iter("hostname"):
            values.append(hn.get("name", ""))
        for port in host.iter("port"):
            state = port.find("state")
            if port.get("protocol") == "tcp" and state is not None and state.get("state") == "open":
                ports.add(int(port.get("portid")))
            svc = port.find("service")
            if svc is not None:
                values.append(" ".join(v for v in (svc.get("product"), svc.get("version"),
                                                   svc.get("extrainfo")) if v))
        for script in host.iter("script"):
            values.append(script.get("output", ""))
            for elem in script.iter("elem"):
                values.append(elem.text or "")
        if ip:
            out[ip] = {"mac": mac, "values": values, "ports": ports, "times": {}, "found_at": 0.0}
    return out


def check(inventory, found, scanned):
    rows = []
    for node, keys in sorted(lan_devices(inventory).items()):
        dev = found.get(keys["ip"])
        for name, want in expected(keys, scanned):
            if dev is None:
                rows.append((node, name, False, None))
            elif name == "presence":
                rows.append((node, name, dev["mac"] == want[1], dev["found_at"]))
            elif name == "open_tcp":
                rows.append((node, name, dev["ports"] & scanned == want, None))
            else:
                hit = [v for v in dev["values"] if want in v]
                rows.append((node, name, bool(hit), dev["times"].get(hit[0]) if hit else None))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("inventory")
    ap.add_argument("--vela")
    ap.add_argument("--nmap")
    ap.add_argument("--ports", help="the TCP ports that were scanned (default: the 66 of the library)")
    ap.add_argument("--require-all", action="store_true")
    ap.add_argument("--optional", default="",
                    help="NODE:KEY,... reported but not required by --require-all")
    ap.add_argument("--summary", action="store_true")
    args = ap.parse_args()
    inventory = load_inventory(args.inventory)
    if args.vela:
        with open(args.vela, encoding="utf-8") as f:
            found = vela_found(json.load(f))
    elif args.nmap:
        found = nmap_found(args.nmap)
    else:
        ap.error("give --vela or --nmap")
    scanned = {int(p) for p in args.ports.split(",")} if args.ports else DEFAULT_PORTS
    rows = check(inventory, found, scanned)
    optional = {tuple(x.split(":", 1)) for x in args.optional.split(",") if ":" in x}
    got = sum(1 for r in rows if r[2])
    required_missing = [r for r in rows if not r[2] and (r[0], r[1]) not in optional]
    if not args.summary:
        for node, name, ok, at in rows:
            when = f" at {at:.1f}s" if ok and at is not None else ""
            print(f"{'found  ' if ok else 'MISSING'} {node:8} {name}{when}")
    devices = [r for r in rows if r[1] == "presence"]
    times = [r[3] for r in rows if r[2] and r[3] is not None]
    dev_times = [r[3] for r in devices if r[2] and r[3] is not None]
    print(f"facts {got}/{len(rows)} devices {sum(1 for r in devices if r[2])}/{len(devices)}"
          f" all-devices-at {max(dev_times) if dev_times and len(dev_times) == len(devices) else -1:.1f}"
          f" last-fact-at {max(times) if times else -1:.1f}")
    return 1 if args.require_all and required_missing else 0


if __name__ == "__main__":
    sys.exit(main())
