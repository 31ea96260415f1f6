#!/usr/bin/env python3
"""An LLMNR responder (RFC 4795) as Windows runs one: answers A and AAAA
queries for its own name on 224.0.0.252 and ff02::1:3, port 5355.

Debian's responder (systemd-resolved) needs systemd; the lab's Windows
desktop uses this one. Foreground, its node's namespace only, bounded reads.

  llmnr.py --name NAME --ipv4 ADDRESS [--ipv6 ADDRESS]
"""
import argparse
import select
import socket
import struct
import sys

GROUP4 = "224.0.0.252"
GROUP6 = "ff02::1:3"
PORT = 5355
MAX_DATAGRAM = 1500


def read_question(msg):
    """(id, name, qtype, qclass, end of question) of a standard query with one question, else None."""
    if len(msg) < 12:
        return None
    ident, flags, qd, an, ns, _ = struct.unpack("!HHHHHH", msg[:12])
    if flags & 0xF800 or qd != 1 or an or ns:  # a response, another opcode, or not one question
        return None
    labels, pos = [], 12
    while True:
        if pos >= len(msg):
            return None
        n = msg[pos]
        if n == 0:
            pos += 1
            break
        if n > 63 or pos + 1 + n > len(msg) or len(labels) > 8:
            return None
        labels.append(msg[pos + 1:pos + 1 + n].decode("latin-1"))
        pos += 1 + n
    if pos + 4 > len(msg):
        return None
    qtype, qclass = struct.unpack("!HH", msg[pos:pos + 4])
    return ident, ".".join(labels), qtype, qclass, pos + 4


def answer(msg, q, rdata, rtype):
    ident, _, qtype, qclass, end = q
    header = struct.pack("!HHHHHH", ident, 0x8000, 1, 1, 0, 0)
    record = b"\xc0\x0c" + struct.pack("!HHIH", rtype, 1, 30, len(rdata)) + rdata
    return header + msg[12:end] + record


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--name", required=True)
    p.add_argument("--ipv4", required=True)
    p.add_argument("--ipv6", default="")
    a = p.parse_args()
    socks = []
    s4 = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s4.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s4.bind(("0.0.0.0", PORT))
    s4.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                  struct.pack("4s4s", socket.inet_aton(GROUP4), socket.inet_aton(a.ipv4)))
    socks.append(s4)
    if a.ipv6:
        s6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
        s6.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        s6.bind(("::", PORT))
        index = socket.if_nametoindex("eth0")
        s6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_JOIN_GROUP,
                      socket.inet_pton(socket.AF_INET6, GROUP6) + struct.pack("@I", index))
        socks.append(s6)
    print("llmnr: answering for %s" % a.name, file=sys.stderr, flush=True)
    while True:
        ready, _, _ = select.select(socks, [], [])
        for s in ready:
            msg, peer = s.recvfrom(MAX_DATAGRAM)
            q = read_question(msg)
            if q is None or q[1].lower() != a.name.lower() or q[3] != 1:
                continue
            if q[2] == 1:
                s.sendto(answer(msg, q, socket.inet_aton(a.ipv4), 1), peer)
            elif q[2] == 28 and a.ipv6:
                s.sendto(answer(msg, q, socket.inet_pton(socket.AF_INET6, a.ipv6), 28), peer)


if __name__ == "__main__":
    main()
