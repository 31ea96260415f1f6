#!/usr/bin/env python3
"""The classification benchmark's table on a small household: the gateway's own
router type and a PC's "PC(platform)" count as their keys, a name that is only
the maker is no human name, an unlisted device is a miss, the IPv6-only device
is named, frames are per listed device; and the bench takes relative folders."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPTS = os.path.join(TOP, "scripts")

INVENTORY = """# a small household
lab lan_cidr 192.168.77.0/24
pc ip 192.168.77.10
pc mac 98:e7:43:77:00:0a
router ip 192.168.77.1
router mac 98:9b:cb:77:00:01
router type Router
printer ip 192.168.77.21
printer mac 00:80:77:77:00:15
printer type Printer
winpc ip 192.168.77.28
winpc mac 40:8d:5c:77:00:1c
winpc type PC
quiet ip 192.168.77.25
quiet mac 24:6f:28:77:00:19
quiet type LIFE
thermo mac 7c:d9:5c:77:00:1f
thermo type LIFE
"""


def device(ip, mac, name, type_, vendor):
    return {"ip": ip, "mac": mac, "name": name, "type": type_, "vendor": vendor}


# quiet is not listed; the printer's name is its maker alone; the thermostat has a
# wrong type.
RESULT = {"detection": {"devices": [
    device("192.168.77.10", "98:E7:43:77:00:0A", "Unknown", "Unknown", "Dell Inc."),
    device("192.168.77.1", "98:9B:CB:77:00:01", "FRITZ!Box 7590", "ルーター", "AVM GmbH"),
    device("192.168.77.21", "00:80:77:77:00:15", "Brother", "Printer", "Brother industries, LTD."),
    device("192.168.77.28", "40:8D:5C:77:00:1C", "DESKTOP-7HQ2K9P", "PC(Windows 10/11)", "GIGA-BYTE"),
    device("2001:db8:77:1:7ed9:5cff:fe77:1f", "7C:D9:5C:77:00:1F", "Nest Learning Thermostat", "TV", "Google, Inc."),
]}}


class Table(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        house = os.path.join(self.dir, "default")
        os.makedirs(house)
        for name, text in (("inventory", INVENTORY), ("result.json", json.dumps(RESULT, ensure_ascii=False)),
                           ("frames", "mdns 10\nwsd 1\nicmp6 0\n")):
            with open(os.path.join(house, name), "w", encoding="utf-8") as f:
                f.write(text)

    def tearDown(self):
        self.tmp.cleanup()

    def run_in(self, *cmd, env=None):
        return subprocess.run(cmd, cwd=self.dir, capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, **(env or {})))

    def test_scores_types_names_and_frames(self):
        out = self.run_in(sys.executable, os.path.join(SCRIPTS, "classify_bench_table.py"), ".", "90",
                          "default", "othermakers")
        self.assertEqual(out.returncode, 0, out.stderr)
        row = next(line for line in out.stdout.splitlines() if line.startswith("default "))
        self.assertEqual(row.split(), ["default", "4/5", "(thermo", "listed;", "IPv6", "only)", "3/5", "60%",
                                       "3/5", "60%", "mDNS", "2.0", "WS-D", "0.2", "ICMPv6", "0.0", "(5",
                                       "devices)"])
        for miss in ("default: quiet not listed (expected LIFE)",
                     "default: thermo type: expected LIFE, got TV",
                     "default: printer has no human name (shows 'Brother')"):
            self.assertIn(miss, out.stdout)
        self.assertNotIn("router type", out.stdout)
        self.assertNotIn("winpc", out.stdout)
        # A household whose survey left nothing is a row of misses, not a crash.
        self.assertIn("othermakers: no survey result", out.stdout)

    def test_bench_takes_a_relative_build_folder(self):
        for tool in ("src/cli/vela-survey-cli", "src/devserver/vela-device-server"):
            path = os.path.join(self.dir, "b", tool)
            os.makedirs(os.path.dirname(path))
            with open(path, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(path, 0o755)
        bench = os.path.join(SCRIPTS, "classify-bench.sh")
        out = self.run_in(bench, "b", env={"BENCH_DRY_RUN": "1", "CLASSIFY_BENCH_HOUSEHOLDS": "othermakers"})
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("households othermakers in lab 'classify'", out.stdout)
        self.assertIn(os.path.realpath(os.path.join(self.dir, "b", "src/cli/vela-survey-cli")) + " (present)",
                      out.stdout)
        out = self.run_in(bench, "b", env={"BENCH_DRY_RUN": "1", "CLASSIFY_BENCH_HOUSEHOLDS": "noisy"})
        self.assertEqual(out.returncode, 2)


if __name__ == "__main__":
    unittest.main()
