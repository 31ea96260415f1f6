#!/usr/bin/python3
"""Small TCP/UDP/HTTP endpoints of the household lab, all in one process.

  --tcp-accept PORT        accept connections, read and discard, close on EOF
  --udp-echo PORT          answer every datagram (even an empty one) with one
  --udp-sink PORT          receive datagrams and never answer
  --http PORT:DIR          serve files of DIR; POSTs are stored (see --post-dir)
  --https PORT:DIR         the same over TLS (needs --cert and --key)
  --rtsp PORT              an IP camera's RTSP service: OPTIONS answers 200 with
                           --rtsp-server as Server, every other method 401
                           with a Digest challenge of --rtsp-realm
  --post-dir DIR           each POST body is saved as NNNNNN.body with
                           NNNNNN.json (path, headers); the answer is the file
                           DIR/<path>.response when it exists, else an empty 200
"""
import argparse
import http.server
import itertools
import json
import os
import socket
import socketserver
import ssl
import sys
import threading


def tcp_accept(host, port):
    srv = socket.create_server((host, port), reuse_port=False, backlog=64)

    def serve(conn):
        conn.settimeout(60)
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass
        finally:
            conn.close()

    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def udp_loop(host, port, answer):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((host, port))
    while True:
        data, peer = sock.recvfrom(65535)
        if answer:
            sock.sendto(b"lab-udp-answer:" + data[:1024], peer)


def canned_tcp(host, port, answer):
    """Answers every connection's first request with fixed bytes, then closes."""
    srv = socket.create_server((host, port), reuse_port=False, backlog=64)

    def serve(conn):
        conn.settimeout(10)
        try:
            conn.recv(65536)
            conn.sendall(answer)
        except OSError:
            pass
        finally:
            conn.close()

    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


# A body that is shorter than its announced length: the server closes early.
SHORT_BODY = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n" + b"only ten b"
# A proxy that wants credentials for everything.
PROXY_407 = (b"HTTP/1.1 407 Proxy Authentication Required\r\n"
             b"Proxy-Authenticate: Basic realm=\"lab proxy\"\r\nContent-Length: 0\r\n\r\n")


def rtsp_server(host, port, server, realm):
    """Answers RTSP requests on a connection until the client leaves."""
    srv = socket.create_server((host, port), reuse_port=False, backlog=64)

    def answer(request):
        lines = request.decode("latin-1").split("\r\n")
        method = lines[0].split(" ", 1)[0]
        cseq = "0"
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "cseq":
                cseq = value.strip()[:16]
        head = "RTSP/1.0 %s\r\nCSeq: %s\r\nServer: %s\r\n"
        if method == "OPTIONS":
            return (head % ("200 OK", cseq, server) +
                    "Public: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER\r\n\r\n")
        return (head % ("401 Unauthorized", cseq, server) +
                'WWW-Authenticate: Digest realm="%s", nonce="%s"\r\n\r\n' % (realm, os.urandom(8).hex()))

    def serve(conn):
        conn.settimeout(30)
        data = b""
        try:
            while True:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
                while b"\r\n\r\n" in data:
                    request, data = data.split(b"\r\n\r\n", 1)
                    conn.sendall(answer(request).encode("latin-1", "replace"))
                if len(data) > 8192:  # no request is that long
                    break
        except OSError:
            pass
        finally:
            conn.close()

    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


post_counter = itertools.count(1)
post_lock = threading.Lock()


def make_handler(www, post_dir):
    class Handler(http.server.SimpleHTTPRequestHandler):
        server_version = "LabHTTP/1.0"

        def __init__(self, *a, **kw):
            super().__init__(*a, directory=www, **kw)

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
            if post_dir:
                with post_lock:
                    seq = next(post_counter)
                base = os.path.join(post_dir, "%06d" % seq)
                with open(base + ".json", "w") as f:
                    json.dump({"path": self.path, "headers": dict(self.headers)}, f)
                with open(base + ".body.tmp", "wb") as f:
                    f.write(body)
                os.rename(base + ".body.tmp", base + ".body")
            answer = b""
            reply = self.translate_path(self.path) + ".response"
            if os.path.isfile(reply):
                with open(reply, "rb") as f:
                    answer = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="0.0.0.0")
    ap.add_argument("--tcp-accept", type=int, action="append", default=[])
    ap.add_argument("--udp-echo", type=int, action="append", default=[])
    ap.add_argument("--udp-sink", type=int, action="append", default=[])
    ap.add_argument("--http", action="append", default=[])
    ap.add_argument("--https", action="append", default=[])
    ap.add_argument("--short-body", type=int, action="append", default=[])
    ap.add_argument("--proxy-407", type=int, action="append", default=[])
    ap.add_argument("--rtsp", type=int, action="append", default=[])
    ap.add_argument("--rtsp-server", default="RTSP Server")
    ap.add_argument("--rtsp-realm", default="camera")
    ap.add_argument("--post-dir")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()
    jobs = []
    for p in args.tcp_accept:
        jobs.append((tcp_accept, (args.host, p)))
    for p in args.udp_echo:
        jobs.append((udp_loop, (args.host, p, True)))
    for p in args.udp_sink:
        jobs.append((udp_loop, (args.host, p, False)))
    for p in args.short_body:
        jobs.append((canned_tcp, (args.host, p, SHORT_BODY)))
    for p in args.proxy_407:
        jobs.append((canned_tcp, (args.host, p, PROXY_407)))
    for p in args.rtsp:
        jobs.append((rtsp_server, (args.host, p, args.rtsp_server, args.rtsp_realm)))
    for listen_at, tls in [(s, False) for s in args.http] + [(s, True) for s in args.https]:
        port, www = listen_at.split(":", 1)
        srv = Server((args.host, int(port)), make_handler(www, args.post_dir))
        if tls:
            ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            ctx.load_cert_chain(args.cert, args.key)
            srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
        jobs.append((srv.serve_forever, ()))
    threads = [threading.Thread(target=f, args=a, daemon=True) for f, a in jobs]
    for t in threads:
        t.start()
    print("listening", flush=True, file=sys.stderr)
    for t in threads:
        t.join()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
