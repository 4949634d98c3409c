/*
 * Fills the engine's mail and export settings and the key folder path with sample values, opens
 * the preferences dialog on screen and saves one PNG per page into the artefacts folder. For every
 * page it also expects the grabbed image to keep the same fixed size.
 */
#include "prefs_world.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

// A picture of each page of a filled-in dialog, kept with the build's test artefacts (test-artifacts/prefs/)
// for a person to look at.
TEST(PreferencesScreenshot, EachPage)
{
    PrefsWorld prefs;
    gestionmail &engine = prefs.engine;
    engine.fPrefSMTPserveur = "smtp.messagerie-exemple.fr";
    engine.fPrefPOPserveur = "pop.messagerie-exemple.fr";
    engine.fPrefPOPuser = "jdupont";
    engine.fPrefPOPpassword = "secret";
    engine.fPrefemail = "jdupont@messagerie-exemple.fr";
    engine.fPrefAuthSMTP = true;
    engine.fPrefexpeimmediate = true;
    engine.fCheckInterv = 15;
    engine.fuserexportfolder = prefs.path() + "/Documents/Export HPRIM";
    engine.fuserexportauto = true;
    engine.fformatnomfichier = 3;
    engine.fextension = "hpr";
    engine.fcrhprim = true;
    engine.fLZOOK = true;
    engine.fadeli = "751234567";
    prefs.world.keys.fKeyFolderPath = prefs.path() + "/Zelvaron/";

    const auto dialog = prefs.open();
    dialog->show();
    // The test stops here if the window is never exposed, because the grabs below would then have
    // nothing on screen to capture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QString folder = QStringLiteral(ZEL_TEST_ARTIFACTS_DIR) + "/prefs";
    QDir().mkpath(folder);
    // initcreate is given each page index before the grab. The file number is page + 1, so page 0
    // is saved as preferences-page1.png.
    for (int page = 0; page < Preferences::kPageCount; ++page) {
        dialog->initcreate(page);
        const QString file = folder + QStringLiteral("/preferences-page%1.png").arg(page + 1);
        const QImage image = dialog->grab().toImage();
        EXPECT_EQ(image.size(), QSize(584, 446));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}
