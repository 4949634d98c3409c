"""Private SMTP servers for the tests: aiosmtpd on 127.0.0.1, delivering into the Maildirs of the test mail root.

    smtp-test-server.py ROOT CERT KEY NAME=PORT...

Each NAME starts one server on its port:
  plain      AUTH LOGIN and PLAIN without TLS
  plainonly  AUTH PLAIN only, without TLS
  noauth     no AUTH offered
  helo       refuses EHLO (502), so that clients fall back to HELO
  tls        STARTTLS with CERT and KEY; AUTH only once encrypted

Accounts are the passwd-file lines "ROOT/users/<name>" ("name:{PLAIN}password::::::"), as for the POP3 servers.
A message is delivered once per accepted recipient into the Maildir "ROOT/mail/<local part>", with a first header
line "X-Test-Session" telling the server name, whether the session was encrypted, who authenticated, the
envelope sender and the transaction's number in the order the servers accepted them.
Recipients whose local part starts with "refuse" are refused (550), those starting with "full" are refused as
having a full mailbox (552), and those starting with "later" are refused for now (451) the first time each address
is given, then accepted; a transaction with a recipient whose local
part starts with "fail-data" has its data refused (554), one with a recipient starting with "toobig" has it refused
as too large (552). A recipient starting with "closing" is answered 421 and the line closed, as by a server going
down. A transaction with a recipient starting with "slow" is delivered at once, but its data is answered only once
the file "ROOT/answer-<local part>" of that recipient exists, as by a server slow to confirm what it already keeps.
Every AUTH command and every authentication is appended to "ROOT/smtp-auth.log" as one JSON object per line (never
the password).
"""
import asyncio
import base64
import json
import mailbox
import os
import re
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

ROOT, CERT, KEY = sys.argv[1:4]
AUTH_LOG = os.path.join(ROOT, "smtp-auth.log")
log_lock = threading.Lock()
sequence_lock = threading.Lock()
sequence = 0
deferred = set()


def log(**entry):
    with log_lock, open(AUTH_LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


def local_part(address):
    return re.sub(r"[^a-z0-9._-]", "_", address.split("@")[0].lower()) or "_"


def account_password(user):
    if not re.fullmatch(r"[A-Za-z0-9._-]+", user):
        return None
    try:
        with open(os.path.join(ROOT, "users", user)) as f:
            name, password = f.readline().split(":")[:2]
    except (OSError, ValueError):
        return None
    if name != user or not password.startswith("{PLAIN}"):
        return None
    return password[len("{PLAIN}"):]


class Authenticator:
    def __init__(self, server):
        self.server = server

    def __call__(self, smtp, session, envelope, mechanism, auth_data):
        ok = False
        user = ""
        if isinstance(auth_data, LoginPassword):
            user = auth_data.login.decode("utf-8", "replace")
            ok = account_password(user) == auth_data.password.decode("utf-8", "replace")
        log(event="auth", server=self.server, mechanism=mechanism, user=user, ok=ok,
            tls=session.ssl is not None)
        return AuthResult(success=ok, handled=False, auth_data=user if ok else None)


class Handler:
    def __init__(self, server):
        self.server = server

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.server == "helo":
            return ["502 5.5.1 EHLO not supported"]
        if self.server == "noauth":
            return [r for r in responses if not r[4:].upper().startswith("AUTH")]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if local_part(address).startswith("closing"):
            reply = "421 4.3.2 Service shutting down, closing transmission channel"
            await server.push(reply)
            server.transport.close()
            return reply  # goes nowhere: the line is closed
        if local_part(address).startswith("refuse"):
            return f"550 5.1.1 <{address}>: Recipient address rejected: User unknown"
        if local_part(address).startswith("full"):
            return f"552 5.2.2 <{address}>: Mailbox full"
        if local_part(address).startswith("later") and address not in deferred:
            deferred.add(address)
            return "451 4.3.0 Try again later"
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(local_part(r).startswith("fail-data") for r in envelope.rcpt_tos):
            return "554 5.6.0 Message content refused"
        if any(local_part(r).startswith("toobig") for r in envelope.rcpt_tos):
            return "552 5.3.4 Message size exceeds fixed maximum message size"
        global sequence
        with sequence_lock:
            sequence += 1
            number = sequence
        stamp = "X-Test-Session: server=%s; tls=%s; auth=%s; from=<%s>; seq=%d\r\n" % (
            self.server, "yes" if session.ssl is not None else "no", session.auth_data or "-", envelope.mail_from,
            number)
        data = stamp.encode() + envelope.original_content
        for rcpt in envelope.rcpt_tos:
            mailbox.Maildir(os.path.join(ROOT, "mail", local_part(rcpt)), factory=None, create=True).add(data)
        slow = [r for r in envelope.rcpt_tos if local_part(r).startswith("slow")]
        if slow:
            answer = os.path.join(ROOT, "answer-" + local_part(slow[0]))
            # Five minutes at most, so that an answer never given holds nothing for good.
            for _ in range(6000):
                if os.path.exists(answer):
                    break
                await asyncio.sleep(0.05)
        return "250 2.0.0 OK queued"


def plain_user(initial_response):
    try:
        return base64.b64decode(initial_response).split(b"\0")[1].decode("utf-8", "replace")
    except (ValueError, IndexError):
        return ""


class LoggingSMTP(SMTP):
    async def smtp_AUTH(self, arg):
        # The user of an AUTH PLAIN command is logged even when the server refuses to read it.
        words = (arg or "").split(" ")
        log(event="command", server=self.event_handler.server, mechanism=words[0],
            user=plain_user(words[1]) if len(words) > 1 else "", tls=self._tls_protocol is not None)
        return await super().smtp_AUTH(arg)


class TestController(Controller):
    def factory(self):
        return LoggingSMTP(self.handler, **self.SMTP_kwargs)


def make(name, port):
    kwargs = dict(authenticator=Authenticator(name), auth_require_tls=False)
    if name == "plainonly":
        kwargs["auth_exclude_mechanism"] = ["LOGIN"]
    if name == "tls":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(CERT, KEY)
        kwargs.update(tls_context=context, auth_require_tls=True)
    return TestController(Handler(name), hostname="127.0.0.1", port=int(port), **kwargs)


def main():
    controllers = [make(*arg.split("=", 1)) for arg in sys.argv[4:]]
    for controller in controllers:
        controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    for controller in controllers:
        controller.stop()


if __name__ == "__main__":
    main()
