#pragma once

#include <QList>
#include <QStringList>

// The kinds of medical document a message can carry: a two-digit code and a French label each, offered
// by the composer's document-type menu. Two parallel arrays, index 0 first.
class Typage
{
public:
    QStringList fitems; // the labels
    QList<int> fitemnum; // the codes

    // Appends the 16 kinds in their fixed order; meant to be called once on a new object.
    void Initcreate();
    void appendTypage(int code, const QString &label);
    // The last index, that is the number of kinds minus 1 (15 when filled, -1 when empty).
    int GetNbItems() const;
    // The label, or the empty text for an index outside 0..GetNbItems().
    QString GetItemName(int index) const;
    // The code, or -1 for an index outside 0..GetNbItems().
    int getitemNum(int index) const;
};
