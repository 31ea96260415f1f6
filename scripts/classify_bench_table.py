#!/usr/bin/env python3
"""The table of scripts/classify-bench.sh: classification by a survey per household.

Reads, per household folder of WORK_DIR, what the bench left there: the lab's
inventory, the survey's --json document (result.json) and the frames pc sent
of each protocol (frames: "mdns N", "wsd N", "icmp6 N"), plus WORK_DIR/notes.
Prints one row per household with the aims beside, then every miss by device.

  classify_bench_table.py WORK_DIR DETECT_SECONDS HOUSEHOLD...
"""
import json
import os
import re
import sys

TYPE_AIM, NAME_AIM, FRAMES_AIM = 95.0, 90.0, 5.0
PROTOCOLS = (("mdns", "mDNS"), ("wsd", "WS-D"), ("icmp6", "ICMPv6"))


def inventory(path):
    """{node: {key: value}}; empty when the lab left no inventory."""
    nodes = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 2)
                if line.startswith("#") or len(parts) < 2:
                    continue
                nodes.setdefault(parts[0], {})[parts[1]] = parts[2] if len(parts) > 2 else ""
    except OSError:
        pass
    return nodes


def type_key(answered):
    # A PC comes back as "PC(platform)"; the gateway keeps the survey's own
    # router type, and an Internet gateway device's key shows the same.
    if answered.startswith("PC("):
        return "PC"
    return "Router" if answered in ("ルーター", "COM_IGD") else answered


def human(d):
    """A name a person would know the device by: not the IP, the MAC, the
    vendor (nor its first word, the maker's name alone) or a run of hex digits."""
    name = (d.get("name") or "").strip().lower()
    vendor = (d.get("vendor") or "").strip().lower()
    machine = {"", "unknown", (d.get("ip") or "").lower(), (d.get("mac") or "").lower(), vendor,
               re.split(r"[\s,.]+", vendor)[0] if vendor else ""}
    return name not in machine and not re.fullmatch(r"[0-9a-f:.-]+", name)


def pct(n, total):
    return 100.0 * n / total if total else 0.0


def score(folder, household):
    """(row, misses) of one household's folder."""
    nodes = inventory(os.path.join(folder, "inventory"))
    lan = [(n, f) for n, f in nodes.items() if f.get("type") and f.get("mac")]
    misses = [] if nodes else [f"{household}: no lab inventory in {folder}"]
    try:
        with open(os.path.join(folder, "result.json"), encoding="utf-8") as f:
            devices = json.load(f)["detection"]["devices"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        devices = []
        misses.append(f"{household}: no survey result ({e}); see {folder}/survey.err")
    by_mac = {d.get("mac", "").upper(): d for d in devices}
    listed = typed = named = 0
    v6only = []
    for node, f in lan:
        d = by_mac.get(f["mac"].upper())
        if not f.get("ip"):
            v6only.append(f"{node} {'listed' if d else 'missing'}")
        if d is None:
            misses.append(f"{household}: {node} not listed (expected {f['type']})")
            continue
        listed += 1
        if type_key(d.get("type", "")) == f["type"]:
            typed += 1
        else:
            misses.append(f"{household}: {node} type: expected {f['type']}, got {d.get('type') or '(none)'}")
        if human(d):
            named += 1
        else:
            misses.append(f"{household}: {node} has no human name (shows {d.get('name')!r})")
    frames = {}
    try:
        with open(os.path.join(folder, "frames"), encoding="utf-8") as f:
            for line in f:
                key, _, n = line.strip().partition(" ")
                frames[key] = int(n or 0)
    except (OSError, ValueError):
        misses.append(f"{household}: no frame counts")
    per = " ".join(f"{label} {frames.get(k, 0) / len(devices):.1f}" if devices else f"{label} -"
                   for k, label in PROTOCOLS)
    total = len(lan)
    row = (household, f"{listed}/{total}" + (f" ({', '.join(v6only)}; IPv6 only)" if v6only else ""),
           f"{typed}/{total} {pct(typed, total):.0f}%", f"{named}/{total} {pct(named, total):.0f}%",
           f"{per} ({len(devices)} devices)")
    return row, misses


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    work, detect, households = sys.argv[1], sys.argv[2], sys.argv[3:]
    rows, misses = [], []
    for h in households:
        row, m = score(os.path.join(work, h), h)
        rows.append(row)
        misses += m
    print(f"classification by a survey (detection {detect} s) through the lab's device server")
    print(f"{'household':<12} {'devices listed':<34} {'correct type':<14} {'human name':<14} frames pc sent per device")
    for h, listed, typed, named, frames in rows:
        print(f"{h:<12} {listed:<34} {typed:<14} {named:<14} {frames}")
    print(f"{'aim':<12} {'every LAN device':<34} {'>= %.0f%%' % TYPE_AIM:<14} {'>= %.0f%%' % NAME_AIM:<14} "
          f"a few (<= {FRAMES_AIM:.0f}) of each")
    for m in misses:
        print("  " + m)
    try:
        with open(os.path.join(work, "notes"), encoding="utf-8") as f:
            for line in f:
                print("note: " + line.rstrip())
    except OSError:
        pass


if __name__ == "__main__":
    main()
