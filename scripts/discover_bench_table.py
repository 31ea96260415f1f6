#!/usr/bin/env python3
"""The table of scripts/discover-bench.sh: vela-discover beside nmap per household.

Reads, per household folder of WORK_DIR, what the bench left there: the lab's
inventory, vela-discover's event lines (vela.stderr, with --stats), its --json
document (vela.json), nmap's XML (sn.xml for devices, full.xml for facts) and the
measure.py lines (*.measure), plus WORK_DIR/notes. Prints one table and the aims
beside the figures, then the missing facts and the notes.

  discover_bench_table.py [--seconds S] WORK_DIR HOUSEHOLD...
"""
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import discover_facts as df  # noqa: E402

RSS_AIM_MB = 40
LIST_AT_MOST = 15  # missing facts listed per row; the rest are counted


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def measure(path):
    """{"wall", "cpu", "maxrss_kb", "rc"} of a measure.py line, or None."""
    text = read(path)
    if not text:
        return None
    got = dict(re.findall(r"(\w+)=([-\d.]+)", text))
    try:
        return {k: float(got[k]) for k in ("wall", "cpu", "maxrss_kb", "rc")}
    except KeyError:
        return None


def dropped(stderr):
    """vela-discover --stats' count of dropped frames and its detail, or None."""
    m = re.search(r"^frames dropped:\s*(\d+)\s*(\([^)]*\))?", stderr or "", re.M)
    return (int(m.group(1)), m.group(2) or "") if m else None


def vela_result(folder, inventory):
    events = read(os.path.join(folder, "vela.stderr"))
    doc = read(os.path.join(folder, "vela.json"))
    found = df.events_found(events.splitlines()) if events else {}
    if doc:
        try:
            found = df.merge(found, df.vela_found(json.loads(doc)))
        except (ValueError, KeyError):
            pass
    rows = df.check(inventory, found, df.DEFAULT_PORTS)
    m = measure(os.path.join(folder, "vela.measure"))
    return {"rows": rows, "summary": df.summarize(rows), "measure": m, "dropped": dropped(events),
            "ran": m is not None and m["rc"] == 0}


def nmap_result(folder, inventory):
    def rows_of(name):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            return None
        try:
            return df.check(inventory, df.nmap_found(path), df.DEFAULT_PORTS)
        except Exception:  # an XML cut off by the time bound: nothing usable
            return None
    sn, full = rows_of("sn.xml"), rows_of("full.xml")
    msn, mfull = measure(os.path.join(folder, "sn.measure")), measure(os.path.join(folder, "full.measure"))
    if sn is None and full is None:
        return None
    fs = df.summarize(full) if full is not None else None
    ss = df.summarize(sn) if sn is not None else None
    summary = {
        "devices": ss["devices"] if ss else 0, "devices_total": (ss or fs)["devices_total"],
        # nmap tells nothing until it ends: a count is done at the end of its run.
        "all_devices_at": msn["wall"] if ss and msn and not ss["missing_devices"] else None,
        "missing_devices": ss["missing_devices"] if ss else [],
        "facts": fs["facts"] if fs else 0, "facts_total": (fs or ss)["facts_total"],
        "all_facts_at": mfull["wall"] if fs and mfull and not fs["missing"] else None,
        "missing": fs["missing"] if fs else ["(no fact run)"],
    }
    cpu = sum(m["cpu"] for m in (msn, mfull) if m)
    rss = max((m["maxrss_kb"] for m in (msn, mfull) if m), default=0)
    return {"summary": summary, "measure": {"cpu": cpu, "maxrss_kb": rss, "wall": mfull["wall"] if mfull else 0},
            "dropped": None, "full_wall": mfull["wall"] if mfull else None}


def secs(value, missing):
    return f"{value:.1f} s" if value is not None else f"- ({missing} missing)" if missing else "-"


def aims(household, r, seconds):
    """(text, met) of each aim of the household, measured on vela-discover's row."""
    s, m = r["summary"], r["measure"]
    total = max(s["facts_total"], 1)
    rss_mb = m["maxrss_kb"] / 1024 if m else None
    out = []

    def within(label, value, limit, unit="s"):
        shown = "-" if value is None else f"{value:.1f} {unit}"
        out.append((f"{label} <= {limit} {unit} ({shown})", value is not None and value <= limit))

    if household in ("default", "large", "hostile"):
        within("every device" if household != "hostile" else "every should_find device",
               s["all_devices_at"], 60 if household == "hostile" else 5)
    if household == "default":
        within("every fact", s["all_facts_at"], 45)
    if household == "large":
        within("every port fact", s["all_port_facts_at"], 60)
    if household == "lossy":
        share = 100 * df.found_by(r["rows"], 120) / total
        out.append((f"facts in 120 s >= 95 % ({share:.0f} %)"
                    f"{' (run shorter than 120 s)' if seconds < 120 else ''}", share >= 95))
    if household == "busy":
        share = 100 * s["facts"] / total
        out.append((f"facts >= 97 % ({share:.0f} %)", share >= 97))
        load = 100 * m["cpu"] / seconds if m else None
        within("CPU", load, 2, "% of a core")
    within("peak RSS", rss_mb, RSS_AIM_MB, "MB")
    return out


def row(cells, widths):
    return "  ".join(str(c).ljust(w) for c, w in zip(cells, widths)).rstrip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=120, help="length of the vela-discover runs")
    ap.add_argument("work")
    ap.add_argument("households", nargs="+")
    args = ap.parse_args()

    head = ["household", "tool", "rows", "every device", "every fact", "facts", "CPU s", "peak RSS",
            "dropped"]
    widths = [9, 13, 7, 16, 16, 14, 7, 9, 8]
    lines, missing = [row(head, widths)], []
    order = [h for h in ("default", "hostile", "lossy", "busy", "large") if h in args.households]
    for h in order:
        folder = os.path.join(args.work, h)
        inv_path = os.path.join(folder, "inventory")
        if not os.path.exists(inv_path):
            lines.append(row([h, "(not run)"], widths))
            continue
        inventory = df.load_inventory(inv_path)
        results = [("vela-discover", vela_result(folder, inventory)), ("nmap", nmap_result(folder, inventory))]
        for i, (tool, r) in enumerate(results):
            name = h if i == 0 else ""
            if r is None:
                lines.append(row([name, tool, "n/a"], widths))
                continue
            s, m = r["summary"], r["measure"]
            d = r["dropped"]
            lines.append(row([
                name, tool, f"{s['devices']}/{s['devices_total']}",
                secs(s["all_devices_at"], len(s["missing_devices"])),
                secs(s["all_facts_at"], len(s["missing"])),
                f"{s['facts']}/{s['facts_total']} ({100 * s['facts'] / max(s['facts_total'], 1):.0f} %)",
                f"{m['cpu']:.2f}" if m else "n/a",
                f"{m['maxrss_kb'] / 1024:.1f} MB" if m else "n/a",
                str(d[0]) if d else "n/a"], widths))
            if s["missing"]:
                shown = s["missing"][:LIST_AT_MOST]
                more = len(s["missing"]) - len(shown)
                missing.append(f"  {h} {tool}: {', '.join(shown)}{f' and {more} more' if more else ''}")
            if tool == "vela-discover" and d and d[1]:
                missing.append(f"  {h} {tool}: frames dropped {d[0]} {d[1]}")
            if tool == "vela-discover" and not r["ran"]:
                why = (read(os.path.join(folder, "vela.stderr")) or "").strip().splitlines()
                status = f"rc {m['rc']:.0f}" if m else "no measurement"
                last = f"; {why[-1][:200]}" if why else ""
                missing.append(f"  {h} {tool}: the run did not end normally ({status}{last})")
            if tool == "nmap" and r["full_wall"] is not None:
                missing.append(f"  {h} nmap: its fact run took {r['full_wall']:.1f} s")
        met = aims(h, results[0][1], args.seconds)
        lines.append(row(["", "aim"], widths[:2]) + "  " + "; ".join(
            f"{text} {'met' if ok else 'NOT MET'}" for text, ok in met))
        chatter = read(os.path.join(folder, "chatter.log"))
        if chatter:
            missing += [f"  {h} {line}" for line in chatter.splitlines() if line.startswith("chatter: sent")]
    print(f"Discovery in the household lab: vela-discover ({args.seconds:.0f} s runs) beside nmap, same lab, same run")
    print("\n".join(lines))
    print("(every device / every fact: seconds until each was first known; nmap reports only at its end, so its"
          " figure is the length of its -sn run / its fact run; aims are benchmark figures, not tests)")
    if missing:
        print("missing facts and notes:")
        print("\n".join(missing))
    notes = read(os.path.join(args.work, "notes"))
    if notes:
        print(notes.rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
