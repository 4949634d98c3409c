/*
 * Checks gestionmail::ProcessMessage on message directories in a temporary user folder. A source
 * "brut.txt", a stored body "corpsbrut.txt" and raw attachments under "PJBrutes" are turned by
 * processing into a readable "corps.txt" and documents copied or unpacked into "PJ". The fixture
 * builds the engine on test services and a key folder holding two key names for this year and the
 * next. It has helpers that encrypt a letter or pack documents into a container through the
 * encryption library, so each test stores its inputs, calls ProcessMessage and checks the files,
 * the export folder and the message-box count. Cases cover network and plain armoured mail, failed
 * decryption and forced reprocessing, clear MIME and S/MIME bodies, messages already processed,
 * the user's own letters, and files that cannot be read or written.
 */
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "key_folder.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "platform/zelvaron.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>

#include <map>

namespace {

using qtest::qpath;
using Kind = RecordingUiServices::Kind;

// The id is both the name of the message directory under the inbox and the base name of its export
// file.
const std::string kId = "20120305-100000-1000";
const QString kQId = QString::fromStdString(kId);
// The line just before the blank line marks a network message; the second test leaves it out to
// show that the armour alone is enough.
const std::string kNetworkHeader = "From: Dr Martin <martin@cabinet.fr>\r\nSubject: Bilan\r\nX-ZELVARON: 1\r\n\r\n";
// The Windows-1252 text a network correspondent sends: accents, the euro sign, LF line ends.
const std::string kLetter = "Cher confr\xE8re,\nbilan ci-joint (honoraires 25 \x80).\n";

QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

// Passes a path to the library as bytes of its native string.
QByteArray bytes(const std::filesystem::path &path)
{
    return QByteArray::fromStdString(path.string());
}

// Keys of this year and the next: the library encrypts with the keys of the running year.
void addYearKeys(const zeltest::KeyFolder &keys, const std::string &name, uint32_t seed)
{
    const int year = QDate::currentDate().year();
    for (int y : {year, year + 1})
        keys.add({.name = name, .year = y, .lenkey = 1 << 18, .seed = seed});
}

QStringList entries(const std::filesystem::path &folder)
{
    // Sorted by name and with hidden entries included, so the result compares with a literal list
    // and any stray dot file shows.
    return QDir(qpath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An engine whose inbox lies in a user folder with a blank in its path, and whose key folder holds the
// network key and the sending practice's key.
class ProcessMessage : public ::testing::Test
{
protected:
    ProcessMessage() : engine(world.services())
    {
        inbox = user.path() / "Mes Documents" / "Entree";
        std::filesystem::create_directories(inbox);
        // fclasseurs maps folder constants to directory paths; only the inbox is set here, and the
        // outbox test sets its own.
        engine.fclasseurs[userfolder::kInbox] = qpath(inbox);
        addYearKeys(keys, "Master", 1);
        addYearKeys(keys, "cabinet", 2);
        // ProcessMessage finds keys through this path; the decryption-failure test points it at
        // another folder and then back.
        world.keys.fKeyFolderPath = QString::fromStdString(keys.folder());
        // Under these settings the export tests expect a file named after the message id with a
        // ".txt" ending.
        engine.fextension = "txt";
        engine.fformatnomfichier = 1;
        engine.fuserexportfolder = qpath(exports.path());
    }

    std::filesystem::path message() const { return inbox / kId; }
    std::filesystem::path rawAttachments() const { return message() / "PJBrutes"; }
    std::filesystem::path attachments() const { return message() / "PJ"; }

    // A message as the receive run stores it.
    void store(const std::string &source, const std::string &body) const
    {
        // The raw-attachments directory always exists after store, as after a receive run, even
        // with no attachment in it.
        std::filesystem::create_directories(rawAttachments());
        zeltest::writeFile(message() / "brut.txt", source);
        zeltest::writeFile(message() / "corpsbrut.txt", body);
    }

    // Encrypts with the "cabinet" key of the fixture's key folder and returns the armoured text;
    // EXPECT_EQ rather than ASSERT_EQ because gtest's ASSERT macros can only be used in functions
    // that return void.
    std::string encrypt(const std::string &text) const
    {
        QByteArray armoured;
        QByteArray id;
        EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterMem4(bytes(text), armoured, "cabinet", bytes(keys.folder()),
                                                              "confrere", "", id),
                  0);
        return armoured.toStdString();
    }

    // The sender's documents packed into an attachment container of the message's "PJBrutes".
    void storeContainer(const std::string &name) const
    {
        // A text with CRLF ends and a binary file with NUL and 0xFF bytes, so unpacking must keep
        // both byte for byte.
        zeltest::writeFile(documents.path() / "compte rendu.txt", "Examen normal.\r\n");
        zeltest::writeFile(documents.path() / "image.bin", std::string("\x00\x01\xFF\x89PNG", 6));
        // The library takes its list of documents as paths joined by "|".
        const QByteArray paths = bytes(documents.path() / "compte rendu.txt") + "|"
            + bytes(documents.path() / "image.bin");
        std::filesystem::create_directories(rawAttachments());
        // Callers pass the container name in lower and in upper case, and both are unpacked into
        // "PJ".
        ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterPieceJointe2(paths, bytes(rawAttachments() / name), "cabinet",
                                                                      bytes(keys.folder()), "confrere", 2),
                  0);
    }

    void expectContainerDocuments() const
    {
        EXPECT_EQ(zeltest::readFile(attachments() / "compte rendu.txt"), "Examen normal.\r\n");
        EXPECT_EQ(zeltest::readFile(attachments() / "image.bin"), std::string("\x00\x01\xFF\x89PNG", 6));
    }

    std::string body() const { return zeltest::readFile(message() / "corps.txt"); }

    zeltest::TempDir user;
    zeltest::TempDir exports;
    zeltest::TempDir documents;
    zeltest::KeyFolder keys;
    std::filesystem::path inbox;
    // world must be declared before engine: members are built in declaration order, and engine's
    // initializer takes world.services().
    EngineWorld world;
    gestionmail engine;
};

} // namespace

TEST_F(ProcessMessage, NetworkMessageIsDecryptedWithItsContainerAndDocuments)
{
    const std::string armoured = encrypt(kLetter);
    store(kNetworkHeader + armoured, armoured);
    storeContainer("pj.zqz");
    // A plain raw attachment beside the container, which must be copied into "PJ" as it is.
    zeltest::writeFile(rawAttachments() / "lettre.pdf", "%PDF-1.4");

    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));

    // The decrypted body is the original Windows-1252 bytes with their LF ends, not converted.
    EXPECT_EQ(body(), kLetter);
    EXPECT_EQ(entries(attachments()), (QStringList{"compte rendu.txt", "image.bin", "lettre.pdf"}));
    expectContainerDocuments();
    EXPECT_EQ(zeltest::readFile(attachments() / "lettre.pdf"), "%PDF-1.4");
    // Raw attachments stay where they were; "PJ" gets copies and unpacked documents.
    EXPECT_EQ(entries(rawAttachments()), (QStringList{"lettre.pdf", "pj.zqz"}));
    EXPECT_TRUE(entries(exports.path()).isEmpty()); // automatic export is off
    // Success shows no message box.
    EXPECT_EQ(world.ui.count(Kind::MessageBox), 0);
}

TEST_F(ProcessMessage, ArmourWithoutTheNetworkHeaderIsDecryptedAndExportedWhenAsked)
{
    const std::string armoured = encrypt(kLetter);
    // No network marker line, but the body is armour, so it is still decrypted.
    store("From: martin@cabinet.fr\r\nSubject: Bilan\r\n\r\n" + armoured, armoured);
    engine.fuserexportauto = true;

    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));

    EXPECT_EQ(body(), kLetter);
    // Exported as Mac OS Roman with CR line ends and the two end markers.
    EXPECT_EQ(entries(exports.path()), QStringList{kQId + ".txt"});
    // Worked example: 0xE8 becomes 0x8F and the euro sign 0x80 becomes 0xDB. Each LF becomes CR,
    // and one more CR comes before the two markers.
    EXPECT_EQ(zeltest::readFile(exports.path() / (kId + ".txt")),
              "Cher confr\x8F" "re,\rbilan ci-joint (honoraires 25 \xDB).\r\r****FIN****\r****FINFICHIER****\r");
}

TEST_F(ProcessMessage, NetworkHeaderWithoutArmourGivesAnEmptyTextThatIsStillExported)
{
    // The network marker without armour: the text comes out empty.
    store(kNetworkHeader + "Bonjour", "Bonjour");
    engine.fuserexportauto = true;

    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));

    ASSERT_TRUE(std::filesystem::exists(message() / "corps.txt"));
    EXPECT_EQ(body(), "");
    // An empty text exports as only the CR before the two markers.
    EXPECT_EQ(zeltest::readFile(exports.path() / (kId + ".txt")), "\r****FIN****\r****FINFICHIER****\r");
}

TEST_F(ProcessMessage, DecryptionFailureIsWrittenIntoTheMessageAndReprocessingMendsIt)
{
    const std::string armoured = encrypt(kLetter);
    store(kNetworkHeader + armoured, armoured);
    engine.fuserexportauto = true;
    // The recipient has the network key but not yet the sender's key.
    zeltest::KeyFolder recipient;
    addYearKeys(recipient, "Master", 1);
    world.keys.fKeyFolderPath = QString::fromStdString(recipient.folder());

    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));

    // On failure corps.txt holds a notice with the library's error code, followed by the armour as
    // received.
    EXPECT_EQ(body(), "Ce message n'a pu \xEAtre d\xE9" "crypt\xE9, Erreur : -5\r\n\r\n"
                      "S'il s'agit d'un probl\xE8me, de clefs, vous pouvez r\xE9installer vos clefs et retraiter le "
                      "message\r\n\r\n"
                          + armoured);
    // A message that failed to decrypt is not exported, even with automatic export on.
    EXPECT_TRUE(entries(exports.path()).isEmpty());
    // The failure is written into the message rather than shown in a box.
    EXPECT_EQ(world.ui.count(Kind::MessageBox), 0);

    // Without force the message counts as processed; with the keys installed, reprocessing decrypts it.
    world.keys.fKeyFolderPath = QString::fromStdString(keys.folder());
    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));
    EXPECT_TRUE(body().starts_with("Ce message n'a pu"));
    // force processes the message again despite its corps.txt; with the keys present it decrypts
    // and is now exported.
    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, true));
    EXPECT_EQ(body(), kLetter);
    EXPECT_EQ(entries(exports.path()), QStringList{kQId + ".txt"});
}

TEST_F(ProcessMessage, ClearMimeMessageIsSplitAndItsPartsReachPJ)
{
    const std::string source =
        "From: labo@example.org\r\nSubject: Resultats\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
        "--XX\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "R=E9sultat normal.\r\n"
        "--XX\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n<p>R\xE9sultat normal.</p>\r\n"
        "--XX\r\nContent-Type: text/plain; name=\"note.txt\"\r\nContent-Disposition: attachment; filename=\"note.txt\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nTm90ZQ==\r\n"
        "--XX--\r\n";
    // The stored body is still quoted-printable; the result below is decoded.
    store(source, "R=E9sultat normal.\r\n");
    std::filesystem::remove(rawAttachments()); // made again when missing

    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));

    // Quoted-printable "=E9" becomes the byte 0xE9, and the trailing CRLF is dropped.
    EXPECT_EQ(body(), "R\xE9sultat normal.");
    // The HTML part is saved as "corps.html" and the named attachment under its filename, both in
    // "PJ".
    EXPECT_EQ(entries(attachments()), (QStringList{"corps.html", "note.txt"}));
    EXPECT_EQ(zeltest::readFile(attachments() / "corps.html"), "<p>R\xE9sultat normal.</p>");
    // The base64 part is decoded before it is saved.
    EXPECT_EQ(zeltest::readFile(attachments() / "note.txt"), "Note");
    EXPECT_TRUE(entries(exports.path()).isEmpty());
}

TEST_F(ProcessMessage, SmimeBodyStartsAfterItsFirstBlankLine)
{
    struct Case
    {
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"Content-Type: application/pkcs7-mime\r\n\r\nMIAGCS\xE9q\r\nGSIb3", "MIAGCS\xE9q\r\nGSIb3"},
        {"MIAGCSqGSIb3DQEHA", "MIAGCSqGSIb3DQEHA"},
        // A blank line at the very start does not count, and only the first CR CR is looked at.
        {"\r\rMIAG\r\rQEHA", "\r\rMIAG\r\rQEHA"},
        {"\n\nMIAG\r\n\r\nQEHA", "QEHA"},
        // CR CR is looked for before LF LF, wherever they lie.
        {"en-tete\n\nMIAG\r\rQEHA", "QEHA"},
    };
    // remove_all first so that each case starts unprocessed; a corps.txt left by the previous case
    // would make ProcessMessage leave the message alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        std::filesystem::remove_all(message());
        store("Subject: S/MIME\r\nX-SMZEL: 1\r\n\r\n" + c.body, c.body);
        ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));
        EXPECT_EQ(body(), c.text);
    }
}

TEST_F(ProcessMessage, ProcessedMessageIsLeftAloneWithoutForce)
{
    store(kNetworkHeader + "Bonjour", "Bonjour");
    zeltest::writeFile(rawAttachments() / "lettre.pdf", "%PDF");
    // An existing corps.txt marks the message as processed, so no "PJ" is made despite the raw
    // attachment.
    zeltest::writeFile(message() / "corps.txt", "d\xE9j\xE0 lu");

    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));

    EXPECT_EQ(body(), "d\xE9j\xE0 lu");
    EXPECT_EQ(entries(message()), (QStringList{"PJBrutes", "brut.txt", "corps.txt", "corpsbrut.txt"}));
}

TEST_F(ProcessMessage, ContainersAreDecryptedAtEveryCallAndDocumentsCopiedOnceUnlessForced)
{
    // No stored body: only the attachments are prepared, so the message never counts as processed.
    storeContainer("PJ.ZQZ");
    zeltest::writeFile(rawAttachments() / "lettre.pdf", "%PDF-1.4");
    zeltest::writeFile(message() / "brut.txt", kNetworkHeader);

    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));
    // No corps.txt is made, since there is no stored body.
    EXPECT_EQ(entries(message()), (QStringList{"PJ", "PJBrutes", "brut.txt"}));
    EXPECT_EQ(entries(attachments()), (QStringList{"compte rendu.txt", "image.bin", "lettre.pdf"}));

    // Removing one unpacked document and editing the copied PDF separates the two behaviours that
    // the next call checks.
    std::filesystem::remove(attachments() / "compte rendu.txt");
    zeltest::writeFile(attachments() / "lettre.pdf", "annotee");
    // Unforced, the container is unpacked again and restores the removed document, but the edited
    // copy is not overwritten.
    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, false));
    expectContainerDocuments();
    EXPECT_EQ(zeltest::readFile(attachments() / "lettre.pdf"), "annotee");

    // Forced, the raw attachment is copied again over the edited one.
    ASSERT_TRUE(engine.ProcessMessage(userfolder::kInbox, kQId, true));
    EXPECT_EQ(zeltest::readFile(attachments() / "lettre.pdf"), "%PDF-1.4");
    // Still no corps.txt after the forced run.
    EXPECT_EQ(entries(message()), (QStringList{"PJ", "PJBrutes", "brut.txt"}));
}

// A letter the user wrote has no source. Processed, forced or not, a queued network letter and a draft whose
// composer is still open keep their files as written, and get no "PJ", which would hide the documents that the
// letter lists.
TEST_F(ProcessMessage, ALetterTheUserWroteIsLeftAsItsComposerWroteIt)
{
    const std::filesystem::path outbox = user.path() / "Mes Documents" / "Sortie";
    engine.fclasseurs[userfolder::kOutbox] = qpath(outbox);
    engine.fuserexportauto = true;
    // The files a queued network letter holds; the draft below has only its database.
    const std::map<std::string, std::string> queued = {
        {"corps.txt", kLetter},
        {"corpsbrut.txt", encrypt(kLetter)},
        {"infopj.txt", "/Users/cabinet/bilan 1.pdf|/Users/cabinet/bilan 2.pdf"},
        {"infos2.rdb", "SQLite format 3"},
        {"pj.zqz", "ZELC-200"},
        {"statut.dat", "S:1\r\n"},
    };
    const std::map<std::string, std::string> draft = {{"infos2.rdb", "SQLite format 3"}};
    for (const auto &[id, files] :
         {std::pair{"20120305-100000-10000", queued}, std::pair{"20120305-100000-10001", draft}}) {
        SCOPED_TRACE(id);
        std::filesystem::create_directories(outbox / id);
        for (const auto &[name, bytes] : files)
            zeltest::writeFile(outbox / id / name, bytes);
        for (const bool force : {false, true}) {
            // Both force values return true and change no file.
            EXPECT_TRUE(engine.ProcessMessage(userfolder::kOutbox, QString::fromLatin1(id), force));
            QStringList names;
            for (const auto &[name, bytes] : files) {
                names << QString::fromStdString(name);
                EXPECT_EQ(zeltest::readFile(outbox / id / name), bytes) << name;
            }
            // std::map keeps names in byte order, which matches the name-sorted listing, so an
            // extra entry such as "PJ" or a rewritten body would show.
            EXPECT_EQ(entries(outbox / id), names);
        }
    }
    EXPECT_TRUE(entries(exports.path()).isEmpty());
}

TEST_F(ProcessMessage, FilesThatCannotBeReadOrWrittenAreReported)
{
    // A missing directory, or an id that is no directory name of the folder.
    EXPECT_FALSE(engine.ProcessMessage(userfolder::kInbox, kQId, false));
    // ".." names no message directory of the folder and is refused.
    EXPECT_FALSE(engine.ProcessMessage(userfolder::kInbox, "..", false));
    // The outbox has no path in this fixture, so nothing can be found there.
    EXPECT_FALSE(engine.ProcessMessage(userfolder::kOutbox, kQId, false));

    // A body that cannot be read: the attachments are still prepared.
    store(kNetworkHeader, "");
    std::filesystem::remove(message() / "corpsbrut.txt");
    // A directory in place of corpsbrut.txt makes the body unreadable.
    std::filesystem::create_directory(message() / "corpsbrut.txt");
    zeltest::writeFile(rawAttachments() / "lettre.pdf", "%PDF");
    EXPECT_FALSE(engine.ProcessMessage(userfolder::kInbox, kQId, false));
    EXPECT_FALSE(std::filesystem::exists(message() / "corps.txt"));
    // The raw attachment still reaches "PJ" although the call returns false.
    EXPECT_EQ(entries(attachments()), QStringList{"lettre.pdf"});

    // A "corps.txt" that cannot be replaced.
    std::filesystem::remove(message() / "corpsbrut.txt");
    zeltest::writeFile(message() / "corpsbrut.txt", "Bonjour");
    // force is needed here: with a corps.txt present, an unforced call would leave the message
    // alone.
    std::filesystem::create_directory(message() / "corps.txt");
    EXPECT_FALSE(engine.ProcessMessage(userfolder::kInbox, kQId, true));

    // A "PJ" that cannot be made.
    std::filesystem::remove_all(message() / "corps.txt");
    std::filesystem::remove_all(attachments());
    // A file named "PJ" keeps the directory from being made.
    zeltest::writeFile(attachments(), "");
    EXPECT_FALSE(engine.ProcessMessage(userfolder::kInbox, kQId, false));
    // corps.txt is written even though "PJ" fails; "Bonjour" without armour gives an empty text.
    EXPECT_EQ(body(), "");
    // None of these failures shows a message box.
    EXPECT_EQ(world.ui.count(Kind::MessageBox), 0);
}
