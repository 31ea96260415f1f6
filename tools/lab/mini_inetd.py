#!/usr/bin/python3
"""Runs an inetd-style server (one that talks on its standard input and
output) on a TCP port: each connection gets a child whose fds 0, 1 and 2 are
the connected socket itself, as inetd would hand it over.

usage: mini_inetd.py HOST PORT PROGRAM [ARGS...]
"""
import os
import signal
import socket
import sys


def main():
    host, port, argv = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # children are reaped at once
    srv = socket.create_server((host, port), backlog=16)
    while True:
        try:
            conn, _ = srv.accept()
        except InterruptedError:
            continue
        pid = os.fork()
        if pid == 0:
            srv.close()
            signal.signal(signal.SIGCHLD, signal.SIG_DFL)
            for fd in (0, 1, 2):
                os.dup2(conn.fileno(), fd)
            conn.close()
            os.setsid()
            try:
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        conn.close()


if __name__ == "__main__":
    main()
