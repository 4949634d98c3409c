#include "engine/hprim.h"

#include "engine/text_lines.h"
#include "platform/endofline.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "platform/texthelpers.h"

namespace {

constexpr int kHeaderLines = 12;
// Twelve header lines and at least two more line ends after them.
constexpr int kMinLines = 14;
constexpr int kTownStart = 6; // 0-based: the town starts at the 7th character of line 6

// Field k (from 1) between ";"; empty past the last one.
QString field(const QStringList &fields, int k)
{
    return k >= 1 && k <= fields.size() ? fields.at(k - 1) : QString();
}

QString trimmedField(const QStringList &fields, int k)
{
    return field(fields, k).trimmed();
}

QString convertedDate(const QString &date)
{
    // Dates of seven characters or fewer give an empty string without calling conformerdate; for
    // example, "1/2/99" becomes empty.
    return date.size() > 7 ? TextHelpers::conformerdate(date) : QString();
}

} // namespace

int hprim::LoadFromtexte(const QString &text)
{
    const QStringList lines = endofline::split(text);
    // Returning -1 here comes before any field is written, so the object keeps whatever it held.
    if (lines.size() < kMinLines)
        return -1;
    readPatient(lines);
    // Must run before checkDates: it sets fsecu and fdatedossier, which checkDates tests and
    // converts.
    readPractitioners(lines);
    readAddressing(lines);
    return checkDates();
}

int hprim::LoadFromFile(const QString &path)
{
    TextLineReader reader(path, TextEncoding::MacRoman);
    if (!reader.isOpen())
        return -1;
    QStringList lines;
    for (int i = 0; i < kHeaderLines; ++i)
        lines.append(reader.next().value_or(QString()));
    // The file is read a second time, whole, for fTexte. Failing here returns -1 before any field
    // is set.
    const auto bytes = files::readAll(path);
    if (!bytes)
        return -1;
    readPatient(lines);
    fsecu = lines.at(7);
    fdatedossier = lines.at(9);
    readAddressing(lines);
    fTexte = textcodec::decode(*bytes, TextEncoding::MacRoman);
    return checkDates();
}

void hprim::readPatient(const QStringList &lines)
{
    fcodepatient = lines.at(0);
    fnom = TextHelpers::MyUpperCase(lines.at(1));
    fprenom = TextHelpers::MyUpperCase(lines.at(2));
    fadresseligne1 = lines.at(3);
    fadresseligne2 = lines.at(4);
    const QString &town = lines.at(5);
    // The code is the text before the first space and the town starts at a fixed column; "75001
    // PARIS" gives "75001" and "PARIS".
    fcodepostal = town.section(u' ', 0, 0);
    fville = TextHelpers::MyUpperCase(town.mid(kTownStart));
    fnaissance = lines.at(6);
}

void hprim::readAddressing(const QStringList &lines)
{
    femetteur = lines.at(10).trimmed();
    fdestinataire = lines.at(11);
}

void hprim::readPractitioners(const QStringList &lines)
{
    const QStringList line8 = lines.at(7).split(u';');
    fsecu = field(line8, 1);
    static const QStringList kSexCodes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const QString sex = field(line8, 2);
    // Only an exact "1", "2" or "3" is kept; an empty part or " 1" with a space gives 3.
    fsexe = kSexCodes.contains(sex) ? sex.toInt() : 3;
    // The braces bind the four referent members by reference, so readPractitioner writes straight
    // into them.
    readPractitioner(lines, line8, 3, QStringLiteral("REFERENT : "),
                     {freferentnom, freferentprenom, freferentadeli, freferentrpps});

    const QStringList line9 = lines.at(8).split(u';');
    fnumdossier = field(line9, 1);
    readPractitioner(lines, line9, 2, QStringLiteral("PRESCRIPTEUR : "),
                     {fprescripteurnom, fprescripteurprenom, fprescripteuradeli, fprescripteurrpps});

    // Line 10 holds one or two ADICAP codes; a seventh part means two, and moves the signer one part on.
    fdatedossier = lines.at(9);
    const QStringList line10 = lines.at(9).split(u';');
    // With two codes, "date;c1;c2;surname;first;adeli;rpps" has seven parts and the surname is
    // part 4. With one code the line has six parts and the surname is part 3.
    const bool twoCodes = !field(line10, 7).isEmpty();
    const int offset = twoCodes ? 0 : -1;
    fadicap = twoCodes ? trimmedField(line10, 2) + u';' + trimmedField(line10, 3) : trimmedField(line10, 2);
    // When the line has no code, the labelled line is tried; if that is missing too, ExtractBlock
    // leaves fadicap empty.
    if (fadicap.isEmpty())
        ExtractBlock(lines, QStringLiteral("Adicap : "), fadicap);
    readPractitioner(lines, line10, 4 + offset, QStringLiteral("SIGNATAIRE : "),
                     {fsignatairenom, fsignataireprenom, fsignataireadeli, fsignatairerpps});
}

void hprim::readPractitioner(const QStringList &lines, const QStringList &fields, int surnameField,
                             const QString &label, Practitioner who)
{
    who.nom = field(fields, surnameField);
    // The surname is tested untrimmed, so a surname of spaces counts as present and the labelled
    // line is not searched.
    if (!who.nom.isEmpty()) {
        who.prenom = trimmedField(fields, surnameField + 1);
        who.adeli = trimmedField(fields, surnameField + 2);
        who.rpps = trimmedField(fields, surnameField + 3);
        return;
    }
    QString rest;
    // With no labelled line, rest is empty and all four parts come out empty.
    ExtractBlock(lines, label, rest);
    const QStringList labelled = rest.split(u';');
    who.nom = trimmedField(labelled, 1);
    who.prenom = trimmedField(labelled, 2);
    who.adeli = trimmedField(labelled, 3);
    who.rpps = trimmedField(labelled, 4);
}

int hprim::checkDates()
{
    // A missing "/" in either date, an empty date included, resets the identity. fdatedossier, the
    // practitioners, fnumdossier, fadicap and the addressing are left as read.
    if (fnaissance.contains(u'/') && fdatedossier.contains(u'/')) {
        // The file date line still carries its ";"-parts; the conversion reads only the date's numbers.
        fnaissance = convertedDate(fnaissance);
        fdatedossier = convertedDate(fdatedossier);
        return 0;
    }
    fcodepatient = fnom = fprenom = QStringLiteral("????");
    fadresseligne1.clear();
    fadresseligne2.clear();
    fcodepostal.clear();
    fville.clear();
    fnaissance.clear();
    fsecu.clear();
    return 1;
}

bool hprim::ExtractBlock(const QStringList &lines, const QString &key, QString &value)
{
    // The search starts at the second line, so the patient code is never matched. For the key
    // "Adicap : " in "x Adicap : AB12", at is 2 and the key's nine characters are skipped, giving
    // "AB12".
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype at = lines.at(i).indexOf(key, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            value = lines.at(i).mid(at + key.size());
            return true;
        }
    }
    value.clear();
    return false;
}
