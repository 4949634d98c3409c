/*
 * Tests of the MIME message parser. A parameterised suite compares each fixture sample's list of
 * parts and their decoded bytes with a Python oracle script. Single tests pin header reading and
 * folding, the date fallback, multipart splitting, alternative groups, limits under hostile input
 * and random damage. Others cover the length-then-copy accessors for C callers, the header and
 * part cursors, and unloading to a content file. Each test builds its own Email through
 * initFromEml, and the helpers keep going after a failed expectation so that one bad part does not
 * hide the rest.
 */
#include "mime_test_files.h"
#include "parseurMime2/email.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace zelkit::parser;
namespace fs = std::filesystem;

namespace {

// Every file in this folder, not only the named samples, is damaged and parsed by the
// random-damage test.
const fs::path kFixtures = fs::path(ZEL_FIXTURES_DIR) / "mime";
const fs::path kOracle = zeltest::testScript("parser_oracle.py");

std::string decoded(MailPart &part)
{
    std::string_view content;
    // A failing status is recorded, but the view is still copied so the caller can go on
    // comparing.
    EXPECT_EQ(part.getDecodedContent(content), 0);
    return std::string(content);
}

MailPart &partAt(Email &email, size_t index)
{
    MailPart *part = nullptr;
    // On a missing index the failure is recorded and a default part, shared by all calls, is
    // returned. Callers then read a real object instead of dereferencing null.
    EXPECT_EQ(email.getMailPartAt(index, part), 0);
    static MailPart none;
    return part ? *part : none;
}

std::string lowered(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string hex(std::string_view bytes)
{
    std::string out;
    char digits[3];
    for (const char c : bytes) {
        // Two digits and the NUL fill the three-byte buffer. The unsigned cast keeps a byte such
        // as 0xE9 from printing with sign-extended digits.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        out += digits;
    }
    return out;
}

std::string oracleLeaves(const fs::path &message)
{
    // Runs the interpreter at a fixed path, with the script and the message path in single quotes.
    const std::string command = "/usr/bin/python3 '" + kOracle.string() + "' '" + message.string() + "'";
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0. If popen failed, the loop is skipped and the output stays
    // empty.
    for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // A nonzero exit status fails the test. The && keeps a null pipe from ever reaching pclose.
    EXPECT_TRUE(pipe && pclose(pipe) == 0) << command;
    return out;
}

} // namespace

class ParserDifferential : public ::testing::TestWithParam<std::string> { };

TEST_P(ParserDifferential, ListsAndDecodesThePartsLikePythonEmail)
{
    const fs::path message = zeltest::mimeSamplePath(GetParam());
    Email email;
    ASSERT_EQ(email.initFromEml(zeltest::readFile(message)), 0);
    std::ostringstream leaves;
    // Builds one line per part, "type<TAB>hex bytes", which must match the oracle's output byte
    // for byte.
    for (size_t i = 0; i < email.getNumberOfPart(); ++i) {
        MailPart &part = partAt(email, i);
        // The type is lowercased, so the case used in a message's header does not count.
        const std::string type = lowered(part.getContentType());
        // An embedded message is compared by type only, with "-" in place of its content.
        leaves << type << '\t' << (type == "message/rfc822" ? "-" : hex(decoded(part))) << '\n';
    }
    EXPECT_EQ(leaves.str(), oracleLeaves(message));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParserDifferential,
    ::testing::ValuesIn(zeltest::kMimeSamples),
    [](const auto &info) { return zeltest::mimeSampleTestName(info.param); });

TEST(Email, ReadsTheMainHeaderFields)
{
    Email email;
    // The leading blank lines, the mixed-case field names, the folded lines and the line without a
    // colon are all part of what is checked below.
    ASSERT_EQ(email.initFromEml("\r\n\r\nFrom: =?iso-8859-1?Q?Andr=E9?= <a@x.fr>\r\n"
                                "TO: b@y.fr\r\ncc: c@z.fr\r\nBcc: d@z.fr\r\n"
                                "Subject: Hello\r\n\tWorld\r\n"
                                "Reply-To: =?utf-8?Q?broken <r@x.fr>\r\n"
                                "Date: Tue, 3 Mar 2009 14:05:06 +0100\r\n"
                                "X-ZELVARON: 1\r\n"
                                "Received: x\r\n  y\r\nno colon here\r\n\r\nbody"),
              0);
    // The Q-encoded word is decoded into Latin-1, so "=E9" becomes the byte 0xE9.
    EXPECT_EQ(email.getEmailFrom(), "Andr\xE9 <a@x.fr>");
    EXPECT_EQ(email.getEmailTo(), "b@y.fr");
    EXPECT_EQ(email.getEmailCC(), "c@z.fr");
    EXPECT_EQ(email.getEmailBCC(), "d@z.fr");
    // The folded subject is joined, and the CRLF with its tab reads as one space.
    EXPECT_EQ(email.getSubject(), "Hello World");
    EXPECT_EQ(email.getReplyTo(), "=?utf-8?Q?broken <r@x.fr>"); // a word without end stays as it came
    // 14:05:06 at +0100 is 13:05:06 UTC on 3 March 2009, which is 1236085506 seconds since the
    // epoch.
    EXPECT_EQ(email.getDateEmail(), 1236085506);
    EXPECT_EQ(email.getTypeEmail(), 1);
    EXPECT_TRUE(email.isSaveNeeded());
    // Ten entries: the eight named fields, the folded Received line and the line without a colon.
    // The leading blank lines add none.
    ASSERT_EQ(email.getNumberOfHeader(), 10u);
    std::string_view line;
    EXPECT_EQ(email.getHeaderAt(8, line), 0);
    // The CRLF is removed but both spaces of the continuation are kept.
    EXPECT_EQ(line, "Received: x  y");
    EXPECT_EQ(email.getHeaderAt(9, line), 0);
    EXPECT_EQ(line, "no colon here");
    // Index 10 is one past the last entry.
    EXPECT_EQ(email.getHeaderAt(10, line), kEmailNoSuchEntry);
    EXPECT_EQ(email.getEncodedContent(), "body");
}

TEST(Email, AnUnreadableDateBecomesTheFixedOne)
{
    // With UTC as the zone, the fallback date gives the same seconds on any machine. The zone is
    // unset again at the end.
    setenv("TZ", "UTC0", 1);
    tzset();
    Email email;
    ASSERT_EQ(email.initFromEml("Date: sometime\r\nSubject: x\r\n\r\nbody"), 0);
    EXPECT_EQ(email.getDateEmail(), 949366861); // Mon, 01 Feb 2000 01:01:01
    unsetenv("TZ");
    tzset();
}

TEST(Email, LineEndsOfEveryKind)
{
    // LF alone, and LF in the header with a CR further in the body: the header is read line by line in both.
    for (const std::string text : { "Subject: a\nX: b\n\nline\nline\n", "Subject: a\nX: b\n\nline\r\nline\n" }) {
        Email email;
        ASSERT_EQ(email.initFromEml(text), 0);
        EXPECT_EQ(email.getSubject(), "a");
        EXPECT_EQ(email.getNumberOfHeader(), 2u);
        EXPECT_EQ(email.getEncodedContent().substr(0, 4), "line");
    }
}

TEST(Email, JoinsAtMost99ContinuationLines)
{
    std::string text = "Subject: 0";
    // Builds a subject with 100 continuation lines, " 1" to " 100".
    for (int i = 1; i <= 100; ++i)
        text += "\r\n " + std::to_string(i);
    Email email;
    ASSERT_EQ(email.initFromEml(text + "\r\n\r\nbody"), 0);
    // Continuation 99 is the last one joined into the subject.
    EXPECT_EQ(email.getSubject().substr(email.getSubject().size() - 5), "98 99");
    // The 100th continuation is not dropped: it is the second header entry.
    EXPECT_EQ(email.getNumberOfHeader(), 2u);
}

TEST(Email, MultipartWithoutBoundaryValueFails)
{
    // An empty boundary, a missing one, and a quoted empty one.
    for (const std::string type : { "multipart/mixed; boundary=", "multipart/mixed; charset=x", "multipart/mixed; boundary=\"\"" }) {
        Email email;
        EXPECT_EQ(email.initFromEml("Subject: s\r\nContent-Type: " + type + "\r\n\r\n--b\r\n\r\nx\r\n--b--"),
                  kEmailNoBoundary)
            << type;
        EXPECT_EQ(email.getLastError(), kEmailNoBoundary);
        // The header is still read before the failure, but no part is kept.
        EXPECT_EQ(email.getSubject(), "s");
        MailPart *part = nullptr;
        EXPECT_EQ(email.getMailPartAt(0, part), kEmailNoSuchEntry);
        EXPECT_EQ(part, nullptr);
    }
}

TEST(Email, MixedMessageCountsItsAttachments)
{
    Email email;
    // The preamble before the first delimiter does not become a part.
    ASSERT_EQ(email.initFromEml("Content-Type: multipart/mixed; boundary=\"sep\"\r\n\r\n"
                                "preamble\r\n--sep\r\nContent-Type: text/plain\r\n\r\ntext\r\n"
                                "--sep\r\nContent-Disposition: attachment; filename=a.pdf\r\n\r\nA\r\n"
                                "--sep\r\nContent-Disposition: INLINE; filename=b.png\r\n\r\nB\r\n--sep--\r\n"),
              0);
    ASSERT_EQ(email.getNumberOfPart(), 3u);
    // Both the "attachment" part and the "INLINE" part with a file name count, but the text part
    // does not.
    EXPECT_EQ(email.getNumberOfPj(), 2u);
    EXPECT_EQ(decoded(partAt(email, 0)), "text");
    EXPECT_EQ(partAt(email, 2).getFileName(), "b.png");
}

TEST(Email, LastPartWithoutClosingDelimiter)
{
    const std::string head = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nfirst\r\n--b\r\n";
    Email email;
    // "long enough" is 11 bytes after the unclosed delimiter and is kept as a second part.
    ASSERT_EQ(email.initFromEml(head + "\r\nlong enough"), 0);
    ASSERT_EQ(email.getNumberOfPart(), 2u);
    EXPECT_EQ(decoded(partAt(email, 1)), "long enough");
    // The same Email is reused. "short", 5 bytes, is dropped, and the earlier parse's parts do not
    // remain.
    ASSERT_EQ(email.initFromEml(head + "\r\nshort"), 0);
    EXPECT_EQ(email.getNumberOfPart(), 1u);
}

TEST(Email, AlternativeGroupIsOneEntryWithItsViews)
{
    Email email;
    ASSERT_EQ(email.initFromEml("Content-Type: multipart/alternative; boundary=alt\r\n\r\n"
                                "--alt\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
                                "--alt\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
                                "--alt\r\nContent-Type: text/enriched\r\n\r\nrich\r\n--alt--\r\n"),
              0);
    // The three views form one entry: the plain text is the part, and the others hang off it.
    ASSERT_EQ(email.getNumberOfPart(), 1u);
    MailPart &first = partAt(email, 0);
    EXPECT_EQ(decoded(first), "plain");
    // The HTML and enriched views follow in message order.
    ASSERT_EQ(first.getNumberOfAlternativeView(), 2u);
    EXPECT_EQ(decoded(*first.getAlternativeViewAt(0)), "<p>html</p>");
    EXPECT_EQ(first.getAlternativeViewAt(1)->getContentType(), "text/enriched");
}

TEST(Email, EmptyBodyIsOneEmptyPart)
{
    Email email;
    ASSERT_EQ(email.initFromEml("Subject: nothing\r\n\r\n"), 0);
    ASSERT_EQ(email.getNumberOfPart(), 1u);
    EXPECT_EQ(decoded(partAt(email, 0)), "");
    EXPECT_EQ(email.getNumberOfPj(), 0u);
    // An empty text is refused outright, unlike an empty body.
    EXPECT_EQ(email.initFromEml(""), kEmailNoText);
}

TEST(Email, PartsCanBeAddedAndRemoved)
{
    Email email;
    ASSERT_EQ(email.initFromEml("Content-Type: text/plain\r\n\r\none"), 0);
    MailPart extra;
    extra.setContentType("image/png");
    email.addMailPart(extra);
    ASSERT_EQ(email.getNumberOfPart(), 2u);
    // Removing by pointer shifts the added part to index 0.
    email.removeMailPart(&partAt(email, 0));
    ASSERT_EQ(email.getNumberOfPart(), 1u);
    EXPECT_EQ(partAt(email, 0).getContentType(), "image/png");
    // An index past the end changes nothing.
    email.removeMailPart(5);
    // The braces select the index overload, since a plain 0 is also a null pointer constant and
    // the call would be ambiguous.
    email.removeMailPart(size_t { 0 });
    EXPECT_EQ(email.getNumberOfPart(), 0u);
}

TEST(Email, HostileNestingAndCountsAreBounded)
{
    // 5000 levels of nested multiparts, then a million empty parts: both end quickly, with bounded lists.
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested += "--b\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
    Email deep;
    ASSERT_EQ(deep.initFromEml("Content-Type: multipart/mixed; boundary=b\r\n\r\n" + nested + "--b\r\n\r\nleaf\r\n"),
              0);
    // Whatever the nesting yields, the list stays at 10000 entries at most.
    EXPECT_LE(deep.getNumberOfPart(), 10000u);

    std::string many = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < 1000000; ++i)
        many += "--b\r\n\r\nx\r\n";
    Email wide;
    ASSERT_EQ(wide.initFromEml(many), 0);
    // A million parts are cut to exactly 10000.
    EXPECT_EQ(wide.getNumberOfPart(), 10000u);
}

TEST(Email, RandomDamageNeverBreaksTheParser)
{
    // The fixed seed makes every run damage the files in the same way, so a failure can be
    // replayed.
    std::mt19937 random(11);
    for (const auto &entry : fs::directory_iterator(kFixtures)) {
        const std::string original = zeltest::readFile(entry.path());
        for (int round = 0; round < 200; ++round) {
            std::string text = original;
            // Up to eight edits per round, stopping early if the text has been erased to nothing.
            for (int cut = 0; cut < 8; ++cut) {
                if (text.empty())
                    break;
                const size_t at = random() % text.size();
                switch (random() % 3) {
                case 0: text[at] = static_cast<char>(random()); break;
                case 1: text.erase(at, random() % 40); break;
                // Inserts 1 to 3 copies of one of the eight characters that delimit lines,
                // boundaries, parameters and encoded words.
                default: text.insert(at, std::string(1 + random() % 3, "\r\n-=\"?;:"[random() % 8])); break;
                }
            }
            Email email;
            // The status is ignored. The only demands are that parsing returns and that no decoded
            // part grows beyond the damaged input.
            email.initFromEml(text);
            for (size_t i = 0; i < email.getNumberOfPart(); ++i) {
                std::string_view content;
                partAt(email, i).getDecodedContent(content);
                EXPECT_LE(content.size(), text.size());
            }
        }
    }
}

namespace {

// A text of the message as a C caller takes it: its length first, then a copy into a buffer one byte longer.
struct HandedText
{
    const char *what;
    // Gives the length of the text, which excludes its NUL.
    std::function<std::size_t(Email &)> length;
    // Copies the text with its NUL into the buffer and returns a status.
    std::function<int(Email &, char *)> copy;
    std::string expected;
};

// The copy, checked to end with its NUL exactly at the length given.
std::string copied(Email &email, const HandedText &text)
{
    const std::size_t length = text.length(email);
    // Eight spare '#' bytes after the length show a copy that runs past its NUL.
    std::string buffer(length + 8, '#');
    EXPECT_EQ(text.copy(email, buffer.data()), 0) << text.what;
    // The NUL must sit exactly at the reported length.
    EXPECT_EQ(buffer[length], '\0') << text.what;
    return buffer.substr(0, length);
}

// Six named fields that the handed-out texts below are checked against.
const std::string kHeaderFields = "From: a@x.fr\r\nTo: b@y.fr\r\nCc: c@z.fr\r\nBcc: d@z.fr\r\nSubject: Bilan\r\n"
                                  "Reply-To: r@z.fr\r\n";

} // namespace

TEST(Email, TextsAreHandedOutByLengthThenCopy)
{
    const std::string text = kHeaderFields + "\r\nCorps";
    Email email;
    ASSERT_EQ(email.initFromEml(text), 0);
    // The file stem, patient name and acknowledgement are set by hand, since the parse does not
    // give them.
    email.setNomFichier("Entree");
    email.setNomPatient("DUPONT");
    email.setMessageAccuse("Message lu");
    // Each row pairs a length accessor with its copy accessor. Some length names end in Size
    // rather than Lenght.
    const HandedText texts[] = {
        {"From", &Email::getEmailFromLenght, [](Email &e, char *d) { return e.getEmailFrom(d); }, "a@x.fr"},
        {"To", &Email::getEmailToLenght, [](Email &e, char *d) { return e.getEmailTo(d); }, "b@y.fr"},
        {"Cc", &Email::getEmailCCSize, [](Email &e, char *d) { return e.getEmailCC(d); }, "c@z.fr"},
        {"Bcc", &Email::getEmailBCCSize, [](Email &e, char *d) { return e.getEmailBCC(d); }, "d@z.fr"},
        {"Subject", &Email::getSubjectLenght, [](Email &e, char *d) { return e.getSubject(d); }, "Bilan"},
        {"Reply-To", &Email::getReplyToLenght, [](Email &e, char *d) { return e.getReplyTo(d); }, "r@z.fr"},
        {"raw message", &Email::getMailContentLenght, [](Email &e, char *d) { return e.getMailContent(d); }, text},
        {"body", &Email::getEncodedContentLenght, [](Email &e, char *d) { return e.getEncodedContent(d); }, "Corps"},
        {"file stem", &Email::getNomFichierLenght, [](Email &e, char *d) { return e.getNomFichier(d); }, "Entree"},
        {"other header", &Email::getOtherHeaderLenght, [](Email &e, char *d) { return e.getOtherHeader(d); }, ""},
    };
    for (const HandedText &handed : texts) {
        EXPECT_EQ(copied(email, handed), handed.expected) << handed.what;
        // Every copy accessor refuses a null buffer with the same status.
        EXPECT_EQ(handed.copy(email, nullptr), kEmailNoBuffer) << handed.what;
    }

    // Fields of a fixed width take a buffer of that width.
    char field[256];
    EXPECT_EQ(email.getNomPatient(field), 0);
    EXPECT_STREQ(field, "DUPONT");
    EXPECT_EQ(email.getIDUnique(field), 0);
    // The copied identifier must equal what the accessor without a buffer returns.
    EXPECT_EQ(field, email.getIDUnique());
    for (const int status : {email.getNomPatient(nullptr), email.getVille(nullptr), email.getIDUnique(nullptr),
                             email.getContentFileName(nullptr), email.getMessageAccuse(nullptr)})
        EXPECT_EQ(status, kEmailNoBuffer);
    // The acknowledgement's length counts its NUL.
    EXPECT_EQ(email.getMessageAccuseLenght(), 11u);

    // The basic header exists once the message has been generated.
    EXPECT_EQ(email.getBasicHeader(field), kEmailNoBasicHeader);
    ASSERT_EQ(email.generateEml(), 0);
    // The reported length excludes the NUL, so one byte is added for it.
    std::string header(email.getBasicHeaderLenght() + 1, '#');
    EXPECT_EQ(email.getBasicHeader(header.data()), 0);
    EXPECT_EQ(header.c_str(), email.getBasicHeader());
    // A null buffer gives kEmailNoBasicHeader here, not kEmailNoBuffer.
    EXPECT_EQ(email.getBasicHeader(nullptr), kEmailNoBasicHeader);
}

TEST(Email, CursorsWalkTheHeaderLinesAndTheParts)
{
    Email email;
    ASSERT_EQ(email.initFromEml("Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                "--b\r\nContent-Type: text/plain\r\n\r\nun\r\n"
                                "--b\r\nContent-Type: text/html\r\n\r\ndeux\r\n"
                                "--b\r\nContent-Type: image/png\r\n\r\ntrois\r\n--b--\r\n"),
              0);
    std::string_view line;
    std::vector<std::string> lines;
    // Walks the header lines until a call returns a nonzero status.
    for (int status = email.getFirstHeader(line); status == 0; status = email.getNextHeader(line))
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Subject: s", "Content-Type: multipart/mixed; boundary=b"}));
    EXPECT_EQ(email.getNextHeader(line), kEmailNoSuchEntry); // past the last, it stays past
    ASSERT_EQ(email.getLastHeader(line), 0);
    EXPECT_EQ(line, "Content-Type: multipart/mixed; boundary=b");

    // Right after a parse, the next part is the first.
    MailPart *part = nullptr;
    std::vector<std::string> types;
    for (int status = email.getNextPart(part); status == 0; status = email.getNextPart(part))
        types.push_back(part->getContentType());
    EXPECT_EQ(types, (std::vector<std::string>{"text/plain", "text/html", "image/png"}));
    EXPECT_EQ(email.getNextPart(part), kEmailNoSuchEntry);
    // The part pointer is reset to null when nothing is left.
    EXPECT_EQ(part, nullptr);
    ASSERT_EQ(email.getFirstPart(part), 0);
    EXPECT_EQ(part->getContentType(), "text/plain");
    ASSERT_EQ(email.getLastPart(part), 0);
    EXPECT_EQ(part->getContentType(), "image/png");
    ASSERT_EQ(email.getFirstPart(part), 0);
    // getFirstPart resets the cursor, so the next part is the second one.
    ASSERT_EQ(email.getNextPart(part), 0);
    EXPECT_EQ(part->getContentType(), "text/html");

    // Copies belong to the caller: changing one leaves the message's part as it was.
    std::unique_ptr<MailPart> copy = email.getCopyNextPart();
    ASSERT_TRUE(copy);
    copy->setContentType("application/pdf");
    EXPECT_EQ(partAt(email, 2).getContentType(), "image/png");
    // The cursor is now past the last part.
    EXPECT_EQ(email.getCopyNextPart(), nullptr);
    EXPECT_EQ(email.getCopyFirstPart()->getContentType(), "text/plain");
    EXPECT_EQ(email.getCopyLastPart()->getContentType(), "image/png");
    EXPECT_EQ(email.getCopyMailPartAt(1)->getContentType(), "text/html");
    // Index 3 is one past the last part.
    EXPECT_EQ(email.getCopyMailPartAt(3), nullptr);

    // A message that holds nothing has no line and no part to give.
    Email empty;
    // A default Email has neither header lines nor parts.
    EXPECT_EQ(empty.getFirstHeader(line), kEmailNoSuchEntry);
    EXPECT_EQ(empty.getLastHeader(line), kEmailNoSuchEntry);
    EXPECT_EQ(empty.getFirstPart(part), kEmailNoSuchEntry);
    EXPECT_EQ(empty.getLastPart(part), kEmailNoSuchEntry);
    EXPECT_EQ(empty.getCopyFirstPart(), nullptr);
}

TEST(Email, UnloadAllStoresTheChangeAndReadsTheMessageBack)
{
    zeltest::TempDir dir;
    const std::string text = "Subject: Bilan\r\n\r\nCorps du message";
    Email email;
    ASSERT_EQ(email.initFromEml(text), 0);

    // Without a content file it cannot be stored: it keeps everything.
    EXPECT_EQ(email.unloadAll(), kEmailNoContentFile);
    EXPECT_EQ(email.getMailContent(), text);

    // The content file is written in the work folder and named from the mailbox name:
    // "Entree0.abx" here.
    email.setWorkFolder(dir.folder());
    email.setNomBal("Entree");
    ASSERT_EQ(email.unloadAll(), 0);
    // The raw text is released from memory once stored.
    EXPECT_EQ(email.getMailContent(), "");
    EXPECT_FALSE(email.isSaveNeeded());
    // The length now comes from the file while the text in memory stays empty.
    EXPECT_EQ(email.getMailContentLenght(), text.size()); // read back from the content file
    EXPECT_EQ(email.getNumberOfPart(), 1u);
    // The part list and its decoded content survive the unload.
    EXPECT_EQ(decoded(partAt(email, 0)), "Corps du message");
    EXPECT_EQ(zeltest::readFile(dir.path() / "Entree0.abx").size(), 14 + 256 + text.size());
}
