#!/usr/bin/python3
"""Sends one SSDP M-SEARCH for ST (default ssdp:all) and prints each answer as
"FROM IP LOCATION URL" for two seconds. Lab checks only (inside pc)."""
import socket
import sys
import time

st = sys.argv[1] if len(sys.argv) > 1 else "ssdp:all"
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: %s\r\n\r\n"
          % st).encode(), ("239.255.255.250", 1900))
end = time.time() + 2
while time.time() < end:
    s.settimeout(max(0.05, end - time.time()))
    try:
        data, peer = s.recvfrom(4096)
    except socket.timeout:
        break
    location = ""
    for line in data.decode("latin-1").split("\r\n"):
        if line.upper().startswith("LOCATION:"):
            location = line.split(":", 1)[1].strip()
    print("FROM %s LOCATION %s" % (peer[0], location))
