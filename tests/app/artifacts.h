#pragma once

#include <QImage>
#include <QString>

// Pictures of what a person sees, kept with the build's test artefacts (test-artifacts/app/).
void saveArtifact(const QImage &image, const QString &name);
