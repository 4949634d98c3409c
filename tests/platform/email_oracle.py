#!/usr/bin/python3
"""Prints, as JSON, what a received message offers as read by Python's email package.

Usage: email_oracle.py MESSAGE

"plain" and "html": the first text/plain and text/html parts that are not attachments, as carried (base64 of the
bytes), or null. "attachments": in message order, the parts marked as attachments or of any other type than
text/plain, text/html and text/enriched, each with the "name" parameter of its Content-Type (or "") and, for
base64 parts, the decoded content (base64 of the bytes), else null.
"""
import base64
import email
import email.policy
import json
import sys

SHOWN = ("text/plain", "text/html", "text/enriched")


def b64(data):
    return base64.b64encode(data).decode("ascii")


def leaves(part):
    if part.get_content_maintype() == "multipart":
        for child in part.get_payload():
            yield from leaves(child)
    else:
        yield part


def main():
    with open(sys.argv[1], "rb") as f:
        message = email.message_from_bytes(f.read(), policy=email.policy.compat32)
    result = {"plain": None, "html": None, "attachments": []}
    for part in leaves(message):
        ctype = part.get_content_type()
        disposition = (part.get("Content-Disposition") or "").split(";")[0].strip().lower()
        if disposition == "attachment" or ctype not in SHOWN:
            encoding = (part.get("Content-Transfer-Encoding") or "").strip().lower()
            content = part.get_payload(decode=True) if encoding == "base64" else None
            result["attachments"].append({"name": part.get_param("name") or "",
                                          "content": None if content is None else b64(content)})
            continue
        key = {"text/plain": "plain", "text/html": "html"}.get(ctype)
        if key and result[key] is None:
            # The payload as carried: get_payload() would convert 8-bit text to its charset.
            result[key] = b64(part._payload.encode("ascii", "surrogateescape"))
    json.dump(result, sys.stdout)


main()
