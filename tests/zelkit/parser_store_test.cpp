/*
 * Stores an Email in the content file Entree0.abx of a temporary mailbox folder, reads it back,
 * and retires it, and also round-trips its fixed-size record through getTocContent and
 * initFromToc. As the tests show it, an entry is a 14-byte marker "****EMAIL****\0", a 256-byte
 * identifier field and then the message text; getPosDebut gives the start of the identifier field
 * and getPosFin the end of the text. A changed message is appended as a new entry, and its old
 * entry is zeroed only once that append succeeds. Loading and erasing first check that the
 * identifier at the recorded place is the message's own, and they refuse places that are reversed
 * or lie outside the file.
 */
#include "content_mailbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <sys/resource.h>

using namespace zelkit::parser;

namespace {

// Builds a message of exactly length bytes, three headers then 'x' padding; with the default
// subject the headers take 48 bytes, so message(300) holds 252 'x'. length must be at least the
// header size, or the unsigned subtraction wraps.
std::string message(size_t length, const std::string &subject = "Resultats")
{
    std::string text = "From: a@x.fr\r\nTo: b@y.fr\r\nSubject: " + subject + "\r\n\r\n";
    return text + std::string(length - text.size(), 'x');
}

// Parses the text, which must succeed, and points the Email at dir so that save writes
// dir/Entree0.abx.
Email stored(const zeltest::TempDir &dir, const std::string &text)
{
    Email email;
    EXPECT_EQ(email.initFromEml(text), 0);
    zeltest::placeInMailbox(email, dir);
    return email;
}

using zeltest::fromRecord;
using zeltest::recordOf;

} // namespace

TEST(ParserStore, EntriesFollowOneAnother)
{
    zeltest::TempDir dir;
    Email first = stored(dir, message(1000));
    ASSERT_EQ(first.save(), 0);
    EXPECT_EQ(first.getContentFileName(), "Entree0.abx");
    // The text starts after the marker at 14; 1270 = 14 + 256 + 1000.
    EXPECT_EQ(first.getPosDebut(), 14);
    EXPECT_EQ(first.getPosFin(), 1270);
    EXPECT_FALSE(first.isSaveNeeded());
    EXPECT_EQ(first.save(), 0); // unchanged: nothing written

    Email second = stored(dir, message(500));
    ASSERT_EQ(second.save(), 0);
    // The second entry starts after the first one's end plus its own 14-byte marker: 1284.
    EXPECT_EQ(second.getPosDebut(), 1270 + 14);

    const std::string file = zeltest::readFile(dir.path() / "Entree0.abx");
    // 1270 + 14 + 256 + 500 = 2040 bytes, the two entries back to back.
    EXPECT_EQ(file.size(), 1270u + 14 + 256 + 500);
    EXPECT_EQ(file.substr(0, 14), std::string("****EMAIL****\0", 14));
    EXPECT_EQ(file.substr(14, first.getIDUnique().size()), first.getIDUnique());
    // The text follows the identifier field at 14 + 256 = 270.
    EXPECT_EQ(file.substr(270, 1000), message(1000));

    // Stored again after a change: the old entry is zeroed and a new one appended.
    first.setSubject("autre");
    first.setAsChanged(true);
    ASSERT_EQ(first.save(), 0);
    // Appended after both entries: 1284 + 256 + 500 = 2040, plus 14 for the marker, gives 2054.
    EXPECT_EQ(first.getPosDebut(), 1284 + 256 + 500 + 14);
    const std::string after = zeltest::readFile(dir.path() / "Entree0.abx");
    EXPECT_EQ(after.substr(0, 14), std::string("****EMAIL****\0", 14));
    // The 256-byte identifier and the 1000-byte text are zeroed while the marker stays.
    EXPECT_EQ(after.substr(14, 1256), std::string(1256, '\0'));
}

TEST(ParserStore, AnEntryLargerThanAZeroBlockIsZeroedWhole)
{
    zeltest::TempDir dir;
    Email email = stored(dir, message(200000));
    ASSERT_EQ(email.save(), 0);
    email.setSubject("autre");
    email.setAsChanged(true);
    ASSERT_EQ(email.save(), 0);
    const std::string file = zeltest::readFile(dir.path() / "Entree0.abx");
    // 200,256 zero bytes from the identifier to the end of the old text.
    EXPECT_EQ(file.substr(14, 256 + 200000), std::string(256 + 200000, '\0'));
    // The new entry, appended after the zeroed one, still loads.
    EXPECT_EQ(email.loadContent(), 0);
}

// An identifier as long as a field holds leaves only the NUL that ends it for padding: its entry is still its own
// whole, retired by a save and zeroed by an erase.
TEST(ParserStore, AnIdentifierThatFillsItsFieldIsRetiredWhole)
{
    zeltest::TempDir dir;
    Email email = stored(dir, message(300));
    // 255 characters plus the terminating NUL fill the 256-byte field exactly.
    ASSERT_EQ(email.setIDUnique(std::string(255, 'i')), 0);
    ASSERT_EQ(email.save(), 0);
    const std::filesystem::path path = dir.path() / "Entree0.abx";
    ASSERT_EQ(zeltest::readFile(path).substr(14, 256), std::string(255, 'i') + '\0');

    email.setSubject("autre");
    email.setAsChanged(true);
    ASSERT_EQ(email.save(), 0);
    ASSERT_EQ(email.erase(), 0);
    const std::string file = zeltest::readFile(path);
    // The save retired the first entry and the erase the second: both markers remain, and
    // everything after each marker is zero.
    EXPECT_EQ(file, std::string("****EMAIL****\0", 14) + std::string(256 + 300, '\0')
                        + std::string("****EMAIL****\0", 14) + std::string(256 + 300, '\0'));
}

TEST(ParserStore, ARegeneratedMessageReplacesItsEntryInItsOwnFolder)
{
    zeltest::TempDir dir;
    zeltest::TempDir current;
    // The process's working folder is moved to an empty folder to show that nothing is written
    // relative to it.
    const zeltest::WorkingFolder inCurrent(current.path());
    Email email = stored(dir, message(400, "Avant"));
    ASSERT_EQ(email.save(), 0);
    const int32_t oldStart = email.getPosDebut();
    const int32_t oldEnd = email.getPosFin();

    email.setSubject("Apres");
    ASSERT_EQ(email.saveParsedEmail(), 0);
    // The content file was written in the mailbox folder, not in the working folder.
    EXPECT_TRUE(std::filesystem::is_empty(current.path()));
    const std::string file = zeltest::readFile(dir.path() / "Entree0.abx");
    // The old entry's identifier and text are zeroed.
    EXPECT_EQ(file.substr(oldStart, oldEnd - oldStart), std::string(oldEnd - oldStart, '\0'));
    EXPECT_EQ(email.getPosDebut(), oldEnd + 14);
    EXPECT_EQ(static_cast<std::size_t>(email.getPosFin()), file.size());

    // A copy rebuilt from the saved record reads the regenerated text back.
    Email back = fromRecord(dir, recordOf(email));
    ASSERT_EQ(back.loadContent(), 0);
    EXPECT_EQ(back.getSubject(), "Apres");
}

TEST(ParserStore, AFailedWriteKeepsTheStoredCopy)
{
    zeltest::TempDir dir;
    Email email = stored(dir, message(1000, "Premier"));
    ASSERT_EQ(email.save(), 0);
    const std::filesystem::path path = dir.path() / "Entree0.abx";
    const std::string before = zeltest::readFile(path);

    // The new text does not fit in what the disk still takes.
    ASSERT_EQ(email.setMailContent(message(5000, "Second")), 0);
    // Runs in the child process of EXPECT_EXIT, so the file-size limit never binds the test
    // itself. Ignoring SIGXFSZ turns a write past the limit into a failed write instead of a
    // killed process. The limit leaves 1000 bytes, fewer than the 14 + 256 + 5000 the new entry
    // needs.
    const auto failingSave = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before.size() + 1000, before.size() + 1000};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 && email.save() == kEmailWriteFailed
            && email.getPosDebut() == 14 && email.isSaveNeeded();
    };
    // std::_Exit ends the child without running destructors, so the child's copies of dir and
    // email leave the shared folder as it is.
    EXPECT_EXIT(std::_Exit(failingSave() ? 0 : 1), testing::ExitedWithCode(0), "");
    // The failed append did not zero the old entry.
    EXPECT_EQ(zeltest::readFile(path), before);

    // Once the disk takes it, the change is stored and only then the old entry retired.
    ASSERT_EQ(email.save(), 0);
    const std::string after = zeltest::readFile(path);
    // Only now is the old 256 + 1000 bytes zeroed.
    EXPECT_EQ(after.substr(14, 1256), std::string(1256, '\0'));
    // The new text starts right after the new entry's identifier field.
    EXPECT_EQ(after.substr(email.getPosDebut() + 256), message(5000, "Second"));
}

// A content file that lost the message's entry (removed, or cut back) leaves nothing to retire: the new text is
// stored where it is read back, and no byte already there is touched.
TEST(ParserStore, ASaveOverALostEntryKeepsTheNewText)
{
    using Spoil = std::function<void(const zeltest::TempDir &, const std::filesystem::path &, int32_t start)>;
    // Each case damages the file in its own way before the message, rebuilt from its record, is
    // stored again.
    const struct {
        const char *name;
        bool first; // the message stored again is the file's first entry, else its second
        Spoil spoil;
    } cases[] = {
        {"content file removed", true, [](const auto &, const auto &file, int32_t) { std::filesystem::remove(file); }},
        {"cut before the entry", false,
         [](const auto &, const auto &file, int32_t start) { std::filesystem::resize_file(file, start - 14); }},
        {"cut inside the entry", false,
         [](const auto &, const auto &file, int32_t start) { std::filesystem::resize_file(file, start + 100); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zeltest::TempDir dir;
        Email first = stored(dir, message(300, "Premier"));
        ASSERT_EQ(first.save(), 0);
        Email second = stored(dir, message(400, "Second"));
        ASSERT_EQ(second.save(), 0);
        // Rebuilt from the record, so the message knows its places but has not loaded its text.
        Email email = fromRecord(dir, recordOf(c.first ? first : second));
        const std::filesystem::path path = dir.path() / "Entree0.abx";
        // Cutting to start - 14 removes the second entry with its marker and keeps the first;
        // start + 100 cuts inside the identifier field.
        c.spoil(dir, path, email.getPosDebut());
        // A removed file counts as empty, so the checks below expect a file holding only the new
        // entry.
        const std::string before = std::filesystem::exists(path) ? zeltest::readFile(path) : "";

        ASSERT_EQ(email.setMailContent(message(500, "Nouveau")), 0);
        ASSERT_EQ(email.save(), 0);
        const std::string after = zeltest::readFile(path);
        // Exactly one new entry was appended: marker, identifier field and text.
        EXPECT_EQ(after.size(), before.size() + 14 + 256 + 500);
        // Every byte that was there before is unchanged, so nothing was zeroed in the wrong place.
        EXPECT_EQ(after.substr(0, before.size()), before);
        Email back = fromRecord(dir, recordOf(email));
        EXPECT_EQ(back.loadContent(), 0);
        EXPECT_EQ(back.getMailContent(), message(500, "Nouveau"));
    }
}

// An old entry that cannot be retired, because another identifier stands at its place, takes the new one back
// with it: the error means nothing was stored, and trying again never leaves two copies.
TEST(ParserStore, AnOldEntryThatCannotBeRetiredLeavesTheFileAsItWas)
{
    const struct {
        const char *name;
        bool renamed; // the message's own entry is still there, under its old identifier
        std::function<void(const zeltest::TempDir &, Email &)> spoil;
    } cases[] = {
        {"identifier changed meanwhile", true,
         [](const auto &, Email &email) { email.setIDUnique("renamed meanwhile"); }},
        {"another entry in its place", false,
         [](const auto &dir, Email &email) {
             // Empties the file, since the entry starts at 14, so that another message's entry is
             // stored at the very same place.
             std::filesystem::resize_file(dir.path() / "Entree0.abx", email.getPosDebut() - 14);
             Email other = stored(dir, message(600, "Autre"));
             ASSERT_EQ(other.save(), 0);
             // Confirms the other entry's identifier now sits where this message expects its own.
             ASSERT_EQ(other.getPosDebut(), email.getPosDebut());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zeltest::TempDir dir;
        Email email = stored(dir, message(400, "Premier"));
        ASSERT_EQ(email.save(), 0);
        const std::string identifier = email.getIDUnique();
        c.spoil(dir, email);
        const std::filesystem::path path = dir.path() / "Entree0.abx";
        const std::string before = zeltest::readFile(path);

        ASSERT_EQ(email.setMailContent(message(100, "Change")), 0);
        // Two attempts, to show that a retry writes nothing either.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(email.save(), kEmailOtherEntry);
            EXPECT_EQ(email.getLastError(), kEmailOtherEntry);
            EXPECT_EQ(zeltest::readFile(path), before);
            EXPECT_EQ(email.getPosDebut(), 14);
            // The places are kept: 670 = 14 + 256 + 400.
            EXPECT_EQ(email.getPosFin(), 670);
            EXPECT_TRUE(email.isSaveNeeded());
        }
        // With its own identifier back, the old entry can be retired and the change stored.
        if (c.renamed) {
            email.setIDUnique(identifier);
            ASSERT_EQ(email.save(), 0);
            const std::string after = zeltest::readFile(path);
            EXPECT_EQ(after.size(), 670u + 14 + 256 + 100);
            // 656 = 256 + 400, the old identifier and text zeroed; the new text starts at 670 + 14
            // + 256 = 940.
            EXPECT_EQ(after.substr(14, 656), std::string(656, '\0'));
            EXPECT_EQ(after.substr(670 + 270), message(100, "Change"));
        }
    }
}

// Places read from a damaged record are refused before anything is read or written there: loading and erasing
// report it and leave the content file as it was, and storing a new text appends it without touching the rest.
TEST(ParserStore, DamagedPlacesLeaveTheContentFileAlone)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    zeltest::TempDir dir;
    Email email = stored(dir, message(300));
    ASSERT_EQ(email.save(), 0);
    const int32_t start = email.getPosDebut();
    const int32_t end = email.getPosFin();
    // The undamaged record; each case damages its own copy.
    const std::string record = recordOf(email);
    const std::filesystem::path path = dir.path() / "Entree0.abx";
    const std::string before = zeltest::readFile(path);

    const struct {
        const char *name;
        int32_t start, end;
    } cases[] = {
        {"reversed", end, start},
        {"end far below the start (its size would wrap to 2 GiB)", start, kMin + start - 1},
        {"shorter than an identifier", start, start + 100},
        {"negative start", -100, end},
        {"both negative", -300, -14},
        {"end past the file", start, end + 1},
        {"start past the file", end + 14, end + 400},
        {"end at INT_MAX", start, kMax},
        {"INT_MIN to INT_MAX", kMin, kMax},
        {"INT_MAX to INT_MIN", kMax, kMin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = record;
        // Offsets 2322 and 2326 are where the record keeps the start and the end, as the two
        // ASSERTs below confirm; the values are copied in host byte order.
        std::memcpy(damaged.data() + 2322, &c.start, sizeof c.start);
        std::memcpy(damaged.data() + 2326, &c.end, sizeof c.end);
        Email back = fromRecord(dir, damaged);
        ASSERT_EQ(back.getPosDebut(), c.start);
        ASSERT_EQ(back.getPosFin(), c.end);
        // Each bad pair is refused with kEmailOtherEntry, and no text is loaded.
        EXPECT_EQ(back.loadContent(), kEmailOtherEntry);
        EXPECT_EQ(back.getMailContentLenght(), 0u);
        EXPECT_EQ(back.erase(), kEmailOtherEntry);
        EXPECT_EQ(zeltest::readFile(path), before);

        ASSERT_EQ(back.setMailContent(message(200, "Nouveau")), 0);
        // Storing does not depend on the damaged places: the new entry is appended after
        // everything already there.
        ASSERT_EQ(back.save(), 0);
        const std::string after = zeltest::readFile(path);
        EXPECT_EQ(after.size(), before.size() + 14 + 256 + 200);
        EXPECT_EQ(after.substr(0, before.size()), before);
        // Restores the file so that every case starts from the same content.
        zeltest::writeFile(path, before);
    }
}

TEST(ParserStore, LoadsItsOwnEntryOnly)
{
    zeltest::TempDir dir;
    Email email = stored(dir, message(300, "Bilan"));
    ASSERT_EQ(email.save(), 0);

    Email back = fromRecord(dir, recordOf(email));
    // The subject comes from the record itself, without reading the content file.
    EXPECT_EQ(back.getSubject(), "Bilan");
    EXPECT_EQ(back.getNumberOfPart(), 1u); // read from the content file on demand
    EXPECT_EQ(back.getMailContent(), message(300, "Bilan"));

    // Another identifier than the one stored at the place: loading and erasing both refuse, and
    // the content reads as empty.
    back.setIDUnique("someone else");
    EXPECT_EQ(back.loadContent(), kEmailOtherEntry);
    EXPECT_EQ(back.getMailContent(), "");
    EXPECT_EQ(back.erase(), kEmailOtherEntry);

    // Places that lie outside the file are refused, not read.
    back.setIDUnique(email.getIDUnique());
    // An end far past the file is refused even with the right identifier.
    back.setPosFin(1 << 30);
    EXPECT_EQ(back.loadContent(), kEmailOtherEntry);
}

// A message read back from its record that cannot be loaded or parsed says so: its accessors return the error
// instead of reading it as an empty message, and its counts are 0 with the error kept as the last one.
TEST(ParserStore, AMessageThatCannotBeReadBackReportsWhy)
{
    const struct {
        const char *name;
        std::string text;
        std::function<void(const std::filesystem::path &, Email &)> spoil;
        int error;
    } cases[] = {
        {"content file gone", message(300), [](const auto &file, Email &) { std::filesystem::remove(file); },
         kEmailNoContentFile},
        {"entry not its own", message(300), [](const auto &, Email &back) { back.setIDUnique("someone else"); },
         kEmailOtherEntry},
        {"text that does not parse", "Content-Type: multipart/mixed; boundary=\r\n\r\n--\r\nx",
         [](const auto &, Email &) {}, kEmailNoBoundary},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zeltest::TempDir dir;
        Email email;
        zeltest::placeInMailbox(email, dir);
        // Stored as raw text, so the unparsable case still saves; its parse failure only shows
        // when read back.
        ASSERT_EQ(email.setMailContent(c.text), 0);
        ASSERT_EQ(email.save(), 0);
        Email back = fromRecord(dir, recordOf(email));
        c.spoil(dir.path() / "Entree0.abx", back);

        // The accessors load on demand; on failure the counts are 0 and the error is kept as the
        // last one.
        EXPECT_EQ(back.getNumberOfPart(), 0u);
        EXPECT_EQ(back.getLastError(), c.error);
        EXPECT_EQ(back.getNumberOfHeader(), 0u);
        EXPECT_EQ(back.getNumberOfPj(), 0u);
        std::string_view line;
        EXPECT_EQ(back.getHeaderAt(0, line), c.error);
        EXPECT_EQ(back.getFirstHeader(line), c.error);
        // Prefilled so the checks below can show that a failing getter leaves the buffer
        // untouched.
        char buffer[400] = "untouched";
        EXPECT_EQ(back.getReplyTo(buffer), c.error);
        EXPECT_EQ(back.removeMailPart(std::size_t{0}), c.error);
        MailPart *part = nullptr;
        // getFirstPart reports kEmailNoSuchEntry, not the load error, and leaves the pointer null.
        EXPECT_EQ(back.getFirstPart(part), kEmailNoSuchEntry);
        EXPECT_EQ(part, nullptr);
        // The raw-text getter is checked only in the two cases where the text itself cannot be
        // loaded.
        if (c.error != kEmailNoBoundary) {
            EXPECT_EQ(back.getMailContent(buffer), c.error);
            EXPECT_STREQ(buffer, "untouched");
        }
    }
}

TEST(ParserStore, RecordsOfTheThreeTypes)
{
    EXPECT_EQ(Email::getTocSize(1), 2315u);
    EXPECT_EQ(Email::getTocSize(2), 2330u);
    EXPECT_EQ(Email::getTocSize(3), 2357u);
    // An unknown record type has size 0.
    EXPECT_EQ(Email::getTocSize(4), 0u);

    zeltest::TempDir dir;
    Email email = stored(dir, "Subject: s\r\nDate: Tue, 3 Mar 2009 14:05:06 +0100\r\nContent-Type: multipart/mixed; "
                              "boundary=m\r\n\r\n--m\r\nContent-Disposition: attachment; filename=a\r\n\r\nA\r\n--m--");
    email.setEmailStatus(1);
    email.setNomPatient("DUPONT");
    email.setDateNaissancePatient("01/02/1960");
    email.setEtatSignatureZelvaron(2);
    // Each of the three types must carry the same core fields back.
    for (const int type : { 1, 2, 3 }) {
        std::string record;
        ASSERT_EQ(email.getTocContent(record, type), 0);
        ASSERT_EQ(record.size(), Email::getTocSize(type));
        // The patient name sits at offset 774 in every type.
        EXPECT_EQ(std::string(record.data() + 774, 6), "DUPONT");
        Email back;
        ASSERT_EQ(back.initFromToc(record, "Entree", "stem", type), 0);
        EXPECT_EQ(back.getDateEmail(), 1236085506);
        EXPECT_EQ(back.getEmailStatus(), 1);
        EXPECT_EQ(back.getNomPatient(), "DUPONT");
        EXPECT_EQ(back.getPosDebut(), email.getPosDebut());
        EXPECT_EQ(back.getPosFin(), email.getPosFin());
        EXPECT_EQ(back.getIDUnique(), email.getIDUnique());
        // Type 1 has no birth date, and only type 3 carries the signature state; the others read
        // it back as -1.
        EXPECT_EQ(back.getDateNaissancePatient(), type == 1 ? "" : "01/02/1960");
        EXPECT_EQ(back.getEtatSignatureZelvaron(), type == 3 ? 2 : -1);
    }
    std::string record;
    EXPECT_EQ(email.getTocContent(record, 2), 0);
    int32_t attachments;
    // In a type 2 record the attachment count is an int32 at offset 2054, in host byte order.
    std::memcpy(&attachments, record.data() + 2054, 4);
    EXPECT_EQ(attachments, 1);
    Email shortRecord;
    // A record shorter than its type's size is refused with kEmailNoBuffer.
    EXPECT_EQ(shortRecord.initFromToc(record.substr(0, 100), "Entree", "", 2), kEmailNoBuffer);
}

TEST(ParserStore, LongTextsAreReadBackFromTheContentFile)
{
    zeltest::TempDir dir;
    const std::string subject(300, 's');
    Email email = stored(dir, message(600, subject));
    std::string record;
    ASSERT_EQ(email.getTocContent(record, 1), 0);
    // The record keeps only the first 256 characters of the 300-character subject, at offset 512.
    EXPECT_EQ(record.substr(512, 256), subject.substr(0, 256));
    Email back;
    // The record gives the content file its own name again: type 1 names it from the stem.
    ASSERT_EQ(back.initFromToc(record, "Entree", "Entree", 1), 0);
    EXPECT_EQ(back.getSubject().size(), 256u); // the content file is looked for in the current folder
    back.setWorkFolder(dir.folder());
    // Once the folder is known, loading the content restores all 300 characters.
    EXPECT_EQ(back.loadContent(), 0);
    EXPECT_EQ(back.getSubject(), subject);
}

TEST(ParserStore, GeneratedIdentifierCarriesTheCrcAndMailNumber)
{
    Email empty;
    const std::string id = empty.getIDUnique();
    // Without any text the identifier ends in ".0.M" followed by the mail number.
    EXPECT_EQ(id.substr(id.find('.')), ".0.M" + std::to_string(empty.getMailNumber()));
    Email email;
    email.initFromEml("Subject: x\r\n\r\nabc");
    const std::string withText = email.getIDUnique();
    // With text the mail number is still there, but the field before it is no longer 0.
    EXPECT_NE(withText.find(".M" + std::to_string(email.getMailNumber())), std::string::npos);
    EXPECT_EQ(withText.find(".0.M"), std::string::npos);
}
