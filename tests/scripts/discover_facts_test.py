#!/usr/bin/env python3
"""The discovery benchmark's fact checker and table on a small household: a
missing fact is never counted, a fact's time is when it was first known (not a
later re-report), ports count only from a scan report, the scenario's
should_find narrows the devices, and the bench takes relative folders."""
import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPTS = os.path.join(TOP, "scripts")
sys.path.insert(0, SCRIPTS)
import discover_facts as df  # noqa: E402

INVENTORY = """# a small household
lab lan_cidr 192.168.77.0/24
pc ip 192.168.77.10
nas ip 192.168.77.20
nas mac 00:11:32:77:00:14
nas netbios_name HOMENAS
nas workgroup WORKGROUP
nas open_tcp 22 139
printer ip 192.168.77.21
printer mac 00:80:77:77:00:15
printer snmp_sysName Office printer
quiet ip 192.168.77.25
quiet mac 24:6f:28:77:00:19
quiet open_tcp
thermo mac 00:1a:11:77:00:33
"""

# The NetBIOS names come again at 30 s; the ports in two reports; quiet is found
# but its scan never reports; the printer is never heard of.
EVENTS = """discovering on eth0 (192.168.77.10/255.255.255.0) for 60 s
    1.0s FOUND 192.168.77.20   00:11:32:77:00:14
    2.0s FOUND 192.168.77.25   24:6f:28:77:00:19
    5.0s DATA  192.168.77.20   00:11:32:77:00:14 nbns nbns.hostname=HOMENAS nbns.workgroup=WORKGROUP
    8.0s DATA  192.168.77.20   00:11:32:77:00:14 ports ports.open=22
   12.0s DATA  192.168.77.20   00:11:32:77:00:14 ports ports.open=139
   30.0s DATA  192.168.77.20   00:11:32:77:00:14 nbns nbns.hostname=HOMENAS nbns.workgroup=WORKGROUP
engine steps: 10, longest 1.000 ms, 99th percentile 0.500 ms
"""

# What completes the household: the printer at 14 s, quiet's empty scan at 20 s.
REST = """   14.0s FOUND 192.168.77.21   00:80:77:77:00:15
   15.0s DATA  192.168.77.21   00:80:77:77:00:15 snmp snmp.sysName=Office printer snmp.sysDescr=X (+40 objects)
   20.0s DATA  192.168.77.25   24:6f:28:77:00:19 ports ports.open=
"""


def inventory_of(text):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "inventory")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return df.load_inventory(path)


def run_check(events, inventory=INVENTORY, ports=df.DEFAULT_PORTS):
    rows = df.check(inventory_of(inventory), df.events_found(events.splitlines()), ports)
    return {(r[0], r[1]): r for r in rows}, df.summarize(rows)


class FactCounting(unittest.TestCase):
    def test_missing_facts_are_listed_not_done(self):
        rows, s = run_check(EVENTS)
        self.assertEqual((s["facts"], s["facts_total"]), (5, 8))
        self.assertEqual(sorted(s["missing"]), ["printer:presence", "printer:snmp_sysName", "quiet:open_tcp"])
        self.assertEqual(s["missing_devices"], ["printer"])
        self.assertIsNone(s["all_facts_at"])
        self.assertIsNone(s["all_devices_at"])
        self.assertFalse(rows[("quiet", "open_tcp")][2], "no scan report: the empty port list is not known")

    def test_times_are_when_each_fact_was_first_known(self):
        rows, s = run_check(EVENTS + REST)
        self.assertEqual(s["missing"], [])
        self.assertEqual(rows[("nas", "netbios_name")][3], 5.0)  # not the re-report at 30 s
        self.assertEqual(rows[("nas", "open_tcp")][3], 12.0)  # both ports known
        self.assertEqual(rows[("printer", "snmp_sysName")][3], 15.0)
        self.assertEqual((s["all_devices_at"], s["all_facts_at"], s["all_port_facts_at"]), (14.0, 20.0, 20.0))
        self.assertEqual(df.found_by(list(rows.values()), 12.0), 5)

    def test_an_open_port_the_inventory_lacks_makes_the_fact_wrong(self):
        rows, _ = run_check(EVENTS + "   13.0s DATA  192.168.77.20   00:11:32:77:00:14 ports ports.open=80\n")
        self.assertFalse(rows[("nas", "open_tcp")][2])

    def test_a_device_under_another_mac_is_not_present(self):
        rows, _ = run_check(EVENTS + "   3.0s FOUND 192.168.77.21   02:00:00:00:00:01\n")
        self.assertFalse(rows[("printer", "presence")][2])

    def test_should_find_narrows_the_devices(self):
        _, s = run_check(EVENTS, INVENTORY + "lab should_find nas quiet thermo\n")
        self.assertEqual((s["devices_total"], s["missing"]), (2, ["quiet:open_tcp"]))
        _, s = run_check(EVENTS, INVENTORY + "lab should_find every node of the inventory with an ip\n")
        self.assertEqual(s["devices_total"], 3)

    def test_a_device_with_ipv6_alone_counts(self):
        inventory = INVENTORY + "thermo ip6 2001:db8:77:1:21a:11ff:fe77:33\nthermo http_title Thermostat\n"
        cases = [
            ("not reported", "", False),
            ("under its global address",
             "   3.0s FOUND 2001:db8:77:1:21a:11ff:fe77:33 00:1a:11:77:00:33\n", True),
            ("under its link-local address, by MAC", "   3.0s FOUND fe80::21a:11ff:fe77:33 00:1a:11:77:00:33\n", True),
        ]
        for what, extra, present in cases:
            with self.subTest(what):
                rows, s = run_check(EVENTS + extra, inventory)
                self.assertEqual(s["devices_total"], 4)  # nas, printer, quiet and thermo
                self.assertEqual(rows[("thermo", "presence")][2], present)
                self.assertIn("thermo:http_title", s["missing"])

    def test_json_document_alone(self):
        doc = {"devices": [{"ip": "192.168.77.20", "mac": "00:11:32:77:00:14", "found_at": 1.0, "facts": [
            {"key": "nbns.hostname", "value": "HOMENAS", "at": 30.0},
            {"key": "ports.open", "value": "22,139", "at": 12.0}]}]}
        rows = {(r[0], r[1]): r for r in df.check(inventory_of(INVENTORY), df.vela_found(doc), df.DEFAULT_PORTS)}
        self.assertEqual(rows[("nas", "netbios_name")][2:], (True, 30.0))
        self.assertEqual(rows[("nas", "open_tcp")][2:], (True, 12.0))
        self.assertFalse(rows[("quiet", "open_tcp")][2])

    def test_nmap_run_cut_off_keeps_the_hosts_written_whole(self):
        xml = """<?xml version="1.0"?><nmaprun><host><status state="up"/>
<address addr="192.168.77.20" addrtype="ipv4"/><address addr="00:11:32:77:00:14" addrtype="mac"/>
<ports><port protocol="tcp" portid="22"><state state="open"/></port>
<port protocol="tcp" portid="139"><state state="open"/></port></ports>
<hostscript><script id="nbstat" output="NetBIOS name: HOMENAS, workgroup: WORKGROUP"/></hostscript></host>
<host><status state="up"/><address addr="192.168.77.25" addrtype="ipv4"/><ports><port protocol="tcp" """
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "full.xml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(xml)
            found = df.nmap_found(path)
        self.assertEqual(list(found), ["192.168.77.20"])
        rows = {(r[0], r[1]): r for r in df.check(inventory_of(INVENTORY), found, df.DEFAULT_PORTS)}
        self.assertEqual([k for k, r in rows.items() if r[2]], [("nas", "presence"), ("nas", "netbios_name"),
                                                              ("nas", "workgroup"), ("nas", "open_tcp")])


class CommandLines(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        for name, text in (("inventory", INVENTORY), ("events", EVENTS)):
            with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
                f.write(text)

    def tearDown(self):
        self.tmp.cleanup()

    def run_in(self, cwd, *cmd, env=None):
        return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, **(env or {})))

    def test_checker_with_relative_files(self):
        out = self.run_in(self.dir, sys.executable, os.path.join(SCRIPTS, "discover_facts.py"), "inventory",
                          "--events", "events", "--summary", "--require-all")
        self.assertEqual(out.returncode, 1, out.stderr)
        self.assertIn("facts 5/8 devices 2/3 all-devices-at - all-facts-at - missing "
                      "printer:presence,printer:snmp_sysName,quiet:open_tcp", out.stdout)

    def test_bench_takes_a_relative_build_folder(self):
        tool = os.path.join(self.dir, "b", "src", "cli", "vela-discover")
        os.makedirs(os.path.dirname(tool))
        with open(tool, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(tool, 0o755)
        out = self.run_in(self.dir, os.path.join(SCRIPTS, "discover-bench.sh"), "b",
                          env={"BENCH_DRY_RUN": "1", "BENCH_HOUSEHOLDS": "busy default"})
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn(f"households default busy; vela-discover {os.path.realpath(tool)} (present)", out.stdout)
        out = self.run_in(self.dir, os.path.join(SCRIPTS, "discover-bench.sh"), "b",
                          env={"BENCH_DRY_RUN": "1", "BENCH_HOUSEHOLDS": "noisy"})
        self.assertEqual(out.returncode, 2)

    def test_table_lists_missing_facts_and_aims(self):
        house = os.path.join(self.dir, "default")
        os.makedirs(house)
        os.rename(os.path.join(self.dir, "inventory"), os.path.join(house, "inventory"))
        with open(os.path.join(house, "vela.stderr"), "w") as f:
            f.write(EVENTS + "frames dropped: 7 (kernel 5, reader queue 2)\n")
        with open(os.path.join(house, "vela.measure"), "w") as f:
            f.write("wall=60.2 cpu=1.50 maxrss_kb=20480 rc=0\n")
        out = self.run_in(self.dir, sys.executable, os.path.join(SCRIPTS, "discover_bench_table.py"),
                          "--seconds", "60", ".", "default")
        self.assertEqual(out.returncode, 0, out.stderr)
        vela = next(line for line in out.stdout.splitlines() if "vela-discover  " in line)
        self.assertEqual(vela.split(), ["default", "vela-discover", "2/3", "-", "(1", "missing)", "-", "(3",
                                        "missing)", "5/8", "(62", "%)", "1.50", "20.0", "MB", "7"])
        self.assertIn("every device <= 5 s (-) NOT MET; every fact <= 45 s (-) NOT MET; "
                      "peak RSS <= 40 MB (20.0 MB) met", out.stdout)
        self.assertIn("default vela-discover: printer:presence, printer:snmp_sysName, quiet:open_tcp", out.stdout)
        self.assertRegex(out.stdout, r"\n\s+nmap\s+n/a\n")


if __name__ == "__main__":
    unittest.main()
