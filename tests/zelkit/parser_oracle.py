#!/usr/bin/python3
"""Prints the leaf parts that the message parser should list for a mail message, as read by Python's email package.

Usage: parser_oracle.py MESSAGE

One line per part, in the parser's order: the leaves of the outer level first, then those of each nested multipart
in turn; of a multipart/alternative group only the first alternative. Each line holds the content type in lower
case, a TAB and the decoded content in hexadecimal ("-" for a forwarded message, whose bytes the package does not
keep). A text/plain part in UTF-8 is given in ISO-8859-1, with 0xA1 for every character that it lacks.
"""
import email
import email.policy
import sys


def children(part):
    kids = part.get_payload()
    return kids[:1] if part.get_content_subtype() == "alternative" else kids


def leaves(message):
    queue = children(message) if message.get_content_maintype() == "multipart" else [message]
    found = []
    i = 0
    while i < len(queue):
        part = queue[i]
        if part.get_content_maintype() == "multipart":
            queue += children(part)
        else:
            found.append(part)
        i += 1
    return found


def content(part):
    if part.get_content_type() == "message/rfc822":
        return "-"
    data = part.get_payload(decode=True)
    if part.get_content_type() == "text/plain" and (part.get_content_charset() or "").startswith("utf-8"):
        text = data.decode("utf-8", "replace")
        data = bytes(ord(c) if ord(c) < 0x80 or 0xA0 <= ord(c) <= 0xFF else 0xA1 for c in text)
    return data.hex()


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    for part in leaves(msg):
        print("%s\t%s" % (part.get_content_type(), content(part)))
