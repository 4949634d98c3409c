/*
 * Packs two files into one container through RBCrypterPieceJointe2 and unpacks them through
 * RBDecrypterPieceJointe2 into a fresh folder, checking each comes back byte for byte. One file is
 * text and the other holds NUL and high bytes. It then checks that a missing source gives -43 and
 * leaves no container, and that a missing container also gives -43.
 */
#include "platform/zelvaron.h"
#include "platform/testing/zelkit_plugin.h"

#include "key_folder.h"

#include <gtest/gtest.h>

#include <QDate>

#include <filesystem>

namespace {

// Paths reach the plug-in as their native narrow string.
QByteArray bytes(const std::filesystem::path &path)
{
    return QByteArray::fromStdString(path.string());
}

} // namespace

TEST(ZelvaronAttachments, FilesPackedThroughSlotTwoComeBackThroughSlotThree)
{
    zeltest::KeyFolder keys;
    const int year = QDate::currentDate().year();
    // Keys are made for this year and next, so a run that crosses New Year still finds the current
    // year's keys.
    for (int y : {year, year + 1}) {
        keys.add({.name = "Master", .year = y, .lenkey = 1 << 20, .seed = 1});
        keys.add({.name = "cabinet", .year = y, .lenkey = 1 << 20, .seed = 2});
    }
    zeltest::TempDir work;
    // The length argument keeps the embedded NUL bytes, which a plain C string would cut at the
    // first one.
    const std::string binary("\x00\x01\xFFPDF\x00", 7);
    zeltest::writeFile(work.path() / "compte rendu.txt", "Bonjour\r\n");
    zeltest::writeFile(work.path() / "image.bin", binary);
    // Several source files go in one argument, separated by '|'.
    const QByteArray paths = bytes(work.path() / "compte rendu.txt") + "|" + bytes(work.path() / "image.bin");
    const auto container = work.path() / "pj.zqz";

    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterPieceJointe2(paths, bytes(container), "cabinet",
                                                                  QByteArray::fromStdString(keys.folder()),
                                                                  "confrere", 2),
              0);
    std::filesystem::create_directory(work.path() / "PJ");
    // The output folder is given with a final '/'.
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterPieceJointe2(bytes(container), bytes(work.path() / "PJ") + "/",
                                                                    QByteArray::fromStdString(keys.folder())),
              0);
    // The space in the file name and the CR LF line end both come back unchanged.
    EXPECT_EQ(zeltest::readFile(work.path() / "PJ" / "compte rendu.txt"), "Bonjour\r\n");
    EXPECT_EQ(zeltest::readFile(work.path() / "PJ" / "image.bin"), binary);

    // A missing source leaves no container behind; a missing container gives -43 too.
    std::filesystem::remove(container);
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterPieceJointe2(bytes(work.path() / "absent"), bytes(container),
                                                                  "cabinet", QByteArray::fromStdString(keys.folder()),
                                                                  "", 0),
              -43);
    EXPECT_FALSE(std::filesystem::exists(container));
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterPieceJointe2(bytes(container), bytes(work.path()) + "/",
                                                                    QByteArray::fromStdString(keys.folder())),
              -43);
}
