#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets from the lab's captured
traffic (tests/dis/proto/fixtures/household_capture.pcap), the test fixtures
and a few hand-written answers. Run from the repository root; the seeds are
kept in the tree, so this only needs running when a source changes."""
import hashlib
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def put(target, data):
    if isinstance(data, str):
        data = data.encode()
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    name = "seed-" + hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def pcap_frames(path):
    with open(path, "rb") as f:
        blob = f.read()
    magic = struct.unpack("<I", blob[:4])[0]
    endian = "<" if magic in (0xA1B2C3D4, 0xA1B23C4D) else ">"
    off = 24
    while off + 16 <= len(blob):
        _, _, incl, _ = struct.unpack(endian + "IIII", blob[off:off + 16])
        off += 16
        yield blob[off:off + incl]
        off += incl


def udp_payload(frame):
    if len(frame) < 14 + 20 + 8 or frame[12:14] != b"\x08\x00" or frame[23] != 17:
        return None, None
    ihl = (frame[14] & 0x0F) * 4
    udp = 14 + ihl
    ports = struct.unpack(">HH", frame[udp:udp + 4])
    return ports, frame[udp + 8:]


def main():
    # Seeds are rewritten; regression inputs (regression-*) stay.
    for root, _, files in os.walk(CORPUS):
        for name in files:
            if name.startswith("seed-"):
                os.remove(os.path.join(root, name))
    seen_types = {}
    for frame in pcap_frames(os.path.join(ROOT, "tests/dis/proto/fixtures/household_capture.pcap")):
        key = frame[12:14] + (frame[23:24] if len(frame) > 23 else b"")
        if seen_types.get(key, 0) < 6:  # a few of each kind is enough
            put("packet_frame", frame)
            seen_types[key] = seen_types.get(key, 0) + 1
        ports, payload = udp_payload(frame)
        if ports and 1900 in ports:
            put("ssdp_message", payload)
        if ports and 137 in ports:
            put("nbns_answer", payload)

    # A node status answer: host PRINTER, workgroup HOME.
    names = [(b"PRINTER", 0x00, 0x04), (b"HOME", 0x1E, 0x84)]
    ans = bytes([0x12, 0x34, 0x84, 0x00, 0, 0, 0, 1, 0, 0, 0, 0]) + b"\x20" * 44 + bytes([len(names)])
    for n, suffix, flags in names:
        ans += n.ljust(15, b" ") + bytes([suffix, flags, 0])
    put("nbns_answer", ans)

    put("ssdp_message", "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: http://192.168.1.20:8200/rootDesc.xml\r\n"
        "SERVER: Linux/5.10 UPnP/1.0 MiniDLNA/1.3.0\r\nST: upnp:rootdevice\r\nUSN: uuid:4d696e69::upnp:rootdevice\r\n\r\n")

    # Responses (the PDU part of the message) with a string, an OID and a tick count.
    def tlv(tag, body):
        return bytes([tag, len(body)]) + body
    binds = (tlv(0x30, tlv(0x06, bytes.fromhex("2b06010201010100")) + tlv(0x04, b"Printer 100")) +
             tlv(0x30, tlv(0x06, bytes.fromhex("2b06010201010200")) + tlv(0x06, bytes.fromhex("2b0601040181dd2f"))) +
             tlv(0x30, tlv(0x06, bytes.fromhex("2b06010201010300")) + tlv(0x43, bytes.fromhex("01abcd"))))
    put("snmp_pdu", tlv(0xA2, tlv(0x02, b"\x01") + tlv(0x02, b"\x00") + tlv(0x02, b"\x00") + tlv(0x30, binds)))
    put("snmp_pdu", tlv(0xA2, tlv(0x02, b"\x02") + tlv(0x02, b"\x02") + tlv(0x02, b"\x01") + tlv(0x30, b"")))
    for oid in ["1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.25.3.2.1.3", "1.\"a", "sysDescr.0", "1..3"]:
        put("snmp_oid", oid)

    put("http_header", "HTTP/1.1 200 OK\r\nServer: lighttpd\r\nContent-Type: text/html; charset=Shift_JIS\r\n\r\n<html><title>x</title></html>")
    put("http_header", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Router\"\r\n\r\n")

    put("html_reader", b"\x80" + b"<html><head><meta charset=utf-8><title>Router</title></head><body><input type=checkbox checked></body></html>")
    put("xml_reader", b"\x7f" + b"<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device><friendlyName>TV</friendlyName>"
        b"<manufacturer>Example &amp; Co</manufacturer></device></root>")

    put("ftp_reply", "220 (vsFTPd 3.0.3)\r\n331 Please specify the password.\r\n230-Welcome\r\n230 Login successful.\r\n221 Goodbye.\r\n")
    put("telnet_stream", b"\xff\xfd\x18\xff\xfd\x20\xff\xfb\x01\xff\xfa\x18\x01\xff\xf0BusyBox on router login: ")
    put("smtp_reply", "220 mail.example ESMTP\r\n250-mail.example\r\n250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 8BITMIME\r\n334 PDEyMzQ1QGV4YW1wbGU+\r\n")
    put("pop3_reply", "+OK POP3 ready <1896.697170952@dbc.mtview.ca.us>\r\n+OK 2 400\r\n+OK\r\nX-Mailer: QRZ\r\n..dot\r\n.\r\n")
    put("text_cipher", "q83vEjRWeJA=\n")
    put("text_cipher", "VGhpcyBpcyBub3QgZW5jaXBoZXJlZA==\n")
    put("iso2022jp", "お客様名： 佐藤 ｶﾀｶﾅ ①\r\n")
    put("iso2022jp", b"\x82\xa0\xfa\x40\x81")
    put("charset", b"\x00\x00\xf6\x01\x00\x61\x00\x00\x00")
    put("charset", b"\xff" + "ルーター設定".encode("shift_jis"))
    for text in ["192.168.1.10", "fe80::1", "::ffff:10.0.0.1", "256.1.1.1", "2001:db8:0:0:0:0:2:1"]:
        put("address_text", text)
    put("address_text", bytes([0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e]))

    # The helper's messages are binary frames behind a binary header: no seed
    # is kept in the tree for them; libFuzzer finds the SEND, ARP and SYN paths
    # from the text seed within seconds (fuzz/corpus/netcap_message).

    fixtures = os.path.join(ROOT, "tests/server/fixtures")
    for name in sorted(os.listdir(fixtures)):
        with open(os.path.join(fixtures, name), "rb") as f:
            put("settings_file", f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
