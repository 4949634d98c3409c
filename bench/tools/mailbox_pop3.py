#!/usr/bin/python3
"""A POP3 server of large mailboxes of small messages, for bench_large_mailbox: plain text on 127.0.0.1, one
mailbox per user name, any password, UIDL and PIPELINING offered.

    mailbox_pop3.py

Prints the port it listens on, then serves until it is terminated. Mailboxes live in memory and start empty;
"XADD n", a command of this server's own, adds n new messages to the mailbox of the session's user. A session
sees the mailbox as it was at PASS; the messages it deleted go at an acknowledged QUIT, and a session that ends
without one deletes nothing, as RFC 1939 says. Messages are made when asked for, all of one size (about 800
bytes: a short plain text whose numbers are zero-padded), each with a unique id of its own, so that the server
keeps no message text and is never what the client waits for.
"""
import signal
import socket
import socketserver
import sys
import threading

LINE = b"Compte rendu %08d : resultats dans les normes, controle dans six mois.\r\n"
TEMPLATE = (b"From: Laboratoire <labo@example.org>\r\n"
            b"To: cabinet@example.org\r\n"
            b"Subject: Resultats %08d\r\n"
            b"Date: Mon, 5 Mar 2012 10:00:00 +0100\r\n"
            b"Message-ID: <%08d@example.org>\r\n"
            b"MIME-Version: 1.0\r\n"
            b"Content-Type: text/plain; charset=us-ascii\r\n"
            b"\r\n" + LINE * 8)
SIZE = len(TEMPLATE % ((0,) * 10))


def message(serial):
    return TEMPLATE % ((serial,) * 10)


class Mailbox:
    def __init__(self):
        self.serials = []  # the messages on the server, in order
        self.next_serial = 1


class Session(socketserver.StreamRequestHandler):
    def reply(self, data):
        # The writer is unbuffered: each reply goes out whole at once.
        self.wfile.write(data)

    def ok(self, text=""):
        self.reply(b"+OK " + text.encode("ascii") + b"\r\n")

    def err(self, text):
        self.reply(b"-ERR " + text.encode("ascii") + b"\r\n")

    def handle(self):
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        server = self.server
        user = None
        box = None
        seen = []  # the session's view: serial by number - 1
        deleted = set()
        self.reply(b"+OK ready\r\n")
        for raw in self.rfile:
            words = raw.decode("latin-1").split()
            command, args = (words[0].upper(), words[1:]) if words else ("", [])
            number = None
            if len(args) == 1 and args[0].isdigit():
                n = int(args[0])
                if 1 <= n <= len(seen) and n not in deleted:
                    number = n
            if command == "CAPA":
                self.ok("capability list follows\r\nUIDL\r\nUSER\r\nPIPELINING\r\n.")
            elif command == "USER" and args:
                user = args[0]
                self.ok()
            elif command == "PASS" and user is not None and box is None:
                with server.lock:
                    box = server.mailboxes.setdefault(user, Mailbox())
                    seen = list(box.serials)
                self.ok("%d messages" % len(seen))
            elif box is None and command != "QUIT":
                self.err("log in first")
            elif command == "NOOP":
                self.ok()
            elif command == "XADD" and len(args) == 1 and args[0].isdigit():
                with server.lock:
                    start = box.next_serial
                    box.next_serial += int(args[0])
                    box.serials.extend(range(start, box.next_serial))
                self.ok("%d messages on the server" % len(box.serials))
            elif command == "STAT":
                count = len(seen) - len(deleted)
                self.ok("%d %d" % (count, count * SIZE))
            elif command in ("LIST", "UIDL") and not args:
                shown = (n for n in range(1, len(seen) + 1) if n not in deleted)
                if command == "LIST":
                    listing = b"".join(b"%d %d\r\n" % (n, SIZE) for n in shown)
                else:
                    listing = b"".join(b"%d u%08d\r\n" % (n, seen[n - 1]) for n in shown)
                self.reply(b"+OK\r\n" + listing + b".\r\n")
            elif command == "LIST" and number:
                self.ok("%d %d" % (number, SIZE))
            elif command == "UIDL" and number:
                self.ok("%d u%08d" % (number, seen[number - 1]))
            elif command == "RETR" and number:
                self.reply(b"+OK %d octets\r\n" % SIZE + message(seen[number - 1]) + b".\r\n")
            elif command == "DELE" and number:
                deleted.add(number)
                self.ok("message %d deleted" % number)
            elif command == "RSET":
                deleted.clear()
                self.ok()
            elif command == "QUIT":
                if box is not None and deleted:
                    gone = {seen[n - 1] for n in deleted}
                    with server.lock:
                        box.serials = [s for s in box.serials if s not in gone]
                self.ok("bye")
                return
            else:
                self.err("no such message" if command in ("LIST", "UIDL", "RETR", "DELE") else "unknown command")


class Peer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    if len(sys.argv) != 1:
        sys.exit("usage: mailbox_pop3.py")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with Peer(("127.0.0.1", 0), Session) as peer:
        peer.lock = threading.Lock()
        peer.mailboxes = {}
        print(peer.server_address[1], flush=True)
        peer.serve_forever()


if __name__ == "__main__":
    main()
