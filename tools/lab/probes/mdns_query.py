#!/usr/bin/python3
"""Asks one mDNS question (PTR of NAME, one-shot from an ephemeral port) and
prints the records that ADDRESS answers: "PTR name", "SRV host port",
"TXT key=value" (each key), "A address". Lab checks only (inside pc)."""
import socket
import sys
import time

import dns.message
import dns.rdatatype

address, name = sys.argv[1], sys.argv[2]


def text(n):
    """A DNS name as its labels say it, UTF-8 and spaces unescaped."""
    return ".".join(label.decode("utf-8", "replace") for label in n.labels if label)


query = dns.message.make_query(name, dns.rdatatype.PTR)
query.id = 0
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(query.to_wire(), ("224.0.0.251", 5353))
end = time.time() + 3
while time.time() < end:
    s.settimeout(max(0.05, end - time.time()))
    try:
        data, peer = s.recvfrom(9000)
    except socket.timeout:
        break
    if peer[0] != address:
        continue
    answer = dns.message.from_wire(data)
    for rrset in answer.answer + answer.additional:
        for rr in rrset:
            if rr.rdtype == dns.rdatatype.PTR:
                print("PTR", text(rr.target))
            elif rr.rdtype == dns.rdatatype.SRV:
                print("SRV", text(rr.target), rr.port)
            elif rr.rdtype == dns.rdatatype.TXT:
                print(" ".join("TXT " + t.decode("utf-8", "replace") for t in rr.strings))
            elif rr.rdtype == dns.rdatatype.A:
                print("A", rr.address)
    break
