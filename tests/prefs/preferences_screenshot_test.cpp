#include "prefs/preferences.h"

#include "platform/testing/recordinguiservices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTabWidget>
#include <QTest>

// A picture of each page, kept with the build's test artefacts (test-artifacts/prefs/) for a person to look at.
TEST(PreferencesScreenshot, EachPage)
{
    RecordingUiServices ui;
    Preferences dialog(ui);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString folder = QStringLiteral(ZEL_TEST_ARTIFACTS_DIR) + "/prefs";
    QDir().mkpath(folder);
    for (int page = 0; page < Preferences::kPageCount; ++page) {
        dialog.initcreate(page);
        const QString file = folder + QStringLiteral("/preferences-page%1.png").arg(page + 1);
        const QImage image = dialog.grab().toImage();
        EXPECT_EQ(image.size(), QSize(584, 446));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}
