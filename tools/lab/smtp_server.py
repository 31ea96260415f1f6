#!/usr/bin/python3
"""Mail server of the household lab's service host (aiosmtpd).

Listens on several ports at once so that tests can meet the server kinds a mail
client must cope with: SMTPS (TLS from the first byte) offering AUTH CRAM-MD5,
PLAIN and LOGIN; SMTPS offering only PLAIN and LOGIN; plain SMTP with STARTTLS;
plain SMTP without AUTH; and a server that greets with 554. Every accepted
message is stored as NNNNNN.eml (the bytes received) with NNNNNN.json (envelope,
port, AUTH mechanism and user) beside it; the .eml appears last, atomically.
Recipients in the reject domain are refused with 550.
"""
import argparse
import asyncio
import hashlib
import hmac
import itertools
import json
import logging
import os
import secrets
import ssl
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, MISSING

log = logging.getLogger("lab-smtp")


class LabHandler:
    def __init__(self, maildir, user, password, reject_domain):
        self.maildir = maildir
        self.user = user
        self.password = password
        self.reject_domain = reject_domain.lower()
        existing = [int(n[:6]) for n in os.listdir(maildir) if n[:6].isdigit()]
        self.counter = itertools.count(max(existing, default=0) + 1)

    # Checked by the built-in PLAIN and LOGIN mechanisms.
    def authenticate(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = (auth_data.login.decode("utf-8", "replace") == self.user and
              hmac.compare_digest(auth_data.password, self.password.encode()))
        if ok:
            session.lab_mechanism = mechanism
            session.lab_user = self.user
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    async def auth_CRAM__MD5(self, server, args):
        challenge = "<%s.%d@lab>" % (secrets.token_hex(8), int(time.time()))
        answer = await server.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False, handled=True)
        parts = answer.decode("utf-8", "replace").rsplit(" ", 1)
        if len(parts) != 2:
            return AuthResult(success=False, handled=False)
        expected = hmac.new(self.password.encode(), challenge.encode(),
                            hashlib.md5).hexdigest()
        ok = parts[0] == self.user and hmac.compare_digest(parts[1].lower(), expected)
        if ok:
            server.session.lab_mechanism = "CRAM-MD5"
            server.session.lab_user = self.user
        return AuthResult(success=ok, handled=False,
                          auth_data=LoginPassword(parts[0].encode(), b""))

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        domain = address.rsplit("@", 1)[-1].lower()
        if domain == self.reject_domain:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        seq = next(self.counter)
        base = os.path.join(self.maildir, "%06d" % seq)
        meta = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "port": server.transport.get_extra_info("sockname")[1],
            "peer": session.peer[0] if session.peer else None,
            "auth_mechanism": getattr(session, "lab_mechanism", None),
            "auth_user": getattr(session, "lab_user", None),
            "helo": session.host_name,
            "received": time.time(),
        }
        with open(base + ".json.tmp", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".json.tmp", base + ".json")
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".eml.tmp", base + ".eml")
        log.info("stored %s from %s to %s", base + ".eml", envelope.mail_from,
                 envelope.rcpt_tos)
        return "250 2.0.0 Message accepted"


class BusyGreeting(asyncio.Protocol):
    """A server that turns every client away in its greeting."""

    def connection_made(self, transport):
        transport.write(b"554 5.3.2 lab mail service not available\r\n")
        transport.close()


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--hostname", default="mail.home.lan")
    ap.add_argument("--maildir", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password-file", required=True)
    ap.add_argument("--reject-domain", required=True)
    ap.add_argument("--smtps-port", type=int, default=465)
    ap.add_argument("--smtps-nocram-port", type=int, default=4465)
    ap.add_argument("--starttls-port", type=int, default=587)
    ap.add_argument("--noauth-port", type=int, default=25)
    ap.add_argument("--busy-port", type=int, default=2554)
    args = ap.parse_args()
    logging.basicConfig(level=logging.INFO, stream=sys.stderr,
                        format="%(asctime)s %(name)s %(message)s")
    with open(args.password_file) as f:
        password = f.read().strip()
    os.makedirs(args.maildir, exist_ok=True)
    handler = LabHandler(args.maildir, args.user, password, args.reject_domain)
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(args.cert, args.key)

    def smtp(**kw):
        return lambda: SMTP(handler, hostname=args.hostname, ident="Lab ESMTP",
                            authenticator=handler.authenticate, **kw)

    loop = asyncio.get_running_loop()
    servers = [
        await loop.create_server(smtp(auth_require_tls=False), args.host,
                                 args.smtps_port, ssl=tls),
        await loop.create_server(smtp(auth_require_tls=False,
                                      auth_exclude_mechanism=["CRAM-MD5"]),
                                 args.host, args.smtps_nocram_port, ssl=tls),
        await loop.create_server(smtp(tls_context=tls, auth_require_tls=True),
                                 args.host, args.starttls_port),
        await loop.create_server(lambda: SMTP(handler, hostname=args.hostname,
                                              ident="Lab ESMTP"),
                                 args.host, args.noauth_port),
        await loop.create_server(BusyGreeting, args.host, args.busy_port),
    ]
    log.info("listening")
    await asyncio.gather(*(s.serve_forever() for s in servers))


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
