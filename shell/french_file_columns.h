#pragma once

#include <QIdentityProxyModel>

// The columns of Qt's own file chooser as the program speaks them whatever the system's language: sizes in
// French units, a folder's type "Dossier" (Qt's French translation leaves it in English) and dates with French
// month names.
class FrenchFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
