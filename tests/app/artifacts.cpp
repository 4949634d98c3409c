/*
 * Saves pictures into the build artefacts' app folder, made first; a failed save fails the test,
 * naming the file.
 */
#include "artifacts.h"

#include <gtest/gtest.h>

#include <QDir>

void saveArtifact(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(ZEL_TEST_ARTIFACTS_DIR) + "/app";
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name)) << name.toStdString();
}
