#!/usr/bin/env python3
"""A DIAL (DIscovery And Launch) server as cast dongles, smart TVs and game
consoles run one: SSDP answers and NOTIFYs for the DIAL service type, and the
UPnP device description on HTTP with the Application-URL header.

Debian has no DIAL daemon, so the lab's devices use this one. It stays in the
foreground, answers only inside its node's namespace and bounds what it reads.

  dial.py --host IP --port PORT --uuid UUID --friendly-name NAME
          --manufacturer TEXT --model-name TEXT [--model-number TEXT]
          [--notify-interval S]
"""
import argparse
import email.utils
import http.server
import select
import socket
import struct
import sys
import threading
import time

SSDP_GROUP = "239.255.255.250"
SSDP_PORT = 1900
DIAL_SERVICE = "urn:dial-multiscreen-org:service:dial:1"
DIAL_DEVICE = "urn:dial-multiscreen-org:device:dial:1"
MAX_DATAGRAM = 2048


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def description(a):
    number = "<modelNumber>%s</modelNumber>" % xml_text(a.model_number) if a.model_number else ""
    return ('<?xml version="1.0"?>\n'
            '<root xmlns="urn:schemas-upnp-org:device-1-0" xmlns:r="urn:restful-tv-org:schemas:upnp-dd">'
            "<specVersion><major>1</major><minor>0</minor></specVersion>"
            "<URLBase>http://%s:%d</URLBase>"
            "<device><deviceType>%s</deviceType><friendlyName>%s</friendlyName>"
            "<manufacturer>%s</manufacturer><modelName>%s</modelName>%s<UDN>uuid:%s</UDN>"
            "<serviceList><service><serviceType>%s</serviceType><serviceId>urn:dial-multiscreen-org:serviceId:dial</serviceId>"
            "<controlURL>/ssdp/notfound</controlURL><eventSubURL>/ssdp/notfound</eventSubURL>"
            "<SCPDURL>/ssdp/notfound</SCPDURL></service></serviceList></device></root>\n"
            % (a.host, a.port, DIAL_DEVICE, xml_text(a.friendly_name), xml_text(a.manufacturer),
               xml_text(a.model_name), number, a.uuid, DIAL_SERVICE)).encode()


def location(a):
    return "http://%s:%d/ssdp/device-desc.xml" % (a.host, a.port)


def search_answer(a, st):
    usn = "uuid:%s" % a.uuid if st.startswith("uuid:") else "uuid:%s::%s" % (a.uuid, st)
    return ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nDATE: %s\r\nEXT:\r\nLOCATION: %s\r\n"
            "SERVER: Linux/4.9 UPnP/1.0 dial/1.7\r\nST: %s\r\nUSN: %s\r\nBOOTID.UPNP.ORG: 1\r\n\r\n"
            % (email.utils.formatdate(usegmt=True), location(a), st, usn)).encode()


def notify(a, nt):
    usn = "uuid:%s" % a.uuid if nt.startswith("uuid:") else "uuid:%s::%s" % (a.uuid, nt)
    return ("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\n"
            "LOCATION: %s\r\nNT: %s\r\nNTS: ssdp:alive\r\nSERVER: Linux/4.9 UPnP/1.0 dial/1.7\r\nUSN: %s\r\n\r\n"
            % (location(a), nt, usn)).encode()


def search_target(datagram):
    """The ST of an M-SEARCH, or None when the datagram is something else."""
    lines = datagram.decode("latin-1").split("\r\n")
    if not lines or not lines[0].upper().startswith("M-SEARCH "):
        return None
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.strip().upper() == "ST":
            return value.strip()
    return None


def ssdp_loop(a):
    rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rx.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    rx.bind((SSDP_GROUP, SSDP_PORT))
    rx.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                  struct.pack("4s4s", socket.inet_aton(SSDP_GROUP), socket.inet_aton(a.host)))
    tx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    tx.bind((a.host, 0))
    tx.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
    tx.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(a.host))
    kinds = ["upnp:rootdevice", "uuid:%s" % a.uuid, DIAL_DEVICE, DIAL_SERVICE]
    next_notify = 0.0
    while True:
        now = time.monotonic()
        if now >= next_notify:
            for nt in kinds:
                tx.sendto(notify(a, nt), (SSDP_GROUP, SSDP_PORT))
            next_notify = now + a.notify_interval
        ready, _, _ = select.select([rx], [], [], max(0.1, next_notify - now))
        if not ready:
            continue
        datagram, peer = rx.recvfrom(MAX_DATAGRAM)
        st = search_target(datagram)
        if st is None:
            continue
        targets = kinds if st == "ssdp:all" else [st] if st in kinds else []
        for t in targets:
            tx.sendto(search_answer(a, t), peer)


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "Linux/4.9 UPnP/1.0 dial/1.7"
    sys_version = ""
    timeout = 10

    def do_GET(self):
        a = self.server.args
        if self.path.split("?")[0] != "/ssdp/device-desc.xml":
            self.send_error(404)
            return
        body = description(a)
        self.send_response(200)
        self.send_header("Content-Type", 'text/xml; charset="utf-8"')
        self.send_header("Application-URL", "http://%s:%d/apps/" % (a.host, a.port))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, fmt, *args):
        sys.stderr.write("dial: %s %s\n" % (self.client_address[0], fmt % args))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", required=True)
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--uuid", required=True)
    p.add_argument("--friendly-name", required=True)
    p.add_argument("--manufacturer", required=True)
    p.add_argument("--model-name", required=True)
    p.add_argument("--model-number", default="")
    p.add_argument("--notify-interval", type=int, default=30)
    a = p.parse_args()
    server = http.server.ThreadingHTTPServer((a.host, a.port), Handler)
    server.daemon_threads = True
    server.args = a
    threading.Thread(target=ssdp_loop, args=(a,), daemon=True).start()
    print("dial: %s on %s:%d" % (a.friendly_name, a.host, a.port), file=sys.stderr, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
