#!/usr/bin/python3
"""Writes a broad set of mail messages in the shapes that real mailers give, for the differential test of the
splitter against Python's email package.

Usage: mime_generate.py OUTDIR [COUNT]

Each message is built from random choices (a fixed seed, so the set is the same at every run): header spelling
(case, blanks, folding), parameters quoted or not and in RFC 2231 form, charsets and transfer encodings, file
names plain, encoded (RFC 2047) or in RFC 2231 form with continuations, structure (single part, alternative,
mixed, related, nesting), broken structures (closing delimiter missing, no delimiter line, no boundary), parts
without a type, inline text parts, text/enriched, HTML-only bodies, repeated names and line ends CR LF or LF.
"""
import base64
import os
import quopri
import random
import sys
import urllib.parse

FRENCH = [
    "Bonjour Docteur,", "Veuillez trouver ci-joint le compte rendu de l'examen.", "Résultats: hémoglobine 13,5 g/dl.",
    "Créatinine élevée, à contrôler dans 3 mois.", "Cordialement, le secrétariat.", "Œdème modéré; cœur normal.",
    "Température 38,5 °C — fièvre.", "Prix: 25 € TTC.", "Ça va très bien, merci !",
]
CHARSETS = ["utf-8", "iso-8859-1", "windows-1252", "iso-8859-15", "us-ascii"]
NAMES = ["compte-rendu.pdf", "résumé médical.pdf", "analyse 2024.txt", "image.png", "lettre.doc", "ordonnance.pdf",
         "données été.csv"]


class Gen:
    def __init__(self, rnd):
        self.r = rnd
        self.n = 0

    def choice(self, seq):
        return self.r.choice(seq)

    def eol(self):
        return self.line_end

    # Header spellings: name case, blanks after the colon, folding before parameters.
    def field(self, name, value, params=()):
        spelled = self.choice([name, name.lower(), name.upper()])
        sep = self.choice([": ", ":", ":  ", ":\t"])
        text = spelled + sep + value
        for pname, pvalue in params:
            joiner = self.choice(["; ", ";", " ; ", ";" + self.eol() + " ", ";" + self.eol() + "\t"])
            text += joiner + pname + "=" + pvalue
        return text + self.eol()

    def quoted(self, value):
        if any(c in value for c in ' ;"()<>@,:\\/[]?=') or self.r.random() < 0.5:
            return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
        return value

    def boundary_params(self, boundary):
        form = self.r.randrange(4)
        if form == 0:
            return [("boundary", '"' + boundary + '"')]
        if form == 1:
            return [("boundary", self.quoted(boundary))]
        if form == 2:
            return [("boundary*", "''" + urllib.parse.quote(boundary, safe=""))]
        return [("boundary*0", '"' + boundary[:4] + '"'), ("boundary*1", '"' + boundary[4:] + '"')]

    def name_params(self, key, name):
        """A file name parameter in one of the forms mailers write."""
        form = self.r.randrange(2, 5) if not name.isascii() else self.r.randrange(2)
        if form == 0:
            return [(key, '"' + name + '"')]
        if form == 1:
            return [(key, self.quoted(name))] if " " not in name else [(key, '"' + name + '"')]
        if form == 2:
            enc = self.choice(["Q", "B", "q", "b"])
            cs = self.choice(["utf-8", "UTF-8", "iso-8859-1"])
            raw = name.encode(cs)
            if enc in "Bb":
                word = base64.b64encode(raw).decode()
            else:
                word = "".join(chr(b) if (chr(b).isalnum() and b < 128) or chr(b) in ".-" else "=%02X" % b
                               for b in raw)
            return [(key, '"=?%s?%s?%s?="' % (cs, enc, word))]
        if form == 3:
            cs = self.choice(["utf-8", "iso-8859-1"])
            return [(key + "*", cs + "''" + urllib.parse.quote(name.encode(cs), safe=""))]
        cs = "utf-8"
        encoded = urllib.parse.quote(name.encode(cs), safe="")
        cut = len(encoded) // 2
        while "%" in encoded[max(0, cut - 2):cut]:
            cut += 1
        return [(key + "*0*", cs + "''" + encoded[:cut]), (key + "*1*", encoded[cut:])]

    def encode_body(self, data, encoding, text=True):
        """The body of a part; the line ends of a text (LF here) become the message's."""
        if encoding == "base64":
            if text:
                data = data.replace(b"\n", self.eol().encode())
            return base64.encodebytes(data).decode().replace("\n", self.eol())
        if encoding == "quoted-printable":
            return quopri.encodestring(data).decode().replace("\n", self.eol())
        return data.decode("latin-1").replace("\n", self.eol())

    def text_content(self, charset):
        lines = self.r.sample(FRENCH, self.r.randint(1, 4))
        text = "\n".join(lines) + "\n"
        if charset == "us-ascii":
            return text.encode("ascii", "ignore")
        # What a charset lacks (the euro sign in ISO-8859-1) the mailer writes as "?".
        return text.encode(charset, "replace")

    def html_content(self, charset):
        lines = self.r.sample(FRENCH, self.r.randint(1, 3))
        esc = [l.replace("&", "&amp;").replace("<", "&lt;") for l in lines]
        pieces = []
        if self.r.random() < 0.5:
            pieces.append("<head><title>Compte rendu</title><style>p { color: red; }</style></head>")
        pieces.append(self.choice(["<body>", "<BODY bgcolor='#ffffff'>", "<body style=\"margin: 0\">"]))
        for l in esc:
            shape = self.r.randrange(6)
            if shape == 0:
                pieces.append("<p>" + l + "</p>")
            elif shape == 1:
                pieces.append("<div>" + l + "</div>\n")
            elif shape == 2:
                pieces.append(l + "<br>\n")
            elif shape == 3:
                pieces.append("<ul><li>" + l + "</li><li>r&eacute;sultat &gt; 5</li></ul>")
            elif shape == 4:
                pieces.append("<table><tr><td>" + l + "</td><td>&nbsp;12&nbsp;mg</td></tr></table>")
            else:
                pieces.append("<p><b>" + l + "</b><!-- note --> <a href=\"https://exemple.fr/x?a=1&amp;b=2\">"
                              "lien</a>&#233;&#x20AC;</p>")
        if self.r.random() < 0.3:
            pieces.append("<script>alert('x < y');</script>")
        pieces.append("</body>")
        doc = "<html>\n" + "\n".join(pieces) + "\n</html>\n"
        cs = charset if charset != "us-ascii" else "utf-8"
        return doc.encode(cs, "xmlcharrefreplace"), cs

    def encoding_for(self, charset):
        if charset == "us-ascii":
            return self.choice(["7bit", "quoted-printable", "base64", None])
        return self.choice(["8bit", "quoted-printable", "base64", "quoted-printable", "base64"])

    def text_part(self, subtype="plain", disposition=None, typed=True):
        charset = self.choice(CHARSETS)
        data = self.text_content(charset)
        enc = self.encoding_for(charset)
        head = ""
        if typed:
            params = [("charset", self.quoted(charset) if self.r.random() < 0.5 else charset)]
            if self.r.random() < 0.2:
                params.append(("format", "flowed"))
            head += self.field("Content-Type", "text/" + subtype, params)
        elif charset != "us-ascii":
            charset, data, enc = "us-ascii", self.text_content("us-ascii"), "7bit"
        if enc:
            head += self.field("Content-Transfer-Encoding", self.choice([enc, enc.upper()]))
        if disposition:
            head += self.field("Content-Disposition", disposition)
        return head + self.eol() + self.encode_body(data, enc or "7bit")

    def html_part(self, disposition=None):
        charset = self.choice(CHARSETS)
        data, cs = self.html_content(charset)
        enc = self.encoding_for(cs)
        head = self.field("Content-Type", "text/html", [("charset", self.quoted(cs))] if self.r.random() < 0.8 else [])
        if enc:
            head += self.field("Content-Transfer-Encoding", enc)
        if disposition:
            head += self.field("Content-Disposition", disposition)
        return head + self.eol() + self.encode_body(data, enc or "7bit")

    def attachment(self, name=None):
        name = name or self.choice(NAMES)
        ctype = {"pdf": "application/pdf", "png": "image/png", "txt": "text/plain", "csv": "text/csv",
                 "doc": "application/msword"}[name.rsplit(".", 1)[1]]
        data = bytes(self.r.randrange(256) for _ in range(self.r.randint(0, 300)))
        if ctype.startswith("text/"):
            data = self.text_content("utf-8")
        form = self.r.randrange(3)
        head = ""
        if form == 0:
            head += self.field("Content-Type", ctype, self.name_params("name", name))
            head += self.field("Content-Disposition", "attachment")
        elif form == 1:
            head += self.field("Content-Type", ctype)
            head += self.field("Content-Disposition", self.choice(["attachment", "Attachment"]),
                               self.name_params("filename", name))
        else:
            head += self.field("Content-Type", ctype, self.name_params("name", name))
            head += self.field("Content-Disposition", "attachment", self.name_params("filename", name))
        head += self.field("Content-Transfer-Encoding", "base64")
        return head + self.eol() + self.encode_body(data, "base64", text=ctype.startswith("text/"))

    def boundary(self):
        self.n += 1
        return self.choice(["----=_Part_%d_%d" % (self.n, self.r.randrange(10 ** 6)), "b%dx" % self.n,
                            "Apple-Mail=_%08X" % self.r.randrange(16 ** 8), "=_%d" % self.n])

    def multipart(self, subtype, parts, close=True, preamble=True):
        b = self.boundary()
        head = self.field("Content-Type", "multipart/" + subtype, self.boundary_params(b))
        body = ""
        if preamble and self.r.random() < 0.5:
            body += "This is a multi-part message in MIME format." + self.eol()
        for p in parts:
            body += "--" + b + self.choice(["", "", " "]) + self.eol() + p + self.eol()
        if close:
            body += "--" + b + "--" + self.eol()
            if self.r.random() < 0.3:
                body += "epilogue" + self.eol()
        return head + self.eol() + body

    def body_shape(self, depth=0):
        """The content part of a message: header lines of the part and its body."""
        shape = self.r.randrange(14 if depth == 0 else 8)
        if shape == 0:
            return self.text_part()
        if shape == 1:
            return self.html_part()
        if shape == 2:
            return self.multipart("alternative", [self.text_part(), self.html_part()])
        if shape == 3:
            return self.multipart("alternative", [self.html_part()])
        if shape == 4:
            return self.multipart("mixed", [self.body_shape(depth + 1) if depth < 2 else self.text_part()]
                                  + [self.attachment() for _ in range(self.r.randint(1, 3))])
        if shape == 5:
            return self.multipart("related", [self.html_part(), self.attachment("image.png")])
        if shape == 6:
            # Inline text parts only.
            return self.multipart("mixed", [self.text_part(disposition="inline"), self.attachment()])
        if shape == 7:
            return self.multipart("mixed", [self.text_part(subtype="enriched")] + [self.attachment()])
        if shape == 8:
            # The closing delimiter missing.
            return self.multipart("mixed", [self.text_part(), self.attachment()], close=False)
        if shape == 9:
            # No delimiter line at all.
            b = self.boundary()
            return (self.field("Content-Type", "multipart/mixed", [("boundary", '"' + b + '"')]) + self.eol()
                    + self.text_content(self.choice(["us-ascii", "iso-8859-1"])).decode("latin-1"))
        if shape == 10:
            # No boundary.
            return self.field("Content-Type", "multipart/mixed") + self.eol() + "Texte sans parties." + self.eol()
        if shape == 11:
            # A part without any header, and one without a type.
            return self.multipart("mixed", [self.eol() + "Sans en-tete." + self.eol(),
                                            self.text_part(typed=False), self.attachment()])
        if shape == 12:
            # The same name many times.
            name = self.choice(NAMES)
            return self.multipart("mixed", [self.text_part()] + [self.attachment(name) for _ in range(4)])
        return self.multipart("mixed", [self.html_part(disposition="inline"), self.attachment()])

    def message(self):
        self.line_end = "\r\n" if self.r.random() < 0.8 else "\n"
        eol = self.eol()
        head = "Return-Path: <labo@exemple.fr>" + eol
        head += "Received: from mx.exemple.fr by pop.exemple.fr;" + eol + "\tSat, 12 Dec 2026 10:00:00 +0100" + eol
        head += "From: =?utf-8?q?Laboratoire_d=27analyses?= <labo@exemple.fr>" + eol
        head += "To: docteur@exemple.fr" + eol
        head += "Subject: =?utf-8?B?" + base64.b64encode("Résultats d'analyses".encode()).decode() + "?=" + eol
        head += "Date: Sat, 12 Dec 2026 10:00:00 +0100" + eol
        head += self.field("MIME-Version", "1.0")
        return (head + self.body_shape()).encode("latin-1")


def main():
    outdir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    os.makedirs(outdir, exist_ok=True)
    gen = Gen(random.Random(20261212))
    for i in range(count):
        with open(os.path.join(outdir, "g%03d.eml" % i), "wb") as f:
            f.write(gen.message())


if __name__ == "__main__":
    main()
