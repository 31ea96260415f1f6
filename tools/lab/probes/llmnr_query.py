#!/usr/bin/python3
"""Asks LLMNR (224.0.0.252:5355) for the A record of NAME and prints the
address of the first answer. Lab checks only (inside pc)."""
import socket
import sys

import dns.message
import dns.rdatatype

query = dns.message.make_query(sys.argv[1], dns.rdatatype.A)
query.flags = 0
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
s.sendto(query.to_wire(), ("224.0.0.252", 5355))
try:
    data, _ = s.recvfrom(1500)
    for rrset in dns.message.from_wire(data).answer:
        for rr in rrset:
            print(rr.address)
except socket.timeout:
    print("no answer")
