#!/usr/bin/python3
"""Writes the files that splitting a mail message should give, as read by Python's email package.

Usage: mime_oracle.py MESSAGE OUTDIR

OUTDIR receives "corps.txt" and the folder "PJBrutes" with "corps.html", "message.rtf", "smime.p7m" and the
attachments, following the splitter's placement rules; the parsing, the transfer decoding, the charsets and the
file names all come from the email package. A forwarded message (message/rfc822) is an attachment whose raw bytes
the package does not keep: its expected split goes into the folder "PJBrutes/<name>.parts" instead.
The rule that takes a text/plain part holding "<html>" for HTML is left out: the fixtures do not use it.
"""
import email
import email.policy
import os
import sys

RESERVED = {"corps.txt", "corps.html", "message.rtf", "smime.p7m"}
LONGEST_EXTENSION = 16


class Split:
    def __init__(self, outdir):
        self.outdir = outdir
        self.pj = os.path.join(outdir, "PJBrutes")
        os.makedirs(self.pj, exist_ok=True)
        self.taken = set(RESERVED)
        self.unnamed = 1
        self.filled = set()

    def attachment_name(self, name):
        name = (name or "").rsplit("/", 1)[-1]
        name = "".join(c for c in name if ord(c) >= 0x20 and ord(c) != 0x7F)
        if name in ("", ".", ".."):
            name = "%d.txt" % self.unnamed
            self.unnamed += 1
        dot = name.rfind(".")
        base, ext = (name[:dot], name[dot:]) if 0 < dot and len(name) - dot <= LONGEST_EXTENSION else (name, "")
        candidate, n = name, 1
        while candidate in self.taken:
            candidate = "%s-%d%s" % (base, n, ext)
            n += 1
        self.taken.add(candidate)
        return candidate

    def settle(self, kind):
        if kind in ("text", "html", "rtf"):
            if kind in self.filled:
                return "attachment"
            self.filled.add(kind)
        return kind

    def leaf(self, part, whole):
        ctype = part.get_content_type()
        if whole and ctype in ("application/pkcs7-mime", "application/x-pkcs7-mime"):
            kind = "smime"
        elif not whole and part.get_content_disposition() in ("attachment", "inline"):
            kind = "attachment"
        elif ctype == "text/html":
            kind = "html"
        elif ctype == "application/rtf":
            kind = "rtf"
        elif ctype == "text/plain":
            kind = "text"
        else:
            kind = "attachment"
        kind = self.settle(kind)

        if kind == "attachment":
            name = self.attachment_name(part.get_filename())
            if ctype == "message/rfc822":
                expected(part.get_payload(0), os.path.join(self.pj, name + ".parts"))
                return
            path = os.path.join(self.pj, name)
        else:
            path = {"text": os.path.join(self.outdir, "corps.txt"),
                    "html": os.path.join(self.pj, "corps.html"),
                    "rtf": os.path.join(self.pj, "message.rtf"),
                    "smime": os.path.join(self.pj, "smime.p7m")}[kind]
        data = part.get_payload(decode=True)
        if kind == "text" and part.get_content_charset() in ("utf-8", "utf8"):
            data = data.decode("utf-8", "replace").encode("cp1252", "replace")
        with open(path, "wb") as f:
            f.write(data)

    def walk(self, part, whole):
        if part.get_content_maintype() == "multipart":
            for sub in part.get_payload():
                self.walk(sub, False)
        else:
            self.leaf(part, whole)


def expected(message, outdir):
    Split(outdir).walk(message, True)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        # From bytes, not from the file object: the file reader would turn CR LF into LF.
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    expected(msg, sys.argv[2])
