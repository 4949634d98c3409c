/*
 * Checks the Preferences dialog as built. It covers the fixed-size modal window and each control's
 * Qt class, window position, tab page, caption and tooltip presence. It also covers each page's
 * Tab order, the radio group, select-all in the masked password field, Escape and close leaving
 * the window open, and the extension field's filter. kControls is the table of expectations, and
 * caption reads a control's shown text whatever its kind. The fixture's tabCycle collects the
 * focus chain from OK until it returns there.
 */
#include "prefs_world.h"

#include "shell/edit_field_select_all.h"
#include "shell/menu_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Page value for controls outside the tab panel, shown on every page; the visibility test skips
// them.
constexpr int kOutside = -1;

struct ControlSpec
{
    const char *name;
    const char *kind; // Qt class
    // Compared with windowRect, so a control inside a page or the group box is measured from the
    // dialog's top-left.
    QRect rect;       // window coordinates
    int page;
    // help says whether a non-empty tooltip is expected.
    const char *caption; // nullptr: no caption to check
    bool help;
};

// Every control of the dialog, in creation order.
const ControlSpec kControls[] = {
    {"OKButton1", "QPushButton", {483, 406, 81, 20}, kOutside, "OK", false},
    {"TabPanel1", "QTabWidget", {20, 14, 544, 380}, kOutside, nullptr, false},
    {"EditFieldsmtp", "EditFieldSelectAll", {152, 62, 283, 22}, 0, "", false},
    {"StaticText1", "QLabel", {48, 62, 100, 20}, 0, "Serveur SMTP :", false},
    {"EditFieldpop3", "EditFieldSelectAll", {152, 139, 283, 22}, 0, "", false},
    {"StaticText2", "QLabel", {48, 141, 100, 20}, 0, "Serveur POP3 :", false},
    {"EditFieldcomptepop", "EditFieldSelectAll", {152, 192, 154, 25}, 0, "", false},
    {"EditFieldpassword", "EditFieldSelectAll", {152, 241, 154, 25}, 0, "", false},
    {"EditFieldemail", "EditFieldSelectAll", {152, 309, 283, 22}, 0, "", false},
    {"StaticText3", "QLabel", {48, 311, 100, 20}, 0, "Adresse email :", false},
    {"StaticText4", "QLabel", {48, 192, 86, 20}, 0, "Compte POP :", false},
    {"StaticText5", "QLabel", {48, 242, 100, 20}, 0, "Mot de passe : ", false},
    {"StaticText6", "QLabel", {152, 81, 283, 16}, 0, nullptr, false},
    {"StaticText7", "QLabel", {151, 164, 283, 16}, 0, nullptr, false},
    {"StaticText8", "QLabel", {152, 218, 283, 16}, 0, nullptr, false},
    {"StaticText9", "QLabel", {152, 331, 283, 16}, 0, nullptr, false},
    {"CheckBoxCrypted", "QCheckBox", {152, 272, 80, 20}, 0, "Crypté", false},
    {"CheckBoxAuth", "QCheckBox", {151, 109, 121, 20}, 0, "Authentification", false},
    {"StaticText10", "QLabel", {48, 57, 503, 93}, 1, nullptr, false},
    {"StaticText11exportpath", "QLabel", {48, 155, 398, 52}, 1, "", false},
    {"PushButton1choisir", "QPushButton", {467, 155, 84, 20}, 1, "Choisir...", false},
    {"CheckBoxcrhprim", "QCheckBox", {48, 356, 386, 20}, 1, "Forcer des retours chariots norme HPRIM (CR uniquement)", true},
    {"CheckBox1expeimmediate", "QCheckBox", {48, 356, 250, 20}, 0, "Expédition immédiate", true},
    {"StaticText12", "QLabel", {53, 62, 503, 43}, 2, nullptr, false},
    {"StaticText13cheminclefs", "QLabel", {53, 111, 398, 52}, 2, "Aucun dossier choisi", false},
    {"PushButton2choisircheminclefs", "QPushButton", {472, 122, 84, 20}, 2, "Choisir...", false},
    {"PushButton2", "QPushButton", {472, 154, 84, 20}, 2, "Défaut", true},
    {"CheckBoxLZOOK", "QCheckBox", {53, 206, 423, 20}, 2, "Compactage automatique des pièces jointes cryptées (LZO)", true},
    {"EditFieldExtension", "QLineEdit", {374, 290, 80, 22}, 1, "", true},
    {"StaticText17", "QLabel", {374, 264, 89, 21}, 1, "Extension .xxx", false},
    {"PopupMenu1", "QComboBox", {466, 290, 92, 20}, 1, "", false},
    {"CheckBox1exportauto", "QCheckBox", {48, 211, 386, 20}, 1, "Exportation automatique lors du décryptage", false},
    {"PopupMenu2", "QComboBox", {391, 197, 156, 20}, 0, "Manuellement", false},
    {"StaticText18", "QLabel", {327, 197, 60, 20}, 0, "Relèver :", false},
    {"EditFieldADELI", "EditFieldSelectAll", {92, 71, 283, 22}, 3, "", false},
    {"StaticText19", "QLabel", {35, 73, 45, 20}, 3, "ADELI :", false},
    {"GroupBox1", "QGroupBox", {48, 243, 320, 101}, 1, "Nom des fichiers exportés", false},
    {"RadioButtonformat1", "QRadioButton", {57, 268, 155, 20}, 1, "Classique zelmora-a", true},
    {"RadioButtonformat2", "QRadioButton", {57, 291, 155, 20}, 1, "8 caractères maxi", true},
    {"RadioButtonformat3", "QRadioButton", {57, 314, 155, 20}, 1, "Resutextxxx", true},
    {"RadioButtonformat4", "QRadioButton", {213, 268, 149, 20}, 1, "Resutext nominatif", true},
    {"StaticText16", "QLabel", {270, 111, 283, 16}, 0, "(requis par certains serveurs smtp)", false},
    {"CheckBoxsubmit", "QCheckBox", {441, 62, 106, 20}, 0, "SMTP Submit", true},
    {"PushButton1", "QPushButton", {17, 409, 117, 20}, kOutside, "Préconfigurer", true},
};

// The first matching cast wins. QAbstractButton covers push buttons, check boxes and radio
// buttons, and an unlisted kind such as QTabWidget gives an empty string.
QString caption(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    // A combo box's caption is its selected item, so PopupMenu2's row checks the interval shown on
    // opening.
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

class PreferencesLayout : public testing::Test
{
protected:
    // findChild searches all descendants, so controls inside tab pages and the group box are
    // found.
    QWidget *control(const char *name) { return dialog.findChild<QWidget *>(QLatin1String(name)); }
    // mapTo moves the control's own origin into dialog coordinates; the size is kept as is.
    QRect windowRect(QWidget *w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); }

    // The names of the controls that Tab visits from "OK" until it comes back there.
    void showActive()
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Focus changes and key clicks reach the widgets only once the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    QStringList tabCycle()
    {
        showActive();
        dialog.OKButton1()->setFocus();
        QStringList names;
        // Forty presses bound the loop if focus never comes back to OK.
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            // Focus on the tab bar is reported as its QTabWidget, so the chain shows TabPanel1.
            if (qobject_cast<QTabBar *>(focus))
                focus = focus->parentWidget();
            // OK is recorded once, as the first name, and the loop stops when focus returns to it.
            if (!names.isEmpty() && focus == dialog.OKButton1())
                break;
            names.append(focus ? focus->objectName() : QStringLiteral("<none>"));
            // The key goes to the real focus widget, tab bar included, not to the widget whose
            // name was recorded.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return names;
    }

    PrefsWorld prefs;
    // Members initialise in declaration order: prefs, the reference into it, the dialog opened
    // from it, then the reference to that dialog.
    RecordingUiServices &ui = prefs.world.ui;
    std::unique_ptr<Preferences> opened = prefs.open();
    Preferences &dialog = *opened;
};

TEST_F(PreferencesLayout, IsAFixedModalDialogWithoutCloseBox)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Préférences"));
    // Equal minimum and maximum sizes fix the window at 584 by 446.
    EXPECT_EQ(dialog.minimumSize(), QSize(584, 446));
    EXPECT_EQ(dialog.maximumSize(), QSize(584, 446));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    // As default button, OK answers Enter.
    EXPECT_TRUE(dialog.OKButton1()->isDefault());
}

TEST_F(PreferencesLayout, HasEveryControlInPlaceWithItsCaption)
{
    // The count guards the table itself: a row lost or added changes it.
    ASSERT_EQ(std::size(kControls), 44u);
    for (const ControlSpec &expected : kControls) {
        SCOPED_TRACE(expected.name);
        QWidget *w = control(expected.name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), expected.kind);
        EXPECT_EQ(windowRect(w), expected.rect);
        if (expected.caption) {
            EXPECT_EQ(caption(w), QString::fromUtf8(expected.caption));
        }
        // The check works both ways: a tooltip where none is expected fails too.
        EXPECT_EQ(!w->toolTip().isEmpty(), expected.help);
    }
    EXPECT_EQ(dialog.EditFieldpassword()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.StaticText10()->text().endsWith("L'automatisme ne s'applique qu'aux messages reçus via ZELVARON."));
    EXPECT_TRUE(dialog.StaticText12()->text().contains("\"clefs\""));
    EXPECT_TRUE(dialog.RadioButtonformat3()->toolTip().contains("\"Resutext\""));
    // Each example hint under a field reads "(ex : …)".
    for (QLabel *hint : {dialog.StaticText6(), dialog.StaticText7(), dialog.StaticText8(), dialog.StaticText9()})
        EXPECT_TRUE(hint->text().startsWith("(ex : ") && hint->text().endsWith(")")) << hint->text().toStdString();
    // Hints use 10-pixel type, fields 12.
    EXPECT_EQ(dialog.StaticText6()->font().pixelSize(), 10);
    EXPECT_EQ(dialog.EditFieldsmtp()->font().pixelSize(), 12);
}

TEST_F(PreferencesLayout, OpensOnTheFirstPageWithItsLists)
{
    EXPECT_EQ(dialog.TabPanel1()->currentIndex(), 0);
    QStringList tabs;
    for (int i = 0; i < dialog.TabPanel1()->count(); ++i)
        tabs << dialog.TabPanel1()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Messagerie", "Liaison Dossier patient", "Zelvaron", "Divers"}));
    QStringList extensions;
    for (int i = 0; i < dialog.PopupMenu1()->count(); ++i)
        extensions << dialog.PopupMenu1()->itemText(i);
    // The empty first item lets the list stand for no extension.
    EXPECT_EQ(extensions, (QStringList{"", "dat", "hpm", "hpr", "lab", "txt"}));
    EXPECT_EQ(dialog.PopupMenu1()->currentIndex(), 0);
    QStringList intervals;
    for (int i = 0; i < dialog.PopupMenu2()->count(); ++i)
        intervals << dialog.PopupMenu2()->itemText(i);
    EXPECT_EQ(intervals, (QStringList{"Manuellement", "toutes les 5 minutes", "toutes les 15 minutes",
                                      "toutes les 30 minutes", "toutes les heures"}));
}

TEST_F(PreferencesLayout, ShowsTheControlsOfTheSelectedPageOnly)
{
    // initcreate(page) selects the page. Each control with a page must be visible there and hidden
    // on the others.
    for (int page = 0; page < Preferences::kPageCount; ++page) {
        dialog.initcreate(page);
        EXPECT_EQ(dialog.TabPanel1()->currentIndex(), page);
        for (const ControlSpec &expected : kControls) {
            if (expected.page != kOutside) {
                EXPECT_EQ(control(expected.name)->isVisibleTo(&dialog), expected.page == page) << expected.name << " " << page;
            }
        }
    }
    // "Expédition immédiate" and the HPRIM box share one place.
    dialog.initcreate(1);
    EXPECT_TRUE(dialog.CheckBoxcrhprim()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.CheckBox1expeimmediate()->isVisibleTo(&dialog));
}

struct TabCase
{
    int page;
    // The expected names joined by single spaces, as tabCycle's result is joined below.
    const char *cycle;
};

TEST_F(PreferencesLayout, TabVisitsThePageInItsOrder)
{
    const TabCase cases[] = {
        {0, "OKButton1 TabPanel1 EditFieldsmtp EditFieldpop3 EditFieldcomptepop EditFieldpassword EditFieldemail "
            "CheckBoxCrypted CheckBoxAuth CheckBox1expeimmediate PopupMenu2 CheckBoxsubmit PushButton1"},
        // The radio group is one stop; the arrow keys move inside it.
        // The HPRIM box is always disabled, so Tab passes it by.
        {1, "OKButton1 TabPanel1 PushButton1choisir EditFieldExtension PopupMenu1 "
            "CheckBox1exportauto RadioButtonformat1 PushButton1"},
        {2, "OKButton1 TabPanel1 PushButton2choisircheminclefs PushButton2 CheckBoxLZOOK PushButton1"},
        {3, "OKButton1 TabPanel1 EditFieldADELI PushButton1"},
    };
    for (const TabCase &c : cases) {
        // The page is selected before each cycle, since tabCycle starts from OK on whatever page
        // is current.
        dialog.initcreate(c.page);
        EXPECT_EQ(tabCycle().join(u' ').toStdString(), c.cycle) << "page " << c.page;
    }
}

TEST_F(PreferencesLayout, RadioButtonsAreOneExclusiveGroup)
{
    // Checking format4 unchecks format1, so all four buttons exclude each other across both
    // columns.
    dialog.RadioButtonformat1()->setChecked(true);
    dialog.RadioButtonformat4()->setChecked(true);
    EXPECT_FALSE(dialog.RadioButtonformat1()->isChecked());
    dialog.initcreate(1);
    showActive();
    dialog.RadioButtonformat4()->setFocus();
    // format4 sits beside format1 in the first row, so Left moves the check to format1.
    QTest::keyClick(dialog.RadioButtonformat4(), Qt::Key_Left);
    EXPECT_TRUE(dialog.RadioButtonformat1()->isChecked());
    QTest::keyClick(dialog.RadioButtonformat1(), Qt::Key_Down);
    // Down from format1 checks format2, the button below it.
    EXPECT_TRUE(dialog.RadioButtonformat2()->isChecked());
}

TEST_F(PreferencesLayout, SelectAllWorksInTheMaskedPasswordField)
{
    dialog.EditFieldpassword()->setText("s3cret");
    showActive();
    dialog.EditFieldpassword()->setFocus();
    // With nothing selected, the selection below can only come from the menu command.
    dialog.EditFieldpassword()->deselect();
    // The select-all command is bound to the password field, an EditFieldSelectAll, and not to the
    // extension field, a plain QLineEdit.
    EXPECT_TRUE(MenuBar1::shared().isBound(dialog.EditFieldpassword(), "EditSelectAll"));
    EXPECT_FALSE(MenuBar1::shared().isBound(dialog.EditFieldExtension(), "EditSelectAll"));
    MenuBar1::shared().dispatch("EditSelectAll");
    // All six characters are selected, while the field still shows six identical mask characters
    // instead of the text.
    EXPECT_EQ(dialog.EditFieldpassword()->selectionLength(), 6);
    EXPECT_EQ(dialog.EditFieldpassword()->displayText(), QString(6, dialog.EditFieldpassword()->displayText().at(0)));
    EXPECT_NE(dialog.EditFieldpassword()->displayText().at(0), u's');
}

TEST_F(PreferencesLayout, EscapeAndCloseDoNotCloseIt)
{
    dialog.show();
    // Escape sent to a field inside the dialog must not close it.
    QTest::keyClick(dialog.EditFieldsmtp(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // close() returns false when the close is refused.
    EXPECT_FALSE(dialog.close()) << "no way out but OK";
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(PreferencesLayout, ExtensionLosesItsPointsWithABeep)
{
    dialog.initcreate(1);
    // keyClicks types one key at a time, so each of the two points is dropped with its own beep.
    QTest::keyClicks(dialog.EditFieldExtension(), "a.b.c");
    EXPECT_EQ(dialog.EditFieldExtension()->text(), QStringLiteral("abc"));
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::Beep), 2); // one per point typed

    dialog.EditFieldExtension()->clear();
    // Pasted at once, the same text loses both points with a single beep, taking the count from 2
    // to 3.
    dialog.EditFieldExtension()->insert(QStringLiteral("a.b.c")); // pasted at once
    EXPECT_EQ(dialog.EditFieldExtension()->text(), QStringLiteral("abc"));
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::Beep), 3);
}

TEST_F(PreferencesLayout, ExtensionListFillsTheField)
{
    dialog.EditFieldExtension()->setText(QStringLiteral("xyz"));
    // Index 3 is "hpr"; choosing it replaces the typed text.
    dialog.PopupMenu1()->setCurrentIndex(3);
    EXPECT_EQ(dialog.EditFieldExtension()->text(), QStringLiteral("hpr"));
    dialog.PopupMenu1()->setCurrentIndex(0);
    // Index 0, the empty item, clears the field.
    EXPECT_EQ(dialog.EditFieldExtension()->text(), QString());
    // List items hold no point, so filling the field from the list never beeps.
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::Beep), 0);
}

} // namespace
