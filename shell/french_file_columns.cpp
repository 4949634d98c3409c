/*
 * Replaces the display text of the size, type and date columns of a QFileSystemModel with French
 * forms, reading each row's file info through the source model. Any other role, column or source
 * model passes through untouched.
 */
#include "shell/french_file_columns.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace {

// The chooser's detail columns: name, size, type, date.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

} // namespace

QVariant FrenchFileColumns::data(const QModelIndex &index, int role) const
{
    const auto files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() < kSizeColumn || index.column() > kDateColumn)
        return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    const QLocale french(QLocale::French, QLocale::France);
    switch (index.column()) {
    case kSizeColumn:
        // A folder shows no size. A file's byte count is formatted in French units.
        return info.isDir() ? QString() : french.formattedDataSize(info.size());
    case kTypeColumn:
        return info.isDir() ? QStringLiteral("Dossier") : QIdentityProxyModel::data(index, role);
    default:
        return french.toString(info.lastModified(), QStringLiteral("d MMM yyyy HH:mm"));
    }
}
