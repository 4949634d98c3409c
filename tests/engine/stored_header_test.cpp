/*
 * Tests how gestionmail::readBrutheader fills the correspondent, subject, copies, type and date of
 * one stored message. For received mail these come from the brut.txt header in the message
 * directory; for a composed message they come from its infos2.rdb database. The fixture builds the
 * four folder directories in a temporary directory, and each test writes message directories under
 * them before reading. Across tests, Trash and Sent give either kind of result depending on what
 * the directory holds. The static helpers Myparsedate, Isnumber, isalpha and moistonum, which
 * check header dates, are tested on their own.
 */
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using qtest::qpath;

// Expected date when neither the Date header nor the leading digits of the message id give a valid
// day; it must equal the default clock of EngineWorld.
const QDate kToday(2012, 3, 5);

// Holds the six values readBrutheader writes through its reference parameters, so one read can be
// checked field by field.
struct Header
{
    QString dest, subject, cc, bcc;
    int type = 0;
    QDate date;
};

// A user folder with its four folders, and an engine whose clock reads 5 March 2012.
class StoredHeader : public ::testing::Test
{
protected:
    StoredHeader() : engine(world.services())
    {
        for (int folder = 1; folder <= userfolder::kFolderCount; ++folder) {
            const fs::path path = dir.path() / userfolder::folderName(folder).toStdString();
            fs::create_directories(path);
            engine.fclasseurs[folder] = qpath(path);
        }
    }

    // Creates the directory named by id under the folder's path and writes brut.txt only for a
    // non-empty source, so an empty source gives a directory with neither a raw file nor a
    // database.
    QString message(int folder, const std::string &id, const std::string &source) const
    {
        const fs::path path = fs::path(engine.fclasseurs[folder].toStdString()) / id;
        fs::create_directories(path);
        if (!source.empty())
            zeltest::writeFile(path / "brut.txt", source);
        return qpath(path);
    }

    Header read(int folder, const QString &messageDir, int type = 0)
    {
        // Every field starts with a marker value ("x", 1 January 1999) so a field that
        // readBrutheader leaves untouched shows up in the comparison; type starts at the caller's
        // code, which must survive when no type header is found.
        Header header{"x", "x", "x", "x", type, QDate(1999, 1, 1)};
        // readBrutheader is expected to report success for every message here, including one with
        // neither source nor database.
        EXPECT_TRUE(engine.readBrutheader(messageDir, folder, header.dest, header.subject, header.cc, header.bcc,
                                          header.type, header.date));
        return header;
    }

    // Message directories stay in the temporary directory for the whole test, so each call within
    // one test needs its own id; the default id also spells 3 February 2012 for the date fallback.
    Header readSource(int folder, const std::string &source, const std::string &id = "20120203-101112-1000")
    {
        return read(folder, message(folder, id, source));
    }

    zeltest::TempDir dir;
    EngineWorld world;
    gestionmail engine;
};

TEST_F(StoredHeader, CorrespondentOfReceivedMailIsWhoWroteIt)
{
    const struct
    {
        const char *header;
        const char *dest;
    } cases[] = {
        {"Reply-To: Jean Dupont <jean@x.fr>\r\nFrom: Autre <autre@x.fr>\r\n", "Jean Dupont"},
        {"Reply-To: jean@x.fr\r\n", "jean"},
        {"Reply-To: <jean@x.fr>\r\n", "<jean@x.fr>"},
        // Without a Reply-To value the author's display name, or his address, names the message.
        {"From: Marie Curie <marie@x.fr>\r\n", "Marie Curie"},
        {"From: marie@x.fr\r\n", "marie@x.fr"},
        {"Reply-To:\r\nFrom: Marie <marie@x.fr>\r\n", "Marie"},
        // Display names are decoded, unquoted and read whole when folded.
        {"From: =?utf-8?q?Clinique_Sainte-H=C3=A9l=C3=A8ne?=\r\n <c@x.fr>\r\n", "Clinique Sainte-Hélène"},
        {"From: \"Dupont, Jean: cardiologue\" <j@x.fr>\r\n", "Dupont, Jean: cardiologue"},
        {"Reply-To: =?iso-8859-1?Q?Jos=E9?= <jose@x.fr>\r\n", "José"},
        {"Subject: rien\r\n", "???"},
        // The recipient does not name received mail.
        {"To: moi@x.fr\r\n", "???"},
    };
    // n gives each case its own id, from ...-1000 to ...-1010, so no case reads another's
    // brut.txt.
    int n = 0;
    for (const auto &c : cases) {
        // A blank line and a body follow each header, so the reader must stop at the end of the
        // header.
        const Header header = readSource(userfolder::kInbox, std::string(c.header) + "\r\nbody\r\n",
                                         "20120203-101112-" + std::to_string(1000 + n++));
        EXPECT_EQ(header.dest, QString::fromUtf8(c.dest)) << c.header;
    }
    // A Sent message with a brut.txt is named by its Reply-To, as received mail is, and not by its
    // To.
    EXPECT_EQ(readSource(userfolder::kSent, "Reply-To: Jean <j@x.fr>\r\nTo: b@x.fr\r\n\r\n").dest, "Jean");
}

TEST_F(StoredHeader, ReceivedMailInTheTrashIsNamedByWhoWroteIt)
{
    EXPECT_EQ(readSource(userfolder::kTrash, "Reply-To: Jean <jean@x.fr>\r\nTo: moi@x.fr\r\n\r\n").dest, "Jean");
    // The id differs from the first call's so this message gets a directory of its own.
    EXPECT_EQ(readSource(userfolder::kTrash, "From: Marie Curie <marie@x.fr>\r\nTo: moi@x.fr\r\n\r\n",
                         "20120203-101112-1001")
                  .dest,
              "Marie Curie");
}

// The subject's folded line is joined to it by one blank, an empty later Cc does not clear the
// first Cc value, and a Subject or X-SMZEL after the blank line belongs to the body and is
// ignored.
TEST_F(StoredHeader, SubjectCopiesAndType)
{
    const Header header = readSource(userfolder::kInbox,
                                     "Subject: Re: avis: urgent\r\n"
                                     " suite du sujet\r\n"
                                     "Cc: a@x.fr\r\nCc:\r\nBcc: b@x.fr\r\n"
                                     "X-SMZEL: 1\r\nX-ZELVARON: 1\r\n"
                                     "\r\n"
                                     "Subject: du corps\r\nX-SMZEL: 1\r\n");
    EXPECT_EQ(header.subject, "Re: avis: urgent suite du sujet");
    EXPECT_EQ(header.cc, "a@x.fr");
    EXPECT_EQ(header.bcc, "b@x.fr");
    EXPECT_EQ(header.type, 1);

    // Header names match here without regard to case and with bare LF line ends; the expected type
    // is 3, unlike the 1 of the first message.
    EXPECT_EQ(readSource(userfolder::kInbox, "X-Zelvaron: 1\nx-smzel: 1\n\n", "20120203-101112-1001").type, 3);
    // Without a type header the caller's code stays.
    EXPECT_EQ(read(userfolder::kInbox, message(1, "20120203-101112-1002", "Subject: x\r\n\r\n"), 7).type, 7);
}

// An encoded word is decoded with its own charset; raw bytes that are valid UTF-8 are read as
// UTF-8, and other raw bytes as Windows-1252, so 0xE9 gives é and 0x80 gives €.
TEST_F(StoredHeader, SubjectsAreDecodedAndReadAsUtf8OrWindows1252)
{
    EXPECT_EQ(readSource(userfolder::kInbox, "Subject: =?ISO-8859-1?Q?r=E9sultat_d'analyse?=\r\n\r\n").subject,
              QString::fromUtf8("résultat d'analyse"));
    EXPECT_EQ(readSource(userfolder::kInbox, "Subject: caf\xe9 \x80\r\n\r\n", "20120203-101112-1001").subject,
              QString::fromUtf8("café €"));
    // Raw UTF-8, as many mailers now write it, and a sender name beside it.
    const Header utf8 = readSource(userfolder::kInbox,
                                               "From: Dr M\xc3\xa9lanie <m@x.fr>\r\nSubject: Rel\xc3\xa8ve \xe2\x82\xac\r\n\r\n",
                                               "20120203-101112-1004");
    EXPECT_EQ(utf8.subject, QString::fromUtf8("Relève €"));
    EXPECT_EQ(utf8.dest, QString::fromUtf8("Dr Mélanie"));
    // A Windows-1252 letter at the end of the line is no cut UTF-8 sequence.
    EXPECT_EQ(readSource(userfolder::kInbox, "Subject: jet\xe9\r\n\r\n", "20120203-101112-1005").subject,
              QString::fromUtf8("jeté"));
    // No blank is needed after the colon of a header name.
    EXPECT_EQ(readSource(userfolder::kInbox, "Subject:sans blanc\r\n\r\n", "20120203-101112-1002").subject,
              "sans blanc");
    // A long encoded subject folded over lines, as mailers write it.
    EXPECT_EQ(readSource(userfolder::kInbox,
                         "Subject: =?utf-8?B?UsOpc3VsdGF0cyBk?=\r\n =?utf-8?B?J2FuYWx5c2Vz?=\r\n\r\n",
                         "20120203-101112-1003")
                  .subject,
              QString::fromUtf8("Résultats d'analyses"));
}

// Each line end, used alone for the whole file, ends header fields and marks the blank line that
// ends the header, so the body's "Subject: deux" is never read.
TEST_F(StoredHeader, AnyLineEndEndsTheHeader)
{
    for (const char *end : {"\r\n", "\n", "\r"}) {
        const std::string e = end;
        const Header header = readSource(userfolder::kInbox,
                                         "Subject: un" + e + "Reply-To: a@x.fr" + e + e + "Subject: deux" + e,
                                         "20120203-101112-" + std::to_string(e.size()) + (e == "\r" ? "r" : "n"));
        EXPECT_EQ(header.subject, "un");
        // A bare Reply-To address names the message by the part before the @, as with "jean"
        // above.
        EXPECT_EQ(header.dest, "a");
    }
}

// A Date header is accepted with or without a weekday and with a month name in any case. A full
// month name, no blank after the colon, or an impossible day such as 31 February is refused. A
// refused or missing date falls back to the first eight digits of the id read as yyyymmdd, so
// "20110708-..." gives 8 July 2011. When the id does not spell a valid day, as with "2011070"
// (seven digits) or "20119999" (month 99), the date is today.
TEST_F(StoredHeader, DateOfTheHeaderOrOfTheId)
{
    const struct
    {
        const char *date;
        const char *id;
        QDate expected;
    } cases[] = {
        {"Date: Mon, 5 Mar 2012 10:11:12 +0100", "x-1", QDate(2012, 3, 5)},
        {"Date: 25 Dec 2009 10:11:12 +0100", "x-2", QDate(2009, 12, 25)},
        {"DATE: Fri, 25 dec 2009 10:11:12", "x-3", QDate(2009, 12, 25)},
        // Refused dates give the day the id spells, or today.
        {"Date: Mon, 5 March 2012 10:11:12", "20110708-101112-1000", QDate(2011, 7, 8)},
        {"Date: Mon, 5 March 2012 10:11:12", "2011070-101112-1000", kToday},
        {"Date:5 Mar 2012 10:11:12", "20110708-101112-1001", QDate(2011, 7, 8)},
        {"Date: Thu, 31 Feb 2012 10:11:12", "20110708-101112-1002", QDate(2011, 7, 8)},
        {"Date: Thu, 31 Feb 2012 10:11:12", "20119999-101112-1000", kToday},
        // No Date header at all.
        {"Subject: x", "20100102-101112-1000", QDate(2010, 1, 2)},
        {"Subject: x", "abc", kToday},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readSource(userfolder::kInbox, std::string(c.date) + "\r\n\r\n", c.id).date, c.expected)
            << c.date << " " << c.id;
}

// createemptynewmessagefolder gives a new outbox directory, and its database is filled with two To
// rows, one Cc row and a Subject row. Read as Outbox, Sent or Trash, the correspondent joins the
// To values by a comma in insertion order whatever their second value. The Cc row reaches no copy
// field, the type stays 0 and the date is today.
TEST_F(StoredHeader, ComposedMessagesAreReadFromTheirDatabase)
{
    const QString id = engine.createemptynewmessagefolder();
    const QString outboxDir = QDir(engine.fclasseurs[userfolder::kOutbox]).filePath(id);
    {
        auto db = engine.opendbforwrmessage(outboxDir);
        const QString insert = "insert into infos (token,value1,value2) values (?,?,?)";
        ASSERT_TRUE(db->execute(insert, {"To", "a@x.fr", "ZELVARON"}));
        ASSERT_TRUE(db->execute(insert, {"Cc", "c@x.fr", "En Clair"}));
        ASSERT_TRUE(db->execute(insert, {"To", "b@x.fr", "En Clair"}));
        ASSERT_TRUE(db->execute(insert, {"Subject", "l'avis", QVariant()}));
        ASSERT_TRUE(db->commit());
    }
    for (int folder : {userfolder::kOutbox, userfolder::kSent, userfolder::kTrash}) {
        const Header header = read(folder, outboxDir, 0);
        EXPECT_EQ(header.dest, "a@x.fr,b@x.fr");
        EXPECT_EQ(header.subject, "l'avis");
        EXPECT_EQ(header.cc, "");
        EXPECT_EQ(header.bcc, "");
        EXPECT_EQ(header.type, 0);
        EXPECT_EQ(header.date, kToday);
    }
}

TEST_F(StoredHeader, AMessageWithoutSourceOrDatabase)
{
    const Header inbox = read(userfolder::kInbox, message(userfolder::kInbox, "20120203-101112-1000", ""));
    EXPECT_EQ(inbox.dest, "???");
    EXPECT_EQ(inbox.subject, "");
    EXPECT_EQ(inbox.cc, "");
    EXPECT_EQ(inbox.date, kToday);
    EXPECT_FALSE(fs::exists(dir.path() / "Entree" / "20120203-101112-1000" / "infos2.rdb"));

    // An outbox entry gets its database back, empty.
    const QString outbox = message(userfolder::kOutbox, "20120203-101112-10000", "");
    EXPECT_EQ(read(userfolder::kOutbox, outbox).dest, "");
    EXPECT_TRUE(fs::exists(dir.path() / "Sortie" / "20120203-101112-10000" / "infos2.rdb"));
}

// Myparsedate returns whether it found a date and writes d only when it did. It skips up to the
// first blank, then takes the day, a three-letter month and the year, allowing extra blanks
// between them. Anything after the year is ignored, so " 5 Mar 2012 10" gives 5 March 2012.
TEST(DateParser, ReadsDayMonthAndYearAfterTheFirstBlank)
{
    const struct
    {
        const char *text;
        std::optional<QDate> date;
    } cases[] = {
        {" Mon, 5 Mar 2012 10", QDate(2012, 3, 5)},
        {" 5 Mar 2012 10", QDate(2012, 3, 5)},
        {" 05 mAR 2012", QDate(2012, 3, 5)},
        {" 5  Mar  2012", QDate(2012, 3, 5)},
        {" 5 Mar 12", QDate(12, 3, 5)}, // the year is taken as written
        {"5 Mar 2012", std::nullopt},    // the first element is never the day
        {" 5 March 2012", std::nullopt},
        {" Mon, Mar 2012", std::nullopt},
        {" 5 Mar", std::nullopt},
        {" 5 Mar x", std::nullopt},
        {" 30 Feb 2012", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        // The marker date shows that a refused text leaves d unchanged.
        QDate d(1999, 1, 1);
        EXPECT_EQ(gestionmail::Myparsedate(c.text, d), c.date.has_value()) << c.text;
        EXPECT_EQ(d, c.date.value_or(QDate(1999, 1, 1))) << c.text;
    }
}

// Isnumber accepts only a non-empty text of digits and isalpha only a non-empty text of letters.
// moistonum maps each three-letter English month name, in any case, to its two-digit number, for
// example "Mar" to "03", and gives an empty string for anything else, including "Mars".
TEST(DateParser, CharacterClassesAndMonths)
{
    EXPECT_TRUE(gestionmail::Isnumber("0123456789"));
    for (const char *text : {"", "1a", " 1", "1,", "-1"})
        EXPECT_FALSE(gestionmail::Isnumber(text)) << text;
    EXPECT_TRUE(gestionmail::isalpha("Mar"));
    for (const char *text : {"", "Mar,", "M1", "M r", "."})
        EXPECT_FALSE(gestionmail::isalpha(text)) << text;
    const char *months[] = {"JAN", "feb", "Mar", "apr", "MAY", "jun", "jul", "aug", "sep", "oct", "nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(gestionmail::moistonum(months[i]), QString::asprintf("%02d", i + 1));
    EXPECT_EQ(gestionmail::moistonum("Mars"), "");
    EXPECT_EQ(gestionmail::moistonum(""), "");
}

} // namespace
