/*
 * Checks how Email recognises an HPRIM text in the first part of a parsed message. It covers the
 * end markers that make the text complete, the markers appended when they are missing, and the
 * patient fields read from the twelve header lines. A Reply-To address from the network lets a
 * text without markers count. The last tests cover the field setters' limits and how Email
 * forwards type, decryption and encryption to an EmailCryptUtils hook.
 */
#include "parseurMime2/email.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelkit::parser;

namespace {

// A patient header of 12 lines as the composer writes it, then a result text.
std::string hprimText(std::vector<std::string> lines = {})
{
    // Indexes matter: 1 holds the name, 5 the postal code and city, 6 the birth date, 9 the exam
    // date, and 10 and 11 identifiers after a dotted prefix.
    std::vector<std::string> header = { "0012345",        "DUPONT   ",      "Marie",
                                        "12 rue des Lilas", "",             "75012 PARIS",
                                        "01/02/1960",     "260017512345678", "id-42",
                                        "03/03/2009",     ".......... cabinet.109", ".......... dr.lefevre" };
    // An empty override keeps the default line, so this helper cannot blank out a line.
    for (size_t i = 0; i < lines.size() && i < header.size(); ++i)
        if (!lines[i].empty())
            header[i] = lines[i];
    std::string text;
    for (const std::string &line : header)
        text += line + "\r\n";
    return text + "Glycemie : 0,95 g/l\r\n";
}

std::string firstPartText(Email &email)
{
    MailPart *part = nullptr;
    EXPECT_EQ(email.getMailPartAt(0, part), 0);
    std::string_view content;
    EXPECT_EQ(part->getDecodedContent(content), 0);
    return std::string(content);
}

// Returns the Email by value, so the tests rely on it being copyable or movable.
Email parsed(const std::string &message)
{
    Email email;
    EXPECT_EQ(email.initFromEml(message), 0);
    return email;
}

std::string plainMessage(const std::string &body, const std::string &replyTo = "x@example.fr")
{
    return "Reply-To: " + replyTo + "\r\nContent-Type: text/plain\r\n\r\n" + body;
}

} // namespace

TEST(ParserHprim, ReadsThePatientFieldsOfACompleteText)
{
    // Both spellings count: FIN in either case, and FINFICHIER with or without a blank.
    for (const std::string markers : { "****FIN****\r\n****FINFICHIER****\r\n", "****fin****\r\n****FIN FICHIER****\r\n" }) {
        Email email = parsed(plainMessage(hprimText() + markers));
        EXPECT_EQ(email.getEnteteHprim(), kHprimComplete);
        // Trailing blanks of the name line are trimmed.
        EXPECT_EQ(email.getNomPatient(), "DUPONT");
        EXPECT_EQ(email.getPrenomPatient(), "Marie");
        EXPECT_EQ(email.getCp(), "75012");
        EXPECT_EQ(email.getVille(), "PARIS");
        EXPECT_EQ(email.getDateNaissancePatient(), "01/02/1960");
        EXPECT_EQ(email.getDateExam(), "03/03/2009");
        EXPECT_EQ(email.getIDLigne11(), "cabinet.109");
        EXPECT_EQ(email.getIDLigne12(), "dr.lefevre");
        // A complete text is left unchanged.
        EXPECT_EQ(firstPartText(email), hprimText() + markers);
    }
}

TEST(ParserHprim, CompletesMissingEndMarkers)
{
    // A FIN marker with no line end yields kHprimWithoutFileEnd, and the body gets CRLF plus the
    // FINFICHIER line; checking the completed text then reports it complete.
    Email fileEnd = parsed(plainMessage(hprimText() + "****FIN****"));
    EXPECT_EQ(fileEnd.getEnteteHprim(), kHprimWithoutFileEnd);
    EXPECT_EQ(firstPartText(fileEnd), hprimText() + "****FIN****\r\n****FINFICHIER****\r\n");
    EXPECT_EQ(fileEnd.checkIfHPRIM(firstPartText(fileEnd)), kHprimComplete);

    // No markers, but the Reply-To comes from the network: both markers are appended after a CRLF
    // and the fields are still read.
    Email network = parsed(plainMessage(hprimText() + "fin", "Labo <resultats@zelvaron.fr>"));
    EXPECT_EQ(network.getEnteteHprim(), kHprimFromNetwork);
    EXPECT_EQ(firstPartText(network), hprimText() + "fin\r\n****FIN****\r\n****FINFICHIER****\r\n");
    EXPECT_EQ(network.getNomPatient(), "DUPONT");

    // Without markers or a network address the text stays as it came and no field is read.
    Email other = parsed(plainMessage(hprimText()));
    EXPECT_EQ(other.getEnteteHprim(), kNotHprim);
    EXPECT_EQ(firstPartText(other), hprimText());
    EXPECT_EQ(other.getNomPatient(), "");
}

TEST(ParserHprim, OnlyTheFirstPartOfTheListIsCompletedAndOnlyWhenItIsText)
{
    // Here the PDF is first in the part list, although in MIME order the alternative group comes
    // first.
    const std::string pdfFirst = "Reply-To: labo@ZELVARON.fr\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n"
                                 "--m\r\nContent-Type: multipart/alternative; boundary=a\r\n\r\n"
                                 "--a\r\nContent-Type: text/plain\r\n\r\ntexte\r\n--a--\r\n"
                                 "--m\r\nContent-Type: application/pdf; name=r.pdf\r\n\r\n%PDF\r\n--m--\r\n";
    // The markers would corrupt the document: it is left as it came.
    Email pdf = parsed(pdfFirst);
    EXPECT_EQ(pdf.getEnteteHprim(), kNotHprim);
    EXPECT_EQ(firstPartText(pdf), "%PDF");

    // The type "Text/Plain" still counts as text, and the upper-case domain in the Reply-To still
    // counts as network.
    Email text = parsed("Reply-To: labo@ZELVARON.fr\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n"
                        "--m\r\nContent-Type: Text/Plain\r\n\r\ntexte\r\n"
                        "--m\r\nContent-Type: application/pdf; name=r.pdf\r\n\r\n%PDF\r\n--m--\r\n");
    EXPECT_EQ(text.getEnteteHprim(), kHprimFromNetwork);
    EXPECT_EQ(firstPartText(text), "texte\r\n****FIN****\r\n****FINFICHIER****\r\n");
}

TEST(ParserHprim, LinesOutsideTheirLimitsAreLeftOut)
{
    const std::string end = "****FIN****\r\n****FINFICHIER****\r\n";
    // A 7-character city line loses both postal code and city, 11-character dates are rejected,
    // and an ID line without the dotted prefix gives an empty field while the other ID line is
    // still read.
    Email shortLines = parsed(plainMessage(hprimText({ "", "", "", "", "", "75012 P", "01/02/19600", "", "",
                                                       "03/03/20090", "short", "" }) + end));
    EXPECT_EQ(shortLines.getCp(), "");
    EXPECT_EQ(shortLines.getVille(), "");
    EXPECT_EQ(shortLines.getDateNaissancePatient(), "");
    EXPECT_EQ(shortLines.getDateExam(), "");
    EXPECT_EQ(shortLines.getIDLigne11(), "");
    EXPECT_EQ(shortLines.getIDLigne12(), "dr.lefevre");

    // A 300-character name line makes the whole text not HPRIM, even with both markers present.
    Email longLine = parsed(plainMessage(hprimText({ "", std::string(300, 'X') }) + end));
    EXPECT_EQ(longLine.getEnteteHprim(), kNotHprim);
    EXPECT_EQ(longLine.getNomPatient(), "");
    EXPECT_EQ(longLine.getCp(), "");

    // Fewer than 10 bytes after the first line's CR: nothing is read.
    Email tiny = parsed(plainMessage("x\n****FIN****\n****FINFICHIER****\r\nDUPONT"));
    EXPECT_EQ(tiny.getEnteteHprim(), kHprimComplete);
    EXPECT_EQ(tiny.getNomPatient(), "");
}

TEST(ParserHprim, FieldSettersKeepTheirLimits)
{
    Email email;
    // Six characters exceed the postal code limit, and the rejected value is not stored.
    EXPECT_EQ(email.setCp("123456"), kEmailFieldTooLong);
    EXPECT_EQ(email.getCp(), "");
    EXPECT_EQ(email.setCp("12345"), 0);
    // A name made only of blanks is trimmed to empty.
    EXPECT_EQ(email.setNomPatient("   "), 0);
    EXPECT_EQ(email.getNomPatient(), "");
    email.setMessageAccuse("lu");
    // An empty acknowledgement message leaves the previous one in place.
    email.setMessageAccuse("");
    EXPECT_EQ(email.getMessageAccuse(), "lu");
}

namespace {

class FakeCrypt : public EmailCryptUtils
{
public:
    void setEmail(Email &email) override { given = &email; }
    void getTypeEmail(int16_t &t) override { t = type; }
    int isDecrypted() override { return decrypted ? 0 : 1; }
    // Stores the type it was given and returns -77, so the test can see that the hook's result is
    // passed through.
    int crypt(int16_t t) override
    {
        cryptedAs = t;
        return -77;
    }
    Email *given = nullptr;
    int16_t type = 0;
    bool decrypted = false;
    int16_t cryptedAs = 0;
};

} // namespace

TEST(ParserHprim, TheCryptHookDecidesTypeAndDecryption)
{
    Email email = parsed(plainMessage("texte"));
    FakeCrypt hook;
    hook.type = 3;
    hook.decrypted = true;
    // Attaching the hook calls its setEmail with this email.
    EXPECT_EQ(email.setEmailCryptUtils(&hook), 0);
    EXPECT_EQ(hook.given, &email);
    EXPECT_EQ(email.getTypeEmail(), 3);
    EXPECT_TRUE(email.isDecrypted());
    EXPECT_EQ(email.crypt(1), -77);
    EXPECT_EQ(hook.cryptedAs, 1);
    // After crypt the email reports the type it was encrypted as, although the hook still reports
    // 3.
    EXPECT_EQ(email.getTypeEmail(), 1);

    Email empty;
    EXPECT_EQ(empty.setEmailCryptUtils(&hook), 0);
    // An email with no part returns 0 from crypt, not the hook's -77.
    EXPECT_EQ(empty.crypt(2), 0);
}
