#!/usr/bin/python3
"""A POP3 server of one message, for bench_take_in: plain text on 127.0.0.1, any user and password.

    pop3_peer.py MESSAGE_FILE [--unsized [--unlisted]]

Prints the port it listens on, then serves until it is terminated. The message is prepared once, before the port
is printed (CRLF line ends, dot-stuffed, the terminating line added), and sent with sendfile, so that the peer is
never what the client waits for. DELE is acknowledged and never carried out: every round takes the same message.
With --unsized the RETR status line states no size; with --unlisted too, LIST is refused, so that the client
knows no size at all.
"""
import os
import signal
import socket
import socketserver
import sys
import tempfile

CHUNK = 8 << 20


def prepare(message_path, wire):
    """Writes the message as it goes on the wire into the open file wire; returns its size with CRLF line ends."""
    size = 0
    at_line_start = True
    carry = b""
    with open(message_path, "rb") as source:
        while True:
            chunk = source.read(CHUNK)
            data = carry + chunk
            # Whole lines only, but the last piece of the file whatever it ends with.
            cut = data.rfind(b"\n") + 1 if chunk else len(data)
            lines, carry = data[:cut], data[cut:]
            if lines:
                lines = lines.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                size += len(lines)
                stuffed = lines.replace(b"\n.", b"\n..")
                if at_line_start and stuffed.startswith(b"."):
                    stuffed = b"." + stuffed
                wire.write(stuffed)
                at_line_start = stuffed.endswith(b"\n")
            if not chunk:
                break
    # A message that does not end its last line gets one, as every POP3 server does.
    wire.write(b".\r\n" if at_line_start else b"\r\n.\r\n")
    return size if at_line_start else size + 2


class Session(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write(text.encode("ascii") + b"\r\n")
        self.wfile.flush()

    def handle(self):
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        server = self.server
        self.reply("+OK ready")
        for raw in self.rfile:
            words = raw.decode("latin-1").strip().split()
            if not words:
                continue
            command, args = words[0].upper(), words[1:]
            number_ok = len(args) == 1 and args[0] == "1"
            if command == "CAPA":
                # USER: curl logs in with USER and PASS only when the capabilities say so.
                self.reply("+OK capability list follows\r\nUIDL\r\nUSER\r\n.")
            elif command in ("USER", "PASS", "NOOP"):
                self.reply("+OK")
            elif command == "STAT":
                self.reply("+OK 1 %d" % server.size)
            elif command == "LIST" and server.unlisted:
                self.reply("-ERR no LIST here")
            elif command == "LIST" and not args:
                self.reply("+OK 1 messages\r\n1 %d\r\n." % server.size)
            elif command == "LIST" and number_ok:
                self.reply("+OK 1 %d" % server.size)
            elif command == "UIDL" and not args:
                self.reply("+OK\r\n1 take-in-1\r\n.")
            elif command == "UIDL" and number_ok:
                self.reply("+OK 1 take-in-1")
            elif command == "RETR" and number_ok:
                self.reply("+OK message follows" if server.unsized else "+OK %d octets" % server.size)
                with open(server.wire_path, "rb") as wire:
                    self.request.sendfile(wire)
            elif command == "DELE" and number_ok:
                self.reply("+OK message 1 deleted")
            elif command == "QUIT":
                self.reply("+OK bye")
                return
            else:
                self.reply("-ERR no such message" if command in ("LIST", "UIDL", "RETR", "DELE") else "-ERR unknown")


class Peer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    args = [a for a in sys.argv[1:] if a not in ("--unsized", "--unlisted")]
    if len(args) != 1:
        sys.exit("usage: pop3_peer.py MESSAGE_FILE [--unsized [--unlisted]]")
    message_path = args[0]
    fd, wire_path = tempfile.mkstemp(prefix="wire-", dir=os.path.dirname(os.path.abspath(message_path)))
    try:
        with os.fdopen(fd, "wb") as wire:
            size = prepare(message_path, wire)
        # Terminated by the benchmark: the prepared file goes with the peer.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        with Peer(("127.0.0.1", 0), Session) as peer:
            peer.size = size
            peer.unsized = "--unsized" in sys.argv[1:]
            peer.unlisted = "--unlisted" in sys.argv[1:]
            peer.wire_path = wire_path
            print(peer.server_address[1], flush=True)
            peer.serve_forever()
    finally:
        os.unlink(wire_path)


if __name__ == "__main__":
    main()
