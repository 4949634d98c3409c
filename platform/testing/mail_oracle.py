#!/usr/bin/python3
"""Reads a mail message with Python's email package and prints what it finds as JSON: the header fields as
written, the decoded subject, the parser's defects, and every leaf part with its decoded content. The subject and
the file names are also given as the package's modern policy (policy.default) reads them."""
import base64
import email
import email.header
import json
import sys
from email import policy


def decoded(value):
    if value is None:
        return None
    return str(email.header.make_header(email.header.decode_header(value)))


data = open(sys.argv[1], "rb").read()
message = email.message_from_bytes(data, policy=policy.compat32)
modern = email.message_from_bytes(data, policy=policy.default)
modern_leaves = [part for part in modern.walk() if not part.is_multipart()]
parts = []
for part in message.walk():
    if part.is_multipart():
        continue
    parts.append({
        "modernFilename": modern_leaves[len(parts)].get_filename(),
        "type": part.get_content_type(),
        "charset": part.get_content_charset(),
        "transferEncoding": part.get("Content-Transfer-Encoding"),
        "disposition": part.get_content_disposition(),
        "filename": decoded(part.get_filename()),
        "name": decoded(part.get_param("name")),
        "payload": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
    })
json.dump({
    "headers": [[name, value] for name, value in message.items()],
    "subject": decoded(message.get("Subject")),
    "modernSubject": str(modern.get("Subject", "")),
    "defects": [type(d).__name__ for part in message.walk() for d in part.defects],
    "parts": parts,
}, sys.stdout)
