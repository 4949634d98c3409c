#!/usr/bin/python3
"""A POP3 server on 127.0.0.1 that answers as a hostile one may: listings far beyond the count it gives, a message
that never ends whatever size it states for it. Any user and password are taken.

    hostile_pop3.py SESSION [--scale F]

Prints the port it listens on, then serves every connection the same session until it is terminated. Sessions:

  list-past-count  STAT counts 300,000 messages; LIST sends 20 million lines "n 10", nearly all numbered past it
  list-in-range    STAT counts 20 million; LIST sends the same lines, every number in range
  list-sparse      STAT counts 2,147,483,647; LIST names 214,748 of them, every 10,000th, "n 10"
  list-endless     STAT counts 1 million; LIST sends lines "n 10" that never end
  uidl             CAPA offers UIDL; STAT counts 3 million; LIST gives each "n 100", UIDL a unique id of 60 characters
  uidl-unlisted    CAPA offers UIDL; STAT counts 3 million; LIST is refused; UIDL gives each a unique id of 60
                   characters
  uidl-repeat      CAPA offers UIDL; STAT counts 3 million; LIST gives the highest "n 100"; UIDL lists the highest with
                   a unique id of 60 characters, then 3 million times again with another
  list-long-line   STAT counts 12; LIST gives each "n 100", but the line of 11 goes on for 200 MB
  stated-low       STAT counts 1; RETR states "+OK 120000000 octets" and sends lines of 10 bytes without end
  listed-low       STAT counts 1; LIST gives it 10,000 bytes; RETR states no size and sends lines of 10 bytes without end

After a listing the server closes the connection; a message without end goes on until the client stops reading.
--scale multiplies every count and the size stated (0.001: a thousandth of each), so that a test can meet the same
session small.
"""
import socket
import socketserver
import sys

# Lines are written in pieces of about this size.
PIECE = 1 << 20


def lines(numbers, text):
    """The lines "n text" for the numbers given, CR LF ended, in pieces."""
    batch = 65536
    for start in range(0, len(numbers), batch):
        yield b"".join(b"%d %s\r\n" % (n, text) for n in numbers[start:start + batch])


def unique_ids(numbers):
    for start in range(numbers.start, numbers.stop, 65536):
        yield b"".join(b"%d %060d\r\n" % (n, n) for n in range(start, min(start + 65536, numbers.stop)))


def repeated(line, times):
    """The line that many times, in pieces."""
    per_piece = PIECE // len(line)
    pieces = [line * per_piece] * (times // per_piece)
    return pieces + [line * (times % per_piece)]


def endless(line):
    piece = line * (PIECE // len(line))
    while True:
        yield piece


class Session(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.request.sendall(text + b"\r\n")

    def stream(self, pieces, end=b".\r\n"):
        for piece in pieces:
            self.request.sendall(piece)
        self.request.sendall(end)

    def handle(self):
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        session, scale = self.server.session, self.server.scale

        def count(n):
            return max(int(n * scale), 1)

        stat = {"list-past-count": count(300000), "list-in-range": count(20000000), "list-endless": count(1000000),
                "list-sparse": 2147483647, "uidl": count(3000000), "uidl-unlisted": count(3000000),
                "uidl-repeat": count(3000000), "list-long-line": 12}.get(session, 1)
        self.reply(b"+OK hostile ready")
        try:
            for raw in self.rfile:
                words = raw.strip().split()
                command = words[0].upper() if words else b""
                if command == b"CAPA":
                    self.reply(b"+OK\r\nUSER\r\n" + (b"UIDL\r\n" if session.startswith("uidl") else b"") + b".")
                elif command in (b"USER", b"PASS", b"NOOP"):
                    self.reply(b"+OK")
                elif command == b"STAT":
                    self.reply(b"+OK %d %d" % (stat, stat * 100))
                elif command == b"LIST" and session == "uidl-unlisted":
                    self.reply(b"-ERR no listing of sizes")
                elif command == b"LIST":
                    self.reply(b"+OK listing follows")
                    if session == "list-past-count":
                        self.stream(lines(range(stat - 1000, stat - 1000 + count(20000000)), b"10"))
                        return
                    if session == "list-in-range":
                        self.stream(lines(range(1, stat + 1), b"10"))
                        return
                    if session == "list-sparse":
                        apart = stat // count(214748)
                        self.stream(lines(range(apart, stat + 1, apart), b"10"))
                        return
                    if session == "list-endless":
                        self.stream(endless(b"1 10\r\n"))
                        return
                    if session == "list-long-line":
                        self.stream([b"".join(lines(range(1, 11), b"100")), b"11 100 "]
                                    + [b"n" * PIECE] * count(200) + [b"\r\n12 100\r\n"])
                        return
                    if session == "uidl":
                        self.stream(lines(range(1, stat + 1), b"100"))
                    else:
                        self.stream([b"%d %d\r\n" % (stat, 10000 if session == "listed-low" else 100)])
                elif command == b"UIDL":
                    self.reply(b"+OK unique ids follow")
                    if session == "uidl-repeat":
                        again = b"%d %060d\r\n" % (stat, 0)
                        self.stream([b"%d %060d\r\n" % (stat, stat)] + repeated(again, count(3000000)))
                    else:
                        self.stream(unique_ids(range(1, stat + 1)))
                    return
                elif command == b"RETR":
                    stated = b"+OK %d octets" % int(120000000 * scale)
                    self.reply(stated if session == "stated-low" else b"+OK message follows")
                    self.stream(endless(b"xxxxxxxx\r\n"))
                elif command == b"QUIT":
                    self.reply(b"+OK bye")
                    return
                else:
                    self.reply(b"-ERR not here")
        except OSError:
            pass  # the client stopped reading


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    args = sys.argv[1:]
    scale = 1.0
    if "--scale" in args:
        at = args.index("--scale")
        scale = float(args[at + 1])
        del args[at:at + 2]
    sessions = ("list-past-count", "list-in-range", "list-sparse", "list-endless", "uidl", "uidl-unlisted",
                "uidl-repeat", "list-long-line", "stated-low", "listed-low")
    if len(args) != 1 or args[0] not in sessions:
        sys.exit("usage: hostile_pop3.py {%s} [--scale F]" % "|".join(sessions))
    with Server(("127.0.0.1", 0), Session) as server:
        server.session, server.scale = args[0], scale
        print(server.server_address[1], flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
