#!/usr/bin/python3
"""Delays and drops the IP frames that cross the lab's switch.

Runs in the switch namespace, where bridged IPv4/IPv6 frames pass the
FORWARD chain; household impair sends them to an NFQUEUE, and this program
gives each frame its verdict: dropped with probability LOSS percent, else
accepted DELAY milliseconds after it arrived. The kernel has no netem here,
so this is the lab's netem for loss and delay (rate is a tbf qdisc).

usage: impair.py --queue N --loss PCT --delay MS
"""
import argparse
import heapq
import os
import random
import select
import socket
import struct
import sys
import time

NETLINK_NETFILTER = 12
NFNL_SUBSYS_QUEUE = 3
NFQNL_MSG_PACKET, NFQNL_MSG_VERDICT, NFQNL_MSG_CONFIG = 0, 1, 2
NFQA_PACKET_HDR = 1
NFQA_VERDICT_HDR = 2
NFQA_CFG_CMD, NFQA_CFG_PARAMS, NFQA_CFG_QUEUE_MAXLEN = 1, 2, 3
NFQNL_CFG_CMD_BIND = 1
NFQNL_COPY_META = 1
NLM_F_REQUEST, NLM_F_ACK = 1, 4
NLMSG_ERROR = 2
NF_DROP, NF_ACCEPT = 0, 1


def attr(kind, payload):
    data = struct.pack("=HH", 4 + len(payload), kind) + payload
    return data + b"\0" * (-len(data) % 4)


class Queue:
    def __init__(self, num):
        self.num = num
        self.seq = 0
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, NETLINK_NETFILTER)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.sock.bind((0, 0))

    def send(self, msg, payload, flags=NLM_F_REQUEST):
        self.seq += 1
        body = struct.pack("!BBH", socket.AF_UNSPEC, 0, self.num) + payload
        head = struct.pack("=IHHII", 16 + len(body), (NFNL_SUBSYS_QUEUE << 8) | msg, flags, self.seq, 0)
        self.sock.send(head + body)

    def bind(self):
        self.send(NFQNL_MSG_CONFIG, attr(NFQA_CFG_CMD, struct.pack("!BBH", NFQNL_CFG_CMD_BIND, 0, 0)),
                  NLM_F_REQUEST | NLM_F_ACK)
        self.check_ack()
        self.send(NFQNL_MSG_CONFIG, attr(NFQA_CFG_PARAMS, struct.pack("!IB", 0, NFQNL_COPY_META)) +
                  attr(NFQA_CFG_QUEUE_MAXLEN, struct.pack("!I", 8192)), NLM_F_REQUEST | NLM_F_ACK)
        self.check_ack()

    def check_ack(self):
        data = self.sock.recv(65536)
        length, kind = struct.unpack_from("=IH", data)
        if kind == NLMSG_ERROR:
            err = struct.unpack_from("=i", data, 16)[0]
            if err != 0:
                raise OSError(-err, "nfqueue configuration: " + os.strerror(-err))

    def verdict(self, packet_id, verdict):
        self.send(NFQNL_MSG_VERDICT, attr(NFQA_VERDICT_HDR, struct.pack("!II", verdict, packet_id)))

    def packets(self):
        """Packet ids of one receive (several messages may come at once)."""
        try:
            data = self.sock.recv(1 << 16)
        except OSError:  # ENOBUFS: the kernel dropped some; go on
            return []
        ids, at = [], 0
        while at + 16 <= len(data):
            length, kind = struct.unpack_from("=IH", data, at)
            if length < 16 or at + length > len(data):
                break
            if kind == (NFNL_SUBSYS_QUEUE << 8) | NFQNL_MSG_PACKET:
                a = at + 20  # netlink header + nfgenmsg
                while a + 4 <= at + length:
                    alen, akind = struct.unpack_from("=HH", data, a)
                    if alen < 4:
                        break
                    if akind & 0x7FFF == NFQA_PACKET_HDR and alen >= 8:
                        ids.append(struct.unpack_from("!I", data, a + 4)[0])
                    a += (alen + 3) & ~3
            at += (length + 3) & ~3
        return ids


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--queue", type=int, default=0)
    ap.add_argument("--loss", type=float, default=0.0)
    ap.add_argument("--delay", type=float, default=0.0)
    args = ap.parse_args()
    q = Queue(args.queue)
    q.bind()
    print("impair: queue %d, loss %g%%, delay %g ms" % (args.queue, args.loss, args.delay),
          file=sys.stderr, flush=True)
    held = []  # (due, packet id)
    while True:
        timeout = max(0.0, held[0][0] - time.monotonic()) if held else None
        ready, _, _ = select.select([q.sock], [], [], timeout)
        now = time.monotonic()
        if ready:
            for pid in q.packets():
                if args.loss > 0 and random.random() * 100 < args.loss:
                    q.verdict(pid, NF_DROP)
                elif args.delay <= 0:
                    q.verdict(pid, NF_ACCEPT)
                else:
                    heapq.heappush(held, (now + args.delay / 1000.0, pid))
        while held and held[0][0] <= now:
            q.verdict(heapq.heappop(held)[1], NF_ACCEPT)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
