/*
 * Keeps the kinds of document as two parallel lists, codes in fitemnum and labels in fitems, which
 * stay aligned at each index because appendTypage grows both at once. Initcreate appends the
 * sixteen kinds in a fixed order, and calling it a second time would append them all again. The
 * accessors go by index and return the empty text or -1 outside the lists.
 */
#include "platform/typage.h"

void Typage::Initcreate()
{
    appendTypage(10, QStringLiteral("Synthèse et signalement"));
    appendTypage(11, QStringLiteral("Synthèse d'épisode"));
    appendTypage(20, QStringLiteral("CR de consultation"));
    appendTypage(30, QStringLiteral("CR d'examen"));
    appendTypage(31, QStringLiteral("Résultat d’examen"));
    appendTypage(40, QStringLiteral("CR d'acte"));
    appendTypage(41, QStringLiteral("CR de traitement"));
    appendTypage(42, QStringLiteral("Prescription"));
    appendTypage(43, QStringLiteral("Délivrance"));
    appendTypage(44, QStringLiteral("Plan de soins, protocoles"));
    appendTypage(45, QStringLiteral("Fiche de suivi"));
    appendTypage(50, QStringLiteral("Courrier, avis"));
    appendTypage(51, QStringLiteral("Demande d'examen"));
    appendTypage(52, QStringLiteral("Notification, Certificat"));
    appendTypage(80, QStringLiteral("Autre, source médicale"));
    appendTypage(90, QStringLiteral("Documents source patient"));
}

void Typage::appendTypage(int code, const QString &label)
{
    fitemnum.append(code);
    fitems.append(label);
}

int Typage::GetNbItems() const
{
    return static_cast<int>(fitems.size()) - 1;
}

QString Typage::GetItemName(int index) const
{
    // Each accessor checks the bounds of its own list, so even if the public lists are changed to
    // different lengths, neither accessor reads outside its own list.
    return index >= 0 && index < fitems.size() ? fitems.at(index) : QString();
}

int Typage::getitemNum(int index) const
{
    return index >= 0 && index < fitemnum.size() ? fitemnum.at(index) : -1;
}
