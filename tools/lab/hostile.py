#!/usr/bin/python3
"""Misbehaving household devices of the lab's `hostile` scenario, one role
per process (each in its own node):

  http-body PORT          HTTP 200 whose body never ends
  http-headers PORT       HTTP 200 whose headers never end
  http-title PORT         a page whose title holds commas, quotes, a line
                          break, control characters and Shift_JIS bytes
  telnet-flood PORT       a Telnet server that never stops sending
  snmp-loop               an SNMP agent (any community) whose walks never end:
                          under 1.3.6.1.2.1.1 ever new OIDs that stay in the
                          subtree, under 1.3.6.1.2.1.2 the same OID again,
                          elsewhere an OID that goes back to the start
  nbns-bad                NBNS answers that lie about their lengths, and
                          browser announcements with a nasty name
  ssdp-bomb PORT          SSDP flood (NOTIFY bursts, 100 answers per search)
                          whose LOCATION is an XML entity bomb or a
                          description with nasty names, served on PORT
  arp-flood RATE          ARP requests from random MACs, RATE per second

Every role bounds what it reads and stops sending when its peer goes away.
"""
import os
import random
import socket
import struct
import sys
import threading
import time

# Commas, quotes, a line break, control characters and Shift_JIS bytes.
NASTY = b'Bad, "Name"\r\nX\x01\x07\x1b[31m \x83e\x83X\x83g'  # Shift_JIS for katakana "tesuto"
NASTY_SHORT = b'A,"B\n\x01\x83e\x83X'


def serve_tcp(port, handler):
    srv = socket.create_server(("0.0.0.0", port), backlog=64)
    while True:
        conn, _ = srv.accept()
        conn.settimeout(120)
        threading.Thread(target=guard, args=(handler, conn), daemon=True).start()


def guard(handler, conn):
    try:
        handler(conn)
    except OSError:
        pass
    finally:
        conn.close()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 16384:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def http_body(conn):
    read_request(conn)
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                 b"<html><head><title>Endless Body</title></head><body>")
    chunk = b"<p>" + b"A" * 4089 + b"</p>"
    while True:
        conn.sendall(chunk)


def http_headers(conn):
    read_request(conn)
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n")
    n = 0
    while True:
        n += 1
        conn.sendall(b"X-Filler-%d: %s\r\n" % (n, b"h" * 200))


def http_title(conn):
    read_request(conn)
    body = b"<html><head><title>" + NASTY + b"</title></head><body>" + NASTY + b"</body></html>\n"
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n"
                 b"Connection: close\r\n\r\n" % len(body) + body)


def telnet_flood(conn):
    conn.sendall(b"\xff\xfd\x18\xff\xfb\x01")  # DO TTYPE, WILL ECHO
    n = 0
    while True:
        n += 1
        conn.sendall(b"Welcome to FloodBox line %d " % n + NASTY + b"\r\n" + b"\xff\xf1" * (n % 3))


# ------------------------------------------------------------------ SNMP (BER)
def ber_len(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def tlv(tag, payload):
    return bytes([tag]) + ber_len(len(payload)) + payload


def ber_int(v):
    return tlv(0x02, v.to_bytes(max(1, (v.bit_length() + 8) // 8), "big", signed=True))


def enc_oid(oid):
    out = bytes([oid[0] * 40 + oid[1]])
    for sub in oid[2:]:
        b = [sub & 0x7F]
        sub >>= 7
        while sub:
            b.insert(0, 0x80 | (sub & 0x7F))
            sub >>= 7
        out += bytes(b)
    return tlv(0x06, out)


def dec_oid(b):
    if not b:
        return []
    oid, v = [b[0] // 40, b[0] % 40], 0
    for x in b[1:]:
        v = (v << 7) | (x & 0x7F)
        if not x & 0x80:
            oid.append(v)
            v = 0
    return oid


def parse(data, at=0):
    """One TLV at `at`: (tag, payload, next offset); raises on garbage."""
    tag, n = data[at], data[at + 1]
    at += 2
    if n & 0x80:
        k = n & 0x7F
        if k == 0 or k > 3:
            raise ValueError("length")
        n = int.from_bytes(data[at:at + k], "big")
        at += k
    if at + n > len(data):
        raise ValueError("short")
    return tag, data[at:at + n], at + n


def children(payload):
    out, at = [], 0
    while at < len(payload):
        tag, value, at = parse(payload, at)
        out.append((tag, value))
    return out


SYSTEM = [1, 3, 6, 1, 2, 1, 1]
IFACES = [1, 3, 6, 1, 2, 1, 2]


def snmp_next(oid):
    if oid[:len(IFACES)] == IFACES:  # the same OID again and again: a loop
        return (oid if len(oid) > len(IFACES) else IFACES + [1, 0]), tlv(0x02, b"\x01")
    if oid[:len(SYSTEM)] == SYSTEM or oid < SYSTEM:
        if oid < SYSTEM + [1, 0]:
            return SYSTEM + [1, 0], tlv(0x04, b"LoopAgent " + NASTY)
        if oid < SYSTEM + [5, 0]:
            return SYSTEM + [5, 0], tlv(0x04, NASTY_SHORT)
        # Ever further, never out of the system group.
        last = oid[len(SYSTEM) + 3] if len(oid) > len(SYSTEM) + 3 and oid[len(SYSTEM):len(SYSTEM) + 3] == [9, 1, 3] else 0
        return SYSTEM + [9, 1, 3, last + 1], tlv(0x04, b"entry %d" % (last + 1))
    return SYSTEM + [1, 0], tlv(0x04, b"LoopAgent " + NASTY)  # back to the start


def snmp_answer(data):
    tag, msg, _ = parse(data)
    parts = children(msg)
    if tag != 0x30 or len(parts) < 3:
        return None
    version, community, (ptag, pdu) = parts[0], parts[1], parts[2]
    fields = children(pdu)
    reqid = fields[0][1]
    binds = children(fields[3][1])
    out = b""
    for _, vb in binds[:32]:
        (otag, oid), _ = children(vb)[0], None
        o = dec_oid(oid)
        if ptag == 0xA0:  # get
            if o == SYSTEM + [1, 0]:
                value = tlv(0x04, b"LoopAgent " + NASTY)
            elif o == SYSTEM + [5, 0]:
                value = tlv(0x04, NASTY_SHORT)
            else:
                value = b"\x80\x00"  # noSuchObject
            out += tlv(0x30, enc_oid(o) + value)
        else:  # getnext, getbulk
            reps = 1 if ptag == 0xA1 else min(10, max(1, int.from_bytes(fields[2][1], "big")))
            for _ in range(reps):
                o, value = snmp_next(o)
                out += tlv(0x30, enc_oid(o) + value)
    resp = tlv(0xA2, tlv(0x02, reqid) + ber_int(0) + ber_int(0) + tlv(0x30, out))
    return tlv(0x30, tlv(0x02, version[1]) + tlv(0x04, community[1]) + resp)


def snmp_loop():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("0.0.0.0", 161))
    while True:
        data, peer = s.recvfrom(65535)
        try:
            answer = snmp_answer(data)
        except (ValueError, IndexError):
            continue
        if answer:
            s.sendto(answer, peer)


# ------------------------------------------------------------------ NetBIOS
def nb_encode(name, suffix):
    raw = name[:15].ljust(15, b" ") + bytes([suffix])
    return b" " + bytes(x for c in raw for x in (0x41 + (c >> 4), 0x41 + (c & 15))) + b"\0"


def nbns_bad():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("0.0.0.0", 137))
    threading.Thread(target=browser_announce, daemon=True).start()
    n = 0
    while True:
        data, peer = s.recvfrom(2048)
        if len(data) < 12:
            continue
        n += 1
        tid = data[:2]
        qname = data[12:12 + 34] if len(data) >= 46 else nb_encode(b"*", 0)
        head = tid + b"\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00"
        variant = n % 4
        if variant == 0:  # node status that claims 40 names and carries 2
            names = (NASTY_SHORT.ljust(15, b" ")[:15] + b"\x00\x04\x00" +
                     b"WORK,\"GRP\"\x83e".ljust(15, b" ")[:15] + b"\x00\x84\x00")
            rdata = bytes([40]) + names
            body = qname + b"\x00\x21\x00\x01\x00\x00\x00\x00" + struct.pack(">H", len(rdata)) + rdata
        elif variant == 1:  # rdlength far beyond the datagram
            body = qname + b"\x00\x21\x00\x01\x00\x00\x00\x00\xff\xf0\x05ABC"
        elif variant == 2:  # a name label that runs off the end
            body = b"\x3f" + b"A" * 10
        else:  # name query answer: 6 bytes claimed per address, 3 given
            body = qname + b"\x00\x20\x00\x01\x00\x00\x01\x2c\x00\x0c\x00\x00\xc0"
        s.sendto(head + body, peer)


def browser_announce():
    me = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    me.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    me.bind(("0.0.0.0", 138))
    ip = socket.inet_aton(os.environ.get("NODE_IP", "0.0.0.0"))
    bcast = os.environ.get("LAN_BROADCAST", "255.255.255.255")
    name = NASTY_SHORT.ljust(16, b"\0")[:16]
    comment = b'Comment, "quoted"\nline\x01' + b"\x83e\x83X\x83g\0"
    msg = b"\x01\x00" + struct.pack("<I", 60000) + name + b"\x06\x01" + struct.pack("<I", 0x1003) + \
        b"\x0f\x01\x55\xaa" + comment
    setup = struct.pack("<HHH", 1, 1, 2)
    smb = (b"\xffSMB\x25" + b"\0" * 27 + b"\x11" + struct.pack("<HHHHBBHIHHHHH", 0, len(msg), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                 len(msg), 32 + 1 + 34 + 2 + 17)
           + b"\x03\x00" + setup + struct.pack("<H", 17 + len(msg)) + b"\\MAILSLOT\\BROWSE\0" + msg)
    names = nb_encode(b"BADNAME", 0x20)[0:34] + nb_encode(b"WORKGROUP", 0x1D)[0:34]
    n = 0
    while True:
        n += 1
        dgm = struct.pack(">BBH", 0x11, 0x02, n & 0xFFFF) + ip + struct.pack(">HHH", 138, len(names) + len(smb), 0)
        try:
            me.sendto(dgm + names + smb, (bcast, 138))
        except OSError:
            pass
        time.sleep(10)


# ------------------------------------------------------------------ SSDP
BOMB = (b'<?xml version="1.0"?>\n<!DOCTYPE lolz [\n<!ENTITY lol "lol">\n' +
        b"".join(b'<!ENTITY lol%d "%s">\n' % (i, (b"&lol%d;" % (i - 1) if i > 1 else b"&lol;") * 10)
                 for i in range(1, 10)) +
        b']>\n<root xmlns="urn:schemas-upnp-org:device-1-0"><device><friendlyName>&lol9;</friendlyName>'
        b"</device></root>\n")


def nasty_description(ip, port):
    return (b'<?xml version="1.0"?>\n<root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major>'
            b"<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>"
            b"<friendlyName>" + NASTY + b"</friendlyName><manufacturer>Flood, &amp; \"Co\"</manufacturer>"
            b"<modelName>" + NASTY_SHORT + b"</modelName><UDN>uuid:0bad0bad-0bad-0bad-0bad-0bad0bad0bad</UDN>"
            b"</device></root>\n")


def ssdp_bomb(port):
    ip = os.environ.get("NODE_IP", "0.0.0.0")

    def http(conn):
        req = read_request(conn)
        path = req.split(b" ")[1] if req.count(b" ") >= 2 else b"/"
        body = BOMB if path.startswith(b"/bomb") else nasty_description(ip, port)
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                     % len(body) + body)
    threading.Thread(target=serve_tcp, args=(port, http), daemon=True).start()

    def headers(i, kind):
        path = b"bomb.xml" if i % 2 == 0 else b"desc.xml"
        return (b"LOCATION: http://%s:%d/%s\r\nSERVER: Flood/1.0 UPnP/1.0\r\nCACHE-CONTROL: max-age=1800\r\n"
                b"USN: uuid:0bad0bad-0bad-0bad-0bad-%012d::upnp:rootdevice\r\n%s: upnp:rootdevice\r\n\r\n"
                % (ip.encode(), port, path, i, kind))

    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("", 1900))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 socket.inet_aton("239.255.255.250") + socket.inet_aton(ip))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(ip))

    def notify():
        while True:
            for i in range(50):
                s.sendto(b"NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNTS: ssdp:alive\r\n" + headers(i, b"NT"),
                         ("239.255.255.250", 1900))
                time.sleep(0.002)
            time.sleep(5)
    threading.Thread(target=notify, daemon=True).start()
    while True:
        data, peer = s.recvfrom(4096)
        if data.startswith(b"M-SEARCH"):
            for i in range(100):
                s.sendto(b"HTTP/1.1 200 OK\r\nEXT:\r\n" + headers(i, b"ST"), peer)


# ------------------------------------------------------------------ ARP
def arp_flood(rate):
    gateway = socket.inet_aton(os.environ.get("GATEWAY", "0.0.0.0"))
    prefix = os.environ.get("LAN_PREFIX", "192.168.77.")
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
    s.bind(("eth0", 0))
    while True:
        start = time.monotonic()
        for _ in range(rate):
            mac = bytes([random.randrange(256) & 0xFE | 0x02]) + os.urandom(5)
            src = socket.inet_aton(prefix + str(random.randrange(200, 250)))
            frame = (b"\xff" * 6 + mac + b"\x08\x06" + b"\x00\x01\x08\x00\x06\x04\x00\x01" + mac + src +
                     b"\x00" * 6 + gateway)
            s.send(frame)
        time.sleep(max(0.0, 1.0 - (time.monotonic() - start)))


def main():
    role, args = sys.argv[1], sys.argv[2:]
    if role == "http-body":
        serve_tcp(int(args[0]), http_body)
    elif role == "http-headers":
        serve_tcp(int(args[0]), http_headers)
    elif role == "http-title":
        serve_tcp(int(args[0]), http_title)
    elif role == "telnet-flood":
        serve_tcp(int(args[0]), telnet_flood)
    elif role == "snmp-loop":
        snmp_loop()
    elif role == "nbns-bad":
        nbns_bad()
    elif role == "ssdp-bomb":
        ssdp_bomb(int(args[0]))
    elif role == "arp-flood":
        arp_flood(int(args[0]))
    else:
        sys.exit("unknown role " + role)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
