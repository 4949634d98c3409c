#!/usr/bin/python3
"""Writes the files that splitting a mail message should give, as read by Python's email package.

Usage: mime_oracle.py MESSAGE OUTDIR
       mime_oracle.py --each MESSAGEDIR OUTROOT   (every "*.eml" of MESSAGEDIR into OUTROOT/<name without .eml>)

OUTDIR receives "corps.txt" and the folder "PJBrutes" with "corps.html", "message.rtf", "smime.p7m" and the
attachments, following the splitter's placement rules; the parsing, the transfer decoding, the charsets and the
file names all come from the email package. A forwarded message (message/rfc822) is an attachment whose raw bytes
the package does not keep: its expected split goes into the folder "PJBrutes/<name>.parts" instead.
A message without a text body gets one as the splitter makes it: the first other text part meant to be read,
else the readable text of its first HTML part, by the rules of HtmlText below (the package has no such rule).
The rule that takes a text/plain part holding "<html>" for HTML is left out: the fixtures do not use it.
"""
import email
import email.policy
import html.parser
import os
import sys

WESTERN = {"us-ascii", "ascii", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1",
           "windows-1252", "cp1252"}
HTML_SPACE = " \t\n\r\f"
RAW_SKIPPED = {"script", "style"}
SKIPPED = {"head", "title"}
PARAGRAPHS = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table", "blockquote", "pre", "hr"}
BLOCKS = {"div", "tr", "li", "dt", "dd", "address", "section", "article", "header", "footer", "center", "form",
          "fieldset", "nav", "aside", "main", "figure", "caption"}


class HtmlText(html.parser.HTMLParser):
    """The readable text of an HTML body: what a mail client shows when a message has no text part."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines, self.line, self.space = [], "", False
        self.raw, self.skipped = False, 0

    def handle_data(self, data):
        if self.raw or self.skipped:
            return
        for c in data:
            if c in HTML_SPACE:
                self.space = bool(self.line)
                continue
            if self.space:
                self.line += " "
            self.space = False
            self.line += c

    def line_break(self):
        self.lines.append(self.line)
        self.line, self.space = "", False

    def block(self):
        if self.line:
            self.line_break()

    def tag(self, tag, closing):
        if not closing and tag in RAW_SKIPPED:
            self.raw = True
            return
        if closing and tag in RAW_SKIPPED:
            self.raw = False
            return
        if tag in SKIPPED:
            self.skipped = max(0, self.skipped + (-1 if closing else 1))
            return
        if self.skipped:
            return
        if tag == "br":
            self.line_break()
        elif tag in PARAGRAPHS:
            self.block()
            if self.lines and self.lines[-1]:
                self.lines.append("")
        elif tag in BLOCKS:
            self.block()
            if tag == "li" and not closing:
                self.handle_data("- ")
        elif tag in ("td", "th") and not closing:
            self.space = bool(self.line)

    def handle_starttag(self, tag, attrs):
        self.tag(tag, False)

    def handle_startendtag(self, tag, attrs):
        self.tag(tag, False)

    def handle_endtag(self, tag):
        self.tag(tag, True)

    def text(self, source):
        self.feed(source)
        self.close()
        self.block()
        lines = self.lines
        while lines and not lines[-1]:
            lines.pop()
        while lines and not lines[0]:
            lines.pop(0)
        return "".join(line + "\r\n" for line in lines)


def to_cp1252(data, charset):
    if not charset or charset.lower() in WESTERN:
        return data
    return data.decode(charset, "replace").encode("cp1252", "replace")


def html_to_utf8_text(data, charset):
    if not charset:
        try:
            data.decode("utf-8")
            charset = "utf-8"
        except UnicodeDecodeError:
            charset = "windows-1252"
    return HtmlText().text(data.decode(charset, "replace"))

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
        self.text_stand_in = None
        self.html_stand_in = None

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

    def leaf(self, part, whole, as_text=False):
        ctype = part.get_content_type()
        if as_text:
            kind = "text"
        elif whole and ctype in ("application/pkcs7-mime", "application/x-pkcs7-mime"):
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
        wanted, kind = kind, self.settle(kind)
        data = part.get_payload(decode=True)
        if "text" not in self.filled and part.get_content_disposition() != "attachment":
            if ctype == "text/html" and self.html_stand_in is None:
                self.html_stand_in = html_to_utf8_text(data, part.get_content_charset())
            elif (part.get_content_maintype() == "text" and wanted != "html" and kind == "attachment"
                  and self.text_stand_in is None):
                self.text_stand_in = to_cp1252(data, part.get_content_charset())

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
        if kind == "text" and not as_text:
            data = to_cp1252(data, part.get_content_charset())
        with open(path, "wb") as f:
            f.write(data)

    def walk(self, part, whole):
        if part.get_content_maintype() == "multipart" and part.is_multipart():
            for sub in part.get_payload():
                self.walk(sub, False)
        else:
            # A multipart whose parts cannot be found is the message's text, or an attachment inside another.
            broken = part.get_content_maintype() == "multipart"
            self.leaf(part, whole, as_text=broken and whole)

    def finish(self):
        if "text" in self.filled:
            return
        if self.text_stand_in is not None:
            data = self.text_stand_in
        elif self.html_stand_in is not None:
            data = self.html_stand_in.encode("cp1252", "replace")
        else:
            return
        with open(os.path.join(self.outdir, "corps.txt"), "wb") as f:
            f.write(data)


def expected(message, outdir):
    split = Split(outdir)
    split.walk(message, True)
    split.finish()


def expected_from_file(path, outdir):
    with open(path, "rb") as f:
        # From bytes, not from the file object: the file reader would turn CR LF into LF.
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    expected(msg, outdir)


if __name__ == "__main__":
    if sys.argv[1] == "--each":
        for name in sorted(os.listdir(sys.argv[2])):
            if name.endswith(".eml"):
                expected_from_file(os.path.join(sys.argv[2], name), os.path.join(sys.argv[3], name[:-4]))
    else:
        expected_from_file(sys.argv[1], sys.argv[2])
