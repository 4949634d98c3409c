// The dialog's controls: places, texts and help tags, in the order they are created.
#include "prefs/preferences.h"

#include "shell/controls.h"
#include "shell/edit_field_select_all.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Page -1 keeps a control out of every page list, so the page switching never hides it. This
// applies to the OK button, the tab widget and the Préconfigurer button, and to the radio buttons,
// which show and hide with their group box.
constexpr int kOutside = -1;
// Page numbers follow the order in which CreateControls adds the tabs, and they index
// m_pageControls.
constexpr int kMessagerie = 0;
constexpr int kLiaison = 1;
constexpr int kZelvaron = 2;
constexpr int kDivers = 3;

// Text sizes in pixels; 0 keeps the desktop's default.
constexpr int kNormal = 12;
// Smaller text for the example lines under the account fields.
constexpr int kHint = 10;
// setTextPixels returns early on 0, so the control keeps its font.
constexpr int kDefault = 0;

// The radio buttons are placed inside their group box.
constexpr int kGroupLeft = 48;
// The group box's position on the window. Subtracting it from a radio button's window position
// gives the button's place in the box: 57 - 48 = 9 and 268 - 243 = 25 put the first format at (9,
// 25).
constexpr int kGroupTop = 243;

// Wrapped text at the top of the patient-file page, above the export path.
const QString kExportExplanation = QStringLiteral(
    "Zelmora peut exporter au format texte, les documents reçus et décryptés afin de les importer par la suite dans "
    "les dossiers patients. Selon votre logiciel, il faut placer les fichiers générés dans un dossier particulier de "
    "votre disque (consultez la documentation de votre logiciel pour connaitre ce dossier).\n\n"
    "L'automatisme ne s'applique qu'aux messages reçus via ZELVARON.");
// Wrapped text at the top of the Zelvaron page, above the key-folder path.
const QString kKeyFolderExplanation = QStringLiteral(
    "Chemin d'accès au dossier \"clefs\" (ceci vous permet de changer le réglage par défaut afin de stocker vos clefs "
    "zelvaron sur une clef USB par exemple)");

// Help texts, each passed as the tooltip of one control.
const QString kHelpSubmit = QStringLiteral(
    "Utilisation du port 587 (SMTP Submit) plutôt que du port 25 habituel pour les serveurs de messagerie.");
const QString kHelpSendAtOnce = QStringLiteral(
    "Cette option provoque l'émission immédiate d'un message après son cryptage plutôt que de le placer dans le "
    "classeur de sortie en attente d'une expédition manuelle.");
const QString kHelpFormat1 = QStringLiteral(
    "Le nom des fichiers exporté est composé de la date de l'heure et d'un numéro de série");
const QString kHelpFormat2 = QStringLiteral(
    "le nom du fichier exporté est composé de la date et d'un numéro de série, le tout sur 8 caractères");
const QString kHelpFormat3 = QStringLiteral(
    "Le nom du fichier exporté est composé de \"Resutext\" suivi d'un numéro de série sur 3 chiffres. Certains "
    "logiciels imposent ce format pour importation, généralement avec l'extention .txt à la fin");
const QString kHelpFormat4 = QStringLiteral(
    "Le nom du fichier exporté est composé du nom du patient extrait de l'entête hprim, suivi de la date et d'un "
    "numéro de série");
const QString kHelpExtension = QStringLiteral(
    "Saisissez ici l'exension à ajouter à la fin des noms des fichiers mis à disposition de votre logiciel métier, "
    "le menu à droite de cette zone de saisie propose quelques choix classiques.");
const QString kHelpCrHprim = QStringLiteral(
    "La norme HPRIM impose un certain type de retour à la ligne, beaucoup de logiciels n'aiment toutefois pas le "
    "respect de cette partie de la norme. Cochez cette option si votre logiciel respecte scrupuleusement la norme "
    "HPRIM. Seul le fonctionnement sous Windows est concerné.");
const QString kHelpDefaultKeys = QStringLiteral(
    "Permet de selectionner le dossier clefs par défaut en cas de panique !");
const QString kHelpLzo = QStringLiteral(
    "Cette option permet de compacter automatiquement les fichiers joints cryptés, vos destinataires doivent être "
    "équipés d'une version récente des outils de décryptage.");
const QString kHelpPreconfigure = QStringLiteral(
    "Zelmora peut interroger (requete http) la base de données Korvex pour préconfigurer un certain nombre de champs "
    "en fonction des informations transmises lors de l'inscription. Cette fonction renseignera un maximum de champs "
    "automatiquement.\n\n"
    "Le nom de la clef zelvaron installée et la version d'Zelmora sont transmises au journal du service technique "
    "pour aider le support le cas échéant.");

} // namespace

// Geometry is in the coordinates of the control's parent. The page controls are children of the
// dialog, not of the tab pages, so their numbers are window coordinates and the page list is what
// ties them to a tab.
template <class Control>
Control *Preferences::place(Control *control, const char *name, int page, int left, int top, int width, int height,
                            int textPixels)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    setTextPixels(control, textPixels);
    if (page != kOutside)
        m_pageControls[page].append(control);
    return control;
}

// The tab widget is created before the page controls, and Qt stacks later siblings above earlier
// ones, so the controls placed over the tab area are drawn on top of it.
void Preferences::CreateControls()
{
    // Every control made through make is a child of the dialog.
    const Controls make(this);

    m_OKButton1 = place(new QPushButton(QStringLiteral("OK"), this), "OKButton1", kOutside, 483, 406, 81, 20, kNormal);
    // Return and Enter press OK: it is the default button, and every button made through make has
    // auto-default off.
    m_OKButton1->setDefault(true);

    m_TabPanel1 = place(new QTabWidget(this), "TabPanel1", kOutside, 20, 14, 544, 380, kNormal);
    // Each page gets an empty widget: the tab bar only switches pages, while the controls live on
    // the dialog.
    for (const QString &page : {QStringLiteral("Messagerie"), QStringLiteral("Liaison Dossier patient"),
                                QStringLiteral("Zelvaron"), QStringLiteral("Divers")})
        m_TabPanel1->addTab(new QWidget, page);

    m_EditFieldsmtp = place(make.field(), "EditFieldsmtp", kMessagerie, 152, 62, 283, 22, kNormal);
    m_StaticText1 = place(make.label(QStringLiteral("Serveur SMTP :")), "StaticText1", kMessagerie, 48, 62, 100, 20,
                          kNormal);
    m_EditFieldpop3 = place(make.field(), "EditFieldpop3", kMessagerie, 152, 139, 283, 22, kNormal);
    m_StaticText2 = place(make.label(QStringLiteral("Serveur POP3 :")), "StaticText2", kMessagerie, 48, 141, 100, 20,
                          kNormal);
    m_EditFieldcomptepop = place(make.field(), "EditFieldcomptepop", kMessagerie, 152, 192, 154, 25, kNormal);
    m_EditFieldpassword = place(make.field(), "EditFieldpassword", kMessagerie, 152, 241, 154, 25, kNormal);
    // Typed characters are masked; applyAutoConfig never fills this field.
    m_EditFieldpassword->setEchoMode(QLineEdit::Password);
    m_EditFieldemail = place(make.field(), "EditFieldemail", kMessagerie, 152, 309, 283, 22, kNormal);
    m_StaticText3 = place(make.label(QStringLiteral("Adresse email :")), "StaticText3", kMessagerie, 48, 311, 100, 20,
                          kNormal);
    m_StaticText4 = place(make.label(QStringLiteral("Compte POP :")), "StaticText4", kMessagerie, 48, 192, 86, 20,
                          kNormal);
    m_StaticText4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_StaticText5 = place(make.label(QStringLiteral("Mot de passe : ")), "StaticText5", kMessagerie, 48, 242, 100, 20,
                          kNormal);
    m_StaticText6 = place(make.label(QStringLiteral("(ex : smtp.messagerie-exemple.fr)")), "StaticText6", kMessagerie,
                          152, 81, 283, 16, kHint);
    m_StaticText7 = place(make.label(QStringLiteral("(ex : pop.messagerie-exemple.fr)")), "StaticText7", kMessagerie,
                          151, 164, 283, 16, kHint);
    m_StaticText8 = place(make.label(QStringLiteral("(ex : jdupont)")), "StaticText8", kMessagerie, 152, 218, 283, 16,
                          kHint);
    m_StaticText9 = place(make.label(QStringLiteral("(ex : jdupont@messagerie-exemple.fr)")), "StaticText9",
                          kMessagerie, 152, 331, 283, 16, kHint);
    m_CheckBoxCrypted = place(make.checkBox(QStringLiteral("Crypté")), "CheckBoxCrypted", kMessagerie, 152, 272, 80,
                              20, kNormal);
    m_CheckBoxAuth = place(make.checkBox(QStringLiteral("Authentification")), "CheckBoxAuth", kMessagerie, 151, 109,
                           121, 20, kNormal);
    m_StaticText10 = place(make.textBlock(kExportExplanation), "StaticText10", kLiaison, 48, 57, 503, 93, kNormal);
    m_StaticText11exportpath = place(make.textBlock(QString()), "StaticText11exportpath", kLiaison, 48, 155, 398, 52,
                                     kNormal);
    m_PushButton1choisir = place(make.button(QStringLiteral("Choisir...")), "PushButton1choisir", kLiaison, 467, 155,
                                 84, 20, kNormal);
    // Shares position (48, 356) with the Expédition immédiate box, but the two are listed on
    // different pages, so only one shows at a time.
    m_CheckBoxcrhprim = place(make.checkBox(QStringLiteral("Forcer des retours chariots norme HPRIM (CR uniquement)"),
                                            kHelpCrHprim),
                              "CheckBoxcrhprim", kLiaison, 48, 356, 386, 20, kNormal);
    m_CheckBox1expeimmediate = place(make.checkBox(QStringLiteral("Expédition immédiate"), kHelpSendAtOnce),
                                     "CheckBox1expeimmediate", kMessagerie, 48, 356, 250, 20, kNormal);
    m_StaticText12 = place(make.textBlock(kKeyFolderExplanation), "StaticText12", kZelvaron, 53, 62, 503, 43, kNormal);
    m_StaticText13cheminclefs = place(make.textBlock(QString()), "StaticText13cheminclefs", kZelvaron, 53, 111, 398,
                                      52, kNormal);
    m_PushButton2choisircheminclefs = place(make.button(QStringLiteral("Choisir...")),
                                            "PushButton2choisircheminclefs", kZelvaron, 472, 122, 84, 20, kNormal);
    m_PushButton2 = place(make.button(QStringLiteral("Défaut"), kHelpDefaultKeys), "PushButton2", kZelvaron, 472, 154,
                          84, 20, kNormal);
    m_CheckBoxLZOOK = place(make.checkBox(QStringLiteral("Compactage automatique des pièces jointes cryptées (LZO)"),
                                          kHelpLzo),
                            "CheckBoxLZOOK", kZelvaron, 53, 206, 423, 20, kNormal);
    // Left at the desktop's text size, like the popup beside it.
    m_EditFieldExtension =
        place(make.lineEdit(kHelpExtension), "EditFieldExtension", kLiaison, 374, 290, 80, 22, kDefault);
    m_StaticText17 = place(make.textBlock(QStringLiteral("Extension .xxx")), "StaticText17", kLiaison, 374, 264, 89,
                           21, kNormal);
    // Offers common extensions for the field on its left; a change of choice reaches
    // PopupMenu1_Change through the connection below.
    m_PopupMenu1 = place(make.popup({QString(), QStringLiteral("dat"), QStringLiteral("hpm"), QStringLiteral("hpr"),
                                     QStringLiteral("lab"), QStringLiteral("txt")}),
                         "PopupMenu1", kLiaison, 466, 290, 92, 20, kDefault);
    m_CheckBox1exportauto = place(make.checkBox(QStringLiteral("Exportation automatique lors du décryptage")),
                                  "CheckBox1exportauto", kLiaison, 48, 211, 386, 20, kNormal);
    // Intervals for fetching mail, shown beside the POP account on the Messagerie page.
    m_PopupMenu2 = place(make.popup({QStringLiteral("Manuellement"), QStringLiteral("toutes les 5 minutes"),
                                     QStringLiteral("toutes les 15 minutes"), QStringLiteral("toutes les 30 minutes"),
                                     QStringLiteral("toutes les heures")}),
                         "PopupMenu2", kMessagerie, 391, 197, 156, 20, kDefault);
    m_StaticText18 = place(make.label(QStringLiteral("Relèver :")), "StaticText18", kMessagerie, 327, 197, 60, 20,
                           kDefault);
    m_EditFieldADELI = place(make.field(), "EditFieldADELI", kDivers, 92, 71, 283, 22, kNormal);
    m_StaticText19 = place(make.label(QStringLiteral("ADELI :")), "StaticText19", kDivers, 35, 73, 45, 20, kNormal);
    // Only the box is registered with the Liaison page; its radio buttons follow it as its
    // children.
    m_GroupBox1 = place(new QGroupBox(QStringLiteral("Nom des fichiers exportés"), this), "GroupBox1", kLiaison,
                        kGroupLeft, kGroupTop, 320, 101, kDefault);
    // A second factory whose controls are children of the group box, so their geometry is relative
    // to the box.
    const Controls inGroup(m_GroupBox1);
    m_RadioButtonformat1 = place(inGroup.radioButton(QStringLiteral("Classique zelmora-a"), kHelpFormat1),
                                 "RadioButtonformat1", kOutside, 57 - kGroupLeft, 268 - kGroupTop, 155, 20, kDefault);
    m_RadioButtonformat2 = place(inGroup.radioButton(QStringLiteral("8 caractères maxi"), kHelpFormat2),
                                 "RadioButtonformat2", kOutside, 57 - kGroupLeft, 291 - kGroupTop, 155, 20, kDefault);
    m_RadioButtonformat3 = place(inGroup.radioButton(QStringLiteral("Resutextxxx"), kHelpFormat3), "RadioButtonformat3",
                                 kOutside, 57 - kGroupLeft, 314 - kGroupTop, 155, 20, kDefault);
    m_RadioButtonformat4 = place(inGroup.radioButton(QStringLiteral("Resutext nominatif"), kHelpFormat4),
                                 "RadioButtonformat4", kOutside, 213 - kGroupLeft, 268 - kGroupTop, 149, 20, kDefault);
    m_StaticText16 = place(make.label(QStringLiteral("(requis par certains serveurs smtp)")), "StaticText16",
                           kMessagerie, 270, 111, 283, 16, kHint);
    m_CheckBoxsubmit = place(make.checkBox(QStringLiteral("SMTP Submit"), kHelpSubmit), "CheckBoxsubmit", kMessagerie,
                             441, 62, 106, 20, kNormal);
    // Kept outside the pages, at the bottom left, so it can fill the Messagerie and Divers fields
    // from any page.
    m_PushButton1 = place(make.button(QStringLiteral("Préconfigurer"), kHelpPreconfigure), "PushButton1", kOutside, 17,
                          409, 117, 20, kDefault);

    // currentChanged passes the new index straight to showPage.
    connect(m_TabPanel1, &QTabWidget::currentChanged, this, &Preferences::showPage);
    connect(m_EditFieldExtension, &QLineEdit::textChanged, this, &Preferences::EditFieldExtension_TextChange);
    connect(m_PopupMenu1, &QComboBox::currentIndexChanged, this, &Preferences::PopupMenu1_Change);
    // Runs after every control exists, since the focus chain links the pointers set above.
    setTabOrders();
    // The tabs were added before this connection, so no change was signalled for the first page;
    // this call applies the current page once.
    showPage(m_TabPanel1->currentIndex());
}

// Links each control in the list to the next one, so Tab moves through OK, then the tab bar, then
// the controls page by page.
void Preferences::setTabOrders()
{
    const QList<QWidget *> order = {
        m_OKButton1, m_TabPanel1,
        // Messagerie
        m_EditFieldsmtp, m_EditFieldpop3, m_EditFieldcomptepop, m_EditFieldpassword, m_EditFieldemail,
        m_CheckBoxCrypted, m_CheckBoxAuth, m_CheckBox1expeimmediate, m_PopupMenu2, m_CheckBoxsubmit,
        // Liaison Dossier patient
        m_PushButton1choisir, m_CheckBoxcrhprim, m_EditFieldExtension, m_PopupMenu1, m_CheckBox1exportauto,
        m_RadioButtonformat1, m_RadioButtonformat2, m_RadioButtonformat3, m_RadioButtonformat4,
        // Zelvaron
        m_PushButton2choisircheminclefs, m_PushButton2, m_CheckBoxLZOOK,
        // Divers
        m_EditFieldADELI,
        m_PushButton1};
    // Starting at 1 pairs each entry with the one before it: the 26 entries give 25 links, from OK
    // to the tab widget and on through the ADELI field to the Préconfigurer button.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}
