#!/usr/bin/python3
"""Multicast chatter of a busy household, from one lab device, for a bounded time.

Sends RATE UDP datagrams a second for SECONDS seconds and then stops by itself:
most to a multicast group and port that nobody in the lab subscribes to (the
shape of an IPTV stream: 1316 bytes of MPEG-TS-like packets), every SSDP_EVERY-th
to SSDP's group and port with content that is not SSDP. Multicast TTL 1, so
nothing is routed beyond the LAN.

It refuses to send unless it runs inside the network namespace NETNS (a file
under /run/netns) and that namespace is not the machine's own: `household
chatter` runs it inside a lab device, whose namespace links nowhere else.

usage: chatter.py --netns PATH --rate N --seconds S [--group ADDR:PORT] [--ssdp-every N]
"""
import argparse
import os
import signal
import socket
import struct
import sys
import time

SSDP = ("239.255.255.250", 1900)
TICK = 0.005  # seconds between bursts: smooth enough at any rate up to the bound


def same_namespace(a, b):
    sa, sb = os.stat(a), os.stat(b)
    return (sa.st_dev, sa.st_ino) == (sb.st_dev, sb.st_ino)


def inside_lab(netns):
    """True when this process runs in NETNS, a namespace of /run/netns (where the
    lab's live) that is not the machine's own (where /proc/1 lets us compare)."""
    if os.path.dirname(os.path.abspath(netns)) != "/run/netns":
        return False
    try:
        if not same_namespace("/proc/self/ns/net", netns):
            return False
    except OSError:
        return False
    try:
        return not same_namespace(netns, "/proc/1/ns/net")
    except PermissionError:  # init's namespace hidden (a container): the first check holds
        return True
    except OSError:
        return False


def stream_payload(seq):
    # Seven 188-byte transport packets: sync byte, a PID, a counter, filler.
    packet = lambda i: struct.pack(">BHB", 0x47, 0x0100, 0x10 | ((seq * 7 + i) & 0x0F)) + b"\xff" * 184
    return b"".join(packet(i) for i in range(7))


def other_payload(seq):
    # An application's own discovery chatter that happens to use SSDP's port.
    return b'{"app":"lanchat","kind":"presence","seq":%d,"host_int":"4242"}' % seq


def parse_group(text):
    host, _, port = text.rpartition(":")
    addr = socket.inet_aton(host)
    if not 224 <= addr[0] <= 239 or not port.isdigit() or not 0 < int(port) < 65536:
        raise argparse.ArgumentTypeError(f"not a multicast ADDR:PORT: {text}")
    return host, int(port)


def stop(*_):
    raise KeyboardInterrupt


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--netns", required=True, help="the lab device's namespace file (/run/netns/NAME-NODE)")
    ap.add_argument("--rate", type=int, required=True, help="datagrams per second (1 to 20000)")
    ap.add_argument("--seconds", type=float, required=True, help="how long (up to 3600 s)")
    ap.add_argument("--group", type=parse_group, default=parse_group("239.255.42.42:5004"))
    ap.add_argument("--ssdp-every", type=int, default=10, help="every Nth datagram to SSDP's port (0: none)")
    args = ap.parse_args()
    if not 1 <= args.rate <= 20000 or not 0 < args.seconds <= 3600 or args.ssdp_every < 0:
        ap.error("--rate takes 1 to 20000, --seconds up to 3600, --ssdp-every 0 or more")
    if not inside_lab(args.netns):
        sys.exit(f"chatter: refusing to send: not inside the lab namespace {args.netns}")

    signal.signal(signal.SIGTERM, stop)  # stopped early: still say what was sent
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)
    stream = [stream_payload(i) for i in range(16)]
    start = time.monotonic()
    deadline = start + args.seconds
    sent = to_ssdp = errors = 0
    print(f"chatter: {args.rate}/s to {args.group[0]}:{args.group[1]}"
          f"{f' (every {args.ssdp_every}th to SSDP)' if args.ssdp_every else ''} for {args.seconds:g} s", flush=True)
    try:
        while True:
            now = time.monotonic()
            if now >= deadline:
                break
            due = min(int((now - start) * args.rate) + 1, int(args.seconds * args.rate))
            while sent < due:
                ssdp = args.ssdp_every and sent % args.ssdp_every == args.ssdp_every - 1
                try:
                    if ssdp:
                        sock.sendto(other_payload(sent), SSDP)
                        to_ssdp += 1
                    else:
                        sock.sendto(stream[sent & 15], args.group)
                except OSError:  # a full socket buffer: the frame is lost, as on a busy link
                    errors += 1
                sent += 1
            time.sleep(max(0.0, min(TICK, deadline - time.monotonic())))
    except KeyboardInterrupt:
        pass
    took = time.monotonic() - start
    print(f"chatter: sent {sent} datagrams in {took:.1f} s ({sent / max(took, 1e-9):.0f}/s), "
          f"{to_ssdp} to SSDP's port, {errors} not sent", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
