/*
 * Checks that Typage is empty until Initcreate, then holds sixteen parallel codes and labels in a
 * fixed order, and that indexes outside that range give an empty label or -1.
 */
#include "platform/typage.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

TEST(Typage, SixteenKindsInTheirFixedOrder)
{
    Typage typage;
    // Before Initcreate the count reads -1, not 0.
    EXPECT_EQ(typage.GetNbItems(), -1);
    typage.Initcreate();
    // GetNbItems gives the highest index, not the count: sixteen entries are indexes 0 to 15.
    ASSERT_EQ(typage.GetNbItems(), 15);
    const QList<int> codes{10, 11, 20, 30, 31, 40, 41, 42, 43, 44, 45, 50, 51, 52, 80, 90};
    const QStringList labels{
        "Synthèse et signalement", "Synthèse d'épisode", "CR de consultation", "CR d'examen",
        "Résultat d’examen",       "CR d'acte",          "CR de traitement",   "Prescription",
        "Délivrance",              "Plan de soins, protocoles", "Fiche de suivi", "Courrier, avis",
        "Demande d'examen",        "Notification, Certificat",  "Autre, source médicale",
        "Documents source patient",
    };
    EXPECT_EQ(typage.fitemnum, codes);
    EXPECT_EQ(typage.fitems, labels);
    EXPECT_EQ(typage.GetItemName(0), "Synthèse et signalement");
    EXPECT_EQ(typage.getitemNum(15), 90);
    // Index 4 uses the typographic apostrophe and index 3 the ASCII one, and each must stay as it
    // is.
    EXPECT_TRUE(typage.GetItemName(4).contains(QChar(0x2019)));
    EXPECT_TRUE(typage.GetItemName(3).contains(u'\''));
    EXPECT_EQ(typage.GetItemName(16), "");
    EXPECT_EQ(typage.getitemNum(-1), -1);
}
